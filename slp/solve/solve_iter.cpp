/* solve_iter.cpp: one iteration step. It turns the current point into the
 * next linearization in the optimizer problem: step bounds, the
 * coefficient formulas and derivatives evaluated at the point, the
 * placeholder coefficients, the update rows' right-hand sides and the
 * delta-column bounds written, and the delayed rows whose time has come
 * activated. Nothing is solved. The pending lists are 1-based and are
 * shifted to 0-based around each optimizer call, and back also when the
 * call fails. */
#include "solve.h"
#include "coef.h"

#include <atomic>
#include <cstdio>

/* Numbers the automatic saves of every problem of the library. */
static std::atomic<int> save_counter{0};

static TRNSprob opt_of(TSLPprob p) { return (TRNSprob)p->trns; }

static void shift(int32_t *a, int n, int by) {
  for (int i = 1; a && i <= n; ++i) a[i] += by;
}

static int autosave(TSLPprob p) {
  int every = slp_ic(p, SV_AUTOSAVE), iter = slp_ia(p, SV_ITER);
  if (!every || !(slp_ic(p, SV_ANALYZE) & 0x100) || iter % every != 0) return 0;
  int id = ++save_counter;
  std::string name;
  if (int rc = slp_counted_TRNSgetprobname(p, opt_of(p), &name)) return rc;
  char file[1536];
  snprintf(file, sizeof file, "%s_ID%i_iter%i", name.c_str(), id, iter);
  TSLPsaveas(p, file);   /* its result does not stop the step */
  return 0;
}

static int evaluation(TSLPprob p, int flags) {
  int keep = 0;
  slp_counted_TRNSgetintcontrol(p, opt_of(p), SV_O_KEEPBASIS, &keep);
  int mode = (keep ? 12 : 4) + (flags & 0x10) + 1;
  return slp_solve_route.evaluate_linearization(p, mode);
}

static int write_placeholders(TSLPprob p) {
  int n = (int)p->dims[D_PLACEHOLDER].used;
  int32_t *r = slp_items<int32_t>(p, A_PHROW), *c = slp_items<int32_t>(p, A_PHCOL);
  double *v = slp_items<double>(p, A_PHVALUE);
  slp_coef_raise_small_deltas(p);
  if (n <= 0 || !r || !c || !v) return 0;
  slp_coef_zero_small_deltas(p, slp_dc(p, SV_DELTA_X), n, r + 1, c + 1, v + 1);
  shift(r, n, -1);
  shift(c, n, -1);
  int rc = slp_coef_chgmcoef_tol(p, opt_of(p), n, r + 1, c + 1, v + 1);
  shift(r, n, 1);
  shift(c, n, 1);
  return rc;
}

static int write_rhs(TSLPprob p) {
  slp_coef_copy_column_values(p);
  int n = (int)p->dims[SV_D_RHS].used;
  int32_t *rows = slp_items<int32_t>(p, A_RHRW);
  double *vals = slp_items<double>(p, A_RHEL);
  if (n <= 0 || !rows || !vals) return 0;
  shift(rows, n, -1);
  int rc = slp_counted_TRNSchgrhs(p, opt_of(p), n, rows + 1, vals + 1);
  shift(rows, n, 1);
  return rc;
}

static int write_bounds(TSLPprob p, std::vector<char> &types) {
  slp_coef_load_matrix_changes(p);
  int n = (int)p->dims[SV_D_BOUNDS].used;
  int32_t *cols = slp_items<int32_t>(p, A_BDCL);
  double *lo = slp_items<double>(p, A_LBND), *up = slp_items<double>(p, A_UBND);
  if (!cols || !lo || !up) n = 0;
  try {
    types.assign((size_t)n + 1, 'L');
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
  static int none = 0;
  static double zero = 0;
  const int *c0 = n ? cols + 1 : &none;
  shift(cols, n, -1);
  int rc = slp_counted_TRNSchgbounds(p, opt_of(p), n, c0, types.data(), n ? lo + 1 : &zero);
  if (!rc) {
    types.assign((size_t)n + 1, 'U');
    rc = slp_counted_TRNSchgbounds(p, opt_of(p), n, c0, types.data(), n ? up + 1 : &zero);
  }
  shift(cols, n, 1);
  return rc;
}

int slp_iter_then(TSLPprob p, int flags, int (*after_bounds)(TSLPprob, void *), void *ctx) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_sync_dimensions(p);
  slp_profile_start(p, 132, 1);
  if (slp_debug(p)) slp_ts_dprintf(p, "\nTSLPiter");
  std::vector<char> types;
  int rc = autosave(p);
  if (!rc && !(flags & 0x1)) slp_solve_route.update_step_bounds(p);
  if (!rc && after_bounds) rc = after_bounds(p, ctx);
  if (!rc) rc = evaluation(p, flags);
  if (!rc) rc = write_placeholders(p);
  if (!rc) rc = write_rhs(p);
  if (!rc && !(slp_ic(p, SV_ALGORITHM) & 0x1)) rc = write_bounds(p, types);
  if (!rc) slp_update_delayed_rows(p, nullptr);
  slp_ia(p, TSLP_STATE) &= ~0x800000;
  slp_profile_stop(p, 132, 1);
  return rc;
}

int slp_iter(TSLPprob p, int flags) { return slp_iter_then(p, flags, nullptr, nullptr); }
int slp_iter_regular(TSLPprob p) { return slp_iter(p, 0); }
int slp_iter_after_restore(TSLPprob p) { return slp_iter(p, 0x1); }

/* No wrapper: the step's own problem check answers a bad handle. */
extern "C" TSLP_API int TSLPiter(TSLPprob p, int flags) { return slp_iter(p, flags & 0x11); }
