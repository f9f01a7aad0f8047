/* tools_fixpen.cpp: penalty fixing. After a solve the augmented problem
 * still lets each row be violated at a cost; for better marginals of the
 * final linearization the penalty error columns are fixed at their LP
 * values, every penalty cost leaves the objective, the column that costs
 * the penalty error row is freed, the basis is repaired (a fixed column
 * that was basic gives its position back to the row's slack) and the LP
 * is re-solved, with retries under changed optimizer settings while it is
 * not optimal. The SLP records are unchanged except the rows' penalty
 * error statistics. The work runs inside the library's change bracket. */
#include "tools.h"

#include <cmath>
#include <cstdlib>

namespace {

struct fp_run {
  TSLPprob p;
  TRNSprob o;
  int *status;
  double *x = nullptr;
  int *pivots = nullptr, *rstat = nullptr, *cstat = nullptr;
  int nrows = 0, ncols = 0;
  int have_basis = 0;

  fp_run(TSLPprob p_, int *s) : p(p_), o((TRNSprob)p_->trns), status(s) {}
  ~fp_run() {
    free(x);
    free(pivots);
    free(rstat);
    free(cstat);
  }
  void set_status(int v) {
    if (status) *status = v;
  }
  int call(int rc) { return slp_trns(p, rc); }
  int lpstatus() {
    int st = 0;
    call(TRNSgetintattrib(o, TL_O_LPSTATUS, &st));
    return st;
  }
  double objval() {
    double v = 0;
    call(TRNSgetdblattrib(o, TL_O_LPOBJVAL, &v));
    return v;
  }
  int ictl(int id) {
    int v = 0;
    call(TRNSgetintcontrol(o, id, &v));
    return v;
  }
  double dctl(int id) {
    double v = 0;
    call(TRNSgetdblcontrol(o, id, &v));
    return v;
  }
  void set_ictl(int id, int v) { call(TRNSsetintcontrol(o, id, v)); }
  void set_dctl(int id, double v) { call(TRNSsetdblcontrol(o, id, v)); }
  int solve_lin(const char *letters) {
    char flags[8];
    snprintf(flags, sizeof flags, "%s", letters);
    return call(slp_tools_ops().solve_linearization(p, o, flags, slp_ic(p, TL_ALGORITHM)));
  }
  int solve(const char *flags) { return call(slp_tools_ops().lpoptimize(p, o, flags)); }

