/* trns_qp.cpp: solving a convex QP held in a ClpSimplex, and the proven
 * least objective of a convex QP from any point (trns_qp_bound). CLP's
 * QP methods are not reliable on their own: the primal simplex reports
 * some feasible problems (columns bounded to zero, for one) as primal
 * infeasible and cycles without end on others, heeding no limit; the
 * barrier has ended "optimal" at a feasible point far from the optimum,
 * runs without end on some problems with columns bounded above only and
 * fails an assertion on some with a column in no row bounded on one side.
 * So an answer is an optimum only when its point holds the rows and
 * bounds (checked here against the problem's own matrix) and its
 * objective is within the gap tolerance of the least value the
 * objective's linearisation at it gives over the rows. A QP goes to the
 * barrier (on the KKT system, in a form without those columns) first,
 * and its answer is taken when it is so proven; else Ipopt's, when
 * proven. Otherwise the primal simplex runs (with CLP's presolve and
 * without it: either way alone has ended "optimal" far from the optimum;
 * not on problems with the columns it cycles on) and the proven, else
 * the feasible, else the better answer of the methods is kept. The nodes
 * of the MIQP search check points at the primal tolerance, a QP of its
 * own at ten times it. Without a feasible point, the LP over the same
 * rows decides infeasibility. Both CLP methods have ended "optimal" on
 * unbounded QPs at points near 1e15 (the objective at -1e30), where the
 * linearisation has no least value and proves nothing: an answer of a QP
 * of its own at a value or objective of 1e15 or more is decided by its
 * rays, an LP for a direction of the rows along which the objective is
 * linear and improves (unbounded when the rows have a point). A QP of its
 * own has its barrier answer settled exactly (trns_qpsettle.cpp) before
 * any other method runs, and its final answer the multipliers of its
 * linearisation, which hold the optimality conditions at it. A
 * linearisation without a least value proves nothing (the barrier ended
 * "optimal" far out on a free column in no row): such an answer of a QP
 * of its own is decided by its rays too, and a final answer that its
 * linearisation does not prove within a node's gap tolerance is left
 * without an optimum, never called optimal. Rows without a point make
 * the QP infeasible before the barrier runs, which ends the process on
 * some of them; the barrier runs unscaled, as scaled it ended the
 * process on a node QP of a logical model.
 * Used for the QP solve and for every node of the MIQP search. */
#include "trns_internal.h"

#include "ClpCholeskyBase.hpp"
#include "ClpInterior.hpp"
#include "ClpSimplex.hpp"
#include "ClpQuadraticObjective.hpp"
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

/* The relative gap within which a point is proven optimal: a node's
 * bound is proven by the search itself, a QP of its own is its answer. */
double proof_tolerance(bool node) { return node ? 1e-6 : 1e-8; }

/* The tolerance, scaled by 1 + |v|, a point's value v or a row's limit v
 * is checked to. */
double point_tolerance(const ClpSimplex &lp, bool node) {
  return node ? std::max(1e-9, lp.primalTolerance()) : std::max(1e-7, 10 * lp.primalTolerance());
}

/* Whether x, which holds the rows, is within the gap tolerance of the
 * QP's optimum by its linearisation (trns_qp_bound). A feasible point is
 * no proof: the barrier has ended "optimal" at the far corner of a box
 * (133 where the optimum is 1). Nor is a linearisation without a least
 * value: the slope of a column unbounded the way it improves is not zero
 * there, so x is no optimum, unless the QP has none (a free column in no row tied to another by a cross term
 * sent the barrier a thousand units out, where it stopped "optimal"). */
bool proven_optimal(TRNSprob p, const ClpSimplex &lp, const double *x, bool node) {
  double f = trns_objective_of(p, x), bound = trns_qp_bound(p, lp, x);
  if (bound == -INFINITY) return false;
  return p->sense * f - bound <= proof_tolerance(node) * (1 + std::fabs(f));
}

