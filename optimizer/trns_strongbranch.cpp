/* trns_strongbranch.cpp: strong branching: for each candidate, one column
 * bound is moved and the LP is re-solved by the dual simplex from the
 * problem's current basis, within an iteration limit, on a copy of the
 * solver so that the problem's own basis and results stay as they were.
 * Per candidate: the objective the re-solve reached (a bound on the true
 * optimum when it stopped early) and an LP status: 1 optimal, 2
 * infeasible, 4 stopped at the iteration limit, 7 failed. */
#include "trns_analysis.h"

#include "ClpSimplex.hpp"

static int trns_branch_status(const ClpSimplex &lp) {
  switch (lp.status()) {
    case 0: return TRNS_LP_OPTIMAL;
    case 1: return TRNS_LP_INFEAS;
    case 3: return TRNS_LP_UNFINISHED;
    default: return TRNS_LP_UNSOLVED;
  }
}

static void trns_branch_one(TRNSprob p, int col, char type, double v, int itlim,
                            double *obj, int *status) {
  ClpSimplex lp(*p->lp);
  lp.setLogLevel(0);
  if (type == 'L' || type == 'B') lp.setColumnLower(col, v);
  if (type == 'U' || type == 'B') lp.setColumnUpper(col, v);
  if (itlim > 0) lp.setMaximumIterations(itlim);
  lp.dual(0);
  *status = trns_branch_status(lp);
  *obj = *status == TRNS_LP_INFEAS || *status == TRNS_LP_UNSOLVED
             ? p->sense * TRNS_INF
             : lp.objectiveValue() - p->m.objrhs;
}

static int trns_branch_args(TRNSprob p, int n, const int *cols, const char *type,
                            const double *vals, double *objs, int *status) {
  if (n < 0 || (n > 0 && (!cols || !type || !vals || !objs || !status)))
    return trns_fail(p, TRNS_ERR_ARG, "strong branching: missing argument");
  for (int k = 0; k < n; ++k) {
    if (cols[k] < 0 || cols[k] >= p->m.ncols)
      return trns_fail(p, TRNS_ERR_INDEX, "strong branching: column %d out of range", cols[k]);
    if (type[k] != 'L' && type[k] != 'U' && type[k] != 'B')
      return trns_fail(p, TRNS_ERR_ARG, "strong branching: bound type '%c'", type[k]);
  }
  return 0;
}

extern "C" TRNS_API int TRNSstrongbranch(TRNSprob p, int n, const int *cols,
                                         const char *type, const double *vals, int itlim,
                                         double *objs, int *status) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  if (!p->m.qval.empty())
    return trns_fail(p, TRNS_ERR_UNSUPPORTED, "strong branching of quadratic problems");
  if (int rc = trns_branch_args(p, n, cols, type, vals, objs, status)) return rc;
  return trns_guard(p, [&] {
    for (int k = 0; k < n; ++k)
      trns_branch_one(p, cols[k], type[k], vals[k], itlim, &objs[k], &status[k]);
    return 0;
  });
}
