/* minlp_node.cpp: SLP at each node of the optimizer's tree. Each
 * optimizer problem the tree hands to the callbacks (one per tree thread)
 * gets its own node SLP problem, a copy of the main problem made on first
 * use and destroyed with that optimizer problem. A node solve loads the
 * root bounds, the parent's node state and the branching bounds into the
 * node problem, runs the SLP loop, and hands the final linearization,
 * basis and solution back to the optimizer; its state is left as node
 * data for the children. */
#include "minlp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// The one tag under which a node's state is allocated, read and marked; store_node_state,
// load_state and parent_mark must all use it to reach the same record.
enum { NODE_DATA_KIND = 3000 };

// Index 0 is the search lock, 1 the candidate lock, any other value the user callback lock. The
// result is null without a minlp block, and guard then locks nothing.
static std::mutex *lock_of(TSLPprob m, int which) {
  slp_minlp_block *b = m->minlp;
  if (!b) return nullptr;
  return which == 0 ? b->search_lock : which == 1 ? b->candidate_lock : b->user_callback_lock;
}

namespace {
// Holds a lock for the enclosing scope, so early returns release it; a null pointer is accepted.
// std::mutex is not recursive: inside a guard on the search lock, helpers such as mark_state,
// add_calls or has_incumbent, which take it themselves, must not be called.
struct guard {
  std::mutex *m;
  explicit guard(std::mutex *x) : m(x) { if (m) m->lock(); }
  ~guard() { if (m) m->unlock(); }
};
}  // namespace

int slp_minlp_node_problem_destroy_cb(TRNSprob, void *, void *, void *, void *, void *,
                                      void *data) {
  slp_node_link *link = (slp_node_link *)data;
  if (!link) return 0;
  TSLPprob n = link->slp_problem;
  // attach sets n->parent only after the copy has succeeded and N's count is zeroed. Other tree
  // threads may be adding to the same parent total, hence the lock.
  if (n && n->parent && n->parent->minlp && n->parent->minlp->search_lock) {
    guard g(n->parent->minlp->search_lock);
    slp_ia(n->parent, MN_ERRORTRAP) += slp_ia(n, MN_ERRORTRAP);
  }
  // The SLP problem was created on top of the optimizer problem, so it goes first; free matches
  // the calloc in attach.
  if (n) slp_destroyprob(n);
  if (link->optimizer_problem) TRNSdestroyprob(link->optimizer_problem);
  free(link);
  return 0;
}

/* Steps 1 to 5: P's node problem, made on first use. Null when the node
 * cannot be solved. *fresh when this call made it. */
static slp_node_link *attach(TSLPprob m, TRNSprob p) {
  void *ctx = nullptr;
  if (slp_trns(m, TRNSgetTSLPcontext(p, &ctx))) return nullptr;
  // P's context pointer is the only record that a node problem exists; once it is set, later nodes
  // on the same P reuse that link and the creation below is not repeated.
  if (ctx) return (slp_node_link *)ctx;
  TRNSprob o = nullptr;
  TSLPprob n = nullptr;
  if (slp_trns(m, TRNScreateprob(&o))) return nullptr;
  TSLPtrnsprob t = o;
  if (slp_createprob(&n, &t)) {
    TRNSdestroyprob(o);
    return nullptr;
  }
  slp_node_link *link = (slp_node_link *)calloc(1, sizeof(slp_node_link));
  // Until the context is set nothing else refers to the new objects, so each failure path releases
  // them here, the SLP problem before its optimizer problem. Only the failed allocation is
  // reported explicitly; free accepts the null link.
  if (!link || slp_trns(m, TRNSsetTSLPcontext(p, link))) {
    if (!link) slp_report(nullptr, 12005);
    free(link);
    slp_destroyprob(n);
    TRNSdestroyprob(o);
    return nullptr;
  }
  link->optimizer_problem = o;
  link->slp_problem = n;
  // The link is passed as callback data, so that the destroy callback can release both problems
  // together with P. The secondary problem itself is left out of this registration.
  if (p != slp_secondary_problem(m))
    slp_trns(m, TRNSsetcb(p, "BEFORE_PROBLEM_DESTROY_BEFORE_MUTEXING",
                          (TRNScbnamed)slp_minlp_node_problem_destroy_cb, link));
  if (slp_minlp_copy_searched(n, m, "NodeSLP", 0)) return nullptr;
  /* N's error count goes back into M's when N is destroyed: it starts
   * at 0, or M's count so far would be added again for every copy */
  slp_ia(n, MN_ERRORTRAP) = 0;
  n->parent = m;
  return link;
}

