/* trns_enginefix.cpp: the library's answers to faults of the engines it
 * drives, each found on a small model where the engine alone (the cbc or
 * clp command line on the same file) goes wrong:
 *
 * - CBC's set object asserts, ending the process, when it fixes a member
 *   to zero whose node bounds exclude zero by a hair (a lower bound below
 *   the integer tolerance that the node's tightening left above 0). Our
 *   set object settles those bounds at 0 first and calls a node infeasible
 *   whose support leaves out a member that cannot be 0.
 * - CBC's lot-size branch asserts, ending the process, when the column's
 *   bounds were tightened past the arm it takes between the branch's
 *   making and its taking (a partial integer in a set beside the set of
 *   an indicator row). Our lot-size object's branches take each arm
 *   within the bounds the column has then.
 * - The driver's preprocessing marks a continuous column integer when it
 *   is the only continuous column of a two-column row, pushed by the
 *   objective against it, with integral coefficients: the row's
 *   coefficient of that column must be 1 for its value to be integral, and
 *   its own bound integral, which the preprocessing does not ask. Its
 *   search then raises the cutoff increment to a whole step and stops
 *   short of the optimum. A preprocessed model that made a continuous
 *   column integer is therefore declined (trns_made_integer), unless the
 *   problem's own rows make that column whole at an optimum.
 * - The preprocessing's probing, strengthening rows over an integer
 *   column it has tightened to two values other than 0 and 1, cuts off
 *   the optimum. Problems with integer columns whose lower bound is not 0
 *   (trns_integers_off_zero) are preprocessed without cuts; those whose
 *   integers start at 0 keep them (their probing pays: bell5 takes three
 *   times the nodes without). Where the preprocessing itself lifts a
 *   general integer off 0 to two values, its probing takes the column
 *   for one with the values 0 and 1 and fixes it at a value that loses
 *   the optimum: a preprocessed model that left out a general integer is
 *   declined when a pass of the driver's own preprocessing (read once
 *   its branch and bound has ended, trns_driver_fixed_lifted_integer) or,
 *   for a watched search, of CGL's preprocessing with probing run on a
 *   copy of the problem (trns_preprocessing_fixes_lifted_integer) fixed
 *   an integer with two values or more other than just 0 and 1.
 * - A preprocessing that removes every column decides the answer by its
 *   own reductions, which lost optima of integers they fixed (at the bound
 *   the objective does not want): such a model is declined too.
 * - CLP ends an LP primal infeasible when an improving column in no row
 *   makes it unbounded; its presolve and both simplex methods say so.
 *   With such a column, an answer of infeasible or unbounded is decided on
 *   a copy without objective, which has no unboundedness to mistake
 *   (trns_confirm_lp_status).
 * - CLP's dual simplex, which holds columns without a bound at artificial
 *   bounds of its own, ends some unbounded LPs over such columns primal
 *   infeasible (and the copy without objective too, where the primal
 *   simplex from the slack basis then decides), or "optimal" at values near 1e15 with reduced costs of
 *   the wrong sign (and the primal simplex continued from that basis
 *   agrees). An infeasible answer on a problem with such a column is
 *   decided on the copy without objective too, and a feasible copy's
 *   point and basis start the primal simplex on the problem itself; an
 *   optimal answer still grossly dual infeasible after the primal
 *   continuation is solved again from the slack basis (trns_lp.cpp).
 * - CLP's barrier asserts, ending the process, on an LP with an
 *   improving column that no bound and no row holds (max 5 x1 over rows
 *   without x1, the clp command line too; min 4 x2 with x2 <= 3 in two
 *   "<=" rows with positive coefficients): such an LP, unbounded or
 *   infeasible, is solved by the dual simplex instead and decided as
 *   above (trns_barrier_asserts_on).
 * - CBC reports a MIP unbounded when only its relaxation is. A search for
 *   any point of the MIP decides (trns_unbounded_relaxation_status).
 * - CBC's search without preprocessing asserts, ending the process, on a
 *   problem of two rows whose first row holds one column alone
 *   (-x2 <= 4, 3 x1 - x2 <= 2): the solver's crunch of a node LP and its
 *   hot start for strong branching both fail on it, whatever their
 *   options, and the same rows the other way round or with a third row
 *   do not. Such a problem is searched by the library's own branch and
 *   bound (trns_search_asserts_on); a larger problem that the driver's
 *   preprocessing reduces to that shape is searched without it (its
 *   preprocessed model is declined).
 * - CBC's probing gives a column without a bound on a side the bound
 *   1e20 there (its own infinity), which the search's solver then holds
 *   as a real bound; the mixed-integer rounding cuts substitute it, lose
 *   every other term to rounding and cut off the optimum, and Gomory cuts
 *   built on them go on from there (max 2 x0 + 3 x3 over integers
 *   x0 <= 3, x1 <= 2, x3 free, x3 = x1 - 4, 3 x0 + x3 <= 2: -6 instead
 *   of -4). The search of a problem with such a column probes through a
 *   generator that hands on no bound of 1e20 or beyond
 *   (trns_add_probing_generator).
 * - CBC's search of a problem with sets loses optima when its probing
 *   gives row cuts: the set branching then keeps arms that miss the
 *   optimum's support. With sets the search's probing tightens bounds
 *   only (trns_mip.cpp). */
