/* trns_tree.cpp: the library's own branch and bound, used instead of CBC
 * whenever tree callbacks (solvenode, resolvenode) are set. Workers, each
 * on a thread of its own with its own copy of the problem, take nodes
 * from one queue: best bound first (the deeper node among equal bounds,
 * then the way preferred when the parent was branched), or depth first
 * with NODESELECTION 4. The root holds the bounds of the entity columns
 * (trns_treeents.cpp); the MIP starts waiting for the search are offered
 * before it. A node is processed on the worker's copy
 * (trns_treenode.cpp); its children go back to the queue. The search ends
 * when no node waits and none is being processed, or on a stop: MAXNODE
 * (read at every node, so a handler may set it), MAXTIME, MAXMIPSOL,
 * TRNSinterrupt of the problem or of a worker, a MIP log handler or a
 * tree handler answering non-zero. The problem itself is never handed to
 * handlers and never changed by the search but for its results. */
#include "trns_tree.h"
#include "trns_search.h"
#include "trns_setsplit.h"

#include "ClpSimplex.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace {

const double k_inf = std::numeric_limits<double>::infinity();

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

/* Queue order: true when a should come after b. */
struct later_best {
  bool operator()(const TrnsTreeNodePtr &a, const TrnsTreeNodePtr &b) const {
    if (a->bound != b->bound) return a->bound > b->bound;
    if (a->depth != b->depth) return a->depth < b->depth;
    return a->seq > b->seq;
  }
};
struct later_deep {
  bool operator()(const TrnsTreeNodePtr &a, const TrnsTreeNodePtr &b) const {
    if (a->depth != b->depth) return a->depth < b->depth;
    return a->seq > b->seq;
  }
};

/* One worker unless the controls ask for more: the MIP search's rule. */
int worker_count(TRNSprob p) { return trns_search_threads(p); }

/* The stop of the search, seen under mu; sets the stop status once. */
bool must_stop(TrnsTreeSearch &s) {
  if (s.stop) return true;
  TRNSprob p = s.master;
  int reason = trns_stop_reason(p);
  for (TrnsTreeWorker &w : s.workers)
    if (!reason) reason = w.prob->stopRequest.load();
  int status = TRNS_STOP_NONE;
  int maxnode = trns_ictl(p, TRNS_MAXNODE), maxtime = trns_ictl(p, TRNS_MAXTIME);
  int maxsol = trns_ictl(p, 8021);
  if (reason) status = reason - 1;
  else if (s.solved >= maxnode && !s.open.empty()) status = TRNS_STOP_NODELIMIT;
  else if (maxtime > 0 && now_seconds() - s.started >= maxtime) status = TRNS_STOP_TIMELIMIT;
  else if (maxsol > 0 && s.sols >= maxsol) status = TRNS_STOP_SOLLIMIT;
  if (reason == 0 && status == TRNS_STOP_NONE) return false;
  s.stop = true;
  s.stopStatus = reason && status == TRNS_STOP_NONE ? TRNS_STOP_USER : status;
  return true;
}

}  // namespace

void trns_tree_push(TrnsTreeSearch &s, TrnsTreeNodePtr n) {
  s.open.push_back(std::move(n));
  if (s.depthFirst) std::push_heap(s.open.begin(), s.open.end(), later_deep());
  else std::push_heap(s.open.begin(), s.open.end(), later_best());
}

