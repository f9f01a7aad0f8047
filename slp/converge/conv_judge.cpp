/* conv_judge.cpp: judging one coefficient of the linearization: how well
 * the linearization predicted its contribution to its row, measured
 * against the coefficient's column (matrix criteria), the row's activity
 * (impact criteria) and, in rows without a significant dual value, the
 * row's activity again (slack criteria). */
#include "conv_judge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Compares what a coefficient contributes to its row at the current point with what the
// linearization predicted, and returns the code of the first tolerance test that accepts the
// difference. The caller sets the problem handles, option bits and DELTA_Z in the work structure;
// preparation then sizes and clears the arrays and reads the LP solution, and must come before
// indexing and judging. Arrays are 1-based, with slot 0 unused. Row sums are computed on demand
// and kept for the other coefficients of the row.
int cv_work_prepare(cv_work &w) {
  TSLPprob p = w.p;
  int cols = slp_ncols(p), rows = slp_nrows(p), nc = slp_ncoefs(p), nv = cv_nvars(p);
  try {
    w.x.assign((size_t)cols + 1, 0.0);
    w.dj.assign((size_t)cols + 1, 0.0);
    w.y.assign((size_t)rows + 1, 0.0);
    w.ridx.assign((size_t)cols + 1, 0);
    w.rval.assign((size_t)cols + 1, 0.0);
    w.r.assign((size_t)nc + 1, 0);
    w.rowdone.assign((size_t)rows + 1, 0);
    w.rpos.assign((size_t)rows + 1, 0.0);
    w.rneg.assign((size_t)rows + 1, 0.0);
    w.rscale.assign((size_t)rows + 1, 1.0);
    w.start.assign((size_t)nv + 2, 0);
    w.u.assign((size_t)rows + 1, 0);
  } catch (...) {
    slp_report(p, 12005);
    return -1;
  }
  /* the secondary mixed-integer problem's solution for a node, else the
   * optimizer problem's when it holds one */
  TRNSprob src = nullptr;
  if ((slp_ia(p, CV_STATE) & 0x100) && (slp_ic(p, CV_MIPALGORITHM) & 0x200))
    src = (TRNSprob)p->ptrattr[TSLP_MIPPROBLEM - SLP_PA0];
  else if (w.o) {
    int a = 0;
    if (int rc = slp_trns_ok(p, TRNSgetintattrib(w.o, 1026, &a))) return rc;
    if (a & 0x80) src = w.o;
  }
  // Without a source the solution arrays stay zero and preparation still succeeds. The optimizer
  // writes from index 0, so each pointer is moved one element on to fit the 1-based arrays.
  if (src && cols > 0)
    if (int rc = slp_trns_ok(p, TRNSgetlpsol(src, w.x.data() + 1, nullptr,
                                             rows > 0 ? w.y.data() + 1 : nullptr, w.dj.data() + 1)))
      return rc;
  w.mv = slp_effective_tolerance(p, CV_MVTOL);
  return 0;
}

/* The variable of column j (0 when none). */
static int cv_var_of_col(TSLPprob p, int j) {
  return j >= 1 && j <= slp_ncols(p) ? cv_cols(p)[j].var : 0;
}

static slpf::slp_formula *cv_formula(TSLPprob p, int f) {
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  return f >= 1 && f <= s.count() ? &s.formulas[(size_t)f] : nullptr;
}

