/* slp_selftest.cpp: the differentiation self-tests. One checks a symbolic
 * derivative formula (and, given the formula's record, its automatic
 * derivative) with respect to one column against central differences of
 * the formula's own value at four fixed points; the other checks the
 * value, first partials and second partials that the evaluation with
 * second derivatives leaves on the calculation stack, for every column of
 * the formula, against first and second differences at four points. Both
 * move the columns to the test points and put them back afterwards, also
 * after a mismatch. */
#include "partials.h"

#include <cmath>
#include <cstdio>
#include <vector>

using namespace slpf;

namespace {

// Copies the column values on construction and writes them back at scope exit, so each return path
// of a test restores the point. If the copy cannot be allocated, ok stays false and the destructor
// leaves the columns alone.
struct saved_point {
  TSLPprob p;
  std::vector<double> x;
  bool ok = false;
  explicit saved_point(TSLPprob q) : p(q) {
    try {
      int n = slp_ncols(p);
      slp_col *c = slp_items<slp_col>(p, A_COLS);
      x.resize((size_t)n + 2);
      for (int j = 1; j <= n; ++j) x[(size_t)j] = c[j].value;
      ok = true;
    } catch (const std::bad_alloc &) {
    }
  }
  ~saved_point() {
    if (!ok) return;
    slp_col *c = slp_items<slp_col>(p, A_COLS);
    for (int j = 1; j <= slp_ncols(p); ++j) c[j].value = x[(size_t)j];
  }
};

double &xval(TSLPprob p, int c) { return slp_items<slp_col>(p, A_COLS)[c].value; }

double value_at(TSLPprob p, int start) {
  double v = 0;
  slp_evaluate_formula(p, start, &v);
  return v;
}

int formula_text(TSLPprob p, int start, char *buf, size_t size) {
  slpf::slpf_host h;
  slp_coef_host(p, &h);
  return slpf::slp_formula_to_text(&h, slp_coef_tokens(p) + start, buf, size);
}

/* the four points of the symbolic test */
void set_pass_point(TSLPprob p, int pass) {
  for (int j = 1; j <= slp_ncols(p); ++j) {
    // Passes 0, 1 and 3 set all columns to 1, 2 and 3.5; pass 2 alternates 1.5 for odd and 2.5 for
    // even columns.
    double v = pass == 0 ? 1.0 : pass == 1 ? 2.0 : pass == 3 ? 3.5 : (j % 2 ? 1.5 : 2.5);
    xval(p, j) = v;
  }
}

/* the four rounds of the Hessian test */
void set_round_point(TSLPprob p, int round) {
  for (int j = 1; j <= slp_ncols(p); ++j) {
    double v = round == 1 ? 2.0 : round == 2 ? 3.0 : 1.0;
    // Rounds 0, 1 and 2 are uniform at 1, 2 and 3; round 3 has 2 in odd columns and 1 in even
    // ones.
    if (round == 3 && j % 2) v = 2.0;
    xval(p, j) = v;
  }
}

// The tolerance is 1% of the smaller magnitude plus 0.01: 100 and 101 agree (gap 1, limit 1.01),
// 100 and 102 do not. Against zero only the 0.01 remains.
bool disagree(double u, double w) {
  return std::fabs(u - w) > 0.01 * std::fmin(std::fabs(u), std::fabs(w)) + 0.01;
}

}  // namespace

