/* slp_solution.cpp: the optimizer's LP or MIP solution (of the problem's
 * own optimizer problem or of its secondary problem) taken into the
 * solution arrays and the column and row records: small and negative
 * values cleaned, the objective net of the penalty columns, optionally the
 * SLP variables re-derived from their delta columns; and a solution given
 * by the caller loaded. */
#include "coef.h"

#include <cmath>

static TRNSprob slp_secondary(TSLPprob p) {
  return (TRNSprob)p->ptrattr[TSLP_MIPPROBLEM - SLP_PA0];
}

void slp_set_secondary_problem(TSLPprob p, TRNSprob second) {
  p->ptrattr[TSLP_MIPPROBLEM - SLP_PA0] = second;
}

/* The column record's solution value: its first spare double. */
static double &slp_col_solution(slp_col &c) { return c.spare[0]; }

struct slp_sol_arrays {
  double *x, *dj, *slack, *dual;
};
static slp_sol_arrays slp_sol(TSLPprob p) {
  return {slp_items<double>(p, A_CSOL), slp_items<double>(p, A_CDJ), slp_items<double>(p, A_RSOL),
          slp_items<double>(p, A_RMV)};
}

static int slp_read_lp(TSLPprob p, TRNSprob o, bool check, double *obj, bool *none) {
  slp_sol_arrays a = slp_sol(p);
  *none = false;
  if (slp_trns_ok(p, TRNSgetdblattrib(o, TRNS_LPOBJVAL, obj))) *obj = 0;
  if (check) {
    int st = 0, pre = 0;
    if (slp_trns_ok(p, TRNSgetintattrib(o, TRNS_LPSTATUS, &st))) st = 0;
    if (slp_trns_ok(p, TRNSgetintattrib(o, TRNS_PRESOLVESTATE, &pre))) pre = 0;
    if (!(pre & 0x80) || st == 2 || st == 5) {
      *none = true;
      return 0;
    }
  }
  return slp_trns_ok(p, TRNSgetlpsol(o, a.x + 1, a.slack + 1, a.dual + 1, a.dj + 1));
}

/* 1: a MIP solution was read; 0: none; negative: -(optimizer code). */
static int slp_read_mip(TSLPprob p, TRNSprob o, double *obj) {
  slp_sol_arrays a = slp_sol(p);
  int st = 0;
  if (slp_trns_ok(p, TRNSgetintattrib(o, TRNS_MIPSTATUS, &st))) st = 0;
  if (st != 4 && st != 6) return 0;
  if (int rc = slp_trns_ok(p, TRNSgetdblattrib(o, TRNS_MIPOBJVAL, obj))) return -rc;
  if (int rc = slp_trns_ok(p, TRNSgetmipsol(o, a.x + 1, a.slack + 1))) return -rc;
  for (int c = 1; c <= slp_ncols(p); ++c) a.dj[c] = 0;
  for (int r = 1; r <= slp_nrows(p); ++r) a.dual[r] = 0;
  return 1;
}

/* Step 3: 1 when a mode-0 read found no solution (nothing changes). */
static int slp_take_solution(TSLPprob p, int mode, double *obj, bool *none) {
  TRNSprob o = (TRNSprob)p->trns, s = slp_secondary(p);
  *none = false;
  if (mode == 2) return s ? slp_read_lp(p, s, false, obj, none) : SLP_ERR_CHECK;
  if (mode == 3 || (mode != 0 && s)) {
    int m = slp_read_mip(p, mode == 3 ? o : s, obj);
    if (m < 0) return -m;
    if (m == 1 || mode == 3) return 0;
  }
  return slp_read_lp(p, o, true, obj, none);
}

static int slp_fill_columns(TSLPprob p, double tol, double *e, double *f) {
  slp_sol_arrays a = slp_sol(p);
  slp_col *col = slp_items<slp_col>(p, A_COLS);
  int pe = slp_ia(p, SLP_C_PENALTYERRORCOLUMN), pd = slp_ia(p, SLP_C_PENALTYDELTACOLUMN);
  for (int c = 1; c <= slp_ncols(p); ++c) {
    double v = a.x[c];
    if (std::fabs(v) < tol) v = 0;
    col[c].dj = a.dj[c];
    if ((col[c].flags & (0x800 | 0x1000)) && v <= 0) v = 0;
    if (c == pe || c == pd) {
      double w = 0;
      if (int rc = slp_trns_ok(p, TRNSgetobj((TRNSprob)p->trns, &w, c - 1, c - 1))) return rc;
      double raw = a.x[c];
      if (raw > 0) {
        *e += raw * w;
      } else {
        v = 0;
        *f -= raw * w;
      }
    }
    col[c].value = v;
  }
  return 0;
}

