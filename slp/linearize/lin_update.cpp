/* lin_update.cpp: the linearization update. The point is brought into the
 * column bounds (in iterations also held, damped and restricted by the
 * step bounds), the coefficients and their derivatives are evaluated into
 * the placeholders, the penalty weights are put back and insignificant
 * placeholders pruned; the small operations here write the result into the
 * optimizer problem: raising and zeroing small delta coefficients, the
 * batch coefficient change under the matrix tolerance, the update-row
 * right-hand sides, the step-bound rows or bounds, and TSLP_VSOLINDEX. */
#include "linearize.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

double clamp_weight(TSLPprob p, double w) {
  return std::min(slp_dc(p, LIN_MAXWEIGHT), std::max(slp_dc(p, LIN_MINWEIGHT), w));
}

unsigned char weight_mark(TSLPprob p) { return slp_ic(p, LIN_ZEROCRITERION) ? 0x80 : 0; }

/* hold, damping and step-bound restriction of one variable's value */
void iteration_point(TSLPprob p, slp_var &v, int k, double *o, int *restricted) {
  double m = v.prev;
  if ((slp_ic(p, LIN_ALGORITHM) & 0x10) && m != *o) {
    double diff = std::fabs(m - *o);
    if (diff < std::fabs(m) * slp_tolset_lookup(p, 0, LIN_ATOL_R) ||
        diff < slp_tolset_lookup(p, 0, LIN_ATOL_A)) {
      if (slp_debug(p)) slp_ts_dprintf(p, "\nCoef    hold %s from %le to %le", slp_colname(p, k), *o, m);
      *o = m;
    }
  }
  if (v.damp == 1) return;
  *o = v.damp * *o + (1 - v.damp) * m;
  if (!(v.flags & LIN_V_SBACTIVE) || !(slp_ia(p, TSLP_STATE) & SLP_STATE_SOLREAD)) return;
  double prev = lin_col_previous(lin_cols(p)[k]), s = v.csb;
  if (slp_ic(p, LIN_ALGORITHM) & 0x4000) {
    if (*o > prev + s || *o < prev - s) {
      ++*restricted;
      v.csb = std::fabs(*o - prev);
    }
  } else if (*o > prev + s) {
    ++*restricted;
    *o = prev + s;
  } else if (*o < prev - s) {
    ++*restricted;
    *o = prev - s;
  }
}

int point_pass(TSLPprob p, int flags) {
  slp_var *vars = lin_vars(p);
  slp_col *cols = lin_cols(p);
  TRNSprob o = (TRNSprob)p->trns;
  int restricted = 0;
  for (int i = 1; i <= lin_nvars(p); ++i) {
    slp_var &v = vars[i];
    int k = v.col;
    if (k < 1 || k > slp_ncols(p)) continue;
    double x = cols[k].value;
    if (flags & 0x01) iteration_point(p, v, k, &x, &restricted);
    double lb = -1e20, ub = 1e20;
    if (o) {
      if (int rc = slp_trns(p, TRNSgetlb(o, &lb, k - 1, k - 1))) return rc;
      if (int rc = slp_trns(p, TRNSgetub(o, &ub, k - 1, k - 1))) return rc;
    }
    x = std::min(ub, std::max(lb, x));
    cols[k].value = x;
    v.prev = x;
  }
  if (restricted && slp_ic(p, LIN_LOG) >= 4)
    ts_printf(p, "1 %i cascaded values were restricted by step bounds", restricted);
  return 0;
}

