/* trns_treenode.cpp: one node of the own search on a worker's copy. The
 * copy gets the node's bounds (the problem's own bounds, the node's on
 * the entity columns) and the parent's final basis; then prenode, the
 * solve (solvenode, resolvenode mode 1, else the library's LP solve),
 * the check (resolvenode mode 2) and optnode; a node that is not pruned
 * by its bound is branched on its entity column farthest from an allowed
 * value (chgbranch may name another), else on a set it violates, or,
 * with every entity satisfied, offered as a candidate (preintsol type 0).
 * A rejected candidate's node is split where no allowed point is lost (an
 * integer column that is not fixed at its value, a column between two of
 * its spans, a set between its members that may be non-zero), and
 * dropped when nothing can be split. Solutions offered to the search
 * (MIP starts, user solutions) are checked at once and, from a handler
 * of a node, taken when the node ends. */
#include "trns_tree.h"
#include "trns_search.h"

#include "ClpSimplex.hpp"
#include "CoinFinite.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const double k_inf = std::numeric_limits<double>::infinity();
const double k_nocutoff = 1e50; /* the cutoff a handler sees when none is set */

typedef TrnsTreeSearch search;

double coin_bound(double v) {
  return v >= TRNS_INF ? COIN_DBL_MAX : v <= -TRNS_INF ? -COIN_DBL_MAX : v;
}

/* The node's bounds on the worker's copy, results made stale. */
void load_bounds(search &s, TRNSprob w, const TrnsTreeNode &n) {
  std::vector<double> lb = s.lb0, ub = s.ub0;
  for (size_t k = 0; k < s.ents.size(); ++k) lb[s.ents[k].col] = n.lb[k], ub[s.ents[k].col] = n.ub[k];
  for (int j = 0; j < w->m.ncols; ++j) {
    w->m.lb[j] = lb[j], w->m.ub[j] = ub[j];
    w->lp->setColumnLower(j, coin_bound(lb[j]));
    w->lp->setColumnUpper(j, coin_bound(ub[j]));
  }
  w->lpstatus = TRNS_LP_UNSTARTED;
  w->mipstatus = TRNS_MIP_NOT_LOADED;
  w->lpsolAvail = w->mipsolAvail = false;
}

void load_basis(TRNSprob w, const TrnsTreeNode &n) {
  if (!n.basis || (int)n.basis->size() != w->m.nrows + w->m.ncols) return;
  TRNSloadbasis(w, n.basis->data(), n.basis->data() + w->m.nrows);
}

/* The worker's final basis, for the children. */
std::shared_ptr<const std::vector<int>> keep_basis(TRNSprob w) {
  auto b = std::make_shared<std::vector<int>>(w->m.nrows + w->m.ncols, 0);
  if (TRNSgetbasis(w, b->data(), b->data() + w->m.nrows)) return nullptr;
  return b;
}

/* x (with slack, dual, dj) shown as the worker's LP solution. */
void show_solution(TrnsTreeWorker &w, int status) {
  TRNSprob p = w.prob;
  p->lpx = w.x, p->lpslack = w.slack, p->lpdual = w.dual, p->lpdj = w.dj;
  p->lpobj = trns_objective_of(p, w.x.data());
  p->lpstatus = status;
  p->lpsolAvail = status == TRNS_LP_OPTIMAL;
}

/* The node solved: by solvenode, by resolvenode mode 1, else by the LP.
 * False when a handler answered non-zero (the search stops). */
bool solve(TrnsTreeWorker &w, int *status, bool *basisLoaded) {
  TRNSprob p = w.prob;
  *status = 0;
  int loaded = 0;
  std::fill(w.x.begin(), w.x.end(), 0.0), std::fill(w.slack.begin(), w.slack.end(), 0.0);
  std::fill(w.dual.begin(), w.dual.end(), 0.0), std::fill(w.dj.begin(), w.dj.end(), 0.0);
  std::vector<TrnsCallback> cbs = p->cbs[TRNS_CBK_SOLVENODE];
  for (const TrnsCallback &c : cbs)
    if (*status == 0 && ((TRNScbsolvenode)c.fn)(p, c.data, status, &loaded, w.x.data(),
                                                w.slack.data(), w.dual.data(), w.dj.data()))
      return false;
  cbs = p->cbs[TRNS_CBK_RESOLVENODE];
  for (const TrnsCallback &c : cbs) {
    if (*status != 0) break;
    int flag = 0;
    if (((TRNScbresolvenode)c.fn)(p, c.data, 1, status, &flag, &loaded, w.x.data(),
                                  w.slack.data(), w.dual.data(), w.dj.data()))
      return false;
  }
  *basisLoaded = loaded != 0;
  if (*status != 0) {
    if (*status == TRNS_LP_OPTIMAL) show_solution(w, *status);
    else p->lpstatus = *status, p->lpsolAvail = false;
    return true;
  }
  TRNSlpoptimize(p, "");
  *status = p->lpstatus;
  *basisLoaded = true;
  if (p->lpsolAvail) {
    w.x = p->lpx, w.slack = p->lpslack, w.dual = p->lpdual, w.dj = p->lpdj;
  }
  return true;
}

