/* A QP of the optimizer tests, min c.x + 1/2 x'Qx (Q and the rows' matrix
 * row-major, dense) over rows of the senses L, G or E: its objective at a
 * point and its LP file text up to the bounds, which each test writes in
 * its own way. A maximised QP is written as the maximum of the negated
 * objective, so that the minimised form is the same problem. */
#ifndef TRNS_QP_TEXT_H
#define TRNS_QP_TEXT_H

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

/* A convex Q with integral entries, row-major: B'B plus the identity, B's
 * n x n entries drawn one after the other from coef. */
template <class Rng, class Dist>
std::vector<double> trns_test_convex_q(Rng &rng, Dist &coef, int n) {
  std::vector<int> bm((size_t)n * n);
  for (int &v : bm) v = coef(rng);
  std::vector<double> q((size_t)n * n, 0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      for (int r = 0; r < n; ++r) q[i * n + j] += bm[r * n + i] * bm[r * n + j];
      if (i == j) q[i * n + j] += 1;
    }
  return q;
}

inline double trns_test_qp_objective(int n, const std::vector<double> &q,
                                     const std::vector<double> &c, const double *x) {
  double f = 0;
  for (int i = 0; i < n; ++i) {
    f += c[i] * x[i];
    for (int j = 0; j < n; ++j) f += 0.5 * x[i] * q[i * n + j] * x[j];
  }
  return f;
}

/* The objective and the rows, ending with the "bounds" line. */
inline std::string trns_test_qp_lp_head(int n, int m, const std::vector<double> &q,
                                        const std::vector<double> &c, const std::vector<double> &a,
                                        const std::vector<double> &b, const std::string &sense,
                                        bool maximise) {
  std::ostringstream t;
  t.precision(17);
  double s = maximise ? -1 : 1;
  t << (maximise ? "maximize" : "minimize") << "\n obj:";
  for (int j = 0; j < n; ++j) t << (s * c[j] < 0 ? " - " : " + ") << std::fabs(c[j]) << " x" << j;
  t << " + [";
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) {
      double v = s * (i == j ? q[i * n + i] : 2 * q[i * n + j]);
      if (v == 0) continue;
      t << (v < 0 ? " - " : " + ") << std::fabs(v) << " x" << i;
      if (i == j) t << " ^ 2";
      else t << " * x" << j;
    }
  t << " ] / 2\nsubject to\n";
  for (int r = 0; r < m; ++r) {
    t << " r" << r << ":";
    for (int j = 0; j < n; ++j)
      t << (a[r * n + j] < 0 ? " - " : " + ") << std::fabs(a[r * n + j]) << " x" << j;
    t << (sense[r] == 'L' ? " <= " : sense[r] == 'G' ? " >= " : " = ") << b[r] << "\n";
  }
  t << "bounds\n";
  return t.str();
}

#endif
