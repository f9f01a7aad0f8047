/* trns_change.cpp: changes to a loaded problem (objective coefficients and
 * constant, sense, column bounds) and reading the matrix back by ranges.
 * Changes go both into the problem's own matrix and into the LP solver,
 * which keeps its basis, so that a re-solve starts warm. Any change makes
 * the previous results stale. */
#include "trns_ext.h"

#include "ClpSimplex.hpp"
#include "CoinFinite.hpp"

#include <cmath>
#include <cstring>

static int trns_need_loaded(TRNSprob p) {
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  return 0;
}

static int trns_range(TRNSprob p, int first, int last, int count,
                      const void *out) {
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (!out) return trns_fail(p, TRNS_ERR_ARG, "null result array");
  if (first < 0 || last >= count || first > last + 1)
    return trns_fail(p, TRNS_ERR_INDEX, "range %d..%d outside 0..%d", first, last,
                     count - 1);
  return 0;
}

static void trns_results_stale(TRNSprob p) {
  p->lpstatus = TRNS_LP_UNSTARTED;
  p->mipstatus = TRNS_MIP_NOT_LOADED;
  p->lpsolAvail = p->mipsolAvail = false;
}

extern "C" TRNS_API int TRNSchgobj(TRNSprob p, int n, const int *cols,
                                   const double *vals) {
  TRNS_CHECK(p);
  if (int rc = trns_need_loaded(p)) return rc;
  if (n < 0 || (n > 0 && (!cols || !vals)))
    return trns_fail(p, TRNS_ERR_ARG, "invalid objective change");
  for (int k = 0; k < n; ++k) {
    if (cols[k] < -1 || cols[k] >= p->m.ncols)
      return trns_fail(p, TRNS_ERR_INDEX, "column %d out of range", cols[k]);
    if (!std::isfinite(vals[k]) || std::fabs(vals[k]) >= TRNS_INF)
      return trns_fail(p, TRNS_ERR_ARG, "objective coefficient out of range");
  }
  if (int rc = trns_revise_allow(p, TRNS_FN_CHGOBJ)) return rc;
  return trns_guard(p, [&] {
    for (int k = 0; k < n; ++k) {
      if (cols[k] == -1) {
        p->m.objrhs = vals[k];
      } else {
        p->m.obj[cols[k]] = vals[k];
        p->lp->setObjectiveCoefficient(cols[k], vals[k]);
      }
    }
    trns_results_stale(p);
    return 0;
  });
}

extern "C" TRNS_API int TRNSchgobjsense(TRNSprob p, int sense) {
  TRNS_CHECK(p);
  if (sense != 1 && sense != -1)
    return trns_fail(p, TRNS_ERR_ARG, "objective sense must be 1 or -1");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  if (int rc = trns_revise_allow(p, TRNS_FN_CHGOBJSENSE)) return rc;
  return trns_guard(p, [&] {
    if (p->sense != sense) trns_results_stale(p);
    p->sense = sense;
    p->lp->setOptimizationDirection(sense);
    return 0;
  });
}

extern "C" TRNS_API int TRNSchgbounds(TRNSprob p, int n, const int *cols,
                                      const char *type, const double *vals) {
  TRNS_CHECK(p);
  if (int rc = trns_need_loaded(p)) return rc;
  if (n < 0 || (n > 0 && (!cols || !type || !vals)))
    return trns_fail(p, TRNS_ERR_ARG, "invalid bound change");
  for (int k = 0; k < n; ++k) {
    if (cols[k] < 0 || cols[k] >= p->m.ncols)
      return trns_fail(p, TRNS_ERR_INDEX, "column %d out of range", cols[k]);
    if (type[k] != 'L' && type[k] != 'U' && type[k] != 'B')
      return trns_fail(p, TRNS_ERR_ARG, "invalid bound type '%c'", type[k]);
    if (std::isnan(vals[k]) || (type[k] == 'L' && vals[k] >= TRNS_INF) ||
        (type[k] == 'U' && vals[k] <= -TRNS_INF) || (type[k] == 'B' && std::fabs(vals[k]) >= TRNS_INF))
      return trns_fail(p, TRNS_ERR_ARG, "bound out of range");
  }
  if (int rc = trns_revise_allow(p, TRNS_FN_CHGBOUNDS)) return rc;
  return trns_guard(p, [&] {
    for (int k = 0; k < n; ++k) {
      int j = cols[k];
      double v = vals[k];
      double cv = v >= TRNS_INF ? COIN_DBL_MAX : v <= -TRNS_INF ? -COIN_DBL_MAX : v;
      if (type[k] != 'U') {
        p->m.lb[j] = v;
        p->lp->setColumnLower(j, cv);
      }
      if (type[k] != 'L') {
        p->m.ub[j] = v;
        p->lp->setColumnUpper(j, cv);
      }
    }
    trns_results_stale(p);
    return 0;
  });
}

static int trns_copy_range(TRNSprob p, double *out, const std::vector<double> &v,
                           int first, int last, int count) {
  if (int rc = trns_range(p, first, last, count, out)) return rc;
  for (int k = first; k <= last; ++k) out[k - first] = v[k];
  return 0;
}

extern "C" TRNS_API int TRNSgetlb(TRNSprob p, double *lb, int first, int last) {
  TRNS_CHECK(p);
  return trns_copy_range(p, lb, p->m.lb, first, last, p->m.ncols);
}

extern "C" TRNS_API int TRNSgetub(TRNSprob p, double *ub, int first, int last) {
  TRNS_CHECK(p);
  return trns_copy_range(p, ub, p->m.ub, first, last, p->m.ncols);
}

extern "C" TRNS_API int TRNSgetobj(TRNSprob p, double *obj, int first, int last) {
  TRNS_CHECK(p);
  return trns_copy_range(p, obj, p->m.obj, first, last, p->m.ncols);
}

extern "C" TRNS_API int TRNSgetrhs(TRNSprob p, double *rhs, int first, int last) {
  TRNS_CHECK(p);
  return trns_copy_range(p, rhs, p->m.rhs, first, last, p->m.nrows);
}

extern "C" TRNS_API int TRNSgetrhsrange(TRNSprob p, double *range, int first,
                                        int last) {
  TRNS_CHECK(p);
  if (int rc = trns_range(p, first, last, p->m.nrows, range)) return rc;
  for (int k = first; k <= last; ++k)
    range[k - first] = p->m.rowtype[k] == 'R' ? p->m.range[k] : TRNS_INF;
  return 0;
}

extern "C" TRNS_API int TRNSgetrowtype(TRNSprob p, char *type, int first,
                                       int last) {
  TRNS_CHECK(p);
  if (int rc = trns_range(p, first, last, p->m.nrows, type)) return rc;
  if (last >= first) memcpy(type, &p->m.rowtype[first], last - first + 1);
  return 0;
}

extern "C" TRNS_API int TRNSgetcoltype(TRNSprob p, char *type, int first,
                                       int last) {
  TRNS_CHECK(p);
  if (int rc = trns_range(p, first, last, p->m.ncols, type)) return rc;
  if (last >= first) memcpy(type, &p->m.coltype[first], last - first + 1);
  return 0;
}
