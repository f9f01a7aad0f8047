/* trns_qp.cpp: solving a convex QP held in a ClpSimplex. CLP's QP primal
 * simplex is not reliable on its own: it reports some feasible problems
 * (columns bounded to zero, for one) as primal infeasible and cycles on
 * others, while its barrier solves them. So a QP goes to the barrier
 * (on the KKT system) first, and its answer is taken when it ends optimal
 * with a point that is feasible (rows and bounds checked here against the
 * problem's own matrix). Otherwise the primal simplex runs on the same
 * problem (with CLP's presolve and, when the barrier has no optimum,
 * without it too: either way alone has ended "optimal" far from the
 * optimum) and its optimum is taken when its point passes the same check,
 * or, for a QP of its own, when the barrier's does not either. A thorough
 * solve (a QP of its own, the incumbent of a MIQP) runs both methods
 * always and keeps the verified point with the better objective: the
 * barrier's point carries a small dual residual that the simplex may
 * improve on. The nodes of the MIQP search check points at the primal
 * tolerance, a QP of its own at ten times it; a node's point from the
 * primal alone is checked against the bound the objective's gradient
 * gives and solved by Ipopt when it is far from it. Without a verified
 * optimum, the LP over the same rows decides infeasibility. Both methods
 * have ended "optimal" on unbounded QPs at points near 1e15 (the objective
 * at -1e30): such an answer on a QP of its own is decided by its rays, an
 * LP for a direction of the rows along which the objective is linear and
 * improves.
 * Used for the QP solve and for every node of the MIQP search. */
#include "trns_internal.h"

#include "ClpCholeskyBase.hpp"
#include "ClpInterior.hpp"
#include "ClpSimplex.hpp"
#include "ClpSolve.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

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

/* Whether the rows and bounds of lp admit no point at all: the dual
 * simplex on the same problem with no objective. */
bool rows_infeasible(ClpSimplex *lp) {
  ClpSimplex rows;
  rows.setLogLevel(0);
  rows.loadProblem(*lp->matrix(), lp->columnLower(), lp->columnUpper(), nullptr,
                   lp->rowLower(), lp->rowUpper());
  rows.setPrimalTolerance(lp->primalTolerance());
  rows.dual();
  return rows.status() == 1;
}

void run(ClpSimplex *lp, ClpSolve::SolveType how, bool presolve) {
  ClpSolve opts;
  opts.setSolveType(how);
  opts.setPresolveType(presolve ? ClpSolve::presolveOn : ClpSolve::presolveOff);
  lp->initialSolve(opts);
}

/* The solution, status and iterations of another solve of the same
 * problem into lp. */
void take_solution(ClpSimplex *lp, ClpSimplex &from) {
  int n = lp->numberColumns(), r = lp->numberRows();
  std::memcpy(lp->primalColumnSolution(), from.primalColumnSolution(), sizeof(double) * n);
  std::memcpy(lp->dualColumnSolution(), from.dualColumnSolution(), sizeof(double) * n);
  std::memcpy(lp->primalRowSolution(), from.primalRowSolution(), sizeof(double) * r);
  std::memcpy(lp->dualRowSolution(), from.dualRowSolution(), sizeof(double) * r);
  lp->setProblemStatus(from.status());
  lp->setNumberIterations(lp->numberIterations() + from.numberIterations());
}

/* The QP primal simplex on a copy of start, its point judged. */
std::unique_ptr<ClpSimplex> primal_optimum(TRNSprob p, const ClpSimplex &start, bool presolve,
                                           bool node, outcome *judged) {
  std::unique_ptr<ClpSimplex> lp(new ClpSimplex(start));
  run(lp.get(), ClpSolve::usePrimal, presolve);
  *judged = judge(p, lp.get(), node);
  return lp;
}

/* Whether the point of lp, which holds the rows, is within the gap
 * tolerance of the QP's optimum. The objective is convex, so at its
 * gradient g at x the optimum is at least f(x) + g.(y - x), with y the
 * point of the rows that minimises g.y (an LP, which the dual simplex
 * solves reliably): g.(x - y) bounds how far x is from it. */