/* The parent's node state: RootSol at the root, else the node data.
 * RootSol is read under candidate_lock: an acceptance on another thread
 * may grow the node-state records, which moves their storage. */
static int load_state(TSLPprob m, TRNSprob p, int parent, std::vector<double> &state) {
  if (parent == 0) {
    guard g(lock_of(m, 1));
    int size = (int)m->dims[MN_D_NODESTATE].capacity;
    const double *r = slp_items<double>(m, A_ROOTSOL);
    // The vector is a private copy, so the candidate lock can be dropped before the state is used.
    state.assign(r, r + size);
    return 0;
  }
  int node = 0, par = 0;
  TRNSprob s = p;
  if (int rc = slp_trns(m, TRNSgetcurrentnode(p, &node))) return rc;
  if (int rc = slp_trns(m, TRNSgetparentnode(s, node, &par))) return rc;
  if (int rc = slp_trns(m, TRNSlocknode(s, par, 0))) return rc;
  // The pointer refers to the optimizer's own storage and is used only while the node is locked.
  // The unlock below runs even after a failed read, and the read's error takes precedence over the
  // unlock's.
  double *data = nullptr;
  int size = (int)m->dims[D_VARS].used + 3;
  int rc = slp_trns(m, TRNSgetnodedata(s, par, NODE_DATA_KIND, &size, &data));
  if (!rc) state.assign(data, data + size);
  int urc = slp_trns(m, TRNSunlocknode(s, par, 0));
  return rc ? rc : urc;
}

/* Step 19: values, fixed determining columns and penalty costs. */
static void apply_state(TSLPprob n, const std::vector<double> &st, std::vector<double> &lo,
                        std::vector<double> &up) {
  // Layout of the state for nv variables: values at 2 to nv+1, error cost at nv+2, delta cost at
  // nv+3, the number of fixed records at nv+4, then records of five doubles (variable, lower,
  // upper, work1, work2). With nv = 3 the values are at 2 to 4, the costs at 5 and 6, the count at
  // 7, and the first two records start at 8 and 13.
  int nv = (int)n->dims[D_VARS].used;
  slp_var *v = slp_items<slp_var>(n, A_VARS);
  slp_col *cols = slp_items<slp_col>(n, A_COLS);
  // A state too short to hold the record count changes nothing in N.
  if ((int)st.size() < nv + 5) return;
  for (int i = 1; i <= nv; ++i) {
    if (v[i].col >= 1 && v[i].col <= slp_ncols(n)) cols[v[i].col].value = st[(size_t)i + 1];
    // N still carries the marks of the node it solved before, so they are cleared for each
    // variable before this state's records set them again.
    v[i].flags &= ~(int32_t)MN_VAR_FIXEDDR;
  }
  int k = (int)st[(size_t)nv + 4];
  // The length test bounds the loop as well as the stored count: with nv = 3 and 13 entries only
  // record 0 (8 to 12) is read, even if the count says 2.
  for (int e = 0; e < k && (size_t)(nv + 5 + 5 * e + 4) < st.size(); ++e) {
    const double *r = &st[(size_t)(nv + 5 + 5 * e)];
    int i = (int)r[0];
    if (i < 1 || i > nv) continue;
    v[i].flags |= (int32_t)MN_VAR_FIXEDDR;
    v[i].work1 = r[3], v[i].work2 = r[4];
    // These replace the root bounds in the caller's vectors; load_node passes them to the
    // optimizer afterwards.
    lo[(size_t)v[i].col] = r[1], up[(size_t)v[i].col] = r[2];
  }
  mn_da(n, MN_CURRENTERRORCOST) = st[(size_t)nv + 2];
  mn_da(n, MN_CURRENTDELTACOST) = st[(size_t)nv + 3];
}

