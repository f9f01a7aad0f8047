/* trns_treenode.cpp: one node of the own search on a worker's copy. The
 * copy gets the node's bounds (the problem's own bounds, the node's on
 * the integer columns) and the parent's final basis; then prenode, the
 * solve (solvenode, resolvenode mode 1, else the library's LP solve),
 * the check (resolvenode mode 2) and optnode; a node that is not pruned
 * by its bound is branched on its most fractional integer column
 * (chgbranch may name another) or, integral, offered as a candidate
 * (preintsol type 0). A rejected integral node is branched on an integer
 * column that is not fixed yet (its domain split at its value, so no
 * integer point is lost), and dropped when all are fixed. */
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
  for (size_t k = 0; k < s.ints.size(); ++k) lb[s.ints[k]] = n.lb[k], ub[s.ints[k]] = n.ub[k];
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

bool fractional_at(const search &s, const std::vector<double> &x, int k) {
  double v = x[s.ints[k]];
  return std::fabs(v - std::floor(v + 0.5)) > s.inttol;
}

/* The most fractional integer column (position in ints), -1 if none. */
int most_fractional(const search &s, const std::vector<double> &x, int *count) {
  int pick = -1;
  double worst = s.inttol;
  *count = 0;
  for (size_t k = 0; k < s.ints.size(); ++k) {
    double v = x[s.ints[k]], f = std::fabs(v - std::floor(v + 0.5));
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

/* chgbranch may change the way and name another fractional column. */
void choose_branch(search &s, TRNSprob p, const std::vector<double> &x, int *k, bool *up) {
  double v = x[s.ints[*k]];
  *up = v - std::floor(v) >= 0.5;
  if (!trns_cb_any(p, TRNS_CBK_CHGBRANCH)) return;
  int entity = s.ints[*k], way = *up ? 1 : 0;
  double estimate = 0;
  p->branchEstimate = estimate;
  trns_cb_chgbranch(p, &entity, &way, &estimate);
  p->branchEstimate = estimate;
  *up = way != 0;
  auto it = std::find(s.ints.begin(), s.ints.end(), entity);
  if (it != s.ints.end() && fractional_at(s, x, (int)(it - s.ints.begin())))
    *k = (int)(it - s.ints.begin());
}

/* The two children of n: column k down to dn and up from upv. */
void branch(TrnsTreeWorker &w, const TrnsTreeNodePtr &n, int k, double dn, double upv,
            bool upFirst, double obj, const std::shared_ptr<const std::vector<int>> &basis) {
  search &s = *w.search;
  TrnsTreeNodePtr child[2];
  {
    std::lock_guard<std::mutex> g(s.mu);
    for (int b = 0; b < 2; ++b) child[b] = trns_tree_new_node(s, ++s.created);
    child[(upFirst ? 1 : 0)]->seq = ++s.seq;
    child[(upFirst ? 0 : 1)]->seq = ++s.seq;
  }
  for (int b = 0; b < 2; ++b) {
    TrnsTreeNode &c = *child[b];
    c.up = n, c.parent = n->num, c.depth = n->depth + 1;
    c.lb = n->lb, c.ub = n->ub, c.bound = obj;
    c.basis = basis;
  }
  child[0]->ub[k] = dn;
  child[1]->lb[k] = upv;
  trns_cb_newnode(w.prob, n->num, child[0]->num, 0);
  trns_cb_newnode(w.prob, n->num, child[1]->num, 1);
  std::lock_guard<std::mutex> g(s.mu);
  for (int b = 0; b < 2; ++b) trns_tree_push(s, child[b]);
  s.cv.notify_all();
}

/* An integer column that is not fixed in n, for a rejected integral
 * node: its position, -1 when all are fixed. */
int unfixed(const search &s, const TrnsTreeNode &n) {
  for (size_t k = 0; k < s.ints.size(); ++k)
    if (n.lb[k] < n.ub[k]) return (int)k;
  return -1;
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

/* preintsol on x (type 0, the node); true when it is kept. A changed
 * cutoff applies at once. */
bool kept(TrnsTreeWorker &w) {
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
  w.origin = '*';
  trns_cb_preintsol(p, 0, &reject, &cutoff);
  w.origin = 0;
  if (cutoff != before) {
    std::lock_guard<std::mutex> g(s.mu);
    s.cutoff = std::fabs(cutoff) >= k_nocutoff ? k_inf : p->sense * cutoff;
  }
  return reject == 0;
}

/* The node's point becomes the incumbent when it is better; intsol and
 * the MIP log follow. */
void take(TrnsTreeWorker &w, double obj) {
  search &s = *w.search;
  {
    std::lock_guard<std::mutex> g(s.mu);
    if (obj >= s.best - 1e-9 || obj >= s.cutoff) return;
    s.best = obj;
    s.bestx = w.x;
    s.sols++;
  }
  if (trns_cb_any(w.prob, TRNS_CBK_INTSOL)) trns_cb_intsol(w.prob);
  if (trns_ictl(w.prob, TRNS_MIPLOG) != 0 && trns_call_log(w.prob, TRNS_CBK_GLOBALLOG))
    stop_search(s, TRNS_STOP_USER);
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

}  // namespace

void trns_tree_process(TrnsTreeWorker &w, TrnsTreeNodePtr n) {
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
  int k = most_fractional(s, w.x, &count);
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
  if (k >= 0) {
    bool up;
    choose_branch(s, p, w.x, &k, &up);
    double v = w.x[s.ints[k]];
    branch(w, n, k, std::floor(v), std::ceil(v), up, obj, basis);
  } else {
    for (int j : s.ints) w.x[j] = std::floor(w.x[j] + 0.5);
    show_solution(w, TRNS_LP_OPTIMAL);
    if (kept(w)) {
      take(w, obj);
    } else if ((k = unfixed(s, *n)) >= 0) {
      double v = std::max(n->lb[k], std::min(n->ub[k], w.x[s.ints[k]]));
      if (v < n->ub[k]) branch(w, n, k, v, v + 1, false, obj, basis);
      else branch(w, n, k, v - 1, v, true, obj, basis);
    }
  }
  if (s.rootOnly && n->num == 1) {
    std::lock_guard<std::mutex> g(s.mu);
    if (!s.open.empty()) s.stop = true;
  }
  if (!log_goes_on(w)) stop_search(s, TRNS_STOP_USER);
}