bool near_optimal(TRNSprob p, ClpSimplex *lp) {
  const TrnsMatrix &m = p->m;
  const double *x = lp->primalColumnSolution();
  int n = lp->numberColumns();
  std::vector<double> g(m.obj.begin(), m.obj.end());
  g.resize(n, 0.0);
  for (size_t k = 0; k < m.qval.size(); ++k) {
    int i = m.qcol1[k], j = m.qcol2[k];
    if (i == j) {
      g[i] += m.qval[k] * x[i];
    } else {
      g[i] += m.qval[k] * x[j];
      g[j] += m.qval[k] * x[i];
    }
  }
  for (double &v : g) v *= p->sense;
  ClpSimplex linear;
  linear.setLogLevel(0);
  linear.loadProblem(*lp->matrix(), lp->columnLower(), lp->columnUpper(), g.data(),
                     lp->rowLower(), lp->rowUpper());
  linear.dual();
  if (linear.status() != 0) return false;
  const double *y = linear.primalColumnSolution();
  double gap = 0;
  for (int j = 0; j < n; ++j) gap += g[j] * (x[j] - y[j]);
  return gap <= 1e-6 * (1 + std::fabs(trns_objective_of(p, x)));
}

/* A node's QP whose barrier has no verified optimum solved by Ipopt: its
 * point taken into lp, as optimal, when it holds the rows and is better
 * than the primal's verified point (CLP's QP primal can end "optimal" far
 * from the optimum, as it did on the relaxations of models with logical
 * constraints, and the search then drops nodes that hold the optimum).
 * Only a node without cut rows: Ipopt sees the problem's rows. */
bool interior_point(TRNSprob p, ClpSimplex *lp, const ClpSimplex &primal, const outcome &pri) {
  if (lp->numberRows() != p->m.nrows) return false;
  std::vector<double> x, dual, dj;
  if (!trns_ipopt_qp(p, lp->columnLower(), lp->columnUpper(), &x, &dual, &dj)) return false;
  if (!feasible(p->m, x.data(), lp->columnLower(), lp->columnUpper(),
                std::max(1e-9, lp->primalTolerance())))
    return false;
  double obj = trns_objective_of(p, x.data());
  if (primal.status() == 0 && pri.ok && p->sense * obj >= p->sense * pri.obj) return false;
  int n = lp->numberColumns(), r = lp->numberRows();
  std::memcpy(lp->primalColumnSolution(), x.data(), sizeof(double) * n);
  std::memcpy(lp->dualColumnSolution(), dj.data(), sizeof(double) * n);
  std::memcpy(lp->dualRowSolution(), dual.data(), sizeof(double) * r);
  std::vector<double> act(r, 0.0);
  const TrnsMatrix &m = p->m;
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) act[m.index[k]] += m.value[k] * x[j];
  std::memcpy(lp->primalRowSolution(), act.data(), sizeof(double) * r);
  lp->setProblemStatus(0);
  return true;
}

/* The better of the primal's two ways when the barrier has no optimum
 * to weigh it against: CLP's QP primal can end "optimal" at a feasible
 * point far from the optimum, with its presolve or without it, so the
 * other way runs too and the better verified point is kept. */
