/* trns_mippre.h: the search of an unwatched MIP through CBC's own solver
 * driver, with its preprocessing (trns_mippre.cpp), used by trns_mip.cpp
 * when nothing watches the search in the problem's own numbering. */
#ifndef VORLA_TRNS_MIPPRE_H
#define VORLA_TRNS_MIPPRE_H

#include "trns_internal.h"

#include <functional>
#include <memory>

class CbcModel;
class OsiSolverInterface;

/* Whether the next search may run preprocessed (hasStart: an incumbent
 * is handed to the search). */
bool trns_mippre_wanted(TRNSprob p, bool hasStart);

/* Whether the next search, watched by MIP log or cut log callbacks or by
 * search callbacks that only look at its nodes, branches and incumbents
 * (infnode, intsol, nodecutoff, newnode, chgbranch, nodelpsolved,
 * gapnotify), may run preprocessed: it does when the preprocessing keeps
 * the problem's rows and columns in their places
 * (trns_driver_model_is_problem) or only removes columns at constants
 * (trns_premap.h), so that what the callbacks see is in the problem's
 * numbering. */
bool trns_mippre_watch_wanted(TRNSprob p, bool hasStart);

/* The driver's model for one search (on a copy of the solver it is made
 * from), with the problem's event handlers attached and the driver's own
 * settings in place. */
struct TrnsDriver;
struct TrnsDriverFree {
  void operator()(TrnsDriver *d) const;
};
using TrnsDriverPtr = std::unique_ptr<TrnsDriver, TrnsDriverFree>;

/* How a CBC search model ended its branch and bound: its best possible
 * objective (CBC's sense and constant), its secondary status (2: stopped
 * on the gap) and its cutoff increment (the objective's step). */
struct TrnsSearchEnd {
  double bound = 0;
  int secondary = -1;
  double increment = 0;
};
TrnsSearchEnd trns_search_end_of(const CbcModel &search);
/* The same of the search model of the driver's last run (the driver's own
 * model does not carry it); false when that run searched no tree. */
bool trns_driver_search_end(const TrnsDriver &d, TrnsSearchEnd *end);

TrnsDriverPtr trns_driver_new(TRNSprob p, const OsiSolverInterface &si);
CbcModel &trns_driver_model(TrnsDriver &d);

/* Whether the root LP of the next search (flags: those of the MIP solve)
 * is solved by the driver's model, as the driver would solve it, before
 * the problem's own LP: a cold dual start without an iteration limit or
 * quadratic objective, of a search that runs preprocessed. */
bool trns_driver_root_wanted(TRNSprob p, const char *flags);

/* Whether the next search (flags: those of the MIP solve) leaves its root
 * LP to the driver, as the cbc command line does: a search for which
 * trns_driver_root_wanted holds and no LP log callback watches the root
 * (the driver's own root solve shows none of its iterations). */
bool trns_root_in_search_wanted(TRNSprob p, const char *flags);

/* f is called once, in the driver's next run, when the driver has solved
 * the root LP and preprocessed the problem; a false answer ends the run. */
void trns_driver_on_root(TrnsDriver &d, std::function<bool(CbcModel &)> f);
/* The simplex iterations of the driver's own root solve, once f is called. */
int trns_driver_root_iterations(const TrnsDriver &d);
/* The time limit of the LP solves on the driver's own model (-1: none). */
void trns_driver_lp_time_limit(TrnsDriver &d, double seconds);

/* The model's solved root LP (its basis and solution) as the problem's LP
 * to start from (p->lp), with the iterations it took; false when that LP
 * is not the problem's or did not end optimal. */
bool trns_driver_take_root(TRNSprob p, CbcModel &model, int *iterations);

/* Solves the root LP on the driver's model; when it ends optimal, its
 * basis becomes the problem's (p->lp), so that the problem's own solve
 * starts from it, and true is returned with the solve's simplex
 * iterations. */
bool trns_driver_root(TRNSprob p, TrnsDriver &d, int *iterations);

/* Runs the driver's preprocessing, cuts, heuristics and search on the
 * driver's model, and when trns_search_threads gives more than one thread
 * races it against a copy of its preprocessed model searched on CBC's
 * threads (trns_racer.h), the first to end the winner. Afterwards the
 * driver's model holds the winner's result in the problem's own columns;
 * false when the driver failed (a declined preprocessing included). */
bool trns_mippre_search(TRNSprob p, TrnsDriver &d);
/* Whether a search that cannot run preprocessed may run through the
 * driver without its preprocessing: when it is watched only by MIP log,
 * cut log and user-solution callbacks, or starts from given solutions or
 * an incumbent. Not when PRESOLVE is 0, nor with node, branching or
 * solution callbacks, special ordered sets, semi-continuous or partial
 * integer columns or directives, which the plain search on the problem
 * itself handles. */
bool trns_driver_own_columns_wanted(TRNSprob p);

/* Runs the driver without preprocessing, so that its search model keeps
 * the problem's own rows and columns: before is called on that model just
 * before its branch and bound (false ends the run there), after right
 * after it. False when the driver failed or before declined. */
bool trns_driver_own_columns(TRNSprob p, TrnsDriver &d,
                             const std::function<bool(CbcModel &)> &before,
                             const std::function<void(CbcModel &)> &after);

/* Runs the driver with its preprocessing, and before and after as in
 * trns_driver_own_columns around the preprocessed model's branch and
 * bound (before declines a model by trns_driver_model_abandon and true,
 * not by false). False when the driver failed. */
bool trns_mippre_watched(TRNSprob p, TrnsDriver &d,
                         const std::function<bool(CbcModel &)> &before,
                         const std::function<void(CbcModel &)> &after);

/* Whether a search model of the driver has the problem's columns in
 * their order, each row in the place of the problem's row with the same
 * columns (sides and coefficients may be tightened), and no branching
 * objects but integer columns. */
bool trns_driver_model_is_problem(TRNSprob p, const CbcModel &model);

/* Makes a driver's search model end its branch and bound at once, after
 * no more than a resolve of its root LP, with no events, cuts, heuristics
 * or branching: how a preprocessed model is declined (the driver, told to
 * stop at its hook instead, leaves its preprocessed copy unfreed). */
void trns_driver_model_abandon(CbcModel &model);

#endif
