/* sol_getters.cpp: the SLP solution handed out to callers: the current or
 * the best-merit solution arrays, in the full view of the augmented
 * problem or in the user's view (the user's own columns and rows, with
 * the columns eliminated by the nonlinear presolve filled in). A problem
 * without any SLP content is a plain LP or MIP: its solution comes from
 * the optimizer. */
#include "augment.h"

#include <cstring>
#include <vector>

/* Plain: no SLP content, solved by the SLP method's direct path (0, or 2
 * the optimizer alone). A solver not chosen yet (-1) or the external
 * solver (1) is not plain: a solution read in (an AMPL solution file) or
 * left by the external solver lives in the arrays. */
static bool slp_sol_plain(TSLPprob p) {
  int solver = slp_ia(p, TSLP_SOLVERSELECTED);
  return slp_ncoefs(p) == 0 && p->dims[D_EMBED].used == 0 && slp_ia(p, AUG_INTEGERDELTAS) == 0 &&
         (solver == 0 || solver == 2);
}

static void slp_sol_copy(double *to, const double *from, int n) {
  if (to && n > 0) memcpy(to, from, sizeof(double) * (size_t)n);
}

static int slp_sol_from_optimizer(TSLPprob p, double *x, double *slack, double *dual,
                                  double *dj) {
  TRNSprob o = (TRNSprob)p->trns;
  int k = 0, l = 0, st = 0;
  if (slp_trns_ok(p, TRNSgetintattrib(o, TRNS_ORIGINALCOLS, &k)) || k < 0) k = 0;
  if (slp_trns_ok(p, TRNSgetintattrib(o, TRNS_ORIGINALROWS, &l)) || l < 0) l = 0;
  /* the optimizer writes a full solution: the work arrays hold at least
   * its present counts, whatever the counts before presolve say */
  int kn = 0, ln = 0;
  if (slp_trns_ok(p, TRNSgetintattrib(o, TRNS_COLS, &kn)) || kn < k) kn = k;
  if (slp_trns_ok(p, TRNSgetintattrib(o, TRNS_ROWS, &ln)) || ln < l) ln = l;
  std::vector<double> wx((size_t)kn + 1), wdj((size_t)kn + 1), ws((size_t)ln + 1),
      wd((size_t)ln + 1);
  if (slp_trns_ok(p, TRNSgetintattrib(o, TRNS_MIPSTATUS, &st))) st = 0;
  if (st == 4 || st == 6) {
    if (int rc = slp_trns_ok(p, TRNSgetmipsol(o, wx.data(), ws.data()))) return rc;
    std::fill(wdj.begin(), wdj.end(), 0.0);
    std::fill(wd.begin(), wd.end(), 0.0);
  } else if (int rc = slp_trns_ok(p, TRNSgetlpsol(o, wx.data(), ws.data(), wd.data(),
                                                   wdj.data()))) {
    return rc;
  }
  /* a transfer column whose row the presolve moved into the objective
   * has its value in the column record, not in the optimizer's solution */
  int t = p->moved_transfer_col;
  const slp_col *c = slp_items<slp_col>(p, A_COLS);
  if (c && t >= 1 && t <= k && t <= slp_ncols(p)) wx[(size_t)t - 1] = c[t].value;
  slp_sol_copy(x, wx.data(), k);
  slp_sol_copy(dj, wdj.data(), k);
  slp_sol_copy(slack, ws.data(), l);
  slp_sol_copy(dual, wd.data(), l);
  return 0;
}

int slp_coef_get_solution_ex(TSLPprob p, int user, double *values, double *slacks,
                             double *duals, double *djs) {
  if (int rc = slp_check_problem(p)) return rc;
  if (slp_sol_plain(p)) {
    if (!p->trns) return 0;
    try {
      return slp_sol_from_optimizer(p, values, slacks, duals, djs);
    } catch (const std::bad_alloc &) {
      slp_report(p, 12005);
      return -1;
    }
  }
  bool merit = (slp_ia(p, AUG_STATUS) & 0x800000) && slp_items<double>(p, A_CSOLM);
  const double *x = slp_items<double>(p, merit ? A_CSOLM : A_CSOL);
  const double *dj = slp_items<double>(p, merit ? A_CDJM : A_CDJ);
  const double *s = slp_items<double>(p, merit ? A_RSOLM : A_RSOL);
  const double *d = slp_items<double>(p, merit ? A_RMVM : A_RMV);
  int n = user ? slp_ia(p, TSLP_ORIGINALCOLS) : slp_ncols(p);
  int m = user ? slp_ia(p, TSLP_ORIGINALROWS) : slp_nrows(p);
  /* the user's counts never reach beyond the arrays */
  if (n > slp_ncols(p)) n = slp_ncols(p);
  if (m > slp_nrows(p)) m = slp_nrows(p);
  if (x) slp_sol_copy(values, x + 1, n);
  if (dj) slp_sol_copy(djs, dj + 1, n);
  if (s) slp_sol_copy(slacks, s + 1, m);
  if (d) slp_sol_copy(duals, d + 1, m);
  if (user && values) return slp_presolve_restore_eliminated_values(p, values - 1, slacks, duals, djs);
  return 0;
}

int slp_getslpsol(TSLPprob p, double *values, double *slacks, double *duals, double *djs) {
  return slp_coef_get_solution_ex(p, 1, values, slacks, duals, djs);
}

extern "C" TSLP_API int TSLPgetslpsol(TSLPprob p, double *x, double *slacks, double *duals,
                                      double *djs) {
  SLP_WRAP(slp_getslpsol(p, x, slacks, duals, djs));
}

/* The column's current value; an index outside the columns is refused. */
extern "C" TSLP_API int TSLPgetcolact(TSLPprob p, int col, double *out) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!out) return SLP_ERR_CHECK;
  slp_col *c = slp_aug_cols(p);
  if (!c) {
    *out = 0.0;
    return 0;
  }
  if (col < 0 || col >= slp_ncols(p)) {
    slp_report(p, 12015, "TSLPgetcolact", "Column", col);
    return SLP_ERR_CHECK;
  }
  *out = c[col + 1].value;
  return 0;
}
