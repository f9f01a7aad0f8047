/* trns_sa.cpp: sensitivity of single entries at an optimal basis and the
 * condition of the basis.
 *
 * TRNSobjsa gives, per column asked for, the smallest and largest objective
 * coefficient for which the basis stays optimal (the cost ranges of the
 * ranging). TRNSrhssa gives, per row, the range of its right-hand side over
 * which the basis stays feasible: for a row at its limit the activity range
 * of the ranging; for a row with slack, from its activity to infinity on the
 * side of its free limit (L and R rows [activity, inf], G rows [-inf,
 * activity], E rows the activity, N rows everything).
 *
 * TRNSbasisstability forms the basis matrix B (the columns of the basic
 * structurals and the unit columns of the basic rows) densely and gives, in
 * the norm asked for (0 infinity, 1 one, 2 Frobenius), type 0 the condition
 * number |B| |B^-1|, type 1 the norm |B^-1|; scaled equilibrates the rows
 * and then the columns of B by their largest entries first. A singular B
 * gives 1e20. */
#include "trns_analysis.h"

#include "ClpSimplex.hpp"

#include <cmath>
#include <vector>

#define TRNS_SA_MAXBASIS 3000

/* The ranging of the current optimal basis; 0 or the error of TRNSrange. */
static int trns_sa_ranges(TRNSprob p) {
  return TRNSrange(p);
}

static int trns_sa_args(TRNSprob p, int n, const int *idx, double *lo, double *up, int limit) {
  if (n < 0 || (n > 0 && (!idx || !lo || !up)))
    return trns_fail(p, TRNS_ERR_ARG, "invalid arguments");
  for (int k = 0; k < n; ++k)
    if (idx[k] < 0 || idx[k] >= limit) return trns_fail(p, TRNS_ERR_INDEX, "index %d out of range", idx[k]);
  return 0;
}

extern "C" TRNS_API int TRNSobjsa(TRNSprob p, int n, const int *cols, double *lo, double *up) {
  TRNS_CHECK(p);
  if (int rc = trns_sa_args(p, n, cols, lo, up, p->m.ncols)) return rc;
  if (n == 0) { trns_ok(p); return 0; }
  if (int rc = trns_sa_ranges(p)) return rc;
  std::vector<double> ucost(p->m.ncols), lcost(p->m.ncols);
  if (int rc = TRNSgetcolrange(p, nullptr, nullptr, nullptr, nullptr, ucost.data(), lcost.data()))
    return rc;
  for (int k = 0; k < n; ++k) {
    lo[k] = lcost[cols[k]];
    up[k] = ucost[cols[k]];
  }
  return 0;
}

/* The right-hand-side range of row i with slack at activity act. */
static void trns_basic_row_range(char type, double act, double *lo, double *up) {
  *lo = -TRNS_INF;
  *up = TRNS_INF;
  if (type == 'L' || type == 'R') *lo = act;
  else if (type == 'G') *up = act;
  else if (type == 'E') *lo = *up = act;
}

extern "C" TRNS_API int TRNSrhssa(TRNSprob p, int n, const int *rows, double *lo, double *up) {
  TRNS_CHECK(p);
  if (int rc = trns_sa_args(p, n, rows, lo, up, p->m.nrows)) return rc;
  if (n == 0) { trns_ok(p); return 0; }
  if (int rc = trns_sa_ranges(p)) return rc;
  int m = p->m.nrows;
  std::vector<double> upact(m), loact(m);
  if (int rc = TRNSgetrowrange(p, upact.data(), loact.data(), nullptr, nullptr)) return rc;
  for (int k = 0; k < n; ++k) {
    int i = rows[k];
    if (p->lp->getRowStatus(i) == ClpSimplex::basic) {
      trns_basic_row_range(p->m.rowtype[i], upact[i], &lo[k], &up[k]);
    } else {
      lo[k] = loact[i];
      up[k] = upact[i];
    }
  }
  return 0;
}

/* ---- Basis condition ----------------------------------------------------------------- */

typedef std::vector<double> TrnsDense;  /* m x m, row-major */

/* The basis matrix of the problem's current basis; false when the basis
 * does not have m basic entries. */
