/* trns_treenodes.cpp: the nodes of the running own search as handlers
 * see them: the node being processed on a worker, parents, node locks
 * (a reader-writer lock per node) and node data by kind, which a node
 * without its own block inherits from its nearest ancestor. Node records
 * are found by number in a table of weak references; a record leaves the
 * table when the last reference to it goes. Also the node LP of a
 * problem and the copy of LP results between problems. */
#include "trns_tree.h"
#include "trns_revise.h"

#include "ClpSimplex.hpp"

#include <algorithm>

TrnsTreeNode::TrnsTreeNode() { pthread_rwlock_init(&lock, nullptr); }

TrnsTreeNode::~TrnsTreeNode() {
  if (search) {
    std::lock_guard<std::mutex> g(search->nodeMu);
    auto it = search->byNum.find(num);
    if (it != search->byNum.end() && it->second.expired()) search->byNum.erase(it);
  }
  pthread_rwlock_destroy(&lock);
  /* the ancestors go after the table entry: their own destructors lock
   * the table again */
  std::shared_ptr<TrnsTreeNode> parent = std::move(up);
}

TrnsTreeNodePtr trns_tree_new_node(TrnsTreeSearch &s, int num) {
  TrnsTreeNodePtr n = std::make_shared<TrnsTreeNode>();
  n->num = num;
  n->search = &s;
  std::lock_guard<std::mutex> g(s.nodeMu);
  s.byNum[num] = n;
  return n;
}

TrnsTreeNodePtr trns_tree_find_node(TrnsTreeSearch &s, int num) {
  std::lock_guard<std::mutex> g(s.nodeMu);
  auto it = s.byNum.find(num);
  return it == s.byNum.end() ? nullptr : it->second.lock();
}

namespace {

int no_search(TRNSprob p) {
  return trns_fail(p, TRNS_ERR_NOSOL, "no tree search is running on this problem");
}

/* The search of p and node num of it, or a failure code. */
int node_of(TRNSprob p, int num, TrnsTreeSearch **s, TrnsTreeNodePtr *n) {
  *s = trns_tree_search_of(p);
  if (!*s) return no_search(p);
  *n = trns_tree_find_node(**s, num);
  if (!*n) return trns_fail(p, TRNS_ERR_ARG, "node %d is not in the tree", num);
  return 0;
}

/* The worker whose locks the calling thread holds: the thread's own. */
TrnsTreeWorker *lock_owner(TRNSprob p) {
  TrnsTreeWorker *w = trns_tree_this_thread();
  return w && w->search == trns_tree_search_of(p) ? w : nullptr;
}

}  // namespace

extern "C" TRNS_API int TRNSgetcurrentnode(TRNSprob p, int *node) {
  TRNS_CHECK(p);
  if (!node) return trns_fail(p, TRNS_ERR_ARG, "null result pointer");
  TrnsTreeWorker *w = trns_tree_worker_of(p);
  if (!w || !w->cur) return no_search(p);
  *node = w->cur->num;
  return 0;
}

extern "C" TRNS_API int TRNSgetparentnode(TRNSprob p, int node, int *parent) {
  TRNS_CHECK(p);
  if (!parent) return trns_fail(p, TRNS_ERR_ARG, "null result pointer");
  TrnsTreeSearch *s;
  TrnsTreeNodePtr n;
  if (int rc = node_of(p, node, &s, &n)) return rc;
  *parent = n->parent;
  return 0;
}

extern "C" TRNS_API int TRNSlocknode(TRNSprob p, int node, int mode) {
  TRNS_CHECK(p);
  if (mode != 0 && mode != 1) return trns_fail(p, TRNS_ERR_ARG, "lock mode must be 0 or 1");
  TrnsTreeSearch *s;
  TrnsTreeNodePtr n;
  if (int rc = node_of(p, node, &s, &n)) return rc;
  TrnsTreeWorker *w = lock_owner(p);
  if (!w) return trns_fail(p, TRNS_ERR_ARG, "node locks are taken on the search's threads");
  if (w->held.count(node)) return trns_fail(p, TRNS_ERR_BUSY, "node %d is locked already", node);
  if (mode == 1) pthread_rwlock_wrlock(&n->lock);
  else pthread_rwlock_rdlock(&n->lock);
  w->held[node] = std::make_pair(n, mode);
  return 0;
}