struct outcome {
  bool ok = false;      /* the point holds the rows and bounds */
  bool proven = false;  /* and is an optimum by trns_qp_bound */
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
  double tol = point_tolerance(*lp, node);
  o.ok = feasible(p->m, x, lp->columnLower(), lp->columnUpper(), tol);
  o.obj = trns_objective_of(p, x);
  o.proven = o.ok && st == 0 && proven_optimal(p, *lp, x, node);
  return o;
}

/* The primal and dual values of another solve of the same problem into
 * lp. */
void take_point(ClpSimplex *lp, ClpSimplex &from) {
  int n = lp->numberColumns(), r = lp->numberRows();
  std::memcpy(lp->primalColumnSolution(), from.primalColumnSolution(), sizeof(double) * n);
  std::memcpy(lp->dualColumnSolution(), from.dualColumnSolution(), sizeof(double) * n);
  std::memcpy(lp->primalRowSolution(), from.primalRowSolution(), sizeof(double) * r);
  std::memcpy(lp->dualRowSolution(), from.dualRowSolution(), sizeof(double) * r);
}

/* Column j of lp negated: its matrix column, cost, bounds and the
 * quadratic terms it shares with other columns (its square keeps its
 * sign). */
void negate_column(ClpSimplex *lp, int j) {
  CoinPackedMatrix *a = lp->matrix();
  double *val = a->getMutableElements();
  for (CoinBigIndex k = a->getVectorFirst(j); k < a->getVectorLast(j); ++k) val[k] = -val[k];
  lp->objective()[j] = -lp->objective()[j];
  double lo = lp->columnLower()[j], up = lp->columnUpper()[j];
  lp->setColumnLower(j, -up);
  lp->setColumnUpper(j, -lo);
  ClpQuadraticObjective *q = dynamic_cast<ClpQuadraticObjective *>(lp->objectiveAsObject());
  if (!q) return;
  CoinPackedMatrix *qm = q->quadraticObjective();
  double *qv = qm->getMutableElements();
  const int *row = qm->getIndices();
  for (int c = 0; c < qm->getNumCols(); ++c)
    for (CoinBigIndex k = qm->getVectorFirst(c); k < qm->getVectorLast(c); ++k)
      if ((c == j) != (row[k] == j)) qv[k] = -qv[k];
}

/* The columns bounded above only. */
std::vector<int> upper_only_columns(const ClpSimplex &lp) {
  std::vector<int> cols;
  for (int j = 0; j < lp.numberColumns(); ++j)
    if (lp.columnLower()[j] <= -1e30 && lp.columnUpper()[j] < 1e30) cols.push_back(j);
  return cols;
}

/* The columns of lp in no row bounded on one side only. */
std::vector<int> half_bounded_empty_columns(const ClpSimplex &lp) {
  std::vector<int> cols;
  const CoinPackedMatrix *a = lp.matrix();
  for (int j = 0; j < lp.numberColumns(); ++j) {
    bool lo = lp.columnLower()[j] > -1e30, up = lp.columnUpper()[j] < 1e30;
    if (lo != up && a->getVectorSize(j) == 0) cols.push_back(j);
  }
  return cols;
}

/* Runs solve on lp in the form CLP's barrier takes: on a copy whose
 * columns bounded above only are negated, bounded below (the barrier
 * runs without end on some problems with them), and whose columns in no
 * row bounded on one side each get a free row of their own, which
 * changes nothing (the barrier fails an assertion on some of them, ending
 * the process). The answer goes back into lp in lp's columns. */
template <class F> void in_solver_form(ClpSimplex *lp, F solve) {
  std::vector<int> flipped = upper_only_columns(*lp), lonely = half_bounded_empty_columns(*lp);
  if (flipped.empty() && lonely.empty()) {
    solve(lp);
    return;
  }
  ClpSimplex work(*lp);
  work.setNewRowCopy(nullptr);
  for (int j : flipped) negate_column(&work, j);
  const double one = 1.0;
  for (int j : lonely) work.addRow(1, &j, &one, -COIN_DBL_MAX, COIN_DBL_MAX);
  solve(&work);
  for (int j : flipped) {
    work.primalColumnSolution()[j] = -work.primalColumnSolution()[j];
    work.dualColumnSolution()[j] = -work.dualColumnSolution()[j];
  }
  take_point(lp, work);
  lp->setProblemStatus(work.status());
  lp->setNumberIterations(work.numberIterations());
}

