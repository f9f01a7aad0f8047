/* trns_search.h: the bridge between a CBC search and the search callbacks
 * (trns_search.cpp), and the MIP starts handed to a search
 * (trns_mipstart.cpp). trns_mip.cpp opens a TrnsSearchScope around
 * branchAndBound; the MIP event handler of trns_callbacks.cpp passes every
 * CBC event to trns_search_event first. */
#ifndef VORLA_TRNS_SEARCH_H
#define VORLA_TRNS_SEARCH_H

#include "trns.h"

#include <string>
#include <vector>

class CbcModel;

/* Installs the bridge (tree handler and cut generator when node callbacks
 * are registered) and hands the waiting MIP starts to the model; close
 * (or the destructor) removes the bridge and restores the root LP
 * solution. strengthened: the model's rows are the problem's rows in
 * their places with sides and coefficients tightened by preprocessing
 * (its columns are the problem's): node slacks are then computed on the
 * problem's own rows, and a solution the model holds already (found
 * before its search) is reported as the first incumbent. */
class TrnsSearchScope {
 public:
  TrnsSearchScope(TRNSprob p, CbcModel &model, bool strengthened = false);
  /* mapped: the model is the driver's preprocessed one, whose columns are
   * a subset of the problem's: at the first event of its branch and bound
   * the bridge maps them (trns_premap_build), each point then shown in the
   * problem's numbering with the removed columns at their fixed values;
   * when no map exists the bridge shows nothing and stops that search
   * (declined). */
  enum Mapped { mapped };
  TrnsSearchScope(TRNSprob p, CbcModel &model, Mapped);
  ~TrnsSearchScope();
  TrnsSearchScope(const TrnsSearchScope &) = delete;
  TrnsSearchScope &operator=(const TrnsSearchScope &) = delete;
  void close();
  /* After close: the incumbents the search took, each shown to the intsol
   * callbacks (CBC's own count may include solutions superseded before
   * any event showed them). */
  int incumbents() const { return reported_; }
  /* Whether a mapped search found no map (the bridge then stays, silent,
   * until the scope is destroyed). */
  bool declined();

 private:
  void open(CbcModel &model, bool strengthened, bool mapped);
  TRNSprob p_;
  int reported_ = 0;
};

/* A CBC event (CbcEventHandler::CbcEvent as int); returns the action
 * (CbcEventHandler::CbcAction as int, -1 for none). */
int trns_search_event(TRNSprob p, CbcModel *model, int event);
/* The node attributes while a search callback runs; false otherwise. */
bool trns_search_attr(TRNSprob p, int id, int *v);
/* The best bound (2004) while CBC's search runs (its callbacks run on the
 * caller's thread): its best possible objective so far; false otherwise. */
bool trns_search_dblattr(TRNSprob p, int id, double *v);

/* Objective of the library (c.x minus the objective's right-hand side) and
 * CBC's minimisation form. */
double trns_cbc_objective(TRNSprob p, double ours);
double trns_our_objective(TRNSprob p, double cbc);

/* trns_search.cpp: offers a solution to the running search (from
 * TRNSloadmipsol and TRNSaddmipsol inside a callback): the status of
 * TRNSloadmipsol. */
int trns_search_offer(TRNSprob p, const double *x);

/* trns_miqp.cpp: the same for the search over QPs (p->qpsearch). */
int trns_qpsearch_offer(TRNSprob p, const double *x);
bool trns_qpsearch_attr(TRNSprob p, int id, int *v);

/* trns_mipstart.cpp */
struct TrnsUserSol {
  std::string name;
  std::vector<int> cols;
  std::vector<double> vals;
};
struct TrnsStarts {
  std::vector<double> x;            /* TRNSloadmipsol's start; empty if none */
  std::vector<TrnsUserSol> user;    /* TRNSaddmipsol's solutions, in order */
};
/* Whether x satisfies bounds, rows, entities and sets within tolerances. */
bool trns_solution_feasible(TRNSprob p, const double *x);
/* Whether the problem has kinds CBC knows only by its objects
 * (semi-continuous and partial-integer columns, sets): a solution handed
 * to CBC before its search is then given unchecked, as CBC's check moves
 * those columns off their kinds (trns_search.cpp). */
bool trns_has_lot_or_set(TRNSprob p);
/* Hands the waiting starts to the search about to run (statuses to the
 * usersolnotify callbacks); called by the scope's constructor. */
void trns_starts_apply(TRNSprob p);
void trns_starts_drop(TRNSprob p);
/* dest waits with src's starts (TRNScopyprob): like directives they are
 * the next search's, in the columns of the copied problem. */
void trns_starts_copy(TRNSprob dest, TRNSprob src);
/* The accepted TRNSloadmipsol start waiting for the next search, or null. */
const double *trns_waiting_start(TRNSprob p);

/* trns_cbkinds.cpp: calls of the registered handlers of one kind, in
 * priority order, each marked as a search callback. */
void trns_cb_chgnode(TRNSprob p, int *node);
void trns_cb_prenode(TRNSprob p, int *infeasible);
void trns_cb_nodelpsolved(TRNSprob p);
void trns_cb_optnode(TRNSprob p, int *feasible);
void trns_cb_infnode(TRNSprob p);
/* mipthread handlers of p for another problem carrying p's search, and
 * that problem's destroymt handlers when it is done with. */
void trns_cb_mipthread(TRNSprob p, TRNSprob worker);
void trns_cb_destroymt(TRNSprob worker);
void trns_cb_intsol(TRNSprob p);
void trns_cb_nodecutoff(TRNSprob p, int node);
void trns_cb_newnode(TRNSprob p, int parent, int node, int branch);
int trns_cb_cutmgr(TRNSprob p);
int trns_cb_topcutmgr(TRNSprob p);
void trns_cb_chgbranch(TRNSprob p, int *entity, int *up, double *estimate);
void trns_cb_preintsol(TRNSprob p, int soltype, int *reject, double *cutoff);
void trns_cb_gapnotify(TRNSprob p, double *rel, double *abs, double *obj, double *bound);
void trns_cb_usersolnotify(TRNSprob p, const char *name, int status);
bool trns_cb_any(TRNSprob p, int kind);

/* The cut manager's frame of one tree search: the initcutmgr handlers on
 * construction, the freecutmgr handlers on destruction, so that every
 * search that began also ends for them, however it ends. */
class TrnsCutMgrFrame {
 public:
  explicit TrnsCutMgrFrame(TRNSprob p);
  ~TrnsCutMgrFrame();
  TrnsCutMgrFrame(const TrnsCutMgrFrame &) = delete;
  TrnsCutMgrFrame &operator=(const TrnsCutMgrFrame &) = delete;

 private:
  TRNSprob p_;
};

#endif
