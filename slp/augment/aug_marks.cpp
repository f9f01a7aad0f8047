/* aug_marks.cpp: the first steps of the augment phase: the rows of the
 * complementarity pairs, the construction marks of columns, the bounds of
 * integer-delta variables, the classification of the coefficients and the
 * decision which SLP variables keep a delta. */
#include "augment.h"
#include "slp_revise.h"

#include <cmath>
#include <cstring>

// The list and the bits are cleared first, so callers can reuse one vector from coefficient to
// coefficient. A formula without a first token gives an empty list and a return of 0.
int slp_aug_formula_columns(TSLPprob p, int formula, std::vector<int> &cols, int *bits) {
  cols.clear();
  *bits = 0;
  int first = slp_coef_formula_first(p, formula);
  if (first < 0) return 0;
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  return slpf::slp_formula_columns(s, slp_coef_tokens(p) + first, formula, cols, bits);
}

int slp_aug_read_types(slp_aug &a) {
  int m = slp_nrows(a.p);
  // Index 0 and the spare end element stay 'N', and the optimizer's 0-based rows land from index 1
  // on, so types[r] belongs to row r. Reading after slp_aug_complementarity brings in the rows it
  // added.
  a.types.assign((size_t)m + 2, 'N');
  if (m > 0)
    if (int rc = slp_trns_ok(a.p, TRNSgetrowtype(a.o, a.types.data() + 1, 0, m - 1))) return rc;
  return 0;
}

// Turns pair k (0-based) into the coefficient of column q.a in row r, with column q.b as its
// formula. The row is an equality with right-hand side 0, so it demands that the product of the
// two columns is zero.
static int slp_aug_pair(slp_aug &a, int k, int r) {
  TSLPprob p = a.p;
  slp_cmpl q = slp_items<slp_cmpl>(p, A_CMPL)[k];
  int va = slp_make_var(p, q.a - 1), vb = slp_make_var(p, q.b - 1);
  if (!va || !vb) return -1;
  int row0 = r - 1, col0 = q.a - 1, start = 0;
  int types[2] = {10, 0};   /* the user token of a column, then the end */
  double values[2] = {(double)(q.b - 1), 0};
  if (int rc = slp_addcoefs(p, 1, &row0, &col0, nullptr, &start, 1, types, values)) return rc;
  // slp_make_var hands back indices, and the variable array is fetched only after the calls that
  // may add records.
  slp_var *v = slp_aug_vars(p);
  // An existing drow on either variable is respected; only when both have none does the second one
  // get this row.
  if (!v[va].drow && !v[vb].drow) v[vb].drow = r;
  slp_row_flags(slp_aug_rows(p)[r]) |= AR_CMPL;
  // The coefficient just added is the last, so the current count is its index.
  slp_items<slp_cmpl>(p, A_CMPL)[k].c = slp_ncoefs(p);
  return 0;
}

int slp_aug_complementarity(slp_aug &a) {
  TSLPprob p = a.p;
  int k = (int)p->dims[D_CMPL].used;
  if (k <= 0 || !slp_items<slp_cmpl>(p, A_CMPL)) return 0;
  // Taken before the rows are added, because the pairs occupy rows m + 1 to m + k: with m = 5 and
  // two pairs, rows 6 and 7.
  int m = slp_nrows(p);
  std::vector<char> types((size_t)k, 'E');
  std::vector<double> rhs((size_t)k, 0.0);
  std::vector<int> starts((size_t)k + 1, 0);
  if (int rc = slp_trns_ok(p, TRNSaddrows(a.o, k, 0, types.data(), rhs.data(), nullptr,
                                          starts.data(), nullptr, nullptr)))
    return rc;
  /* the rows-added guard grows the row records by k cleared records */
  if (int rc = slp_revise_rows_added_cb(a.o, p, k, "complementarity_pairs")) return rc;
  slp_ia(p, TSLP_STATE) |= 4;   /* the records follow here */
  for (int i = 0; i < k; ++i)
    if (int rc = slp_aug_pair(a, i, m + 1 + i)) return rc;
  return 0;
}

