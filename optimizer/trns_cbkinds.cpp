/* trns_cbkinds.cpp: the search callbacks and the presolve callback:
 * registration of the nineteen search kinds and the presolve kind (like
 * the log callbacks: several handlers per kind, called by descending
 * priority, removal by handler and data) and the calls of all handlers of
 * a kind. Each call works on a copy of the list, so that a handler may add
 * or remove handlers. mipthread and destroymt handlers are called for
 * every other problem that carries a search of the problem: the worker
 * copies of the library's own branch and bound (trns_tree.cpp) and the
 * rewritten copy of a search with indicator rows (trns_indic.cpp); never
 * by a plain CBC search, which is serial;
 * bariteration handlers are never called (the barrier has no iteration
 * hook); presolve handlers once per optimisation call (trns_lp.cpp,
 * trns_mip.cpp), on the presolved form. */
#include "trns_internal.h"
#include "trns_search.h"

TRNS_CB_FUNCS(mipthread, TRNS_CBK_MIPTHREAD, TRNScbmipthread)
TRNS_CB_FUNCS(destroymt, TRNS_CBK_DESTROYMT, TRNScbdestroymt)
TRNS_CB_FUNCS(chgnode, TRNS_CBK_CHGNODE, TRNScbchgnode)
TRNS_CB_FUNCS(prenode, TRNS_CBK_PRENODE, TRNScbprenode)
TRNS_CB_FUNCS(optnode, TRNS_CBK_OPTNODE, TRNScboptnode)
TRNS_CB_FUNCS(infnode, TRNS_CBK_INFNODE, TRNScbinfnode)
TRNS_CB_FUNCS(intsol, TRNS_CBK_INTSOL, TRNScbintsol)
TRNS_CB_FUNCS(nodecutoff, TRNS_CBK_NODECUTOFF, TRNScbnodecutoff)
TRNS_CB_FUNCS(newnode, TRNS_CBK_NEWNODE, TRNScbnewnode)
TRNS_CB_FUNCS(bariteration, TRNS_CBK_BARITERATION, TRNScbbariteration)
TRNS_CB_FUNCS(cutmgr, TRNS_CBK_CUTMGR, TRNScbcutmgr)
TRNS_CB_FUNCS(chgbranch, TRNS_CBK_CHGBRANCH, TRNScbchgbranch)
TRNS_CB_FUNCS(preintsol, TRNS_CBK_PREINTSOL, TRNScbpreintsol)
TRNS_CB_FUNCS(gapnotify, TRNS_CBK_GAPNOTIFY, TRNScbgapnotify)
TRNS_CB_FUNCS(usersolnotify, TRNS_CBK_USERSOLNOTIFY, TRNScbusersolnotify)
TRNS_CB_FUNCS(nodelpsolved, TRNS_CBK_NODELPSOLVED, TRNScbnodelpsolved)
TRNS_CB_FUNCS(initcutmgr, TRNS_CBK_INITCUTMGR, TRNScbinitcutmgr)
TRNS_CB_FUNCS(freecutmgr, TRNS_CBK_FREECUTMGR, TRNScbfreecutmgr)
TRNS_CB_FUNCS(topcutmgr, TRNS_CBK_TOPCUTMGR, TRNScbtopcutmgr)
TRNS_CB_FUNCS(presolve, TRNS_CBK_PRESOLVE, TRNScbpresolve)

bool trns_cb_any(TRNSprob p, int kind) { return !p->cbs[kind].empty(); }

/* Calls every handler of a kind as type f(p, data, args...). */
template <class F, class... A> static void trns_cb_each(TRNSprob p, int kind, A... args) {
  std::vector<TrnsCallback> cbs = p->cbs[kind];
  for (const TrnsCallback &c : cbs) ((F)c.fn)(p, c.data, args...);
}