// base and deriv are positions in the token array. Returns 0 when all passes agree, SLP_ERR_CHECK
// at the first mismatch, -1 when the point cannot be saved, or the text conversion's code when
// printing fails.
int slp_analytic_selftest(TSLPprob p, int base, int deriv, const slp_ad_formula *rec, int col,
                          int print) {
  saved_point keep(p);
  if (!keep.ok) {
    slp_report(p, 12005);
    return -1;
  }
  if (print) {
    printf(rec ? "Testing symbolic and automatic differentiation on (%s):\n"
               : "Testing symbolic differentiation on (%s):\n",
           slp_colname(p, col));
    char buf[1024];
    if (int rc = formula_text(p, base, buf, sizeof buf)) return rc;
    printf("  base: %s\n", buf);
    if (int rc = formula_text(p, deriv, buf, sizeof buf)) return rc;
    printf("  diff: %s\n", buf);
  }
  for (int pass = 0; pass < 4; ++pass) {
    set_pass_point(p, pass);
    double v = 0, A = 0;
    slp_evaluate_formula(p, base, &v);
    // Must run while col is still at x, the centre of the difference taken below.
    slp_analytic_eval_derivative_unshifted(p, deriv, &A);
    double x = xval(p, col);
    xval(p, col) = x + 0.0001;
    double up = value_at(p, base);
    xval(p, col) = x - 0.0001;
    double down = value_at(p, base);
    xval(p, col) = x;
    // For x*x at x = 2 this is (4.00040001 - 3.99960001) / 0.0002 = 4.
    double F = (up - down) / 2e-4, diff = std::fabs(A - F);
    // A mismatch needs both an absolute gap of 0.01 and a relative gap of 1e-6, so 1000000 against
    // 1000000.5 passes. With both values zero the first test already fails and the division is not
    // reached.
    if (diff >= 0.01 && diff / std::fmax(std::fabs(A), std::fabs(F)) >= 1e-6) {
      if (print) printf("Derivative error in pass %i, analytic = %f finite difference = %f\n", pass, A, F);
      return SLP_ERR_CHECK;
    }
    if (!rec) continue;
    /* the automatic derivative, from the slot that names the column */
    set_pass_point(p, pass);
    slp_analytic_eval_automatic(p, rec, 0.0);
    const slp_formvalue *fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
    int slot = 0;
    // The record's slots run from value_item + 1 to value_item + nslots; the first one naming col
    // ends the search, and 0 means none did.
    for (int k = 1; k <= rec->nslots && !slot; ++k)
      if (fv[rec->value_item + k].column == col) slot = rec->value_item + k;
    if (!slot) continue;   /* no automatic derivative for this column */
    double D = fv[slot].value;
    if (std::fabs(D - A) > 0.01) {
      if (print) printf("Derivative error in pass %i, symbolic = %f automatic = %f\n", pass, A, D);
      return SLP_ERR_CHECK;
    }
  }
  if (print) {
    printf(" %i rounds passed\n", 4);
    printf("\n");
  }
  return 0;
}

namespace {

// copy keeps the operand stack as evaluated at the round's point, to be compared while f()
// recomputes the formula at shifted points. cols also records which marks are set, so it is needed
// to clear them.
struct hessian_test {
  TSLPprob p;
  const slp_ad_formula *rec;
  std::vector<slp_calcstack_entry> copy;
  std::vector<int> cols;