void cv_build_index(cv_work &w) {
  TSLPprob p = w.p;
  const slp_coef *k = slp_coefs(p);
  const slp_formvalue *F = slp_items<slp_formvalue>(p, A_FORMVALUE);
  int nc = slp_ncoefs(p), nv = cv_nvars(p);
  /* visits the variables of coefficient c: that of its column, then those
   * of its formula's other columns */
  auto each = [&](int c, auto &&fn) {
    int own = cv_var_of_col(p, k[c].col);
    if (own >= 1 && own <= nv) fn(own);
    slpf::slp_formula *f = cv_formula(p, k[c].formula);
    if (!f || !F) return;
    for (int e = 1; e <= f->ncols; ++e) {
      int j = F[f->fvstart + e].column;
      // The column's own variable was visited above; skipping it here avoids listing the
      // coefficient twice when the formula also uses that column.
      if (j == k[c].col) continue;
      int v = cv_var_of_col(p, j);
      if (v >= 1 && v <= nv) fn(v);
    }
  };
  for (int c = 1; k && c <= nc; ++c)
    if (k[c].row != 0 && !(k[c].flags & SLP_COEF_DELETED)) each(c, [&](int v) { ++w.start[(size_t)v + 1]; });
  // Turns counts into offsets, so that variable v owns list entries start[v] up to but not
  // including start[v + 1]. With two variables having 2 and 1 coefficients, start goes from 0, 0,
  // 2, 1 to 0, 0, 2, 3. The counts are added to what start holds, so it must be zero on entry.
  for (int v = 1; v <= nv + 1 && v < (int)w.start.size(); ++v) w.start[(size_t)v] += w.start[(size_t)v - 1];
  w.list.assign((size_t)w.start[(size_t)nv + 1 < w.start.size() ? (size_t)nv + 1 : 0] + 1, 0);
  // The second pass advances this copy and leaves start intact. It has to use the same filter as
  // the counting pass, or entries would spill into the next variable's range.
  std::vector<int> fill(w.start.begin(), w.start.end());
  for (int c = 1; k && c <= nc; ++c)
    if (k[c].row != 0 && !(k[c].flags & SLP_COEF_DELETED))
      each(c, [&](int v) { w.list[(size_t)fill[(size_t)v]++] = c; });
}

/* The positive and negative sums of row i's entries over the user's
 * columns and the equals column, once per test. */
static int cv_row_sums(cv_work &w, int i) {
  if (w.rowdone[(size_t)i]) return 0;
  TSLPprob p = w.p;
  w.rowdone[(size_t)i] = 1;
  if (!w.o) return 0;
  int st[2] = {0, 0}, nz = 0, eq = slp_ia(p, CV_EQUALSCOLUMN);
  if (int rc = slp_trns_ok(p, TRNSgetrows(w.o, st, w.ridx.data(), w.rval.data(),
                                          (int)w.ridx.size(), &nz, i - 1, i - 1)))
    return rc;
  const slp_col *col = cv_cols(p);
  // Entries 2 and -4 with column values 3 and 1 give pos = 6, neg = -4 and a scale of 6. The scale
  // starts at 1 and cannot fall below it.
  double pos = 0, neg = 0, s = 1;
  for (int q = 0; q < nz; ++q) {
    int j = w.ridx[(size_t)q] + 1;
    if (j < 1 || j > slp_ncols(p)) continue;
    if ((col[j].flags & 0xFFFF) && j != eq) continue;
    double a = w.rval[(size_t)q], t = a * w.x[(size_t)j];
    if (t >= 0) pos += t; else neg += t;
    s = std::max({s, std::fabs(w.x[(size_t)j]), std::fabs(a), t});
  }
  w.rpos[(size_t)i] = pos;
  w.rneg[(size_t)i] = neg;
  w.rscale[(size_t)i] = s;
  return 0;
}

/* The six extended tolerances: the largest over the variables involved. */
static void cv_extended_tolerances(cv_work &w, int c, double tol[6]) {
  TSLPprob p = w.p;
  const slp_coef &k = slp_coefs(p)[c];
  const slp_formvalue *F = slp_items<slp_formvalue>(p, A_FORMVALUE);
  for (int t = 0; t < 6; ++t) tol[t] = -1;
  auto take = [&](int v) {
    // A column without a variable is looked up with tolerance set 0. Taking the maximum makes it
    // harmless that the formula may name the coefficient's own column again.
    int set = v >= 1 && v <= cv_nvars(p) ? cv_vars(p)[v].tolset : 0;
    for (int t = 0; t < 6; ++t) tol[t] = std::max(tol[t], slp_tolset_lookup(p, set, CV_MTOL_A + t));
  };
  take(cv_var_of_col(p, k.col));
  slpf::slp_formula *f = cv_formula(p, k.formula);
  for (int e = 1; f && F && e <= f->ncols; ++e) take(cv_var_of_col(p, F[f->fvstart + e].column));
}