void better_primal(TRNSprob p, const ClpSimplex &start, bool presolve, bool node,
                   std::unique_ptr<ClpSimplex> *primal, outcome *pri) {
  outcome other;
  std::unique_ptr<ClpSimplex> second = primal_optimum(p, start, presolve, node, &other);
  bool first_ok = (*primal)->status() == 0 && pri->ok, second_ok = second->status() == 0 && other.ok;
  if (second_ok && (!first_ok || p->sense * other.obj < p->sense * pri->obj)) {
    primal->swap(second);
    *pri = other;
  }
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

/* Whether lp's point lies beyond any plausible optimum: a value or the
 * objective at 1e15 or more (CLP's simplex methods end "optimal" there on
 * some unbounded QPs, the objective at -1e30). */
bool far_point(TRNSprob p, const ClpSimplex &lp) {
  const double *x = lp.primalColumnSolution();
  for (int j = 0; j < lp.numberColumns(); ++j)
    if (!(std::fabs(x[j]) < 1e15)) return true;
  return !(std::fabs(trns_objective_of(p, x)) < 1e15);
}

/* Whether the QP of lp has a direction that improves the objective
 * without end: d with H d = 0 (along it the convex objective is linear),
 * within the recession cone of the rows and bounds, and c.d < 0, found by
 * an LP over d in [-1, 1]. With a feasible point that proves the QP
 * unbounded; without such a d a convex QP bounded below on its rows
 * attains its minimum. */
bool improving_ray(TRNSprob p, const ClpSimplex &lp) {
  const TrnsMatrix &m = p->m;
  int n = lp.numberColumns(), r = lp.numberRows();
  std::vector<double> cost(n, 0.0), dlo(n), dup(n), rlo(r), rup(r);
  for (int j = 0; j < n && j < m.ncols; ++j) cost[j] = p->sense * m.obj[j];
  for (int j = 0; j < n; ++j) {
    dlo[j] = lp.columnLower()[j] > -1e30 ? 0 : -1;
    dup[j] = lp.columnUpper()[j] < 1e30 ? 0 : 1;
  }
  for (int i = 0; i < r; ++i) {
    rlo[i] = lp.rowLower()[i] > -1e30 ? 0 : -COIN_DBL_MAX;
    rup[i] = lp.rowUpper()[i] < 1e30 ? 0 : COIN_DBL_MAX;
  }
  CoinPackedMatrix a(*lp.matrix());
  /* the rows H d = 0, one per column of the quadratic terms */
  std::vector<std::vector<std::pair<int, double>>> h(n);
  for (size_t k = 0; k < m.qval.size(); ++k) {
    int i = m.qcol1[k], j = m.qcol2[k];
    if (i >= n || j >= n) continue;
    h[i].push_back({j, m.qval[k]});
    if (i != j) h[j].push_back({i, m.qval[k]});
  }
  ClpSimplex ray;
  ray.setLogLevel(0);
  ray.loadProblem(a, dlo.data(), dup.data(), cost.data(), rlo.data(), rup.data());
  for (int i = 0; i < n; ++i) {
    if (h[i].empty()) continue;
    std::vector<int> cols;
    std::vector<double> vals;
    for (const auto &e : h[i]) cols.push_back(e.first), vals.push_back(e.second);
    ray.addRow((int)cols.size(), cols.data(), vals.data(), 0.0, 0.0);
  }
  ray.dual();
  return ray.isProvenOptimal() && ray.objectiveValue() < -1e-9;
}

}  // namespace

static void trns_qp_solve_once(TRNSprob p, ClpSimplex *lp, bool thorough, bool node) {
  bool presolve = trns_ictl(p, TRNS_PRESOLVE) != 0;
  ClpSimplex start(*lp);
  barrier(lp);
  outcome bar = judge(p, lp, node);
  if (!node) settle_at_bounds(p, lp, &bar);  /* a node's bound needs no polish */
  bool barrier_optimum = bar.ok && lp->status() == 0;
  if (barrier_optimum && !thorough) return; /* a verified optimum */
  outcome pri;
  std::unique_ptr<ClpSimplex> found = primal_optimum(p, start, presolve, node, &pri);
  if (!barrier_optimum) better_primal(p, start, !presolve, node, &found, &pri);
  ClpSimplex &primal = *found;
  bool primal_verified = primal.status() == 0 && pri.ok;
  if (!barrier_optimum && !primal_verified && rows_infeasible(lp)) {
    /* the QP primal's verdict of infeasibility is not reliable on its
     * own, nor is a barrier that did not finish: the rows decide it */
    lp->setProblemStatus(1);
    return;
  }
  /* a node's point of the primal alone, far from its bound or missing,
   * is solved by Ipopt */
  if (!barrier_optimum && node && !(primal_verified && near_optimal(p, &primal)) &&
      interior_point(p, lp, primal, pri))
    return;
  /* a point that fails the check is never a node's optimum; a QP of its
   * own takes the primal's when the barrier's fails too */
  bool take_primal = primal.status() == 0 && (pri.ok || (!bar.ok && !node));
  if (take_primal && barrier_optimum)
    take_primal = pri.ok && p->sense * pri.obj < p->sense * bar.obj;
  if (!take_primal && !bar.ok) {
    /* Neither method has a verified optimum and the rows admit points:
     * no optimum, but the primal's verdict (unbounded, stopped) where
     * the barrier claimed one, else the barrier's own. */
    if (lp->status() == 0) lp->setProblemStatus(primal.status() <= 1 ? 4 : primal.status());
    return;
  }
  if (take_primal) take_solution(lp, primal);
}

void trns_qp_solve(TRNSprob p, ClpSimplex *lp, bool thorough, bool node) {
  trns_qp_solve_once(p, lp, thorough, node);
  /* an optimum far out on a QP of its own is decided by its rays */
  if (!node && lp->status() == 0 && far_point(p, *lp) && !rows_infeasible(lp) &&
      improving_ray(p, *lp))
    lp->setProblemStatus(2);
}
