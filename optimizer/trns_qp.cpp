/* trns_qp.cpp: solving a convex QP held in a ClpSimplex. CLP's QP primal
 * simplex is not reliable on its own: it reports some feasible problems
 * (columns bounded to zero, for one) as primal infeasible and cycles on
 * others, while its barrier solves them. So a QP goes to the barrier
 * (on the KKT system) first, and its answer is taken when it ends optimal
 * with a point that is feasible (rows and bounds checked here against the
 * problem's own matrix). Otherwise the primal simplex runs on the same
 * problem and its optimum is taken when its point passes the same check,
 * or when the barrier's does not either. A thorough solve (a QP of its
 * own, the incumbent of a MIQP) runs both methods always and keeps the
 * verified point with the better objective: the barrier's point carries a
 * small dual residual that the simplex may improve on. The nodes of the
 * MIQP search check points at the primal tolerance, a QP of its own at
 * ten times it.
 * Used for the QP solve and for every node of the MIQP search. */
#include "trns_internal.h"

#include "ClpCholeskyBase.hpp"
#include "ClpInterior.hpp"
#include "ClpSimplex.hpp"
#include "ClpSolve.hpp"

#include <cmath>
#include <cstring>

#include <vector>

namespace {

/* Whether x satisfies the bounds lb/ub and the rows of m within tol. */
bool feasible(const TrnsMatrix &m, const double *x, const double *lb, const double *ub,
              double tol) {
  std::vector<double> act(m.nrows, 0.0);
  for (int j = 0; j < m.ncols; ++j) {
    double t = tol * (1 + std::fabs(x[j]));
    if (x[j] < lb[j] - t || x[j] > ub[j] + t || std::isnan(x[j])) return false;
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) act[m.index[k]] += m.value[k] * x[j];
  }
  for (int r = 0; r < m.nrows; ++r) {
    double rhs = m.rhs[r], t = tol * (1 + std::fabs(rhs));
    switch (m.rowtype[r]) {
      case 'L': if (act[r] > rhs + t) return false; break;
      case 'G': if (act[r] < rhs - t) return false; break;
      case 'E': if (std::fabs(act[r] - rhs) > t) return false; break;
      case 'R':
        if (act[r] > rhs + t || act[r] < rhs - std::fabs(m.range[r]) - t) return false;
        break;
      default: break;
    }
  }
  return true;
}

struct outcome {
  bool ok = false;
  double obj = 0;
};

/* A node of a search is checked at the primal tolerance itself, as the
 * LP relaxations of the linear search are: the rows of indicator
 * constraints exclude their boundary by little more than that (a shift
 * of 1e-5), and a point accepted at ten times the tolerance lets an
 * infeasible node pass as solved. */
outcome judge(TRNSprob p, ClpSimplex *lp, bool node) {
  outcome o;
  const double *x = lp->primalColumnSolution();
  int st = lp->status();
  if ((st != 0 && st != 3) || !x) return o;
  double tol = node ? std::max(1e-9, lp->primalTolerance())
                    : std::max(1e-7, 10 * lp->primalTolerance());
  o.ok = feasible(p->m, x, lp->columnLower(), lp->columnUpper(), tol);
  o.obj = trns_objective_of(p, x);
  return o;
}

/* The barrier on the KKT system, which takes a quadratic objective with
 * off-diagonal terms (the normal equations abort on them). */
void barrier(ClpSimplex *lp) {
  ClpInterior ip;
  ip.borrowModel(*lp);
  ip.setLogLevel(0);
  ClpCholeskyBase *chol = new ClpCholeskyBase();
  chol->setKKT(true);
  ip.setCholesky(chol);
  ip.primalDual();
  int status = ip.status();
  ip.returnModel(*lp);
  lp->setProblemStatus(status);
}

void run(ClpSimplex *lp, ClpSolve::SolveType how, bool presolve) {
  ClpSolve opts;
  opts.setSolveType(how);
  opts.setPresolveType(presolve ? ClpSolve::presolveOn : ClpSolve::presolveOff);
  lp->initialSolve(opts);
}

/* The barrier stops once its complementarity is small, which leaves a
 * column whose optimum is at a bound short of it by much more than the
 * tolerance when its reduced cost there is small too (min y^2 on [0, 10]
 * ends near y = 5e-4, y times its reduced cost 2y near the barrier's
 * target). A column whose reduced cost pushes it to a bound and exceeds
 * its distance from it is taken as resting at that bound: the barrier runs
 * again with those columns fixed there, and its point is kept when it
 * passes the check with an objective no worse. Not at the nodes of a
 * search, whose bounds need no such polish. */
