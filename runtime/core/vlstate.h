/*
 * The process-wide lock of the runtime. dblock is one recursive lock per
 * process, created when the library is loaded and destroyed when it is
 * unloaded; it guards start-up and shut-down, model loads, the model and
 * module lists, the driver registry and the opening and closing of the
 * process-wide streams. Modules and hosts take it with vl_dblock and release
 * it with vl_dbunlock; a thread that holds it may take it again.
 */
#ifndef VORLA_VLSTATE_H
#define VORLA_VLSTATE_H

#include "plat.h"
#include "rt_export.h"

extern plat_lock dblock;

VL_API void vl_dblock(void);
VL_API void vl_dbunlock(void);
/* How often this thread holds the lock; vl_dbrestore leaves it until that
 * count is depth again (after an exception unwound code that held it). */
int vl_dbdepth(void);
void vl_dbrestore(int depth);

#endif