/* P: the contribution that the linearization predicted. */
static double cv_predicted(cv_work &w, int c) {
  TSLPprob p = w.p;
  const slp_coef &k = slp_coefs(p)[c];
  const slp_formvalue *F = slp_items<slp_formvalue>(p, A_FORMVALUE);
  slpf::slp_formula *f = cv_formula(p, k.formula);
  const slp_col *col = cv_cols(p);
  const slp_var *var = cv_vars(p);
  int j = k.col;
  double P = 0;
  // A formula's first FormValue entry holds its value; the entries after it hold one column and
  // its derivative each. A coefficient without a formula is constant, and this product is its
  // whole prediction.
  double a0 = f && F ? F[f->fvstart].value : k.value;
  if (w.x[(size_t)j] != 0) P += a0 * w.x[(size_t)j];
  if (!f || !F) return P;
  int vj = cv_var_of_col(p, j);
  double x0 = vj ? var[vj].prev : col[j].value, scale = slp_dc(p, CV_DELTASCALE);
  bool raise = !(col[j].flags & CV_COL_NOZRAISE);
  int cols = slp_ncols(p);
  for (int e = 1; e <= f->ncols; ++e) {
    const slp_formvalue &fe = F[f->fvstart + e];
    int v = cv_var_of_col(p, fe.column);
    if (!v) continue;
    double a = x0 * fe.value * scale;
    // Lifts a small delta coefficient to size w.z with the derivative's sign: x0 = 0, derivative
    // -2 and w.z = 0.001 give -0.001.
    if (raise && fe.value != 0 && std::fabs(a) < w.z) a = std::copysign(w.z, fe.value);
    int d = var[v].deltacol;
    if (d >= 1 && d <= cols && w.x[(size_t)d] != 0) P += a * w.x[(size_t)d];
    int pd = var[v].pdeltacol;
    // Here the step is split over two neighbouring columns, the second counting negatively, so
    // values 0.5 and 0.2 act as a step of 0.3.
    if (pd >= 1 && pd + 1 <= cols) {
      if (w.x[(size_t)pd] != 0) P += a * w.x[(size_t)pd];
      if (w.x[(size_t)pd + 1] != 0) P -= a * w.x[(size_t)pd + 1];
    }
  }
  return P;
}

// The tests run in a fixed order and the first match wins, so a coefficient meeting several gets
// the earliest code. -1 means either that no test accepted it or that reading the row failed; *rc
// is written only on failure, so the caller must clear it beforehand.
int cv_judge_coefficient(cv_work &w, int c, int *rc) {
  TSLPprob p = w.p;
  const slp_coef &k = slp_coefs(p)[c];
  int i = k.row, j = k.col;
  double tol[6];
  cv_extended_tolerances(w, c, tol);
  double P = cv_predicted(w, c);
  double value = 0;
  // If evaluation fails, the actual contribution counts as 0 and the difference becomes the full
  // size of the prediction.
  if (slp_coef_evaluate_index(p, c, &value)) value = 0;
  double A = value * cv_cols(p)[j].value, D = std::fabs(A - P);
  if (cv_traced(p, cv_var_of_col(p, j)))
    slp_ts_dprintf(p, "\nOldValue = %le NewValue = %le* activity = %le  DeltaValue = %le", P,
                   value, A, D);
  if (w.ops & 0x4) {
    if (D <= tol[0] * std::fabs(w.x[(size_t)j])) return CV_MTOL_A;
    if (D <= tol[1] * std::fabs(P)) return CV_MTOL_R;
  }
  if ((w.ops & 0x8) && D <= tol[2]) return CV_ITOL_A;
  bool relimpact = false;
  if (w.ops & 0x18) {
    if (int e = cv_row_sums(w, i)) {
      *rc = e;
      return -1;
    }
    double R = P >= 0 ? std::fabs(w.rpos[(size_t)i]) : std::fabs(w.rneg[(size_t)i]);
    double s = w.rscale[(size_t)i];
    // With this option a small row sum is replaced by the row's scale: R = 0.2 and s = 50 test
    // against 50.
    if ((w.ops & 0x400) && s != 1 && R <= s) R = s;
    if ((w.ops & 0x8) && D <= tol[3] * R) relimpact = true;
    if (relimpact) return CV_ITOL_R;
    if (!(w.ops & 0x10)) return -1;
    // A dual value of at least w.mv marks the row as significant, which rules out the slack tests.
    if (std::fabs(w.y[(size_t)i]) >= w.mv) return -1;
    if (D <= tol[4]) return CV_STOL_A;
    if (D <= tol[5] * R) return CV_STOL_R;
  }
  return -1;
}
