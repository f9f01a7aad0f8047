/* ks_eval.cpp: formulas evaluated at a point of the caller's own (column
 * values, 1-based) instead of the problem's columns, so that the tasks of
 * the parallel passes can evaluate at the same time, each on its own
 * copy, and a serial and a parallel pass compute the same numbers in the
 * same way. Partial derivatives are the library's analytic ones
 * (automatic differentiation at that point); formulas that embed others
 * or call functions through the driver, which the analytic route at a
 * private point does not take, get central differences, whose step is
 * fixed by the point alone. Both are reproducible bit for bit. */
#include "knitrosolve.h"

#include <cmath>

namespace {

thread_local const double *ks_point = nullptr;
thread_local int ks_point_cols = 0;

double point_value(void *, int n) {
  if (!ks_point || n < 1 || n > ks_point_cols) return 0.0;
  return ks_point[n];
}

/* The tokens of a stored formula, copied with their end token. */
int formula_tokens(TSLPprob p, int formula, std::vector<ftok> &out) {
  int start = slp_formula_start(p, formula);
  if (start <= 0) return SLP_ERR_CHECK;
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  int len = slp_formula_length(p, start);
  out.assign(s.tokens.begin() + start, s.tokens.begin() + start + len + 1);
  return 0;
}

}  // namespace

int ks_eval_formula_at(TSLPprob p, int formula, const double *point, double *value,
                       int *errors) {
  *value = 0;
  std::vector<ftok> t;
  if (int rc = formula_tokens(p, formula, t)) return rc;
  slpf::slpf_host h;
  slp_coef_host(p, &h);
  h.column_value = point_value;
  const double *saved = ks_point;
  int saved_cols = ks_point_cols;
  ks_point = point;
  ks_point_cols = slp_ncols(p);
  std::vector<slpf::slp_stack_entry> st;
  int rc = slpf::slp_evaluate_tokens(&h, &slp_formula_store_of(p), t.data(), 0.0, value, 64, st);
  ks_point = saved;
  ks_point_cols = saved_cols;
  if (errors) *errors += h.counters.evaluation_errors;
  return rc ? SLP_ERR_CHECK : 0;
}

namespace {

/* d f / d x_j by central differences with the step 6e-6 max(1, |x_j|);
 * the point is put back exactly. For the formulas the analytic route
 * does not take. */
int partials_by_differences(TSLPprob p, int formula, const int *cols, int n, double *point,
                            double *out) {
  int errors = 0;
  for (int k = 0; k < n; ++k) {
    int j = cols[k];
    double x = point[j], h = 6e-6 * std::max(1.0, std::fabs(x)), up = 0, down = 0;
    point[j] = x + h;
    int rc = ks_eval_formula_at(p, formula, point, &up, &errors);
    point[j] = x - h;
    if (!rc) rc = ks_eval_formula_at(p, formula, point, &down, &errors);
    point[j] = x;
    if (rc) return rc;
    out[k] = (up - down) / ((x + h) - (x - h));
  }
  return errors ? 100 * errors : 0;
}

}  // namespace

/* The library's analytic derivatives (automatic differentiation at the
 * point, on this thread's own work arrays); formulas with embedded
 * formulas or function calls by differences. */
int ks_formula_partials_at(TSLPprob p, int formula, const int *cols, int n, double *point,
                           double *out) {
  static thread_local slp_ad_work work;
  int start = slp_formula_start(p, formula);
  if (start <= 0) return SLP_ERR_CHECK;
  double value = 0;
  int rc = slp_analytic_gradient_at(p, start, point, work, &value, cols, n, out);
  if (rc == 0 || (rc > 0 && rc % 100 == 0)) return rc;
  return partials_by_differences(p, formula, cols, n, point, out);
}
