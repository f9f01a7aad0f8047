/* trns_infeas.cpp: the entries of the last LP solution that break its
 * limits: columns outside their bounds and rows whose activity leaves
 * their limits (beyond the feasibility tolerance), and rows and columns
 * whose dual value or reduced cost has the wrong sign for their position
 * (beyond the optimality tolerance, in the sense of the objective). */
#include "trns_analysis.h"

#include <cmath>

struct TrnsInfeasLists {
  std::vector<int> pc, pr, dr, dc;
};

/* A dual value d of an entry at value v with limits lo, up is wrong when
 * it would pay to move the entry off the limit it sits at (for a
 * minimisation: d > 0 is right at a lower limit, d < 0 at an upper). */
static bool trns_dual_wrong(double v, double lo, double up, double d, double tol) {
  bool atlo = trns_finite(lo) && std::fabs(v - lo) <= tol * (1 + std::fabs(lo));
  bool atup = trns_finite(up) && std::fabs(v - up) <= tol * (1 + std::fabs(up));
  if (atlo && atup) return false;
  if (atlo) return d < -tol;
  if (atup) return d > tol;
  return std::fabs(d) > tol;
}

static bool trns_primal_wrong(double v, double lo, double up, double tol) {
  return (trns_finite(lo) && v < lo - tol) || (trns_finite(up) && v > up + tol);
}

static void trns_infeas_lists(TRNSprob p, TrnsInfeasLists *out) {
  const TrnsMatrix &m = p->m;
  TrnsLimits l;
  trns_limits_of(m, &l);
  double ftol = trns_feastol(p), otol = trns_dctl(p, TRNS_OPTIMALITYTOL);
  if (otol <= 0) otol = 1e-6;
  double s = p->sense;
  for (int j = 0; j < m.ncols; ++j) {
    double x = p->lpx[j];
    if (trns_primal_wrong(x, l.clo[j], l.cup[j], ftol)) out->pc.push_back(j);
    if (!p->lpdj.empty() && trns_dual_wrong(x, l.clo[j], l.cup[j], s * p->lpdj[j], otol))
      out->dc.push_back(j);
  }
  for (int r = 0; r < m.nrows; ++r) {
    double act = m.rhs[r] - p->lpslack[r];
    if (trns_primal_wrong(act, l.rlo[r], l.rup[r], ftol)) out->pr.push_back(r);
    if (!p->lpdual.empty() && trns_dual_wrong(act, l.rlo[r], l.rup[r], s * p->lpdual[r], otol))
      out->dr.push_back(r);
  }
}

static void trns_put_list(int *to, const std::vector<int> &from) {
  for (size_t k = 0; to && k < from.size(); ++k) to[k] = from[k];
}

extern "C" TRNS_API int TRNSgetinfeas(TRNSprob p, int *npc, int *npr, int *ndr,
                                      int *ndc, int *pc, int *pr, int *dr, int *dc) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if ((int)p->lpx.size() != p->m.ncols || (int)p->lpslack.size() != p->m.nrows)
    return trns_fail(p, TRNS_ERR_NOSOL, "no LP solution available");
  return trns_guard(p, [&] {
    TrnsInfeasLists lists;
    trns_infeas_lists(p, &lists);
    if (npc) *npc = (int)lists.pc.size();
    if (npr) *npr = (int)lists.pr.size();
    if (ndr) *ndr = (int)lists.dr.size();
    if (ndc) *ndc = (int)lists.dc.size();
    trns_put_list(pc, lists.pc);
    trns_put_list(pr, lists.pr);
    trns_put_list(dr, lists.dr);
    trns_put_list(dc, lists.dc);
    return 0;
  });
}
