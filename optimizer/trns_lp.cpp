/* trns_lp.cpp: LP (and QP) optimisation on the problem's ClpSimplex. A
 * cold start goes through CLP's initial solve, whose presolve works on a
 * copy and hands back the solution and basis in the original numbering;
 * a warm start (a basis from an earlier solve or TRNSloadbasis) runs the
 * simplex directly from that basis. The CLP status becomes the library's
 * LP status, and the solution is copied out for TRNSgetlpsol. */
#include "trns_enginefix.h"
#include "trns_indic.h"
#include "trns_internal.h"
#include "trns_tree.h"

#include "ClpSimplex.hpp"
#include "ClpSolve.hpp"
#include "CoinMessageHandler.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

static int trns_lp_status(const ClpSimplex *lp) {
  switch (lp->status()) {
    case 0: return TRNS_LP_OPTIMAL;
    case 1: return TRNS_LP_INFEAS;
    case 2: return TRNS_LP_UNBOUNDED;
    case 3: case 5: return TRNS_LP_UNFINISHED;
    default: return TRNS_LP_UNSOLVED;
  }
}

char trns_lp_algorithm(TRNSprob p, const char *flags) {
  if (flags) {
    for (const char *c = flags; *c; ++c)
      if (*c == 'd' || *c == 'p' || *c == 'b' || *c == 'n') return *c == 'n' ? 'p' : *c;
  }
  switch (trns_ictl(p, TRNS_DEFAULTALG)) {
    case TRNS_ALG_PRIMAL: return 'p';
    case TRNS_ALG_BARRIER: return 'b';
    default: return p->m.qval.empty() ? 'd' : 'p';
  }
}

/* QPs take neither the dual simplex (linear only) nor one method alone:
 * trns_qp_solve (trns_qp.cpp) runs the barrier, Ipopt and the primal
 * simplex and keeps the answer it can prove. */
static char trns_qp_algorithm(TRNSprob p, char alg) {
  return p->m.qval.empty() ? alg : 'q';
}

static void trns_lp_settings(TRNSprob p, ClpSimplex *lp) {
  int log = trns_ictl(p, TRNS_OUTPUTLOG) ? 1 : 0;
  p->handler->setLogLevel(log);
  lp->setLogLevel(log);
  lp->setMaximumIterations(trns_ictl(p, TRNS_LPITERLIMIT));
  int maxtime = trns_ictl(p, TRNS_MAXTIME);
  lp->setMaximumSeconds(maxtime > 0 ? maxtime : -1.0);
  double ft = trns_dctl(p, TRNS_FEASTOL), ot = trns_dctl(p, TRNS_OPTIMALITYTOL);
  if (ft > 0) lp->setPrimalTolerance(ft);
  if (ot > 0) lp->setDualTolerance(ot);
}

double trns_objective_of(const TRNSprob p, const double *x) {
  const TrnsMatrix &m = p->m;
  double v = -m.objrhs;
  for (int j = 0; j < m.ncols; ++j) v += m.obj[j] * x[j];
  for (size_t k = 0; k < m.qval.size(); ++k) {
    int i = m.qcol1[k], j = m.qcol2[k];
    v += (i == j ? 0.5 : 1.0) * m.qval[k] * x[i] * x[j];
  }
  return v;
}

void trns_row_slacks(const TRNSprob p, const double *activity, double *slack) {
  for (int r = 0; r < p->m.nrows; ++r) slack[r] = p->m.rhs[r] - activity[r];
}

void trns_read_lp_solution(TRNSprob p) {
  ClpSimplex *lp = p->lp;
  int n = p->m.ncols, mr = p->m.nrows;
  p->lpx.assign(lp->primalColumnSolution(), lp->primalColumnSolution() + n);
  p->lpdj.assign(lp->dualColumnSolution(), lp->dualColumnSolution() + n);
  p->lpdual.assign(lp->dualRowSolution(), lp->dualRowSolution() + mr);
  p->lpslack.resize(mr);
  trns_row_slacks(p, lp->primalRowSolution(), p->lpslack.data());
  p->lpobj = trns_objective_of(p, p->lpx.data());
}

/* Stop reason of a solve that did not finish. */
void trns_note_stop(TRNSprob p, int fallback) {
  int req = trns_stop_reason(p);
  if (req) p->stopStatus = req - 1;
  else if (p->cbStopped) p->stopStatus = TRNS_STOP_USER;
  else p->stopStatus = fallback;
}

