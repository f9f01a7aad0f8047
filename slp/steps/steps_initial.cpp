/* steps_initial.cpp: the initial linearization, the last phase of the
 * augment phase. Mode 0 follows the structure and the placeholder layout;
 * mode 1 (reinitialize) runs it alone on an augmented problem. It writes
 * the first linearization, derives the row means that weight the penalty
 * error and penalty delta vectors, estimates step bounds, sets the starting
 * point, runs the construct callback, makes delayed rows free, marks the
 * problem as augmented, prepares the mixed-integer search, fixes empty
 * columns and takes the bound snapshot. */
#include "steps.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

/* A column's entries (0-based rows) as the optimizer holds them. */
int column_entries(TSLPprob p, TRNSprob o, int c1, std::vector<int> &rows,
                   std::vector<double> &vals) {
  int start[2] = {0, 0}, nz = 0;
  if (int rc = slp_trns(p, TRNSgetcols(o, start, nullptr, nullptr, 0, &nz, c1 - 1, c1 - 1)))
    return rc;
  rows.assign((size_t)nz + 1, 0);
  vals.assign((size_t)nz + 1, 0.0);
  if (int rc = slp_trns(p, TRNSgetcols(o, start, rows.data(), vals.data(), nz, &nz, c1 - 1, c1 - 1)))
    return rc;
  rows.resize((size_t)nz);
  vals.resize((size_t)nz);
  return 0;
}

int row_entries(TSLPprob p, TRNSprob o, int r1, std::vector<int> &cols,
                std::vector<double> &vals) {
  int start[2] = {0, 0}, nz = 0;
  if (int rc = slp_trns(p, TRNSgetrows(o, start, nullptr, nullptr, 0, &nz, r1 - 1, r1 - 1)))
    return rc;
  cols.assign((size_t)nz + 1, 0);
  vals.assign((size_t)nz + 1, 0.0);
  if (int rc = slp_trns(p, TRNSgetrows(o, start, cols.data(), vals.data(), nz, &nz, r1 - 1, r1 - 1)))
    return rc;
  cols.resize((size_t)nz);
  vals.resize((size_t)nz);
  return 0;
}

/* Step 1: rows that hold an entry of an SLP variable's column. */
int mark_rows(TSLPprob p, TRNSprob o) {
  slp_var *v = st_vars(p);
  slp_row *rw = st_rows(p);
  std::vector<int> rows;
  std::vector<double> vals;
  for (int i = 1; i <= st_nvars(p); ++i) {
    if (v[i].col < 1 || v[i].col > slp_ncols(p)) continue;
    if (int rc = column_entries(p, o, v[i].col, rows, vals)) return rc;
    for (int r : rows)
      if (r >= 0 && r < slp_nrows(p)) slp_row_flags(rw[r + 1]) |= (int)ST_R_HASVAR;
  }
  return 0;
}

/* Small delta placeholders zeroed, then every placeholder written. */
int write_placeholders(TSLPprob p, TRNSprob o) {
  int N = lin_nph(p);
  if (N <= 0) return 0;
  int32_t *pr = lin_phrow(p), *pc = lin_phcol(p);
  double *pv = lin_phval(p);
  slp_coef_zero_small_deltas(p, slp_dc(p, ST_DELTA_X), N, pr, pc, pv);
  for (int i = 1; i <= N; ++i) --pr[i], --pc[i];
  int rc = slp_coef_chgmcoef_tol(p, o, N, pr + 1, pc + 1, pv + 1);
  for (int i = 1; i <= N; ++i) ++pr[i], ++pc[i];
  return rc;
}

/* The update rows' right-hand sides from the right-hand-side list. */
int write_update_rhs(TSLPprob p, TRNSprob o) {
  slp_coef_copy_column_values(p);
  const int32_t *rhrw = slp_items<int32_t>(p, A_RHRW);
  const double *rhel = slp_items<double>(p, A_RHEL);
  std::vector<int> rows;
  std::vector<double> rhs;
  for (unsigned s = 1; rhrw && rhel && s <= p->dims[19].used; ++s)
    if (rhrw[s] >= 1 && rhrw[s] <= slp_nrows(p)) {
      rows.push_back(rhrw[s] - 1);
      rhs.push_back(rhel[s]);
    }
  if (rows.empty()) return 0;
  return slp_trns(p, TRNSchgrhs(o, (int)rows.size(), rows.data(), rhs.data()));
}

/* Step 4: effective error weights. */
void error_weights(TSLPprob p, const std::vector<double> &mean) {
  slp_row *rw = st_rows(p);
  slp_xrow *x = st_xrows(p);
  for (int r = 1; r <= slp_nrows(p) && x; ++r) {
    int xr = rw[r].xrow;
    if (!(slp_row_flags(rw[r]) & (int)(AR_EPLUS | AR_EMINUS))) continue;
    if (xr < 1 || (unsigned)xr > p->dims[D_XROWS].used) continue;
    double w = x[xr].weight == 0 ? 1.0 : x[xr].weight;
    x[xr].second = w > 0 ? w / mean[(size_t)r] : -w;
  }
}