#include "trns_enginefix.h"
#include "trns_revise.h"

#include "CbcBranchLotsize.hpp"
#include "CbcModel.hpp"
#include "CbcSOS.hpp"
#include "CglPreProcess.hpp"
#include "CglProbing.hpp"
#include "ClpSimplex.hpp"
#include "OsiClpSolverInterface.hpp"
#include "OsiCuts.hpp"
#include "OsiSolverInterface.hpp"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

/* CBC's set with a region fixing that never asserts: members outside the
 * support are fixed at 0 where their bounds allow it (a bound within the
 * integer tolerance of 0 counts as 0); where they do not, the node holds
 * no point of the set and is made infeasible as CBC does itself. */
class TrnsSOS : public CbcSOS {
 public:
  TrnsSOS(CbcModel *model, int n, const int *cols, const double *refs, int id, int type)
      : CbcSOS(model, n, cols, refs, id, type) {}
  CbcObject *clone() const override { return new TrnsSOS(*this); }
  void feasibleRegion() override;

 private:
  bool support(int *first, int *last) const;
  void make_infeasible();
};

/* The first and last member with a value away from 0 at the node's
 * solution (CBC's own test); false when they span more members than the
 * set's type allows. */
bool TrnsSOS::support(int *first, int *last) const {
  OsiSolverInterface *solver = model_->solver();
  const double *x = model_->testSolution();
  const double *lo = solver->getColLower(), *up = solver->getColUpper();
  double tol = model_->getDblParam(CbcModel::CbcIntegerTolerance);
  *first = *last = -1;
  for (int j = 0; j < numberMembers_; ++j) {
    int c = members_[j];
    double v = std::min(up[c], std::max(lo[c], x[c]));
    if (std::fabs(v) > tol && (up[c] != 0 || oddValues_)) {
      if (*first < 0) *first = j;
      *last = j;
    }
  }
  return *last - *first < sosType_;
}

void TrnsSOS::make_infeasible() {
  OsiSolverInterface *solver = model_->solver();
  for (int j = 0; j < numberMembers_; ++j) {
    solver->setColUpper(members_[j], 0.0);
    solver->setColLower(members_[j], 1.0);
  }
}

void TrnsSOS::feasibleRegion() {
  int first, last;
  if (!support(&first, &last)) return make_infeasible();
  OsiSolverInterface *solver = model_->solver();
  double tol = model_->getDblParam(CbcModel::CbcIntegerTolerance);
  for (int j = 0; j < numberMembers_; ++j) {
    if (first >= 0 && j >= first && j <= last) continue;
    int c = members_[j];
    if (solver->getColLower()[c] > tol || solver->getColUpper()[c] < -tol)
      return make_infeasible();
  }
  for (int j = 0; j < numberMembers_; ++j) {
    if (first >= 0 && j >= first && j <= last) continue;
    solver->setColLower(members_[j], 0.0);
    solver->setColUpper(members_[j], 0.0);
  }
}

