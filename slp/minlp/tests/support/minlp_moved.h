/* minlp_moved.h: the cases of minlp_cases.h whose objective row is a
 * quadratic formula, which the default presolve moves into the
 * optimizer's quadratic objective, each with its objective as a function
 * of the columns x1..xn (x[0] is x1). */
#ifndef MINLP_MOVED_H
#define MINLP_MOVED_H

#include "minlp_cases.h"

#include <vector>

struct minlp_moved_objective {
  const char *name;
  double (*f)(const double *x);
};

const std::vector<minlp_moved_objective> &minlp_moved_objectives();

/* the case of that name in minlp_cases(), or null */
const minlp_case *minlp_case_named(const char *name);

#endif