  int fetch_basis();
  int allocate();
  int fix_column(int c1, double value);
  int fix_rows();
  int free_penalty_columns();
  int repair_basis();
  int presolve_off_solve();
  int objective_test(double v1, double v2);
  int retries(double v1);
  int run();
};

int fp_run::allocate() {
  nrows = slp_nrows(p);
  ncols = slp_ncols(p);
  x = (double *)slp_malloc(sizeof(double) * (size_t)(ncols + 1));
  pivots = (int *)slp_malloc(sizeof(int) * (size_t)(nrows + 1));
  rstat = (int *)slp_malloc(sizeof(int) * (size_t)(nrows + 1));
  cstat = (int *)slp_malloc(sizeof(int) * (size_t)(ncols + 1));
  if (x && pivots && rstat && cstat) return 0;
  slp_report(p, 12005);
  return -1;
}

/* Column c1 (1-based) fixed at value and out of the objective. */
int fp_run::fix_column(int c1, double value) {
  int c = c1 - 1;
  double zero = 0;
  if (int rc = call(TRNSchgbounds(o, 1, &c, "B", &value))) return rc;
  return call(TRNSchgobj(o, 1, &c, &zero));
}

int fp_run::fix_rows() {
  slp_row *rows = slp_items<slp_row>(p, A_ROWS);
  slp_xrow *xr = slp_items<slp_xrow>(p, A_XROWS);
  for (int r = 1; rows && xr && r <= nrows; ++r) {
    int k = rows[r].xrow;
    if (k <= 0 || (unsigned)k > p->dims[D_XROWS].used) continue;
    slp_xrow &e = xr[k];
    e.third = 0;
    e.total = 0;
    e.count = 0;
    int c = e.pencol;
    if (c < 1 || c > ncols) continue;
    if (int rc = fix_column(c, x[c - 1])) return rc;
    unsigned both = TL_R_EPLUS | TL_R_EMINUS;
    if (((unsigned)rows[r].status & both) == both && c + 1 <= ncols)
      if (int rc = fix_column(c + 1, x[c])) return rc;
  }
  return 0;
}

int fp_run::free_penalty_columns() {
  double zero = 0;
  int d = slp_ia(p, TL_PDELTACOL) - 1;
  if (d >= 0)
    if (int rc = call(TRNSchgobj(o, 1, &d, &zero))) return rc;
  int e = slp_ia(p, TL_PERRORCOL) - 1;
  if (e < 0) return 0;
  if (int rc = call(TRNSchgobj(o, 1, &e, &zero))) return rc;
  int cols[2] = {e, e};
  double b[2] = {-1e20, 1e20};
  return call(TRNSchgbounds(o, 2, cols, "LU", b));
}

/* The basis of the optimal linearization. It is fetched before the
 * penalty columns change: the optimizer keeps the basis through bound and
 * cost changes, but a change makes its solution unavailable, and the
 * library's basis fetch offers a basis only with a solution. */
int fp_run::fetch_basis() {
  return call(slp_tools_ops().get_basis(p, o, rstat, cstat, &have_basis));
}

/* A column fixed just now that is basic at position j leaves the basis;
 * row j's slack takes its place when it was at its lower limit. */
int fp_run::repair_basis() {
  int R = 0, S = 0;
  call(TRNSgetintattrib(o, TL_O_ROWS, &R));
  call(TRNSgetintattrib(o, TL_O_SPAREROWS, &S));
  if (int rc = call(TRNSgetpivotorder(o, pivots + 1))) return rc;
  if (!have_basis) return 0;
  for (int j = 1; j <= nrows; ++j) {
    int e = pivots[j];
    if (e < R + S) continue;
    int k = e - R - S;
    if (k >= ncols) continue;
    double lb = 0, ub = 0;
    if (int rc = call(TRNSgetlb(o, &lb, k, k))) return rc;
    if (int rc = call(TRNSgetub(o, &ub, k, k))) return rc;
    if (lb != ub) continue;
    cstat[k + 1] = 0;
    if (rstat[j] == 0) rstat[j] = 1;
  }
  return call(TRNSloadbasis(o, rstat + 1, cstat + 1));
}

int fp_run::presolve_off_solve() {
  int presolve = ictl(TL_O_PRESOLVE);
  if (!presolve) return 0;
  set_ictl(TL_O_PRESOLVE, 0);
  if (int rc = solve("p")) return rc;
  set_ictl(TL_O_PRESOLVE, presolve);
  return 0;
}

/* The re-solve is suspect when not optimal or its objective moved by more
 * than ten optimality tolerances plus one percent. */
int fp_run::objective_test(double v1, double v2) {
  double tol = dctl(TL_O_OPTIMALITYTOL);
  bool suspect = lpstatus() != 1 || std::fabs(v2 - v1) > 10 * tol + 0.01 * std::fabs(v1);
  return suspect ? presolve_off_solve() : 0;
}

int fp_run::retries(double v1) {
  if (int rc = objective_test(v1, objval())) return rc;
  if (lpstatus() != 1) {
    int keep = ictl(TL_O_KEEPBASIS);
    if (keep) {
      set_ictl(TL_O_KEEPBASIS, 0);
      ts_printf(p, "1Updated basis appears to be instable");
      if (int rc = solve("p")) return rc;
      double v2 = objval();
      if (int rc = objective_test(v1, v2)) return rc;
    }
    set_ictl(TL_O_KEEPBASIS, keep);
  }
  if (lpstatus() != 1) {
    int keep = ictl(TL_O_KEEPBASIS), presolve = ictl(TL_O_PRESOLVE);
    double feastol = dctl(TL_O_FEASTOL);
    if (feastol < 5e-7) {
      set_ictl(TL_O_KEEPBASIS, 0);
      set_ictl(TL_O_PRESOLVE, 0);
      set_dctl(TL_O_FEASTOL, 1e-6);
      ts_printf(p, "1Attempting resolve with gradual feasibility tolerance");
      if (int rc = solve("p")) return rc;
      if (int rc = solve("p")) return rc;
    }
    set_ictl(TL_O_KEEPBASIS, keep);
    set_ictl(TL_O_PRESOLVE, presolve);
    set_dctl(TL_O_FEASTOL, feastol);
  }
  if (lpstatus() != 1) {
    ts_printf(p, "2Updated linearization not optimal!");
    set_status(1);
  }
  return 0;
}

int fp_run::run() {
  ts_printf(p, "1Removing penalty error vector structure for better marginals");
  set_status(0);
  if (int rc = call(TRNSchgobjsense(o, (int)slp_dc(p, TL_OBJSENSE)))) return rc;
  if (int rc = allocate()) return rc;
  if (int rc = solve_lin("l")) return rc;
  int st = 0;
  if (int rc = call(TRNSgetintattrib(o, TL_O_LPSTATUS, &st))) return rc;
  if (st != 1) {
    ts_printf(p, "1Linearization not optimal, skipping penalty fixing");
    set_status(1);
    return 0;
  }
  double v1 = objval();
  if (int rc = call(TRNSgetlpsol(o, x, nullptr, nullptr, nullptr))) return rc;
  if (int rc = fetch_basis()) return rc;
  if (int rc = fix_rows()) return rc;
  if (int rc = free_penalty_columns()) return rc;
  if (int rc = repair_basis()) return rc;
  if (int rc = solve_lin("lp")) return rc;
  return retries(v1);
}

}  // namespace

int slp_fixpenalties(TSLPprob p, int *status) {
  slp_begin_change(p);
  if (!(slp_ia(p, TL_STATE) & TL_ST_AUGMENTED) || !p->trns) {
    slp_report(p, 12123);
    slp_end_change(p);
    return SLP_ERR_CHECK;
  }
  int rc;
  {
    fp_run r(p, status);
    rc = r.run();
  }
  slp_end_change(p);
  return rc;
}

extern "C" TSLP_API int TSLPfixpenalties(TSLPprob p, int *status) {
  SLP_WRAP(slp_fixpenalties(p, status));
}
