/* pen_infeas.cpp: linearizations that come back infeasible, unfinished
 * or unbounded: an infeasibility caused by the step bounds is repaired
 * through the optimizer's weighted infeasibility repair (only the delta
 * columns may be relaxed) and the step bounds widened to the relaxed
 * steps; runs of infeasible iterations are counted against their limit;
 * an unbounded linearization is answered by primal simplex after a
 * barrier, by raised penalty prices, or by forcing the step bounds. */
#include "penalty.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

static int hist_flags(const slp_pen_history &h, int k) {
  return h.action_flags ? h.action_flags(h.data, k) : 0;
}
static int hist_status(const slp_pen_history &h, int k) {
  return h.lp_status ? h.lp_status(h.data, k) : PEN_LP_OPTIMAL;
}

/* Too many: status bit, message 12035 with the count, the iterations end. */
static void pen_too_many(TSLPprob p, int count) {
  slp_ia(p, PEN_STATUS) |= (int)PSS_INFEASIBLE;
  if (slp_ic(p, PEN_LOG) >= 1) slp_report_info(p, 12035, count);
}

static bool sb_in_play(const slp_var &v, int iter, int sbstart) {
  return ((unsigned)v.flags & PV_SBACTIVE) || (iter >= sbstart && v.csb > 0);
}

/* The repair: returns the optimizer's repair status (-1 when the call
 * failed) or -2 when memory ran out. */
static int pen_repair(TSLPprob p, int iter) {
  TRNSprob o = (TRNSprob)p->trns;
  int m = slp_nrows(p), n = slp_ncols(p), sbstart = slp_ic(p, PEN_SBSTART);
  std::vector<double> lrp, grp, lbp, ubp;
  try {
    lrp.assign((size_t)m + 1, 0.0), grp.assign((size_t)m + 1, 0.0);
    lbp.assign((size_t)n + 1, 0.0), ubp.assign((size_t)n + 1, 0.0);
  } catch (...) {
    slp_report(p, 12005);
    return -2;
  }
  slp_var *v = slp_pen_vars(p);
  for (int k = 1; v && k <= slp_pen_nvars(p); ++k) {
    int d = v[k].deltacol;
    if (d >= 1 && d <= n && sb_in_play(v[k], iter, sbstart)) lbp[(size_t)d - 1] = ubp[(size_t)d - 1] = 1.0;
  }
  slp_pen_ops().time_limit(p, o);
  int outlog = 0;
  slp_trns(p, TRNSgetintcontrol(o, TRNS_OUTPUTLOG, &outlog));
  slp_ia(p, PEN_OUTPUTLOG) = outlog;
  bool quiet = slp_ic(p, PEN_LOG) == 0;
  if (quiet) slp_trns(p, TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 4));
  int st = -1;
  if (slp_trns(p, TRNSrepairweightedinfeas(o, &st, lrp.data(), grp.data(), lbp.data(),
                                           ubp.data(), 'f', 1.0, "pl")))
    st = -1;
  if (quiet) slp_trns(p, TRNSsetintcontrol(o, TRNS_OUTPUTLOG, slp_ia(p, PEN_OUTPUTLOG)));
  if (st != 0) return st;
  if (slp_ic(p, PEN_LOG) >= 1)
    ts_printf(p, "1Step bound induced infeasibility, adjusting step bounds");
  std::vector<double> &x = lbp;
  if (slp_trns(p, TRNSgetlpsol(o, x.data(), nullptr, nullptr, nullptr))) return 0;
  for (int k = 1; v && k <= slp_pen_nvars(p); ++k) {
    int d = v[k].deltacol;
    if (d < 1 || d > n || !((unsigned)v[k].flags & PV_SBACTIVE)) continue;
    double a = std::fabs(x[(size_t)d - 1]);
    if (a > v[k].csb) v[k].csb = 1.1 * a;
  }
  return 0;
}