/* Steps 17 to 22: the node's bounds, point and basis in N. */
static int load_node(TSLPprob m, TRNSprob p, TSLPprob n, int parent) {
  int nc = slp_ncols(n);
  std::vector<double> lo((size_t)nc + 1), up((size_t)nc + 1), state;
  const double *rb = slp_items<double>(m, A_ROOTBNDS);
  // RootBnds has three doubles per column, the lower bound second and the upper third: column 1
  // uses entries 4 and 5. Entry 0 of lo and up is unused.
  for (int j = 1; j <= nc && rb; ++j) lo[(size_t)j] = rb[3 * j + 1], up[(size_t)j] = rb[3 * j + 2];
  if (parent < 0) {
    ts_printf(m, "4ERROR: Negative parrent node ID");
    return 32;
  }
  // The state has to come after the root bounds, because its fixed records overwrite some of them,
  // and before the loop that loads lo and up into N.
  if (int rc = load_state(m, p, parent, state)) return rc;
  apply_state(n, state, lo, up);
  TRNSprob no = slp_opt(n);
  slp_col *cols = slp_items<slp_col>(n, A_COLS);
  for (int j = 1; j <= nc; ++j) {
    // A column with any of the low 16 flag bits set keeps the bounds and the value it already has.
    if (cols[j].flags & 0xffff) continue;
    int c0 = j - 1;
    double b[2] = {lo[(size_t)j], up[(size_t)j]};
    // The column appears twice because one call changes both its lower and its upper bound; the
    // optimizer counts columns from 0.
    int cc[2] = {c0, c0};
    if (int rc = slp_trns(n, TRNSchgbounds(no, 2, cc, "LU", b))) return rc;
    // The starting value is clamped into the new bounds: a value of 7 with bounds 0 and 5 becomes
    // 5.
    cols[j].value = std::min(std::max(cols[j].value, lo[(size_t)j]), up[(size_t)j]);
  }
  int q = 0, qc = 0;
  slp_minlp_getint(n, no, MA_QELEMS, &q);
  slp_minlp_getint(n, no, MA_QCELEMS, &qc);
  // A basis is taken from P only when there are no quadratic elements in the objective or the
  // constraints. It is just a starting point, so a failure to fetch or load it does not fail the
  // node.
  if (!q && !qc) {
    std::vector<int> rst((size_t)slp_nrows(n) + 2), cst((size_t)nc + 2);
    int have = 0;
    if (!slp_get_basis(n, p, rst.data(), cst.data(), &have) && have)
      slp_trns(n, TRNSloadbasis(no, rst.data() + 1, cst.data() + 1));
  }
  // Global columns take P's current bounds last, so that the branching decisions override what the
  // root and the parent's state supplied.
  for (int j = 1; j <= nc; ++j) {
    if (!((uint32_t)cols[j].flags & MN_COL_GLOBAL)) continue;
    double b[2];
    int cc[2] = {j - 1, j - 1};
    if (int rc = slp_trns(m, TRNSgetlb(p, &b[0], j - 1, j - 1))) return rc;
    if (int rc = slp_trns(m, TRNSgetub(p, &b[1], j - 1, j - 1))) return rc;
    if (int rc = slp_trns(n, TRNSchgbounds(no, 2, cc, "LU", b))) return rc;
  }
  return 0;
}

/* Node threads share the searched problem m: its state words and the
 * user-function call totals change under the search lock only. */
static void mark_state(TSLPprob m, int bits) {
  guard g(lock_of(m, 0));
  slp_ia(m, MN_STATE) |= bits;
}

static void add_calls(TSLPprob n, TSLPprob m) {
  guard g(lock_of(m, 0));
  slp_add_userfunc_calls(n, m);
}

// A best node of -1 means that no solution has been accepted yet. The caller must not hold the
// search lock.
static bool has_incumbent(TSLPprob m) {
  guard g(lock_of(m, 0));
  return slp_minlp_best_node(m) >= 0;
}

// Ends the search through a node limit of 0 on the secondary problem, not through an interrupt as
// the time limit does.
static void stop_search(TSLPprob m) {
  slp_minlp_setintc(m, slp_secondary_problem(m), MO_MAXNODE, 0);
  mark_state(m, 0x8);
}

// The sign change makes the penalty cost positive for either objective sense. Exceeding one
// enabled tolerance is enough, and a tolerance of 0 switches its test off. With a cost of 5, an
// objective of -200, absolute 0 and relative 0.01, the limit is 2 and the node is cut off.
static bool penalty_cutoff(TSLPprob n, double obj) {
  double e = slp_dc(n, MN_ERRORCOSTS) * (slp_dc(n, MN_OBJSENSE) < 0 ? -1 : 1);
  double a = slp_dc(n, MN_MIPERRORTOL_A), r = slp_dc(n, MN_MIPERRORTOL_R);
  return e > 0 && ((a != 0 && e > a) || (r != 0 && e > r * std::fabs(obj)));
}

