/* slp_colinfo.cpp: one item of the SLP data of a column, as a typed value
 * (kind 0 when the column has no such item). */
#include "slp_internal.h"

static int slp_getcolinfo(TSLPprob p, int type, int col, TSLProwanswer *a) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_sync_dimensions(p);
  TSLProwanswer dummy;
  if (!a) a = &dummy;
  a->kind = 0;
  a->value.d = 0;
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  if (col < 0 || col >= slp_ncols(p) || !c) {
    slp_report(p, 12193, "column", col);
    return SLP_ERR_CHECK;
  }
  if (type < 1 || type > 8) {
    slp_report(p, 12015, "TSLPgetcolinfo", "InfoType", type);
    return -3;
  }
  auto dbl = [&](double v) { a->value.d = v; a->kind = 2; };
  const slp_col &k = c[col + 1];
  if (type == 1) return dbl(k.value), 0;
  if (type == 2) return dbl(k.dj), 0;
  slp_var *v = slp_var_of(p, col);
  if (!v) return 0;
  if (type <= 5) {
    int d = v->deltacol;
    if (d < 1 || d > slp_ncols(p)) return 0;
    if (type == 3) {
      a->value.i = d - 1;
      a->kind = 1;
    } else {
      dbl(type == 4 ? c[d].value : c[d].dj);
    }
    return 0;
  }
  /* the step-bound rows (a pair, lower then upper) that construction
   * makes when step bounds are rows rather than delta bounds */
  int sb = v->iw1;
  slp_row *r = slp_items<slp_row>(p, A_ROWS);
  if (sb < 1 || sb > slp_nrows(p) || !r) return 0;
  if (type == 6) {
    a->value.i = sb - 1;
    a->kind = 1;
  } else {
    dbl(type == 7 ? v->csb : r[sb].dual);
  }
  return 0;
}

extern "C" TSLP_API int TSLPgetcolinfo(TSLPprob p, int type, int col, TSLProwanswer *value) {
  SLP_WRAP(slp_getcolinfo(p, type, col, value));
}
