/* The exact oracle of small strictly convex QPs and MIQPs for the
 * optimizer tests: min c.x + 1/2 x'Qx over rows and bounds, some columns
 * integer (and boxed). The least objective over every active set of
 * bounds and rows (a strictly convex objective's least feasible
 * stationary point of those is its optimum), over every value of the
 * integer columns for MIQPs; and the optimality conditions of a
 * minimised QP at a point and its row multipliers. */
#ifndef TRNS_QP_ORACLE_H
#define TRNS_QP_ORACLE_H

#include "trns_qp_text.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

/* min (or max of the negated) c.x + 1/2 x'Qx over rows and bounds, some
 * columns integer. */
struct Qp {
  int n = 0, m = 0;
  std::vector<double> q, c, a, b, lo, up; /* q and a row-major */
  std::string sense;                      /* per row: L, G or E */
  std::vector<char> integer;
  bool maximise = false;

  double objective(const double *x) const { /* minimised form */
    return trns_test_qp_objective(n, q, c, x);
  }

  std::string lp() const {
    std::ostringstream t;
    t.precision(17);
    t << trns_test_qp_lp_head(n, m, q, c, a, b, sense, maximise);
    for (int j = 0; j < n; ++j) {
      if (std::isinf(lo[j]) && std::isinf(up[j])) t << " x" << j << " free\n";
      else if (std::isinf(lo[j])) t << " -inf <= x" << j << " <= " << up[j] << "\n";
      else if (std::isinf(up[j])) t << " x" << j << " >= " << lo[j] << "\n";
      else t << " " << lo[j] << " <= x" << j << " <= " << up[j] << "\n";
    }
    bool any = false;
    for (int j = 0; j < n; ++j)
      if (integer[j]) t << (any ? "" : "general\n") << " x" << j << "\n", any = true;
    t << "end\n";
    return t.str();
  }

  double activity(int r, const double *x) const {
    double v = 0;
    for (int j = 0; j < n; ++j) v += a[r * n + j] * x[j];
    return v;
  }

  bool holds(const double *x, double tol) const {
    for (int j = 0; j < n; ++j)
      if (x[j] < lo[j] - tol * (1 + std::fabs(lo[j])) || x[j] > up[j] + tol * (1 + std::fabs(up[j])))
        return false;
    for (int r = 0; r < m; ++r) {
      double v = activity(r, x), t = tol * (1 + std::fabs(b[r]));
      if ((sense[r] != 'G' && v > b[r] + t) || (sense[r] != 'L' && v < b[r] - t)) return false;
    }
    return true;
  }

  /* The optimality conditions of the minimised QP at x with the row
   * multipliers y; empty when they hold. */
  std::string violated(const double *x, const double *y) const {
    const double tol = 1e-6;
    std::ostringstream why;
    if (!holds(x, 1e-7)) why << "a row or bound broken; ";
    for (int r = 0; r < m; ++r) {
      double slack = sense[r] == 'L' ? b[r] - activity(r, x) : activity(r, x) - b[r];
      double pushed = sense[r] == 'L' ? -y[r] : y[r];
      if (sense[r] != 'E' && pushed < -tol) why << "r" << r << " multiplier of the wrong sign; ";
      if (sense[r] != 'E' && std::fabs(slack) > 1e-6 && std::fabs(y[r]) > tol)
        why << "r" << r << " off its limit with a multiplier; ";
    }
    for (int j = 0; j < n; ++j) {
      double d = c[j];
      for (int k = 0; k < n; ++k) d += q[j * n + k] * x[k];
      for (int r = 0; r < m; ++r) d -= a[r * n + j] * y[r];
      bool at_lo = x[j] <= lo[j] + 1e-7, at_up = x[j] >= up[j] - 1e-7;
      if ((at_lo && d < -tol) || (at_up && d > tol) || (!at_lo && !at_up && std::fabs(d) > tol))
        why << "x" << j << " reduced cost " << d << "; ";
    }
    return why.str();
  }
};

