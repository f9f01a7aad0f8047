/* solve_best.cpp: what the loop does beyond the convergence tests. In
 * every iteration the point is rated by its merit triple (sum of
 * infeasibilities, relative sum, net objective) and the best point seen
 * is kept. When the iterations have ended, the solution is held against
 * the relative validation target and the first-order target, variables
 * converged only on extended criteria may be clamped (each of these may
 * resume the iterations), the best point is reported (and its attributes
 * written back when it is not the last), and the status word is
 * completed. */
#include "solve.h"
#include "finish.h"
#include "validate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

enum {
  BS_VALIDATIONCOUNT = 12029, BS_VALIDATIONINDEX_A = 12167, BS_VALIDATIONINDEX_R = 12168,
  BS_VALIDATIONINDEX_K = 12718, BS_ERRORTOL_A = 12116, BS_ERRORCOST = 12113,
  BS_ERRORMAXCOST = 12114, BS_ERRORCOSTFACTOR = 12140, BS_CTOL = 12124, BS_ATOL_A = 12125,
  BS_ATOL_R = 12126, BS_CLAMPTOL_A = 12186, BS_CLAMPTOL_R = 12187, BS_CLAMPSHRINK = 12188,
  BS_VTARGET_R = 12209, BS_VTARGET_K = 12210, BS_VFACTOR = 12211, BS_FILTER = 12387,
  BS_VTARGET_K_LIMIT = 12404, BS_CONVERGENCEOPS = 12377, BS_UCCONSTRAINED = 12021,
  BS_UNCONVERGED = 12003, BS_SBXCONVERGED = 12004
};

/* record action bits set here */
enum { BA_CLAMPED = 0x100, BA_DRCOLS = 0x200, BA_TARGET_R = 0x400, BA_TARGET_K = 0x800,
       BA_KKT_FAILED = 0x1000 };

static TRNSprob opt_of(TSLPprob p) { return (TRNSprob)p->trns; }
static bool node_problem(TSLPprob p) { return slp_ia(p, TSLP_STATE) & 0x100; }
/* a double of the control block (below 12700) or of the attribute block */
static double &da(TSLPprob p, int code) { return code >= SLP_DA0 ? p->da[code - SLP_DA0] : slp_dc(p, code); }

/* The merit triple at the current point, with the record's figures. */
static int merit(TSLPprob p, slp_iterlog_entry *e, double *s, double *r, double *n) {
  double maxabs = 0;
  int maxrow = 0;
  if (int rc = slp_linesearch_evaluate_merit(p, 0, s, r, &maxabs, &maxrow, n, nullptr, nullptr,
                                             nullptr, nullptr))
    return rc;
  if (e) {
    e->nlpnetobj = *n;
    e->suminf = *s;
    e->maxviol = maxabs;
    e->violrow = maxrow;
    e->validA = da(p, BS_VALIDATIONINDEX_A);
    e->validR = da(p, BS_VALIDATIONINDEX_R);
    e->numinf = slp_ia(p, BS_VALIDATIONCOUNT);
  }
  return 0;
}

/* Whether the optimizer holds a solution: LP status 1, or MIP status 4 or 6. */
static bool optimizer_solution(TSLPprob p) {
  int lp = 0, mip = 0;
  slp_counted_TRNSgetintattrib(p, opt_of(p), SV_A_LPSTATUS, &lp);
  slp_counted_TRNSgetintattrib(p, opt_of(p), 1011, &mip);
  return lp == 1 || mip == 4 || mip == 6;
}