/* Solves the LP held in p->lp; the caller has checked and marked busy. */
/* The largest violation of optimality in the problem itself: a reduced
 * cost of the wrong sign at a nonbasic column (any nonzero one at a free
 * or superbasic column), in the sense of a minimisation. */
static double trns_unscaled_dual_infeasibility(ClpSimplex *lp) {
  const double *dj = lp->dualColumnSolution();
  double dir = lp->optimizationDirection(), worst = 0;
  for (int j = 0; j < lp->numberColumns(); ++j) {
    double d = dj[j] * dir, v = 0;
    switch (lp->getColumnStatus(j)) {
      case ClpSimplex::atLowerBound: v = -d; break;
      case ClpSimplex::atUpperBound: v = d; break;
      case ClpSimplex::isFree:
      case ClpSimplex::superBasic: v = std::fabs(d); break;
      default: break;
    }
    worst = std::max(worst, v);
  }
  return worst;
}

/* The largest bound violation of the columns and rows. */
static double trns_unscaled_primal_infeasibility(ClpSimplex *lp) {
  double worst = 0;
  auto take = [&](const double *x, const double *lo, const double *up, int n) {
    for (int i = 0; i < n; ++i) worst = std::max({worst, lo[i] - x[i], x[i] - up[i]});
  };
  take(lp->primalColumnSolution(), lp->columnLower(), lp->columnUpper(), lp->numberColumns());
  take(lp->primalRowSolution(), lp->rowLower(), lp->rowUpper(), lp->numberRows());
  return worst;
}

/* CLP's simplex works on the scaled problem. Status 0 with secondary
 * status 2, 3 or 4 says that only the scaled problem is optimal and the
 * problem itself has primal or dual infeasibilities (3: dual, 2: primal,
 * 4: both). A small remainder is the scaled solve's ordinary accuracy:
 * its tolerances apply to the scaled values, and the answer stands. A
 * violation beyond a thousand times the tolerance means the basis is no
 * optimum: with costs many orders of magnitude apart (a penalty cost of
 * 1e14 beside costs near 1), the scaled reduced cost of a column that
 * still improves the objective by a unit per unit falls below the
 * tolerance, while the problem may be unbounded. The primal simplex on
 * the unscaled problem then goes on from that basis and gives the true
 * status and solution. */
static bool trns_grossly_infeasible(ClpSimplex *lp, int second) {
  bool gross = false;
  if (second != 2)
    gross |= trns_unscaled_dual_infeasibility(lp) > 1000 * lp->dualTolerance();
  if (second != 3)
    gross |= trns_unscaled_primal_infeasibility(lp) > 1000 * lp->primalTolerance();
  return gross;
}

/* Whether an optimal answer holds a column without a bound on that side
 * at 1e15 or beyond: the dual simplex's own artificial bound, no optimum.
 * It ended "optimal" so at -3e20, with secondary status 0, on an LP over
 * free columns that is unbounded. */
static bool trns_far_out(ClpSimplex *lp) {
  const double *x = lp->primalColumnSolution();
  for (int j = 0; j < lp->numberColumns(); ++j)
    if ((x[j] <= -1e15 && lp->columnLower()[j] <= -1e30) ||
        (x[j] >= 1e15 && lp->columnUpper()[j] >= 1e30))
      return true;
  return false;
}

/* Whether a row or column is nonbasic between its bounds (superbasic),
 * or the basic entries are not as many as the rows: the basis of an
 * answer called optimal so is none. CLP's barrier ended "optimal" so on an
 * unbounded LP (a column at 6e10, the row between its bounds), and the
 * primal simplex continued from such a basis took it for settled; the
 * postsolve of a problem without objective (-2 x1 - x2 = -6) left both
 * columns basic beside the row, and the ranging of that "basis" called
 * (3, 0) optimal for costs it is not optimal for. */
static bool trns_superbasic(ClpSimplex *lp) {
  int basic = 0;
  for (int j = 0; j < lp->numberColumns(); ++j) {
    if (lp->getColumnStatus(j) == ClpSimplex::superBasic) return true;
    basic += lp->getColumnStatus(j) == ClpSimplex::basic;
  }
  for (int i = 0; i < lp->numberRows(); ++i) {
    if (lp->getRowStatus(i) == ClpSimplex::superBasic) return true;
    basic += lp->getRowStatus(i) == ClpSimplex::basic;
  }
  return basic != lp->numberRows();
}