// Starts the mark as "has a variable, no coefficient seen yet". slp_aug_classify_one and
// slp_aug_bounds_of clear it when they find a use of the column, and whatever still carries it in
// slp_aug_final_decision is counted as implicit.
void slp_aug_column_marks(slp_aug &a) {
  slp_col *c = slp_aug_cols(a.p);
  for (int j = 1; j <= slp_ncols(a.p); ++j) {
    c[j].flags &= ~(int)(AC_MARK | AC_KINDS | 0x400000);
    if (c[j].var) c[j].flags |= AC_MARK;
  }
}

/* One integer-delta variable: bounds on its grid of steps from the
 * (clamped) initial value. */
static int slp_aug_grid(slp_aug &a, slp_var &v) {
  double s = v.stepvalue, lb = -1e20, ub = 1e20;
  int c = v.col - 1;
  if (int rc = slp_trns_ok(a.p, TRNSgetlb(a.o, &lb, c, c))) return rc;
  if (int rc = slp_trns_ok(a.p, TRNSgetub(a.o, &ub, c, c))) return rc;
  // AV_BOUNDS keeps slp_aug_bounds_of from reading the bounds again, and AV_IV makes the clamped
  // value count as an initial value in the removal test.
  v.flags |= (int)(AV_BOUNDS | AV_IV);
  v.iv = std::fmin(ub, std::fmax(lb, v.iv));
  // Each finite bound moves inwards to the last grid point; the 1e-4 keeps a quotient such as
  // 2.99999 from losing a step. With value 1.3, step 0.5 and bounds 0 and 3, the upper bound
  // becomes 1.3 + 3 x 0.5 = 2.8 and the lower 1.3 - 2 x 0.5 = 0.3. Infinite bounds stay.
  if (ub < 1e20) ub = v.iv + (int)std::floor((ub - v.iv) / s + 1e-4) * s;
  if (lb > -1e20) lb = v.iv - (int)std::floor((v.iv - lb) / s + 1e-4) * s;
  slp_var_lb(v) = lb;
  slp_var_ub(v) = ub;
  int cols[2] = {c, c};
  double vals[2] = {lb, ub};
  return slp_trns_ok(a.p, TRNSchgbounds(a.o, 2, cols, "LU", vals));
}

/* Every integer-delta variable is treated: one whose step is too small
 * for a grid loses its delta type, and the pass goes on with the next. */
int slp_aug_integer_deltas(slp_aug &a) {
  TSLPprob p = a.p;
  if (slp_ia(p, AUG_INTEGERDELTAS) <= 0) return 0;
  double tiny = slp_dc(p, AUG_DELTA_A) + 1e-6;
  for (unsigned i = 1; i <= slp_aug_nvars(p); ++i) {
    slp_var &v = slp_aug_vars(p)[i];
    if (v.deltatype != 2) continue;
    // slp_aug_grid divides by the step, so a step near zero must be turned away before it.
    if (std::fabs(v.stepvalue) < tiny) {
      v.deltatype = 0;
      continue;
    }
    if (int rc = slp_aug_grid(a, v)) return rc;
  }
  return 0;
}