/* The current solution into the best-merit arrays. */
static void keep_vectors(TSLPprob p) {
  int n = slp_ncols(p), m = slp_nrows(p);
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  double *xs = slp_items<double>(p, A_CSOLM), *dj = slp_items<double>(p, A_CDJM);
  double *rs = slp_items<double>(p, A_RSOLM), *mv = slp_items<double>(p, A_RMVM);
  const double *cdj = slp_items<double>(p, A_CDJ), *rsol = slp_items<double>(p, A_RSOL);
  const double *rmv = slp_items<double>(p, A_RMV);
  for (int j = 1; c && j <= n; ++j) {
    if (xs) xs[j] = c[j].value;
    if (dj && cdj) dj[j] = cdj[j];
  }
  for (int i = 1; i <= m; ++i) {
    if (rs && rsol) rs[i] = rsol[i];
    if (mv && rmv) mv[i] = rmv[i];
  }
}

int slp_best_in_iteration(TSLPprob p, slp_loop *Lp) {
  slp_loop &L = *Lp;
  slp_iterlog_entry *e = slp_loop_record(p, L.k);
  if (!slp_ia(p, SV_HAVESOLUTION) && !(slp_ia(p, TSLP_STATE) & 0x800000)) {
    if (slp_ia(p, BS_UNCONVERGED) < 0) slp_ia(p, BS_UNCONVERGED) = 1;
    return SLP_STAGE_GO;
  }
  if (slp_dc(p, SV_DRCOLTOL) > 0 || p->cb[SV_CB_DRCOL].fn) {
    int changed = 0;
    if ((L.result = slp_cascade_fix_dr_columns(p, &changed))) return SLP_STAGE_EXIT;
    if (changed && e) e->action |= BA_DRCOLS;
  }
  bool filter = slp_ic(p, BS_FILTER) & 0x1;
  if (!(slp_ic(p, SV_ANALYZE) & 0x8) && !filter) return SLP_STAGE_GO;
  double s = 0, r = 0, n = 0;
  if ((L.result = merit(p, e, &s, &r, &n))) return SLP_STAGE_EXIT;
  if (!filter || !optimizer_solution(p)) return SLP_STAGE_GO;
  if (slp_ia(p, SV_KEEPBESTITER) != 0 &&
      !slp_merit_accepts(p, da(p, SV_KEEPBESTSUMINF), da(p, SV_KEEPBESTRELSUMINF),
                         da(p, SV_KEEPBESTNETOBJ), s, r, n))
    return SLP_STAGE_GO;
  keep_vectors(p);
  da(p, SV_KEEPBESTSUMINF) = s;
  da(p, SV_KEEPBESTRELSUMINF) = r;
  da(p, SV_KEEPBESTNETOBJ) = n;
  slp_ia(p, SV_KEEPBESTITER) = L.k;
  slp_save_settings(p, &L.best_settings);
  return SLP_STAGE_GO;
}

/* The validation figures at the current point into record k. */
static int validate_now(TSLPprob p, slp_iterlog_entry *e) {
  double s = 0, r = 0, n = 0, maxabs = 0;
  int maxrow = 0;
  int rc = slp_linesearch_evaluate_merit(p, 0, &s, &r, &maxabs, &maxrow, &n, nullptr, nullptr,
                                         nullptr, nullptr);
  if (e) {
    e->validA = da(p, BS_VALIDATIONINDEX_A);
    e->validR = da(p, BS_VALIDATIONINDEX_R);
  }
  return rc;
}

static bool has(const slp_iterlog_entry *e, int bit) { return e && (e->action & bit); }

/* The relative validation target: 1 resume, 0 go on to the first-order
 * target, -1 a failure (L.result). */