/* The barrier on the KKT system, which takes a quadratic objective with
 * off-diagonal terms (the normal equations abort on them), unscaled:
 * with the scale factors the model held it diverged on a node QP of a
 * logical model, printed "dual off to infinity" and ended the process
 * (the same QP unscaled solves at once). The model's scaling is given
 * back for the methods that run after it. */
void barrier(ClpSimplex *lp) {
  in_solver_form(lp, [](ClpSimplex *model) {
    int scaling = model->scalingFlag();
    model->scaling(0);
    ClpInterior ip;
    ip.borrowModel(*model);
    ip.setLogLevel(0);
    ClpCholeskyBase *chol = new ClpCholeskyBase();
    chol->setKKT(true);
    ip.setCholesky(chol);
    ip.primalDual();
    int status = ip.status();
    ip.returnModel(*model);
    model->setProblemStatus(status);
    model->scaling(scaling);
  });
}

/* Whether the rows and bounds of lp admit a point (0), none (1) or are
 * undecided: the dual simplex on the same problem with no objective,
 * unscaled, so that its tolerance holds on the rows a point is checked
 * against (scaled, it took rows broken by 1e-5, the shift of an
 * indicator's boundary, as held, and a node without a point went to
 * every method in turn). */
int rows_status(const ClpSimplex *lp) {
  ClpSimplex rows;
  rows.setLogLevel(0);
  rows.loadProblem(*lp->matrix(), lp->columnLower(), lp->columnUpper(), nullptr,
                   lp->rowLower(), lp->rowUpper());
  rows.setPrimalTolerance(lp->primalTolerance());
  rows.scaling(0);
  ClpSimplex again(rows);
  rows.dual();
  if (rows.status() != 1) return rows.status();
  /* the dual simplex has called rows over free columns without a point
   * when they had one (3 x0 - x1 = 2, 3 x0 - 2 x1 = 1): the primal
   * simplex from the slack basis confirms it */
  again.primal();
  return again.status() == 0 ? 0 : rows.status();
}

/* Whether the rows and bounds of lp admit no point at all. */
bool rows_infeasible(const ClpSimplex *lp) { return rows_status(lp) == 1; }

/* Whether lp's rows and bounds have no point that a node or answer may
 * rest on: the least, over the bounds, of the largest miss of a row in
 * units of its tolerance (an LP: each row given room u - v of that unit,
 * w above every u and v) is beyond what rounding leaves on a node, and
 * beyond one with a margin on a QP of its own, whose answer is checked
 * to its tolerance (judge). A node that holds its rows only within the
 * tolerance has no point of the model: the rows of an indicator exclude
 * their boundary by a shift of 1e-5, and nodes whose integers put them
 * on it had no exact point; their QPs went to every method in turn, none
 * found a point holding at the tolerance, and the search split them
 * again and again. The dual simplex's own verdict on the rows does not
 * see this: it holds rows to its tolerance after its own adjustments. */
bool rows_miss(const ClpSimplex &lp, bool node) {
  int n = lp.numberColumns(), r = lp.numberRows();
  if (r == 0) return false;
  double tol = point_tolerance(lp, node);
  CoinPackedMatrix a(*lp.matrix());
  std::vector<double> clo(lp.columnLower(), lp.columnLower() + n);
  std::vector<double> cup(lp.columnUpper(), lp.columnUpper() + n);
  std::vector<double> cost(n, 0.0);
  ClpSimplex room;
  room.setLogLevel(0);
  room.loadProblem(a, clo.data(), cup.data(), cost.data(), lp.rowLower(), lp.rowUpper());
  /* w, then u and v of each row with its unit */
  double one = 1.0, big = COIN_DBL_MAX;
  room.addColumn(0, nullptr, nullptr, 0.0, big, 1.0);
  int w = n;
  for (int i = 0; i < r; ++i) {
    double lo = lp.rowLower()[i], up = lp.rowUpper()[i];
    double limit = std::max(lo > -1e30 ? std::fabs(lo) : 0.0, up < 1e30 ? std::fabs(up) : 0.0);
    double unit = tol * (1 + limit);
    for (double sign : {1.0, -1.0}) {
      double coef = sign * unit;
      room.addColumn(1, &i, &coef, 0.0, big, 0.0);
      int col = room.numberColumns() - 1;
      int cols[2] = {col, w};
      double vals[2] = {one, -one};
      room.addRow(2, cols, vals, -big, 0.0);
    }
  }
  room.setPrimalTolerance(lp.primalTolerance());
  room.dual();
  if (room.status() == 1) return true; /* not even the bounds hold */
  return room.status() == 0 && room.objectiveValue() > (node ? 1e-3 : 1.5);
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
  take_point(lp, from);
  lp->setProblemStatus(from.status());
  lp->setNumberIterations(lp->numberIterations() + from.numberIterations());
}