void trns_cb_chgnode(TRNSprob p, int *node) {
  trns_cb_each<TRNScbchgnode>(p, TRNS_CBK_CHGNODE, node);
}
void trns_cb_prenode(TRNSprob p, int *infeasible) {
  trns_cb_each<TRNScbprenode>(p, TRNS_CBK_PRENODE, infeasible);
}
void trns_cb_optnode(TRNSprob p, int *feasible) {
  trns_cb_each<TRNScboptnode>(p, TRNS_CBK_OPTNODE, feasible);
}
/* The handlers see the presolved form (trns_presolved.cpp), made only
 * when there is a handler to see it. */
void trns_cb_presolve(TRNSprob p) {
  if (trns_ictl(p, TRNS_PRESOLVE) == 0 || !trns_cb_any(p, TRNS_CBK_PRESOLVE)) return;
  TrnsPresolvedView view(p);
  trns_cb_each<TRNScbpresolve>(p, TRNS_CBK_PRESOLVE);
}
void trns_cb_mipthread(TRNSprob p, TRNSprob worker) {
  trns_cb_each<TRNScbmipthread>(p, TRNS_CBK_MIPTHREAD, worker);
}
void trns_cb_destroymt(TRNSprob worker) {
  trns_cb_each<TRNScbdestroymt>(worker, TRNS_CBK_DESTROYMT);
}
void trns_cb_infnode(TRNSprob p) { trns_cb_each<TRNScbinfnode>(p, TRNS_CBK_INFNODE); }
void trns_cb_intsol(TRNSprob p) { trns_cb_each<TRNScbintsol>(p, TRNS_CBK_INTSOL); }
void trns_cb_nodelpsolved(TRNSprob p) {
  trns_cb_each<TRNScbnodelpsolved>(p, TRNS_CBK_NODELPSOLVED);
}
void trns_cb_nodecutoff(TRNSprob p, int node) {
  trns_cb_each<TRNScbnodecutoff>(p, TRNS_CBK_NODECUTOFF, node);
}
void trns_cb_newnode(TRNSprob p, int parent, int node, int branch) {
  trns_cb_each<TRNScbnewnode>(p, TRNS_CBK_NEWNODE, parent, node, branch);
}
/* Non-zero when any handler answers non-zero. */
int trns_cb_cutmgr(TRNSprob p) {
  std::vector<TrnsCallback> cbs = p->cbs[TRNS_CBK_CUTMGR];
  int any = 0;
  for (const TrnsCallback &c : cbs)
    if (((TRNScbcutmgr)c.fn)(p, c.data)) any = 1;
  return any;
}
/* Non-zero when any handler answers non-zero. */
int trns_cb_topcutmgr(TRNSprob p) {
  std::vector<TrnsCallback> cbs = p->cbs[TRNS_CBK_TOPCUTMGR];
  int any = 0;
  for (const TrnsCallback &c : cbs)
    if (((TRNScbtopcutmgr)c.fn)(p, c.data)) any = 1;
  return any;
}

TrnsCutMgrFrame::TrnsCutMgrFrame(TRNSprob p) : p_(p) {
  trns_cb_each<TRNScbinitcutmgr>(p, TRNS_CBK_INITCUTMGR);
}

/* Also during the unwinding of a failed search: the handlers are C
 * functions and throw nothing. */
TrnsCutMgrFrame::~TrnsCutMgrFrame() {
  trns_cb_each<TRNScbfreecutmgr>(p_, TRNS_CBK_FREECUTMGR);
}

void trns_cb_chgbranch(TRNSprob p, int *entity, int *up, double *estimate) {
  trns_cb_each<TRNScbchgbranch>(p, TRNS_CBK_CHGBRANCH, entity, up, estimate);
}
void trns_cb_preintsol(TRNSprob p, int soltype, int *reject, double *cutoff) {
  trns_cb_each<TRNScbpreintsol>(p, TRNS_CBK_PREINTSOL, soltype, reject, cutoff);
}
void trns_cb_gapnotify(TRNSprob p, double *rel, double *abs, double *obj, double *bound) {
  trns_cb_each<TRNScbgapnotify>(p, TRNS_CBK_GAPNOTIFY, rel, abs, obj, bound);
}
void trns_cb_usersolnotify(TRNSprob p, const char *name, int status) {
  trns_cb_each<TRNScbusersolnotify>(p, TRNS_CBK_USERSOLNOTIFY, name, status);
}
