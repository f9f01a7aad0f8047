/* trns_ranging.cpp: sensitivity ranges of an optimal LP basis, from CLP's
 * basis inverse (activity ranges) and CLP's dual ranging (cost ranges) on
 * an unscaled copy of the solved model, so the problem's own solver state
 * is not touched.
 *
 * For every row (its activity) and column:
 *   upact, loact  for a nonbasic entry, the largest and smallest activity
 *                 it can be moved to (by moving the limit it sits at, up
 *                 or down) while the basic entries stay within their
 *                 limits; for a basic entry its activity, which the other
 *                 entries fix;
 *   uup, udn      the change of the objective per unit of increase and
 *                 of decrease of the activity within that range: the
 *                 dual value or reduced cost d gives uup = d, udn = -d;
 *                 0 for basic entries;
 * and for columns:
 *   ucost, lcost  the largest and smallest objective coefficient for which
 *                 the basis stays optimal.
 * Infinite limits are +-1e20. The ranges are kept until the next load.
 * A problem without rows has no basis to factorise: its activity ranges
 * are unlimited and its cost ranges are read off the reduced costs. */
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

/* The basic entries of the factorised model: index (columns, then rows
 * as n + i), value and limits. */
struct TrnsBasics {
  std::vector<int> index;
  std::vector<double> value, lo, up;
};

static void trns_basics(ClpSimplex &lp, TrnsBasics *b) {
  int n = lp.numberColumns(), m = lp.numberRows();
  b->index.resize(m);
  if (m == 0) return;  /* no rows, no basis to factorise: CLP would abort */
  lp.getBasics(b->index.data());
  b->value.resize(m); b->lo.resize(m); b->up.resize(m);
  for (int r = 0; r < m; ++r) {
    int k = b->index[r];
    bool col = k < n;
    b->value[r] = col ? lp.primalColumnSolution()[k] : lp.primalRowSolution()[k - n];
    b->lo[r] = col ? lp.columnLower()[k] : lp.rowLower()[k - n];
    b->up[r] = col ? lp.columnUpper()[k] : lp.rowUpper()[k - n];
  }
}

/* The steps t (down, up) by which a nonbasic entry can move while the
 * basics, changing by -t times its tableau column, keep their limits. */
static void trns_step_limits(const TrnsBasics &b, const std::vector<double> &col, double tol,
                             double *down, double *up) {
  *down = -COIN_DBL_MAX;
  *up = COIN_DBL_MAX;
  for (size_t r = 0; r < col.size(); ++r) {
    double a = col[r];
    if (a > -1e-9 && a < 1e-9) continue;
    double x = b.value[r];
    /* x - t a >= lo and x - t a <= up */
    if (trns_finite(b.lo[r])) {
      double t = (x - b.lo[r] + tol) / a;
      if (a > 0 && t < *up) *up = t < 0 ? 0 : t;
      if (a < 0 && t > *down) *down = t > 0 ? 0 : t;
    }
    if (trns_finite(b.up[r])) {
      double t = (x - b.up[r] - tol) / a;
      if (a < 0 && t < *up) *up = t < 0 ? 0 : t;
      if (a > 0 && t > *down) *down = t > 0 ? 0 : t;
    }
  }
}

/* Activity limits and unit costs of the entry seq (columns, then rows). */
static void trns_activity_range(ClpSimplex &lp, const TrnsBasics &b, int seq, double value,
                                double d, double *up, double *lo, double *uup,
                                double *udn) {
  if (lp.getStatus(seq) == ClpSimplex::basic) {
    *up = *lo = value;
    *uup = *udn = 0;
    return;
  }
  int n = lp.numberColumns();
  std::vector<double> col(lp.numberRows());
  if (col.empty()) {
    /* no basic entry limits the move */
  } else if (seq < n) {
    lp.getBInvACol(seq, col.data());
  } else {
    lp.getBInvCol(seq - n, col.data());  /* the row activity's column is -e_i */
    for (double &v : col) v = -v;
  }
  /* CLP's tableau entries of basic rows refer to minus their activity */
  for (size_t r = 0; r < col.size(); ++r)
    if (b.index[r] >= n) col[r] = -col[r];
  double down, upstep;
  trns_step_limits(b, col, 0.0, &down, &upstep);
  *up = trns_out(trns_finite(upstep) ? value + upstep : COIN_DBL_MAX);
  *lo = trns_out(trns_finite(down) ? value + down : -COIN_DBL_MAX);
  *uup = d;
  *udn = -d;
}

