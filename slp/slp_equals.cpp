/* slp_equals.cpp: the equals column, the optimizer column named "=" fixed
 * at 1.0 whose coefficients are the constant terms of the SLP rows. It is
 * made on demand (reading TSLP_EQUALSCOLUMN makes it exist) and its
 * 1-based number is kept in that attribute. */
#include "slp_internal.h"

#include <cstring>

static bool slp_is_equals_column(TSLPprob p, int n) {
  return n >= 1 && n <= slp_ncols(p) && strcmp(slp_colname(p, n), "=") == 0;
}

int slp_ensure_equals_column(TSLPprob p) {
  if (!p->trns) return 0;
  if (int rc = slp_sync_dimensions(p)) return rc;
  int &eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  if (slp_is_equals_column(p, eq)) return 0;
  TRNSprob o = (TRNSprob)p->trns;
  int idx = -1;
  if (TRNSgetindex(o, 2, "=", &idx) == 0 && idx >= 0) {
    eq = idx + 1;
    return 0;
  }
  int n = slp_ncols(p), start = 0;
  double zero = 0, one = 1;
  slp_begin_change(p);
  int rc = slp_trns(p, TRNSaddcols(o, 1, 0, &zero, &start, nullptr, nullptr, &one, &one));
  if (!rc) {
    rc = slp_trns(p, TRNSaddnames(o, 2, "=", n, n));
    if (rc) TRNSdelcols(o, 1, &n);   /* no unnamed column is left behind */
  }
  slp_end_change(p);
  slp_ia(p, TSLP_STATE) &= ~4;   /* the shape changed: records follow */
  if (!rc) rc = slp_sync_dimensions(p);
  if (!rc) eq = n + 1;
  return rc;
}
