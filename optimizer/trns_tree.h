/* trns_tree.h: the per-problem tree state (SLP context, named callbacks,
 * deterministic work, the worker's place in a running own search) and
 * the interface between the files of the own branch and bound:
 * trns_treeapi.cpp (entry points outside the search), trns_tree.cpp (the
 * search), trns_treenodes.cpp (node records, locks, node data). */
#ifndef TRNS_TREE_H
#define TRNS_TREE_H

#include "trns_internal.h"

struct TrnsTreeSearch;
struct TrnsTreeWorker;

struct TrnsTree {
  void *context = nullptr;              /* TRNSsetTSLPcontext */
  TRNScbnamed beforeDestroy = nullptr;  /* "BEFORE_PROBLEM_DESTROY_BEFORE_MUTEXING" */
  void *beforeDestroyData = nullptr;
  double work = 0;                      /* TRNSadvancedetimer outside a search */
  TrnsTreeSearch *search = nullptr;     /* the own search running on this problem */
  TrnsTreeWorker *worker = nullptr;     /* set on a worker copy during a search */
};

TrnsTree *trns_tree(TRNSprob p);        /* made on first use; throws bad_alloc */
/* Calls the before-destroy callback and frees the state (TRNSdestroyprob). */
void trns_tree_drop(TRNSprob p);

/* True when the MIP search of p must be the own branch and bound. */
bool trns_tree_wanted(TRNSprob p);
/* The own branch and bound (trns_tree.cpp); rootOnly: stop after the
 * root node (the flag 'l'). */
int trns_run_tree(TRNSprob p, bool rootOnly);
/* The search p belongs to (as the searched problem or as a worker), or
 * null; and the worker of the calling thread's problem p, or null. */
TrnsTreeSearch *trns_tree_search_of(TRNSprob p);
TrnsTreeWorker *trns_tree_worker_of(TRNSprob p);
/* Attributes of the running search seen from p (false: not in a search
 * or not a search attribute). */
bool trns_tree_attr(TRNSprob p, int id, int *v);

#endif