int slp_linearization_infeasible(TSLPprob p, int iter, const slp_pen_history &h, int *flags,
                                 int *next) {
  int dummy = 0;
  if (!flags) flags = &dummy;
  *next = PEN_INF_LEAVE;
  if (int rc = slp_check_problem(p)) return rc;
  *flags |= (int)PL_INFEASIBLE;
  if (slp_ic(p, PEN_ANALYZE) & 0x10) slp_pen_ops().iis(p);
  if ((unsigned)slp_ia(p, PEN_STATE) & PST_NODE) return 0;
  int count = 0;
  for (int j = iter - 1; j >= 1 && (hist_flags(h, j) & (int)PL_REPAIRED); --j) ++count;
  if (count > 0 && count >= slp_ic(p, PEN_INFEASLIMIT)) {
    pen_too_many(p, count);
    *next = PEN_INF_STOP;
    return 0;
  }
  if (slp_pen_nvars(p) == 0 || !p->trns) return 0;
  slp_var *v = slp_pen_vars(p);
  bool cause = false;
  for (int k = 1; v && k <= slp_pen_nvars(p) && !cause; ++k)
    cause = sb_in_play(v[k], iter, slp_ic(p, PEN_SBSTART));
  if (!cause) return 0;
  int st = pen_repair(p, iter);
  if (st == -2) return -1;
  *flags |= (int)PL_REPAIRED;
  if (st == 0) *next = PEN_INF_END_ITERATION;
  return 0;
}

int slp_count_infeasible(TSLPprob p, int iter, int lpstatus, const slp_pen_history &h,
                         int *stop) {
  *stop = 0;
  if (lpstatus == PEN_LP_OPTIMAL) return 0;
  int count = 1;
  for (int j = iter - 1; j >= 1 && hist_status(h, j) != PEN_LP_OPTIMAL; --j) ++count;
  int limit = slp_ic(p, PEN_INFEASLIMIT);
  if ((unsigned)slp_ia(p, PEN_STATE) & PST_NODE)
    limit = std::min(limit, slp_ic(p, PEN_MIPINFEASLIMIT));
  if (count >= limit) {
    pen_too_many(p, count);
    *stop = 1;
  }
  return 0;
}

/* A raise by 1.15 from the larger of the price and its initial control,
 * capped at its maximum; false when the price is at its maximum (or would
 * become infinite). */
static bool pen_raise(TSLPprob p, int cur, int initial, int cap) {
  double &c = slp_pen_da(p, cur);
  if (c == slp_dc(p, cap)) return false;
  double next = std::min(slp_dc(p, cap), std::max(c, slp_dc(p, initial)) * 1.15);
  /* an infinite cap (1e20) is reached when the price would become infinite:
   * no optimizer takes such a cost */
  if (next >= 1e20) return false;
  c = next;
  return true;
}

int slp_linearization_unbounded(TSLPprob p, slp_pen_loop &L, int iter, int lpstatus,
                                char *lpflags, int *flags, int *next) {
  int dummy = 0;
  if (!flags) flags = &dummy;
  *next = PEN_INF_LEAVE;
  if (int rc = slp_check_problem(p)) return rc;
  TRNSprob o = (TRNSprob)p->trns;
  int attr = 0;
  if (o) slp_trns(p, TRNSgetintattrib(o, TRNS_PRESOLVESTATE, &attr));
  char *b = lpflags ? std::strpbrk(lpflags, "bB") : nullptr;
  if ((attr & 0x2) && b) {
    *b = 'p';
    slp_trns(p, TRNSsetintcontrol(o, 8054, 1));
    *next = PEN_INF_RETRY;
    return 0;
  }
  bool raised = false;
  if (slp_ia(p, PEN_PERRORROW) > 0 && slp_ia(p, PEN_PERRORCOL) > 0)
    raised |= pen_raise(p, PEN_CURERRORCOST, PEN_ERRORCOST, PEN_ERRORMAXCOST);
  if (slp_ia(p, PEN_PDELTAROW) > 0 && slp_ia(p, PEN_PDELTACOL) > 0)
    raised |= pen_raise(p, PEN_CURDELTACOST, PEN_DELTACOST, PEN_DELTAMAXCOST);
  if (raised) {
    L.raise = 1;
    *next = PEN_INF_RETRY;
    return 0;
  }
  int sbstart = slp_ic(p, PEN_SBSTART);
  int &state = slp_ia(p, PEN_STATE);
  if (iter <= sbstart && sbstart >= 1 && !((unsigned)state & PST_FORCED) &&
      lpstatus == PEN_LP_UNBOUNDED && !(slp_ic(p, PEN_ALGORITHM) & 0x1)) {
    ts_printf(p, "1\n Relaxation unbounded, forcing step bounds");
    state |= (int)PST_FORCED;
    *flags |= (int)PL_FORCED;
    slp_pen_da(p, PEN_CURERRORCOST) = slp_dc(p, PEN_ERRORCOST);
    if (int rc = slp_pen_ops().modify_step_bounds(p, 0, 15, 1)) return rc;
    *next = PEN_INF_END_ITERATION;
  }
  return 0;
}
