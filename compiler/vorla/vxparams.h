/*
 * The `vorla` command's check of its NAME=value settings against the model
 * about to run (see vxparams.cpp).
 */
#ifndef VXPARAMS_H
#define VXPARAMS_H

#include <vector>

#include "vlmodel.h"

/* 0 when every setting names a parameter of the model (or the runtime's
 * own "workdir", or a module setting) and its value reads as the
 * parameter's type; otherwise 1, after a message on standard error for
 * each bad setting. */
int vx_check_params(TRNMmodel *m, const std::vector<const char *> &params);

#endif