static int target_r(TSLPprob p, slp_loop &L, slp_iterlog_entry *e) {
  double tR = slp_dc(p, BS_VTARGET_R);
  if ((L.result = validate_now(p, e))) return -1;
  ++slp_ia(p, SV_VTARGET_R);
  double v = da(p, BS_VALIDATIONINDEX_R);
  if (v <= tR) return 0;
  slp_iterlog_entry *prev = slp_loop_record(p, L.k - 1);
  double factor = 1 - slp_dc(p, BS_VFACTOR);
  double errc = std::fabs(slp_dc(p, TSLP_ERRORCOSTS)), obj = std::fabs(slp_dc(p, TSLP_OBJVAL));
  double &cost = slp_solve_da(p, TSLP_CURRENTERRORCOST);
  bool raise = errc >= slp_dc(p, BS_ERRORTOL_A) && slp_dc(p, BS_ERRORCOSTFACTOR) > 1;
  if (raise && L.k > 1 && has(prev, BA_TARGET_R) && (prev->validR < 0 || prev->validR >= factor * v) &&
      (obj <= errc || obj <= cost))
    raise = false;
  if (raise && errc > std::fabs(tR * slp_dc(p, TSLP_OBJVAL))) {
    double old = cost;
    cost = std::min(slp_dc(p, BS_ERRORMAXCOST),
                    std::max(cost, slp_dc(p, BS_ERRORCOST)) * slp_dc(p, BS_ERRORCOSTFACTOR));
    if (cost > 1.0001 * old) L.pen.growth = 2;
    if (cost < slp_dc(p, BS_ERRORMAXCOST)) {
      if (e) e->action |= BA_TARGET_R;
      return 1;
    }
  }
  int m = slp_ia(p, BS_UNCONVERGED) + slp_ia(p, BS_SBXCONVERGED);
  if (m >= 1) {
    if (L.k == 1 || !has(prev, BA_TARGET_R) || factor * prev->validR > v) {
      if (e) e->action |= BA_TARGET_R;
      return 1;
    }
    return 0;
  }
  if (!(tR > 0)) return 0;
  /* Tighten the tolerances in force (the working record: entries 0, 1, 2
   * are CTOL, ATOL_A, ATOL_R), not the controls, which keep the user's
   * setting: a control left at its default (negative, "derived") would
   * otherwise never be tightened. */
  double *w = p->wtol;
  double ctol = w[0], aa = w[1], ar = w[2];
  if (ctol > tR) w[0] = std::max(ctol / 10, tR);
  else if (aa <= tR && ar <= tR) return 0;
  if (aa > tR) w[1] = std::max(aa / 10, tR);
  if (ar > tR) w[2] = std::max(ar / 10, tR);
  if (e) e->action |= BA_TARGET_R;
  return 1;
}

/* The first-order target: 1 resume, 0 go on, -1 a failure. */
static int target_k(TSLPprob p, slp_loop &L, slp_iterlog_entry *e) {
  TRNSprob o = opt_of(p);
  double tK = slp_dc(p, BS_VTARGET_K);
  int a = 0, g = 0;
  if ((L.result = slp_counted_TRNSgetintattrib(p, o, SV_A_LPITER, &a))) return -1;
  if ((L.result = slp_counted_TRNSgetintcontrol(p, o, SV_O_LPITERLIMIT, &g))) return -1;
  double cap = a * 0.1 + (slp_nrows(p) + slp_ncols(p)) * 0.1 + 1000;
  if ((L.result = slp_counted_TRNSsetintcontrol(p, o, SV_O_LPITERLIMIT, (int)std::min((double)g, cap))))
    return -1;
  int result = 0;
  slp_profile_start(p, 134, 1);
  int rc = slp_solve_route.kkt_validate(p, 1, 2, 0, 0.0, 0, &result);
  slp_profile_stop(p, 134, 1);
  int back = slp_counted_TRNSsetintcontrol(p, o, SV_O_LPITERLIMIT, g);
  if ((L.result = rc ? rc : back)) return -1;
  if (result != 1) {
    if (e) e->action |= BA_KKT_FAILED;
    return 0;
  }
  double &w = da(p, BS_VALIDATIONINDEX_K);
  w /= std::max(1.0, std::fabs(tK * slp_dc(p, TSLP_OBJVAL)));
  ++slp_ia(p, SV_VTARGET_K);
  if (e) e->kkt = w;
  if (w > tK) {
    slp_iterlog_entry *prev = slp_loop_record(p, L.k - 1);
    if (L.k == 1 || !has(prev, BA_TARGET_K) || w < (1 - slp_dc(p, BS_VFACTOR)) * prev->kkt) {
      if (e) e->action |= BA_TARGET_K;
      return 1;
    }
  }
  return 0;
}

