/* slp_rows.cpp: SLP rows: the status word of every optimizer row, the
 * penalty weight and penalty-error statistics kept in a row's slp_xrow
 * (appended on demand), and the two row-information queries. */
#include "slp_internal.h"

#include <cstring>

// Reads and writes SLP data kept per row, taking 0-based row numbers from callers while the row,
// column and xrow arrays count from 1. The status and weight calls and TSLProwinfo pass through
// slp_row_ready, which syncs the dimensions before testing the range; slp_getrowinfo tests the
// range itself. Statistics are found through the number in a row's xrow field, and only
// slp_chgrowwt asks for a missing record to be made. Penalty values are derived from the columns
// at pencol, with the row type deciding the sign.
static slp_row *slp_rows_of(TSLPprob p) { return slp_items<slp_row>(p, A_ROWS); }

/* The row's slp_xrow number: 0 when it has none and create is false; a
 * negative grower code when one cannot be made. Records are 1-based, so
 * the new record used + 1 needs a capacity of used + 2 whatever room
 * (extra) the caller asks for beyond the records in use. */
int slp_xrow_of(TSLPprob p, int row, bool create, int extra) {
  slp_row &r = slp_rows_of(p)[row + 1];
  // A number above the used count is treated as no record, so it is not followed.
  if (r.xrow > 0 && (unsigned)r.xrow <= p->dims[D_XROWS].used) return r.xrow;
  if (!create) return 0;
  unsigned used = p->dims[D_XROWS].used;
  // With 5 records in use and extra at 2 this asks for 7 entries, slots 0 to 6: the new record is
  // number 6, and 0 keeps meaning none.
  unsigned need = used + (unsigned)(extra > 2 ? extra : 2);
  if (int rc = slp_grow_to(p, D_XROWS, need)) return rc > 0 ? -rc : rc;
  slp_xrow *x = slp_items<slp_xrow>(p, A_XROWS);
  memset(&x[used + 1], 0, sizeof(slp_xrow));
  x[used + 1].row = row + 1;
  p->dims[D_XROWS].used = used + 1;
  slp_rows_of(p)[row + 1].xrow = (int)used + 1;
  return (int)used + 1;
}

static int slp_row_ready(TSLPprob p, int row, const char *label) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_sync_dimensions(p);
  if (row < 0 || row >= slp_nrows(p)) {
    slp_report(p, 12015, label, "Row", row);
    return SLP_ERR_CHECK;
  }
  return 0;
}

// The ?: hands back a nonzero check code as it is; otherwise the comma expression copies the
// status and yields 0, so a status value cannot pass for an error code. A null status skips the
// copy.
extern "C" TSLP_API int TSLPgetrow(TSLPprob p, int row, int *status) {
  SLP_WRAP(slp_row_ready(p, row, "TSLPgetrow") ?: ((status ? *status = slp_rows_of(p)[row + 1].status : 0), 0));
}

extern "C" TSLP_API int TSLPchgrow(TSLPprob p, int row, const int *status) {
  SLP_WRAP(slp_row_ready(p, row, "TSLPchgrow") ?: ((status ? slp_rows_of(p)[row + 1].status = *status : 0), 0));
}

static int slp_getrowwt(TSLPprob p, int row, double *w) {
  if (int rc = slp_row_ready(p, row, "TSLPgetrowwt")) return rc;
  int x = slp_xrow_of(p, row, false, 0);
  if (w) *w = x ? slp_items<slp_xrow>(p, A_XROWS)[x].weight : 0.0;
  return 0;
}

static int slp_chgrowwt(TSLPprob p, int row, const double *w) {
  if (int rc = slp_row_ready(p, row, "TSLPchgrowwt")) return rc;
  // The record is made before w is looked at, so even a null w leaves the row with one.
  int x = slp_xrow_of(p, row, true, 2);
  if (x < 0) return -x;
  if (w) slp_items<slp_xrow>(p, A_XROWS)[x].weight = *w;
  return 0;
}

extern "C" TSLP_API int TSLPgetrowwt(TSLPprob p, int row, double *weight) {
  SLP_WRAP(slp_getrowwt(p, row, weight));
}
extern "C" TSLP_API int TSLPchgrowwt(TSLPprob p, int row, const double *weight) {
  SLP_WRAP(slp_chgrowwt(p, row, weight));
}

static int slp_rowtype(TSLPprob p, int row, char *t) {
  *t = 'N';
  if (!p->trns) return 0;
  return slp_trns(p, TRNSgetrowtype((TRNSprob)p->trns, t, row, row));
}

static double slp_colvalue(TSLPprob p, int col1) {
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  // Column numbers are 1-based here; 0 or a number past the last column gives 0.0.
  return c && col1 >= 1 && col1 <= slp_ncols(p) ? c[col1].value : 0.0;
}
static double slp_coldj(TSLPprob p, int col1) {
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  return c && col1 >= 1 && col1 <= slp_ncols(p) ? c[col1].dj : 0.0;
}