/* Whether CLP's QP primal may cycle without end on lp, heeding neither
 * its iteration limit nor an interrupt: it did on small problems with a
 * column bounded above only or a column in no row bounded on one side,
 * with its presolve and without. */
bool primal_cycles(const ClpSimplex &lp) {
  return !upper_only_columns(lp).empty() || !half_bounded_empty_columns(lp).empty();
}

/* Whether the answer a (status sa) is to be preferred to b (status sb):
 * a proven optimum first, then a feasible point, then the better
 * objective. */
bool preferred(TRNSprob p, const outcome &a, int sa, const outcome &b, int sb) {
  bool aok = sa == 0 && a.ok, bok = sb == 0 && b.ok;
  if (aok != bok) return aok;
  if (!aok) return false;
  if (a.proven != b.proven) return a.proven;
  return p->sense * a.obj < p->sense * b.obj;
}

/* The QP primal simplex on copies of start, with CLP's presolve as asked
 * and then the other way (either way alone has ended "optimal" at a
 * feasible point far from the optimum), each point judged and the
 * preferred answer kept; not run where it is known to cycle without end,
 * and stopped after a number of iterations far beyond what its problem
 * needs when it does not cycle, within the iteration limit asked for.
 * Where it cycles all the same it heeds no limit: both ways run in one
 * child process under a watchdog (trns_watched_solves) that ends a way
 * at an interrupt, at TRNS_MAXTIME or when it has run a millisecond per
 * iteration of that cap and five seconds more. */
std::unique_ptr<ClpSimplex> primal_optimum(TRNSprob p, const ClpSimplex &start, bool presolve,
                                           bool node, outcome *judged) {
  int cap = 1000 + 50 * (start.numberRows() + start.numberColumns());
  std::unique_ptr<ClpSimplex> way[2];
  std::vector<TrnsWatchedSolve> jobs;
  for (int k = 0; k < 2; ++k) {
    way[k].reset(new ClpSimplex(start));
    way[k]->setMaximumIterations(std::min(cap, start.maximumIterations()));
    bool pre = k == 0 ? presolve : !presolve;
    jobs.push_back({way[k].get(), 5 + 1e-3 * cap,
                    [pre](ClpSimplex *model) { run(model, ClpSolve::usePrimal, pre); }});
  }
  if (!primal_cycles(start)) trns_watched_solves(p, jobs);
  outcome o[2];
  for (int k = 0; k < 2; ++k) {
    if (!jobs[k].taken) way[k]->setProblemStatus(4); /* not run or ended: the others decide */
    o[k] = judge(p, way[k].get(), node);
  }
  int pick = preferred(p, o[1], way[1]->status(), o[0], way[0]->status()) ? 1 : 0;
  *judged = o[pick];
  return std::move(way[pick]);
}

/* A QP whose barrier and primal have no proven optimum solved by Ipopt:
 * its point taken into lp, as optimal, when it holds the rows and is
 * better than the feasible point the others have, or proven while theirs
 * are not (CLP's QP primal can end "optimal" far from the optimum, as it
 * did on the relaxations of models with logical constraints, and the
 * search then drops nodes that hold the optimum); with proven_only, only
 * a proven optimum. Only a QP without cut rows: Ipopt sees the problem's
 * rows. */