/* Step 28: an optimal node: penalty cut-off, integral re-solve. */
static int optimal_node(TSLPprob m, TSLPprob n, int *infeasible) {
  TRNSprob no = slp_opt(n);
  double obj = 0;
  slp_minlp_getdbl(n, no, MA_LPOBJVAL, &obj);
  // Being cut off is a verdict on the node, not an error, so the return code stays 0.
  if (penalty_cutoff(n, obj)) return *infeasible = 1, 0;
  // bad starts at 1, so a solution that cannot be read counts as non-integral and the node is not
  // solved again.
  int presolve = 0, bad = 1, nc = slp_ncols(n);
  slp_minlp_getint(n, no, MA_PRESOLVESTATE, &presolve);
  std::vector<double> x((size_t)nc + 1, 0.0);
  if ((presolve & 0x80) && !slp_counted_TRNSgetlpsol(n, no, &x[1], nullptr, nullptr, nullptr))
    slp_minlp_integrality_check(n, x.data(), &bad, nullptr);
  if (bad) return 0;
  bool resolved = false;
  if (n->minlp == nullptr || n->minlp->user_stop_flag == 0) {
    double s = slp_dc(n, MN_OBJSENSE);
    bool worse;
    {
      guard g(lock_of(m, 0));
      // Multiplying by the sense lets one comparison serve both directions: minimizing, 10 against
      // 12 gives 10 < 12; maximizing (sense -1), 12 against 10 gives -12 < -10. In both cases the
      // incumbent is better and the re-solve is skipped. The lock is released before the long
      // solve.
      worse = slp_minlp_best_node(m) >= 0 && slp_minlp_best_objective(m) * s < obj * s;
    }
    if (!worse) {
      slp_ia(n, MN_STATE) |= 0x500;
      slp_ic(n, MN_IFCONTINUE) = 1;
      slp_clear_userfunc_calls(n);
      int rc = slp_main_loop(n, "l");
      add_calls(n, m);
      // The continue flag and the state bits apply to this one run; they are reset before rc is
      // tested, so that an error does not leave them set for the next node.
      slp_ic(n, MN_IFCONTINUE) = 0;
      slp_ia(n, MN_STATE) &= ~0x500;
      if (rc) return rc;
      resolved = true;
    }
  }
  if (resolved || (n->minlp && n->minlp->user_stop_flag)) {
    int lp = 0;
    slp_minlp_getint(n, no, MA_LPSTATUS, &lp);
    // The re-solve may have moved the point, so the penalty test is repeated on the new objective.
    // Status 2 is left to solve_node, which turns it into an infeasible node.
    if (lp != 2) {
      slp_minlp_getdbl(n, no, MA_LPOBJVAL, &obj);
      if (penalty_cutoff(n, obj)) *infeasible = 1;
    }
  }
  return 0;
}

/* Step 29: linearization, basis and solution back into P. */
static int hand_back(TSLPprob n, TRNSprob p, int *status, int *basis_loaded, double *x,
                     double *slack, double *dual, double *dj) {
  TRNSprob no = slp_opt(n);
  // Read again because the integral re-solve may have changed the status since solve_node read it.
  slp_minlp_getint(n, no, MA_LPSTATUS, status);
  if (basis_loaded) *basis_loaded = 0;
  int q = 0, qc = 0, nc = slp_ncols(n);
  slp_minlp_getint(n, no, MA_QELEMS, &q);
  slp_minlp_getint(n, no, MA_QCELEMS, &qc);
  if (!q && !qc) {
    std::vector<int> rst((size_t)slp_nrows(n) + 2), cst((size_t)nc + 2);
    int have = 0;
    // basis_loaded is tested last on purpose of order: the basis is loaded into P even when the
    // caller passes no flag.
    if (!slp_get_basis(n, no, rst.data(), cst.data(), &have) && have &&
        !slp_trns(n, TRNSloadbasis(p, rst.data() + 1, cst.data() + 1)) && basis_loaded)
      *basis_loaded = 1;
  }
  if (int rc = slp_minlp_copy_linearization_into(n, p)) return rc;
  // The linearization has been copied by now whatever the status; only the solution arrays are
  // skipped for status 2 or 5, or when none was asked for.
  if (*status == 2 || *status == 5 || !(x || slack || dual || dj)) return 0;
  int presolve = 0;
  slp_minlp_getint(n, no, MA_PRESOLVESTATE, &presolve);
  if (presolve & 0x80) return slp_counted_TRNSgetlpsol(n, no, x, slack, dual, dj);
  const slp_col *cols = slp_items<slp_col>(n, A_COLS);
  // Without a readable LP solution only x is filled, from the column values; slack, dual and dj
  // stay as the caller passed them.
  for (int j = 1; x && j <= nc; ++j) x[j - 1] = cols[j].value;
  return 0;
}