// Spreads what one coefficient tells to its column, row, formula and the variables inside the
// formula. Row and column are tested separately, as a coefficient may have just one of them.
static void slp_aug_classify_one(slp_aug &a, slp_coef &k, std::vector<int> &cols) {
  TSLPprob p = a.p;
  slp_col *c = slp_aug_cols(p);
  slp_row *rw = slp_aug_rows(p);
  slp_var *cv = k.col >= 1 ? slp_var_of(p, k.col - 1) : nullptr;
  if (cv) cv->flags |= (int)AV_STRUCT;
  if (k.col >= 1) c[k.col].flags &= ~(int)AC_MARK;
  if (k.row >= 1) slp_row_flags(rw[k.row]) |= AR_MARK;
  // A column fixed at 0 makes its coefficient's contribution 0 whatever the formula yields, so it
  // does not make the row nonconstant and by itself gives no reason for error columns.
  bool fixed0 = cv && (cv->flags & AV_FIXED) && slp_var_lb(*cv) == 0;
  if (!(k.flags & AK_CONST) && k.row >= 1 && !fixed0) slp_row_flags(rw[k.row]) |= AR_NONCONST;
  int bits = 0;
  slp_aug_formula_columns(p, k.formula, cols, &bits);
  // One of the four operation bits in 0x1e0 is enough for nonlinear; a formula with none of them
  // is linear.
  int kinds = bits & 0x1e0, m = kinds ? (int)AK_NONLINEAR : (int)AK_LINEAR;
  k.flags = (k.flags & ~(int)(AK_LINEAR | AK_NONLINEAR)) | kinds | m;
  std::vector<slpf::slp_formula> &f = slp_formula_store_of(p).formulas;
  if (k.formula >= 1 && (size_t)k.formula < f.size())
    f[(size_t)k.formula].flags = (f[(size_t)k.formula].flags & ~(int)(AK_LINEAR | AK_NONLINEAR)) | m;
  for (int col : cols)
    if (slp_var *v = slp_var_of(p, col - 1)) v->flags |= (int)AV_INCOEF;
}

int slp_aug_classify(slp_aug &a) {
  TSLPprob p = a.p;
  // Both flags are collected afresh from the coefficients, so old values must go before the loop.
  for (unsigned i = 1; i <= slp_aug_nvars(p); ++i)
    slp_aug_vars(p)[i].flags &= ~(int)(AV_STRUCT | AV_INCOEF);
  std::vector<int> cols;
  for (int i = 1; i <= slp_ncoefs(p); ++i) {
    slp_coef &k = slp_coefs(p)[i];
    if ((k.row < 1 && k.col < 1) || (k.flags & (AK_SKIP | SLP_COEF_DELETED))) continue;
    slp_aug_classify_one(a, k, cols);
  }
  return 0;
}

/* Step 2 of the delta decision: the removal test, traced with debug. */
static void slp_aug_removal_test(slp_aug &a, slp_var &v) {
  // A delta is a candidate for removal when the variable occurs in no formula, has no initial
  // value (0x400 waives this), and either no coefficient sits on its column or the augmentation
  // has 0x1 without 0x2. This sets only AV_REMOVE; slp_aug_final_decision acts on it.
  TSLPprob p = a.p;
  bool minimum = (a.aug & 0x1) && !(a.aug & 0x2);
  bool nocoefs = (slp_aug_cols(p)[v.col].flags & AC_MARK) != 0;
  bool nonl = !(v.flags & AV_INCOEF);
  bool noiv = (a.aug & 0x400) || (!(v.flags & AV_IV) && !v.ivf);
  bool out = (nocoefs || minimum) && nonl && noiv;
  if (out) v.flags |= (int)AV_REMOVE;
  if (!slp_debug(p)) return;
  slp_ts_dprintf(p, "\nCol %s", slp_colname(p, v.col));
  if (nocoefs) slp_ts_dprintf(p, " no coefs");
  if (nonl) slp_ts_dprintf(p, " no NL coefs");
  if (!(v.flags & AV_IV) && !v.ivf) slp_ts_dprintf(p, " no IV");
  if (out) slp_ts_dprintf(p, " removed delta");
}

