/* slp_lpsolve_lp.cpp: one solve of the linearization. Around the
 * optimizer call: the output log quietened when the SLP log is off, the
 * time limit, LP or MIP by the flag letters, the crossover schedule and
 * the reaction to barrier stalling. After it: the last barrier iterate
 * loaded when the barrier stopped short, and the clean re-solve of an
 * optimal solution that still carries residual infeasibility. Every
 * failed optimizer call is counted; the result is always 0. */
#include "lpsolve.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Runs one optimizer solve inside a bracket of saved and restored controls. slp_lp_solve fills the
// state, solve_steps saves the controls, adjusts them, optimizes and hands over to after_solve,
// and slp_lp_solve then undoes the changes. The steps return early on a failed call, so whatever
// must be undone is recorded in this state and released in one place. The clean re-solve has its
// own inner bracket, clean_controls, which closes before the outer one.
struct lp_solve_state {
  TSLPprob p;
  TRNSprob o;
  char *flags;
  uint32_t *action;
  int *rowstat, *colstat;
  slp_saved_control maxtime{}, crossover{};
  bool maxtime_saved = false, crossover_saved = false;
  bool mip = false, iterate_loaded = false;
  // Filled by recover_barrier_iterate and freed by slp_lp_solve, so the recovery can return at any
  // step without releasing them.
  double *arrays[4] = {nullptr, nullptr, nullptr, nullptr};
};

int counted(TSLPprob p, int rc) { return slp_trns(p, rc); }

int intattr(lp_solve_state &s, int id, int *v) {
  return counted(s.p, slp_lpsolve_optimizer.getintattrib(s.o, id, v));
}
int dblattr(lp_solve_state &s, int id, double *v) {
  return counted(s.p, slp_lpsolve_optimizer.getdblattrib(s.o, id, v));
}
int setint(lp_solve_state &s, int id, int v) {
  return counted(s.p, TRNSsetintcontrol(s.o, id, v));
}

// Matches either case of the letter; null flags count as having no letters.
bool has_letter(const char *flags, char lower) {
  for (const char *c = flags; c && *c; ++c)
    if (*c == lower || *c == lower - 'a' + 'A') return true;
  return false;
}

/* A MIP solve exactly when the problem has entities, no 'l' and a 'g'. */
int decide_mip(lp_solve_state &s) {
  int m = 0;
  if (int rc = intattr(s, SLP_OPT_ENTITIES, &m)) return rc;
  bool g = false;
  // The order of the letters does not matter: an 'l' clears m for good, so "lg" and "gl" both give
  // an LP solve.
  for (const char *c = s.flags; c && *c; ++c) {
    if (*c == 'l' || *c == 'L') m = 0;
    if (*c == 'g' || *c == 'G') g = true;
  }
  s.mip = m != 0 && g;
  return 0;
}

/* Crossover on: 1 when it was saved off, else its saved value. */
int crossover_on(lp_solve_state &s) {
  // Restoring a saved 0 would leave crossover off, hence the explicit 1.
  if (s.crossover.ivalue == 0) return setint(s, SLP_OPT_CROSSOVER, 1);
  return slp_restore_optintcontrol(s.p, s.o, &s.crossover);
}

// With a start of 3, iterations 1 and 2 run with crossover off and are marked as pure barrier, and
// from iteration 3 on crossover is on. A start of 0 or less leaves the control as it was.
int crossover_schedule(lp_solve_state &s) {
  int start = slp_ic(s.p, SLP_LPK_BARCROSSOVERSTART);
  if (start <= 0) return 0;
  if (start > slp_ia(s.p, SLP_LPK_ITER)) {
    slp_ia(s.p, SLP_LPK_WASPUREBARRIER) = 1;
    return setint(s, SLP_OPT_CROSSOVER, 0);
  }
  return crossover_on(s);
}

