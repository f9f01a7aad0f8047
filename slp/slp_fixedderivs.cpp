/* slp_fixedderivs.cpp: fixed derivatives. A user may fix the value with
 * which an SLP variable's delta column enters a row of the augmented
 * problem; the value lives in the linearization's placeholder store at the
 * (row, delta column) position, and the marker byte of that position keeps
 * a fixed non-zero value in the matrix even when it is small. The augmented
 * problem is constructed first when it does not exist yet. */
#include "slp_internal.h"
#include "augment/augment.h"
#include "coef.h"
#include "construct.h"

#include <cmath>

enum : unsigned char { DF_KEEP = 128 };

static int df_ensure_constructed(TSLPprob p) {
  if (slp_ia(p, TSLP_STATE) & 0x1) return 0;
  return slp_construct(p);
}

/* The 0-based placeholder index of (row, column's delta column), or -1
 * when the column has no SLP variable, no delta column or no entry there. */
static int df_position(TSLPprob p, int col, int row) {
  if (col < 0 || col >= slp_ncols(p) || row < 0 || row >= slp_nrows(p)) return -1;
  slp_var *v = slp_var_of(p, col);
  if (!v || v->deltacol < 1) return -1;
  return slp_coef_find_position(p, row + 1, v->deltacol) - 1;
}

static void df_set(TSLPprob p, int col, int row, double value) {
  int at = df_position(p, col, row);
  if (at < 0) return;
  slp_items<double>(p, A_PHVALUE)[at] = value;
  unsigned char *mark = slp_items<unsigned char>(p, A_ETYP);
  if (slp_ic(p, TSLP_ZEROCRITERION) && mark && (unsigned)at < p->dims[D_ETYP].capacity)
    mark[at] = value != 0 ? DF_KEEP : 0;
}

/* Every position back to its unfixed state: delta-column entries to
 * +-DELTA_Z (keeping their sign), markers as the zero criterion wants. */
static void df_reset_all(TSLPprob p) {
  const int32_t *col = slp_items<int32_t>(p, A_PHCOL);
  double *val = slp_items<double>(p, A_PHVALUE);
  unsigned char *mark = slp_items<unsigned char>(p, A_ETYP);
  slp_col *cols = slp_items<slp_col>(p, A_COLS);
  if (!col || !val || !cols) return;
  bool crit = slp_ic(p, TSLP_ZEROCRITERION) != 0;
  unsigned nmark = mark ? p->dims[D_ETYP].capacity : 0;
  double dz = slp_dc(p, TSLP_DELTA_Z);
  for (unsigned k = 0; k < p->dims[D_PLACEHOLDER].used; ++k) {
    if (crit && k < nmark) mark[k] = DF_KEEP;
    int c = col[k];
    if (c < 1 || c > slp_ncols(p) || !(cols[c].flags & AC_DELTA)) continue;
    if (crit && k < nmark) mark[k] = 0;
    val[k] = val[k] < 0 ? -dz : dz;
  }
}

static int df_add(TSLPprob p, bool load, int n, const int *cols, const int *rows,
                  const double *values) {
  if (int rc = slp_check_problem(p)) return rc;
  if (n > 0 && (!cols || !rows || !values)) return SLP_ERR_CHECK;
  if (int rc = df_ensure_constructed(p)) return rc;
  slp_begin_change(p);
  if (load) df_reset_all(p);
  for (int i = 0; i < n; ++i) df_set(p, cols[i], rows[i], values[i]);
  slp_end_change(p);
  return 0;
}

static int df_change(TSLPprob p, int col, int row, const double *value) {
  return df_add(p, false, value ? 1 : 0, &col, &row, value);
}

static int df_get(TSLPprob p, int col, int row, double *value) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_sync_dimensions(p);
  if (value) *value = 0.0;
  if (int rc = df_ensure_constructed(p)) return rc;
  int at = df_position(p, col, row);
  if (value && at >= 0) *value = slp_items<double>(p, A_PHVALUE)[at];
  return 0;
}

extern "C" TSLP_API int TSLPloaddfs(TSLPprob p, int n, const int *cols, const int *rows,
                                    const double *values) {
  SLP_WRAP(df_add(p, true, n, cols, rows, values));
}
extern "C" TSLP_API int TSLPadddfs(TSLPprob p, int n, const int *cols, const int *rows,
                                   const double *values) {
  SLP_WRAP(df_add(p, false, n, cols, rows, values));
}
extern "C" TSLP_API int TSLPchgdf(TSLPprob p, int col, int row, const double *value) {
  SLP_WRAP(df_change(p, col, row, value));
}
extern "C" TSLP_API int TSLPgetdf(TSLPprob p, int col, int row, double *value) {
  SLP_WRAP(df_get(p, col, row, value));
}