/* CBC's lot-size branch, whose arms are the column's ranges below and
 * above its value within the bounds it had when the branch was made, and
 * which asserts (ending the process) when the bounds have been tightened
 * past an arm by the time it is taken (another object's branch or a set's
 * fixing in the same choice). Ours takes each arm within the bounds the
 * column has then; an arm left empty makes the node infeasible. */
class TrnsLotsizeBranch : public CbcLotsizeBranchingObject {
 public:
  explicit TrnsLotsizeBranch(const CbcLotsizeBranchingObject &b) : CbcLotsizeBranchingObject(b) {}
  CbcBranchingObject *clone() const override { return new TrnsLotsizeBranch(*this); }
  double branch() override;
};

double TrnsLotsizeBranch::branch() {
  decrementNumberBranchesLeft();
  OsiSolverInterface *solver = model_->solver();
  const double *arm = way_ < 0 ? down_ : up_;
  double lo = std::max(arm[0], solver->getColLower()[variable_]);
  double up = std::min(arm[1], solver->getColUpper()[variable_]);
  if (lo > up) lo = up + 1;  /* no value of the arm within the bounds */
  solver->setColLower(variable_, lo);
  solver->setColUpper(variable_, up);
  way_ = way_ < 0 ? 1 : -1;
  return 0.0;
}

/* CBC's lot-size object whose branches are ours. */
class TrnsLotsize : public CbcLotsize {
 public:
  using CbcLotsize::CbcLotsize;
  CbcObject *clone() const override { return new TrnsLotsize(*this); }
  CbcBranchingObject *createCbcBranch(OsiSolverInterface *solver,
                                      const OsiBranchingInformation *info, int way) override {
    return ours(CbcLotsize::createCbcBranch(solver, info, way));
  }
  CbcBranchingObject *preferredNewFeasible() const override {
    return ours(CbcLotsize::preferredNewFeasible());
  }
  CbcBranchingObject *notPreferredNewFeasible() const override {
    return ours(CbcLotsize::notPreferredNewFeasible());
  }

 private:
  static CbcBranchingObject *ours(CbcBranchingObject *b) {
    auto *lot = dynamic_cast<CbcLotsizeBranchingObject *>(b);
    if (!lot) return b;
    CbcBranchingObject *mine = new TrnsLotsizeBranch(*lot);
    delete b;
    return mine;
  }
};

}  // namespace

CbcObject *trns_sos_object(CbcModel *model, int n, const int *cols, const double *refs,
                           int id, int type) {
  return new TrnsSOS(model, n, cols, refs, id, type);
}

CbcObject *trns_lotsize_object(CbcModel *model, int column, int nranges, const double *ranges) {
  return new TrnsLotsize(model, column, nranges, ranges, true);
}

static bool trns_whole(double v) { return std::fabs(v) >= 1e20 || v == std::floor(v); }

/* The rows of the problem whose only continuous column (with a
 * coefficient of 1 or -1) sits beside integer columns with whole
 * coefficients and a whole right-hand side: 1 for such a row. */
static std::vector<char> trns_rows_integral_but_one(const TrnsMatrix &m) {
  std::vector<int> continuous(m.nrows, 0);
  std::vector<char> ok(m.nrows, 1);
  for (int r = 0; r < m.nrows; ++r)
    if (!trns_whole(m.rhs[r]) || (m.rowtype[r] == 'R' && !trns_whole(m.range[r]))) ok[r] = 0;
  for (int c = 0; c < m.ncols; ++c) {
    bool integer = strchr("IB", m.coltype[c]) != nullptr;
    for (int k = m.start[c]; k < m.start[c + 1]; ++k) {
      int r = m.index[k];
      double v = m.value[k];
      if (v == 0) continue;
      if (integer ? !trns_whole(v) : (std::fabs(v) != 1 || ++continuous[r] > 1)) ok[r] = 0;
    }
  }
  return ok;
}

