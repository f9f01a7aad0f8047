/* kkt_descent.cpp: evidence that a first-order point of the solve is not
 * a minimum. The multiplier search can satisfy the stationarity rows at
 * points that are not minima: near a point where the active rows'
 * gradients become dependent the multipliers grow without bound and
 * balance any gradient (a Fritz-John point), and at a saddle or before a
 * slowly converging minimum the gradient is merely small. Two estimates
 * in the objective's own units tell these apart from minima:
 * - the objective that the remaining infeasibility and complementarity
 *   are worth at the searched multipliers, sum |y_i| |violation_i| over
 *   the active rows and |d_j| |x_j - bound_j| over the columns at a bound;
 * - when no row and no bound is active at the point, the objective's own
 *   second-order model (its Hessian by central differences of objective
 *   values): a Newton step on the curvature's magnitude and, at negative
 *   curvature, the direction of the most negative eigenvalue, each tried
 *   at the true functions; the decrease found is an actual one, at a
 *   point no less feasible than this one.
 * Either estimate above the tolerance times max(1, |objective|) says the
 * point is not known to be a solution. Neither is made when the
 * evaluation at the point does not give its own objective. */
#include "kkt_work.h"
#include "../validate/validate.h"

#include <algorithm>
#include <cmath>

namespace {

/* The columns of the second-order model: at most this many, since the
 * model takes O(n^2) evaluations of the problem. */
const int kkt_model_columns = 60;
/* How closely the evaluation at the point must give its objective,
 * relative to max(1, |objective|). */
const double kkt_agreement = 1e-6;

/* Eigenvalues and vectors of the symmetric n x n matrix a (row-major), by
 * cyclic Jacobi rotations; v holds the vectors as columns. */
void kkt_jacobi(int n, std::vector<double> &a, std::vector<double> &v) {
  v.assign((size_t)n * n, 0.0);
  for (int i = 0; i < n; ++i) v[(size_t)i * n + i] = 1;
  auto A = [&](int i, int j) -> double & { return a[(size_t)i * n + j]; };
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0, diag = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) (i == j ? diag : off) += A(i, j) * A(i, j);
    if (off <= 1e-30 * std::max(diag, 1e-300)) return;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        if (A(p, q) == 0) continue;
        double theta = (A(q, q) - A(p, p)) / (2 * A(p, q));
        double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < n; ++k) {
          double akp = A(k, p), akq = A(k, q);
          A(k, p) = c * akp - s * akq;
          A(k, q) = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {
          double apk = A(p, k), aqk = A(q, k);
          A(p, k) = c * apk - s * aqk;
          A(q, k) = s * apk + c * aqk;
        }
        for (int k = 0; k < n; ++k) {
          double vkp = v[(size_t)k * n + p], vkq = v[(size_t)k * n + q];
          v[(size_t)k * n + p] = c * vkp - s * vkq;
          v[(size_t)k * n + q] = s * vkp + c * vkq;
        }
      }
  }
}

struct kkt_model {
  kkt_work &w;
  std::vector<int> cols;           /* the model's columns (1-based) */
  std::vector<double> x;           /* the whole point, 0-based as the validation takes it */
  double f0 = 0, infeas0 = 0;

  /* objective and absolute infeasibility at the point with column values y */
  int eval(const std::vector<double> &y, double *f, double *infeas) {
    *f = 0;
    *infeas = 0;
    return slp_validatevector(w.p, y.data(), infeas, nullptr, f);
  }
  /* The objective at the base point moved by t d (d over the model's
   * columns), kept inside the column bounds; false when it is less
   * feasible than the base point or not a number. */
  bool trial(const std::vector<double> &d, double t, double *f) {
    std::vector<double> y = x;
    for (size_t k = 0; k < cols.size(); ++k) {
      int c = cols[k];
      double v = y[(size_t)c - 1] + t * d[k];
      y[(size_t)c - 1] = std::min(std::max(v, w.lb[(size_t)c]), w.ub[(size_t)c]);
    }
    double inf = 0;
    if (eval(y, f, &inf)) return false;
    double ftol = std::max(w.ft, 1e-9);
    return std::isfinite(*f) && inf <= std::max(infeas0, ftol) * 1.000001 + 1e-12;
  }
};

/* The multiplier-weighted infeasibility and complementarity. */
double kkt_weighted_residual(const kkt_work &w) {
  double sum = 0;
  for (size_t j = 0; j < w.mrow.size(); ++j) {
    int r = w.mrow[j];
    if (r == w.objrow || (w.klb[j] == 0 && w.kub[j] == 0)) continue;
    double inf = w.infeas[(size_t)r], range = w.range[(size_t)r];
    double d = w.rtype[(size_t)r] == 'E' ? std::fabs(inf)
                                          : std::min(std::fabs(inf), std::fabs(inf - range));
    sum += std::fabs(w.kx[j]) * d;
  }
  for (size_t i = 0; i < w.scol.size(); ++i) {
    int c = w.scol[i];
    if (c == w.objcol || (w.ktype[i] != 'G' && w.ktype[i] != 'L')) continue;
    double x = w.x[(size_t)c];
    double d = std::min(std::fabs(x - w.lb[(size_t)c]), std::fabs(x - w.ub[(size_t)c]));
    sum += std::fabs(w.kslack[i]) * d;
  }
  return sum;
}

/* Is any row or column bound active at the point? */
bool kkt_anything_active(const kkt_work &w) {
  for (size_t j = 0; j < w.mrow.size(); ++j)
    if (w.mrow[j] != w.objrow && !(w.klb[j] == 0 && w.kub[j] == 0)) return true;
  for (size_t i = 0; i < w.scol.size(); ++i)
    if (w.scol[i] != w.objcol && w.ktype[i] != 'E') return true;
  return false;
}

