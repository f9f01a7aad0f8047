/* trns_rowcopy.cpp: the problem's matrix kept by rows beside its columns,
 * so that reading one row costs that row's length, not the whole matrix.
 * The copy is built on the first row read after a change and dropped by
 * every change of the matrix (loads, row and column edits, coefficient
 * changes). */
#include "trns_internal.h"

static void trns_rows_build(const TrnsMatrix &m, TrnsRowCopy *rc) {
  rc->start.assign((size_t)m.nrows + 1, 0);
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) rc->start[(size_t)m.index[k] + 1]++;
  for (int r = 0; r < m.nrows; ++r) rc->start[(size_t)r + 1] += rc->start[(size_t)r];
  size_t nz = (size_t)rc->start[(size_t)m.nrows];
  rc->index.resize(nz);
  rc->value.resize(nz);
  std::vector<int> pos(rc->start.begin(), rc->start.end() - 1);
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) {
      int o = pos[(size_t)m.index[k]]++;
      rc->index[(size_t)o] = j;
      rc->value[(size_t)o] = m.value[k];
    }
  rc->valid = true;
}

/* The copy's shape against the matrix: a cheap second guard beside the
 * explicit drops. */
static bool trns_rows_fit(const TrnsMatrix &m, const TrnsRowCopy &rc) {
  int nz = m.start.empty() ? 0 : m.start[(size_t)m.ncols];
  return rc.start.size() == (size_t)m.nrows + 1 && rc.start.back() == nz;
}

const TrnsRowCopy &trns_rows_of(TRNSprob p) {
  std::lock_guard<std::mutex> hold(p->rowcopy.build);
  if (!p->rowcopy.valid || !trns_rows_fit(p->m, p->rowcopy)) trns_rows_build(p->m, &p->rowcopy);
  return p->rowcopy;
}

void trns_rows_changed(TRNSprob p) {
  std::lock_guard<std::mutex> hold(p->rowcopy.build);
  TrnsRowCopy &rc = p->rowcopy;
  rc.valid = false;
  rc.start.clear();
  rc.index.clear();
  rc.value.clear();
}