static int slp_aug_bounds_of(slp_aug &a, slp_var &v) {
  TSLPprob p = a.p;
  int c = v.col - 1;
  if (!(v.flags & AV_BOUNDS)) {
    double lb = -1e20, ub = 1e20;
    if (int rc = slp_trns_ok(p, TRNSgetlb(a.o, &lb, c, c))) return rc;
    if (int rc = slp_trns_ok(p, TRNSgetub(a.o, &ub, c, c))) return rc;
    slp_var_lb(v) = lb;
    slp_var_ub(v) = ub;
    v.flags |= (int)AV_BOUNDS;
    if (lb == ub) {
      v.flags |= (int)AV_FIXED;
      slp_aug_cols(p)[v.col].flags |= (int)AC_FIXED;
    }
  }
  // No coefficient was found on the column, but it may still have ordinary matrix elements. A call
  // with null arrays and size 0 fetches just their number, and one or more makes the variable
  // structural.
  if (!(v.flags & AV_STRUCT)) {
    int nz = 0;
    if (int rc = slp_trns_ok(p, TRNSgetcols(a.o, nullptr, nullptr, nullptr, 0, &nz, c, c)))
      return rc;
    if (nz > 0) {
      v.flags |= (int)AV_STRUCT;
      slp_aug_cols(p)[v.col].flags &= ~(int)AC_MARK;
    }
  }
  return 0;
}

static void slp_aug_trace_lists(slp_aug &a) {
  TSLPprob p = a.p;
  if (!slp_debug(p)) return;
  const char *heads[3] = {"\nBoth-type variables", "\nStructural variables",
                          "\nIn-coefficient variables"};
  // A variable is listed when it has all the wanted bits, so one with both flags appears under all
  // three headings.
  const unsigned want[3] = {AV_STRUCT | AV_INCOEF, AV_STRUCT, AV_INCOEF};
  for (int l = 0; l < 3; ++l) {
    slp_ts_dprintf(p, "%s", heads[l]);
    for (unsigned i = 1; i <= slp_aug_nvars(p); ++i) {
      slp_var &v = slp_aug_vars(p)[i];
      if (((unsigned)v.flags & want[l]) == want[l])
        slp_ts_dprintf(p, "\nVar %s %x", slp_colname(p, v.col), (unsigned)v.flags);
    }
  }
}

// Settles AV_DELTA and adds up the counts that the statistics and the layout use. Variables with
// AV_NODELTA, such as that of the equals column, leave before anything is counted.
static void slp_aug_final_decision(slp_aug &a, slp_var &v) {
  TSLPprob p = a.p;
  if (v.flags & AV_NODELTA) {
    v.flags &= ~(int)AV_DELTA;
    return;
  }
  if (slp_aug_cols(p)[v.col].flags & AC_MARK) a.implicit++;
  bool presolved = slp_ic(p, AUG_PRESOLVE) == 1 && !(slp_ic(p, AUG_PRESOLVEOPS) & 0x400);
  if (v.flags & AV_FIXED) {
    if (presolved) v.flags &= ~(int)AV_DELTA;
    // A fixed variable starts from its bound even when it keeps its delta.
    v.iv = slp_var_lb(v);
    v.flags |= (int)AV_IV;
  }
  if ((v.flags & AV_REMOVE) && presolved) v.flags &= ~(int)AV_DELTA;
  if (!(v.flags & AV_DELTA)) return;
  a.deltas++;
  // Under 0x110 three remaining deltas give 6 step-bound rows and 3 pairs, which make 6 penalty
  // delta columns.
  if (a.aug & 0x100) a.sbrows += 2;
  if (a.aug & 0x10) a.pairs++;
}

// The removal test has to see AC_MARK as the classification left it, so it comes before
// slp_aug_bounds_of, which may clear the mark. The final decision comes last because it needs
// AV_FIXED and the updated mark.
int slp_aug_decide_deltas(slp_aug &a) {
  TSLPprob p = a.p;
  for (unsigned i = 1; i <= slp_aug_nvars(p); ++i) {
    slp_var &v = slp_aug_vars(p)[i];
    if (v.flags & AV_NODELTA) continue;
    v.flags |= (int)AV_DELTA;
    slp_aug_removal_test(a, v);
  }
  for (unsigned i = 1; i <= slp_aug_nvars(p); ++i)
    if (int rc = slp_aug_bounds_of(a, slp_aug_vars(p)[i])) return rc;
  slp_aug_trace_lists(a);
  for (unsigned i = 1; i <= slp_aug_nvars(p); ++i) slp_aug_final_decision(a, slp_aug_vars(p)[i]);
  return 0;
}
