/* trns_enginefix.h: how the library drives CBC and CLP around faults of
 * the engines themselves (trns_enginefix.cpp): the set and lot-size
 * objects that never assert on a member's or a column's bounds, the
 * probing that gives no bound where a column has none, the driver's preprocessed models that made
 * continuous columns integer or fixed integers they lifted off 0, the
 * problems whose preprocessing runs
 * without its probing, and the checks of an LP's infeasibility and of an
 * unbounded relaxation of a MIP. */
#ifndef VORLA_TRNS_ENGINEFIX_H
#define VORLA_TRNS_ENGINEFIX_H

#include "trns_internal.h"

class CbcModel;
class CbcObject;
class CglProbing;
class ClpSimplex;

/* A special ordered set of the search (type 1 or 2) over members with
 * reference values. */
CbcObject *trns_sos_object(CbcModel *model, int n, const int *cols, const double *refs,
                           int id, int type);

/* A lot-size column of the search: its allowed ranges as nranges pairs of
 * ends, its branches kept within the column's bounds when taken. */
CbcObject *trns_lotsize_object(CbcModel *model, int column, int nranges, const double *ranges);

/* The search's probing generator, added to the model as CBC's cut
 * generator "Probing" with the frequency given; where a column of the
 * model's solver lacks a bound, through a generator that hands on no
 * column bound of 1e20 or beyond (the probing's infinity, which the
 * rounding cuts took for a bound of the column). */
void trns_add_probing_generator(CbcModel &model, CglProbing &probing, int howOften);

/* Whether a preprocessed search model of the driver is declined, the
 * search running again without preprocessing: when the preprocessing
 * removed every column (its own reductions then decide the answer, and
 * they lose optima with integers they fix), or marked as integer a column
 * that is continuous in the problem and not whole at an optimum by the
 * problem's own rows (each of its rows integral but for it, with a
 * coefficient of 1 or -1, and whole bounds), or left out a general
 * integer column when a pass of the same preprocessing on a copy of the
 * problem fixed an integer column that had two values or more other than
 * just 0 and 1 (one it lifted off 0), or reduced the problem to two rows
 * whose first holds one column alone (CBC's search asserts on that
 * shape). */
bool trns_preprocessing_declined(TRNSprob p, const CbcModel &model);

/* The part of that decision a search through the driver takes before its
 * branch and bound: every column removed, a continuous column made
 * integer, the two-row shape. */
bool trns_preprocessing_declined_at_start(TRNSprob p, const CbcModel &model);

/* Whether the lifted-integer question is asked of a preprocessed model:
 * the problem's integers all start at 0 (the others are preprocessed
 * without probing) and the model left out a general integer column. */
bool trns_lifted_integer_question(TRNSprob p, const CbcModel &model);

/* Its answer from the driver's own preprocessing, which the search model
 * holds from its branch and bound on: whether one of its passes fixed an
 * integer column that had two values or more other than just 0 and 1. */
bool trns_driver_fixed_lifted_integer(const CbcModel &model);

/* Whether the problem has integer columns whose lower bound is not 0,
 * which the preprocessing's probing can tighten to two values other than
 * 0 and 1. */
bool trns_integers_off_zero(TRNSprob p);

/* After an LP solve that CLP ended infeasible or unbounded, on a problem
 * with a column in no row whose cost improves without end: infeasible
 * when the rows and bounds hold no point, else unbounded (CLP's answer is
 * replaced; a point of the rows becomes the solution). After one CLP
 * ended infeasible on a problem with a column lacking a bound: infeasible
 * when the rows and bounds hold no point, else the primal simplex from
 * such a point decides. */
void trns_confirm_lp_status(ClpSimplex *lp);

/* Whether CLP's barrier asserts on the LP: an improving column in no row
 * that no bound holds (the LP is unbounded or infeasible). */
bool trns_barrier_asserts_on(const ClpSimplex &lp);

/* The MIP status of a problem whose relaxation is unbounded: unbounded
 * when some point satisfies its rows and entities, infeasible when none
 * does (a search on a copy without objective decides), or the relaxation's
 * status when that search could not decide. */
int trns_unbounded_relaxation_status(TRNSprob p);

/* Whether CBC's search asserts on the problem's shape: two rows, the
 * first over one column alone. */
bool trns_search_asserts_on(const TRNSprob p);

#endif
