/*
 * What the files of the diskdata engine share: the writing and reading
 * halves called by the engine (vletc_engine.cpp).
 */
#ifndef VORLA_VLETC_INT_H
#define VORLA_VLETC_INT_H

#include <stdarg.h>
#include <stdio.h>

#include "vletc.h"

int vletc_write(TRNMcontext *ctx, etc_request *req);
int vletc_read(TRNMcontext *ctx, etc_request *req, const char *sname);

#endif
