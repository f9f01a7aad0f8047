/* minlp_tree.cpp: the tree strategies ("SLP within MIP", "Root MIP driven
 * SLP within MIP"): the root solved by SLP on the main problem, the root
 * heuristics, the optimizer's branch and bound on the secondary problem
 * with SLP at its nodes (minlp_node.cpp), then the final phase, which
 * fixes the incumbent's integers in the main problem and solves the rest
 * by SLP once more. */
#include "minlp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Runs a branch and bound in which SLP is solved at the nodes, framed by a root solve, optional
// heuristics and a closing solve. One tree_run record travels through the steps, and each step
// returns a code that lets the next one run, jumps to the final phase or leaves. Solutions from
// the root, the heuristics and the tree meet in the incumbent store of the search block, from
// which the final phase rebuilds the main problem. The main optimizer problem keeps the original
// bounds and controls, while the secondary one carries the tree. Cleanup follows whichever way the
// steps end, and the first recorded error is what the caller gets.
int slp_minlp_node_slp(TRNSprob p, void *data, int *status, int *basis_loaded, double *x,
                       double *slack, double *dual, double *dj);
int slp_minlp_node_slp_setup_cb(TRNSprob p, void *data, int *, int *, double *, double *,
                                double *, double *);
int slp_minlp_resolvenode_cb(TRNSprob p, void *data, int mode, int *status, int *flag,
                             int *basis_loaded, double *x, double *slack, double *dual,
                             double *dj);
void slp_minlp_optnode_cb(TRNSprob p, void *data, int *infeasible);
void slp_minlp_preintsol_cb(TRNSprob p, void *data, int soltype, int *rejected, double *cutoff);
void slp_minlp_preintsol_check_cb(TRNSprob p, void *data, int, int *rejected, double *cutoff);
int slp_minlp_node_problem_destroy_cb(TRNSprob, void *, void *, void *, void *, void *,
                                      void *data);

// Each use skips the leading character with + 1 because the "1%s" format supplies it again.
static const char inexact_export[] =
    "1Warning: innacuracies while exporting the MIP solution to the original problem";

namespace {
/* The working data of one call. */
struct tree_run {
  TSLPprob p;
  TRNSprob o, s;
  int threads = 0, mipthreads = 0, nc = 0, nr = 0, nv = 0, alg = 0;
  double root_objective = 0;
  // Holds the root relaxation at first; restore_incumbent overwrites it with the incumbent, which
  // final_phase needs for its unrounded retry.
  std::vector<double> root;     /* 1-based column values */
  slp_saved_control saved_threads{};
  // Tells exit_steps whether saved_threads holds a value to restore, as set_up can fail before
  // saving it.
  bool threads_saved = false;
  int result = 0;
};
// GO runs the next step, FINAL skips the remaining steps but still runs final_phase, and EXIT goes
// straight to exit_steps.
enum { GO, FINAL, EXIT };
}  // namespace

// Needs t.s, so it may be called only once set_up has fetched the secondary handle. The zero node
// limit and state bit 0x8 keep the search from going on, and the result becomes SLP_ERR_CHECK.
static int interrupted(tree_run &t, int code) {
  slp_report(t.p, 12140, code);
  slp_minlp_setintc(t.p, t.s, MO_MAXNODE, 0);
  slp_ia(t.p, MN_STATE) |= 0x8;
  t.result = SLP_ERR_CHECK;
  return EXIT;
}

// No lock is passed because every call lies outside the optimizer's own solve calls.
static int check_interrupt(tree_run &t) {
  int code = slp_minlp_interrupt_code(t.p, nullptr);
  return code ? interrupted(t, code) : GO;
}

static void step_bounds(tree_run &t) {
  if (t.alg & 0x4) ModifyStepBounds(t.p, 0, slp_ic(t.p, MN_MIPRELAXSTEPBOUNDS), 3);
  if (t.alg & 0x8) ModifyStepBounds(t.p, 1, slp_ic(t.p, MN_MIPFIXSTEPBOUNDS), 3);
}

// Stores the error for exit_steps and returns EXIT, so a caller can leave with one statement.
static int fail(tree_run &t, int rc) {
  t.result = rc;
  return EXIT;
}

