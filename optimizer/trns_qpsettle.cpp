/* trns_qpsettle.cpp: an optimum of a convex QP settled exactly where the
 * methods leave it close. The barrier and Ipopt stop short of the bounds
 * and rows their optimum rests on (a fixed column at 1.500000001, a row
 * y >= 5 held at y = 5.0000002), the primal simplex within its tolerance
 * of them. From such a point, the columns at or pushed to a bound and the
 * rows at or pushed to a limit are taken as the optimum's active set, and
 * the QP with those held as equalities is solved exactly, as the linear
 * system of its optimality conditions (dense: small problems only; active
 * rows that depend on the others over the columns it solves for are left
 * out, as they make it singular); when
 * the multipliers' active set gives no proven point, the point's own
 * bounds and limits name it once more. The
 * exact point replaces the answer when it holds every row and bound and
 * either its multipliers prove it optimal (the system's, or on a
 * degenerate active set the linearisation's) or its objective is no
 * worse. Used for every answer of a QP of its own and for the candidates
 * and incumbents of the MIQP search. */
#include "trns_internal.h"

#include "ClpSimplex.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

/* Problems above this many unknowns keep the methods' point. */
const int k_dense_limit = 600;

/* How close to a bound a value is taken as resting on it. */
double near(double bound) { return 1e-7 * (1 + std::fabs(bound)); }

struct active_set {
  std::vector<char> held;   /* per column: held at its value */
  std::vector<double> x;    /* the point, held columns at their bounds */
  std::vector<int> rows;    /* active rows */
  std::vector<double> rhs;  /* the limit each active row rests on */
};

/* Columns at (or, by_duals, pushed to) a bound are held there, fixed ones
 * exactly. */
void hold_columns(const ClpSimplex &lp, bool by_duals, active_set *a) {
  int n = lp.numberColumns();
  const double *x = lp.primalColumnSolution(), *d = by_duals ? lp.dualColumnSolution() : nullptr;
  double dir = lp.optimizationDirection();
  a->held.assign(n, 0);
  a->x.assign(x, x + n);
  for (int j = 0; j < n; ++j) {
    double lo = lp.columnLower()[j], up = lp.columnUpper()[j], v = x[j], dj = d ? dir * d[j] : 0;
    double below = v - lo, above = up - v;
    bool at_lo = lo > -1e30 && (below <= near(lo) || (dj > 0 && dj > below));
    bool at_up = up < 1e30 && (above <= near(up) || (dj < 0 && -dj > above));
    if (lo == up || (at_lo && (!at_up || below <= above))) {
      a->held[j] = 1, a->x[j] = lo;
    } else if (at_up) {
      a->held[j] = 1, a->x[j] = up;
    }
  }
}

/* Rows at (or, by_duals, pushed to) a limit are active there. */
void active_rows(const ClpSimplex &lp, bool by_duals, active_set *a) {
  int r = lp.numberRows();
  const double *act = lp.primalRowSolution(), *y = by_duals ? lp.dualRowSolution() : nullptr;
  double dir = lp.optimizationDirection();
  for (int i = 0; i < r; ++i) {
    double lo = lp.rowLower()[i], up = lp.rowUpper()[i], v = act[i], yi = y ? dir * y[i] : 0;
    double below = v - lo, above = up - v;
    bool at_lo = lo > -1e30 && (below <= near(lo) || (yi > 0 && yi > below));
    bool at_up = up < 1e30 && (above <= near(up) || (yi < 0 && -yi > above));
    if (lo == up || (at_lo && (!at_up || below <= above))) {
      a->rows.push_back(i), a->rhs.push_back(lo);
    } else if (at_up) {
      a->rows.push_back(i), a->rhs.push_back(up);
    }
  }
}