/* Step 5: penalty-delta weights. */
void delta_weights(TSLPprob p, const std::vector<double> &mean) {
  slp_var *v = st_vars(p);
  bool cascade = slp_ic(p, ST_CASCADE) != 0;
  for (int i = 1; i <= st_nvars(p); ++i) {
    int d = v[i].drow;
    v[i].cfactor = (cascade && d >= 1 && d <= slp_nrows(p)) ? mean[(size_t)d] : 1.0;
  }
}

/* Step 6 for one variable: the spread of the ratios of the plain linear
 * entries of its rows to its delta's placeholder. */
int estimate_one(TSLPprob p, TRNSprob o, slp_var &v, bool magnitudes) {
  int d = v.deltacol;
  bool cascade = slp_ic(p, ST_CASCADE) != 0;
  int r0 = 1, r1 = slp_nrows(p);
  if (cascade && v.drow >= 1 && v.drow <= slp_nrows(p)) r0 = r1 = v.drow;
  double lo = 1e20, hi = -1e20;
  bool any = false;
  slp_col *c = st_cols(p);
  const double *pv = lin_phval(p);
  std::vector<int> cols;
  std::vector<double> vals;
  for (int r = r0; r <= r1; ++r) {
    int pos = slp_coef_find_position(p, r, d);
    if (pos < 1) continue;
    double ph = std::fabs(pv[pos - 1]);   /* the answer is the index plus one */
    if (!(ph >= 1e-4)) continue;
    if (int rc = row_entries(p, o, r, cols, vals)) return rc;
    for (size_t k = 0; k < cols.size(); ++k) {
      int j = cols[k] + 1;
      if (j < 1 || j > slp_ncols(p) || c[j].flags != 0 || c[j].var) continue;
      double q = (magnitudes ? std::fabs(vals[k]) : vals[k]) / ph;
      lo = std::min(lo, q);
      hi = std::max(hi, q);
      any = true;
    }
  }
  if (any) v.csb = lo == hi ? std::fabs(hi) : std::fabs(hi - lo);
  return 0;
}

int estimate_step_bounds(TSLPprob p, TRNSprob o, int aug) {
  if (!(aug & 0xc0)) return 0;
  slp_var *v = st_vars(p);
  for (int i = 1; i <= st_nvars(p); ++i) {
    if (v[i].sb != 0 || v[i].deltacol < 1 || v[i].deltacol > slp_ncols(p)) continue;
    if (int rc = estimate_one(p, o, v[i], (aug & 0x80) != 0)) return rc;
  }
  return 0;
}

/* The bounds a variable's starting value is clamped into. */
int var_bounds(TSLPprob p, TRNSprob o, slp_var &v, double *lb, double *ub) {
  if (v.flags & (int)AV_BOUNDS) {
    *lb = slp_var_lb(v);
    *ub = slp_var_ub(v);
    return 0;
  }
  if (int rc = slp_trns(p, TRNSgetlb(o, lb, v.col - 1, v.col - 1))) return rc;
  return slp_trns(p, TRNSgetub(o, ub, v.col - 1, v.col - 1));
}

/* Step 7: the starting point from the initial values. */
int starting_point(TSLPprob p, TRNSprob o) {
  slp_col *c = st_cols(p);
  slp_var *v = st_vars(p);
  double x0 = slp_dc(p, ST_DEFAULTIV);
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  if (eq >= 1 && eq <= slp_ncols(p) && c[eq].var >= 1 && c[eq].var <= st_nvars(p) &&
      (v[c[eq].var].flags & (int)AV_IV))
    x0 = v[c[eq].var].iv;
  for (int j = 1; j <= slp_ncols(p); ++j) c[j].value = x0;
  int log = slp_ic(p, ST_LOG);
  double mz = slp_dc(p, ST_MINZEROBOUND);
  bool zb = (slp_ic(p, ST_ALGORITHM) & 0x400) != 0;
  for (int i = 1; i <= st_nvars(p); ++i) {
    int k = v[i].col;
    if (k < 1 || k > slp_ncols(p)) continue;
    double x = c[k].value;
    if (v[i].flags & (int)(AV_IV | AV_IV2)) x = v[i].iv;
    else if (log != -1 && (log & 8))
      ts_printf(p, "3%s: no IV", slp_colname(p, k));
    double lb, ub;
    if (int rc = var_bounds(p, o, v[i], &lb, &ub)) return rc;
    if (zb && lb == 0 && ub >= mz) lb = mz;
    c[k].value = std::min(ub, std::max(lb, x));
  }
  return 0;
}