int penalty_weights(TSLPprob p) {
  unsigned char mark = weight_mark(p);
  int aug = slp_ic(p, SLP_C_AUGMENTATION);
  int perow = slp_ia(p, LIN_PENALTYERRORROW);
  if ((aug & 0x20c) && perow) {
    slp_row *rows = lin_rows(p);
    slp_xrow *x = lin_xrows(p);
    for (int r = 1; r <= slp_nrows(p) && x; ++r) {
      int f = lin_row_flags(rows[r]) & LIN_R_PENALTIES, xr = rows[r].xrow;
      if (!f || xr < 1 || (unsigned)xr > p->dims[D_XROWS].used) continue;
      int e = x[xr].pencol;
      if (!e) continue;
      /* an error weight of 0 counts as 1: the row's error vectors are priced */
      double w = x[xr].weight == 0 ? clamp_weight(p, 1.0) : (x[xr].weight = clamp_weight(p, x[xr].weight));
      if (int rc = slp_coef_add_to_placeholder(p, perow, e, w, mark)) return rc;
      if (f == LIN_R_PENALTIES)
        if (int rc = slp_coef_add_to_placeholder(p, perow, e + 1, w, mark)) return rc;
    }
  }
  int pdrow = slp_ia(p, LIN_PENALTYDELTAROW);
  if ((aug & 0x10) && pdrow) {
    slp_var *v = lin_vars(p);
    for (int i = 1; i <= lin_nvars(p); ++i) {
      if (!v[i].pdeltacol || v[i].cfactor == 0) continue;
      double w = clamp_weight(p, 1 / v[i].cfactor);
      if (int rc = slp_coef_add_to_placeholder(p, pdrow, v[i].pdeltacol, w, mark)) return rc;
      if (int rc = slp_coef_add_to_placeholder(p, pdrow, v[i].pdeltacol + 1, w, mark)) return rc;
    }
  }
  return 0;
}

/* The placeholder run of row r: first(r) up to the position before the
 * next row that has placeholders, or N; empty when r has none. */
void row_run(TSLPprob p, int r, int *lo, int *hi) {
  slp_row *rows = lin_rows(p);
  *lo = slp_row_first_placeholder(rows[r]);
  *hi = *lo ? lin_nph(p) : -1;
  for (int q = r + 1; *lo && q <= slp_nrows(p); ++q)
    if (int f = slp_row_first_placeholder(rows[q])) {
      *hi = f - 1;
      break;
    }
}

}  // namespace

int slp_coef_evaluate_linearization(TSLPprob p, int flags) {
  if (!(flags & 0x100))
    if (int rc = point_pass(p, flags)) return rc;
  slp_analytic_reset_formula_marks(p, 1, (unsigned)-4);
  if (int rc = slp_coef_eval_derivatives(p, flags, lin_phval(p), nullptr)) return rc;
  if (int rc = penalty_weights(p)) return rc;
  if (flags & 0x1c) slp_coef_delete_zero_placeholders(p, flags & 0xff);
  return 0;
}

int slp_coef_raise_small_deltas(TSLPprob p) {
  double zr = slp_dc(p, LIN_DELTA_ZR);
  if (!(zr > 0) || !lin_phcol(p)) return 0;
  slp_row *rows = lin_rows(p);
  slp_xrow *x = lin_xrows(p);
  slp_col *cols = lin_cols(p);
  const int32_t *pc = lin_phcol(p);
  double *val = lin_phval(p);
  for (int r = 1; r <= slp_nrows(p); ++r) {
    int xr = rows[r].xrow;
    if (xr < 1 || (unsigned)xr > p->dims[D_XROWS].used) continue;
    int lo, hi;
    row_run(p, r, &lo, &hi);
    double t = std::fabs(lin_xrow_reference(x[xr]));
    for (int i = lo; i <= hi; ++i) t = std::max(t, std::fabs(val[i]));
    double u = t * zr;
    for (int i = lo; i <= hi; ++i) {
      int c = pc[i];
      if (c < 1 || c > slp_ncols(p) || !(cols[c].flags & LIN_C_DELTA) || cols[c].var <= 0) continue;
      if (val[i] == 0 || !(std::fabs(val[i]) < u)) continue;
      if (slp_debug(p))
        slp_ts_dprintf(p, "\nReset %s %s from %le to +/- %le", slp_rowname(p, r), slp_colname(p, c),
                       val[i], u);
      val[i] = std::copysign(u, val[i]);
    }
  }
  return 0;
}

