/* trns_ranging.cpp: sensitivity ranges of an optimal LP basis, from CLP's
 * primal and dual ranging on a copy of the solved model (so the problem's
 * own solver state is not touched).
 *
 * For every row (its activity) and column:
 *   upact, loact  for a nonbasic entry, the largest and smallest activity
 *                 it can be moved to (by moving the limit it sits at)
 *                 while the basis stays feasible; for a basic entry its
 *                 activity, which the other entries fix;
 *   uup, udn      the change of the objective per unit of increase and
 *                 of decrease of the activity within that range: the
 *                 dual value or reduced cost d gives uup = d, udn = -d;
 *                 0 for basic entries;
 * and for columns:
 *   ucost, lcost  the largest and smallest objective coefficient for which
 *                 the basis stays optimal.
 * Infinite limits are +-1e20. The ranges are kept until the next load. */
#include "trns_analysis.h"

#include "ClpSimplex.hpp"

#include <cstring>

struct TrnsRanges {
  std::vector<double> rupact, rloact, ruup, rudn;
  std::vector<double> cupact, cloact, cuup, cudn, cucost, clcost;
};

void trns_ranges_drop(TRNSprob p) {
  delete p->ranges;
  p->ranges = nullptr;
}

static double trns_out(double v) {
  if (v >= TRNS_INF) return TRNS_INF;
  if (v <= -TRNS_INF) return -TRNS_INF;
  return v;
}

static bool trns_is_basic(ClpSimplex &lp, int seq) {
  return lp.getStatus(seq) == ClpSimplex::basic;
}

/* Activity limits and unit costs of the entry seq (columns, then rows). */
static void trns_activity_range(ClpSimplex &lp, int seq, double value, double d,
                                double inc, double dec, double *up, double *lo,
                                double *uup, double *udn) {
  if (trns_is_basic(lp, seq)) {
    *up = *lo = value;
    *uup = *udn = 0;
    return;
  }
  *up = trns_out(inc > value ? inc : value);
  *lo = trns_out(dec < value ? dec : value);
  *uup = d;
  *udn = -d;
}

static int trns_ranging_run(TRNSprob p) {
  ClpSimplex lp(*p->lp);
  lp.setLogLevel(0);
  lp.dual(0);
  if (lp.status() != 0)
    return trns_fail(p, TRNS_ERR_SOLVER, "ranging: the basis is not optimal");
  int n = lp.numberColumns(), m = lp.numberRows(), all = n + m;
  std::vector<int> which(all), sinc(all), sdec(all);
  for (int k = 0; k < all; ++k) which[k] = k;
  std::vector<double> vinc(all), vdec(all), cinc(all), cdec(all);
  if (lp.primalRanging(all, which.data(), vinc.data(), sinc.data(), vdec.data(), sdec.data()) ||
      lp.dualRanging(n, which.data(), cinc.data(), sinc.data(), cdec.data(), sdec.data()))
    return trns_fail(p, TRNS_ERR_SOLVER, "ranging failed");
  TrnsRanges *r = new TrnsRanges();
  trns_ranges_drop(p);
  p->ranges = r;
  r->cupact.resize(n); r->cloact.resize(n); r->cuup.resize(n); r->cudn.resize(n);
  r->cucost.resize(n); r->clcost.resize(n);
  const double *x = lp.primalColumnSolution(), *dj = lp.dualColumnSolution();
  const double *obj = lp.objective();
  for (int j = 0; j < n; ++j) {
    trns_activity_range(lp, j, x[j], dj[j], vinc[j], vdec[j], &r->cupact[j], &r->cloact[j],
                        &r->cuup[j], &r->cudn[j]);
    r->cucost[j] = trns_out(obj[j] * p->sense + cinc[j]);
    r->clcost[j] = trns_out(obj[j] * p->sense - cdec[j]);
  }
  r->rupact.resize(m); r->rloact.resize(m); r->ruup.resize(m); r->rudn.resize(m);
  const double *act = lp.primalRowSolution(), *y = lp.dualRowSolution();
  for (int i = 0; i < m; ++i)
    trns_activity_range(lp, n + i, act[i], y[i], vinc[n + i], vdec[n + i], &r->rupact[i],
                        &r->rloact[i], &r->ruup[i], &r->rudn[i]);
  return 0;
}

extern "C" TRNS_API int TRNSrange(TRNSprob p) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  if (p->lpstatus != TRNS_LP_OPTIMAL || !p->haveBasis)
    return trns_fail(p, TRNS_ERR_NOSOL, "ranging needs an optimal LP basis");
  if (!p->m.qval.empty())
    return trns_fail(p, TRNS_ERR_UNSUPPORTED, "ranging of quadratic problems is not available");
  if (p->m.ncols == 0) return trns_fail(p, TRNS_ERR_NOPROB, "no columns to range");
  return trns_guard(p, [&] { return trns_ranging_run(p); });
}

static void trns_put(double *to, const std::vector<double> &from) {
  if (to && !from.empty()) memcpy(to, from.data(), from.size() * sizeof(double));
}

extern "C" TRNS_API int TRNSgetrowrange(TRNSprob p, double *upact, double *loact,
                                        double *uup, double *udn) {
  TRNS_CHECK(p);
  if (!p->ranges) return trns_fail(p, TRNS_ERR_NOSOL, "no ranging results: call TRNSrange");
  trns_put(upact, p->ranges->rupact);
  trns_put(loact, p->ranges->rloact);
  trns_put(uup, p->ranges->ruup);
  trns_put(udn, p->ranges->rudn);
  trns_ok(p);
  return 0;
}

extern "C" TRNS_API int TRNSgetcolrange(TRNSprob p, double *upact, double *loact,
                                        double *uup, double *udn, double *ucost,
                                        double *lcost) {
  TRNS_CHECK(p);
  if (!p->ranges) return trns_fail(p, TRNS_ERR_NOSOL, "no ranging results: call TRNSrange");
  trns_put(upact, p->ranges->cupact);
  trns_put(loact, p->ranges->cloact);
  trns_put(uup, p->ranges->cuup);
  trns_put(udn, p->ranges->cudn);
  trns_put(ucost, p->ranges->cucost);
  trns_put(lcost, p->ranges->clcost);
  trns_ok(p);
  return 0;
}
