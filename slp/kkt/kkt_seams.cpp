/* kkt_seams.cpp: the routes of the Slater check into other parts of the
 * library. The column handlers keep the SLP column records in step with
 * the optimizer through the change callbacks of the problem
 * (slp_revise.cpp), called directly since the check runs inside its own
 * change bracket. */
#include "kkt.h"
#include "slp_revise.h"

int slp_postsolve(TSLPprob p);
int slp_unconstruct(TSLPprob p);
int slp_maxim(TSLPprob p, const char *flags);

static int kkt_cols_added(TSLPprob p, int count, const char *) {
  TRNSprob o = (TRNSprob)p->trns;
  int n = 0;
  if (int rc = slp_trns(p, TRNSgetintattrib(o, TRNS_COLS, &n))) return rc;
  slp_revise_cols_added_cb(o, p, n - count, count);
  return slp_sync_dimensions(p);
}

static int kkt_cols_deleted(TSLPprob p, int count, const int *cols, char *) {
  slp_revise_cols_deleted_cb((TRNSprob)p->trns, p, count, cols);
  return 0;
}

slp_kkt_routes slp_kkt_route;

void slp_kkt_route_defaults() {
  slp_kkt_route.postsolve = slp_postsolve;
  slp_kkt_route.unconstruct = slp_unconstruct;
  slp_kkt_route.maxim = slp_maxim;
  slp_kkt_route.cols_added = kkt_cols_added;
  slp_kkt_route.cols_deleted = kkt_cols_deleted;
}

static const bool kkt_routes_filled = (slp_kkt_route_defaults(), true);