/* The largest actual decrease of the objective that the second-order
 * model leads to; 0 when it finds none. */
int kkt_second_order(kkt_work &w, double *decrease) {
  *decrease = 0;
  kkt_model m{w, {}, {}};
  for (int c : w.scol)
    if (c != w.objcol) m.cols.push_back(c);
  int n = (int)m.cols.size();
  if (n == 0 || n > kkt_model_columns) return 0;
  m.x.assign(w.x.begin() + 1, w.x.end());
  if (int rc = m.eval(m.x, &m.f0, &m.infeas0)) return rc;
  std::vector<double> h((size_t)n), g((size_t)n), fp((size_t)n), fm((size_t)n);
  std::vector<double> H((size_t)n * n);
  double inf = 0;
  auto at = [&](int a, double sa, int b, double sb, double *f) {
    std::vector<double> y = m.x;
    y[(size_t)m.cols[(size_t)a] - 1] += sa;
    if (b >= 0) y[(size_t)m.cols[(size_t)b] - 1] += sb;
    return m.eval(y, f, &inf);
  };
  for (int i = 0; i < n; ++i) h[(size_t)i] = 1e-4 * std::max(1.0, std::fabs(w.x[(size_t)m.cols[(size_t)i]]));
  for (int i = 0; i < n; ++i) {
    double hi = h[(size_t)i];
    if (int rc = at(i, hi, -1, 0, &fp[(size_t)i])) return rc;
    if (int rc = at(i, -hi, -1, 0, &fm[(size_t)i])) return rc;
    g[(size_t)i] = (fp[(size_t)i] - fm[(size_t)i]) / (2 * hi);
    H[(size_t)i * n + i] = (fp[(size_t)i] - 2 * m.f0 + fm[(size_t)i]) / (hi * hi);
  }
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      double hi = h[(size_t)i], hj = h[(size_t)j], fpp, fpm, fmp, fmm;
      if (int rc = at(i, hi, j, hj, &fpp)) return rc;
      if (int rc = at(i, hi, j, -hj, &fpm)) return rc;
      if (int rc = at(i, -hi, j, hj, &fmp)) return rc;
      if (int rc = at(i, -hi, j, -hj, &fmm)) return rc;
      H[(size_t)i * n + j] = H[(size_t)j * n + i] = (fpp - fpm - fmp + fmm) / (4 * hi * hj);
    }
  for (double v : H)
    if (!std::isfinite(v)) return 0;
  for (double v : g)
    if (!std::isfinite(v)) return 0;
  std::vector<double> V;
  kkt_jacobi(n, H, V);
  double big = 0;
  for (int k = 0; k < n; ++k) big = std::max(big, std::fabs(H[(size_t)k * n + k]));
  double delta = 1e-8 * std::max(1.0, big);
  /* the Newton step on |curvature|, and the most negative direction */
  std::vector<double> s((size_t)n, 0.0), neg((size_t)n, 0.0);
  int kmin = 0;
  for (int k = 0; k < n; ++k) {
    double lam = H[(size_t)k * n + k];
    if (lam < H[(size_t)kmin * n + kmin]) kmin = k;
    double vg = 0;
    for (int i = 0; i < n; ++i) vg += V[(size_t)i * n + k] * g[(size_t)i];
    double step = -vg / std::max(std::fabs(lam), delta);
    for (int i = 0; i < n; ++i) s[(size_t)i] += step * V[(size_t)i * n + k];
  }
  double best = 0, f = 0;
  for (double t = 1; t >= 1.0 / 1048576; t /= 2)
    if (m.trial(s, t, &f)) best = std::max(best, m.f0 - f);
  if (H[(size_t)kmin * n + kmin] < -delta) {
    double scale = 1;
    for (int c : m.cols) scale = std::max(scale, std::fabs(w.x[(size_t)c]));
    for (int i = 0; i < n; ++i) neg[(size_t)i] = V[(size_t)i * n + kmin];
    for (double t = scale; t >= scale / 1048576; t /= 2)
      for (double sign : {1.0, -1.0})
        if (m.trial(neg, sign * t, &f)) best = std::max(best, m.f0 - f);
  }
  *decrease = best;
  return 0;
}

/* Does the evaluation at the point give its own objective (its transfer
 * column's value, or the solve's objective)? Columns that the presolve
 * eliminated keep no value of their own during the solve: an evaluation
 * that misses their terms gives no evidence, of the objective nor of the
 * rows' violations. */
int kkt_evaluation_agrees(kkt_work &w, bool *agrees) {
  *agrees = false;
  std::vector<double> x(w.x.begin() + 1, w.x.end());
  double f = 0, inf = 0;
  if (int rc = slp_validatevector(w.p, x.data(), &inf, nullptr, &f)) return rc;
  double objval = w.objcol >= 1 && w.objcol <= w.n ? w.x[(size_t)w.objcol] : slp_dc(w.p, KKT_OBJVAL);
  *agrees = std::isfinite(f) &&
            std::fabs(f - objval) <= kkt_agreement * std::max(1.0, std::fabs(objval));
  return 0;
}

}  // namespace

int kkt_descent(kkt_work &w, double *estimate) {
  *estimate = 0;
  if (w.lpstatus != TRNS_LP_OPTIMAL || w.kx.empty()) return 0;
  bool agrees = false;
  if (int rc = kkt_evaluation_agrees(w, &agrees)) return rc;
  if (!agrees) return 0;
  double first = kkt_weighted_residual(w), second = 0;
  if (!kkt_anything_active(w))
    if (int rc = kkt_second_order(w, &second)) return rc;
  *estimate = std::max(first, second);
  return 0;
}