/* Clamping of variables converged on extended criteria against their
 * step bounds: 1 resume, 0 none, -1 a failure. */
static int clamping(TSLPprob p, slp_loop &L, slp_iterlog_entry *e) {
  int alg = slp_ic(p, SV_ALGORITHM);
  if (!(alg & 0x18000) || !e || e->lpstatus != 1 || (L.status & (0x10 | 0x200))) return 0;
  double ta = slp_dc(p, BS_CLAMPTOL_A), tr = slp_dc(p, BS_CLAMPTOL_R);
  if (ta > 0 || tr > 0) {
    if ((L.result = validate_now(p, e))) return -1;
    if (da(p, BS_VALIDATIONINDEX_A) < ta && da(p, BS_VALIDATIONINDEX_R) < tr) return 0;
  }
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  double shrink = slp_dc(p, BS_CLAMPSHRINK);
  int count = 0;
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i) {
    bool cand = alg & 0x10000;
    int d = v[i].deltacol;
    if (!cand && d >= 1 && d <= slp_ncols(p) && c && (v[i].flags & 0x20000))
      cand = std::fabs(c[d].value) > 0.99 * v[i].csb;
    if (!cand || ((unsigned)v[i].flags & 0x80000000u) || v[i].converged < 4 || v[i].converged > 9)
      continue;
    ++count;
    if (v[i].csb != 0 && v[i].csb != 1e20) v[i].csb *= shrink;
  }
  if (!count) return 0;
  if (slp_ic(p, TSLP_LOG) >= 1) ts_printf(p, "1Clamping %i variables converged in extended cryteria", count);
  L.status |= 0x1000000;
  e->action |= BA_CLAMPED;
  return 1;
}

/* The solve's own first-order evidence against a claim of convergence:
 * the last first-order check of this solve found a KKT violation above a
 * hundredth of the objective's scale, max(1, |objective|). The first-order
 * target itself is far tighter and is missed at genuine optima as well
 * (violations up to about 1e-4 of that scale remain when the checks stop
 * making progress), so only a gross violation counts: the point is then
 * not stationary, whatever the convergence tests said, and status bit
 * 0x2000000 makes the ending "stopped" (NLP status 6). The index as
 * stored is divided by max(1, |target x objective|); that is undone. */
static const double first_order_gross = 1e-2;

static bool first_order_grossly_violated(TSLPprob p) {
  if (node_problem(p) || slp_ia(p, SV_VTARGET_K) == 0) return false;
  double w = da(p, BS_VALIDATIONINDEX_K);
  if (!(w >= 0)) return false;   /* no value: the check did not solve */
  double obj = std::fabs(slp_dc(p, TSLP_OBJVAL));
  double raw = w * std::max(1.0, std::fabs(slp_dc(p, BS_VTARGET_K) * obj));
  return raw > first_order_gross * std::max(1.0, obj);
}

/* A point that passed the first-order check and that the status word
 * would call converged is still not a solution when the objective can
 * fall further from it by more than the tolerance below times
 * max(1, |objective|): by the objective that its infeasibility and
 * complementarity are worth at the multipliers that make it stationary
 * (large multipliers balancing a nonzero gradient where the active
 * rows' gradients become dependent), or by an actual decrease that the
 * objective's second-order model finds when nothing is active (a saddle,
 * or a minimum still far off along a flat valley). See slp/kkt. */
static const double not_minimum_share = 1e-6;