/* The row activities of x over lp's matrix. */
std::vector<double> activities(const ClpSimplex &lp, const std::vector<double> &x) {
  std::vector<double> act(lp.numberRows(), 0.0);
  const CoinPackedMatrix *m = lp.matrix();
  const double *val = m->getElements();
  const int *idx = m->getIndices();
  for (int j = 0; j < lp.numberColumns(); ++j)
    for (CoinBigIndex k = m->getVectorFirst(j); k < m->getVectorLast(j); ++k)
      act[idx[k]] += val[k] * x[j];
  return act;
}

/* Whether x holds lp's bounds and rows within a tolerance far below the
 * primal one. */
bool holds(const ClpSimplex &lp, const std::vector<double> &x) {
  const double tol = 1e-9;
  for (int j = 0; j < lp.numberColumns(); ++j) {
    double t = tol * (1 + std::fabs(x[j]));
    if (!(x[j] >= lp.columnLower()[j] - t && x[j] <= lp.columnUpper()[j] + t)) return false;
  }
  std::vector<double> act = activities(lp, x);
  for (int i = 0; i < lp.numberRows(); ++i) {
    double lo = lp.rowLower()[i], up = lp.rowUpper()[i];
    if (act[i] < lo - tol * (1 + std::fabs(lo)) || act[i] > up + tol * (1 + std::fabs(up)))
      return false;
  }
  return true;
}

/* Solves the dense system k z = b in place by elimination with partial
 * pivoting; false when it is singular. */
bool solve_dense(std::vector<double> &k, std::vector<double> &b, int n) {
  double scale = 0;
  for (double v : k) scale = std::max(scale, std::fabs(v));
  if (scale == 0) return n == 0;
  for (int c = 0; c < n; ++c) {
    int piv = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(k[(size_t)r * n + c]) > std::fabs(k[(size_t)piv * n + c])) piv = r;
    if (std::fabs(k[(size_t)piv * n + c]) <= 1e-12 * scale) return false;
    if (piv != c) {
      for (int j = 0; j < n; ++j) std::swap(k[(size_t)c * n + j], k[(size_t)piv * n + j]);
      std::swap(b[c], b[piv]);
    }
    for (int r = c + 1; r < n; ++r) {
      double f = k[(size_t)r * n + c] / k[(size_t)c * n + c];
      if (f == 0) continue;
      for (int j = c; j < n; ++j) k[(size_t)r * n + j] -= f * k[(size_t)c * n + j];
      b[r] -= f * b[c];
    }
  }
  for (int c = n - 1; c >= 0; --c) {
    double s = b[c];
    for (int j = c + 1; j < n; ++j) s -= k[(size_t)c * n + j] * b[j];
    b[c] = s / k[(size_t)c * n + c];
  }
  return true;
}

/* The Hessian of the minimised objective as (i, j, value) triples, both
 * halves of each cross term. */
struct hessian_entry {
  int i, j;
  double v;
};

std::vector<hessian_entry> hessian(TRNSprob p, int n) {
  const TrnsMatrix &m = p->m;
  std::vector<hessian_entry> h;
  for (size_t k = 0; k < m.qval.size(); ++k) {
    int i = m.qcol1[k], j = m.qcol2[k];
    if (i >= n || j >= n) continue;
    double v = p->sense * m.qval[k];
    h.push_back({i, j, v});
    if (i != j) h.push_back({j, i, v});
  }
  return h;
}

/* Columns that no active row and no quadratic term ties to another free
 * column are held where they are: the system does not determine them. */
void hold_undetermined(const ClpSimplex &lp, const std::vector<hessian_entry> &h,
                       active_set *a) {
  int n = lp.numberColumns();
  std::vector<char> tied(n, 0), active(lp.numberRows(), 0);
  for (int i : a->rows) active[i] = 1;
  for (const hessian_entry &e : h)
    if (!a->held[e.i] && !a->held[e.j]) tied[e.i] = 1;
  const CoinPackedMatrix *m = lp.matrix();
  const int *idx = m->getIndices();
  for (int j = 0; j < n; ++j)
    for (CoinBigIndex k = m->getVectorFirst(j); k < m->getVectorLast(j); ++k)
      if (active[idx[k]]) tied[j] = 1;
  for (int j = 0; j < n; ++j)
    if (!tied[j]) a->held[j] = 1;
}

