/* minlp_heuristic.cpp: the two heuristic solves that turn a candidate of
 * the optimizer's tree into a solution of the nonlinear problem, each on
 * a private working copy of the main problem: the candidate's integers
 * loaded and fixed, then SLP (heuristic solve), or SLP on the copy as it
 * is and an integral result kept (heuristic re-solve). A solution is
 * offered to the incumbent under candidate_lock. */
#include "minlp.h"

#include <vector>

namespace {
struct working_copy {
  TRNSprob h = nullptr;
  TSLPprob w = nullptr;
};
}  // namespace

static int make_copy(TSLPprob m, working_copy &c) {
  if (int rc = slp_trns(m, TRNScreateprob(&c.h))) return rc;
  TSLPtrnsprob t = c.h;
  if (int rc = slp_createprob(&c.w, &t)) return rc;
  if (int rc = slp_minlp_copy_searched(c.w, m, "Check heuristic MIP solution", 2)) return rc;
  if (slp_ic(m, MN_LOG) < 5) {
    slp_ic(c.w, MN_LOG) = -1;
    slp_minlp_setintc(m, c.h, MO_OUTPUTLOG, 4);
  }
  slp_ic(c.w, MN_PRESOLVE) = 0;
  return 0;
}

static int drop_copy(TSLPprob m, working_copy &c) {
  int rc = 0;
  if (c.w && slp_destroyprob(c.w)) rc = 32;
  if (c.h && TRNSdestroyprob(c.h)) rc = rc ? rc : 32;
  if (rc) slp_trns_failed(m);
  return rc;
}

/* Loads P's LP solution into H as a MIP solution and fixes H's entities
 * at it; *usable 0 when H does not take it. */
static int fix_candidate(TSLPprob m, TRNSprob p, working_copy &c, bool *usable) {
  *usable = false;
  std::vector<double> x((size_t)slp_ncols(m) + 1, 0.0);
  if (int rc = slp_counted_TRNSgetlpsol(m, p, x.data(), nullptr, nullptr, nullptr)) return rc;
  int status = -1;
  if (int rc = slp_counted_TRNSloadmipsol(m, c.h, x.data(), &status)) return rc;
  if (status != 0) return 0;
  *usable = true;
  return slp_trns(m, TRNSfixglobals(c.h, 0));
}

static int solve_copy(TSLPprob m, TRNSprob p, working_copy &c) {
  c.w->node_timer_problem = p;
  if (int rc = slp_observer_report_iteration(c.w, 0, 7, 0, 0)) return rc;
  slp_clear_userfunc_calls(c.w);
  int rc = slp_dc(m, MN_OBJSENSE) > 0 ? slp_minim(c.w, "") : slp_maxim(c.w, "");
  if (rc) return rc;
  slp_minlp_block *b = m->minlp;   /* other tree threads add theirs at the same time */
  if (b->search_lock) b->search_lock->lock();
  slp_add_userfunc_calls(c.w, m);
  if (b->search_lock) b->search_lock->unlock();
  return 0;
}

static int offer(TSLPprob m, TRNSprob p, working_copy &c, bool check, int *rejected,
                 double *cutoff, char mark) {
  int nlp = slp_ia(c.w, MN_NLPSTATUS);
  if (nlp != 1 && nlp != 2) return 0;
  if (check) {
    const double *x = slp_items<double>(c.w, A_CSOL);
    int bad = 1;
    if (x) slp_minlp_integrality_check(m, x, &bad, nullptr);
    if (bad) return 0;
  }
  int nodes = 0;
  slp_minlp_getint(m, p, MA_NODES, &nodes);
  slp_minlp_block *b = m->minlp;
  if (b->candidate_lock) b->candidate_lock->lock();
  int rc = slp_minlp_accept_solution(m, slp_secondary_problem(m), nullptr, -1, nodes, c.w, mark,
                                     cutoff, rejected);
  if (b->candidate_lock) b->candidate_lock->unlock();
  return rc;
}

static int heuristic(TSLPprob m, TRNSprob p, int *rejected, double *cutoff, char mark,
                     bool fix) {
  *rejected = 1;
  if (slp_ic(m, MN_HEURSTRATEGY) == 0 && !(slp_ic(m, MN_MIPALGORITHM) & 0x1000)) return 0;
  int lp = 0;
  if (int rc = slp_minlp_getint(m, p, MA_LPSTATUS, &lp)) return rc;
  if (lp != 1) return 0;
  if (slp_ic(m, MN_LOG) > 0) {
    ts_printf(m, "1");
    ts_printf(m, "1MINLP: Integer heuristic problem solve (%c)", mark);
  }
  working_copy c;
  int rc = make_copy(m, c);
  bool usable = true;
  if (!rc && fix) rc = fix_candidate(m, p, c, &usable);
  if (!rc && usable) rc = solve_copy(m, p, c);
  if (!rc && usable) rc = offer(m, p, c, !fix, rejected, cutoff, mark);
  if (!rc && usable) rc = slp_observer_report_iteration(c.w, 0, 8, 0, 0);
  int drc = drop_copy(m, c);
  return rc ? rc : drc;
}

int slp_minlp_heuristic_solve(TSLPprob m, TRNSprob p, int *rejected, double *cutoff, char mark) {
  return heuristic(m, p, rejected, cutoff, mark, true);
}

int slp_minlp_heuristic_resolve(TSLPprob m, TRNSprob p, int *rejected, double *cutoff,
                                char mark) {
  return heuristic(m, p, rejected, cutoff, mark, false);
}