// Writes N's state directly into node data of P's current node, under the write lock. Children
// find it through their parent's number in load_state, so it must be stored before they are
// solved.
int slp_minlp_store_node_state(TSLPprob m, TRNSprob p, TSLPprob n, int number) {
  int size = slp_minlp_state_size(m, n), node = 0;
  if (int rc = slp_trns(m, TRNSgetcurrentnode(p, &node))) return rc;
  if (int rc = slp_trns(m, TRNSlocknode(p, node, 1))) return rc;
  double *data = nullptr;
  int rc = slp_trns(m, TRNSallocnodedata(p, node, NODE_DATA_KIND, size, &data));
  if (!rc) rc = slp_minlp_write_state(m, n, number, data);
  int urc = slp_trns(m, TRNSunlocknode(p, node, 1));
  return rc ? rc : urc;
}

/* Steps 6 to 35 on an attached node problem; *infeasible for step 36. */
static void solve_node(TSLPprob m, TRNSprob p, slp_node_link *link, int *status,
                       int *basis_loaded, double *x, double *slack, double *dual, double *dj,
                       int *infeasible) {
  // The caller has preset *status to 2, so any return before the main loop reports the node with
  // that status. Most failures end just this node; stop_search is called where the whole search
  // must end.
  TSLPprob n = link->slp_problem;
  TRNSprob no = slp_opt(n);
  int parent = 0, number = 0;
  slp_minlp_getint(m, p, 1027, &parent);
  slp_minlp_getint(m, p, 1248, &number);
  if (number == 0) number = 1;
  slp_trns(n, TRNSsetintattrib(no, 1027, parent));
  slp_trns(n, TRNSsetintattrib(no, 1248, number));
  int t = slp_ic(m, MN_MAXTIME);
  // A negative limit stops the search once its magnitude has passed; a positive one also needs an
  // incumbent. After 61 seconds, -60 stops at once, while 60 goes on until a solution exists.
  if (t != 0 && std::abs(t) - (slp_getdtime(m) - mn_da(m, MN_XTIME)) < 0 &&
      (t < 0 || has_incumbent(m))) {
    slp_trns(m, TRNSinterrupt(slp_secondary_problem(m), 1));
    mark_state(m, 0x200);
    return;
  }
  int code = slp_minlp_interrupt_code(m, lock_of(m, 2));
  {
    // Counting, logging and copying the incumbent share one hold of the lock, so they see one
    // consistent state. The log line takes no lock itself and relies on this one. With an interval
    // of 10 it is printed at nodes 10, 20 and so on.
    guard g(lock_of(m, 0));
    slp_minlp_block *b = m->minlp;
    ++b->node_count;
    link->node_number = b->node_count;
    link->slp_iterations = b->tree_slp_iterations;
    int miplog = slp_ic(m, MN_MIPLOG);
    if (miplog > 0 && b->node_count % miplog == 0) slp_minlp_node_log_line(m, p, ' ');
    /* N's node tests cut a node off by the search's incumbent as it is
     * now, not as it was when N was copied */
    slp_minlp_best_objective(n) = slp_minlp_best_objective(m);
    slp_minlp_best_node(n) = slp_minlp_best_node(m);
  }
  if (code) {
    slp_report(m, 12140, code);
    return stop_search(m);
  }
  if (slp_ic(m, MN_LOG) > 0) {
    ts_printf(m, "1");
    slp_report(m, 12135, number, parent);
  }
  // The bits are cleared only after every matching column has its new upper bound, so a failed
  // call leaves the work to be repeated at the next node. The first loop of load_node does not
  // undo it: 0x1e00 lies within the 0xffff it skips.
  if (slp_ia(n, MN_STATE) & (0x800 | 0x1000000)) {
    slp_col *cols = slp_items<slp_col>(n, A_COLS);
    for (int j = 1; j <= slp_ncols(n); ++j) {
      if (!(cols[j].flags & 0x1e00)) continue;
      int c0 = j - 1;
      double u = 1e20;
      if (slp_trns(n, TRNSchgbounds(no, 1, &c0, "U", &u))) return;
    }
    slp_ia(n, MN_STATE) &= ~(0x800 | 0x1000000);
  }
  if (load_node(m, p, n, parent)) return;
  if (slp_iter(n, 1)) return;
  // Step bounds are adjusted only below the root, relaxing before fixing when both bits are set.
  // The root instead gets a state bit that is cleared after the main loop.
  if (parent != 0) {
    int alg = slp_ic(n, MN_MIPALGORITHM);
    if (alg & 0x10) ModifyStepBounds(n, 0, slp_ic(n, MN_MIPRELAXSTEPBOUNDS), 1);
    if (alg & 0x20) ModifyStepBounds(n, 1, slp_ic(n, MN_MIPFIXSTEPBOUNDS), 1);
  } else {
    slp_ia(n, MN_STATE) |= 0x80000;
  }
  // A non-zero return from the callback counts as infeasible even if it left the flag at 0.
  if (slp_minlp_call_node(m, n, MN_CB_PRENODE, infeasible, lock_of(m, 2)) && !*infeasible)
    *infeasible = 1;
  if (*infeasible) return;
  if (slp_observer_report_iteration(n, 0, 5, 0, 0)) return;
  slp_ia(n, MN_STATE) |= 0x100;
  int ops = 0, nodeiter = 0, lpiter = 0;
  slp_minlp_getintc(n, no, MO_PRESOLVEOPS, &ops);
  slp_minlp_setintc(n, no, MO_PRESOLVEOPS, ops | 0x100000);
  slp_minlp_getintc(n, no, 8024, &nodeiter);
  slp_minlp_getintc(n, no, MO_LPITERLIMIT, &lpiter);
  // The smaller limit wins, and 0 means no separate node limit: 200 against 1000 gives 200, 0
  // leaves 1000. end_node restores the saved value, otherwise the reduced limit would carry over
  // to later nodes on the same N.
  if (nodeiter > 0 && nodeiter < lpiter) lpiter = nodeiter;
  slp_minlp_setintc(n, no, MO_LPITERLIMIT, lpiter);
  // Clears the previous node's result, which slp_minlp_optnode_cb would otherwise read as this
  // node's.
  n->mip_node_result = -1;
  if (slp_main_loop(n, "l")) return stop_search(m);
  slp_ia(n, MN_STATE) &= ~(0x100 | 0x80000);
  slp_minlp_getint(n, no, MA_LPSTATUS, status);
  if (*status == 1)
    if (optimal_node(m, n, infeasible) || *infeasible) return;
  if (hand_back(n, p, status, basis_loaded, x, slack, dual, dj)) return;
  if (slp_observer_report_iteration(n, 0, 6, 0, 0)) return;
  add_calls(n, m);
  int here = 0;
  slp_minlp_getint(m, p, 1248, &here);
  // The state is stored before the status is turned into infeasibility and before the node
  // callback can reject the node.
  if (slp_minlp_store_node_state(m, p, n, here)) return;
  if (*status == 2) *infeasible = 1;
  if (slp_minlp_call_node(m, n, MN_CB_SLPNODE, infeasible, lock_of(m, 2)) && !*infeasible)
    *infeasible = 1;
}