/* Active rows that depend on the others over the columns the system
 * determines are left out of it: a row without an entry on them (its
 * activity fixed by the held columns alone) or a multiple or sum of other
 * active rows makes the system singular, and an equality row 0 = 0, or
 * x = 1 next to 3x = 3, kept every answer of its QP where the method left
 * it. Kept rows are reduced to echelon form over those columns in turn;
 * a row that reduces to nothing is left out. The point is checked
 * against every row after. */
void drop_dependent_rows(const ClpSimplex &lp, active_set *a) {
  int n = lp.numberColumns();
  std::vector<int> at(n, -1);
  int nf = 0;
  for (int j = 0; j < n; ++j)
    if (!a->held[j]) at[j] = nf++;
  if (nf + (int)a->rows.size() > k_dense_limit) return; /* not settled anyway */
  std::vector<std::vector<double>> dense(lp.numberRows());
  for (int i : a->rows) dense[i].assign(nf, 0.0);
  const CoinPackedMatrix *m = lp.matrix();
  const int *idx = m->getIndices();
  const double *val = m->getElements();
  for (int j = 0; j < n; ++j) {
    if (at[j] < 0) continue;
    for (CoinBigIndex k = m->getVectorFirst(j); k < m->getVectorLast(j); ++k)
      if (!dense[idx[k]].empty()) dense[idx[k]][at[j]] += val[k];
  }
  std::vector<std::vector<double>> basis;
  std::vector<int> pivots;
  size_t kept = 0;
  for (size_t k = 0; k < a->rows.size(); ++k) {
    std::vector<double> v = dense[a->rows[k]];
    double scale = 0;
    for (double e : v) scale = std::max(scale, std::fabs(e));
    for (size_t b = 0; b < basis.size(); ++b) {
      double f = v[pivots[b]] / basis[b][pivots[b]];
      if (f != 0)
        for (int c = 0; c < nf; ++c) v[c] -= f * basis[b][c];
    }
    int piv = 0;
    for (int c = 1; c < nf; ++c)
      if (std::fabs(v[c]) > std::fabs(v[piv])) piv = c;
    if (nf == 0 || std::fabs(v[piv]) <= 1e-9 * scale) continue;
    basis.push_back(v);
    pivots.push_back(piv);
    a->rows[kept] = a->rows[k], a->rhs[kept] = a->rhs[k], ++kept;
  }
  a->rows.resize(kept);
  a->rhs.resize(kept);
}

/* The exact optimum of the QP with the active set held, and whether its
 * multipliers prove it the QP's optimum; false when the system is
 * singular or too large. */