/* Ipopt's answer to one QP, kept for the second look at it: Ipopt runs
 * once per solve (it ran twice on each node the barrier left undecided,
 * the slowest part of such nodes). */
struct interior_answer {
  bool tried = false, usable = false, proven = false;
  std::vector<double> x, dual, dj;
  double obj = 0;
};

/* Ipopt's bound relaxation: a node's, the tolerance its point is checked
 * at (the rows of a node at an indicator's boundary hold only within it,
 * and Ipopt at its own 1e-8 called them infeasible); a QP of its own
 * keeps Ipopt's, its answer settled exactly afterwards. */
double interior_relaxation(const ClpSimplex &lp, bool node) {
  return node ? point_tolerance(lp, node) : 1e-8;
}

void solve_interior(TRNSprob p, ClpSimplex *lp, bool node, interior_answer *a) {
  a->tried = true;
  if (lp->numberRows() != p->m.nrows) return;
  if (!trns_ipopt_qp(p, lp->columnLower(), lp->columnUpper(), interior_relaxation(*lp, node),
                     &a->x, &a->dual, &a->dj))
    return;
  if (!feasible(p->m, a->x.data(), lp->columnLower(), lp->columnUpper(),
                std::max(1e-9, lp->primalTolerance())))
    return;
  a->usable = true;
  a->obj = trns_objective_of(p, a->x.data());
  a->proven = proven_optimal(p, *lp, a->x.data(), node);
}

bool interior_point(TRNSprob p, ClpSimplex *lp, const outcome &other, bool node,
                    interior_answer *a, bool proven_only = false) {
  if (!a->tried) solve_interior(p, lp, node, a);
  if (!a->usable) return false;
  const std::vector<double> &x = a->x, &dual = a->dual, &dj = a->dj;
  double obj = a->obj;
  bool proven = a->proven;
  if (proven_only && !proven) return false;
  if (other.ok && !(proven && !other.proven) && p->sense * obj >= p->sense * other.obj)
    return false;
  int n = lp->numberColumns(), r = lp->numberRows();
  std::memcpy(lp->primalColumnSolution(), x.data(), sizeof(double) * n);
  std::memcpy(lp->dualColumnSolution(), dj.data(), sizeof(double) * n);
  if (r > 0) std::memcpy(lp->dualRowSolution(), dual.data(), sizeof(double) * r);
  std::vector<double> act(r, 0.0);
  const TrnsMatrix &m = p->m;
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) act[m.index[k]] += m.value[k] * x[j];
  if (r > 0) std::memcpy(lp->primalRowSolution(), act.data(), sizeof(double) * r);
  lp->setProblemStatus(0);
  return true;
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
  take_point(lp, settled);
  /* proven over lp's own bounds: over the fixed ones of the settled copy
   * the point of a restriction proves nothing about the QP */
  *bar = judge(p, lp, false);
}

/* The barrier's point settled exactly on the bounds and rows it rests on
 * (trns_qp_settle), then judged again: the barrier stops once its
 * complementarity is small, often a little short of the gap tolerance
 * (HS035's optimum 1/9 came back 6e-8 above it), and its active set then
 * gives the exact optimum by one linear solve, where Ipopt would take a
 * whole interior-point run to prove it. Not at the nodes of a search,
 * whose answers are not settled. */
void settle_barrier(TRNSprob p, ClpSimplex *lp, outcome *bar) {
  if (!bar->ok || bar->proven || lp->status() != 0 || !trns_qp_settle(p, lp)) return;
  *bar = judge(p, lp, false);
}

/* Ipopt's point, taken into lp, settled at the bounds its reduced costs
 * push it to as the barrier's is: Ipopt too stops short of them (min
 * x^2 - 4x + y^2 on [0, 10]^2 ended at y = 2e-5, proven within the gap
 * while the barrier's settled point, with x a little less exact, was
 * not). The settled point holds the rows with an objective no worse, so
 * a proof of Ipopt's holds for it too. */