/* resolvenode mode 2 on the node's solution; false to stop. */
bool check(TrnsTreeWorker &w) {
  TRNSprob p = w.prob;
  std::vector<TrnsCallback> cbs = p->cbs[TRNS_CBK_RESOLVENODE];
  for (const TrnsCallback &c : cbs) {
    int status = TRNS_LP_OPTIMAL, flag = 0, loaded = 0;
    std::vector<double> x = w.x, slack = w.slack, dual = w.dual, dj = w.dj;
    if (((TRNScbresolvenode)c.fn)(p, c.data, 2, &status, &flag, &loaded, x.data(),
                                  slack.data(), dual.data(), dj.data()))
      return false;
  }
  return true;
}

bool flagged(TRNSprob p, int kind) {
  int infeasible = 0;
  if (kind == TRNS_CBK_PRENODE) trns_cb_prenode(p, &infeasible);
  else trns_cb_optnode(p, &infeasible);
  return infeasible != 0;
}

bool violated_at(const search &s, const std::vector<double> &x, int k) {
  return trns_tree_violation(s, s.ents[k], x[s.ents[k].col]) > s.inttol;
}

/* The entity column farthest from an allowed value (position in ents),
 * -1 if none; *count the columns outside their allowed values. */
int most_violated(const search &s, const std::vector<double> &x, int *count) {
  int pick = -1;
  double worst = s.inttol;
  *count = 0;
  for (size_t k = 0; k < s.ents.size(); ++k) {
    double f = trns_tree_violation(s, s.ents[k], x[s.ents[k].col]);
    if (f > s.inttol) ++*count;
    if (f > worst) worst = f, pick = (int)k;
  }
  return pick;
}

bool prunable(search &s, double bound) {
  std::lock_guard<std::mutex> g(s.mu);
  if (bound >= s.cutoff) return true;
  if (!std::isfinite(s.best)) return false;
  double abs = std::max(trns_dctl(s.master, TRNS_MIPABSSTOP), 1e-9);
  double rel = trns_dctl(s.master, TRNS_MIPRELSTOP);
  if (bound < s.best - abs && !(rel > 0 && bound >= s.best - rel * std::fabs(s.best)))
    return false;
  if (bound < s.best - 1e-9) s.prunedBound = std::min(s.prunedBound, bound);
  return true;
}

/* chgbranch may change the way and name another column outside its
 * allowed values. */
void choose_branch(search &s, TRNSprob p, const std::vector<double> &x, int *k, bool *up) {
  const TrnsTreeEnt &e = s.ents[*k];
  double v = x[e.col];
  *up = v - trns_tree_below(s, e, v) >= trns_tree_above(s, e, v) - v;
  if (!trns_cb_any(p, TRNS_CBK_CHGBRANCH)) return;
  int entity = e.col, way = *up ? 1 : 0;
  double estimate = 0;
  p->branchEstimate = estimate;
  trns_cb_chgbranch(p, &entity, &way, &estimate);
  p->branchEstimate = estimate;
  *up = way != 0;
  if (entity >= 0 && entity < (int)s.entOf.size() && s.entOf[entity] >= 0 &&
      violated_at(s, x, s.entOf[entity]))
    *k = s.entOf[entity];
}

/* The two ways of a branch: the bounds of each child, and whether a child
 * can hold any point at all. */
struct ways {
  std::vector<double> lb[2], ub[2];
  bool ok[2] = {true, true};
  explicit ways(const TrnsTreeNode &n) {
    for (int b = 0; b < 2; ++b) lb[b] = n.lb, ub[b] = n.ub;
  }
};