/* Steps 1 to 6. */
static int set_up(tree_run &t) {
  TSLPprob p = t.p;
  // Both thread counts are read before the main problem is forced down to one thread; tree_search
  // later derives its own count from these values.
  slp_minlp_getintc(p, t.o, MO_THREADS, &t.threads);
  slp_minlp_getintc(p, t.o, MO_MIPTHREADS, &t.mipthreads);
  if (int rc = slp_save_optintcontrol(p, t.o, MO_THREADS, &t.saved_threads)) return fail(t, rc);
  t.threads_saved = true;
  slp_minlp_setintc(p, t.o, MO_THREADS, 1);
  slp_minlp_block *b = p->minlp;
  // The locks live for this call only: exit_steps deletes them, and slp_minlp_copy_searched copes
  // with their absence.
  b->candidate_lock = new (std::nothrow) std::mutex();
  b->search_lock = new (std::nothrow) std::mutex();
  if (!b->candidate_lock || !b->search_lock) {
    slp_report(p, 12005);
    return fail(t, -1);
  }
  // With state bit 0x80 set, an existing secondary problem is refreshed from the main one and
  // keeps its own name, rather than being prepared anew.
  if ((slp_ia(p, MN_STATE) & 0x80) && slp_secondary_problem(p)) {
    std::string name = slp_minlp_probname(p, slp_secondary_problem(p));
    if (int rc = slp_trns(p, TRNScopyprob(slp_secondary_problem(p), t.o, name.c_str())))
      return fail(t, rc);
  } else if (int rc = slp_minlp_prepare(p)) {
    return fail(t, rc);
  }
  // The handle is read only now because the preparation above can supply it.
  t.s = slp_secondary_problem(p);
  // Bit 0x200 is raised by final_phase around its solve; clearing it here stops a value from an
  // earlier run carrying over.
  slp_ia(p, MN_STATE) &= ~0x300;
  t.nc = slp_ncols(p), t.nr = slp_nrows(p), t.nv = (int)p->dims[D_VARS].used;
  t.alg = slp_ic(p, MN_MIPALGORITHM);
  if (check_interrupt(t) == EXIT) return EXIT;
  int n = 0;
  // The null arrays make this a count query. With no directives the block below is skipped;
  // otherwise they are carried from the main to the secondary problem, where the branching takes
  // place.
  slp_trns(p, TRNSgetdirs(t.o, &n, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  if (n > 0) {
    std::vector<int> ent((size_t)n), prio((size_t)n);
    std::vector<char> dir((size_t)n);
    std::vector<double> up((size_t)n), dn((size_t)n);
    if (int rc = slp_trns(p, TRNSgetdirs(t.o, &n, ent.data(), prio.data(), dir.data(), up.data(),
                                         dn.data(), n)))
      return fail(t, rc);
    if (int rc = slp_trns(p, TRNSloaddirs(t.s, n, ent.data(), prio.data(), dir.data(), up.data(),
                                          dn.data())))
      return fail(t, rc);
  }
  return GO;
}

/* Steps 7 to 13. */
static int root(tree_run &t) {
  TSLPprob p = t.p;
  unsigned s = (unsigned)slp_ia(p, MN_STATUS);
  // Status 0x20 has no bit of 0x83 but one of 0x40063c, so the root counts as non-optimal. Status
  // 0x40 has neither, and the checksum below decides.
  bool nonoptimal = s != 0 && !(s & 0x83) && (s & 0x40063c);
  bool resolve = nonoptimal;
  if (!resolve) {
    int sum = 0;
    slp_matrix_checksum(p, 0, &sum);
    resolve = sum != slp_ia(p, MN_CHECKSUM);
  }
  // With bit 0x1 clear, even a stale root is used as it stands and no linearization is copied.
  if (t.alg & 0x1) {
    if (resolve) {
      step_bounds(t);
      if (nonoptimal) ts_printf(p, "1Root node is non-optimal - resolving");
      slp_ia(p, MN_STATE) |= 0x4000;
      int rc = slp_main_loop(p, "l");
      slp_ia(p, MN_STATE) &= ~0x4000;
      if (rc) return fail(t, rc);
    }
    if (int rc = slp_minlp_copy_linearization(p)) return fail(t, rc);
  }
  // Taken after any re-solve, since gap_and_cutoff measures the heuristic solution against this
  // value.
  t.root_objective = slp_dc(p, MN_OBJVAL);
  if (slp_ic(p, MN_LOG) > 0) ts_printf(p, "1"), ts_printf(p, "1MINLP: Root node optimal");
  // Records run from 1 to nc, so the array must hold more than nc entries. It is grown before
  // slp_items is called because growth can move the storage.
  if (int rc = slp_grow_to(p, MN_D_ROOTBNDS, (unsigned)t.nc + 2)) return fail(t, rc);
  std::vector<double> lb((size_t)t.nc + 1), ub((size_t)t.nc + 1);
  if (t.nc > 0) {
    if (int rc = slp_trns(p, TRNSgetlb(t.o, &lb[1], 0, t.nc - 1))) return fail(t, rc);
    if (int rc = slp_trns(p, TRNSgetub(t.o, &ub[1], 0, t.nc - 1))) return fail(t, rc);
  }
  struct bound_rec { int32_t col, pad; double lo, up; };
  // Two 4-byte integers and two doubles give 24 bytes, and the build stops if padding ever changes
  // the record that the array stores.
  static_assert(sizeof(bound_rec) == 24, "root bound record");
  bound_rec *rb = slp_items<bound_rec>(p, A_ROOTBNDS);
  for (int j = 1; j <= t.nc; ++j) rb[j] = {j, 0, lb[(size_t)j], ub[(size_t)j]};
  p->dims[MN_D_ROOTBNDS].used = (unsigned)t.nc;
  if (int rc = slp_minlp_record_root_state(p, t.s, p, 0)) return fail(t, rc);
  slp_linesearch_evaluate_merit(p, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
  double va = slp_dc(p, MN_VALIDATIONINDEX_A), vr = slp_dc(p, MN_VALIDATIONINDEX_R);
  double target = slp_dc(p, MN_VALIDATIONTARGET_R), m = 1e-6, feas = 0;
  slp_minlp_getdblc(p, t.o, MO_MIPTOL, &m);
  slp_minlp_getdblc(p, t.o, MO_FEASTOL, &feas);
  // Twice the largest of the three values: with 1e-6, 1e-5 and 5e-6 the tolerance is 2e-5. m keeps
  // 1e-6 if the control cannot be read.
  p->minlp->int_accept_tol_abs = 2 * std::max({va, target, m});
  p->minlp->int_accept_tol_rel = 2 * std::max({vr, target, m});
  t.root.assign((size_t)t.nc + 1, 0.0);
  int nlp = slp_ia(p, MN_NLPSTATUS);
  if (nlp != 1 && nlp != 2) return GO;
  if (int rc = slp_counted_TRNSgetlpsol(p, t.o, &t.root[1], nullptr, nullptr, nullptr))
    return fail(t, rc);
  int bad = 1;
  slp_minlp_integrality_check(p, t.root.data(), &bad, nullptr);
  if (bad) return GO;
  // Starts as rejected, so the tree is skipped only when the acceptance explicitly clears it. An
  // accepted root becomes the incumbent that final_phase restores.
  int rejected = 1;
  if (int rc = slp_minlp_accept_solution(p, t.s, nullptr, -1, -1, p, '*', nullptr, &rejected))
    return fail(t, rc);
  if (rejected) return GO;
  ts_printf(p, "1"), ts_printf(p, "1Root relaxation is integer feasible");
  return FINAL;
}

/* Steps 14 to 19. */
static int configure(tree_run &t) {
  TSLPprob p = t.p;
  TRNSprob s = t.s;
  // With bit 0x1000 the nodes get only the set-up callback and the solution check. Otherwise SLP
  // takes part in solving and re-solving nodes, in the optimal-node step and in accepting
  // solutions.
  if (t.alg & 0x1000) {
    slp_trns(p, TRNSsetcbsolvenode(s, slp_minlp_node_slp_setup_cb, p));
    slp_trns(p, TRNSsetcbpreintsol(s, slp_minlp_preintsol_check_cb, p));
  } else {
    slp_trns(p, TRNSsetcbsolvenode(s, slp_minlp_node_slp, p));
    slp_trns(p, TRNSsetcbresolvenode(s, slp_minlp_resolvenode_cb, p));
    slp_trns(p, TRNSsetcbpreintsol(s, slp_minlp_preintsol_cb, p));
    slp_trns(p, TRNSsetcboptnode(s, slp_minlp_optnode_cb, p));
  }
  slp_trns(p, TRNSaddcbgloballog(s, slp_minlp_globallog_cb, p, 1));
  step_bounds(t);
  if (check_interrupt(t) == EXIT) return EXIT;
  // These controls are zeroed only when SLP runs at the nodes; with bit 0x1000 the secondary
  // problem keeps the values it has.
  if (!(t.alg & 0x1000))
    for (int c : {8011, 8078, 8138, 8147, 8292, 8291, 8125, 8339, 8093, 8270, 8118, 8267, 8282})
      slp_minlp_setintc(p, s, c, 0);
  int miplog = 0, ops = 0;
  slp_minlp_getintc(p, s, MO_MIPLOG, &miplog);
  if (miplog <= 0) slp_minlp_setintc(p, s, MO_MIPLOG, 1);
  slp_minlp_getintc(p, s, MO_PRESOLVEOPS, &ops);
  // The bit is added to the current setting, so 0x1f becomes 0x801f and the other operations stay
  // on.
  slp_minlp_setintc(p, s, MO_PRESOLVEOPS, ops | 0x8000);
  slp_observer_save_iteration(p, 1);
  if (int rc = slp_trns(p, TRNSchgobjsense(s, (int)slp_dc(p, MN_OBJSENSE)))) return fail(t, rc);
  if (int rc = slp_trns(p, TRNSmipoptimize(s, "l"))) return fail(t, rc);
  // A stop asked for here sets no error, so the caller gets 0 unless cleanup fails; an interrupt,
  // by contrast, returns SLP_ERR_CHECK.
  if (slp_observer_report_iteration(p, 1, 1, 0, 0)) {
    slp_minlp_setintc(p, s, MO_MAXNODE, 0);
    slp_ia(p, MN_STATE) |= 0x8;
    return EXIT;
  }
  int status = 0;
  slp_minlp_getint(p, s, MA_MIPSTATUS, &status);
  // Goes to final_phase instead of leaving, because that is where a search without an incumbent
  // gets its status and message.
  if (status == TRNS_MIP_INFEAS || status == TRNS_MIP_UNBOUNDED) {
    ts_printf(p, "1SLP root node is integer infeasible or unbounded");
    return FINAL;
  }
  if (check_interrupt(t) == EXIT) return EXIT;
  // exit_steps frees the graph under the same bit, so the control must not change in between.
  if (slp_ic(p, MN_PRESOLVEOPS) & 0x10) slp_build_graph_trees(p);
  return GO;
}

/* Step 20.3: the heuristic copy's limits. */
static int heuristic_limits(tree_run &t, TSLPprob w, TRNSprob h) {
  int hs = slp_ic(w, MN_HEURSTRATEGY), its = slp_ia(t.p, MN_ITER);
  if (hs >= 3) return 0;
  double f = hs < 2 ? 0.1 : 0.3, lo = hs < 2 ? 10 : 20, nodes = hs < 2 ? 5 : 10;
  // After 100 root iterations, strategy 1 allows max(10, 15) = 15 and strategy 2 allows max(20,
  // 35) = 35. From 3 upward the function has already returned and no limit applies.
  slp_ic(w, MN_ITERLIMIT) = (int)std::max(lo, f * its + 5);
  // With 200 columns the node limit is 25 for strategy 1 and 30 for strategy 2.
  if (int rc = slp_trns(t.p, TRNSsetintcontrol(h, MO_MAXNODE, (int)(0.1 * t.nc + nodes)))) return rc;
  return slp_trns(t.p, TRNSsetintcontrol(h, MO_LPITERLIMIT, t.nr + t.nc + 1000));
}

/* Steps 20 to 22: "SLP then MIP" on a copy, up to two passes. */
static int root_heuristics(tree_run &t) {
  TSLPprob p = t.p;
  if (slp_ic(p, MN_HEURSTRATEGY) == 0) return GO;
  if (slp_ic(p, MN_LOG) > 0) ts_printf(p, "1"), ts_printf(p, "1MINLP: Initiating root heuristics");
  ts_printf(p, "1\nStarting heuristics");
  TRNSprob h = nullptr;
  TSLPprob w = nullptr;
  int rc = slp_trns(p, TRNScreateprob(&h));
  TSLPtrnsprob th = h;
  if (!rc) rc = slp_createprob(&w, &th);
  int rejected = 1;
  // The second pass runs only if the first gave no accepted solution, whether it was rejected or
  // never reached an acceptable status.
  for (int pass = 1; !rc && pass <= 2 && rejected; ++pass) {
    // Each pass starts from a new copy of the main problem, so the settings below must come after
    // it or they would be overwritten.
    rc = slp_copyprob_ex(w, p, "SLP->MIP->SLP heuristic", 2);
    if (rc) break;
    // The passes differ in bit 0x4 alone, which makes the second one modify the step bounds with
    // the relax setting before its MIP.
    slp_ic(w, MN_MIPALGORITHM) = pass == 1 ? 0x411 : 0x415;
    if ((rc = heuristic_limits(t, w, h))) break;
    if (slp_ic(p, MN_LOG) < 5) slp_ic(w, MN_LOG) = -1, slp_minlp_setintc(p, h, MO_OUTPUTLOG, 4);
    slp_ic(w, MN_PRESOLVE) = 0;
    // The copied call counts are cleared first so that adding them back afterwards counts only
    // what the heuristic itself used.
    slp_clear_userfunc_calls(w);
    rc = slp_dc(p, MN_OBJSENSE) > 0 ? slp_minim(w, "g") : slp_maxim(w, "g");
    if (rc) break;
    slp_add_userfunc_calls(w, p);
    p->minlp->tree_slp_iterations += slp_ia(w, MN_ITER);
    int nlp = slp_ia(w, MN_NLPSTATUS);
    if (nlp == 1 || nlp == 2)
      rc = slp_minlp_accept_solution(p, t.s, nullptr, -1, 0, w, 'S', nullptr, &rejected);
  }
  if (!rc) ts_printf(p, "1Heuristics stopped");
  // Cleanup runs after errors too, and the heuristic's own error takes precedence over one from
  // destroying the copies.
  int drc = w ? slp_destroyprob(w) : 0;
  int hrc = h ? slp_trns(p, TRNSdestroyprob(h)) : 0;
  rc = rc ? rc : drc ? drc : hrc;
  return rc ? fail(t, rc) : GO;
}

/* Step 23. */
static int gap_and_cutoff(tree_run &t) {
  TSLPprob p = t.p;
  if (slp_minlp_best_node(p) < 0) return GO;
  double best = slp_minlp_best_objective(p);
  // The sense makes the gap positive when the incumbent is worse than the root: minimising with
  // 105 against 100 gives 5, and so does maximising with 95 against 100.
  double gap = (best - t.root_objective) * slp_dc(p, MN_OBJSENSE), rel = 0, abs = 0;
  slp_minlp_getdblc(p, t.o, MO_MIPRELSTOP, &rel);
  slp_minlp_getdblc(p, t.o, MO_MIPABSSTOP, &abs);
  // With those minimising figures and a relative stop of 0.05 the allowance is 105 * 0.05 = 5.25,
  // which covers the gap of 5, so the tree is skipped.
  if (std::max(std::fabs(t.root_objective), std::fabs(best)) * rel >= gap || abs >= gap) {
    ts_printf(p, "1\nHeuristics solution is within target MIP gap\n");
    slp_ia(p, MN_STOPSTATUS) = 5;
    return FINAL;
  }
  // Without this cutoff the tree would spend nodes on solutions no better than the one already
  // held.
  slp_minlp_setdblc(p, t.s, MO_MIPABSCUTOFF, best);
  ts_printf(p, "1Setting tree search absolute cutoff to %g", best);
  return GO;
}

// Codes not listed yield null, and the caller then prints nothing.
static const char *termination_line(int stop) {
  switch (stop) {
    case 0: return "1Tree search: completed";
    case 1: return "1Tree search: time limit hit";
    case 2: return "1Tree search: ctrl-c hit";
    case 3: return "1Tree search: node limit hit";
    case 4: return "1Tree search: iteration limit hit";
    case 5: return "1Tree search: MIP gap is sufficiently small";
    case 6: return "1Tree search: solution limit hit";
    case 9: return "1Tree search: user interrupt";
    default: return nullptr;
  }
}

/* T1 to T10. */
static int tree_search(tree_run &t) {
  TSLPprob p = t.p;
  TRNSprob s = t.s;
  if (slp_ic(p, MN_LOG) > 0) ts_printf(p, "1"), ts_printf(p, "1MINLP: Starting tree search");
  ts_printf(p, "1\nInvoking SLP global search");
  ts_printf(p, (t.alg & 0x1000) ? "1MIP strategy: Root MIP driven SLP within MIP\n"
                                : "1MIP strategy: SLP within MIP\n");
  // The MIP thread control wins, then the general one, then the core count, and the result is held
  // between 1 and 32: both controls at -1 on 48 cores give 32.
  int n = t.mipthreads > 0 ? t.mipthreads : t.threads;
  if (n <= 0) slp_minlp_getint(p, t.o, MA_CORES, &n);
  n = std::min(std::max(n, 1), 32);
  slp_ia(p, MN_MIPTHREADSUSED) = n;
  slp_minlp_setintc(p, s, MO_MIPTHREADS, n);
  slp_minlp_setintc(p, s, MO_KEEPSOL, 0);
  if (n > 1) ts_printf(p, "1\nUsing %i parallel tree threads\n", n);
  slp_observer_save_iteration(p, 1);
  if (slp_ic(p, MN_LOG) == 0) ts_printf(p, "1%s", slp_minlp_log_header + 1);
  if (slp_trns(p, TRNSmipoptimize(s, ""))) {
    int code = 0;
    slp_minlp_getint(p, s, MA_ERRORCODE, &code);
    // The fallback 32 keeps a failed search from returning 0 when the optimizer reports no error
    // code.
    return fail(t, code ? code : 32);
  }
  // The search ran on the secondary problem, so its bound and integral are copied to the main one,
  // where users read them.
  for (int a : {MA_BESTBOUND, MA_PRIMALDUALINTEGRAL}) {
    double v = 0;
    if (!slp_minlp_getdbl(p, s, a, &v)) slp_trns(p, TRNSsetdblattrib(t.o, a, v));
  }
  // The optimizer can return normally although an error was recorded during the search, hence this
  // separate test.
  if (p->minlp->search_error) return fail(t, p->minlp->search_error);
  int stop = 0;
  slp_minlp_getint(p, s, MA_STOPSTATUS, &stop);
  // A stop reason already recorded during the search is kept; the optimizer's own fills in only
  // when there is none.
  if (slp_ia(p, MN_STOPSTATUS) == 0) slp_ia(p, MN_STOPSTATUS) = stop;
  // Stays in place if final_phase finds no incumbent; otherwise the closing solve works out its
  // own status.
  slp_ia(p, MN_NLPSTATUS) = 6;
  if (slp_ic(p, MN_LOG) <= 0)
    if (const char *line = termination_line(stop)) ts_printf(p, "%s", line), ts_printf(p, "1");
  if (slp_observer_report_iteration(p, 1, 1, 1, 0)) {
    slp_minlp_setintc(p, s, MO_MAXNODE, 0);
    slp_ia(p, MN_STATE) |= 0x8;
    return EXIT;
  }
  return check_interrupt(t);
}

/* The manual fixing of the final phase (F10.3). */
static int fix_by_hand(tree_run &t, bool round, std::vector<int> &status) {
  TSLPprob p = t.p;
  std::vector<double> limit((size_t)t.nc + 1, 0.0);
  int n = 0, sets = 0;
  if (int rc = slp_counted_TRNSgetglobal(p, t.o, &n, &sets, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr))
    return rc;
  if (n > 0) {
    std::vector<int> col((size_t)n);
    std::vector<double> lim((size_t)n);
    if (int rc = slp_counted_TRNSgetglobal(p, t.o, &n, &sets, nullptr, col.data(), lim.data(),
                                           nullptr, nullptr, nullptr, nullptr))
      return rc;
    for (int i = 0; i < n; ++i)
      if (col[(size_t)i] >= 0 && col[(size_t)i] < t.nc) limit[(size_t)col[(size_t)i] + 1] = lim[(size_t)i];
  }
  double tol = 0;
  slp_minlp_getdblc(p, t.o, MO_MIPTOL, &tol);
  int q = 0;
  slp_minlp_getint(p, t.o, MA_QELEMS, &q);
  const slp_col *cols = slp_items<slp_col>(p, A_COLS);
  const double *x = p->minlp->incumbent_solution;
  for (int c = 1; c <= t.nc; ++c) {
    if (!((uint32_t)cols[c].flags & MN_COL_GLOBAL)) continue;
    double v = x[c];
    // Refers into the caller's basis array, which lists the rows first: with 5 rows, column 1 is
    // entry 5.
    int &st = status[(size_t)(t.nr + c - 1)];
    // Quadratic terms make the basis statuses unusable here, so every global column is fixed at
    // its exact value. The write goes through to the caller's array.
    if (q) st = 0;
    if (st == 0 || st == 2 || st == 3) {
      if (int rc = slp_minlp_fix_column(p, t.o, c - 1, v)) return rc;
      continue;
    }
    // From here on only status 1 remains, the one case in which the value is rounded according to
    // the column type.
    if (st != 1) continue;
    char type = 'C';
    if (int rc = slp_counted_TRNSgetcoltype(p, t.o, &type, c - 1, c - 1)) return rc;
    double L = limit[(size_t)c];
    int rc = 0;
    switch (type) {
      case 'B': case 'I':
        // Rounds the magnitude with a margin of 0.01 and restores the sign: 2.995 gives 3, -2.995
        // gives -3 and 2.98 gives 2.
        rc = slp_minlp_fix_column(p, t.o, c - 1, round ? std::copysign(std::floor(std::fabs(v) + 0.01), v) : v);
        break;
      case 'R': rc = slp_minlp_fix_column(p, t.o, c - 1, round ? std::trunc(v + 0.1) : v); break;
      case 'P':
        if (v <= L + 0.1) rc = slp_minlp_fix_column(p, t.o, c - 1, round ? std::trunc(v + 0.1) : v);
        break;
      case 'S':
        if (v < L - 1e-6) rc = slp_minlp_fix_column(p, t.o, c - 1, 0.0);
        break;
      default: {
        int c0 = c - 1;
        // Other types get a narrow band rather than a point: 4 with a tolerance of 5e-6 may move
        // between 3.999995 and 4.000005, while a value within the tolerance of zero is held at
        // exactly 0.
        double lo = std::fabs(v) < tol ? 0 : v - tol, up = std::fabs(v) < tol ? 0 : v + tol;
        rc = slp_trns(p, TRNSchgbounds(t.o, 1, &c0, "L", &lo));
        if (!rc) rc = slp_trns(p, TRNSchgbounds(t.o, 1, &c0, "U", &up));
      }
    }
    if (rc) return rc;
  }
  return 0;
}

/* F2 to F7: the incumbent's SLP state and bounds back in the main problem. */
static int restore_incumbent(tree_run &t, std::vector<int> &basis) {
  TSLPprob p = t.p;
  slp_minlp_block *b = p->minlp;
  const double *rec = slp_items<double>(p, A_BESTMIPSOL);
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  if (rec) {
    // The record is laid out by the number of SLP variables. With 10 of them the two costs are at
    // 12 and 13, the group count at 14, and groups of five start at 15, 20 and so on.
    mn_da(p, MN_CURRENTERRORCOST) = rec[t.nv + 2];
    mn_da(p, MN_CURRENTDELTACOST) = rec[t.nv + 3];
    int k = (int)rec[t.nv + 4];
    for (int e = 0; e < k; ++e) {
      const double *r = rec + t.nv + 5 + 5 * e;
      int i = (int)r[0];
      // The index comes from a stored double, so it is range-checked before it selects a variable.
      if (i >= 1 && i <= t.nv) v[i].work1 = r[3], v[i].work2 = r[4];
    }
  }
  // A copy is taken because fix_by_hand may change the column statuses, and the store has to stay
  // as accepted.
  basis.assign(b->incumbent_basis, b->incumbent_basis + t.nr + t.nc);
  memcpy(&t.root[1], b->incumbent_solution + 1, sizeof(double) * (size_t)t.nc);
  slp_col *cols = slp_items<slp_col>(p, A_COLS);
  for (int c = 1; c <= t.nc; ++c) cols[c].value = b->incumbent_solution[c];
  // Reset first because the check below receives this attribute itself to fill in.
  mn_da(p, MN_VALIDATIONINDEX_I) = 0;
  int violations = 0;
  slp_minlp_integrality_check(p, b->incumbent_solution, &violations, &mn_da(p, MN_VALIDATIONINDEX_I));
  double *lbnd = slp_items<double>(p, A_LBND), *ubnd = slp_items<double>(p, A_UBND);
  unsigned slots = p->dims[MN_D_STEPBOUNDS].used;
  for (int i = 1; i <= t.nv; ++i) {
    v[i].flags = b->incumbent_var_flags[i];
    v[i].csb = b->incumbent_step_bounds[i];
    int slot = v[i].iw2;   /* the variable's delta-bound index */
    // A variable whose step bound is inactive gets its delta bounds opened to plus and minus 1e20,
    // provided its slot exists; an old bound would otherwise still restrict the closing solve.
    if (!((uint32_t)v[i].flags & MN_VAR_STEPACTIVE) && lbnd && ubnd && slot >= 1 &&
        (unsigned)slot <= slots)
      lbnd[slot] = -1e20, ubnd[slot] = 1e20;
  }
  for (int c = 1; c <= t.nc; ++c) {
    int cc[2] = {c - 1, c - 1};
    // Both bounds of the column go in one call, the first entry as "L" and the second as "U". This
    // must precede the fixing, which narrows these bounds.
    double bb[2] = {b->incumbent_lower_bounds[c], b->incumbent_upper_bounds[c]};
    if (int rc = slp_trns(p, TRNSchgbounds(t.o, 2, cc, "LU", bb))) return rc;
  }
  slp_ia(p, MN_TOTALEVALUATIONERRORS) = b->tree_evaluation_errors;
  if (b->tree_evaluation_errors)
    ts_printf(p, "1  ! There were function evaluation errors during the MIP search\n");
  return 0;
}

/* F1 to F14. */
static int final_phase(tree_run &t) {
  TSLPprob p = t.p;
  slp_minlp_block *b = p->minlp;
  if (slp_minlp_best_node(p) < 0) {
    slp_ia(p, MN_STATUS) = 0x20;
    ts_printf(p, "1No integer solutions were found");
    return EXIT;
  }
  std::vector<int> basis;
  if (int rc = restore_incumbent(t, basis)) return fail(t, rc);
  int status = -1;
  // A nonzero status means the optimizer did not take the point as it stands, and the entities are
  // then fixed by hand.
  if (int rc = slp_counted_TRNSloadmipsol(p, t.o, b->incumbent_solution + 1, &status)) return fail(t, rc);
  bool round = !(t.alg & 0x800), inexact = status != 0;
  // Keeps the integrality index while the rounded attempt runs with 0. It stays -1 if fixing is
  // done by hand, and a retry then prints no validation line.
  double V = -1;
  if (!inexact) {
    inexact = slp_trns(p, TRNSfixglobals(t.o, round ? 1 : 0)) != 0;
    if (round) V = mn_da(p, MN_VALIDATIONINDEX_I), mn_da(p, MN_VALIDATIONINDEX_I) = 0;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    mn_da(p, MN_XTIME) = slp_getdtime(p);
    int q = 0;
    slp_minlp_getint(p, t.o, MA_QELEMS, &q);
    // The basis lists rows first and columns from offset nr. It is not loaded when the problem has
    // quadratic elements.
    if (!q) slp_trns(p, TRNSloadbasis(t.o, basis.data(), basis.data() + t.nr));
    if (inexact) {
      ts_printf(p, "1%s", inexact_export + 1);
      if (int rc = fix_by_hand(t, round, basis)) return fail(t, rc);
    }
    if (int rc = slp_iter(p, 1)) return fail(t, rc);
    if (b->best_user_stop_flag) slp_ia(p, MN_STATE) |= 0x200;
    // Cleared so that the status after the closing solve describes that solve and not the search
    // before it.
    slp_ia(p, MN_STATUS) = 0;
    if (int rc = slp_main_loop(p, "l")) return fail(t, rc);
    slp_ia(p, MN_STATE) &= ~0x200;
    int nlp = slp_ia(p, MN_NLPSTATUS);
    // A retry happens only after a rounded first attempt that ended with status 3 or 4.
    if (!round || (nlp != 3 && nlp != 4) || attempt == 1) break;
    ts_printf(p, "1Warning: infeasible with rounded integer solution: reoptimizing using non-rounded integers");
    for (int i = 0; i < slp_ia(p, MN_MODELCOLS); ++i) {
      double lo = 0, up = 0;
      if (int rc = slp_trns(p, TRNSgetlb(t.o, &lo, i, i))) return fail(t, rc);
      if (int rc = slp_trns(p, TRNSgetub(t.o, &up, i, i))) return fail(t, rc);
      // Columns pinned at a rounded value have equal bounds and move to the incumbent's exact
      // value, which t.root holds by now.
      if (lo == up)
        if (int rc = slp_minlp_fix_column(p, t.o, i, t.root[(size_t)i + 1])) return fail(t, rc);
    }
    // The values are no longer rounded, so the index measured on the incumbent applies again.
    mn_da(p, MN_VALIDATIONINDEX_I) = V;
    round = false;
  }
  int nlp = slp_ia(p, MN_NLPSTATUS);
  if ((nlp == 1 || nlp == 2) && mn_da(p, MN_VALIDATIONINDEX_I) >= 0) {
    char text[24];
    slpf::slp_format_width12(mn_da(p, MN_VALIDATIONINDEX_I), text, sizeof text, 12);
    ts_printf(p, "1Integrality validation:                          / %s", text);
  }
  slp_getsol(p);
  const double *sol = slp_items<double>(p, A_CSOL);
  status = -1;
  if (!sol || slp_counted_TRNSloadmipsol(p, t.o, sol + 1, &status) || status != 0)
    ts_printf(p, "1%s", inexact_export + 1);
  slp_ia(p, MN_MIPNODES) = b->node_count - 1;
  slp_ia(p, MN_MIPITER) = b->tree_slp_iterations;
  // Ends the reuse of the secondary problem, so the next call prepares it anew unless the bit is
  // set again. The early returns above leave the bit as it was.
  slp_ia(p, MN_STATE) &= ~0x80;
  return EXIT;
}

/* Steps 24 to 29. */
static int exit_steps(tree_run &t) {
  TSLPprob p = t.p;
  int rc = 0;
  void *ctx = nullptr;
  // The context belongs to the secondary problem; without one there are no node problems to
  // release here.
  if (t.s && !slp_trns(p, TRNSgetTSLPcontext(t.s, &ctx)) && ctx) {
    slp_node_link *link = (slp_node_link *)ctx;
    if (link->slp_problem && link->slp_problem != p) {
      // The error count must be added before the node problem that holds it is destroyed.
      slp_ia(p, MN_ERRORTRAP) += slp_ia(link->slp_problem, MN_ERRORTRAP);
      rc = slp_destroyprob(link->slp_problem);
      int orc = slp_trns(p, TRNSdestroyprob(link->optimizer_problem));
      rc = rc ? rc : orc;
    }
    free(link);
    // Removes the pointer to the link just freed, as the secondary problem outlives this call.
    slp_trns(p, TRNSsetTSLPcontext(t.s, nullptr));
  }
  if (slp_ic(p, MN_PRESOLVEOPS) & 0x10) slp_free_graph(p);
  slp_minlp_block *b = p->minlp;
  for (std::mutex **m : {&b->candidate_lock, &b->search_lock}) {
    delete *m;
    *m = nullptr;
  }
  if (t.threads_saved) {
    int r = slp_restore_optintcontrol(p, t.o, &t.saved_threads);
    rc = rc ? rc : r;
  }
  // An error from the search outranks one from cleanup.
  return t.result ? t.result : rc;
}

int slp_minlp_tree_search(TSLPprob p) {
  tree_run t;
  t.p = p;
  t.o = slp_opt(p);
  // The block must exist before set_up, which uses p->minlp unchecked. Nothing has been changed
  // yet, so returning without exit_steps is enough.
  if (!slp_minlp(p)) return -1;
  int step = set_up(t);
  if (step == GO) step = root(t);
  if (step == GO) step = configure(t);
  if (step == GO) step = root_heuristics(t);
  if (step == GO) step = gap_and_cutoff(t);
  if (step == GO) step = tree_search(t);
  // The returned step is ignored because final_phase ends with EXIT on every path and puts its
  // errors in t.result.
  if (step == GO || step == FINAL) final_phase(t);
  return exit_steps(t);
}