/* Step 36: the node's totals, the saved controls, the solution into the
 * searched problem. */
static void end_node(TSLPprob m, TRNSprob p, slp_node_link *link, int *status, int infeasible,
                     const slp_saved_control *saved) {
  // Without a link there is nothing to total or restore, but the status words below are still set.
  if (link) {
    TSLPprob n = link->slp_problem;
    {
      guard g(lock_of(m, 0));
      m->minlp->tree_slp_iterations += slp_ia(n, MN_ITER);
      link->slp_iterations = m->minlp->tree_slp_iterations;
      m->minlp->tree_evaluation_errors += slp_ia(n, MN_TOTALEVALUATIONERRORS);
      // N is reused, so its count is zeroed once added; the next node then contributes only its
      // own errors.
      slp_ia(n, MN_TOTALEVALUATIONERRORS) = 0;
    }
    slp_restore_optintcontrol(n, slp_opt(n), &saved[0]);
    slp_restore_optintcontrol(n, slp_opt(n), &saved[1]);
    n->node_timer_problem = nullptr;
    if (TRNScopysolution(p, slp_opt(n), infeasible ? 5 : 1)) slp_trns_failed(m);
  }
  if (infeasible) *status = 2;
  // Held until the function returns. The earlier guard has its own block because taking the same
  // mutex twice in one scope would deadlock.
  guard g(lock_of(m, 0));
  slp_ia(m, MN_NLPSTATUS) = 6;
}

