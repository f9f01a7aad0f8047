/* trns_entries.cpp: a batch of matrix entries put into the problem's
 * matrix and into CLP's in one pass. The result is the one of setting the
 * entries one at a time in the batch's order (a later entry for the same
 * place wins, an entry set to 0 leaves, a new one joins its column), but
 * the column-major arrays are rebuilt at most once, so a batch of n new
 * entries costs about the matrix size instead of n times it. */
#include "trns_internal.h"

#include "ClpPackedMatrix.hpp"
#include "ClpSimplex.hpp"

#include <algorithm>
#include <numeric>

namespace {

/* One column after the batch's changes to it. */
struct TrnsColumnEdit {
  int col = 0;
  std::vector<int> index;
  std::vector<double> value;
  bool reshaped = false;  /* an entry left or joined */
};

/* The batch's positions ordered by column, in the batch's order within
 * each column. */
std::vector<int> trns_by_column(const std::vector<TrnsEntry> &e) {
  std::vector<int> order(e.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return e[(size_t)a].col < e[(size_t)b].col; });
  return order;
}

/* One entry set in a column as the single change does it: a present
 * entry takes the new value in place or, at 0, leaves and the ones after
 * it close up; a new non-zero entry goes to the column's end. */
void trns_column_set(TrnsColumnEdit &c, int row, double v) {
  auto it = std::find(c.index.begin(), c.index.end(), row);
  size_t at = (size_t)(it - c.index.begin());
  if (it != c.index.end()) {
    if (v != 0.0) {
      c.value[at] = v;
      return;
    }
    c.index.erase(it);
    c.value.erase(c.value.begin() + (long)at);
    c.reshaped = true;
    return;
  }
  if (v == 0.0) return;
  c.index.push_back(row);
  c.value.push_back(v);
  c.reshaped = true;
}

/* The touched columns, each with its changes applied; *grown is set when
 * an entry new to the matrix came in. */
std::vector<TrnsColumnEdit> trns_column_edits(const TrnsMatrix &m,
                                              const std::vector<TrnsEntry> &e, bool *grown) {
  std::vector<TrnsColumnEdit> edits;
  for (int k : trns_by_column(e)) {
    const TrnsEntry &x = e[(size_t)k];
    if (edits.empty() || edits.back().col != x.col) {
      edits.emplace_back();
      TrnsColumnEdit &c = edits.back();
      c.col = x.col;
      c.index.assign(m.index.begin() + m.start[x.col], m.index.begin() + m.start[x.col + 1]);
      c.value.assign(m.value.begin() + m.start[x.col], m.value.begin() + m.start[x.col + 1]);
    }
    TrnsColumnEdit &c = edits.back();
    size_t before = c.index.size();
    trns_column_set(c, x.row, x.value);
    if (c.index.size() > before) *grown = true;
  }
  return edits;
}

/* The matrix's arrays rebuilt once with the edited columns in place of
 * their old contents. */
void trns_columns_rebuild(TrnsMatrix &m, const std::vector<TrnsColumnEdit> &edits) {
  std::vector<int> start((size_t)m.ncols + 1, 0), index;
  std::vector<double> value;
  size_t size = m.index.size();
  for (const TrnsColumnEdit &c : edits)
    size = size + c.index.size() - (size_t)(m.start[c.col + 1] - m.start[c.col]);
  index.reserve(size);
  value.reserve(size);
  size_t next = 0;
  for (int j = 0; j < m.ncols; ++j) {
    start[(size_t)j] = (int)index.size();
    if (next < edits.size() && edits[next].col == j) {
      const TrnsColumnEdit &c = edits[next++];
      index.insert(index.end(), c.index.begin(), c.index.end());
      value.insert(value.end(), c.value.begin(), c.value.end());
      continue;
    }
    index.insert(index.end(), m.index.begin() + m.start[j], m.index.begin() + m.start[j + 1]);
    value.insert(value.end(), m.value.begin() + m.start[j], m.value.begin() + m.start[j + 1]);
  }
  start[(size_t)m.ncols] = (int)index.size();
  m.start.swap(start);
  m.index.swap(index);
  m.value.swap(value);
}

/* CLP's matrix copied with room at the end of each column for the batch's
 * non-zero entries to it, so that each insertion of CLP's own entry change
 * stays within its column instead of moving the whole matrix. False when
 * the matrix is not CLP's column-ordered form of our columns. */
bool trns_lp_make_room(ClpSimplex *lp, int ncols, const std::vector<TrnsEntry> &e) {
  auto *packed = dynamic_cast<ClpPackedMatrix *>(lp->clpMatrix());
  CoinPackedMatrix *cm = packed ? packed->getPackedMatrix() : nullptr;
  if (!cm || !cm->isColOrdered() || cm->getNumCols() != ncols) return false;
  std::vector<int> room((size_t)ncols, 0);
  for (const TrnsEntry &x : e)
    if (x.value != 0.0) room[(size_t)x.col]++;
  const CoinBigIndex *ostart = cm->getVectorStarts();
  const int *olen = cm->getVectorLengths(), *oind = cm->getIndices();
  const double *oel = cm->getElements();
  CoinBigIndex cap = 0;
  for (int j = 0; j < ncols; ++j) cap += olen[j] + room[(size_t)j];
  auto *start = new CoinBigIndex[(size_t)ncols + 1];
  auto *len = new int[(size_t)ncols > 0 ? (size_t)ncols : 1];
  auto *ind = new int[cap > 0 ? (size_t)cap : 1];
  auto *el = new double[cap > 0 ? (size_t)cap : 1];
  CoinBigIndex at = 0;
  for (int j = 0; j < ncols; ++j) {
    start[j] = at;
    len[j] = olen[j];
    std::copy(oind + ostart[j], oind + ostart[j] + olen[j], ind + at);
    std::copy(oel + ostart[j], oel + ostart[j] + olen[j], el + at);
    at += olen[j] + room[(size_t)j];
  }
  start[ncols] = at;
  cm->assignMatrix(true, cm->getNumRows(), ncols, cm->getNumElements(), el, ind, start, len,
                   ncols, cap);
  return true;
}

}  // namespace

bool trns_entries_set(TrnsMatrix &m, const std::vector<TrnsEntry> &e) {
  bool grown = false;
  std::vector<TrnsColumnEdit> edits = trns_column_edits(m, e, &grown);
  bool reshaped = std::any_of(edits.begin(), edits.end(),
                              [](const TrnsColumnEdit &c) { return c.reshaped; });
  if (reshaped) {
    trns_columns_rebuild(m, edits);
    return grown;
  }
  for (const TrnsColumnEdit &c : edits)
    std::copy(c.value.begin(), c.value.end(), m.value.begin() + m.start[c.col]);
  return grown;
}

void trns_entries_set_lp(ClpSimplex *lp, int ncols, const std::vector<TrnsEntry> &e,
                         bool grown) {
  /* CLP places a new entry by its own rule, which the simplex's pivoting
   * sees; its own change, entry by entry in the batch's order, keeps it */
  bool room = grown && trns_lp_make_room(lp, ncols, e);
  for (const TrnsEntry &x : e) lp->modifyCoefficient(x.row, x.col, x.value, false);
  if (room) lp->matrix()->removeGaps();
}
