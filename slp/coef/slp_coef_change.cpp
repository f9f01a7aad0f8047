/* slp_coef_change.cpp: replacing the formula of the coefficient at one
 * position (or adding one there), from tokens or from text. A change never
 * creates a second record for a position, moves no matrix constant and
 * merges nothing. */
#include "coef.h"

#include <vector>

static int slp_coef_counts(TSLPprob p, int *rows, int *cols) {
  *rows = slp_nrows(p);
  *cols = slp_ncols(p);
  if (!p->trns) return 0;
  TRNSprob o = (TRNSprob)p->trns;
  int r = 0, c = 0;
  if (!slp_trns_ok(p, TRNSgetintattrib(o, TRNS_ROWS, &r))) *rows = r;
  if (!slp_trns_ok(p, TRNSgetintattrib(o, TRNS_COLS, &c))) *cols = c;
  return 0;
}

static void slp_coef_trace_change(TSLPprob p, int k) {
  slp_coef &c = slp_coefs(p)[k];
  char text[257] = "";
  slpf::slpf_host h;
  slp_coef_host(p, &h);
  int s = slp_coef_formula_first(p, c.formula);
  if (s >= 0) slpf::slp_formula_to_text(&h, slp_coef_tokens(p) + s, text, sizeof text);
  slp_ts_dprintf(p, "\nCol[%d] Row[%d] %s", c.col, c.row, text);
}

static int slp_chgcoef_body(TSLPprob p, int row, int col, const double *factor, int parsed,
                            const int *types, const double *values) {
  int rows = 0, cols = 0;
  slp_coef_counts(p, &rows, &cols);
  if (row + 1 < 1 || row + 1 > rows) {
    if (slp_debug(p)) slp_ts_dprintf(p, "\nRow %d (%d) Max %d", row, row + 1, rows);
    slp_report(p, 12015, "chgcoef", "Row", row);
    return SLP_ERR_CHECK;
  }
  if (col + 1 < 1 || col + 1 > cols) {
    if (slp_debug(p)) slp_ts_dprintf(p, "\nCol %d (%d) Max %d", col, col + 1, cols);
    slp_report(p, 12015, "chgcoef", "Column", col);
    return SLP_ERR_CHECK;
  }
  if (!types || !values) return SLP_ERR_CHECK;
  int k = slp_coef_find(p, row + 1, col + 1);
  int f = 0;
  if (int rc = slp_coef_store_formula(p, parsed, types, values, factor, &f, "chgcoef")) return rc;
  if (k) {
    if (slp_debug(p)) slp_ts_dprintf(p, "\nFound at %u", (unsigned)k);
  } else {
    if (slp_debug(p)) slp_ts_dprintf(p, "\nNew coefficient");
    unsigned n = p->dims[D_COEF].used;
    if (p->dims[D_COEF].capacity < n + 2)
      if (int rc = slp_grow_to(p, D_COEF, n + 2)) return rc;
    slp_coefs(p)[n + 1] = slp_coef();
    slp_coefs(p)[n + 1].row = row + 1;
    slp_coefs(p)[n + 1].col = col + 1;
    p->dims[D_COEF].used = n + 1;
    k = (int)n + 1;
  }
  slp_coefs(p)[k].formula = f;
  if (slp_debug(p)) slp_coef_trace_change(p, k);
  return 0;
}

int slp_chgcoef(TSLPprob p, int row, int col, const double *factor, int parsed,
                const int *types, const double *values) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_profile_start(p, 39, 4);
  slp_begin_change(p);
  int rc = slp_chgcoef_body(p, row, col, factor, parsed, types, values);
  slp_end_change(p);
  slp_profile_stop(p, 39, 4);
  return rc;
}

int slp_chgccoef(TSLPprob p, int row, int col, const double *factor, const char *text) {
  if (int rc = slp_check_problem(p)) return rc;
  if (slp_ia(p, SLP_C_STATE) & SLP_STATE_PRESOLVED) {
    int ok = 1;
    slp_presolve_allows_change(p, &ok);
    if (!ok) return -3;
  }
  slp_profile_start(p, 38, 4);
  slp_sync_dimensions(p);
  int w = slpf::TSLPtokencount(text ? text : "");
  std::vector<int> types((size_t)w + 2, 0);
  std::vector<double> values((size_t)w + 2, 0.0);
  slpf::slpf_host h;
  slp_coef_host(p, &h);
  int count = 0;
  int rc = slpf::slp_parsecformula(&h, text ? text : "", &count, types.data(), values.data(),
                                   w + 2);
  if (!rc) rc = slp_chgcoef(p, row, col, factor, 1, types.data(), values.data());
  slp_profile_stop(p, 38, 4);
  return rc;
}

extern "C" {
TSLP_API int TSLPchgcoef(TSLPprob p, int row, int col, const double *factor, int parsed,
                         const int *types, const double *values) {
  SLP_WRAP(slp_chgcoef(p, row, col, factor, parsed, types, values));
}
TSLP_API int TSLPchgccoef(TSLPprob p, int row, int col, const double *factor, const char *text) {
  SLP_WRAP(slp_chgccoef(p, row, col, factor, text));
}
}
