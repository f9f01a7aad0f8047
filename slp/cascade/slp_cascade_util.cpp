/* slp_cascade_util.cpp: what the cascading files share: the work record,
 * the columns a coefficient's formula depends on, the columns of a row's
 * coefficients, a row's penalty error sum, and the user callbacks that
 * take a column. */
#include "cascade.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int slp_cascade_work_alloc(TSLPprob p, slp_cascade_work *w) {
  size_t n = (size_t)slp_ncols(p) + 1;
  w->room = (int)n;
  w->cols = (int32_t *)slp_calloc(n, sizeof(int32_t));
  w->vals = (double *)slp_calloc(n, sizeof(double));
  w->tcoef = (int32_t *)slp_calloc(n + (size_t)slp_ncoefs(p) + 1, sizeof(int32_t));
  w->tcol = (int32_t *)slp_calloc(n + (size_t)slp_ncoefs(p) + 1, sizeof(int32_t));
  w->tval = (double *)slp_calloc(n + (size_t)slp_ncoefs(p) + 1, sizeof(double));
  if (w->cols && w->vals && w->tcoef && w->tcol && w->tval) return 0;
  slp_cascade_work_free(w);
  slp_report(p, 12005);
  return -1;
}

void slp_cascade_work_free(slp_cascade_work *w) {
  free(w->cols);
  free(w->vals);
  free(w->tcoef);
  free(w->tcol);
  free(w->tval);
  w->cols = w->tcoef = w->tcol = nullptr;
  w->vals = w->tval = nullptr;
  w->room = 0;
}

int slp_cascade_coef_columns(TSLPprob p, int k, std::vector<int> &cols) {
  cols.clear();
  if (k < 1 || k > slp_ncoefs(p)) return 0;
  int s = slp_coef_formula_first(p, slp_coefs(p)[k].formula);
  if (s < 0) return 0;
  int bits = 0;
  return slpf::slp_formula_columns(slp_formula_store_of(p), slp_coef_tokens(p) + s, 0, cols,
                                   &bits);
}

int slp_cascade_row_columns(TSLPprob p, int row, std::vector<int> &cols) {
  cols.clear();
  std::vector<int> one;
  const slp_coef *c = slp_coefs(p);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k) {
    if (c[k].row != row || (c[k].flags & SLP_COEF_DELETED)) continue;
    if (int rc = slp_cascade_coef_columns(p, k, one)) return rc;
    cols.insert(cols.end(), one.begin(), one.end());
  }
  std::sort(cols.begin(), cols.end());
  cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
  return 0;
}

/* |value| of the row's first penalty error column, plus the second's when
 * the row has both; values 1-based by column. */
double slp_cascade_row_error_sum(TSLPprob p, int row, const double *values) {
  slp_row *rw = slp_cascade_rows(p);
  if (!rw || !values || row < 1 || row > slp_nrows(p) || !rw[row].xrow) return 0;
  const slp_xrow *xr = slp_items<slp_xrow>(p, A_XROWS);
  if (!xr || (unsigned)rw[row].xrow > p->dims[D_XROWS].used) return 0;
  int e = xr[rw[row].xrow].pencol, n = slp_ncols(p);
  double s = 0;
  if (e >= 1 && e <= n) s += fabs(values[e]);
  if ((rw[row].status & SLP_ROW_BOTH_ERRORS) == SLP_ROW_BOTH_ERRORS && e + 1 >= 1 && e + 1 <= n)
    s += fabs(values[e + 1]);
  return s;
}

void slp_cascade_stop_report(TSLPprob p, int answer) { slp_report(p, 12034, answer); }

/* Calls a (problem, data, 0-based column) callback; a non-zero answer is
 * reported. Returns the answer, 0 without a callback. */
int slp_cascade_callback_col(TSLPprob p, int slot, int col1) {
  slp_callback &cb = p->cb[slot];
  if (!cb.fn) return 0;
  int answer = ((TSLPcbcol)cb.fn)(p, cb.data, col1 - 1);
  if (answer) slp_cascade_stop_report(p, answer);
  return answer;
}
