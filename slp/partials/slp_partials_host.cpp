/* slp_partials_host.cpp: the analytic work tree's view of a problem as the
 * partials need it: the problem's formula store, the trace and the
 * controls the tree reads. Function instances, extended variable arrays
 * and user-function derivative markers are not needed here: the formulas
 * evaluated with second partials hold none of them. */
#include "partials.h"
#include "analytic.h"

namespace {
void trace(void *ctx, const char *text) { slp_ts_dprintf((TSLPprob)ctx, "%s", text); }
double column_value(void *ctx, int n) {
  TSLPprob p = (TSLPprob)ctx;
  return n >= 1 && n <= slp_ncols(p) ? slp_items<slp_col>(p, A_COLS)[n].value : 0.0;
}
}  // namespace

void slp_partials_analytic_host(TSLPprob p, slpa::slpa_host *h) {
  *h = slpa::slpa_host();
  h->ctx = p;
  h->store = &slp_formula_store_of(p);
  h->trace = trace;
  h->column_value = column_value;
  h->debug = slp_ic(p, SLP_C_DEBUG);
  h->zero = slp_dc(p, SLP_C_ZERO);
}
