/* trns_convex.cpp: the convexity test of a quadratic objective. CLP's QP
 * solvers assume a positive semidefinite Q (for a minimisation; negative
 * semidefinite when maximising) and give wrong answers or abort
 * otherwise, so a QP is tested before it is solved: a symmetric pivoted
 * LDL' factorisation of the dense Q restricted to the columns that appear
 * in it, with the tolerance of control EIGENVALUETOL relative to Q's
 * largest entry. */
#include "trns_internal.h"

#include <algorithm>
#include <cmath>
#include <map>

#define TRNS_EIGENVALUETOL 7097
#define TRNS_CONVEX_MAXCOLS 1500

/* 1 convex, 0 not convex, -1 too large to test. */
int trns_qp_convex(TRNSprob p) {
  const TrnsMatrix &m = p->m;
  std::map<int, int> at;
  for (size_t k = 0; k < m.qval.size(); ++k) {
    at.emplace(m.qcol1[k], 0);
    at.emplace(m.qcol2[k], 0);
  }
  int n = 0;
  for (auto &e : at) e.second = n++;
  if (n > TRNS_CONVEX_MAXCOLS) return -1;
  std::vector<double> a((size_t)n * n, 0.0);
  double big = 0;
  for (size_t k = 0; k < m.qval.size(); ++k) {
    int i = at[m.qcol1[k]], j = at[m.qcol2[k]];
    double v = p->sense * m.qval[k];
    a[(size_t)i * n + j] = a[(size_t)j * n + i] = v;
    big = std::max(big, std::fabs(v));
  }
  double tol = trns_dctl(p, TRNS_EIGENVALUETOL);
  tol = (tol > 0 ? tol : 1e-6) * std::max(big, 1.0);
  std::vector<int> left(n);
  for (int i = 0; i < n; ++i) left[i] = i;
  for (int step = 0; step < n; ++step) {
    /* Largest remaining diagonal as pivot. */
    int best = step;
    for (int k = step; k < n; ++k)
      if (a[(size_t)left[k] * n + left[k]] > a[(size_t)left[best] * n + left[best]]) best = k;
    std::swap(left[step], left[best]);
    int piv = left[step];
    double d = a[(size_t)piv * n + piv];
    if (d < -tol) return 0;
    if (d <= tol) {
      /* A zero pivot needs a zero row, else Q has a negative direction. */
      for (int k = step + 1; k < n; ++k)
        if (std::fabs(a[(size_t)piv * n + left[k]]) > tol) return 0;
      continue;
    }
    for (int k = step + 1; k < n; ++k) {
      int r = left[k];
      double f = a[(size_t)r * n + piv] / d;
      if (f == 0) continue;
      for (int l = step + 1; l < n; ++l) {
        int c = left[l];
        a[(size_t)r * n + c] -= f * a[(size_t)piv * n + c];
      }
    }
  }
  return 1;
}