bool near_bound_columns(const ClpSimplex &lp, std::vector<double> *lo, std::vector<double> *up) {
  const double *x = lp.primalColumnSolution(), *d = lp.dualColumnSolution();
  double dir = lp.optimizationDirection();
  bool any = false;
  lo->assign(lp.columnLower(), lp.columnLower() + lp.numberColumns());
  up->assign(lp.columnUpper(), lp.columnUpper() + lp.numberColumns());
  for (int j = 0; j < lp.numberColumns(); ++j) {
    double dj = dir * d[j], below = x[j] - (*lo)[j], above = (*up)[j] - x[j];
    if ((*lo)[j] == (*up)[j]) continue;
    if ((*lo)[j] > -1e30 && dj > 0 && below > 0 && dj > below) {
      (*up)[j] = (*lo)[j];
      any = true;
    } else if ((*up)[j] < 1e30 && dj < 0 && above > 0 && -dj > above) {
      (*lo)[j] = (*up)[j];
      any = true;
    }
  }
  return any;
}

void settle_at_bounds(TRNSprob p, ClpSimplex *lp, outcome *bar) {
  std::vector<double> lo, up;
  if (!bar->ok || lp->status() != 0 || !near_bound_columns(*lp, &lo, &up)) return;
  ClpSimplex settled(*lp);
  settled.setLogLevel(0);
  for (int j = 0; j < settled.numberColumns(); ++j) {
    settled.setColumnLower(j, lo[j]);
    settled.setColumnUpper(j, up[j]);
  }
  barrier(&settled);
  outcome o = judge(p, &settled, false);
  if (!o.ok || settled.status() != 0 || p->sense * o.obj > p->sense * bar->obj) return;
  int n = lp->numberColumns(), r = lp->numberRows();
  std::memcpy(lp->primalColumnSolution(), settled.primalColumnSolution(), sizeof(double) * n);
  std::memcpy(lp->dualColumnSolution(), settled.dualColumnSolution(), sizeof(double) * n);
  std::memcpy(lp->primalRowSolution(), settled.primalRowSolution(), sizeof(double) * r);
  std::memcpy(lp->dualRowSolution(), settled.dualRowSolution(), sizeof(double) * r);
  *bar = o;
}

}  // namespace

void trns_qp_solve(TRNSprob p, ClpSimplex *lp, bool thorough, bool node) {
  bool presolve = trns_ictl(p, TRNS_PRESOLVE) != 0;
  ClpSimplex primal(*lp);
  barrier(lp);
  outcome bar = judge(p, lp, node);
  if (!node) settle_at_bounds(p, lp, &bar);  /* a node's bound needs no polish */
  if (bar.ok && lp->status() == 0 && !thorough) return; /* a verified optimum */
  run(&primal, ClpSolve::usePrimal, presolve);
  outcome pri = judge(p, &primal, node);
  bool take_primal = primal.status() == 0 && (pri.ok || !bar.ok);
  if (take_primal && bar.ok && lp->status() == 0)
    take_primal = pri.ok && p->sense * pri.obj < p->sense * bar.obj;
  if (!take_primal && !bar.ok && lp->status() == 0) {
    /* The barrier claims an optimum whose point fails the check, and the
     * primal found none: the primal's verdict (infeasible, unbounded,
     * stopped) stands, never an optimum at a point outside the rows. */
    lp->setProblemStatus(primal.status());
    return;
  }
  if (take_primal) {
    int n = lp->numberColumns(), r = lp->numberRows();
    std::memcpy(lp->primalColumnSolution(), primal.primalColumnSolution(), sizeof(double) * n);
    std::memcpy(lp->dualColumnSolution(), primal.dualColumnSolution(), sizeof(double) * n);
    std::memcpy(lp->primalRowSolution(), primal.primalRowSolution(), sizeof(double) * r);
    std::memcpy(lp->dualRowSolution(), primal.dualRowSolution(), sizeof(double) * r);
    lp->setProblemStatus(primal.status());
    lp->setNumberIterations(lp->numberIterations() + primal.numberIterations());
  }
}