// Must run after crossover_schedule, because a stalled barrier turns crossover on even before the
// scheduled iteration. The value -2 stays set and rewrites 'b' to 'd' in the caller's own buffer,
// so later solves with that buffer also go without the barrier. Other nonzero values are used up
// by one reaction and reset to 0.
int stalling_reaction(lp_solve_state &s) {
  if (slp_ic(s.p, SLP_LPK_BARCROSSOVERSTART) == -1) return 0;
  int &stalling = slp_ia(s.p, SLP_LPK_BARSTALLING);
  if (stalling == -2) {
    for (char *c = s.flags; c && *c; ++c)
      if (*c == 'b' || *c == 'B') *c = 'd';
  } else if (stalling != 0) {
    if (int rc = crossover_on(s)) return rc;
    slp_ia(s.p, SLP_LPK_WASPUREBARRIER) = 0;
    stalling = 0;
  }
  return 0;
}

/* The barrier stopped short: load its last iterate as the solution. */
int recover_barrier_iterate(lp_solve_state &s) {
  int avail = 0;
  // With null arrays this call only asks whether an iterate is available, before memory is taken
  // for it.
  if (int rc = counted(s.p, slp_lpsolve_optimizer.getlastbarsol(s.o, nullptr, nullptr, nullptr,
                                                                nullptr, &avail)))
    return rc;
  if (avail != 1) return 0;
  *s.action |= SLP_ACT_BARRIER_ITERATE;
  int ncols = slp_ncols(s.p), nrows = slp_nrows(s.p);
  int sizes[4] = {ncols, nrows, nrows, ncols};
  for (int k = 0; k < 4; ++k) {
    // At least one element is requested, so a problem without rows or columns does not ask for
    // zero bytes, for which malloc may return null.
    s.arrays[k] = (double *)slp_malloc(sizeof(double) * (size_t)(sizes[k] > 0 ? sizes[k] : 1));
    if (!s.arrays[k]) {
      slp_report(s.p, 12005);
      return -1;
    }
  }
  int r = 0;
  double **a = s.arrays;
  if (int rc = counted(s.p, slp_lpsolve_optimizer.getlastbarsol(s.o, a[0], a[1], a[2], a[3],
                                                                &avail)))
    return rc;
  // The iterate is copied out before postsolve and loaded after it.
  if (int rc = slp_counted_TRNSpostsolve(s.p, s.o)) return rc;
  if (int rc = counted(s.p, slp_lpsolve_optimizer.loadlpsol(s.o, a[0], a[1], a[2], a[3], &r)))
    return rc;
  // Set even when the load reports a nonzero r, so after_solve skips the clean re-solve in both
  // cases. With a nonzero r the LP status is not changed to 1.
  s.iterate_loaded = true;
  if (r != 0) return 0;
  if (int rc = slp_counted_TRNSsetintattrib(s.p, s.o, SLP_OPT_LPSTATUS, 1)) return rc;
  if (slp_ic(s.p, SLP_LPK_LOG) > 0) ts_printf(s.p, "1Reverted to the last interior barrier solution");
  return 0;
}

// All six are saved before the first one is changed. The re-solve does not alter the two
// tolerances; their saved values serve as its thresholds.
struct clean_controls {
  slp_saved_control presolve{}, dualize{}, threads{}, iterlimit{}, feastol{}, opttol{};
};

int save_clean_controls(lp_solve_state &s, clean_controls &c) {
  if (int rc = slp_save_optintcontrol(s.p, s.o, SLP_OPT_PRESOLVE, &c.presolve)) return rc;
  if (int rc = slp_save_optintcontrol(s.p, s.o, SLP_OPT_DUALIZE, &c.dualize)) return rc;
  if (int rc = slp_save_optintcontrol(s.p, s.o, SLP_OPT_LPTHREADS, &c.threads)) return rc;
  if (int rc = slp_save_optintcontrol(s.p, s.o, SLP_OPT_LPITERLIMIT, &c.iterlimit)) return rc;
  if (int rc = slp_save_optdblcontrol(s.p, s.o, SLP_OPT_FEASTOL, &c.feastol)) return rc;
  return slp_save_optdblcontrol(s.p, s.o, SLP_OPT_OPTIMALITYTOL, &c.opttol);
}