/* Whether a continuous column takes a whole value at some optimum whatever
 * the integer columns are: its bounds are whole and each of its rows is
 * integral but for it (trns_rows_integral_but_one). For fixed integers
 * its values then form an interval with whole ends, and the objective,
 * linear in it, is best at an end. */
static bool trns_integral_at_optimum(const TrnsMatrix &m, const std::vector<char> &rowsOk, int j) {
  if (!trns_whole(m.lb[j]) || !trns_whole(m.ub[j])) return false;
  for (int k = m.start[j]; k < m.start[j + 1]; ++k)
    if (m.value[k] != 0 && !rowsOk[m.index[k]]) return false;
  return true;
}

static bool trns_made_integer(TRNSprob p, const CbcModel &model) {
  const OsiSolverInterface &si = *model.solver();
  const int *orig = model.originalColumns();
  std::vector<char> rowsOk;
  for (int k = 0; k < si.getNumCols(); ++k) {
    int j = orig ? orig[k] : k;
    if (j < 0 || j >= p->m.ncols) continue;  /* a column the preprocessing added */
    if (!si.isInteger(k) || strchr("IB", p->m.coltype[j])) continue;
    if (rowsOk.empty()) rowsOk = trns_rows_integral_but_one(p->m);
    if (!trns_integral_at_optimum(p->m, rowsOk, j)) return true;
  }
  return false;
}

bool trns_integers_off_zero(TRNSprob p) {
  const TrnsMatrix &m = p->m;
  for (int j = 0; j < m.ncols; ++j)
    if (m.coltype[j] == 'I' && m.lb[j] != 0) return true;
  return false;
}

/* Whether a pass of a preprocessing fixed an integer column that had two
 * values or more at the pass's start, other than just 0 and 1. Its probing
 * takes a column lifted off 0 to two values (in that pass or an earlier
 * one) for one with the values 0 and 1, and fixes it, with the columns it
 * relates to it, at values that cut off the optimum. Each pass keeps its
 * model before and after the probing, in the same columns; a
 * preprocessing that ran one plain presolve (99 passes) probed nothing. */
static bool trns_pass_fixed_general_integer(const CglPreProcess &pre) {
  if (pre.numberSolvers() == 99) return false;
  for (int pass = 0; pass < pre.numberSolvers(); ++pass) {
    const OsiSolverInterface *before = pre.modelAtPass(pass), *after = pre.modifiedModel(pass);
    if (!before || !after || before->getNumCols() != after->getNumCols()) continue;
    for (int j = 0; j < before->getNumCols(); ++j) {
      if (!before->isInteger(j)) continue;
      double lo = before->getColLower()[j], up = before->getColUpper()[j];
      bool binary = lo == 0 && up == 1;
      if (up - lo >= 1 && !binary && after->getColLower()[j] == after->getColUpper()[j])
        return true;
    }
  }
  return false;
}

/* Whether the preprocessed model left out a general integer column of the
 * problem (one with three values or more): only such a model can hold the
 * fixing of trns_pass_fixed_general_integer. */
static bool trns_removed_general_integer(TRNSprob p, const CbcModel &model) {
  const TrnsMatrix &m = p->m;
  std::vector<char> kept(m.ncols, 0);
  const int *orig = model.originalColumns();
  for (int k = 0; k < model.solver()->getNumCols(); ++k) {
    int j = orig ? orig[k] : k;
    if (j >= 0 && j < m.ncols) kept[j] = 1;
  }
  for (int j = 0; j < m.ncols; ++j)
    if (m.coltype[j] == 'I' && !kept[j] && m.ub[j] - m.lb[j] >= 2) return true;
  return false;
}

