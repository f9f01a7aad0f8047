/* pen_seams.cpp: weak stand-ins for the routines other folders own (the
 * step-bound table, the observer's time limit, the infeasible subsets of
 * the linearization, the secondary problem), and the table through which
 * the steps of this folder reach them. A strong definition elsewhere
 * replaces each stand-in. */
#include "penalty.h"

/* Removes (mode 0: delta column free, step bound inactive and 0) or fixes
 * (mode 1: delta column at 0, step bound active at 0) the step bounds of
 * every SLP variable with a delta column in the main problem. */
__attribute__((weak)) int ModifyStepBounds(TSLPprob p, int ModType, int, int problems) {
  if (int rc = slp_check_problem(p)) return rc;
  if ((slp_ic(p, PEN_ALGORITHM) & 0x1) || !(problems & 1) || !p->trns) return 0;
  slp_var *v = slp_pen_vars(p);
  for (int k = 1; v && k <= slp_pen_nvars(p); ++k) {
    if (v[k].deltacol < 1) continue;
    int cols[2] = {v[k].deltacol - 1, v[k].deltacol - 1};
    char types[2] = {'L', 'U'};
    double b[2] = {ModType ? 0.0 : -1e20, ModType ? 0.0 : 1e20};
    if (int rc = slp_trns(p, TRNSchgbounds((TRNSprob)p->trns, 2, cols, types, b))) return rc;
    v[k].csb = 0;
    if (ModType) v[k].flags |= (int32_t)PV_SBACTIVE;
    else v[k].flags &= ~(int32_t)PV_SBACTIVE;
  }
  return 0;
}

__attribute__((weak)) int slp_observer_time_limit(TSLPprob, TRNSprob) { return 0; }
__attribute__((weak)) int slp_iis_of_linearization(TSLPprob) { return 0; }
__attribute__((weak)) TRNSprob slp_secondary_problem(TSLPprob) { return nullptr; }

static double pen_scan_estimate(TSLPprob p) {
  double r = 0;
  slp_scan_objective(p, &r);   /* the estimate is used whatever the code */
  return r;
}

slp_pen_services &slp_pen_ops() {
  static slp_pen_services ops = {ModifyStepBounds, slp_observer_time_limit,
                                 slp_iis_of_linearization, pen_scan_estimate};
  return ops;
}
