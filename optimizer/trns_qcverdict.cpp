/* trns_qcverdict.cpp: the proofs behind the verdicts of a quadratically
 * constrained solve that Ipopt cannot give alone. Ipopt stops on some
 * infeasible problems without a verdict (its restoration phase fails)
 * and diverges on some that are not unbounded, so:
 * - infeasibility is proven by an outer approximation: the linearisation
 *   of a convex row at any point is a valid cut, and an LP over the linear
 *   rows and such cuts that has no point proves the problem has none (the
 *   cuts are added at each LP point that breaks a row, until the LP has no
 *   point or its point holds every row);
 * - unboundedness is proven by a ray: a direction in the recession cone of
 *   the rows and bounds along which the objective is linear and improves,
 *   found by an LP over directions in [-1, 1]. */
#include "trns_qcqp.h"

#include "ClpSimplex.hpp"

#include <chrono>
#include <cmath>
#include <map>
#include <vector>

namespace {

const int kOuterRounds = 200;
const double kCutCoefLimit = 1e8, kCutRhsLimit = 1e12;
/* cuts are relaxed by less than the rows are checked with, so that the
 * LP's points come within the check */
const double kCutTol = kTrnsQcFeasTol / 10;

double steady_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double lp_bound(double v) {
  return v <= -1e20 ? -COIN_DBL_MAX : v >= 1e20 ? COIN_DBL_MAX : v;
}

/* Quadratic constraint of each row, -1 for a linear row. */
std::vector<int> quadratic_of(const TrnsMatrix &m) {
  std::vector<int> of((size_t)m.nrows, -1);
  for (size_t k = 0; k < m.qcrow.size(); ++k)
    if (m.qcstart[k + 1] > m.qcstart[k]) of[(size_t)m.qcrow[k]] = (int)k;
  return of;
}

double row_sign(const TrnsMatrix &m, size_t k) {
  return m.rowtype[(size_t)m.qcrow[k]] == 'G' ? -1 : 1;
}

/* The LP of the linear rows over lb..ub, quadratic rows left free (their
 * cuts are added as rows of their own), no objective. */
void linear_part(const TrnsMatrix &m, const std::vector<int> &qof, const std::vector<double> &lb,
                 const std::vector<double> &ub, ClpSimplex *lp) {
  std::vector<double> gl, gu, cl((size_t)m.ncols), cu((size_t)m.ncols), zero((size_t)m.ncols, 0);
  trns_qc_row_bounds(m, &gl, &gu);
  for (int r = 0; r < m.nrows; ++r) {
    gl[(size_t)r] = qof[(size_t)r] >= 0 ? -COIN_DBL_MAX : lp_bound(gl[(size_t)r]);
    gu[(size_t)r] = qof[(size_t)r] >= 0 ? COIN_DBL_MAX : lp_bound(gu[(size_t)r]);
  }
  for (int j = 0; j < m.ncols; ++j) {
    cl[(size_t)j] = lp_bound(lb[(size_t)j]);
    cu[(size_t)j] = lp_bound(ub[(size_t)j]);
  }
  std::vector<int> len((size_t)m.ncols);
  for (int j = 0; j < m.ncols; ++j) len[(size_t)j] = m.start[j + 1] - m.start[j];
  CoinPackedMatrix a(true, m.nrows, m.ncols, m.start[m.ncols], m.value.data(), m.index.data(),
                     m.start.data(), len.data());
  lp->setLogLevel(0);
  lp->loadProblem(a, cl.data(), cu.data(), zero.data(), gl.data(), gu.data());
}

/* A cut 0 <= rhs < 0: no point at all, as the row 0 <= -1. */
bool add_empty(ClpSimplex *lp) {
  int col = 0;
  double val = 0;
  lp->addRow(0, &col, &val, -COIN_DBL_MAX, -1.0);
  return true;
}

/* Row value sign * (a.x + x'Qx) and its gradient, for quadratic row k. */
double signed_value(const TrnsMatrix &m, size_t k, const double *x, std::map<int, double> *grad) {
  int r = m.qcrow[k];
  double s = row_sign(m, k), v = 0;
  for (int j = 0; j < m.ncols; ++j)
    for (int e = m.start[j]; e < m.start[j + 1]; ++e)
      if (m.index[e] == r) {
        v += m.value[e] * x[j];
        (*grad)[j] += s * m.value[e];
      }
  for (int t = m.qcstart[k]; t < m.qcstart[k + 1]; ++t) {
    int i = m.qccol1[t], j = m.qccol2[t];
    double q = m.qcval[t];
    if (i == j) {
      v += q * x[i] * x[i];
      (*grad)[i] += s * 2 * q * x[i];
    } else {
      v += 2 * q * x[i] * x[j];
      (*grad)[i] += s * 2 * q * x[j];
      (*grad)[j] += s * 2 * q * x[i];
    }
  }
  return s * v;
}

/* Adds the cut coef.x <= rhs (within the tolerance); false when its
 * numbers are too large to be trusted (a point far out), so that no LP
 * decides on rounding errors. */
bool add_cut(ClpSimplex *lp, const std::map<int, double> &coef, double rhs) {
  std::vector<int> cols;
  std::vector<double> vals;
  for (const auto &e : coef) {
    if (!(std::fabs(e.second) <= kCutCoefLimit)) return false;
    if (e.second != 0) cols.push_back(e.first), vals.push_back(e.second);
  }
  if (!(std::fabs(rhs) <= kCutRhsLimit)) return false;
  if (cols.empty()) return rhs >= -kCutTol * (1 + std::fabs(rhs)) || add_empty(lp);
  lp->addRow((int)cols.size(), cols.data(), vals.data(), -COIN_DBL_MAX,
             rhs + kCutTol * (1 + std::fabs(rhs)));
  return true;
}

/* The cut of convex row k at x: sign*(g(x) + grad.(y - x)) <= sign*rhs. */
bool gradient_cut(const TrnsMatrix &m, size_t k, const double *x, ClpSimplex *lp) {
  std::map<int, double> grad;
  double v = signed_value(m, k, x, &grad), at = 0;
  for (const auto &e : grad) at += e.second * x[e.first];
  return add_cut(lp, grad, row_sign(m, k) * m.rhs[(size_t)m.qcrow[k]] - v + at);
}

/* The cut of cone row k (sum a_i y_i^2 <= b z^2, s z >= 0) at x: the
 * norm's support, sum a_i x_i y_i / ||x||_a <= sqrt(b) s z. */
bool cone_cut(const TrnsMatrix &m, size_t k, const double *x, const std::vector<double> &lb,
              ClpSimplex *lp) {
  double s = row_sign(m, k), norm = 0;
  int head = -1;
  double b = 0;
  for (int t = m.qcstart[k]; t < m.qcstart[k + 1]; ++t) {
    double c = s * m.qcval[t];
    int i = m.qccol1[t];
    if (c < 0) head = i, b = -c;
    else norm += c * x[i] * x[i];
  }
  norm = std::sqrt(norm);
  if (head < 0 || norm < 1e-12) return false;
  std::map<int, double> coef;
  for (int t = m.qcstart[k]; t < m.qcstart[k + 1]; ++t) {
    double c = s * m.qcval[t];
    if (c > 0) coef[m.qccol1[t]] += c * x[m.qccol1[t]] / norm;
  }
  coef[head] -= std::sqrt(b) * (lb[(size_t)head] >= 0 ? 1 : -1);
  return add_cut(lp, coef, 0);
}

enum cut_result { none_broken, cut_added, cannot_cut };

/* Adds a cut for every quadratic row x breaks (for every row when all),
 * cannot_cut when a broken row has no trusted cut at x. */
cut_result cut_rows(const TrnsMatrix &m, const std::vector<double> &x,
                    const std::vector<double> &lb, bool all, ClpSimplex *lp) {
  std::vector<double> g((size_t)m.nrows);
  trns_qc_activities(m, x.data(), g.data());
  cut_result res = none_broken;
  for (size_t k = 0; k < m.qcrow.size(); ++k) {
    int r = m.qcrow[k];
    char t = m.rowtype[(size_t)r];
    if (m.qcstart[k + 1] == m.qcstart[k] || (t != 'L' && t != 'G')) continue;
    double tol = kTrnsQcFeasTol * (1 + std::fabs(g[(size_t)r]));
    double over = row_sign(m, k) * (g[(size_t)r] - m.rhs[(size_t)r]);
    bool broken = over > tol;
    if (!broken && !all) continue;
    bool cut = trns_qc_row_shape(m, k) == 2 ? cone_cut(m, k, x.data(), lb, lp)
                                             : gradient_cut(m, k, x.data(), lp);
    if (broken) res = cut && res != cannot_cut ? cut_added : cannot_cut;
  }
  return res;
}

}  // namespace

