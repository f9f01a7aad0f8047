/* kkt_seams.cpp: the routes of the Slater check into other parts of the
 * library. The optimizer fires the problem's change callbacks itself when
 * the check adds or deletes its test column, so the SLP column records
 * follow through the guards; the column handlers only bring the problem's
 * dimensions up to date afterwards. */
#include "kkt.h"
#include "slp_revise.h"

int slp_postsolve(TSLPprob p);
int slp_unconstruct(TSLPprob p);
int slp_maxim(TSLPprob p, const char *flags);

static int kkt_cols_added(TSLPprob p, int, const char *) { return slp_sync_dimensions(p); }

static int kkt_cols_deleted(TSLPprob, int, const int *, char *) { return 0; }

slp_kkt_routes slp_kkt_route;

void slp_kkt_route_defaults() {
  slp_kkt_route.postsolve = slp_postsolve;
  slp_kkt_route.unconstruct = slp_unconstruct;
  slp_kkt_route.maxim = slp_maxim;
  slp_kkt_route.cols_added = kkt_cols_added;
  slp_kkt_route.cols_deleted = kkt_cols_deleted;
}

static const bool kkt_routes_filled = (slp_kkt_route_defaults(), true);
