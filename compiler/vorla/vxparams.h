/*
 * The check of a run's NAME=value settings against the model about to run:
 * the `vorla` command's, and the IDE's before a run with the user's
 * parameters (see vxparams.cpp).
 */
#ifndef VXPARAMS_H
#define VXPARAMS_H

#include <string>
#include <vector>

#include "vlmodel.h"

/* What is wrong with one setting NAME=value for the model: "" when the name
 * is one of its parameters (or the runtime's own "workdir", or a module
 * setting, a name holding a dot) and the value reads as the parameter's
 * type; else the message, without a program prefix or line end, e.g.
 * "the value `abc' of parameter `N' is not an integer". */
std::string vx_setting_problem(TRNMmodel *m, const std::string &name, const std::string &value);
/* The value half of that check: "" unless name is one of the model's
 * parameters and the value does not read as its type (the IDE passes other
 * names on, as the runtime ignores them). */
std::string vx_value_problem(TRNMmodel *m, const std::string &name, const std::string &value);

/* 0 when every setting (each "NAME=value") passes vx_setting_problem;
 * otherwise 1, after "vorla: " and the message on standard error for each
 * bad setting. */
int vx_check_params(TRNMmodel *m, const std::vector<const char *> &params);

#endif