/* The children of n (down first, the way upFirst preferred). */
void branch(TrnsTreeWorker &w, const TrnsTreeNodePtr &n, ways &c, bool upFirst, double obj,
            const std::shared_ptr<const std::vector<int>> &basis) {
  search &s = *w.search;
  TrnsTreeNodePtr child[2];
  {
    std::lock_guard<std::mutex> g(s.mu);
    for (int b = 0; b < 2; ++b)
      if (c.ok[b]) child[b] = trns_tree_new_node(s, ++s.created);
    for (int b : {upFirst ? 1 : 0, upFirst ? 0 : 1})
      if (child[b]) child[b]->seq = ++s.seq;
  }
  for (int b = 0; b < 2; ++b) {
    if (!child[b]) continue;
    TrnsTreeNode &d = *child[b];
    d.up = n, d.parent = n->num, d.depth = n->depth + 1;
    d.lb.swap(c.lb[b]), d.ub.swap(c.ub[b]), d.bound = obj;
    d.basis = basis;
    trns_cb_newnode(w.prob, n->num, d.num, b);
  }
  std::lock_guard<std::mutex> g(s.mu);
  for (int b = 0; b < 2; ++b)
    if (child[b]) trns_tree_push(s, child[b]);
  s.cv.notify_all();
}

/* Column k down to dn and up from upv. */
void split_column(ways &c, int k, double dn, double upv) {
  c.ub[0][k] = dn;
  c.lb[1][k] = upv;
  c.ok[0] = dn >= c.lb[0][k], c.ok[1] = upv <= c.ub[1][k];
}

/* The members of a set that may be non-zero in n, by position. */
std::vector<int> free_members(const search &s, const TrnsTreeNode &n, int set) {
  const TrnsMatrix &m = s.master->m;
  std::vector<int> f;
  for (int k = 0; k < m.setstart[set + 1] - m.setstart[set]; ++k) {
    int e = s.entOf[m.setcol[m.setstart[set] + k]];
    if (n.lb[e] != 0 || n.ub[e] != 0) f.push_back(k);
  }
  return f;
}

void split_set(const search &s, ways &c, int set, int at) {
  for (int b = 0; b < 2; ++b) c.ok[b] = trns_tree_set_child(s, set, at, b == 1, c.lb[b], c.ub[b]);
}

/* A split of n for a rejected candidate x that loses no allowed point,
 * and the way to take first: false when there is none. */
bool split_rejected(const search &s, const TrnsTreeNode &n, const std::vector<double> &x,
                    ways &c, bool *upFirst) {
  *upFirst = false;
  for (size_t k = 0; k < s.ents.size(); ++k) {
    const TrnsTreeEnt &e = s.ents[k];
    double lo = n.lb[k], up = n.ub[k];
    if (!(lo < up)) continue;
    if (e.integer) {
      /* a whole column's domain split at its value */
      double v = std::max(lo, std::min(up, x[e.col]));
      if (v < up) split_column(c, (int)k, v, trns_tree_above(s, e, v + 0.5));
      else split_column(c, (int)k, trns_tree_below(s, e, v - 0.5), v), *upFirst = true;
      return true;
    }
    if (e.spans.empty()) continue;
    /* between the span that holds the lower bound and the next one */
    double top = up;
    for (size_t q = 0; q + 1 < e.spans.size(); q += 2)
      if (e.spans[q] <= lo && lo <= e.spans[q + 1]) top = std::min(up, e.spans[q + 1]);
    if (!(top < up)) continue;
    split_column(c, (int)k, top, trns_tree_above(s, e, std::nextafter(top, k_inf)));
    return true;
  }
  const TrnsMatrix &m = s.master->m;
  for (int set = 0; set < m.nsets(); ++set) {
    std::vector<int> f = free_members(s, n, set);
    if (m.settype[set] == '2') {
      if (f.size() < 2 || f.back() - f.front() < 2) continue;
      int at = std::max(f.front() + 1, std::min(f.back() - 1, f[f.size() / 2]));
      split_set(s, c, set, at);
    } else {
      if (f.size() < 2) continue;
      split_set(s, c, set, f[f.size() / 2 - 1]);
    }
    return true;
  }
  return false;
}

void stop_search(search &s, int status) {
  std::lock_guard<std::mutex> g(s.mu);
  if (!s.stop) s.stop = true, s.stopStatus = status;
  s.cv.notify_all();
}

/* The MIP log every |MIPLOG| nodes; false when a handler stops. */
bool log_goes_on(TrnsTreeWorker &w) {
  search &s = *w.search;
  int freq = trns_ictl(w.prob, TRNS_MIPLOG);
  if (freq == 0) return true;
  {
    std::lock_guard<std::mutex> g(s.mu);
    if (++s.logCounter < std::abs(freq)) return true;
    s.logCounter = 0;
  }
  return trns_call_log(w.prob, TRNS_CBK_GLOBALLOG) == 0;
}

/* While it lives, x is the worker's LP solution (slacks from the rows),
 * as a handler looking at a candidate sees it; the node's view after. */