// Brackets solve_node, which returns from many places, between saving and restoring the two
// controls it changes. It returns 0 even when the node fails; the outcome is carried by *status.
int slp_minlp_node_slp(TRNSprob p, void *data, int *status, int *basis_loaded, double *x,
                       double *slack, double *dual, double *dj) {
  TSLPprob m = (TSLPprob)data;
  slp_node_link *link = attach(m, p);
  int infeasible = 0;
  slp_saved_control saved[2] = {};
  if (link) {
    TSLPprob n = link->slp_problem;
    slp_clear_userfunc_calls(n);
    slp_save_optintcontrol(n, slp_opt(n), MO_LPITERLIMIT, &saved[0]);
    slp_save_optintcontrol(n, slp_opt(n), MO_PRESOLVEOPS, &saved[1]);
    n->node_timer_problem = p;
    *status = 2;
    solve_node(m, p, link, status, basis_loaded, x, slack, dual, dj, &infeasible);
  } else {
    *status = 2;
  }
  end_node(m, p, link, status, infeasible, saved);
  return 0;
}

// Only makes the node problem and counts the node; no SLP is run and the output arguments are left
// alone.
int slp_minlp_node_slp_setup_cb(TRNSprob p, void *data, int *, int *, double *, double *,
                                double *, double *) {
  TSLPprob m = (TSLPprob)data;
  bool attached = attach(m, p) != nullptr;
  guard g(lock_of(m, 0));
  if (attached) ++m->minlp->node_count;
  slp_ia(m, MN_NLPSTATUS) = 6;
  return 0;
}

/* The parent's mark of the resolve-node callback: read, or set first
 * (under the node's write lock) when set is true. */
static int parent_mark(TSLPprob m, TRNSprob p, bool set, bool *marked) {
  *marked = false;
  int node = 0, par = 0;
  if (int rc = slp_trns(m, TRNSgetcurrentnode(p, &node))) return rc;
  if (int rc = slp_trns(m, TRNSgetparentnode(p, node, &par))) return rc;
  // The root has no parent, so there is no record to mark and the answer is unmarked without an
  // error.
  if (par <= 0) return 0;
  int write = set ? 1 : 0;
  if (int rc = slp_trns(m, TRNSlocknode(p, par, write))) return rc;
  double *d = nullptr;
  int size = 0;
  int rc = slp_trns(m, TRNSgetnodedata(p, par, NODE_DATA_KIND, &size, &d));
  if (!rc && size > 1) {
    // The mark is bit 0 of the first four bytes of entry 1, treated as raw bits and not as a
    // number, hence memcpy. The other bits are kept, and apply_state does not read this entry.
    uint32_t w;
    memcpy(&w, &d[1], 4);
    if (set) {
      w |= 1;
      memcpy(&d[1], &w, 4);
    }
    *marked = (w & 1) != 0;
  }
  int urc = slp_trns(m, TRNSunlocknode(p, par, write));
  return rc ? rc : urc;
}

/* Mode 1: the node is still unsolved; solved by SLP as a fresh node.
 * Mode 2: a solution check; an integral one marks the parent's state. */
int slp_minlp_resolvenode_cb(TRNSprob p, void *data, int mode, int *status, int *flag,
                             int *basis_loaded, double *x, double *slack, double *dual,
                             double *dj) {
  TSLPprob m = (TSLPprob)data;
  if (flag) *flag = 0;
  if (mode > 1) {
    int nc = slp_ncols(m), bad = 1;
    std::vector<double> v((size_t)nc + 1, 0.0);
    // The optimizer's x counts from 0, the integrality check from 1.
    for (int j = 1; x && j <= nc; ++j) v[(size_t)j] = x[j - 1];
    slp_minlp_integrality_check(m, v.data(), &bad, nullptr);
    // x is tested separately because a null x leaves v all zero, which could pass as integral.
    if (bad || !x) return 0;
    bool marked = false;
    return parent_mark(m, p, true, &marked);
  }
  return slp_minlp_node_slp(p, data, status, basis_loaded, x, slack, dual, dj);
}

