/* trns_barsol.cpp: what a caller of the LP solve needs around the barrier:
 * the iterate the last barrier run ended with (kept also when crossover
 * followed, or when the barrier stopped short), loading a solution of the
 * caller's as the LP solution, the LP status set by the caller, and
 * rescaling before the next solve. */
#include "trns_internal.h"
#include "trns_revise.h"

#include "ClpSimplex.hpp"

#include <cmath>
#include <cstring>

static bool trns_all_finite(const std::vector<double> &v) {
  for (double d : v)
    if (!std::isfinite(d)) return false;
  return true;
}

/* Called right after a barrier run: CLP leaves the point it ended with in
 * the model (after crossover, the vertex crossover reached). */
void trns_keep_barrier_iterate(TRNSprob p, int iterations) {
  ClpSimplex *lp = p->lp;
  int n = p->m.ncols, m = p->m.nrows;
  p->bariter = iterations;
  p->barx.assign(lp->primalColumnSolution(), lp->primalColumnSolution() + n);
  p->bardj.assign(lp->dualColumnSolution(), lp->dualColumnSolution() + n);
  p->bardual.assign(lp->dualRowSolution(), lp->dualRowSolution() + m);
  p->barslack.resize(m);
  trns_row_slacks(p, lp->primalRowSolution(), p->barslack.data());
  p->barAvail = n > 0 && trns_all_finite(p->barx) && trns_all_finite(p->barslack);
}

int trns_set_lpstatus(TRNSprob p, int value) {
  if (value < TRNS_LP_OPTIMAL || value > TRNS_LP_NONCONVEX)
    return trns_fail(p, TRNS_ERR_ARG, "LP status %d out of range", value);
  p->lpstatus = value;
  if (value == TRNS_LP_OPTIMAL && (int)p->lpx.size() == p->m.ncols) {
    p->lpsolAvail = true;
    p->lpobj = trns_objective_of(p, p->lpx.data());
  }
  return 0;
}

extern "C" TRNS_API int TRNSgetlastbarsol(TRNSprob p, double *x, double *slack, double *dual,
                                          double *dj, int *status) {
  TRNS_CHECK(p);
  if (!status) return trns_fail(p, TRNS_ERR_ARG, "null status pointer");
  *status = 0;
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (!p->barAvail || (int)p->barx.size() != p->m.ncols ||
      (int)p->barslack.size() != p->m.nrows)
    return 0;
  int n = p->m.ncols, m = p->m.nrows;
  if (x && n) memcpy(x, p->barx.data(), n * sizeof(double));
  if (dj && n) memcpy(dj, p->bardj.data(), n * sizeof(double));
  if (slack && m) memcpy(slack, p->barslack.data(), m * sizeof(double));
  if (dual && m) memcpy(dual, p->bardual.data(), m * sizeof(double));
  *status = 1;
  return 0;
}

extern "C" TRNS_API int TRNSloadlpsol(TRNSprob p, const double *x, const double *slack,
                                      const double *dual, const double *dj, int *status) {
  TRNS_CHECK(p);
  if (!status) return trns_fail(p, TRNS_ERR_ARG, "null status pointer");
  *status = 1;
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  if (!x) return 0;
  return trns_guard(p, [&] {
    int n = p->m.ncols, m = p->m.nrows;
    p->lpx.assign(x, x + n);
    p->lpdj.assign(n, 0.0);
    if (dj) p->lpdj.assign(dj, dj + n);
    p->lpdual.assign(m, 0.0);
    if (dual) p->lpdual.assign(dual, dual + m);
    p->lpslack.assign(m, 0.0);
    if (slack) {
      p->lpslack.assign(slack, slack + m);
    } else {
      std::vector<double> act(m, 0.0);
      for (int j = 0; j < n; ++j)
        for (int k = p->m.start[j]; k < p->m.start[j + 1]; ++k)
          act[p->m.index[k]] += p->m.value[k] * x[j];
      trns_row_slacks(p, act.data(), p->lpslack.data());
    }
    p->lpobj = trns_objective_of(p, p->lpx.data());
    p->lpsolAvail = true;
    p->haveBasis = false;  /* an interior point is no basis to start from */
    *status = 0;
    return 0;
  });
}

extern "C" TRNS_API int TRNSscale(TRNSprob p, const int *rowscale, const int *colscale) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (rowscale || colscale)
    return trns_fail(p, TRNS_ERR_UNSUPPORTED, "explicit scale factors are not supported");
  return trns_guard(p, [&] {
    p->lp->scaling(trns_ictl(p, 8010) ? 3 : 0);
    return 0;
  });
}