bool exact_point(TRNSprob p, const ClpSimplex &lp, const active_set &a,
                 const std::vector<hessian_entry> &h, std::vector<double> *out, bool *proven) {
  int n = lp.numberColumns();
  std::vector<int> at(n, -1), freecols;
  for (int j = 0; j < n; ++j)
    if (!a.held[j]) at[j] = (int)freecols.size(), freecols.push_back(j);
  int nf = (int)freecols.size(), nr = (int)a.rows.size(), size = nf + nr;
  if (size == 0 || size > k_dense_limit) return false;
  std::vector<int> rowat(lp.numberRows(), -1);
  for (int k = 0; k < nr; ++k) rowat[a.rows[k]] = k;
  std::vector<double> kkt((size_t)size * size, 0.0), rhs(size, 0.0);
  /* H_NN x_N - A_KN' y = -(c_N + H_NH x_H); A_KN x_N = b_K - A_KH x_H */
  for (int q = 0; q < nf; ++q) rhs[q] = -p->sense * (freecols[q] < p->m.ncols ? p->m.obj[freecols[q]] : 0);
  for (const hessian_entry &e : h) {
    if (at[e.i] < 0) continue;
    if (at[e.j] >= 0) kkt[(size_t)at[e.i] * size + at[e.j]] += e.v;
    else rhs[at[e.i]] -= e.v * a.x[e.j];
  }
  for (int k = 0; k < nr; ++k) rhs[nf + k] = a.rhs[k];
  const CoinPackedMatrix *m = lp.matrix();
  const double *val = m->getElements();
  const int *idx = m->getIndices();
  for (int j = 0; j < n; ++j)
    for (CoinBigIndex e = m->getVectorFirst(j); e < m->getVectorLast(j); ++e) {
      int k = rowat[idx[e]];
      if (k < 0) continue;
      if (at[j] < 0) {
        rhs[nf + k] -= val[e] * a.x[j];
      } else {
        kkt[(size_t)at[j] * size + nf + k] = -val[e];
        kkt[(size_t)(nf + k) * size + at[j]] = val[e];
      }
    }
  if (!solve_dense(kkt, rhs, size)) return false;
  *out = a.x;
  for (int q = 0; q < nf; ++q) (*out)[freecols[q]] = rhs[q];
  /* the multipliers' signs: rows at a lower limit push up, at an upper
   * limit down; held columns' reduced costs likewise */
  const double tol = 1e-7;
  std::vector<double> g = trns_qp_gradient(p, out->data(), n);
  std::vector<double> y(lp.numberRows(), 0.0);
  *proven = true;
  for (int k = 0; k < nr; ++k) {
    int i = a.rows[k];
    y[i] = rhs[nf + k];
    double lo = lp.rowLower()[i], up = lp.rowUpper()[i];
    if (lo == up) continue;
    if ((a.rhs[k] == lo && y[i] < -tol) || (a.rhs[k] == up && y[i] > tol)) *proven = false;
  }
  for (int j = 0; j < n; ++j) {
    if (!a.held[j]) continue;
    double d = g[j];
    for (CoinBigIndex e = m->getVectorFirst(j); e < m->getVectorLast(j); ++e) d -= val[e] * y[idx[e]];
    double lo = lp.columnLower()[j], up = lp.columnUpper()[j], v = (*out)[j];
    if (lo == up) continue;
    bool at_lo = v == lo, at_up = v == up;
    if ((at_lo && d < -tol) || (at_up && d > tol) || (!at_lo && !at_up && std::fabs(d) > tol))
      *proven = false;
  }
  return true;
}

}  // namespace

std::vector<double> trns_qp_gradient(TRNSprob p, const double *x, int n) {
  const TrnsMatrix &m = p->m;
  std::vector<double> g(m.obj.begin(), m.obj.end());
  g.resize(n, 0.0);
  for (size_t k = 0; k < m.qval.size(); ++k) {
    int i = m.qcol1[k], j = m.qcol2[k];
    if (i >= n || j >= n) continue;
    if (i == j) {
      g[i] += m.qval[k] * x[i];
    } else {
      g[i] += m.qval[k] * x[j];
      g[j] += m.qval[k] * x[i];
    }
  }
  for (double &v : g) v *= p->sense;
  return g;
}

namespace {

/* Whether x, which holds the rows and bounds, is the QP's optimum by the
 * objective's linearisation there (trns_qp_bound) within the gap a QP of
 * its own is proven to. Where the active set is degenerate (more bounds
 * and rows hold at x than it has columns, some rows dependent on others)
 * the system's multipliers are one choice among many and can have the
 * wrong signs at an optimum (rows dropped as dependent leave their part
 * to the bounds' reduced costs); the linearisation's LP finds multipliers
 * of the right signs whenever there are any. */
bool linearisation_proves(TRNSprob p, const ClpSimplex &lp, const std::vector<double> &x) {
  double f = p->sense * trns_objective_of(p, x.data()), least = trns_qp_bound(p, lp, x.data());
  return least > -INFINITY && f - least <= 1e-8 * (1 + std::fabs(f));
}

/* The settled point by one active set: the columns and rows at a bound or
 * limit, and by_duals those the multipliers push to one; false when
 * neither its exact optimum nor its held columns alone hold the rows. */
bool settled_point(TRNSprob p, const ClpSimplex &lp, bool by_duals, std::vector<double> *x,
                   bool *proven) {
  int n = lp.numberColumns();
  active_set a;
  hold_columns(lp, by_duals, &a);
  active_rows(lp, by_duals, &a);
  std::vector<hessian_entry> h = hessian(p, n);
  hold_undetermined(lp, h, &a);
  drop_dependent_rows(lp, &a);
  *proven = false;
  bool found = exact_point(p, lp, a, h, x, proven) && holds(lp, *x);
  if (!found) {
    /* the held columns alone, at their bounds, when the rows still hold
     * (every column held: a vertex the bounds and rows pin down) */
    *x = a.x;
    *proven = false;
    found = holds(lp, *x);
  }
  if (found && !*proven) *proven = linearisation_proves(p, lp, *x);
  return found;
}

}  // namespace