static bool point_is_not_a_minimum(TSLPprob p, unsigned status, int *rc) {
  *rc = 0;
  if (node_problem(p) || slp_ia(p, SV_VTARGET_K) == 0) return false;
  if (status & (0x4 | 0x8 | 0x10 | 0x20 | 0x200 | 0x400 | 0x400000 | 0x2000000)) return false;
  if (!slp_solve_route.kkt_descent) return false;
  double estimate = 0;
  if ((*rc = slp_solve_route.kkt_descent(p, &estimate))) return false;
  double obj = std::fabs(slp_dc(p, TSLP_OBJVAL));
  if (!(estimate > not_minimum_share * std::max(1.0, obj))) return false;
  ts_printf(p, "1The point is not known to be a minimum: the objective can still fall by %g", estimate);
  return true;
}

int slp_best_post_termination(TSLPprob p, slp_loop *Lp) {
  slp_loop &L = *Lp;
  slp_iterlog_entry *e = slp_loop_record(p, L.k);
  int ops = slp_ic(p, BS_CONVERGENCEOPS);
  bool checks = !node_problem(p) && !L.no_resume && e && e->lpstatus == 1;
  if (checks && (ops & 0x800) && slp_dc(p, BS_VTARGET_R) >= 0) {
    int v = target_r(p, L, e);
    if (v < 0) return SLP_STAGE_EXIT;
    if (v > 0) return SLP_STAGE_RESTART;
  }
  if (checks && (ops & 0x1000) && slp_dc(p, BS_VTARGET_K) >= 0 &&
      slp_ia(p, SV_VTARGET_K) <= slp_ic(p, BS_VTARGET_K_LIMIT)) {
    int v = target_k(p, L, e);
    if (v < 0) return SLP_STAGE_EXIT;
    if (v > 0) return SLP_STAGE_RESTART;
  }
  if (!L.no_resume) {
    int v = clamping(p, L, e);
    if (v < 0) return SLP_STAGE_EXIT;
    if (v > 0) return SLP_STAGE_RESTART;
  }
  if (slp_vertex_cleanup(p)) return SLP_STAGE_RESTART;
  int b = slp_ia(p, SV_KEEPBESTITER);
  if (b != 0 && (slp_ic(p, TSLP_LOG) >= 1 || !node_problem(p))) {
    if (b != L.k) {
      ts_printf(p, "1Best merit function achieved at iteration %i", b);
      L.status |= 0x800000;
      slp_restore_settings(p, &L.best_settings);
    } else {
      ts_printf(p, "1Merit function accepted final solution");
    }
  }
  if (!L.totals_done) {
    slp_pen_totals t;
    if ((L.result = slp_iteration_totals(p, &t.E, &t.P, &t.maxerr, &t.maxdelta, &t.raise)))
      return SLP_STAGE_EXIT;
    L.totals_done = true;
  }
  double now = slp_now() - slp_solve_da(p, TSLP_CLOCKSTART) - slp_solve_da(p, SV_XTIME);
  slp_dc(p, TSLP_OPTTIME) = now;
  if (e) {
    e->time = now;
    double cost = slp_solve_da(p, TSLP_CURRENTERRORCOST);
    e->errorsum = cost != 0 ? std::fabs(slp_solve_da(p, PEN_ERRORTOTAL)) / cost : 0;
    e->errorcost = slp_dc(p, TSLP_ERRORCOSTS);
    e->unconverged = slp_ia(p, BS_UNCONVERGED);
    e->extended = slp_ia(p, BS_SBXCONVERGED);
  }
  L.status |= slp_ia(p, BS_UCCONSTRAINED) == 0 ? 0x1000u : 0x800u;
  for (int j = 1; j <= L.k; ++j) {
    const slp_iterlog_entry *r = slp_loop_record(p, j);
    if (!r) continue;
    if (r->action & 0x1) L.status |= 0x80000;
    if (r->action & 0x2) L.status |= 0x100000;
    if (r->action & 0x4) L.status |= 0x200000;
  }
  if (first_order_grossly_violated(p)) L.status |= 0x2000000;
  if (point_is_not_a_minimum(p, L.status, &L.result)) L.status |= 0x2000000;
  if (L.result) return SLP_STAGE_EXIT;
  return SLP_STAGE_GO;
}
