/* slp_coef_read.cpp: the coefficient at one position handed back as
 * tokens (internal postfix or infix with brackets) or as text. A position
 * without an SLP coefficient is answered from the optimizer's matrix, so
 * that every matrix entry can be asked about alike. The factor handed
 * back is always 1: the factor is folded into the stored formula. */
#include "coef.h"

#include <vector>

static int slp_read_counts(TSLPprob p, int *rows, int *cols) {
  TRNSprob o = (TRNSprob)p->trns;
  if (!o) {
    *rows = slp_nrows(p);
    *cols = slp_ncols(p);
    return 0;
  }
  if (int rc = slp_trns_ok(p, TRNSgetintattrib(o, TRNS_ROWS, rows))) return rc;
  return slp_trns_ok(p, TRNSgetintattrib(o, TRNS_COLS, cols));
}

static int slp_read_validate(TSLPprob p, const char *op, int row, int col, int rows, int cols) {
  if (row + 1 < 1 || row + 1 > rows) {
    slp_report(p, 12015, op, "Row", row);
    return SLP_ERR_CHECK;
  }
  if (col + 1 < 1 || col + 1 > cols) {
    slp_report(p, 12015, op, "Column", col);
    return SLP_ERR_CHECK;
  }
  return 0;
}

/* The optimizer's matrix entry at (row, col), both 0-based. */
int slp_coef_matrix_entry(TSLPprob p, int row, int col, int rows, bool *found, double *v) {
  *found = false;
  *v = 0;
  if (!p->trns) return 0;
  std::vector<int> r((size_t)rows + 2);
  std::vector<double> x((size_t)rows + 2);
  int cnt = 0, st[2];
  if (int rc = slp_trns_ok(p, TRNSgetcols((TRNSprob)p->trns, st, r.data(), x.data(), rows + 2,
                                          &cnt, col, col)))
    return rc;
  for (int e = 0; e < cnt; ++e)
    if (r[(size_t)e] == row) {
      *found = true;
      *v = x[(size_t)e];
    }
  return 0;
}

static int slp_read_formula(TSLPprob p, int k, int parsed, int size, int *count, int *types,
                            double *values) {
  slpf::slpf_host h;
  slp_coef_host(p, &h);
  int s = slp_coef_formula_first(p, slp_coefs(p)[k].formula);
  static const ftok empty = slpf::slp_tok_index(slpf::TSLP_TOKEN_END, 0);
  const ftok *f = s >= 0 ? slp_coef_tokens(p) + s : &empty;
  int n = 0;
  int rc = parsed ? slpf::slp_tokens_to_user_raw(&h, f, size, &n, types, values)
                  : slpf::slp_formula_to_user(&h, f, size, &n, types, values);
  if (count) *count = n;
  return rc;
}

static int slp_read_body(TSLPprob p, int k, int row, int col, double *factor, int parsed,
                         int size, int *count, int *types, double *values, bool always) {
  int rows = 0, cols = 0;
  if (int rc = slp_read_counts(p, &rows, &cols)) return rc;
  if (count) *count = 0;
  if (int rc = slp_read_validate(p, "getcoefformula", row, col, rows, cols)) return rc;
  if (k < 0) k = slp_coef_find(p, row + 1, col + 1);
  if (factor) *factor = 1.0;
  if (k > 0) {
    if (!always && !types && !values && !count) return 0;
    return slp_read_formula(p, k, parsed, size, count, types, values);
  }
  if (types) types[0] = slpf::TSLP_TOKEN_END;
  if (values) values[0] = 0.0;
  bool found = false;
  double v = 0;
  if (int rc = slp_coef_matrix_entry(p, row, col, rows, &found, &v)) return rc;
  if (found) {
    if (types) types[0] = slpf::TSLP_TOKEN_CONSTANT, types[1] = slpf::TSLP_TOKEN_END;
    if (values) values[0] = v, values[1] = 0.0;
  }
  return 0;
}

int slp_getcoefformula_rows(TSLPprob p, int k, int row, int col, double *factor, int parsed,
                            int size, int *count, int *types, double *values) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_profile_start(p, 112, 4);
  int rc = slp_read_body(p, k, row, col, factor, parsed, size, count, types, values, false);
  slp_profile_stop(p, 112, 4);
  return rc;
}

int slp_getcoefformula(TSLPprob p, int row, int col, double *factor, int parsed, int size,
                       int *count, int *types, double *values) {
  return slp_getcoefformula_rows(p, -1, row, col, factor, parsed, size, count, types, values);
}

int slp_getcoef(TSLPprob p, int row, int col, double *factor, int parsed, int *types,
                double *values) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_profile_start(p, 112, 4);
  int rc = slp_read_body(p, -1, row, col, factor, parsed, 2147483647, nullptr, types, values,
                         true);
  slp_profile_stop(p, 112, 4);
  return rc;
}

static int slp_getccoef_body(TSLPprob p, int row, int col, double *factor, char *text, int len) {
  int rows = 0, cols = 0;
  if (int rc = slp_read_counts(p, &rows, &cols)) return rc;
  if (int rc = slp_read_validate(p, "getccoef", row, col, rows, cols)) return rc;
  int k = slp_coef_find(p, row + 1, col + 1);
  if (factor) *factor = 1.0;
  if (k) {
    if (!text || len <= 0) return 0;
    slpf::slpf_host h;
    slp_coef_host(p, &h);
    int s = slp_coef_formula_first(p, slp_coefs(p)[k].formula);
    if (s < 0) {
      text[0] = 0;
      return 0;
    }
    return slpf::slp_formula_to_text(&h, slp_coef_tokens(p) + s, text, (size_t)len);
  }
  if (text && len > 0) text[0] = 0;
  bool found = false;
  double v = 0;
  if (int rc = slp_coef_matrix_entry(p, row, col, rows, &found, &v)) return rc;
  if (found && text && len > 0) slpf::slp_format_number(v, text, (size_t)len);
  return 0;
}

int slp_getccoef(TSLPprob p, int row, int col, double *factor, char *text, int len) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_profile_start(p, 111, 4);
  int rc = slp_getccoef_body(p, row, col, factor, text, len);
  slp_profile_stop(p, 111, 4);
  return rc;
}

extern "C" {
TSLP_API int TSLPgetcoefformula(TSLPprob p, int row, int col, double *factor, int parsed,
                                int size, int *count, int *types, double *values) {
  SLP_WRAP(slp_getcoefformula(p, row, col, factor, parsed, size, count, types, values));
}
TSLP_API int TSLPgetcoef(TSLPprob p, int row, int col, double *factor, int parsed, int *types,
                         double *values) {
  SLP_WRAP(slp_getcoef(p, row, col, factor, parsed, types, values));
}
TSLP_API int TSLPgetccoef(TSLPprob p, int row, int col, double *factor, char *text, int len) {
  SLP_WRAP(slp_getccoef(p, row, col, factor, text, len));
}
}