static void slp_reset_from_deltas(TSLPprob p, double tol) {
  int casc = slp_ic(p, SLP_C_CASCADE);
  if (!(casc & 0x1e)) return;
  if (std::abs(slp_ic(p, SLP_C_DELAYUPDATEROWS)) >= slp_ia(p, SLP_C_ITER)) return;
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  slp_col *col = slp_items<slp_col>(p, A_COLS);
  const double *x = slp_items<double>(p, A_CSOL);
  int count[2] = {0, 0};
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i) {
    int cls = (v[i].flags & 0x400000) ? 0 : 1;
    bool on = cls == 0 ? (casc & 0x6) : (casc & 0x18);
    if (!on || !v[i].deltacol || v[i].col < 1 || v[i].col > slp_ncols(p)) continue;
    double ctol = (casc & (cls == 0 ? 0x4 : 0x10)) ? 1e-14 : tol;
    double nx = v[i].prev + x[v[i].deltacol];
    if (v[i].pdeltacol) nx = nx - x[v[i].pdeltacol] + x[v[i].pdeltacol + 1];
    double lb = -1e20, ub = 1e20;
    if (p->trns) {
      slp_trns_ok(p, TRNSgetlb((TRNSprob)p->trns, &lb, v[i].col - 1, v[i].col - 1));
      slp_trns_ok(p, TRNSgetub((TRNSprob)p->trns, &ub, v[i].col - 1, v[i].col - 1));
    }
    if (nx < lb) nx = lb;
    if (nx > ub) nx = ub;
    if (std::fabs(nx) < tol) nx = 0;
    if (std::fabs(nx - col[v[i].col].value) > ctol) {
      col[v[i].col].value = nx;
      count[cls]++;
    }
  }
  if (count[0]) slp_report_info(p, 12144, count[0]);
  if (count[1]) slp_report_info(p, 12145, count[1]);
}

int slp_coef_fetch_solution(TSLPprob p, int mode) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!p->trns || !slp_items<double>(p, A_CSOL) || !slp_items<double>(p, A_RSOL)) return 0;
  double tol = 0;
  if (int rc = slp_trns_ok(p, TRNSgetdblcontrol((TRNSprob)p->trns, TRNS_FEASTOL, &tol))) return rc;
  double obj = 0;
  bool none = false;
  if (int rc = slp_take_solution(p, mode, &obj, &none)) return rc;
  if (none) return 0;
  slp_sol_arrays a = slp_sol(p);
  slp_row *rw = slp_items<slp_row>(p, A_ROWS);
  for (int r = 1; r <= slp_nrows(p); ++r) rw[r].slack = a.slack[r], rw[r].dual = a.dual[r];
  double e = 0, f = 0;
  if (int rc = slp_fill_columns(p, tol, &e, &f)) return rc;
  slp_dc(p, SLP_C_ERRORCOSTS) = e;
  slp_dc(p, SLP_C_OBJVAL) = obj - e + f;
  slp_reset_from_deltas(p, tol);
  /* a transfer column whose row the presolve moved into the objective has
   * no value in the optimizer's solution: it takes its row's value at the
   * point just read, whichever solve (continuous, node, candidate, the
   * final one of a mixed-integer search) the point comes from */
  if (int rc = slp_presolve_transfer_value(p)) return rc;
  slp_col *col = slp_items<slp_col>(p, A_COLS);
  for (int c = 1; c <= slp_ncols(p); ++c) slp_col_solution(col[c]) = col[c].value;
  slp_ia(p, SLP_C_STATE) |= (int)SLP_STATE_SOLREAD;
  slp_ia(p, SLP_C_ITERSOL) = slp_ia(p, SLP_C_ITER);
  return 0;
}

int slp_getsol(TSLPprob p) { return slp_coef_fetch_solution(p, 0); }

int slp_coef_load_solution(TSLPprob p, const double *values, const double *duals, int k, int l) {
  if (int rc = slp_check_problem(p)) return rc;
  int n = slp_ncols(p), m = slp_nrows(p);
  if (k < 0 || k > n) k = n;     /* counts beyond the problem stop at its size */
  if (l < 0 || l > m) l = m;
  slp_col *col = slp_items<slp_col>(p, A_COLS);
  double *x = slp_items<double>(p, A_CSOL), *mv = slp_items<double>(p, A_RMV);
  for (int i = 1; values && col && x && i <= k; ++i) col[i].value = x[i] = values[i - 1];
  for (int i = 1; duals && mv && i <= l; ++i) mv[i] = duals[i - 1];
  return 0;
}

extern "C" TSLP_API int TSLPgetsol(TSLPprob p) { SLP_WRAP(slp_getsol(p)); }