/* Step 9: delayed rows start as free rows. */
int free_delayed_rows(TSLPprob p, TRNSprob o) {
  slp_xrow *x = st_xrows(p);
  for (unsigned i = 1; x && i <= p->dims[D_XROWS].used; ++i) {
    if (!x[i].dctype || x[i].row < 1 || x[i].row > slp_nrows(p)) continue;
    int r = x[i].row - 1;
    if (int rc = slp_trns(p, TRNSchgrowtype(o, 1, &r, "N"))) return rc;
  }
  return 0;
}

/* Columns that appear in the quadratic objective, 1-based marks. */
int quadratic_columns(TSLPprob p, TRNSprob o, std::vector<char> &inq) {
  inq.assign((size_t)slp_ncols(p) + 2, 0);
  int nz = 0;
  if (TRNSgetqrowqmatrixtriplets(o, -1, &nz, nullptr, nullptr, nullptr) || nz <= 0) return 0;
  std::vector<int> c1((size_t)nz), c2((size_t)nz);
  std::vector<double> q((size_t)nz);
  if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets(o, -1, &nz, c1.data(), c2.data(), q.data())))
    return rc;
  for (int k = 0; k < nz; ++k) {
    if (c1[k] >= 0 && c1[k] < slp_ncols(p)) inq[(size_t)c1[k] + 1] = 1;
    if (c2[k] >= 0 && c2[k] < slp_ncols(p)) inq[(size_t)c2[k] + 1] = 1;
  }
  return 0;
}

/* Step 12: empty columns fixed. */
int fix_empty_columns(TSLPprob p, TRNSprob o) {
  int nq = 0;
  if (int rc = slp_trns(p, TRNSgetintattrib(o, 1030, &nq))) return rc;
  std::vector<char> inq;
  if (nq)
    if (int rc = quadratic_columns(p, o, inq)) return rc;
  slp_col *c = st_cols(p);
  slp_var *v = st_vars(p);
  for (int j = 1; j <= slp_ncols(p); ++j) {
    double lb, ub, obj = 0;
    if (int rc = slp_trns(p, TRNSgetlb(o, &lb, j - 1, j - 1))) return rc;
    if (int rc = slp_trns(p, TRNSgetub(o, &ub, j - 1, j - 1))) return rc;
    if (lb == ub) continue;
    int start[2] = {0, 0}, nz = 0;
    if (int rc = slp_trns(p, TRNSgetcols(o, start, nullptr, nullptr, 0, &nz, j - 1, j - 1))) return rc;
    if (nz) continue;
    if (int rc = slp_trns(p, TRNSgetobj(o, &obj, j - 1, j - 1))) return rc;
    if (obj != 0 || (nq && inq[(size_t)j])) continue;
    double at = -1e20;
    int i = c[j].var;
    if (i >= 1 && i <= st_nvars(p))
      at = (v[i].flags & (int)(AV_IV | AV_IV2)) ? v[i].iv : slp_var_lb(v[i]);
    if (at <= -1e20) at = lb <= -1e20 ? 0.0 : lb;
    int col = j - 1;
    if (int rc = slp_trns(p, TRNSchgbounds(o, 1, &col, "B", &at))) return rc;
    if (slp_debug(p)) slp_ts_dprintf(p, "\n%s is empty", slp_colname(p, j));
  }
  return 0;
}

/* Step 13: the bound snapshot LU. */
int bound_snapshot(TSLPprob p, TRNSprob o) {
  int n = slp_ncols(p);
  /* grown to the columns' count: a plain growth adds one step only */
  if (int rc = slp_grow_to(p, D_LU, (unsigned)n + 2)) return rc;
  p->dims[D_LU].used = (unsigned)n + 2;
  st_lu *lu = slp_items<st_lu>(p, A_LU);
  std::vector<double> lb((size_t)n + 1), ub((size_t)n + 1);
  if (n > 0) {
    if (int rc = slp_trns(p, TRNSgetlb(o, lb.data(), 0, n - 1))) return rc;
    if (int rc = slp_trns(p, TRNSgetub(o, ub.data(), 0, n - 1))) return rc;
  }
  for (int j = 1; j <= n; ++j) lu[j] = {lb[(size_t)j - 1], ub[(size_t)j - 1]};
  return 0;
}

/* Steps 2 to 8: evaluations, weights, estimates, starting point and the
 * construct callback's loop. */
