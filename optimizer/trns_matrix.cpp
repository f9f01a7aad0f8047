/* trns_matrix.cpp: changing single matrix entries, for libraries that
 * keep their own nonlinear entries beside the linear matrix (the SLP library moves constants out of the
 * matrix into its formulas and writes its linearization back in). An
 * entry changed to 0 leaves the matrix; the solver keeps its basis. */
#include "trns_ext.h"

#include "ClpSimplex.hpp"

#include <cmath>
#include <vector>

static int trns_matrix_loaded(TRNSprob p) {
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  return 0;
}

/* The matrix entries of TRNSchgmcoef and TRNSchgcoef; fn names the
 * entry point to the change callback. */
static int trns_set_entries(TRNSprob p, int fn, int n, const int *rows, const int *cols,
                            const double *vals) {
  if (int rc = trns_matrix_loaded(p)) return rc;
  if (n < 0 || (n > 0 && (!rows || !cols || !vals)))
    return trns_fail(p, TRNS_ERR_ARG, "invalid matrix change");
  for (int k = 0; k < n; ++k) {
    if (rows[k] < 0 || rows[k] >= p->m.nrows)
      return trns_fail(p, TRNS_ERR_INDEX, "row %d out of range", rows[k]);
    if (cols[k] < 0 || cols[k] >= p->m.ncols)
      return trns_fail(p, TRNS_ERR_INDEX, "column %d out of range", cols[k]);
    if (!std::isfinite(vals[k]) || std::fabs(vals[k]) >= TRNS_INF)
      return trns_fail(p, TRNS_ERR_ARG, "matrix coefficient out of range");
  }
  if (int rc = trns_revise_allow(p, fn)) return rc;
  double tol = 0;
  TRNSgetdblcontrol(p, TRNS_MATRIXTOL, &tol);
  return trns_guard(p, [&] {
    trns_rows_changed(p);
    std::vector<TrnsEntry> batch((size_t)n);
    for (int k = 0; k < n; ++k)
      batch[(size_t)k] = {rows[k], cols[k], std::fabs(vals[k]) < tol ? 0.0 : vals[k]};
    bool grown = trns_entries_set(p->m, batch);
    if (p->lp) trns_entries_set_lp(p->lp, p->m.ncols, batch, grown);
    p->lpstatus = TRNS_LP_UNSTARTED;
    p->mipstatus = TRNS_MIP_NOT_LOADED;
    p->lpsolAvail = p->mipsolAvail = false;
    return 0;
  });
}

extern "C" TRNS_API int TRNSchgmcoef(TRNSprob p, int n, const int *rows, const int *cols,
                                     const double *vals) {
  TRNS_CHECK(p);
  return trns_set_entries(p, TRNS_FN_CHGMCOEF, n, rows, cols, vals);
}

extern "C" TRNS_API int TRNSchgcoef(TRNSprob p, int row, int col, double value) {
  TRNS_CHECK(p);
  return trns_set_entries(p, TRNS_FN_CHGCOEF, 1, &row, &col, &value);
}

extern "C" TRNS_API int TRNSchgrhs(TRNSprob p, int n, const int *rows, const double *vals) {
  TRNS_CHECK(p);
  if (int rc = trns_matrix_loaded(p)) return rc;
  if (n < 0 || (n > 0 && (!rows || !vals)))
    return trns_fail(p, TRNS_ERR_ARG, "invalid right-hand side change");
  for (int k = 0; k < n; ++k) {
    if (rows[k] < 0 || rows[k] >= p->m.nrows)
      return trns_fail(p, TRNS_ERR_INDEX, "row %d out of range", rows[k]);
    if (!std::isfinite(vals[k]) || std::fabs(vals[k]) >= TRNS_INF)
      return trns_fail(p, TRNS_ERR_ARG, "right-hand side out of range");
  }
  if (int rc = trns_revise_allow(p, TRNS_FN_CHGRHS)) return rc;
  return trns_guard(p, [&] {
    for (int k = 0; k < n; ++k) {
      p->m.rhs[rows[k]] = vals[k];
      double lo, up;
      trns_row_bounds(p->m, rows[k], &lo, &up);
      if (p->lp) p->lp->setRowBounds(rows[k], lo, up);
    }
    p->lpstatus = TRNS_LP_UNSTARTED;
    p->mipstatus = TRNS_MIP_NOT_LOADED;
    p->lpsolAvail = p->mipsolAvail = false;
    return 0;
  });
}

/* The new right-hand side and range of a row given the range r: an L row
 * keeps its right-hand side b (b - |r| .. b), a G row gets b .. b + |r|, an
 * E row widens towards the sign of r, a range row keeps its upper end. */
static void trns_apply_range(TrnsMatrix &m, int row, double r) {
  char &t = m.rowtype[row];
  double &b = m.rhs[row];
  double a = std::fabs(r);
  if (t == 'N') return;
  if (t == 'G' || (t == 'E' && r > 0)) b += a;
  t = 'R';
  m.range[row] = a;
}

extern "C" TRNS_API int TRNSchgrhsrange(TRNSprob p, int n, const int *rows, const double *vals) {
  TRNS_CHECK(p);
  if (int rc = trns_matrix_loaded(p)) return rc;
  if (n < 0 || (n > 0 && (!rows || !vals)))
    return trns_fail(p, TRNS_ERR_ARG, "invalid range change");
  for (int k = 0; k < n; ++k) {
    if (rows[k] < 0 || rows[k] >= p->m.nrows)
      return trns_fail(p, TRNS_ERR_INDEX, "row %d out of range", rows[k]);
    if (!std::isfinite(vals[k]) || std::fabs(vals[k]) >= TRNS_INF)
      return trns_fail(p, TRNS_ERR_ARG, "range out of range");
  }
  if (int rc = trns_revise_allow(p, TRNS_FN_CHGRHSRANGE)) return rc;
  return trns_guard(p, [&] {
    for (int k = 0; k < n; ++k) {
      trns_apply_range(p->m, rows[k], vals[k]);
      double lo, up;
      trns_row_bounds(p->m, rows[k], &lo, &up);
      if (p->lp) p->lp->setRowBounds(rows[k], lo, up);
    }
    trns_clear_results(p);
    return 0;
  });
}
