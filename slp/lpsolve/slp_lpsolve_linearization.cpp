/* slp_lpsolve_linearization.cpp: the solve of the linearization: one
 * solve, then, when it is optimal and tolerance targets are set, solves
 * under the tightened feasibility and optimality tolerances, loosened
 * tenfold until one is optimal or the optimizer's own tolerances are
 * back. The time spent is added to TSLP_LPTIME. */
#include "lpsolve.h"

#include <algorithm>

namespace {

// Solves once under the tolerances in force and, only if that ends with LP status 1 and a target
// is positive, repeats the solve under tighter ones. One tolerance_run carries the arguments
// through the repeats, so they share the flags buffer, the action word and the basis arrays.
// tightened_solves also changes the optimizer's tolerances and iteration limit, and sets the entry
// values again before it returns.
struct tolerance_run {
  TSLPprob p;
  TRNSprob o;
  char *flags;
  int algorithm;
  uint32_t *action;
  int *rowstat, *colstat;
};

int lp_status(const tolerance_run &t) {
  int s = 0;
  slp_trns(t.p, slp_lpsolve_optimizer.getintattrib(t.o, SLP_OPT_LPSTATUS, &s));
  return s;
}

int solve(const tolerance_run &t) {
  // The result is 0 whatever happened, so the outcome is taken from the LP status.
  slp_lp_solve(t.p, t.o, t.flags, t.algorithm, t.action, t.rowstat, t.colstat);
  return lp_status(t);
}

void set_tolerances(const tolerance_run &t, double f, double o) {
  slp_trns(t.p, TRNSsetdblcontrol(t.o, SLP_OPT_FEASTOL, f));
  slp_trns(t.p, TRNSsetdblcontrol(t.o, SLP_OPT_OPTIMALITYTOL, o));
}

void tightened_solves(const tolerance_run &t, int iterlimit, int rows) {
  double f0 = 0, o0 = 0;
  slp_trns(t.p, TRNSgetdblcontrol(t.o, SLP_OPT_FEASTOL, &f0));
  slp_trns(t.p, TRNSgetdblcontrol(t.o, SLP_OPT_OPTIMALITYTOL, &o0));
  // The extra solves get at most rows + 1000 iterations: with 500 rows and a limit of 100000, that
  // is 1500.
  slp_trns(t.p, TRNSsetintcontrol(t.o, SLP_OPT_LPITERLIMIT, std::min(rows + 1000, iterlimit)));
  double ft = slp_dc(t.p, SLP_LPK_FEASTOLTARGET), ot = slp_dc(t.p, SLP_LPK_OPTIMALITYTOLTARGET);
  double f = ft > 0 ? std::min(f0, ft) : f0;
  double o = ot > 0 ? std::min(o0, ot) : o0;
  set_tolerances(t, f, o);
  int status = solve(t);
  // With f0 = 1e-6 and a target of 3e-8 the solves run at 3e-8, 3e-7 and 1e-6. The cap at f0 and
  // o0 is what ends the loop when no solve is optimal.
  while (status != 1 && (f0 > f || o0 > o)) {
    f = std::min(f0, 10 * f);
    o = std::min(o0, 10 * o);
    // The last attempt, back at the entry tolerances, runs with the full iteration limit.
    if (f == f0 && o == o0)
      slp_trns(t.p, TRNSsetintcontrol(t.o, SLP_OPT_LPITERLIMIT, iterlimit));
    set_tolerances(t, f, o);
    status = solve(t);
  }
  set_tolerances(t, f0, o0);
  slp_trns(t.p, TRNSsetintcontrol(t.o, SLP_OPT_LPITERLIMIT, iterlimit));
}

}  // namespace

int slp_solve_linearization(TSLPprob p, TRNSprob o, char *flags, int algorithm,
                            uint32_t *action, int *rowstat, int *colstat) {
  double start = slp_lpsolve_optimizer.clock();
  slp_profile_start(p, 188, 1);
  // Cleared here because crossover_schedule sets it to 1 but does not clear it.
  slp_ia(p, SLP_LPK_WASPUREBARRIER) = 0;
  tolerance_run t{p, o, flags, algorithm, action, rowstat, colstat};
  int status = solve(t);
  int iterlimit = 0, rows = 0;
  slp_trns(p, TRNSgetintcontrol(o, SLP_OPT_LPITERLIMIT, &iterlimit));
  slp_trns(p, slp_lpsolve_optimizer.getintattrib(o, SLP_OPT_ROWS, &rows));
  if (status == 1 &&
      (slp_dc(p, SLP_LPK_FEASTOLTARGET) > 0 || slp_dc(p, SLP_LPK_OPTIMALITYTOLTARGET) > 0))
    tightened_solves(t, iterlimit, rows);
  p->da[SLP_LPK_LPTIME - SLP_DA0] += slp_lpsolve_optimizer.clock() - start;
  slp_profile_stop(p, 188, 1);
  return 0;
}