int linearize_and_call(TSLPprob p, TRNSprob o, int aug) {
  bool skip_start = false;
  for (;;) {
    if (int rc = slp_coef_evaluate_linearization(p, 2)) return rc;
    if (int rc = write_placeholders(p, o)) return rc;
    std::vector<double> mean;
    if (int rc = slp_steps_row_means(p, mean)) return rc;
    if (aug & 0x20c) error_weights(p, mean);
    if (slp_ia(p, ST_PDELTAS) / 2 > 0) delta_weights(p, mean);
    if (int rc = estimate_step_bounds(p, o, aug)) return rc;
    if (!skip_start)
      if (int rc = starting_point(p, o)) return rc;
    int answer;
    do {
      if (int rc = slp_coef_evaluate_linearization(p, 1)) return rc;
      if (int rc = write_placeholders(p, o)) return rc;
      if (int rc = write_update_rhs(p, o)) return rc;
      slp_callback &cb = p->cb[19];
      answer = cb.fn ? ((TSLPcbvoid)cb.fn)(p, cb.data) : 0;
    } while (answer == -1);
    if (answer == 0) return 0;
    if (answer != -2) {
      slp_report(p, 12034, answer);
      return SLP_ERR_CHECK;
    }
    skip_start = true;
  }
}

}  // namespace

int slp_steps_estimate_step_bounds(TSLPprob p) {
  try {
    return estimate_step_bounds(p, (TRNSprob)p->trns, slp_ic(p, ST_AUGMENTATION));
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
}

/* Step 3: the mean of every row over the structural entries (geometric
 * unless augmentation bit 0x20 asks for arithmetic means, snapped to a
 * power of TSLP_GRANULARITY above 1), and each extended row's largest
 * coefficient measure. Rows without structural entries have mean 1. */
int slp_steps_row_means(TSLPprob p, std::vector<double> &mean) {
  TRNSprob o = (TRNSprob)p->trns;
  int m = slp_nrows(p), aug = slp_ic(p, ST_AUGMENTATION);
  bool arith = (aug & 0x20) != 0;
  mean.assign((size_t)m + 1, 1.0);
  if (!(aug & 0x20c) && slp_ia(p, ST_PDELTAS) / 2 <= 0) return 0;
  std::vector<int> count((size_t)m + 1, 0);
  std::vector<double> sum((size_t)m + 1, 0.0);
  slp_col *c = st_cols(p);
  slp_row *rw = st_rows(p);
  slp_xrow *x = st_xrows(p);
  std::vector<int> rows;
  std::vector<double> vals;
  for (int j = 1; j <= slp_ncols(p); ++j) {
    if (c[j].flags & (int)AC_KINDS) continue;
    if (int rc = column_entries(p, o, j, rows, vals)) return rc;
    for (size_t k = 0; k < rows.size(); ++k) {
      int r = rows[k] + 1;
      if (r < 1 || r > m || vals[k] == 0) continue;
      double a = arith ? std::fabs(vals[k]) : TRNSlog(std::fabs(vals[k]));
      ++count[(size_t)r];
      sum[(size_t)r] += a;
      int xr = rw[r].xrow;
      if (!x || xr < 1 || (unsigned)xr > p->dims[D_XROWS].used) continue;
      if (c[j].var && slp_coef_find_position(p, r, j) > 0) continue;
      x[xr].third = std::max(x[xr].third, a);
    }
  }
  double G = slp_dc(p, ST_GRANULARITY);
  for (int r = 1; r <= m; ++r) {
    if (count[(size_t)r] <= 0) continue;
    double u = sum[(size_t)r] / count[(size_t)r];
    if (!arith) u = TRNSpow(2.71828, u);
    if (G > 1) u = TRNSpow(G, (double)(int)(std::log(u) / std::log(G) + 0.999));
    mean[(size_t)r] = u;
  }
  return 0;
}

int slp_construct_initial(TSLPprob p, int mode) {
  TRNSprob o = (TRNSprob)p->trns;
  int aug = slp_ic(p, ST_AUGMENTATION);
  try {
    if (int rc = mark_rows(p, o)) return rc;
    if (int rc = linearize_and_call(p, o, aug)) return rc;
    if (int rc = free_delayed_rows(p, o)) return rc;
    slp_row *rw = st_rows(p);
    for (int r = 1; r <= slp_nrows(p); ++r) slp_row_flags(rw[r]) &= ~(int)AR_MARK;
    slp_col *c = st_cols(p);
    for (int j = 1; j <= slp_ncols(p); ++j) c[j].flags &= ~(int)AC_MARK;
    slp_ia(p, ST_STATE) |= (int)ST_S_AUGMENTED;
    int ents = 0, sets = 0;
    if (int rc = slp_trns(p, TRNSgetintattrib(o, 1032, &ents))) return rc;
    if (int rc = slp_trns(p, TRNSgetintattrib(o, 1005, &sets))) return rc;
    if (ents || sets)
      if (int rc = slp_minlp_prepare(p)) return rc;
    if (mode == 0)
      if (int rc = fix_empty_columns(p, o)) return rc;
    return bound_snapshot(p, o);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
}