int slp_coef_zero_small_deltas(TSLPprob p, double threshold, int n, const int *, const int *cols,
                               double *values) {
  slp_col *c = lin_cols(p);
  for (int i = 1; i <= n; ++i)
    if (cols[i] >= 1 && cols[i] <= slp_ncols(p) && (c[cols[i]].flags & LIN_C_DELTATYPES) &&
        threshold > std::fabs(values[i]))
      values[i] = 0;
  return 0;
}

int slp_coef_chgmcoef_tol(TSLPprob p, TRNSprob o, int n, const int *rows, const int *cols,
                          const double *values) {
  if (n <= 0) return 0;
  slp_saved_control saved;
  if (int rc = slp_save_optdblcontrol(p, o, 7001, &saved)) return rc;
  int rc = slp_trns(p, TRNSsetdblcontrol(o, 7001, slp_dc(p, SLP_C_MATRIXTOL)));
  if (!rc) rc = slp_trns(p, TRNSchgmcoef(o, n, rows, cols, values));
  /* the optimizer's own tolerance comes back also after a failed change */
  int back = slp_restore_optdblcontrol(p, o, &saved);
  return rc ? rc : back;
}

void slp_coef_copy_column_values(TSLPprob p) {
  double *rhel = slp_items<double>(p, A_RHEL);
  unsigned slots = p->dims[19].used;
  slp_var *v = lin_vars(p);
  for (int i = 1; i <= lin_nvars(p) && rhel; ++i) {
    int s = lin_var_rhsslot(v[i]);
    if (s >= 1 && (unsigned)s <= slots && v[i].col >= 1 && v[i].col <= slp_ncols(p))
      rhel[s] = lin_cols(p)[v[i].col].value;
  }
}