void slp_minlp_optnode_cb(TRNSprob p, void *data, int *infeasible) {
  TSLPprob m = (TSLPprob)data;
  void *ctx = nullptr;
  // Without a link no SLP ran here, so the caller's flag is left unchanged.
  if (slp_trns(m, TRNSgetTSLPcontext(p, &ctx)) || !ctx) return;
  TSLPprob n = ((slp_node_link *)ctx)->slp_problem;
  *infeasible = n->mip_node_result == 1 ? 1 : 0;
  if (slp_minlp_call_node(m, n, MN_CB_OPTNODE, infeasible, lock_of(m, 2)) && !*infeasible)
    *infeasible = 1;
}

static char origin_mark(TSLPprob m, TRNSprob p) {
  int c = ' ';
  if (slp_trns(m, TRNSgetintattrib(p, 1249, &c))) c = ' ';
  return (char)c;
}

// Gives callbacks without a return value a way to report an error: it is stored for the search,
// then P is interrupted. The lock is released before the interrupt.
static void search_failed(TSLPprob m, TRNSprob p, int r) {
  {
    guard g(lock_of(m, 0));
    if (m->minlp) m->minlp->search_error = r;  /* as lock_of, never null during a search */
  }
  slp_trns(m, TRNSinterrupt(p, 9));
}

void slp_minlp_preintsol_cb(TRNSprob p, void *data, int soltype, int *rejected, double *cutoff) {
  TSLPprob m = (TSLPprob)data;
  *rejected = 0;
  int r = 0;
  void *ctx = nullptr;
  if (soltype != 0) {
    r = slp_minlp_heuristic_solve(m, p, rejected, cutoff, origin_mark(m, p));
  } else if (slp_trns(m, TRNSgetTSLPcontext(p, &ctx)) || !ctx) {
    *rejected = 1;   /* a node that SLP did not solve has no nonlinear point */
  } else {
    slp_node_link *link = (slp_node_link *)ctx;
    TSLPprob n = link->slp_problem;
    r = slp_linesearch_evaluate_merit(n, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
    slp_minlp_block *b = m->minlp;
    // A point is poor only if it misses both tolerances; meeting either is enough. With both at
    // 1e-6, indices of 0.5 and 1e-8 are still acceptable. Each call reads the indices of N afresh.
    auto poor = [&] {
      return slp_dc(n, MN_VALIDATIONINDEX_A) > b->int_accept_tol_abs &&
             slp_dc(n, MN_VALIDATIONINDEX_R) > b->int_accept_tol_rel;
    };
    if (!r && poor()) {
      bool marked = false;
      r = parent_mark(m, p, false, &marked);
      if (!r) r = slp_minlp_heuristic_solve(m, p, rejected, cutoff, '*');
      // The second attempt is made only if the parent was marked by an integral solution check,
      // the first attempt was rejected, and N still misses both its tolerances and 0.001.
      if (!r && marked && *rejected && poor() && slp_dc(n, MN_VALIDATIONINDEX_A) > 0.001 &&
          slp_dc(n, MN_VALIDATIONINDEX_R) > 0.001)
        r = slp_minlp_heuristic_resolve(m, p, rejected, cutoff, '*');
    } else if (!r) {
      // Acceptance may grow the node-state records that load_state copies, so both take the
      // candidate lock.
      guard g(lock_of(m, 1));
      r = slp_minlp_accept_solution(m, slp_secondary_problem(m), p, link->node_number, -1, n, '*',
                                    cutoff, rejected);
    }
  }
  if (r) search_failed(m, p, r);
}

void slp_minlp_preintsol_check_cb(TRNSprob p, void *data, int, int *rejected, double *cutoff) {
  TSLPprob m = (TSLPprob)data;
  *rejected = 0;
  char mark = origin_mark(m, p);
  int r = 0;
  // With this bit set, a heuristic solve comes first and its acceptance ends the matter.
  // Otherwise, or after a rejection, the resolve starts with *rejected at a non-zero value and
  // decides.
  if (slp_ic(m, MN_MIPALGORITHM) & 0x800) {
    r = slp_minlp_heuristic_solve(m, p, rejected, cutoff, mark);
    if (r) return search_failed(m, p, r);
    if (*rejected == 0) return;
  } else {
    *rejected = 1;
  }
  r = slp_minlp_heuristic_resolve(m, p, rejected, cutoff, mark);
  if (r) search_failed(m, p, r);
}
