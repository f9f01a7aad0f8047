/* trns_rays.cpp: certificates of an LP's outcome. The dual ray of an
 * infeasible LP is a Farkas certificate over the rows (the multipliers of
 * the elastic optimum with the column bounds kept): y > 0 uses a row's
 * lower limit, y < 0 its upper one, and the sum of y times those limits
 * exceeds the largest value y'Ax can take within the bounds. The primal
 * ray of an unbounded LP is a direction d of the recession cone (rows and
 * bounds of finite limits hold at zero) along which the objective improves,
 * found in the box -1 <= d <= 1. Both are computed on models of their own,
 * so the problem's basis and results stay as they were. */
#include "trns_analysis.h"

#include "ClpSimplex.hpp"

#include <cmath>
#include <cstring>

/* Recession limits: 0 on every finite side, the unit box elsewhere. */
static void trns_recession_limits(const TrnsMatrix &m, TrnsLimits *l) {
  trns_limits_of(m, l);
  for (int r = 0; r < m.nrows; ++r) {
    l->rlo[r] = trns_finite(l->rlo[r]) ? 0.0 : -COIN_DBL_MAX;
    l->rup[r] = trns_finite(l->rup[r]) ? 0.0 : COIN_DBL_MAX;
  }
  for (int j = 0; j < m.ncols; ++j) {
    l->clo[j] = trns_finite(l->clo[j]) ? 0.0 : -1.0;
    l->cup[j] = trns_finite(l->cup[j]) ? 0.0 : 1.0;
  }
}

static int trns_primal_ray(TRNSprob p, double *ray, int *found) {
  const TrnsMatrix &m = p->m;
  TrnsLimits l;
  trns_recession_limits(m, &l);
  std::vector<double> obj(m.ncols);
  for (int j = 0; j < m.ncols; ++j) obj[j] = p->sense * m.obj[j];
  ClpSimplex *lp = trns_clp_model(p, m, l, obj.data());
  int st = trns_clp_solve(lp);
  double tol = trns_dctl(p, TRNS_OPTIMALITYTOL);
  if (tol <= 0) tol = 1e-6;
  if (st == 0 && lp->objectiveValue() < -tol) {
    if (ray && m.ncols) memcpy(ray, lp->primalColumnSolution(), m.ncols * sizeof(double));
    *found = 1;
  }
  delete lp;
  return st < 0 ? trns_fail(p, TRNS_ERR_SOLVER, "primal ray: the LP solver failed") : 0;
}

/* Largest value of y'Ax - sum of y times the used limits, within the
 * bounds: negative for a Farkas certificate. */
static double trns_farkas_gap(const TrnsMatrix &m, const TrnsLimits &l,
                              const std::vector<double> &y) {
  double gap = 0;
  for (int r = 0; r < m.nrows; ++r) {
    if (y[r] > 0) gap -= trns_finite(l.rlo[r]) ? y[r] * l.rlo[r] : -COIN_DBL_MAX;
    if (y[r] < 0) gap -= trns_finite(l.rup[r]) ? y[r] * l.rup[r] : -COIN_DBL_MAX;
  }
  for (int j = 0; j < m.ncols; ++j) {
    double d = 0;
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) d += m.value[k] * y[m.index[k]];
    if (std::fabs(d) < 1e-12) continue;
    double b = d > 0 ? l.cup[j] : l.clo[j];
    gap += trns_finite(b) ? d * b : COIN_DBL_MAX;
  }
  return gap;
}

static int trns_dual_ray(TRNSprob p, double *ray, int *found) {
  const TrnsMatrix &m = p->m;
  TrnsLimits l;
  trns_limits_of(m, &l);
  for (int j = 0; j < m.ncols; ++j)
    if (l.clo[j] > l.cup[j]) return 0;  /* the bounds alone are inconsistent */
  TrnsElastic e;
  if (trns_elastic_solve(p, m, l, false, &e))
    return trns_fail(p, TRNS_ERR_SOLVER, "dual ray: the LP solver failed");
  if (e.total <= trns_feastol(p) || trns_farkas_gap(m, l, e.rowmult) >= 0) return 0;
  if (ray && m.nrows) memcpy(ray, e.rowmult.data(), m.nrows * sizeof(double));
  *found = 1;
  return 0;
}

static int trns_ray_check(TRNSprob p, int *found) {
  if (!found) return trns_fail(p, TRNS_ERR_ARG, "null found flag");
  *found = 0;
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  if (!p->m.qval.empty())
    return trns_fail(p, TRNS_ERR_UNSUPPORTED, "rays of quadratic problems are not available");
  return 0;
}

extern "C" TRNS_API int TRNSgetprimalray(TRNSprob p, double *ray, int *found) {
  TRNS_CHECK(p);
  if (int rc = trns_ray_check(p, found)) return rc;
  if (p->lpstatus != TRNS_LP_UNBOUNDED) {
    trns_ok(p);
    return 0;
  }
  return trns_guard(p, [&] { return trns_primal_ray(p, ray, found); });
}

extern "C" TRNS_API int TRNSgetdualray(TRNSprob p, double *ray, int *found) {
  TRNS_CHECK(p);
  if (int rc = trns_ray_check(p, found)) return rc;
  return trns_guard(p, [&] { return trns_dual_ray(p, ray, found); });
}