/* Solves k z = r in place (partial pivoting); false when singular. */
inline bool solve_dense(std::vector<double> &k, std::vector<double> &r, int n) {
  for (int c = 0; c < n; ++c) {
    int piv = c;
    for (int i = c + 1; i < n; ++i)
      if (std::fabs(k[i * n + c]) > std::fabs(k[piv * n + c])) piv = i;
    if (std::fabs(k[piv * n + c]) < 1e-10) return false;
    for (int j = 0; j < n; ++j) std::swap(k[c * n + j], k[piv * n + j]);
    std::swap(r[c], r[piv]);
    for (int i = c + 1; i < n; ++i) {
      double f = k[i * n + c] / k[c * n + c];
      for (int j = c; j < n; ++j) k[i * n + j] -= f * k[c * n + j];
      r[i] -= f * r[c];
    }
  }
  for (int c = n - 1; c >= 0; --c) {
    for (int j = c + 1; j < n; ++j) r[c] -= k[c * n + j] * r[j];
    r[c] /= k[c * n + c];
  }
  return true;
}

/* The stationary point of the QP with the columns of state 1 (2) held at
 * their lower (upper) bound, integer ones at their value in x, and the
 * active rows held at their limit; false when its system is singular. */
inline bool stationary(const Qp &qp, const std::vector<int> &state, const std::vector<char> &active,
                std::vector<double> *x) {
  int n = qp.n;
  std::vector<int> at(n, -1), rows;
  int nf = 0;
  for (int j = 0; j < n; ++j) {
    if (qp.integer[j]) continue;
    if (state[j] == 0) at[j] = nf++;
    else (*x)[j] = state[j] == 1 ? qp.lo[j] : qp.up[j];
  }
  for (int r = 0; r < qp.m; ++r)
    if (active[r]) rows.push_back(r);
  int size = nf + (int)rows.size();
  std::vector<double> k((size_t)size * size, 0.0), rhs(size, 0.0);
  for (int i = 0; i < n; ++i) {
    if (at[i] < 0) continue;
    rhs[at[i]] = -qp.c[i];
    for (int j = 0; j < n; ++j) {
      if (at[j] >= 0) k[at[i] * size + at[j]] = qp.q[i * n + j];
      else rhs[at[i]] -= qp.q[i * n + j] * (*x)[j];
    }
  }
  for (size_t e = 0; e < rows.size(); ++e) {
    int r = rows[e], row = nf + (int)e;
    rhs[row] = qp.b[r];
    for (int j = 0; j < n; ++j) {
      double v = qp.a[r * n + j];
      if (at[j] < 0) {
        rhs[row] -= v * (*x)[j];
      } else {
        k[at[j] * size + row] = -v;
        k[row * size + at[j]] = v;
      }
    }
  }
  if (!solve_dense(k, rhs, size)) return false;
  for (int j = 0; j < n; ++j)
    if (at[j] >= 0) (*x)[j] = rhs[at[j]];
  return true;
}

/* The least minimised objective with the integer columns at their values
 * in x0: over every active set, of its feasible stationary points. */
inline double least_over_active_sets(const Qp &qp, std::vector<double> x0) {
  double best = INFINITY;
  std::vector<int> state(qp.n, 0);
  std::vector<char> active(qp.m, 0);
  for (;;) {
    for (int mask = 0; mask < (1 << qp.m); ++mask) {
      bool skip = false;
      for (int r = 0; r < qp.m; ++r) {
        active[r] = (mask >> r) & 1;
        if (qp.sense[r] == 'E' && !active[r]) skip = true;
      }
      std::vector<double> x = x0;
      if (!skip && stationary(qp, state, active, &x) && qp.holds(x.data(), 1e-9))
        best = std::min(best, qp.objective(x.data()));
    }
    /* the next column states: 0 between, 1 at a finite lower bound, 2 at
     * a finite upper one */
    int j = 0;
    for (; j < qp.n; ++j) {
      if (qp.integer[j]) continue;
      int s = state[j] + 1;
      while (s <= 2 && std::isinf(s == 1 ? qp.lo[j] : qp.up[j])) ++s;
      if (s <= 2) {
        state[j] = s;
        break;
      }
      state[j] = 0;
    }
    if (j == qp.n) break;
  }
  return best;
}

/* The least minimised objective over every value of the integer columns
 * (all bounded). */
inline double least_over_integers(const Qp &qp) {
  std::vector<double> x(qp.n, 0.0);
  for (int j = 0; j < qp.n; ++j)
    if (qp.integer[j]) x[j] = qp.lo[j];
  double best = INFINITY;
  for (;;) {
    best = std::min(best, least_over_active_sets(qp, x));
    int j = 0;
    for (; j < qp.n; ++j) {
      if (!qp.integer[j]) continue;
      if (x[j] < qp.up[j]) {
        x[j] += 1;
        break;
      }
      x[j] = qp.lo[j];
    }
    if (j == qp.n) break;
  }
  return best;
}

#endif
