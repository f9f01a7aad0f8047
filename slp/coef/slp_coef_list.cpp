/* slp_coef_list.cpp: the coefficient list: load, add, delete and list, and
 * the exported functions of the list operations. An add validates every
 * position first, appends the records with their formulas, then moves the
 * matrix constants under them into their formulas and merges records of
 * the same position into the earliest (slp_coef_merge.cpp). */
#include "coef.h"

int slp_coef_find(TSLPprob p, int row1, int col1) {
  slp_coef *c = slp_coefs(p);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k)
    if (c[k].row == row1 && c[k].col == col1) return k;
  return 0;
}

static int slp_coef_reserve(TSLPprob p, unsigned n) {
  TSLPdim *d = &p->dims[D_COEF];
  if (d->capacity >= n) return 0;
  return slp_grow_to(p, D_COEF, n);
}

static int slp_coef_guard(TSLPprob p) {
  if (!(slp_ia(p, SLP_C_STATE) & SLP_STATE_PRESOLVED)) return 0;
  int ok = 1;
  slp_presolve_allows_change(p, &ok);
  return ok ? 0 : -3;
}

static int slp_coef_validate(TSLPprob p, int n, const int *rows, const int *cols) {
  for (int j = 0; j < n; ++j) {
    if (cols[j] < 0 || cols[j] >= slp_ncols(p)) {
      slp_report(p, 12015, "addcoefs", "Column", cols[j]);
      return SLP_ERR_CHECK;
    }
    if (rows[j] < 0 || rows[j] >= slp_nrows(p)) {
      slp_report(p, 12015, "addcoefs", "Row", rows[j]);
      return SLP_ERR_CHECK;
    }
  }
  return 0;
}

static void slp_coef_trace_add(TSLPprob p, int k, int j, int parsed) {
  slp_coef &c = slp_coefs(p)[k];
  slp_ts_dprintf(p, "\nParse coef %d  col %d row %d", k, c.col, c.row);
  slp_ts_dprintf(p, "\n(1)i=%d Parsed=%d", j, parsed);
}

static void slp_coef_trace_stored(TSLPprob p, int k, int j, int n) {
  slp_ts_dprintf(p, "\n(3)i=%d", j);
  slp_coef &c = slp_coefs(p)[k];
  if (p->arr[A_ROWS] && p->arr[A_COLS]) {
    char text[257] = "";
    slpf::slpf_host h;
    slp_coef_host(p, &h);
    int s = slp_coef_formula_first(p, c.formula);
    if (s >= 0) slpf::slp_formula_to_text(&h, slp_coef_tokens(p) + s, text, sizeof text);
    slp_ts_dprintf(p, "\n%-12s %-12s %d %s", slp_colname(p, c.col), slp_rowname(p, c.row),
                   c.formula, text);
  }
  slp_ts_dprintf(p, "\nEnd of loop for %d max = %d", j, n);
}

/* Appends the n records (empty formulas skipped); the records appended
 * before a failure stay. */
static int slp_coef_append_all(TSLPprob p, int n, const int *rows, const int *cols,
                               const double *factors, const int *starts, int parsed,
                               const int *types, const double *values) {
  for (int j = 0; j < n; ++j) {
    int s = starts[j];
    if (types[s] == slpf::TSLP_TOKEN_END) continue;
    unsigned cnt = p->dims[D_COEF].used;
    if (int rc = slp_coef_reserve(p, cnt + 2)) return rc;
    slp_coef *c = slp_coefs(p);
    c[cnt + 1] = slp_coef();
    c[cnt + 1].col = cols[j] + 1;
    c[cnt + 1].row = rows[j] + 1;
    if (slp_debug(p)) slp_coef_trace_add(p, (int)cnt + 1, j, parsed);
    int f = 0;
    if (int rc = slp_coef_store_formula(p, parsed, types + s, values + s,
                                        factors ? factors + j : nullptr, &f,
                                        "addcoefs"))
      return rc;
    slp_coefs(p)[cnt + 1].formula = f;
    p->dims[D_COEF].used = cnt + 1;
    if (slp_debug(p)) slp_coef_trace_stored(p, (int)cnt + 1, j, n);
  }
  return 0;
}