static bool trns_basis_matrix(TRNSprob p, TrnsDense *b) {
  const TrnsMatrix &mx = p->m;
  int m = mx.nrows, k = 0;
  b->assign((size_t)m * m, 0.0);
  for (int j = 0; j < mx.ncols; ++j) {
    if (p->lp->getColumnStatus(j) != ClpSimplex::basic) continue;
    if (k >= m) return false;
    for (int e = mx.start[j]; e < mx.start[j + 1]; ++e)
      (*b)[(size_t)mx.index[e] * m + k] = mx.value[e];
    ++k;
  }
  for (int i = 0; i < m; ++i) {
    if (p->lp->getRowStatus(i) != ClpSimplex::basic) continue;
    if (k >= m) return false;
    (*b)[(size_t)i * m + k] = 1.0;
    ++k;
  }
  return k == m;
}

/* Divides every row, then every column, by its largest absolute entry. */
static void trns_equilibrate(TrnsDense &b, int m) {
  for (int pass = 0; pass < 2; ++pass)
    for (int a = 0; a < m; ++a) {
      double big = 0;
      for (int c = 0; c < m; ++c) big = std::fmax(big, std::fabs(pass ? b[(size_t)c * m + a] : b[(size_t)a * m + c]));
      if (big == 0) continue;
      for (int c = 0; c < m; ++c) (pass ? b[(size_t)c * m + a] : b[(size_t)a * m + c]) /= big;
    }
}

/* Inverts b in place by Gauss-Jordan elimination with partial pivoting;
 * false when it is singular. */
static bool trns_invert(TrnsDense &b, int m) {
  TrnsDense inv((size_t)m * m, 0.0);
  for (int i = 0; i < m; ++i) inv[(size_t)i * m + i] = 1.0;
  for (int c = 0; c < m; ++c) {
    int piv = c;
    for (int r = c + 1; r < m; ++r)
      if (std::fabs(b[(size_t)r * m + c]) > std::fabs(b[(size_t)piv * m + c])) piv = r;
    double d = b[(size_t)piv * m + c];
    if (std::fabs(d) < 1e-13) return false;
    for (int x = 0; x < m && piv != c; ++x) {
      std::swap(b[(size_t)piv * m + x], b[(size_t)c * m + x]);
      std::swap(inv[(size_t)piv * m + x], inv[(size_t)c * m + x]);
    }
    for (int x = 0; x < m; ++x) { b[(size_t)c * m + x] /= d; inv[(size_t)c * m + x] /= d; }
    for (int r = 0; r < m; ++r) {
      double f = b[(size_t)r * m + c];
      if (r == c || f == 0) continue;
      for (int x = 0; x < m; ++x) {
        b[(size_t)r * m + x] -= f * b[(size_t)c * m + x];
        inv[(size_t)r * m + x] -= f * inv[(size_t)c * m + x];
      }
    }
  }
  b.swap(inv);
  return true;
}

static double trns_norm(const TrnsDense &b, int m, int norm) {
  double result = 0, frob = 0;
  for (int a = 0; a < m; ++a) {
    double sum = 0;
    for (int c = 0; c < m; ++c) {
      double v = norm == 1 ? b[(size_t)c * m + a] : b[(size_t)a * m + c];
      sum += std::fabs(v);
      frob += v * v;
    }
    result = std::fmax(result, sum);
  }
  return norm == 2 ? std::sqrt(frob) : result;
}

static int trns_stability(TRNSprob p, int type, int norm, int scaled, double *value) {
  int m = p->m.nrows;
  TrnsDense b;
  if (!trns_basis_matrix(p, &b)) return trns_fail(p, TRNS_ERR_NOSOL, "the basis is not complete");
  if (scaled) trns_equilibrate(b, m);
  double nb = trns_norm(b, m, norm);
  if (!trns_invert(b, m)) {
    *value = TRNS_INF;
    return 0;
  }
  double ninv = trns_norm(b, m, norm);
  *value = type == 0 ? nb * ninv : ninv;
  return 0;
}

extern "C" TRNS_API int TRNSbasisstability(TRNSprob p, int type, int norm, int scaled,
                                           double *value) {
  TRNS_CHECK(p);
  if (!value || type < 0 || type > 1 || norm < 0 || norm > 2)
    return trns_fail(p, TRNS_ERR_ARG, "invalid arguments");
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  if (!p->haveBasis || !p->lp) return trns_fail(p, TRNS_ERR_NOSOL, "no basis");
  if (p->m.nrows > TRNS_SA_MAXBASIS)
    return trns_fail(p, TRNS_ERR_UNSUPPORTED, "basis too large for the condition estimate");
  *value = 0;
  if (p->m.nrows == 0) { trns_ok(p); return 0; }
  return trns_guard(p, [&] { return trns_stability(p, type, norm, scaled, value); });
}