extern "C" TRNS_API int TRNSunlocknode(TRNSprob p, int node, int mode) {
  TRNS_CHECK(p);
  TrnsTreeWorker *w = lock_owner(p);
  if (!w) return no_search(p);
  auto it = w->held.find(node);
  if (it == w->held.end() || it->second.second != mode)
    return trns_fail(p, TRNS_ERR_ARG, "node %d is not locked in mode %d", node, mode);
  TrnsTreeNodePtr n = std::move(it->second.first);
  w->held.erase(it);
  pthread_rwlock_unlock(&n->lock);
  return 0;
}

extern "C" TRNS_API int TRNSallocnodedata(TRNSprob p, int node, int kind, int size,
                                          double **data) {
  TRNS_CHECK(p);
  if (!data || size < 0) return trns_fail(p, TRNS_ERR_ARG, "invalid node data request");
  TrnsTreeSearch *s;
  TrnsTreeNodePtr n;
  if (int rc = node_of(p, node, &s, &n)) return rc;
  return trns_guard(p, [&] {
    std::lock_guard<std::mutex> g(s->nodeMu);
    std::vector<double> &v = n->data[kind];
    v.assign((size_t)size, 0.0);
    *data = v.data();
    return 0;
  });
}

extern "C" TRNS_API int TRNSgetnodedata(TRNSprob p, int node, int kind, int *size,
                                        double **data) {
  TRNS_CHECK(p);
  if (!data || !size) return trns_fail(p, TRNS_ERR_ARG, "null result pointer");
  TrnsTreeSearch *s;
  TrnsTreeNodePtr n;
  if (int rc = node_of(p, node, &s, &n)) return rc;
  std::lock_guard<std::mutex> g(s->nodeMu);
  for (TrnsTreeNode *at = n.get(); at; at = at->up.get()) {
    auto it = at->data.find(kind);
    if (it == at->data.end()) continue;
    if ((int)it->second.size() < *size)
      return trns_fail(p, TRNS_ERR_ARG, "node data of kind %d holds %d values, %d wanted", kind,
                       (int)it->second.size(), *size);
    *size = (int)it->second.size();
    *data = it->second.data();
    return 0;
  }
  return trns_fail(p, TRNS_ERR_ARG, "node %d has no data of kind %d", node, kind);
}

extern "C" TRNS_API int TRNSextractnodelp(TRNSprob p, TRNSprob dest) {
  TRNS_CHECK(p);
  TRNS_CHECK(dest);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (dest == p) return trns_fail(p, TRNS_ERR_ARG, "the node LP needs another problem");
  if (dest->busy) return trns_fail(dest, TRNS_ERR_BUSY, "problem is being optimised");
  /* the worker of a search holds the node's bounds already */
  TrnsTreeWorker *w = trns_tree_worker_of(p);
  TRNSprob from = w ? w->prob : p;
  return trns_guard(dest, [&] {
    TrnsMatrix m = from->m;
    for (char &t : m.coltype) t = 'C';
    std::fill(m.collimit.begin(), m.collimit.end(), 0.0);
    m.settype.clear(), m.setstart.assign(1, 0), m.setcol.clear(), m.setref.clear();
    m.setnames.clear();
    dest->sense = from->sense;
    int rc = trns_load_matrix(dest, m, TRNS_FN_LOADLP);
    if (!rc) dest->name = from->name + "_node";
    return rc;
  });
}

extern "C" TRNS_API int TRNScopysolution(TRNSprob dest, TRNSprob src, int mode) {
  TRNS_CHECK(dest);
  TRNS_CHECK(src);
  if (mode & ~5) return trns_fail(dest, TRNS_ERR_ARG, "copy mode must be made of bits 1 and 4");
  /* into a problem under its own search, from a worker: the worker's problem */
  TrnsTreeWorker *w = trns_tree_this_thread();
  if (w && w->search == trns_tree_search_of(dest) && dest == w->search->master) dest = w->prob;
  if (dest == src) return 0;
  if (dest->busy) return trns_fail(dest, TRNS_ERR_BUSY, "problem is being optimised");
  if (dest->m.ncols != src->m.ncols || dest->m.nrows != src->m.nrows)
    return trns_fail(dest, TRNS_ERR_ARG, "the problems differ in size");
  return trns_guard(dest, [&] {
    if (mode & 1) {
      dest->lpx = src->lpx, dest->lpslack = src->lpslack;
      dest->lpdual = src->lpdual, dest->lpdj = src->lpdj;
      dest->lpobj = src->lpobj;
      dest->lpstatus = src->lpstatus;
      dest->lpsolAvail = src->lpsolAvail;
    }
    if (mode & 4) dest->lpstatus = TRNS_LP_INFEAS;
    return 0;
  });
}