void settle_taken(TRNSprob p, ClpSimplex *lp) {
  outcome taken;
  taken.ok = true;
  taken.obj = trns_objective_of(p, lp->primalColumnSolution());
  settle_at_bounds(p, lp, &taken);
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

/* Whether the linearisation of the objective at lp's point has no least
 * value over the rows. */
bool open_linearisation(TRNSprob p, const ClpSimplex &lp) {
  return trns_qp_bound(p, lp, lp.primalColumnSolution()) == -INFINITY;
}

/* Whether lp's answer, which no method may have proven within the gap
 * tolerance, may still be called optimal: it holds the rows and bounds
 * and is proven within the tolerance of a node's bound. An answer short
 * of that by more is no optimum (a barrier point a thousand units out was
 * reported optimal); one proven only within it is a degenerate optimum
 * that the exact settle could not pin down (its gap 1e-8 of the
 * objective, by rounding on two columns free to trade places). */
bool answer_stands(TRNSprob p, const ClpSimplex &lp) {
  const double *x = lp.primalColumnSolution();
  return feasible(p->m, x, lp.columnLower(), lp.columnUpper(), point_tolerance(lp, false)) &&
         proven_optimal(p, lp, x, true);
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

/* A slope within the optimality tolerance on a column unbounded the way
 * it improves is taken as none: at an optimum the gradient vanishes there
 * only to the tolerance (-3e-8 on a free column), and the linearisation
 * would have no least value. */
void clean_unbounded_slopes(const ClpSimplex &lp, std::vector<double> *g) {
  const double tol = 1e-7;
  for (int j = 0; j < lp.numberColumns(); ++j) {
    double &v = (*g)[j];
    bool open_up = lp.columnUpper()[j] >= 1e30, open_down = lp.columnLower()[j] <= -1e30;
    if ((v < 0 && v > -tol && open_up) || (v > 0 && v < tol && open_down)) v = 0;
  }
}

/* The least value of g.y over the rows and bounds by the duals of the LP
 * that found it (weak duality): each row's multiplier times the limit it
 * pushes to, each reduced cost times the bound it pushes to; a
 * multiplier within the tolerance on an infinite limit counts as none,
 * -INFINITY one beyond it. Used where the LP's own point lies far out: its
 * optimum is a whole face of the rows there, endless along a direction g
 * is flat on, the simplex stops about 1e10 out on it, and g.y loses the
 * bound to rounding (2.5e-5 off the exact optimum of a QP proven at it). */
double dual_least(const ClpSimplex &linear) {
  const double tol = 1e-7;
  auto term = [tol](double y, double lo, double up) {
    double limit = y > 0 ? lo : up;
    if (std::fabs(limit) < 1e30) return y * limit;
    return std::fabs(y) <= tol ? 0.0 : -INFINITY;
  };
  double v = 0;
  for (int i = 0; i < linear.numberRows(); ++i)
    v += term(linear.dualRowSolution()[i], linear.rowLower()[i], linear.rowUpper()[i]);
  for (int j = 0; j < linear.numberColumns(); ++j)
    v += term(linear.dualColumnSolution()[j], linear.columnLower()[j], linear.columnUpper()[j]);
  return v;
}

/* Whether the LP's point lies beyond any bound of the rows' own scale
 * (the simplex's stand-in bounds of free columns are 1e10). */
bool far_out(const ClpSimplex &linear) {
  const double *y = linear.primalColumnSolution();
  for (int j = 0; j < linear.numberColumns(); ++j)
    if (!(std::fabs(y[j]) < 1e8)) return true;
  return false;
}

/* The row limits of linear moved outwards by tol, scaled by 1 + |limit|
 * as a point's rows are checked (judge): its least value then bounds every
 * point that passes that check. False when no limit is finite. */
bool widen_rows(ClpSimplex *linear, double tol) {
  bool any = false;
  for (int i = 0; i < linear->numberRows(); ++i) {
    double lo = linear->rowLower()[i], up = linear->rowUpper()[i];
    if (lo > -1e30) linear->setRowLower(i, lo - tol * (1 + std::fabs(lo))), any = true;
    if (up < 1e30) linear->setRowUpper(i, up + tol * (1 + std::fabs(up))), any = true;
  }
  return any;
}

/* f(x) + g.(y - x) in minimised form, y the optimum of the LP min g.y
 * over the rows and bounds that linear solved. */
double linearised_least(TRNSprob p, const double *x, const std::vector<double> &g,
                        const ClpSimplex &linear) {
  int n = linear.numberColumns();
  double f = p->sense * trns_objective_of(p, x);
  if (far_out(linear)) {
    for (int j = 0; j < n; ++j) f -= g[j] * x[j];
    return f + dual_least(linear);
  }
  const double *y = linear.primalColumnSolution();
  for (int j = 0; j < n; ++j) f += g[j] * (y[j] - x[j]);
  return f;
}

/* The least objective a convex QP reaches over lp's rows and bounds, in
 * minimised form, from any point x: the objective lies above its
 * linearisation at x, so the optimum is at least f(x) + g.(y - x), with
 * g the gradient at x and y the point of the rows minimising g.y (an LP,
 * which the dual simplex solves reliably when it has an optimum). When
 * that LP has none: +inf when the rows have no point, else -inf. Only the
 * rows alone decide that: the dual simplex can call a problem without a
 * least value infeasible, and the primal simplex after it has agreed
 * (on a free column with a steep slope), which made a point a thousand
 * units out "proven" by a bound of +inf. Rows that hold only within lp's
 * tolerance (a node at an indicator's boundary) can leave that LP without
 * a point while the rows alone have one: it is solved again over the rows
 * widened by that tolerance, whose least value bounds every point a node
 * accepts (it gave no bound at all, and the node took an unproven point's
 * objective as its bound). */
double trns_qp_bound(TRNSprob p, const ClpSimplex &lp, const double *x) {
  int n = lp.numberColumns();
  std::vector<double> g = trns_qp_gradient(p, x, n);
  clean_unbounded_slopes(lp, &g);
  ClpSimplex linear;
  linear.setLogLevel(0);
  linear.loadProblem(*lp.matrix(), lp.columnLower(), lp.columnUpper(), g.data(), lp.rowLower(),
                     lp.rowUpper());
  linear.dual();
  if (linear.status() == 1) linear.primal(); /* the dual's infeasibility needs a second */
  if (linear.status() == 0) return linearised_least(p, x, g, linear);
  bool called_infeasible = linear.status() == 1;
  if (rows_infeasible(&lp)) return INFINITY;
  if (called_infeasible && widen_rows(&linear, lp.primalTolerance())) {
    /* the rows hold only within lp's tolerance */
    linear.dual();
    if (linear.status() == 1) linear.primal();
    if (linear.status() == 0) return linearised_least(p, x, g, linear);
  }
  return -INFINITY;
}

/* The multipliers of lp's answer x, an optimum of a convex QP, made those
 * of its linearisation: the LP min g.y over the rows and bounds, g the
 * gradient at x, has x among its optima exactly when x is the QP's
 * optimum, and the LP's row duals and reduced costs (g - A'y) then hold
 * the QP's optimality conditions at x too. The methods' own multipliers
 * need not: the barrier's are only as close as its stop, and at a
 * degenerate vertex they have come back far off (a row dual of 216 where
 * the reduced costs allowed at most 8). Taken only when the LP's least
 * value is x's own within the gap tolerance. */
void take_linearised_multipliers(TRNSprob p, ClpSimplex *lp) {
  int n = lp->numberColumns(), r = lp->numberRows();
  const double *x = lp->primalColumnSolution();
  std::vector<double> g = trns_qp_gradient(p, x, n);
  clean_unbounded_slopes(*lp, &g);
  ClpSimplex linear;
  linear.setLogLevel(0);
  linear.loadProblem(*lp->matrix(), lp->columnLower(), lp->columnUpper(), g.data(), lp->rowLower(),
                     lp->rowUpper());
  linear.dual();
  if (linear.status() != 0) return;
  double f = p->sense * trns_objective_of(p, x);
  double least = linearised_least(p, x, g, linear);
  if (f - least > proof_tolerance(false) * (1 + std::fabs(f))) return;
  double dir = lp->optimizationDirection();
  for (int j = 0; j < n; ++j) lp->dualColumnSolution()[j] = dir * linear.dualColumnSolution()[j];
  for (int i = 0; i < r; ++i) lp->dualRowSolution()[i] = dir * linear.dualRowSolution()[i];
}

/* The solve itself, every answer proven as above. */
static void solve_proven(TRNSprob p, ClpSimplex *lp, bool node) {
  bool presolve = trns_ictl(p, TRNS_PRESOLVE) != 0;
  ClpSimplex start(*lp);
  if (rows_infeasible(&start)) {
    /* the barrier ends the process on some QPs whose rows have no point
     * (two equality rows meeting beyond a bound) */
    lp->setProblemStatus(1);
    return;
  }
  barrier(lp);
  outcome bar = judge(p, lp, node);
  if (!node) settle_at_bounds(p, lp, &bar);  /* a node's bound needs no polish */
  if (!node) settle_barrier(p, lp, &bar);
  bool barrier_point = bar.ok && lp->status() == 0;
  if (bar.proven) return; /* a proven optimum */
  if (!barrier_point && rows_miss(start, node)) {
    /* the rows decide a QP the barrier left without a point before the
     * other methods run (their having no point at all was decided before
     * the barrier): a node its branches left without a point is common in
     * a search, and Ipopt takes long to give up on one */
    lp->setProblemStatus(1);
    return;
  }
  /* Ipopt before CLP's QP primal, which can cycle without end heeding no
   * limit (four columns, a few rows) */
  interior_answer ipopt;
  if (interior_point(p, lp, bar, node, &ipopt, true)) {
    if (!node) settle_taken(p, lp);
    return;
  }
  outcome pri;
  std::unique_ptr<ClpSimplex> found = primal_optimum(p, start, presolve, node, &pri);
  ClpSimplex &primal = *found;
  bool primal_verified = primal.status() == 0 && pri.ok;
  if (!barrier_point && !primal_verified && rows_infeasible(lp)) {
    /* the QP primal's verdict of infeasibility is not reliable on its
     * own, nor is a barrier that did not finish: the rows decide it */
    lp->setProblemStatus(1);
    return;
  }
  /* without a proven optimum Ipopt solves it too */
  if (!bar.proven && !pri.proven &&
      interior_point(p, lp, preferred(p, pri, primal.status(), bar, lp->status()) ? pri : bar, node,
                     &ipopt)) {
    if (!node) settle_taken(p, lp);
    return;
  }
  /* a point that fails the check is never a node's optimum; a QP of its
   * own takes the primal's when the barrier's fails too */
  bool take_primal = primal.status() == 0 && (pri.ok || (!bar.ok && !node));
  if (take_primal && barrier_point) take_primal = preferred(p, pri, primal.status(), bar, 0);
  if (!take_primal && !bar.ok) {
    /* Neither method has a verified optimum and the rows admit points:
     * no optimum, but the primal's verdict (unbounded, stopped) where
     * the barrier claimed one, else the barrier's own. */
    if (lp->status() == 0) lp->setProblemStatus(primal.status() <= 1 ? 4 : primal.status());
    return;
  }
  if (take_primal) take_solution(lp, primal);
}

void trns_qp_solve(TRNSprob p, ClpSimplex *lp, bool node) {
  solve_proven(p, lp, node);
  if (node) return; /* a node's bound is proven by the search itself */
  /* an answer far out, or one whose linearisation has no least value, is
   * decided by its rays: the bound at such a point proves nothing */
  int st = lp->status();
  if ((st == 0 || st == 4) && (far_point(p, *lp) || open_linearisation(p, *lp)) &&
      rows_status(lp) == 0 && improving_ray(p, *lp))
    lp->setProblemStatus(2);
  if (lp->status() != 0) return;
  /* every answer, whichever method gave it, rests exactly on the bounds
   * and rows it is held by; one that is then not proven optimal is not
   * called optimal */
  trns_qp_settle(p, lp);
  if (!answer_stands(p, *lp)) {
    lp->setProblemStatus(4);
    return;
  }
  take_linearised_multipliers(p, lp);
}
