/* trns_dualranges.cpp: estimates of the range of a row's dual value at
 * the current optimum. The optimal value is piecewise linear in a row's
 * limit; its slopes just below and just above the current limit bound
 * the dual values that optimal bases can give the row (they differ at a
 * degenerate optimum). Each slope is the row's dual after moving the
 * limit the row is held at (the upper limit when it sits at neither) by
 * a small step and re-solving from the current basis within the
 * iteration limit, on a copy: the problem is unchanged. lo gets the
 * smaller slope, hi the larger; free rows get 0. */
#include "trns_analysis.h"

#include "ClpSimplex.hpp"

#include <cmath>

/* Moves the row's held limit (both limits of an equality) by h. */
static void trns_shift_row(ClpSimplex &lp, int r, double act, double h) {
  double lo = lp.rowLower()[r], up = lp.rowUpper()[r];
  bool eq = trns_finite(lo) && lo == up;
  bool atlo = trns_finite(lo) && (!trns_finite(up) || std::fabs(act - lo) < std::fabs(act - up));
  if (eq) lp.setRowBounds(r, lo + h, up + h);
  else if (atlo) lp.setRowLower(r, lo + h);
  else lp.setRowUpper(r, up + h);
}

static double trns_slope(const TRNSprob p, int r, double act, double h, int itlim) {
  ClpSimplex lp(*p->lp);
  lp.setLogLevel(0);
  if (itlim > 0) lp.setMaximumIterations(itlim);
  trns_shift_row(lp, r, act, h);
  lp.dual(0);
  if (lp.status() != 0 && lp.status() != 3) return 0;
  return lp.dualRowSolution()[r];
}

static void trns_row_dual_range(TRNSprob p, int r, int itlim, double *lo, double *hi) {
  double rlo, rup;
  trns_row_bounds(p->m, r, &rlo, &rup);
  if (!trns_finite(rlo) && !trns_finite(rup)) {
    *lo = *hi = 0;
    return;
  }
  double act = p->lp->primalRowSolution()[r];
  double h = 1e-5 * (1 + std::fabs(act));
  double down = trns_slope(p, r, act, -h, itlim), up = trns_slope(p, r, act, h, itlim);
  *lo = down < up ? down : up;
  *hi = down < up ? up : down;
}

extern "C" TRNS_API int TRNSestimaterowdualranges(TRNSprob p, int n, const int *rows,
                                                  int itlim, double *lo, double *hi) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  if (n < 0 || (n > 0 && (!rows || !lo || !hi)))
    return trns_fail(p, TRNS_ERR_ARG, "dual range estimates: missing argument");
  if (p->lpstatus != TRNS_LP_OPTIMAL || !p->haveBasis)
    return trns_fail(p, TRNS_ERR_NOSOL, "dual range estimates need an optimal LP basis");
  if (!p->m.qval.empty())
    return trns_fail(p, TRNS_ERR_UNSUPPORTED, "dual range estimates of quadratic problems");
  if (trns_qcqp_loaded(p))
    return trns_fail(p, TRNS_ERR_UNSUPPORTED,
                     "dual range estimates of quadratically constrained problems");
  for (int k = 0; k < n; ++k)
    if (rows[k] < 0 || rows[k] >= p->m.nrows)
      return trns_fail(p, TRNS_ERR_INDEX, "row %d out of range", rows[k]);
  return trns_guard(p, [&] {
    for (int k = 0; k < n; ++k) trns_row_dual_range(p, rows[k], itlim, &lo[k], &hi[k]);
    return 0;
  });
}