static int slp_rowinfo(TSLPprob p, int row, int type, void *ptr) {
  if (int rc = slp_row_ready(p, row, "TSLPgetrowinfo")) return rc;
  int xi = slp_xrow_of(p, row, false, 0);
  slp_xrow none;
  memset(&none, 0, sizeof none);
  // x is either the real record or the zeroed local one, so the reading cases need no test. Case
  // 207 writes, and tests xi so that the value is not put into the temporary.
  slp_xrow &x = xi ? slp_items<slp_xrow>(p, A_XROWS)[xi] : none;
  int *ip = (int *)ptr;
  double *dp = (double *)ptr;
  char t = 'N';
  switch (type) {
    case 201: if (ip) *ip = x.count; return 0;
    case 202: if (dp) *dp = x.third; return 0;
    case 203: if (dp) *dp = x.total; return 0;
    case 204: if (dp) *dp = x.count ? x.total / x.count : 0.0; return 0;
    case 205: {
      if (int rc = slp_rowtype(p, row, &t)) return rc;
      // With pencol 7, an L row whose column 7 holds 2.5 gives -2.5. An E row gives column 7, or
      // minus column 8 when column 7 is 0.
      double v = x.pencol ? slp_colvalue(p, x.pencol) : 0.0;
      if (t == 'L') v = -v;
      else if (t == 'E' && v == 0 && x.pencol) v = -slp_colvalue(p, x.pencol + 1);
      if (dp) *dp = v;
      return 0;
    }
    case 206: if (dp) *dp = x.second; return 0;
    case 207: if (xi && dp) x.second = *dp; return 0;
    case 208: if (ip) *ip = x.pencol - 1; return 0;
    case 209:
      if (int rc = slp_rowtype(p, row, &t)) return rc;
      // pencol is the 1-based first column and so also the 0-based index of the second: for
      // columns 7 and 8 the answer is 7.
      if (ip) *ip = t == 'E' && x.pencol ? x.pencol : -1;
      return 0;
  }
  slp_report(p, 12015, "TSLPgetrowinfo", "InfoType", type);
  return SLP_ERR_CHECK;
}

extern "C" TSLP_API int TSLProwinfo(TSLPprob p, int row, int type, void *value) {
  SLP_WRAP(slp_rowinfo(p, row, type, value));
}

static int slp_getrowinfo(TSLPprob p, int type, int row, TSLProwanswer *a) {
  TSLProwanswer dummy;
  if (!a) a = &dummy;
  // kind names the member of value that is set: 1 for i, 2 for d. Returning 0 with kind still 0
  // means the row has no such data.
  a->kind = 0;
  a->value.d = 0;
  if (row < 0 || row >= slp_nrows(p) || !slp_rows_of(p)) {
    slp_report(p, 12193, "row", row);
    return SLP_ERR_CHECK;
  }
  slp_row &r = slp_rows_of(p)[row + 1];
  int xi = slp_xrow_of(p, row, false, 0);
  slp_xrow *x = xi ? &slp_items<slp_xrow>(p, A_XROWS)[xi] : nullptr;
  auto dbl = [&](double v) { a->value.d = v; a->kind = 2; };
  auto num = [&](int v) { a->value.i = v; a->kind = 1; };
  if (type < 1 || type > 13) {
    slp_report(p, 12015, "TSLPgetrowinfo", "InfoType", type);
    return -3;
  }
  if (type == 1) { dbl(r.slack); return 0; }
  if (type == 2) { dbl(r.dual); return 0; }
  if (!x) return 0;
  if (type == 3) { num(x->count); return 0; }
  if (type == 4) { dbl(x->third); return 0; }
  if (type == 5) { dbl(x->total); return 0; }
  if (type == 7) { dbl(x->second); return 0; }
  char t = 'N';
  if (int rc = slp_rowtype(p, row, &t)) return rc;
  bool egr = t == 'E' || t == 'G' || t == 'R', er = t == 'E' || t == 'R';
  if (type == 6) {
    double v = x->pencol ? slp_colvalue(p, x->pencol) : 0.0;
    if (er && v == 0 && x->pencol) v = -slp_colvalue(p, x->pencol + 1);
    else if (t == 'L') v = -v;
    dbl(v);
    return 0;
  }
  if (type >= 8 && type <= 10) {
    if (!egr || !x->pencol) return 0;
    if (type == 8) num(x->pencol - 1);
    else if (type == 9) dbl(slp_colvalue(p, x->pencol));
    else dbl(slp_coldj(p, x->pencol));
    return 0;
  }
  // less is a 1-based column: with pencol 7 it is 8 for E and R rows and 7 for L rows. Other types
  // get 0, which leaves the answer empty.
  int less = er ? x->pencol + 1 : t == 'L' ? x->pencol : 0;
  if (!x->pencol || !less) return 0;
  if (type == 11) num(less - 1);
  else if (type == 12) dbl(slp_colvalue(p, less));
  else dbl(slp_coldj(p, less));
  return 0;
}

extern "C" TSLP_API int TSLPgetrowinfo(TSLPprob p, int type, int row, TSLProwanswer *answer) {
  SLP_WRAP(slp_getrowinfo(p, type, row, answer));
}
