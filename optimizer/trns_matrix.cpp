/* trns_matrix.cpp: reading the matrix by columns and changing single
 * matrix entries, for libraries that keep their own nonlinear entries
 * beside the linear matrix (the SLP library moves constants out of the
 * matrix into its formulas and writes its linearization back in), and by
 * rows with a row's quadratic terms (for its bound reduction). An
 * entry changed to 0 leaves the matrix; the solver keeps its basis. */
#include "trns_ext.h"

#include "ClpSimplex.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

static int trns_matrix_loaded(TRNSprob p) {
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  return 0;
}

extern "C" TRNS_API int TRNSgetcols(TRNSprob p, int *start, int *rows, double *vals,
                                    int room, int *count, int first, int last) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (!count) return trns_fail(p, TRNS_ERR_ARG, "null count");
  if (first < 0 || last >= p->m.ncols || first > last + 1)
    return trns_fail(p, TRNS_ERR_INDEX, "range %d..%d outside 0..%d", first, last,
                     p->m.ncols - 1);
  const TrnsMatrix &m = p->m;
  int n = m.start[last + 1] - m.start[first];
  *count = n;
  if (!rows && !vals) {
    if (start)
      for (int j = first; j <= last + 1; ++j) start[j - first] = m.start[j] - m.start[first];
    return 0;
  }
  if (room < n) return trns_fail(p, TRNS_ERR_ARG, "room %d below %d entries", room, n);
  for (int j = first; j <= last + 1 && start; ++j) start[j - first] = m.start[j] - m.start[first];
  for (int k = 0; k < n; ++k) {
    if (rows) rows[k] = m.index[m.start[first] + k];
    if (vals) vals[k] = m.value[m.start[first] + k];
  }
  return 0;
}

/* The matrix by rows: entries of rows first..last in increasing column
 * order within each row, in the conventions of TRNSgetcols. */
extern "C" TRNS_API int TRNSgetrows(TRNSprob p, int *start, int *cols, double *vals,
                                    int room, int *count, int first, int last) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (!count) return trns_fail(p, TRNS_ERR_ARG, "null count");
  if (first < 0 || last >= p->m.nrows || first > last + 1)
    return trns_fail(p, TRNS_ERR_INDEX, "range %d..%d outside 0..%d", first, last,
                     p->m.nrows - 1);
  const TrnsMatrix &m = p->m;
  int nr = last - first + 1;
  std::vector<int> at((size_t)nr + 1, 0);
  for (size_t k = 0; k < m.index.size(); ++k)
    if (m.index[k] >= first && m.index[k] <= last) at[(size_t)(m.index[k] - first) + 1]++;
  for (int i = 0; i < nr; ++i) at[(size_t)i + 1] += at[(size_t)i];
  int n = at[(size_t)nr];
  *count = n;
  if (start)
    for (int i = 0; i <= nr; ++i) start[i] = at[(size_t)i];
  if (!cols && !vals) return 0;
  if (room < n) return trns_fail(p, TRNS_ERR_ARG, "room %d below %d entries", room, n);
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) {
      int r = m.index[k];
      if (r < first || r > last) continue;
      int pos = at[(size_t)(r - first)]++;
      if (cols) cols[pos] = j;
      if (vals) vals[pos] = m.value[k];
    }
  return 0;
}

/* The quadratic terms x'Qx of one row of a problem with quadratic
 * constraints (none for other rows): an off-diagonal pair once, meaning
 * both (i,j) and (j,i), with col1 <= col2; with null arrays only the
 * count. */
extern "C" TRNS_API int TRNSgetqrowqmatrixtriplets(TRNSprob p, int row, int *col1, int *col2,
                                                   double *vals, int room, int *count) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (!count) return trns_fail(p, TRNS_ERR_ARG, "null count");
  if (row < 0 || row >= p->m.nrows)
    return trns_fail(p, TRNS_ERR_INDEX, "row %d out of range", row);
  const TrnsMatrix &m = p->m;
  int n = 0;
  for (size_t k = 0; k < m.qcrow.size(); ++k)
    if (m.qcrow[k] == row) n += m.qcstart[k + 1] - m.qcstart[k];
  *count = n;
  if (!col1 && !col2 && !vals) return 0;
  if (room < n) return trns_fail(p, TRNS_ERR_ARG, "room %d below %d terms", room, n);
  int out = 0;
  for (size_t k = 0; k < m.qcrow.size(); ++k) {
    if (m.qcrow[k] != row) continue;
    for (int t = m.qcstart[k]; t < m.qcstart[k + 1]; ++t, ++out) {
      if (col1) col1[out] = m.qccol1[(size_t)t];
      if (col2) col2[out] = m.qccol2[(size_t)t];
      if (vals) vals[out] = m.qcval[(size_t)t];
    }
  }
  return 0;
}

static void trns_matrix_set(TrnsMatrix &m, int row, int col, double v) {
  auto b = m.index.begin() + m.start[col], e = m.index.begin() + m.start[col + 1];
  auto it = std::find(b, e, row);
  size_t at = (size_t)(it - m.index.begin());
  if (it != e) {
    if (v != 0.0) {
      m.value[at] = v;
      return;
    }
    m.index.erase(it);
    m.value.erase(m.value.begin() + (long)at);
    for (int j = col + 1; j <= m.ncols; ++j) m.start[j]--;
    return;
  }
  if (v == 0.0) return;
  m.index.insert(m.index.begin() + m.start[col + 1], row);
  m.value.insert(m.value.begin() + m.start[col + 1], v);
  for (int j = col + 1; j <= m.ncols; ++j) m.start[j]++;
}

extern "C" TRNS_API int TRNSchgmcoef(TRNSprob p, int n, const int *rows, const int *cols,
                                     const double *vals) {
  TRNS_CHECK(p);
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
  if (int rc = trns_revise_allow(p, TRNS_CHANGE_MATRIX)) return rc;
  double tol = 0;
  TRNSgetdblcontrol(p, TRNS_MATRIXTOL, &tol);
  return trns_guard(p, [&] {
    for (int k = 0; k < n; ++k) {
      double v = std::fabs(vals[k]) < tol ? 0.0 : vals[k];
      trns_matrix_set(p->m, rows[k], cols[k], v);
      if (p->lp) p->lp->modifyCoefficient(rows[k], cols[k], v, false);
    }
    p->lpstatus = TRNS_LP_UNSTARTED;
    p->mipstatus = TRNS_MIP_NOT_LOADED;
    p->lpsolAvail = p->mipsolAvail = false;
    return 0;
  });
}
