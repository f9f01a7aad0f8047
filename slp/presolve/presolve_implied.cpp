/* presolve_implied.cpp: implied bounds from the linear core. The core is a
 * copy of the optimizer problem without the rows that carry SLP
 * coefficients (made free) and without objective; solved once with a zero
 * objective, it shows which columns sit at a bound and which inequality
 * rows are tight. In applying mode those columns are fixed and those rows
 * become equalities in the problem's own optimizer problem; in query mode
 * they are only marked.
 * Optimizer calls go through slp_trns, which counts every failure. */
#include "presolve.h"

#include "../coef/coef.h"

#include <cmath>
#include <vector>

namespace {

struct core_run {
  TSLPprob p;
  TRNSprob own, core;
  int *colmarks, *rowmarks;
  int apply;
  int rows = 0, cols = 0, count = 0;
};

/* steps 2..4: free coefficient rows, no objective, solve controls */
int prepare(core_run &r) {
  TSLPprob p = r.p;
  slp_coef *cf = slp_coefs(p);
  for (int k = 1; cf && k <= slp_ncoefs(p); ++k) {
    if (cf[k].row < 1) continue;
    char n = 'N';
    int row = cf[k].row - 1;
    if (int rc = slp_trns(p, TRNSchgrowtype(r.core, 1, &row, &n))) return rc;
  }
  for (int j = 0; j < r.cols; ++j) {
    double z = 0;
    if (int rc = slp_trns(p, TRNSchgobj(r.core, 1, &j, &z))) return rc;
  }
  if (int rc = slp_trns(p, TRNSdelqmatrix(r.core, -1))) return rc;
  slp_trns(p, TRNSsetintcontrol(r.core, 8011, 0));
  slp_trns(p, TRNSsetintcontrol(r.core, 8044, 0));
  slp_trns(p, TRNSsetintcontrol(r.core, 8035, 0));
  slp_trns(p, TRNSsetdblcontrol(r.core, 4560, 0.75));
  slp_trns(p, TRNSsetdblcontrol(r.core, 4529, 0.75));
  return 0;
}

int columns(core_run &r, const double *x, const double *dj, double tol, int log) {
  TSLPprob p = r.p;
  for (int j = 1; j <= r.cols; ++j) {
    int c = j - 1;
    double lb = 0, ub = 0;
    if (int rc = slp_trns(p, TRNSgetlb(r.core, &lb, c, c))) return rc;
    if (int rc = slp_trns(p, TRNSgetub(r.core, &ub, c, c))) return rc;
    if (lb == ub) {
      if (r.colmarks) r.colmarks[c] = -1;
      continue;
    }
    if (r.colmarks) r.colmarks[c] = 0;
    double dl = std::fabs(lb - x[j]), du = std::fabs(ub - x[j]), d = std::fabs(dj[j]);
    bool held = dl < tol || du < tol || d > dl || d > du;
    if (!held) continue;
    bool at_lower = du > dl;
    if (log > 3)
      ts_printf(p, at_lower ? "1LP implied lower bound on %s" : "1LP implied upper bound on %s",
                slp_colname(p, j));
    if (r.colmarks) r.colmarks[c] = at_lower ? -1 : 1;
    if (r.apply) {
      char t = 'B';
      double v = at_lower ? lb : ub;
      if (int rc = slp_trns(p, TRNSchgbounds(r.own, 1, &c, &t, &v))) return rc;
    }
    ++r.count;
  }
  return 0;
}

int rows(core_run &r, const double *rs, const double *mv, double tol, int log) {
  TSLPprob p = r.p;
  for (int i = 1; i <= r.rows; ++i) {
    int k = i - 1;
    if (r.rowmarks) r.rowmarks[k] = 0;
    double range = 0, rhs = 0;
    char type = 0;
    if (int rc = slp_trns(p, TRNSgetrhsrange(r.core, &range, k, k))) return rc;
    /* range rows are skipped; this optimizer gives the range of every
     * other row as infinite, which is no range */
    if (range > 0 && range < SLP_PRESOLVE_INF) continue;
    if (int rc = slp_trns(p, TRNSgetrowtype(r.core, &type, k, k))) return rc;
    if (type == 'E' || type == 'N') continue;
    if (int rc = slp_trns(p, TRNSgetrhs(r.core, &rhs, k, k))) return rc;
    /* the optimizer's row array is the slack rhs - activity, so the
     * distance of the activity from the right-hand side is its size */
    double activity = rhs - rs[i];
    double d = std::fabs(rhs - activity);
    if (!(d < tol || std::fabs(mv[i]) > d)) continue;
    if (log > 3) ts_printf(p, "1LP implied equality for %s", slp_rowname(p, i));
    if (r.rowmarks) r.rowmarks[k] = 1;
    if (!r.apply) continue;
    /* every point of the core holds the row tight: it becomes an equality
     * of the problem, as the fixed columns become fixed */
    char e = 'E';
    if (int rc = slp_trns(p, TRNSchgrowtype(r.own, 1, &k, &e))) return rc;
    ++r.count;
  }
  return 0;
}

int analyse(core_run &r) {
  TSLPprob p = r.p;
  if (int rc = slp_trns(p, TRNScopyprob(r.core, r.own, "core"))) return rc;
  if (int rc = slp_trns(p, TRNSgetintattrib(r.core, 1001, &r.rows))) return rc;
  if (int rc = slp_trns(p, TRNSgetintattrib(r.core, 1018, &r.cols))) return rc;
  if (int rc = prepare(r)) return rc;
  if (int rc = slp_trns(p, TRNSlpoptimize(r.core, "b"))) return rc;
  int status = 0;
  if (int rc = slp_trns(p, TRNSgetintattrib(r.core, 1010, &status))) return rc;
  if (status != 1) return 0;
  int log = slp_ic(p, TSLP_LOG);
  double tol = 0;
  if (int rc = slp_trns(p, TRNSgetdblcontrol(r.own, 7003, &tol))) return rc;
  if (int rc = slp_sync_dimensions(p)) return rc;
  if (slp_grow_to(p, D_COLS, (unsigned)r.cols + 2) || slp_grow_to(p, D_ROWS, (unsigned)r.rows + 2)) {
    slp_report(p, 12005);
    return -1;
  }
  double *x = slp_items<double>(p, A_CSOL), *dj = slp_items<double>(p, A_CDJ);
  double *rs = slp_items<double>(p, A_RSOL), *mv = slp_items<double>(p, A_RMV);
  if (!x || !dj || !rs || !mv) {
    slp_report(p, 12005);
    return -1;
  }
  if (int rc = slp_trns(p, TRNSgetlpsol(r.core, x + 1, rs + 1, mv + 1, dj + 1))) return rc;
  if (int rc = columns(r, x, dj, tol, log)) return rc;
  if (int rc = rows(r, rs, mv, tol, log)) return rc;
  if (r.apply && r.count > 0 && log != 0)
    ts_printf(p, "1Fixed %i variables/constraints forced to bound by the linear core", r.count);
  return 0;
}

}  // namespace

int slp_presolve_implied_bounds(TSLPprob p, int *colmarks, int *rowmarks, int apply) {
  if (int rc = slp_check_problem(p)) return rc;
  core_run r{p, (TRNSprob)p->trns, nullptr, colmarks, rowmarks, apply};
  if (!r.own) return SLP_ERR_CHECK;
  if (int rc = slp_trns(p, TRNScreateprob(&r.core))) return rc;
  if (apply) slp_begin_change(p);
  int arc = analyse(r);   /* failures are counted; the copy goes in every case */
  if (apply) slp_end_change(p);
  int rc = slp_trns(p, TRNSdestroyprob(r.core));
  if (arc == -1) return -1;   /* an allocation failure of the library's own arrays */
  return rc;
}

int slp_getimpliedfixed(TSLPprob p, int *colmarks, int *rowmarks) {
  return slp_presolve_implied_bounds(p, colmarks, rowmarks, 0);
}

extern "C" TSLP_API int TSLPgetimpliedfixed(TSLPprob p, int *lower, int *upper) {
  SLP_WRAP(slp_getimpliedfixed(p, lower, upper));
}