/* A solve that stopped on errors gives no verdict: the primal simplex's
 * values pass from the point an infeasible barrier solve left (one
 * algorithm after another), and the barrier itself on some infeasible
 * LPs (the relaxation of a part of the tester's model algorithms 605168,
 * its sets split). The simplex from the slack basis gives it (the dual
 * one after the barrier); whether it ran. */
static bool trns_verdict_from_slack_basis(ClpSimplex *lp, char alg) {
  if (lp->status() != 4 && lp->status() >= 0) return false;
  lp->allSlackBasis(true);
  if (alg == 'p') lp->primal(0);
  else lp->dual(0);
  return true;
}

/* The nonbasic status of an entry at its other bound. */
static ClpSimplex::Status trns_settled(ClpSimplex::Status s, double v, double lo, double up) {
  double tol = 1e-7 * std::max(1.0, std::fabs(v));
  bool atlo = std::fabs(v - lo) <= tol, atup = std::fabs(v - up) <= tol;
  if (s == ClpSimplex::atLowerBound && atup && !atlo) return ClpSimplex::atUpperBound;
  if (s == ClpSimplex::atUpperBound && atlo && !atup) return ClpSimplex::atLowerBound;
  return s;
}

/* The presolve's postsolve may leave a column it fixed at its upper bound
 * marked as at its lower one (or the other way round); the basis then
 * disagrees with the solution, and what works from it (a basis saved, a
 * warm start, the ranging) gets another point. Each nonbasic entry is
 * marked at the bound it sits at. */
static void trns_settle_statuses(ClpSimplex *lp) {
  if (!lp->statusExists()) return;
  const double *x = lp->primalColumnSolution(), *act = lp->primalRowSolution();
  for (int j = 0; j < lp->numberColumns(); ++j)
    lp->setColumnStatus(j, trns_settled(lp->getColumnStatus(j), x[j], lp->columnLower()[j],
                                        lp->columnUpper()[j]));
  for (int i = 0; i < lp->numberRows(); ++i)
    lp->setRowStatus(i, trns_settled(lp->getRowStatus(i), act[i], lp->rowLower()[i],
                                     lp->rowUpper()[i]));
}

/* The dual simplex parks free columns it could not price at artificial
 * bounds far out (values near 1e15) and may end "optimal" there with
 * their reduced costs still nonzero; the primal simplex continued from
 * that basis takes those columns as settled and agrees, though the
 * problem is unbounded. So an answer still grossly dual infeasible after
 * the continuation is solved again from the slack basis, and so is an
 * answer with a column at such a bound (trns_far_out) or on a basis that
 * is none (trns_superbasic). */
static void trns_unscaled_cleanup(ClpSimplex *lp) {
  if (lp->status() != 0) return;
  if (trns_far_out(lp) || trns_superbasic(lp)) {
    /* continued from that basis the primal simplex takes those columns
       as settled: it starts from the slack basis */
    int scaling = lp->scalingFlag();
    lp->scaling(0);
    lp->allSlackBasis(true);
    lp->primal(0);
    lp->scaling(scaling);
    return;
  }
  int second = lp->secondaryStatus();
  if (second < 2 || second > 4 || !trns_grossly_infeasible(lp, second)) return;
  int scaling = lp->scalingFlag();
  lp->scaling(0);
  lp->primal(0);
  if (lp->status() == 0 && trns_grossly_infeasible(lp, 4)) {
    lp->allSlackBasis(true);
    lp->primal(0);
  }
  lp->scaling(scaling);
}

int trns_lp_algorithm_code(char alg) { return alg == 'b' ? 2 : alg == 'd' ? 1 : 0; }

/* An optimisation begins: no iterations yet, the algorithm of its first LP
 * (node LPs are dual), then the presolve handlers, except on a worker copy
 * of the own branch and bound, whose node LPs are optimisations of their
 * own: its search was presolved once, on the master. */
void trns_optimisation_begins(TRNSprob p, const char *flags, bool search) {
  p->lpalg = search && p->m.qval.empty() ? 1 : trns_lp_algorithm_code(trns_lp_algorithm(p, flags));
  if (!search) {
    p->iterations = 0;
    p->bariter = 0;
  }
  if (!(p->tree && p->tree->worker)) trns_cb_presolve(p);
}