/* Before its branch and bound the driver keeps its preprocessing to
 * itself (its model holds no pointer to it yet); for a watched search,
 * which must decide there, a preprocessing of the same kind, CGL's own
 * with its probing, on a copy of the problem shows its passes. Problems
 * with integers off 0 are preprocessed without probing
 * (trns_integers_off_zero): their passes fix nothing so. The copy starts
 * at the problem's root optimum, the vertex the driver's preprocessing
 * starts from, when the root LP holds it (it does whenever a search
 * asks): solved again only when not. */
static bool trns_preprocessing_fixes_lifted_integer(TRNSprob p) {
  if (!p->lp) return false;
  /* the copy's own handler: a copy of the LP shares p's, which p's
     searches print through, on other threads too (trns_mippre.cpp) */
  CoinMessageHandler quiet;
  quiet.setLogLevel(0);
  OsiClpSolverInterface copy(new ClpSimplex(*p->lp), true);
  copy.passInMessageHandler(&quiet);
  copy.getModelPtr()->setLogLevel(0);
  for (int j = 0; j < p->m.ncols; ++j)
    if (strchr("IB", p->m.coltype[j])) copy.setInteger(j);
  if (!copy.isProvenOptimal()) copy.initialSolve();
  if (!copy.isProvenOptimal()) return false;
  CglPreProcess pre;
  pre.messageHandler()->setLogLevel(0);
  OsiSolverInterface *preprocessed = pre.preProcess(copy, false, 10);
  return preprocessed && trns_pass_fixed_general_integer(pre);
}

/* The shape CBC's search asserts on: two rows, the first over one
 * column alone. */
static bool trns_crunch_asserting_shape(int rows, int inFirstRow) {
  return rows == 2 && inFirstRow == 1;
}

/* Whether the driver's preprocessing left a model of that shape (from a
 * problem of more rows). */
static bool trns_preprocessed_to_asserting_shape(const CbcModel &model) {
  const OsiSolverInterface *si = model.solver();
  if (si->getNumRows() != 2) return false;
  const CoinPackedMatrix *byRow = si->getMatrixByRow();
  int inFirst = 0;
  for (CoinBigIndex k = byRow->getVectorFirst(0); k < byRow->getVectorLast(0); ++k)
    if (byRow->getElements()[k] != 0) ++inFirst;
  return trns_crunch_asserting_shape(si->getNumRows(), inFirst);
}

bool trns_preprocessing_declined_at_start(TRNSprob p, const CbcModel &model) {
  if (model.solver()->getNumCols() == 0 && p->m.ncols > 0) return true;
  if (trns_preprocessed_to_asserting_shape(model)) return true;
  return trns_made_integer(p, model);
}

bool trns_lifted_integer_question(TRNSprob p, const CbcModel &model) {
  return !trns_integers_off_zero(p) && trns_removed_general_integer(p, model);
}

bool trns_driver_fixed_lifted_integer(const CbcModel &model) {
  const CglPreProcess *pre = model.preProcess();
  return pre && trns_pass_fixed_general_integer(*pre);
}

bool trns_preprocessing_declined(TRNSprob p, const CbcModel &model) {
  if (trns_preprocessing_declined_at_start(p, model)) return true;
  return trns_lifted_integer_question(p, model) && trns_preprocessing_fixes_lifted_integer(p);
}

/* Whether moving column j the way d (1 up, -1 down) is held by a row:
 * one it is in whose activity then moves towards a finite limit. */
static bool trns_held_by_a_row(const ClpSimplex &lp, int j, double d) {
  const CoinPackedMatrix *a = lp.matrix();
  CoinBigIndex start = a->getVectorStarts()[j], end = start + a->getVectorLengths()[j];
  for (CoinBigIndex k = start; k < end; ++k) {
    double move = d * a->getElements()[k];
    int i = a->getIndices()[k];
    if ((move > 0 && lp.rowUpper()[i] < 1e30) || (move < 0 && lp.rowLower()[i] > -1e30)) return true;
  }
  return false;
}