class shown {
 public:
  shown(TrnsTreeWorker &w, const std::vector<double> &x) : p_(w.prob) {
    keepx_ = p_->lpx, keepslack_ = p_->lpslack;
    keepobj_ = p_->lpobj, keepstatus_ = p_->lpstatus, keepavail_ = p_->lpsolAvail;
    const TrnsMatrix &m = p_->m;
    std::vector<double> act(m.nrows, 0.0);
    for (int j = 0; j < m.ncols; ++j)
      for (int k = m.start[j]; k < m.start[j + 1]; ++k) act[m.index[k]] += m.value[k] * x[j];
    p_->lpx = x;
    p_->lpslack.resize(m.nrows);
    trns_row_slacks(p_, act.data(), p_->lpslack.data());
    p_->lpobj = trns_objective_of(p_, x.data());
    p_->lpstatus = TRNS_LP_OPTIMAL;
    p_->lpsolAvail = true;
  }
  ~shown() {
    p_->lpx.swap(keepx_), p_->lpslack.swap(keepslack_);
    p_->lpobj = keepobj_, p_->lpstatus = keepstatus_, p_->lpsolAvail = keepavail_;
  }
  shown(const shown &) = delete;
  shown &operator=(const shown &) = delete;

 private:
  TRNSprob p_;
  std::vector<double> keepx_, keepslack_;
  double keepobj_;
  int keepstatus_;
  bool keepavail_;
};

/* preintsol on the worker's LP solution (type 0 a node's, origin '*';
 * type 1 an offered solution, origin 'U'); true when it is kept. A
 * changed cutoff applies at once. */
bool kept(TrnsTreeWorker &w, int soltype) {
  search &s = *w.search;
  TRNSprob p = w.prob;
  if (!trns_cb_any(p, TRNS_CBK_PREINTSOL)) return true;
  int reject = 0;
  double before;
  {
    std::lock_guard<std::mutex> g(s.mu);
    before = std::isfinite(s.cutoff) ? p->sense * s.cutoff : p->sense * k_nocutoff;
  }
  double cutoff = before;
  w.origin = soltype == 0 ? '*' : 'U';
  w.checking = true;
  trns_cb_preintsol(p, soltype, &reject, &cutoff);
  w.checking = false;
  w.origin = 0;
  if (cutoff != before) {
    std::lock_guard<std::mutex> g(s.mu);
    s.cutoff = std::fabs(cutoff) >= k_nocutoff ? k_inf : p->sense * cutoff;
  }
  return reject == 0;
}

bool better(search &s, double obj) {
  std::lock_guard<std::mutex> g(s.mu);
  return obj < s.best - 1e-9 && obj < s.cutoff;
}

/* x becomes the incumbent when it is better; intsol (x shown as the LP
 * solution) and the MIP log follow. */
void take(TrnsTreeWorker &w, const std::vector<double> &x, double obj) {
  search &s = *w.search;
  {
    std::lock_guard<std::mutex> g(s.mu);
    if (obj >= s.best - 1e-9 || obj >= s.cutoff) return;
    s.best = obj;
    s.bestx = x;
    s.sols++;
  }
  if (trns_cb_any(w.prob, TRNS_CBK_INTSOL)) {
    shown view(w, x);
    trns_cb_intsol(w.prob);
  }
  if (trns_ictl(w.prob, TRNS_MIPLOG) != 0 && trns_call_log(w.prob, TRNS_CBK_GLOBALLOG))
    stop_search(s, TRNS_STOP_USER);
}

/* The solutions a node's handlers offered, at the end of the node. */
void take_queued(TrnsTreeWorker &w) {
  std::vector<std::vector<double>> q;
  q.swap(w.queued);
  TRNSprob m = w.search->master;
  for (const std::vector<double> &x : q) take(w, x, m->sense * trns_objective_of(m, x.data()));
}

void keep_root_answer(search &s, TrnsTreeWorker &w, int status, double obj) {
  std::lock_guard<std::mutex> g(s.mu);
  s.rootStatus = status;
  s.rootObj = obj;
  if (status == TRNS_LP_OPTIMAL) s.rootx = w.x, s.rootslack = w.slack, s.rootdual = w.dual, s.rootdj = w.dj;
}

/* The node's answer after its solve: false ends the node. */
bool usable(TrnsTreeWorker &w, const TrnsTreeNode &n, int status) {
  search &s = *w.search;
  TRNSprob p = w.prob;
  bool root = n.num == 1;
  if (status == TRNS_LP_OPTIMAL) return true;
  if (root) {
    std::lock_guard<std::mutex> g(s.mu);
    if (status == TRNS_LP_INFEAS) s.rootInfeasible = true;
    else if (status == TRNS_LP_UNBOUNDED) s.unbounded = true, s.stop = true;
    else s.rootFailed = true, s.stop = true;
  }
  trns_cb_infnode(p);
  return false;
}