int trns_run_lp(TRNSprob p, const char *flags) {
  if (trns_qcqp_loaded(p)) return trns_qcqp_run_lp(p);
  ClpSimplex *lp = p->lp;
  trns_lp_settings(p, lp);
  trns_attach_lp_events(p, lp);
  p->lplogCounter = 0;
  p->barAvail = false;
  p->bariter = 0;
  char asked = trns_lp_algorithm(p, flags);
  p->lpalg = trns_lp_algorithm_code(asked);
  char alg = trns_qp_algorithm(p, asked);
  if (alg == 'b' && trns_barrier_asserts_on(*lp)) alg = 'd';  /* trns_enginefix.h */
  if (!p->m.qval.empty()) {
    int convex = trns_qp_convex(p);
    if (convex == 0) {
      p->lpstatus = TRNS_LP_NONCONVEX;
      p->lpsolAvail = false;
      p->iterations = 0;
      p->lpobj = 0;
      trns_message(p, 3, "quadratic objective is not convex");
      return 0;
    }
  }
  bool interior = false, nocross = false;
  if (p->m.ncols == 0) {
    lp->setProblemStatus(0);
  } else if (alg == 'q') {
    trns_qp_solve(p, lp);
  } else if (p->haveBasis && alg != 'b') {
    /* A warm start: CLP keeps its factorization's work areas at the end
     * (option 1), so that a host solving one LP after another (the SLP
     * loop) does not have them freed and made anew at every solve. */
    if (alg == 'p') lp->primal(1, 1);
    else lp->dual(0, 1);
    trns_verdict_from_slack_basis(lp, alg);
  } else {
    ClpSolve opts;
    /* CROSSOVER (8044) 0 leaves the barrier's interior point as it is. */
    nocross = alg == 'b' && trns_ictl(p, 8044) == 0;
    opts.setSolveType(alg == 'b' ? (nocross ? ClpSolve::useBarrierNoCross : ClpSolve::useBarrier)
                      : alg == 'p' ? ClpSolve::usePrimalorSprint
                                   : ClpSolve::useDual);
    opts.setPresolveType(trns_ictl(p, TRNS_PRESOLVE) ? ClpSolve::presolveOn
                                                     : ClpSolve::presolveOff);
    lp->initialSolve(opts);
    if (alg == 'b') trns_keep_barrier_iterate(p, lp->numberIterations());
    if (trns_verdict_from_slack_basis(lp, alg)) nocross = false;
    interior = nocross;
  }
  if (alg != 'q' && !interior) {
    trns_settle_statuses(lp);
    trns_unscaled_cleanup(lp);
    trns_confirm_lp_status(lp);
  }
  /* an interior point is no basis for the next solve to start from */
  p->haveBasis = lp->statusExists() && !interior;
  p->iterations = lp->numberIterations();
  p->lpstatus = p->m.ncols == 0 ? TRNS_LP_OPTIMAL : trns_lp_status(lp);
  if (p->lpstatus == TRNS_LP_UNFINISHED)
    trns_note_stop(p, lp->status() == 3 && lp->secondaryStatus() == 9
                          ? TRNS_STOP_TIMELIMIT : TRNS_STOP_ITERLIMIT);
  bool feasible = p->lpstatus == TRNS_LP_OPTIMAL ||
                  (p->lpstatus == TRNS_LP_UNFINISHED && lp->primalFeasible());
  trns_read_lp_solution(p);
  p->lpsolAvail = feasible;
  if (!feasible) p->lpobj = 0;
  return 0;
}

/* Entry shared by TRNSlpoptimize and TRNSminim/TRNSmaxim. */
int trns_solve_lp(TRNSprob p, const char *flags) {
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  p->busy = true;
  p->stopRequest.store(0);
  p->cbStopped = false;
  p->stopStatus = TRNS_STOP_NONE;
  p->mipstatus = TRNS_MIP_NOT_LOADED;
  p->mipsolAvail = false;
  int rc = trns_guard(p, [&] {
    trns_optimisation_begins(p, flags, false);
    return trns_indic_count(p) ? trns_indic_lp(p, flags) : trns_run_lp(p, flags);
  });
  p->busy = false;
  trns_flush_messages(p);
  return rc;
}

extern "C" TRNS_API int TRNSlpoptimize(TRNSprob p, const char *flags) {
  TRNS_CHECK(p);
  return trns_solve_lp(p, flags);
}
