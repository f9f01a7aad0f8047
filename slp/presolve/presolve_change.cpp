/* presolve_change.cpp: bound changes found by the presolve, written into
 * the optimizer problem after a check against the opposite bounds, and
 * propagated through the expression trees of the bound reduction. */
#include "presolve.h"

#include <vector>

static int check_entry(TSLPprob p, TRNSprob o, int col, char type, double v, double tol,
                       int *infeasible, bool *stop) {
  double lb = 0, ub = 0;
  if (int rc = slp_trns(p, TRNSgetlb(o, &lb, col, col))) return rc;
  if (int rc = slp_trns(p, TRNSgetub(o, &ub, col, col))) return rc;
  if ((type == 'L' && v > ub + tol) || (type == 'U' && v < lb - tol)) {
    ts_printf(p, "1Problem is infeasible due to implied bound on column '%s'",
              slp_colname(p, col + 1));
    ++*infeasible;
    *stop = true;
  }
  return 0;
}

int slp_presolve_change_bounds(TSLPprob p, int n, const int *cols, const char *types,
                               const double *values, int *infeasible) {
  if (int rc = slp_check_problem(p)) return rc;
  TRNSprob o = (TRNSprob)p->trns;
  if (!o || n < 0 || (n > 0 && (!cols || !types || !values)) || !infeasible) return SLP_ERR_CHECK;
  double tol = 0;
  slp_trns(p, TRNSgetdblcontrol(o, 7003, &tol));   /* a failure is only counted */
  bool stop = false;
  for (int k = 0; k < n && !stop; ++k) {
    if (types[k] == 'B') continue;
    if (int rc = check_entry(p, o, cols[k], types[k], values[k], tol, infeasible, &stop)) return rc;
  }
  if (*infeasible != 0 || n == 0) return 0;
  slp_begin_change(p);
  int crc = slp_trns(p, TRNSchgbounds(o, n, cols, types, values));
  slp_end_change(p);
  if (crc) return crc;
  if (!(p->ic[SLP_C_PRESOLVEOPS - SLP_IC0] & 0x8) || !slp_has_graph_trees(p)) return 0;
  /* the trees' bound reduction from the changed bounds (message level 0);
   * it propagates from every node, the changed columns included */
  int status = 0;
  int rc = slp_graph_quiet_reduction(p, &status);
  if (!rc && status == -1) {
    ts_printf(p, "1Bound Tightening finds problem infeasible");
    ++*infeasible;
    return 0;
  }
  return rc;
}