void process(TrnsTreeWorker &w, TrnsTreeNodePtr n) {
  search &s = *w.search;
  TRNSprob p = w.prob;
  w.cur = n;
  w.fractional = -1;
  if (prunable(s, n->bound)) {
    trns_cb_nodecutoff(p, n->num);
    return;
  }
  load_bounds(s, p, *n);
  load_basis(p, *n);
  if (trns_cb_any(p, TRNS_CBK_PRENODE) && flagged(p, TRNS_CBK_PRENODE)) {
    trns_cb_infnode(p);
    return;
  }
  int status = 0;
  bool basisLoaded = false;
  bool goes_on = solve(w, &status, &basisLoaded);
  {
    std::lock_guard<std::mutex> g(s.mu);
    s.solved++;
  }
  double obj = status == TRNS_LP_OPTIMAL ? p->sense * trns_objective_of(p, w.x.data()) : k_inf;
  if (n->num == 1) keep_root_answer(s, w, status, p->sense * obj);
  if (!goes_on) return stop_search(s, TRNS_STOP_USER);
  if (!usable(w, *n, status)) return;
  if (status == TRNS_LP_OPTIMAL && trns_cb_any(p, TRNS_CBK_NODELPSOLVED)) trns_cb_nodelpsolved(p);
  if (!check(w)) return stop_search(s, TRNS_STOP_USER);
  int count = 0;
  int k = most_violated(s, w.x, &count);
  w.fractional = count;
  if (trns_cb_any(p, TRNS_CBK_OPTNODE) && flagged(p, TRNS_CBK_OPTNODE)) {
    trns_cb_infnode(p);
    return;
  }
  if (prunable(s, obj)) {
    trns_cb_nodecutoff(p, n->num);
    return;
  }
  std::shared_ptr<const std::vector<int>> basis = basisLoaded ? keep_basis(p) : n->basis;
  int split = 0, set = k >= 0 ? -1 : trns_tree_violated_set(s, w.x, &split);
  if (k >= 0) {
    bool up;
    choose_branch(s, p, w.x, &k, &up);
    const TrnsTreeEnt &e = s.ents[k];
    double v = w.x[e.col];
    ways c(*n);
    split_column(c, k, trns_tree_below(s, e, v), trns_tree_above(s, e, v));
    branch(w, n, c, up, obj, basis);
  } else if (set >= 0) {
    ways c(*n);
    split_set(s, c, set, split);
    branch(w, n, c, false, obj, basis);
  } else {
    trns_tree_snap(s, w.x);
    show_solution(w, TRNS_LP_OPTIMAL);
    ways c(*n);
    bool upFirst = false;
    if (kept(w, 0)) take(w, w.x, obj);
    else if (split_rejected(s, *n, w.x, c, &upFirst)) branch(w, n, c, upFirst, obj, basis);
  }
  if (s.rootOnly && n->num == 1) {
    std::lock_guard<std::mutex> g(s.mu);
    if (!s.open.empty()) s.stop = true;
  }
  if (!log_goes_on(w)) stop_search(s, TRNS_STOP_USER);
}

}  // namespace

void trns_tree_process(TrnsTreeWorker &w, TrnsTreeNodePtr n) {
  process(w, std::move(n));
  take_queued(w);
}

int trns_tree_offer(TRNSprob p, const double *x) {
  search *sp = trns_tree_search_of(p);
  if (!sp) return -1;
  search &s = *sp;
  TrnsTreeWorker *w = trns_tree_worker_of(p);
  bool inNode = w && trns_tree_this_thread() == w;
  if (!w) {
    /* before the nodes (the starts) the first worker's handlers check it;
       from another thread while nodes run there is no place to do so */
    std::lock_guard<std::mutex> g(s.mu);
    if (s.nodesBegun || s.workers.empty()) return -1;
    w = &s.workers[0];
  }
  if (w->checking) return -2;
  TRNSprob m = s.master;
  if (!trns_solution_feasible(m, x)) return 1;
  std::vector<double> v(x, x + m->m.ncols);
  double obj = m->sense * trns_objective_of(m, x);
  if (!better(s, obj)) return 2;
  {
    shown view(*w, v);
    if (!kept(*w, 1)) return 3;
  }
  if (inNode) w->queued.push_back(v);
  else take(*w, v, obj);
  return 0;
}