/* Columns whose cost improves the objective without end: the way they
 * improve, no bound and no row holds them (they are in no row, or in rows
 * that only loosen that way). */
static bool trns_free_improving_column(const ClpSimplex &lp) {
  double dir = lp.optimizationDirection();
  for (int j = 0; j < lp.numberColumns(); ++j) {
    double c = dir * lp.objective()[j];
    if (c == 0) continue;
    double d = c < 0 ? 1 : -1;
    bool bound = d > 0 ? lp.columnUpper()[j] < 1e30 : lp.columnLower()[j] > -1e30;
    if (!bound && !trns_held_by_a_row(lp, j, d)) return true;
  }
  return false;
}

bool trns_barrier_asserts_on(const ClpSimplex &lp) { return trns_free_improving_column(lp); }

/* Whether some column has no bound on a side: the dual simplex then
 * works with artificial bounds of its own. */
static bool trns_open_column(const ClpSimplex &lp) {
  for (int j = 0; j < lp.numberColumns(); ++j)
    if (lp.columnLower()[j] <= -1e30 || lp.columnUpper()[j] >= 1e30) return true;
  return false;
}

/* The LP from the feasible point and basis of `rows` (the same LP
 * without objective), by the primal simplex, which keeps it feasible. */
static void trns_solve_from_feasible(ClpSimplex *lp, const ClpSimplex &rows) {
  lp->copyinStatus(rows.statusArray());
  memcpy(lp->primalColumnSolution(), rows.primalColumnSolution(),
         (size_t)lp->numberColumns() * sizeof(double));
  memcpy(lp->primalRowSolution(), rows.primalRowSolution(),
         (size_t)lp->numberRows() * sizeof(double));
  int scaling = lp->scalingFlag();
  lp->scaling(0);
  lp->primal(0);
  lp->scaling(scaling);
}

/* The rows and bounds of lp without objective, solved: the dual simplex,
 * and where it ends infeasible with a column lacking a bound, the primal
 * simplex from the slack basis, whose first phase decides (the dual one
 * calls rows over free columns infeasible also without objective). */
static void trns_solve_rows(ClpSimplex &rows) {
  rows.setLogLevel(0);
  for (int j = 0; j < rows.numberColumns(); ++j) rows.setObjectiveCoefficient(j, 0.0);
  rows.dual(0);
  if (rows.status() != 1 || !trns_open_column(rows)) return;
  rows.allSlackBasis(true);
  rows.primal(0);
}

void trns_confirm_lp_status(ClpSimplex *lp) {
  int status = lp->status();
  bool improving = (status == 1 || status == 2) && trns_free_improving_column(*lp);
  if (!improving && !(status == 1 && trns_open_column(*lp))) return;
  ClpSimplex rows(*lp);
  trns_solve_rows(rows);
  if (rows.status() == 1) return lp->setProblemStatus(1);
  if (!rows.isProvenOptimal()) return;  /* undecided: CLP's answer stands */
  if (!improving) return trns_solve_from_feasible(lp, rows);
  /* a feasible point and a column that improves without end */
  memcpy(lp->primalColumnSolution(), rows.primalColumnSolution(),
         (size_t)lp->numberColumns() * sizeof(double));
  memcpy(lp->primalRowSolution(), rows.primalRowSolution(),
         (size_t)lp->numberRows() * sizeof(double));
  lp->setProblemStatus(2);
}

