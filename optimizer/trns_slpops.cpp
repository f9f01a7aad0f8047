/* trns_slpops.cpp: what the SLP library reads of a problem beyond the
 * LP/MIP interface: coefficients of a range of columns or rows, the
 * quadratic part of one row as triplets, and the mathematical functions
 * under the library's own names. */
#include "trns_ext.h"

#include <cmath>

static int trns_slice_check(TRNSprob p, int first, int last, int count, int *nz) {
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (!nz) return trns_fail(p, TRNS_ERR_ARG, "null count pointer");
  if (first < 0 || last >= count || first > last + 1)
    return trns_fail(p, TRNS_ERR_INDEX, "range %d..%d outside 0..%d", first, last, count - 1);
  return 0;
}

/* Columns first..last: start[last-first+2], row indices and values; with
 * null arrays only the count. size is the room of index and value. */
extern "C" TRNS_API int TRNSgetcols(TRNSprob p, int *start, int *index, double *value, int size,
                                    int *nz, int first, int last) {
  TRNS_CHECK(p);
  const TrnsMatrix &m = p->m;
  if (int rc = trns_slice_check(p, first, last, m.ncols, nz)) return rc;
  int n = m.start[last + 1] - m.start[first];
  *nz = n;
  if (!start && !index && !value) return 0;
  if ((index || value) && size < n) return trns_fail(p, TRNS_ERR_ARG, "room for %d of %d entries", size, n);
  for (int j = first, o = 0; j <= last; ++j) {
    if (start) start[j - first] = o;
    for (int k = m.start[j]; k < m.start[j + 1]; ++k, ++o) {
      if (index) index[o] = m.index[k];
      if (value) value[o] = m.value[k];
    }
  }
  if (start) start[last - first + 1] = n;
  return 0;
}

/* Rows first..last in the same form (column indices ascending), read
 * from the row copy of the matrix. */
extern "C" TRNS_API int TRNSgetrows(TRNSprob p, int *start, int *index, double *value, int size,
                                    int *nz, int first, int last) {
  TRNS_CHECK(p);
  if (int rc = trns_slice_check(p, first, last, p->m.nrows, nz)) return rc;
  const TrnsRowCopy &rows = trns_rows_of(p);
  int base = rows.start[first], n = rows.start[last + 1] - base;
  *nz = n;
  if (!start && !index && !value) return 0;
  if ((index || value) && size < n) return trns_fail(p, TRNS_ERR_ARG, "room for %d of %d entries", size, n);
  if (start)
    for (int r = first; r <= last + 1; ++r) start[r - first] = rows.start[r] - base;
  for (int k = 0; k < n; ++k) {
    if (index) index[k] = rows.index[base + k];
    if (value) value[k] = rows.value[base + k];
  }
  return 0;
}

/* The quadratic part of row as stored: x'Qx with each pair of different
 * columns once (col1 < col2 carries the whole coefficient of x1*x2); null
 * arrays give the count only. Row -1 gives the objective's. */
extern "C" TRNS_API int TRNSgetqrowqmatrixtriplets(TRNSprob p, int row, int *nz, int *col1,
                                                   int *col2, double *value) {
  TRNS_CHECK(p);
  const TrnsMatrix &m = p->m;
  if (row == -1) {
    /* Row -1: the objective's terms in the same form as a row's (x'Qx,
     * an off-diagonal term once for both halves), that is half of each
     * loaded coefficient, since the objective holds half of x'Qx. */
    if (int rc = trns_slice_check(p, 0, -1, m.nrows, nz)) return rc;
    *nz = (int)m.qval.size();
    for (int k = 0; k < *nz; ++k) {
      if (col1) col1[k] = m.qcol1[k];
      if (col2) col2[k] = m.qcol2[k];
      if (value) value[k] = 0.5 * m.qval[k];
    }
    return 0;
  }
  if (int rc = trns_slice_check(p, row, row, m.nrows, nz)) return rc;
  *nz = 0;
  for (size_t q = 0; q < m.qcrow.size(); ++q) {
    if (m.qcrow[q] != row) continue;
    for (int k = m.qcstart[q]; k < m.qcstart[q + 1]; ++k, ++*nz) {
      if (col1) col1[*nz] = m.qccol1[k];
      if (col2) col2[*nz] = m.qccol2[k];
      if (value) value[*nz] = m.qcval[k];
    }
  }
  return 0;
}

/* One matrix entry (0 when the row has none in the column). */
extern "C" TRNS_API int TRNSgetcoef(TRNSprob p, int row, int col, double *value) {
  TRNS_CHECK(p);
  const TrnsMatrix &m = p->m;
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (!value) return trns_fail(p, TRNS_ERR_ARG, "null value pointer");
  if (row < 0 || row >= m.nrows || col < 0 || col >= m.ncols)
    return trns_fail(p, TRNS_ERR_INDEX, "entry %d, %d out of range", row, col);
  *value = 0;
  for (int k = m.start[col]; k < m.start[col + 1]; ++k)
    if (m.index[k] == row) *value += m.value[k];
  return 0;
}

extern "C" {
TRNS_API double TRNSexp(double x) { return std::exp(x); }
TRNS_API double TRNSlog(double x) { return std::log(x); }
TRNS_API double TRNSlog10(double x) { return std::log10(x); }
TRNS_API double TRNSpow(double x, double y) { return std::pow(x, y); }
TRNS_API double TRNSsin(double x) { return std::sin(x); }
TRNS_API double TRNScos(double x) { return std::cos(x); }
TRNS_API double TRNStan(double x) { return std::tan(x); }
TRNS_API double TRNSasin(double x) { return std::asin(x); }
TRNS_API double TRNSacos(double x) { return std::acos(x); }
TRNS_API double TRNSatan(double x) { return std::atan(x); }
}
