/*
 * The `vorla` command's early ends: signals turned into a clean stop of the
 * run, and fatal runtime errors that remove the temporary directory (see
 * vxstop.cpp).
 */
#ifndef VXSTOP_H
#define VXSTOP_H

#include <string>

#include "vlmodel.h"

/* Installs the signal handlers, their watcher thread and the runtime's
 * on-exit callback, after the runtime started; 0, or -1 when signals keep
 * their default action. */
int vx_stop_start(void);

/* Ends the watcher thread and gives the signals their default action back,
 * after the runtime's shut-down: the process then exits with no thread of
 * ours still running. */
void vx_stop_end(void);

/* The model that runs from now on (null: none runs). */
void vx_stop_running(TRNMmodel *m);

/* The module setting that gives the optimizer module our hook when the
 * model uses it, else "". */
std::string vx_stop_setting(TRNMmodel *m);

#endif