int trns_unbounded_relaxation_status(TRNSprob p) {
  TRNSprob q = nullptr;
  if (TRNScreateprob(&q) != 0) return TRNS_MIP_UNBOUNDED;
  int status = TRNS_MIP_UNBOUNDED;
  /* the copy goes without the quadratic objective too: a convex one
     unbounded below has a ray along which it is linear, so a point is
     as good a proof as for a linear objective */
  if (TRNScopyprob(q, p, "") == 0 && TRNSdelqmatrix(q, -1) == 0) {
    for (auto &cbs : q->cbs) cbs.clear();  /* nothing watches this search */
    q->stopProbe = nullptr;
    q->stopOwner = p;  /* TRNSinterrupt of the problem stops it */
    std::vector<int> cols(p->m.ncols);
    std::vector<double> zero(p->m.ncols, 0.0);
    for (int j = 0; j < p->m.ncols; ++j) cols[j] = j;
    if (TRNSchgobj(q, p->m.ncols, cols.data(), zero.data()) == 0 &&
        TRNSmipoptimize(q, "") == 0) {
      int st = q->mipstatus;
      if (st == TRNS_MIP_INFEAS) status = TRNS_MIP_INFEAS;
    }
  }
  TRNSdestroyprob(q);
  return status;
}

/* Probing whose column cuts keep no bound at 1e20 or beyond: such a
 * bound is the probing's infinity, no bound of the column. It is not a
 * CglProbing to CBC, which then calls its plain cut generation (CBC's
 * own way with a CglProbing takes the tightened bounds from it
 * directly). */
class TrnsProbingWithinBounds : public CglCutGenerator {
 public:
  explicit TrnsProbingWithinBounds(const CglProbing &probing) : probing_(probing) {}
  CglCutGenerator *clone() const override { return new TrnsProbingWithinBounds(*this); }
  void refreshSolver(OsiSolverInterface *solver) override { probing_.refreshSolver(solver); }
  bool mayGenerateRowCutsInTree() const override { return probing_.mayGenerateRowCutsInTree(); }
  void generateCuts(const OsiSolverInterface &si, OsiCuts &cs,
                    const CglTreeInfo info = CglTreeInfo()) override;

 private:
  CglProbing probing_;
};

/* The entries of v that are bounds: above -1e20 for lower ones, below
 * 1e20 for upper ones. */
static CoinPackedVector trns_real_bounds(const CoinPackedVector &v, bool lower) {
  CoinPackedVector kept;
  for (int k = 0; k < v.getNumElements(); ++k) {
    double b = v.getElements()[k];
    if (lower ? b > -TRNS_INF : b < TRNS_INF) kept.insert(v.getIndices()[k], b);
  }
  return kept;
}

void TrnsProbingWithinBounds::generateCuts(const OsiSolverInterface &si, OsiCuts &cs,
                                           const CglTreeInfo info) {
  OsiCuts found;
  probing_.generateCuts(si, found, info);
  for (int i = 0; i < found.sizeRowCuts(); ++i) cs.insert(found.rowCut(i));
  for (int i = 0; i < found.sizeColCuts(); ++i) {
    OsiColCut cut = found.colCut(i);
    cut.setLbs(trns_real_bounds(cut.lbs(), true));
    cut.setUbs(trns_real_bounds(cut.ubs(), false));
    if (cut.lbs().getNumElements() + cut.ubs().getNumElements() > 0) cs.insert(cut);
  }
}

static bool trns_solver_column_without_bound(const OsiSolverInterface &si) {
  for (int j = 0; j < si.getNumCols(); ++j)
    if (si.getColLower()[j] <= -TRNS_INF || si.getColUpper()[j] >= TRNS_INF) return true;
  return false;
}

void trns_add_probing_generator(CbcModel &model, CglProbing &probing, int howOften) {
  if (!trns_solver_column_without_bound(*model.solver()))
    return model.addCutGenerator(&probing, howOften, "Probing");
  TrnsProbingWithinBounds within(probing);
  model.addCutGenerator(&within, howOften, "Probing");
}

/* Two rows, the first over one column alone. */
bool trns_search_asserts_on(const TRNSprob p) {
  const TrnsMatrix &m = p->m;
  if (m.nrows != 2 || m.nents() == 0) return false;
  int inFirst = 0;
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k)
      if (m.index[k] == 0 && m.value[k] != 0) ++inFirst;
  return trns_crunch_asserting_shape(m.nrows, inFirst);
}