void restore_clean_controls(lp_solve_state &s, const clean_controls &c) {
  slp_restore_optintcontrol(s.p, s.o, &c.presolve);
  slp_restore_optintcontrol(s.p, s.o, &c.dualize);
  slp_restore_optintcontrol(s.p, s.o, &c.threads);
  slp_restore_optintcontrol(s.p, s.o, &c.iterlimit);
  slp_restore_optdblcontrol(s.p, s.o, &c.feastol);
  slp_restore_optdblcontrol(s.p, s.o, &c.opttol);
}

int clean_settings(lp_solve_state &s, const clean_controls &c) {
  int iters = 0, rows = 0;
  if (int rc = intattr(s, SLP_OPT_SIMPLEXITER, &iters)) return rc;
  if (int rc = intattr(s, SLP_OPT_ROWS, &rows)) return rc;
  // The re-solve is meant to be short: after 2000 iterations on 5000 rows the cap is 200 + 500 +
  // 1000 = 1700. fmin keeps a saved limit that is already lower.
  double cap = 0.1 * iters + 0.1 * rows + 1000;
  double limit = std::fmin((double)c.iterlimit.ivalue, cap);
  if (int rc = setint(s, SLP_OPT_DUALIZE, 0)) return rc;
  if (int rc = setint(s, SLP_OPT_PRESOLVE, 0)) return rc;
  if (int rc = setint(s, SLP_OPT_LPITERLIMIT, (int)limit)) return rc;
  return setint(s, SLP_OPT_LPTHREADS, 1);
}

int resolve_once(lp_solve_state &s, const char *flags) {
  // The limit is computed again because the preceding solve has used up part of the time.
  slp_limit_optimizer_time(s.p, s.o);
  return counted(s.p, slp_lpsolve_optimizer.lpoptimize(s.o, flags));
}

/* The clean re-solve with the controls already saved. */
int clean_resolve(lp_solve_state &s, const clean_controls &c) {
  int a = 0, status = 0;
  double v = 0;
  if (int rc = intattr(s, SLP_OPT_PRIMALINFEAS, &a)) return rc;
  if (int rc = intattr(s, SLP_OPT_LPSTATUS, &status)) return rc;
  if (int rc = dblattr(s, SLP_OPT_SUMPRIMALINF, &v)) return rc;
  // Continues only for an optimal solve with presolve on, some primal infeasibilities, and a sum
  // above the feasibility tolerance. The negated comparison also stops on NaN.
  if (status != 1 || c.presolve.ivalue == 0 || a == 0 || !(v > c.feastol.dvalue)) return 0;
  int q = 0;
  if (int rc = intattr(s, SLP_OPT_QELEMS, &q)) return rc;
  if (q != 0) return 0;
  const char *flags = s.flags;
  // A barrier solve without crossover is left as it is. With crossover on, the repeat uses the
  // letters "pl" in place of the barrier's, and s.flags is not modified.
  if (has_letter(s.flags, 'b')) {
    int x = 0;
    if (int rc = counted(s.p, TRNSgetintcontrol(s.o, SLP_OPT_CROSSOVER, &x))) return rc;
    if (x == 0) return 0;
    flags = "pl";
  }
  bool basis = s.rowstat && s.colstat;
  // The status arrays keep element 0 unused, so the optimizer is given the address of element 1.
  if (basis)
    if (int rc = slp_counted_TRNSgetbasis(s.p, s.o, s.rowstat + 1, s.colstat + 1)) return rc;
  double o1 = 0, o2 = 0;
  if (int rc = dblattr(s, SLP_OPT_LPOBJVAL, &o1)) return rc;
  if (int rc = clean_settings(s, c)) return rc;
  if (int rc = resolve_once(s, flags)) return rc;
  *s.action |= SLP_ACT_RESOLVED;
  if (int rc = intattr(s, SLP_OPT_LPSTATUS, &status)) return rc;
  if (int rc = dblattr(s, SLP_OPT_LPOBJVAL, &o2)) return rc;
  // With o1 = 1000 and a tolerance of 1e-6 the objectives may differ by just over 100: 950 is
  // accepted, while 850 leads to a second try from the basis kept above.
  if (status == 1 && std::fabs(o1 - o2) < 100 * c.opttol.dvalue + 0.1 * std::fabs(o1)) return 0;
  if (basis)
    if (int rc = slp_counted_TRNSloadbasis(s.p, s.o, s.rowstat + 1, s.colstat + 1)) return rc;
  if (int rc = resolve_once(s, flags)) return rc;
  *s.action |= SLP_ACT_BASIS_RELOADED;
  return 0;
}