namespace {

TrnsTreeNodePtr pop(TrnsTreeSearch &s) {
  if (s.depthFirst) std::pop_heap(s.open.begin(), s.open.end(), later_deep());
  else std::pop_heap(s.open.begin(), s.open.end(), later_best());
  TrnsTreeNodePtr n = std::move(s.open.back());
  s.open.pop_back();
  return n;
}

thread_local TrnsTreeWorker *t_worker = nullptr;

/* Node locks a handler left taken are released by their thread at the
 * end of the node. */
void release_locks(TrnsTreeWorker &w) {
  for (auto &h : w.held) pthread_rwlock_unlock(&h.second.first->lock);
  w.held.clear();
}

void work_loop(TrnsTreeWorker *w) {
  TrnsTreeSearch &s = *w->search;
  t_worker = w;
  std::unique_lock<std::mutex> lk(s.mu);
  for (;;) {
    if (s.open.empty() && s.inFlight == 0) break;
    if (must_stop(s)) break;
    if (s.open.empty()) {
      s.cv.wait(lk);
      continue;
    }
    TrnsTreeNodePtr n = pop(s);
    s.inFlight++;
    w->flightBound = n->bound;
    lk.unlock();
    trns_tree_process(*w, std::move(n));
    release_locks(*w);
    lk.lock();
    w->flightBound = k_inf;
    s.inFlight--;
    s.cv.notify_all();
  }
  s.cv.notify_all();
  lk.unlock();
  t_worker = nullptr;
  /* the worker's last node is released outside the lock */
  w->cur.reset();
}


int make_workers(TrnsTreeSearch &s, int n) {
  s.workers.resize(n);
  for (int k = 0; k < n; ++k) {
    TrnsTreeWorker &w = s.workers[k];
    w.search = &s;
    if (int rc = TRNScreateprob(&w.prob)) return rc;
    std::string name = s.master->name + "_tree" + std::to_string(k);
    if (int rc = TRNScopyprob(w.prob, s.master, name.c_str())) return rc;
    trns_starts_drop(w.prob);  /* the starts are the search's, offered once */
    trns_tree(w.prob)->worker = &w;
    w.prob->lpalg = 1;  /* node LPs: dual simplex */
    int nc = s.master->m.ncols, nr = s.master->m.nrows;
    w.x.assign(nc, 0), w.dj.assign(nc, 0), w.slack.assign(nr, 0), w.dual.assign(nr, 0);
    trns_cb_mipthread(s.master, w.prob);
  }
  return 0;
}

void drop_workers(TrnsTreeSearch &s) {
  for (TrnsTreeWorker &w : s.workers) {
    w.cur.reset();
    w.held.clear();
    if (!w.prob) continue;
    trns_cb_destroymt(w.prob);
    if (w.prob->tree) w.prob->tree->worker = nullptr;
    TRNSdestroyprob(w.prob);
    w.prob = nullptr;
  }
}

/* The root over the entity columns; null when a column has no allowed
 * value within its bounds (the problem is infeasible). */
TrnsTreeNodePtr make_root(TrnsTreeSearch &s) {
  TrnsTreeNodePtr root = trns_tree_new_node(s, 1);
  root->bound = -k_inf;
  if (!trns_tree_entities(s, *root)) return nullptr;
  return root;
}

/* The least bound of the nodes open and of those dropped within the gap. */
double open_bound(const TrnsTreeSearch &s) {
  double b = s.prunedBound;
  for (const TrnsTreeNodePtr &n : s.open) b = std::min(b, n->bound);
  return b;
}

/* The root's LP answer becomes the problem's LP solution. */
void show_root(TrnsTreeSearch &s) {
  TRNSprob p = s.master;
  p->lpstatus = s.rootStatus;
  p->lpsolAvail = s.rootStatus == TRNS_LP_OPTIMAL;
  if (!p->lpsolAvail) return;
  p->lpx = s.rootx, p->lpslack = s.rootslack, p->lpdual = s.rootdual, p->lpdj = s.rootdj;
  p->lpobj = s.rootObj;
}

void finish(TrnsTreeSearch &s) {
  TRNSprob p = s.master;
  show_root(s);
  p->nodes = s.solved;
  p->mipsols = s.sols;
  p->stopStatus = s.stopStatus;
  bool inc = std::isfinite(s.best);
  if (inc) {
    p->mipx = s.bestx;
    p->mipobj = trns_objective_of(p, s.bestx.data());
    p->mipsolAvail = true;
  }
  double bound = open_bound(s);
  bool complete = !s.stop && s.open.empty();
  if (s.unbounded) p->mipstatus = TRNS_MIP_UNBOUNDED;
  else if (s.rootInfeasible) p->mipstatus = TRNS_MIP_INFEAS;
  else if (s.rootFailed) p->mipstatus = TRNS_MIP_LP_NOT_OPTIMAL;
  else if (s.rootOnly && !complete) p->mipstatus = inc ? TRNS_MIP_SOLUTION : TRNS_MIP_LP_OPTIMAL;
  else if (complete) p->mipstatus = inc ? TRNS_MIP_OPTIMAL : TRNS_MIP_INFEAS;
  else p->mipstatus = inc ? TRNS_MIP_SOLUTION : TRNS_MIP_NO_SOL_FOUND;
  /* a tree searched to its end proves the incumbent, unless nodes within
     the gap were dropped below it */
  if (complete && (!inc || s.prunedBound >= s.best)) p->bestbound = inc ? p->mipobj : 0;
  else {
    if (inc) bound = std::min(bound, s.best);
    p->bestbound = std::isfinite(bound) ? p->sense * bound : 0;
  }
}

/* Installs the search on the problem for the handlers and removes it. */
class installed {
 public:
  explicit installed(TrnsTreeSearch &s) : s_(s) { trns_tree(s.master)->search = &s; }
  ~installed() {
    drop_workers(s_);
    s_.open.clear();
    if (s_.master->tree) s_.master->tree->search = nullptr;
  }
  installed(const installed &) = delete;
  installed &operator=(const installed &) = delete;

 private:
  TrnsTreeSearch &s_;
};

}  // namespace

bool trns_tree_wanted(TRNSprob p) {
  return trns_cb_any(p, TRNS_CBK_SOLVENODE) || trns_cb_any(p, TRNS_CBK_RESOLVENODE);
}

/* The search; *unbounded is set when its root LP was unbounded, which
 * the search itself does not decide. */