bool trns_qp_settle_from(TRNSprob p, ClpSimplex *lp, const double *x) {
  int n = lp->numberColumns();
  if (lp->status() != 0 || n == 0 || !lp->primalColumnSolution()) return false;
  std::copy(x, x + n, lp->primalColumnSolution());
  std::vector<double> act = activities(*lp, std::vector<double>(x, x + n));
  std::copy(act.begin(), act.end(), lp->primalRowSolution());
  return trns_qp_settle(p, lp);
}

bool trns_qp_settle_linear(TRNSprob p, const double *lb, const double *ub,
                           std::vector<double> *x) {
  const TrnsMatrix &m = p->m;
  const ClpSimplex *base = p->lp;
  if (!base || base->numberRows() != m.nrows || base->numberColumns() != m.ncols ||
      (int)x->size() != m.ncols)
    return false;
  ClpSimplex lp(*base);
  lp.setLogLevel(0);
  for (int j = 0; j < m.ncols; ++j) {
    lp.setColumnLower(j, lb[j] <= -TRNS_INF ? -COIN_DBL_MAX : lb[j]);
    lp.setColumnUpper(j, ub[j] >= TRNS_INF ? COIN_DBL_MAX : ub[j]);
  }
  for (int r : m.qcrow) lp.setRowBounds(r, -COIN_DBL_MAX, COIN_DBL_MAX);
  /* no multipliers of an earlier solve name the active set: x's own
   * bounds and limits do */
  std::fill(lp.dualRowSolution(), lp.dualRowSolution() + m.nrows, 0.0);
  std::fill(lp.dualColumnSolution(), lp.dualColumnSolution() + m.ncols, 0.0);
  lp.setProblemStatus(0);
  if (!trns_qp_settle_from(p, &lp, x->data())) return false;
  x->assign(lp.primalColumnSolution(), lp.primalColumnSolution() + m.ncols);
  return true;
}

bool trns_qp_settle(TRNSprob p, ClpSimplex *lp) {
  int n = lp->numberColumns();
  if (lp->status() != 0 || n == 0 || !lp->primalColumnSolution()) return false;
  std::vector<double> x;
  bool proven = false;
  /* The multipliers name the active set first; when they are off (a
   * barrier run on fixed columns has left a reduced cost of -17.6 that
   * "pushed" a column resting at 0 to its bound 10), the point's own
   * bounds and limits name it. */
  bool found = settled_point(p, *lp, true, &x, &proven);
  if (!found || !proven) {
    std::vector<double> y;
    bool by_point = false;
    if (settled_point(p, *lp, false, &y, &by_point) && (by_point || !found)) {
      x = y, proven = by_point;
      found = true;
    }
  }
  if (!found) return false;
  const double *was = lp->primalColumnSolution();
  double before = p->sense * trns_objective_of(p, was), after = p->sense * trns_objective_of(p, x.data());
  if (!proven && after > before + 1e-12 * (1 + std::fabs(before))) return false;
  std::copy(x.begin(), x.end(), lp->primalColumnSolution());
  std::vector<double> act = activities(*lp, x);
  std::copy(act.begin(), act.end(), lp->primalRowSolution());
  return true;
}
