/* trns_treeapi.cpp: the tree entry points that do not need a running
 * search: the set forms of the tree and candidate callbacks, named
 * callbacks, the SLP context, deterministic work, copying LP results
 * between problems, and the node LP of a problem. */
#include "trns_tree.h"

#include <cstring>

// The record is made on first use and belongs to p until trns_tree_drop deletes it, so callers
// must not keep the pointer past that.
TrnsTree *trns_tree(TRNSprob p) {
  if (!p->tree) p->tree = new TrnsTree();
  return p->tree;
}

void trns_tree_drop(TRNSprob p) {
  TrnsTree *t = p->tree;
  if (!t) return;
  if (t->beforeDestroy) {
    // The slot is emptied before the call, so one registration runs at most once; a handler
    // registered from inside this call is deleted with t, unrun.
    TRNScbnamed f = t->beforeDestroy;
    t->beforeDestroy = nullptr;
    // p->tree is still attached here, so the handler can still read the context through
    // TRNSgetTSLPcontext.
    f(p, nullptr, nullptr, nullptr, nullptr, nullptr, t->beforeDestroyData);
  }
  p->tree = nullptr;
  delete t;
}

extern "C" TRNS_API int TRNSsetcbsolvenode(TRNSprob p, TRNScbsolvenode f, void *data) {
  return trns_cb_set(p, TRNS_CBK_SOLVENODE, (void *)f, data);
}
extern "C" TRNS_API int TRNSsetcbresolvenode(TRNSprob p, TRNScbresolvenode f, void *data) {
  return trns_cb_set(p, TRNS_CBK_RESOLVENODE, (void *)f, data);
}
extern "C" TRNS_API int TRNSsetcbpreintsol(TRNSprob p, TRNScbpreintsol f, void *data) {
  return trns_cb_set(p, TRNS_CBK_PREINTSOL, (void *)f, data);
}
extern "C" TRNS_API int TRNSsetcboptnode(TRNSprob p, TRNScboptnode f, void *data) {
  return trns_cb_set(p, TRNS_CBK_OPTNODE, (void *)f, data);
}
extern "C" TRNS_API int TRNSsetcbgloballog(TRNSprob p, TRNScblog f, void *data) {
  return trns_cb_set(p, TRNS_CBK_GLOBALLOG, (void *)f, data);
}

extern "C" TRNS_API int TRNSsetcb(TRNSprob p, const char *name, TRNScbnamed f, void *data) {
  TRNS_CHECK(p);
  if (!name) return trns_fail(p, TRNS_ERR_ARG, "null callback name");
  if (strcmp(name, "BEFORE_PROBLEM_DESTROY_BEFORE_MUTEXING") != 0)
    return trns_fail(p, TRNS_ERR_ARG, "unknown callback name \"%s\"", name);
  return trns_guard(p, [&] {
    TrnsTree *t = trns_tree(p);
    // There is one slot: a second registration replaces the first, and a null f clears it along
    // with its data.
    t->beforeDestroy = f;
    t->beforeDestroyData = f ? data : nullptr;
    return 0;
  });
}

extern "C" TRNS_API int TRNSsetTSLPcontext(TRNSprob p, void *context) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    trns_tree(p)->context = context;
    return 0;
  });
}

// Reading does not create the record; without one the answer is null and the call still succeeds.
extern "C" TRNS_API int TRNSgetTSLPcontext(TRNSprob p, void **context) {
  TRNS_CHECK(p);
  if (!context) return trns_fail(p, TRNS_ERR_ARG, "null result pointer");
  *context = p->tree ? p->tree->context : nullptr;
  return 0;
}

extern "C" TRNS_API int TRNSadvancedetimer(TRNSprob p, double work) {
  TRNS_CHECK(p);
  // Written as a negated test so that NaN is refused too, which work < 0 would let through; 0 is
  // accepted.
  if (!(work >= 0)) return trns_fail(p, TRNS_ERR_ARG, "work must not be negative");
  return trns_guard(p, [&] {
    // Calls add up: 2.5 and then 1.5 raise the total by 4.
    trns_tree(p)->work += work;
    return 0;
  });
}