int slp_coef_load_step_bounds(TSLPprob p) {
  if (slp_ic(p, LIN_ALGORITHM) & 0x01) return 0;
  bool sbrows = (slp_ic(p, SLP_C_AUGMENTATION) & 0x100) != 0;
  TRNSprob o = (TRNSprob)p->trns;
  slp_var *v = lin_vars(p);
  double ds = slp_dc(p, LIN_DELTASCALE);
  std::vector<int> br, bc;
  std::vector<double> bv;
  try {
    for (int i = 1; sbrows && i <= lin_nvars(p); ++i) {
      if (!(v[i].flags & LIN_V_SBACTIVE) || v[i].csb == 0 || (v[i].flags & LIN_V_SBLOADED)) continue;
      v[i].flags |= LIN_V_SBLOADED;
      int row = lin_var_sbrow(v[i]) - 1, col = v[i].deltacol - 1;
      if (slp_debug(p))
        slp_ts_dprintf(p, "\nAdding [%d] Col[%d] Row[%d] Row[%d]", (int)br.size(), col, row, row + 1);
      br.insert(br.end(), {row, row + 1});
      bc.insert(bc.end(), {col, col});
      bv.insert(bv.end(), {1.0, 1.0});
    }
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
  if (!br.empty())
    if (int rc = slp_coef_chgmcoef_tol(p, o, (int)br.size(), br.data(), bc.data(), bv.data()))
      return rc;
  double *lbnd = slp_items<double>(p, A_LBND), *ubnd = slp_items<double>(p, A_UBND);
  for (int i = 1; i <= lin_nvars(p); ++i) {
    double s = v[i].csb;
    if (!(v[i].flags & LIN_V_SBACTIVE) || s == 0) continue;
    if (sbrows) {
      int r0 = lin_var_sbrow(v[i]) - 1, r1 = r0 + 1;
      double lo = -s / ds, up = s / ds;
      if (int rc = slp_trns(p, TRNSchgrhs(o, 1, &r0, &lo))) return rc;
      if (int rc = slp_trns(p, TRNSchgrhs(o, 1, &r1, &up))) return rc;
    } else {
      int slot = lin_var_boundslot(v[i]);
      if (slot < 1 || (unsigned)slot > p->dims[20].used || !lbnd || !ubnd) continue;
      lbnd[slot] = -s / ds;
      ubnd[slot] = s / ds;
    }
  }
  return 0;
}

/* The iteration's other changes of the linearization: every nonlinear
 * coefficient is written through its placeholders, so what is left are
 * the step bounds of the variables whose step bound is active. */
int slp_coef_load_matrix_changes(TSLPprob p) { return slp_coef_load_step_bounds(p); }

int slp_coef_stepbound_active_share(TSLPprob p) {
  double tol = 0;
  if (p->trns) slp_trns(p, TRNSgetdblcontrol((TRNSprob)p->trns, 7006, &tol));
  slp_col *cols = lin_cols(p);
  const double *dj = slp_items<double>(p, A_CDJ);
  slp_var *v = lin_vars(p);
  int deltas = 0, atbound = 0;
  for (int c = 1; cols && c <= slp_ncols(p); ++c) {
    if (!(cols[c].flags & LIN_C_DELTA)) continue;
    ++deltas;
    int o = cols[c].var;
    if (o >= 1 && o <= lin_nvars(p) && (v[o].flags & LIN_V_SBACTIVE) && dj && std::fabs(dj[c]) > tol)
      ++atbound;
  }
  double rel = deltas ? (double)atbound / deltas : 0;
  if (slp_debug(p)) slp_ts_dprintf(p, "\nDeltas=%d AtBound=%d Rel=%3.2f", deltas, atbound, rel);
  lin_da(p, LIN_VSOLINDEX) = deltas ? 1 - rel : 1;
  return 0;
}

/* The rows and right-hand sides of the update rows, 0-based, for one
 * optimizer call; slots without a row are left out. */
static void update_rows(TSLPprob p, std::vector<int> &rows, std::vector<double> &rhs) {
  const int32_t *rhrw = slp_items<int32_t>(p, A_RHRW);
  const double *rhel = slp_items<double>(p, A_RHEL);
  for (unsigned s = 1; rhrw && rhel && s <= p->dims[19].used; ++s)
    if (rhrw[s] >= 1 && rhrw[s] <= slp_nrows(p)) {
      rows.push_back(rhrw[s] - 1);
      rhs.push_back(rhel[s]);
    }
}

static int write_linearization(TSLPprob p) {
  TRNSprob o = (TRNSprob)p->trns;
  int N = lin_nph(p), rc = 0;
  if (N > 0) {
    int32_t *pr = lin_phrow(p), *pc = lin_phcol(p);
    for (int i = 1; i <= N; ++i) --pr[i], --pc[i];
    rc = slp_coef_chgmcoef_tol(p, o, N, pr + 1, pc + 1, lin_phval(p) + 1);
    for (int i = 1; i <= N; ++i) ++pr[i], ++pc[i];
  }
  slp_coef_copy_column_values(p);
  std::vector<int> rows;
  std::vector<double> rhs;
  try {
    update_rows(p, rows, rhs);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return rc ? rc : -1;
  }
  int rc2 = rows.empty() ? 0 : slp_trns(p, TRNSchgrhs(o, (int)rows.size(), rows.data(), rhs.data()));
  return rc + rc2;
}

int slp_updatelinearization(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_begin_change(p);
  int rc = 0;
  if (!(slp_ia(p, TSLP_STATE) & 0x01)) rc = slp_construct(p);
  if (!rc) rc = slp_coef_evaluate_linearization(p, 0);
  if (!rc) rc = write_linearization(p);
  slp_end_change(p);
  return rc;
}

extern "C" TSLP_API int TSLPupdatelinearization(TSLPprob p) {
  SLP_WRAP(slp_updatelinearization(p));
}