int trns_qc_outer(TRNSprob p, const std::vector<double> &lb, const std::vector<double> &ub,
                  const std::vector<double> &at, double deadline, std::vector<double> *point) {
  const TrnsMatrix &m = p->m;
  ClpSimplex lp;
  linear_part(m, quadratic_of(m), lb, ub, &lp);
  /* the first point is Ipopt's, which need not hold the linear rows:
   * the cuts of every quadratic row are taken there */
  if (at.size() == (size_t)m.ncols) cut_rows(m, at, lb, true, &lp);
  for (int round = 0; round < kOuterRounds; ++round) {
    if (trns_stop_requested(p) || (deadline > 0 && steady_now() >= deadline)) return 0;
    lp.primal();
    if (lp.isProvenPrimalInfeasible()) return -1;
    if (!lp.isProvenOptimal()) return 0;
    std::vector<double> x(lp.primalColumnSolution(), lp.primalColumnSolution() + m.ncols);
    cut_result res = cut_rows(m, x, lb, false, &lp);
    if (res == cannot_cut) return 0;
    if (res == none_broken) {
      *point = x;
      return trns_qc_feasible(m, x, lb, ub) ? 1 : 0;
    }
  }
  return 0;
}

bool trns_qc_ray(TRNSprob p, const std::vector<double> &lb, const std::vector<double> &ub,
                 bool fixed_integers) {
  const TrnsMatrix &m = p->m;
  int n = m.ncols;
  std::vector<double> dl((size_t)n), du((size_t)n), cost((size_t)n), gl, gu;
  for (int j = 0; j < n; ++j) {
    char t = m.coltype[(size_t)j];
    bool integer = t == 'I' || t == 'B';
    dl[(size_t)j] = lb[(size_t)j] > -1e20 || (fixed_integers && integer) ? 0 : -1;
    du[(size_t)j] = ub[(size_t)j] < 1e20 || (fixed_integers && integer) ? 0 : 1;
    cost[(size_t)j] = p->sense * m.obj[(size_t)j];
  }
  /* the rows' recession cone: a.d within the row's sense, = 0 for both */
  trns_qc_row_bounds(m, &gl, &gu);
  for (int r = 0; r < m.nrows; ++r) {
    gl[(size_t)r] = gl[(size_t)r] > -1e20 ? 0 : -COIN_DBL_MAX;
    gu[(size_t)r] = gu[(size_t)r] < 1e20 ? 0 : COIN_DBL_MAX;
  }
  std::vector<int> len((size_t)n);
  for (int j = 0; j < n; ++j) len[(size_t)j] = m.start[j + 1] - m.start[j];
  CoinPackedMatrix a(true, m.nrows, n, m.start[n], m.value.data(), m.index.data(),
                     m.start.data(), len.data());
  ClpSimplex lp;
  lp.setLogLevel(0);
  lp.loadProblem(a, dl.data(), du.data(), cost.data(), gl.data(), gu.data());
  /* Q d = 0 for each quadratic row, H d = 0 for the objective; a cone
   * row keeps d = 0 on its columns */
  auto null_rows = [&](const std::vector<int> &c1, const std::vector<int> &c2,
                       const std::vector<double> &v, size_t from, size_t to) {
    std::map<int, std::map<int, double>> rows;
    for (size_t t = from; t < to; ++t) {
      rows[c1[t]][c2[t]] += v[t];
      if (c1[t] != c2[t]) rows[c2[t]][c1[t]] += v[t];
    }
    for (const auto &row : rows) {
      std::map<int, double> coef(row.second);
      std::vector<int> cols;
      std::vector<double> vals;
      for (const auto &e : coef) cols.push_back(e.first), vals.push_back(e.second);
      lp.addRow((int)cols.size(), cols.data(), vals.data(), 0.0, 0.0);
    }
  };
  for (size_t k = 0; k < m.qcrow.size(); ++k) {
    size_t from = (size_t)m.qcstart[k], to = (size_t)m.qcstart[k + 1];
    if (m.rowtype[(size_t)m.qcrow[k]] == 'N' || from == to) continue;
    if (trns_qc_row_shape(m, k) == 1) {
      null_rows(m.qccol1, m.qccol2, m.qcval, from, to);
      continue;
    }
    for (size_t t = from; t < to; ++t) {
      lp.setColumnBounds(m.qccol1[t], 0.0, 0.0);
      lp.setColumnBounds(m.qccol2[t], 0.0, 0.0);
    }
  }
  null_rows(m.qcol1, m.qcol2, m.qval, 0, m.qval.size());
  lp.primal();
  return lp.isProvenOptimal() && lp.objectiveValue() < -1e-9;
}