static int trns_tree_search(TRNSprob p, bool rootOnly, bool *unbounded) {
  TrnsTreeSearch s;
  s.master = p;
  s.rootOnly = rootOnly;
  s.depthFirst = trns_ictl(p, 8026) == 4;
  s.inttol = std::max(trns_dctl(p, TRNS_MIPTOL), 1e-9);
  s.best = k_inf;
  double cut = trns_dctl(p, 7013);
  s.cutoff = std::fabs(cut) < 1e40 ? p->sense * cut : k_inf;
  s.lb0 = p->m.lb, s.ub0 = p->m.ub;
  s.started = now_seconds();
  installed active(s);
  std::unique_ptr<TrnsCutMgrFrame> cutmgr;
  if (!rootOnly) cutmgr.reset(new TrnsCutMgrFrame(p));
  if (int rc = make_workers(s, rootOnly ? 1 : worker_count(p))) return rc;
  TrnsTreeNodePtr root = make_root(s);
  if (!root) {
    s.rootInfeasible = true;
    finish(s);
    return 0;
  }
  /* the starts waiting for this search are its first candidates; a
     root-only run leaves them for the search that follows */
  if (!rootOnly) trns_starts_apply(p);
  {
    std::lock_guard<std::mutex> g(s.mu);
    s.nodesBegun = true;
  }
  s.open.push_back(root);
  std::vector<std::thread> threads;
  try {
    for (size_t k = 1; k < s.workers.size(); ++k) threads.emplace_back(work_loop, &s.workers[k]);
  } catch (...) {
    /* fewer threads than asked: the ones started and this one do the work */
  }
  work_loop(&s.workers[0]);
  for (std::thread &t : threads) t.join();
  finish(s);
  *unbounded = s.unbounded;
  return 0;
}

/* A root LP without bound proves nothing of the problem (its integer
 * columns or sets may leave no point, or keep the ray's members apart):
 * the problem is then decided as CBC's search decides it, on parts that
 * run this search again. */
int trns_run_tree(TRNSprob p, bool rootOnly) {
  bool unbounded = false;
  if (int rc = trns_tree_search(p, rootOnly, &unbounded)) return rc;
  if (!unbounded) return 0;
  return trns_unbounded_root(p, rootOnly ? "l" : "");
}

TrnsTreeSearch *trns_tree_search_of(TRNSprob p) {
  if (!p->tree) return nullptr;
  if (p->tree->search) return p->tree->search;
  return p->tree->worker ? p->tree->worker->search : nullptr;
}

TrnsTreeWorker *trns_tree_worker_of(TRNSprob p) {
  if (p->tree && p->tree->worker) return p->tree->worker;
  /* the searched problem itself: the node of the calling worker thread */
  TrnsTreeSearch *s = trns_tree_search_of(p);
  return s && t_worker && t_worker->search == s ? t_worker : nullptr;
}

TrnsTreeWorker *trns_tree_this_thread() { return t_worker; }

bool trns_tree_attr(TRNSprob p, int id, int *v) {
  TrnsTreeSearch *s = trns_tree_search_of(p);
  if (!s) return false;
  TrnsTreeWorker *w = trns_tree_worker_of(p);
  switch (id) {
    case 1013: {
      std::lock_guard<std::mutex> g(s->mu);
      *v = s->solved;
      return true;
    }
    case 1015: {
      std::lock_guard<std::mutex> g(s->mu);
      *v = (int)s->open.size();
      return true;
    }
    case 1017: {  /* the incumbents found so far */
      std::lock_guard<std::mutex> g(s->mu);
      *v = s->sols;
      return true;
    }
    case 1014: *v = w && w->cur ? w->cur->depth : 0; return w != nullptr;
    case 1024: *v = w ? w->fractional : -1; return w != nullptr;
    case 1027: *v = w && w->cur ? w->cur->parent : 0; return w != nullptr;
    case 1248: *v = w && w->cur ? w->cur->num : 0; return w != nullptr;
    case 1249: *v = w ? w->origin : 0; return w != nullptr;
    default: return false;
  }
}

bool trns_tree_dblattr(TRNSprob p, int id, double *v) {
  if (id != 2003 && id != 2004 && id != 2006) return false;
  TrnsTreeSearch *s = trns_tree_search_of(p);
  if (!s) return false;
  TRNSprob m = s->master;
  std::lock_guard<std::mutex> g(s->mu);
  bool inc = std::isfinite(s->best) && (int)s->bestx.size() == m->m.ncols;
  if (id == 2003 || id == 2006) {
    /* the incumbent so far (the problem takes it over when the search ends) */
    if (!inc) return false;
    *v = trns_objective_of(m, s->bestx.data());
    return true;
  }
  /* the best bound so far: the least bound of the nodes still open or
     being solved, never above the incumbent; before the root is solved the
     problem's own figure */
  double b = open_bound(*s);
  for (const TrnsTreeWorker &w : s->workers) b = std::min(b, w.flightBound);
  /* the root carries no bound of its own: once its LP is solved, that
     objective bounds every node */
  if (s->rootStatus == TRNS_LP_OPTIMAL) b = std::max(b, m->sense * s->rootObj);
  if (inc) b = std::min(b, s->best);
  if (!std::isfinite(b)) return false;
  *v = m->sense * b;
  return true;
}

std::mutex *trns_tree_control_mutex(TRNSprob p) {
  TrnsTreeSearch *s = trns_tree_search_of(p);
  return s && s->master == p ? &s->mu : nullptr;
}