int after_solve(lp_solve_state &s, int algorithm) {
  if (int rc = slp_counted_TRNSpostsolve(s.p, s.o)) return rc;
  int q = 0;
  if (int rc = intattr(s, SLP_OPT_QELEMS, &q)) return rc;
  if (q == 0)
    if (int rc = intattr(s, SLP_OPT_QCELEMS, &q)) return rc;
  // Skipped after a loaded iterate, for MIP solves, for problems with quadratic elements in the
  // objective or the constraints, and when the algorithm has bit 0x2000.
  if (s.iterate_loaded || s.mip || q != 0 || (algorithm & 0x2000)) return 0;
  clean_controls c;
  if (int rc = save_clean_controls(s, c)) return rc;
  // The result is dropped so that the restore below runs even when a call in the re-solve failed.
  clean_resolve(s, c);
  restore_clean_controls(s, c);
  return 0;
}

int solve_steps(lp_solve_state &s, int algorithm) {
  s.maxtime_saved = slp_save_optintcontrol(s.p, s.o, SLP_OPT_MAXTIME, &s.maxtime) == 0;
  s.crossover_saved = slp_save_optintcontrol(s.p, s.o, SLP_OPT_CROSSOVER, &s.crossover) == 0;
  // Nothing is solved unless both values are saved, since the steps below overwrite these
  // controls.
  if (!s.maxtime_saved || !s.crossover_saved) return 0;
  slp_limit_optimizer_time(s.p, s.o);
  if (int rc = decide_mip(s)) return rc;
  if (int rc = crossover_schedule(s)) return rc;
  if (int rc = stalling_reaction(s)) return rc;
  const slp_lpsolve_ops &op = slp_lpsolve_optimizer;
  if (int rc = counted(s.p, s.mip ? op.mipoptimize(s.o, s.flags) : op.lpoptimize(s.o, s.flags)))
    return rc;
  if (!s.mip) {
    int status = 0;
    if (int rc = intattr(s, SLP_OPT_LPSTATUS, &status)) return rc;
    if (status == 4)
      if (int rc = recover_barrier_iterate(s)) return rc;
  }
  return after_solve(s, algorithm);
}

}  // namespace

int slp_lp_solve(TSLPprob p, TRNSprob o, char *flags, int algorithm, uint32_t *action,
                 int *rowstat, int *colstat) {
  uint32_t spare = 0;
  lp_solve_state s{p, o, flags, action ? action : &spare, rowstat, colstat};
  int outlog = 0;
  bool quiet = slp_ic(p, SLP_LPK_LOG) == 0;
  // Stored even when the log is not quietened; the quiet path restores the output log from this
  // attribute, not from outlog.
  if (!counted(p, TRNSgetintcontrol(o, SLP_OPT_OUTPUTLOG, &outlog)))
    slp_ia(p, SLP_LPK_TARNEL_OUTPUTLOG) = outlog;
  if (quiet) counted(p, TRNSsetintcontrol(o, SLP_OPT_OUTPUTLOG, 4));
  solve_steps(s, algorithm);
  if (quiet) counted(p, TRNSsetintcontrol(o, SLP_OPT_OUTPUTLOG, slp_ia(p, SLP_LPK_TARNEL_OUTPUTLOG)));
  if (s.maxtime_saved) slp_restore_optintcontrol(p, o, &s.maxtime);
  if (s.crossover_saved) slp_restore_optintcontrol(p, o, &s.crossover);
  for (double *a : s.arrays) free(a);
  return 0;
}