int slp_addcoefs(TSLPprob p, int n, const int *rows, const int *cols, const double *factors,
                 const int *starts, int parsed, const int *types, const double *values) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_profile_start(p, 5, 4);
  slp_begin_change(p);
  if (p->trns) slp_trns_ok(p, TRNSsetintattrib((TRNSprob)p->trns, TRNS_SLPCHANGED, -1));
  int rc = slp_coef_guard(p);
  if (!rc && n > 0 && (!rows || !cols || !starts || !types || !values)) rc = SLP_ERR_CHECK;
  if (!rc && n > 0) rc = slp_coef_validate(p, n, rows, cols);
  if (!rc) rc = slp_coef_reserve(p, p->dims[D_COEF].used + (unsigned)(n > 0 ? n : 0) + 2);
  if (!rc) rc = slp_coef_append_all(p, n, rows, cols, factors, starts, parsed, types, values);
  if (!rc) rc = slp_coef_move_constants(p);
  int merged = 0;
  if (!rc) rc = slp_coef_merge(p, &merged);
  if (merged) slp_revise_compact_coefs(p);
  slp_profile_stop(p, 5, 4);
  slp_end_change(p);
  return rc;
}

int slp_loadcoefs(TSLPprob p, int n, const int *rows, const int *cols, const double *factors,
                  const int *starts, int parsed, const int *types, const double *values) {
  if (int rc = slp_check_problem(p)) return rc;
  /* A load that the presolve guard refuses keeps the list it had. */
  if (int rc = slp_coef_guard(p)) return rc;
  slp_free_arrays(p, &p->dims[D_COEF]);
  return slp_addcoefs(p, n, rows, cols, factors, starts, parsed, types, values);
}

int slp_delcoefs(TSLPprob p, int n, const int *rows, const int *cols) {
  slp_begin_change(p);
  int rc = slp_coef_guard(p);
  if (!rc && n > 0 && (!rows || !cols)) rc = SLP_ERR_CHECK;
  for (int i = 0; !rc && i < n; ++i) {
    if (rows[i] < 0 || rows[i] >= slp_nrows(p)) {
      ts_printf(p, "4Invalid row index %i", rows[i]);
      rc = SLP_ERR_CHECK;
    } else if (cols[i] < 0 || cols[i] >= slp_ncols(p)) {
      ts_printf(p, "4Invalid column index %i", cols[i]);
      rc = SLP_ERR_CHECK;
    }
  }
  int marked = 0;
  slp_coef *c = slp_coefs(p);
  for (int i = 0; !rc && c && i < n; ++i)
    for (int k = 1; k <= slp_ncoefs(p); ++k)
      if (c[k].row == rows[i] + 1 && c[k].col == cols[i] + 1 && !(c[k].flags & SLP_COEF_DELETED)) {
        c[k].flags |= SLP_COEF_DELETED;
        ++marked;
      }
  if (marked) slp_revise_compact_coefs(p);
  slp_end_change(p);
  return rc;
}

int slp_getcoefs(TSLPprob p, int *count, int *rows, int *cols) {
  slp_coef *c = slp_coefs(p);
  int n = 0;
  for (int k = 1; c && k <= slp_ncoefs(p); ++k) {
    if (!c[k].row || !c[k].col) continue;
    if (rows) rows[n] = c[k].row - 1;
    if (cols) cols[n] = c[k].col - 1;
    ++n;
  }
  if (count) *count = n;
  return 0;
}

extern "C" {
TSLP_API int TSLPloadcoefs(TSLPprob p, int n, const int *rows, const int *cols,
                           const double *factors, const int *starts, int parsed,
                           const int *types, const double *values) {
  SLP_WRAP(slp_loadcoefs(p, n, rows, cols, factors, starts, parsed, types, values));
}
TSLP_API int TSLPaddcoefs(TSLPprob p, int n, const int *rows, const int *cols,
                          const double *factors, const int *starts, int parsed,
                          const int *types, const double *values) {
  SLP_WRAP(slp_addcoefs(p, n, rows, cols, factors, starts, parsed, types, values));
}
TSLP_API int TSLPdelcoefs(TSLPprob p, int n, const int *rows, const int *cols) {
  SLP_WRAP(slp_delcoefs(p, n, rows, cols));
}
TSLP_API int TSLPgetcoefs(TSLPprob p, int *count, int *rows, int *cols) {
  SLP_WRAP(slp_getcoefs(p, count, rows, cols));
}
}