static void trns_activity_ranges(TRNSprob p, ClpSimplex &lp, TrnsRanges *r) {
  int n = lp.numberColumns(), m = lp.numberRows();
  TrnsBasics b;
  trns_basics(lp, &b);
  r->cupact.resize(n); r->cloact.resize(n); r->cuup.resize(n); r->cudn.resize(n);
  const double *x = lp.primalColumnSolution(), *dj = lp.dualColumnSolution();
  for (int j = 0; j < n; ++j)
    trns_activity_range(lp, b, j, x[j], dj[j], &r->cupact[j], &r->cloact[j], &r->cuup[j],
                        &r->cudn[j]);
  r->rupact.resize(m); r->rloact.resize(m); r->ruup.resize(m); r->rudn.resize(m);
  const double *act = lp.primalRowSolution(), *y = lp.dualRowSolution();
  for (int i = 0; i < m; ++i)
    trns_activity_range(lp, b, n + i, act[i], y[i], &r->rupact[i], &r->rloact[i],
                        &r->ruup[i], &r->rudn[i]);
  (void)p;
}

/* Cost ranges of a problem without rows, where CLP's dual ranging has no
 * basis to work on: each column's reduced cost is its cost, which keeps
 * it at its bound while the cost keeps its sign (a fixed column at any
 * cost, a free one at 0 only). */
static void trns_cost_ranges_without_rows(ClpSimplex &lp, TrnsRanges *r) {
  int n = lp.numberColumns();
  double sense = lp.optimizationDirection();
  const double *x = lp.primalColumnSolution(), *lo = lp.columnLower(), *up = lp.columnUpper();
  r->cucost.assign(n, TRNS_INF);
  r->clcost.assign(n, -TRNS_INF);
  for (int j = 0; j < n; ++j) {
    bool atlo = trns_finite(lo[j]) && x[j] <= lo[j], atup = trns_finite(up[j]) && x[j] >= up[j];
    if (atlo && atup) continue;
    /* minimising, a column at its lower bound stays there for a cost >= 0 */
    if (!atup) (sense > 0 ? r->clcost : r->cucost)[j] = 0;
    if (!atlo) (sense > 0 ? r->cucost : r->clcost)[j] = 0;
  }
}

static int trns_cost_ranges(TRNSprob p, ClpSimplex &lp, TrnsRanges *r) {
  int n = lp.numberColumns();
  if (lp.numberRows() == 0) {
    trns_cost_ranges_without_rows(lp, r);
    return 0;
  }
  std::vector<int> which(n), sinc(n), sdec(n);
  for (int k = 0; k < n; ++k) which[k] = k;
  std::vector<double> cinc(n), cdec(n);
  if (lp.dualRanging(n, which.data(), cinc.data(), sinc.data(), cdec.data(), sdec.data()))
    return -1;
  r->cucost.resize(n);
  r->clcost.resize(n);
  const double *obj = lp.objective();
  for (int j = 0; j < n; ++j) {
    r->cucost[j] = trns_out(obj[j] + cinc[j]);
    r->clcost[j] = trns_out(obj[j] - cdec[j]);
  }
  return 0;
}

static int trns_ranging_run(TRNSprob p) {
  ClpSimplex lp(*p->lp);
  lp.setLogLevel(0);
  lp.scaling(0);  /* the tableau calls work on the unscaled model only */
  lp.dual(0, 1);  /* keeps the factorisation of the optimal basis */
  if (lp.status() != 0)
    return trns_fail(p, TRNS_ERR_SOLVER, "ranging: the basis is not optimal");
  TrnsRanges *r = new TrnsRanges();
  trns_activity_ranges(p, lp, r);
  if (trns_cost_ranges(p, lp, r)) {
    delete r;
    return trns_fail(p, TRNS_ERR_SOLVER, "ranging failed");
  }
  trns_ranges_drop(p);
  p->ranges = r;
  return 0;
}

extern "C" TRNS_API int TRNSrange(TRNSprob p) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  /* said first: whatever the last solve left, such a problem has no
   * basis to range (an interior point solve leaves none, and a loaded one
   * would range the linear part alone) */
  if (!p->m.qval.empty())
    return trns_fail(p, TRNS_ERR_UNSUPPORTED, "ranging of quadratic problems is not available");
  if (trns_qcqp_loaded(p))
    return trns_fail(p, TRNS_ERR_UNSUPPORTED,
                     "ranging of quadratically constrained problems is not available");
  if (p->lpstatus != TRNS_LP_OPTIMAL || !p->haveBasis)
    return trns_fail(p, TRNS_ERR_NOSOL, "ranging needs an optimal LP basis");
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