  /* the distinct columns of the formula's own column tokens, in order of
   * first occurrence, with the problem's marks and list */
  void column_list() {
    int32_t *mark = slp_items<int32_t>(p, A_ITEMP), *list = slp_items<int32_t>(p, A_MTEMP);
    // Marks left by the previous list are cleared first, because a column with a nonzero mark is
    // skipped as already listed. Tokens for columns 3, 1, 3 give cols {3, 1}.
    for (int c : cols) mark[c] = 0;
    for (size_t i = 0; i < cols.size(); ++i) list[i] = 0;
    cols.clear();
    for (const ftok *t = slp_coef_tokens(p) + rec->first; t->type != TSLP_TOKEN_END; ++t) {
      int c = t->v.w.index;
      if (t->type != TSLP_TOKEN_COLUMN || c < 1 || c > slp_ncols(p) || mark[c]) continue;
      mark[c] = 1;
      list[cols.size()] = c;
      cols.push_back(c);
    }
  }
  void clear_marks() {
    int32_t *mark = slp_items<int32_t>(p, A_ITEMP), *list = slp_items<int32_t>(p, A_MTEMP);
    for (size_t i = 0; i < cols.size(); ++i) mark[cols[i]] = 0, list[i] = 0;
  }
  int evaluate() {
    slp_analytic_eval_with_derivatives(p, rec, 0.0, 0, SLP_EVAL_PLAIN, nullptr);
    unsigned n = p->dims[D_CALCSTAK].used;
    const slp_calcstack_entry *st = slp_items<slp_calcstack_entry>(p, A_CALCSTAK);
    try {
      // used is the index of the top entry, not a count, hence the + 1.
      copy.assign(st, st + n + 1);
    } catch (const std::bad_alloc &) {
      return -1;
    }
    return 0;
  }
  double f() { return value_at(p, rec->first); }
  int round(int r);
};

// Returns 0 when the round passes, 1 on a mismatch and -1 when the stack cannot be copied.
int hessian_test::round(int r) {
  static const char *headers[4] = {"Testing all 1 :: ", "Testing all 2 :: ", "Testing all 3 :: ",
                                   "Testing i 1-2 :: "};
  // Clearing the marks walks cols, so it has to come before cols is emptied.
  clear_marks();
  cols.clear();
  ts_printfbit(p, "1%s", headers[r]);
  set_round_point(p, r);
  if (evaluate()) {
    slp_report(p, 12005);
    return -1;
  }
  ts_printfbit(p, "1Stack: ");
  for (const slp_calcstack_entry &e : copy) {
    if (e.kind == SLP_K_VALUE) ts_printfbit(p, "1v:%f ", e.value);
    else if (e.kind == SLP_K_FIRST) ts_printfbit(p, "1j:%s:%f ", slp_colname(p, e.number), e.value);
    else if (e.kind == SLP_K_SECOND)
      ts_printfbit(p, "1h:%s:%s:%f ", slp_colname(p, e.number), slp_colname(p, e.second), e.value);
    else if (e.kind != SLP_K_END) {
      ts_printf(p, "1");
      ts_printf(p, "3ERROR: incorrect Hessian calculation stack!");
      return 1;
    }
  }
  column_list();
  double V = 0;
  for (const slp_calcstack_entry &e : copy)
    if (e.kind == SLP_K_VALUE) V = e.value;
  if (disagree(f(), V)) return 1;
  const double h = 0.0001;
  for (int j : cols) {
    double x = xval(p, j);
    xval(p, j) = x + h;
    double up = f();
    xval(p, j) = x - h;
    double down = f();
    xval(p, j) = x;
    // G stays 0 when the stack has no first partial for j, so a missing entry is tested as a zero
    // derivative.
    double F = (up - down) / 2e-4, G = 0;
    for (const slp_calcstack_entry &e : copy)
      if (e.kind == SLP_K_FIRST && e.number == j) G = e.value;
    if (disagree(F, G)) return 1;
    ts_printfbit(p, "1.");
  }
  for (int i : cols)
    for (int j : cols) {
      double s[2] = {h, -h}, v[2][2];
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
          double xi = xval(p, i);
          xval(p, i) = xi + s[a];
          // xj is read after column i has moved, so for i == j the two steps add up and the points
          // are x + 2h, x, x and x - 2h. Column j is put back before i; the other order would
          // leave a diagonal column shifted.
          double xj = xval(p, j);
          xval(p, j) = xj + s[b];
          v[a][b] = f();
          xval(p, j) = xj;
          xval(p, i) = xi;
        }
      // The divisor is 4h² with h = 0.0001. For x1*x2 the four products combine to 4h², giving H =
      // 1.
      double H = (v[0][0] - v[0][1] - v[1][0] + v[1][1]) / 4e-8, K = 0;
      bool found = false;
      // Second partials are looked up with the lower column first: i = 5, j = 2 searches for
      // number 2, second 5.
      int lo = i < j ? i : j, hi = i < j ? j : i;
      for (const slp_calcstack_entry &e : copy)
        if (e.kind == SLP_K_SECOND && e.number == lo && e.second == hi) K = e.value, found = true;
      // A pair without an entry stands for a zero second partial, so its difference may be at most
      // 0.01.
      if (found ? disagree(H, K) : std::fabs(H) > 0.01) return 1;
      ts_printfbit(p, "1:");
    }
  ts_printf(p, "1");
  return 0;
}

}  // namespace

int slp_analytic_hessian_selftest(TSLPprob p, const slp_ad_formula *rec) {
  saved_point keep(p);
  if (!keep.ok) {
    slp_report(p, 12005);
    return -1;
  }
  hessian_test t{p, rec, {}, {}};
  ts_printfbit(p, "1Testing direct Hessian AD ");
  if (t.evaluate()) {
    slp_report(p, 12005);
    return -1;
  }
  ts_printfbit(p, "1(output stack size %i) ", (int)p->dims[D_CALCSTAK].used);
  t.column_list();
  for (int c : t.cols) ts_printfbit(p, "1%s ", slp_colname(p, c));
  ts_printf(p, "1(%i)", (int)t.cols.size());
  int rc = 0;
  for (int r = 0; r < 4 && !rc; ++r) rc = t.round(r);
  if (!rc) {
    ts_printf(p, "1%i rounds passed", 4);
    ts_printf(p, "1");
  }
  // Reached after a failed round too, so the shared mark and list arrays are left zeroed for the
  // listed columns.
  t.clear_marks();
  return rc;
}
