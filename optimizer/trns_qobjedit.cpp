/* trns_qobjedit.cpp: quadratic parts edited in the triplet form of
 * TRNSgetqrowqmatrixtriplets (x'Qx, a pair of different columns given once
 * for both halves; for row -1, the objective, that is half of each loaded
 * coefficient): terms added to, or the whole part deleted from, the
 * objective or a row; and single coefficients of the quadratic objective
 * set in its loaded form (TRNSchgmqobj). */
#include "trns_ext.h"

#include <cmath>
#include <map>
#include <utility>

static int trns_qobj_target(TRNSprob p, int row) {
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  if (row < -1 || row >= p->m.nrows)
    return trns_fail(p, TRNS_ERR_INDEX, "row %d out of range", row);
  return 0;
}

/* The quadratic objective replaced by the loaded coefficients of q. */
static void trns_qobj_store(TrnsMatrix &m, const std::map<std::pair<int, int>, double> &q) {
  m.qcol1.clear(); m.qcol2.clear(); m.qval.clear();
  for (auto &t : q) {
    if (t.second == 0) continue;
    m.qcol1.push_back(t.first.first);
    m.qcol2.push_back(t.first.second);
    m.qval.push_back(t.second);
  }
}

/* The quadratic constraint blocks rebuilt from one map per row; a row
 * left without terms loses its block, so that a problem whose rows all
 * lost theirs is no longer quadratically constrained. */
static void trns_qrows_store(TrnsMatrix &m,
                             const std::map<int, std::map<std::pair<int, int>, double>> &rows) {
  m.qcrow.clear(); m.qcstart.clear(); m.qccol1.clear(); m.qccol2.clear(); m.qcval.clear();
  for (auto &r : rows) {
    size_t before = m.qcval.size();
    for (auto &t : r.second) {
      if (t.second == 0) continue;
      m.qccol1.push_back(t.first.first);
      m.qccol2.push_back(t.first.second);
      m.qcval.push_back(t.second);
    }
    if (m.qcval.size() == before) continue;
    if (m.qcstart.empty()) m.qcstart.push_back(0);
    m.qcrow.push_back(r.first);
    m.qcstart.push_back((int)m.qcval.size());
  }
}

static std::map<int, std::map<std::pair<int, int>, double>> trns_qrows_map(const TrnsMatrix &m) {
  std::map<int, std::map<std::pair<int, int>, double>> rows;
  for (size_t k = 0; k < m.qcrow.size(); ++k)
    for (int t = m.qcstart[k]; t < m.qcstart[k + 1]; ++t)
      rows[m.qcrow[k]][{m.qccol1[t], m.qccol2[t]}] += m.qcval[t];
  return rows;
}

/* Terms added to a row's block (a pair once, in either order). */
static void trns_qrow_add(TrnsMatrix &m, int row, int n, const int *col1, const int *col2,
                          const double *value) {
  auto rows = trns_qrows_map(m);
  for (int k = 0; k < n; ++k)
    rows[row][{std::min(col1[k], col2[k]), std::max(col1[k], col2[k])}] += value[k];
  trns_qrows_store(m, rows);
}

static void trns_qobj_changed(TRNSprob p) {
  p->lpstatus = TRNS_LP_UNSTARTED;
  p->mipstatus = TRNS_MIP_NOT_LOADED;
  p->lpsolAvail = p->mipsolAvail = false;
  trns_sync_lp(p);
}

/* The terms a caller gives: arrays present, columns in range, finite
 * coefficients. */
static int trns_check_qterms(TRNSprob p, int n, const int *col1, const int *col2,
                             const double *value) {
  if (n < 0 || (n > 0 && (!col1 || !col2 || !value)))
    return trns_fail(p, TRNS_ERR_ARG, "invalid quadratic terms");
  for (int k = 0; k < n; ++k) {
    if (col1[k] < 0 || col1[k] >= p->m.ncols || col2[k] < 0 || col2[k] >= p->m.ncols)
      return trns_fail(p, TRNS_ERR_INDEX, "quadratic term %d: column out of range", k);
    if (!std::isfinite(value[k]) || std::fabs(value[k]) >= TRNS_INF)
      return trns_fail(p, TRNS_ERR_ARG, "quadratic coefficient out of range");
  }
  return 0;
}

extern "C" TRNS_API int TRNSaddqmatrix(TRNSprob p, int row, int n, const int *col1,
                                       const int *col2, const double *value) {
  TRNS_CHECK(p);
  if (int rc = trns_qobj_target(p, row)) return rc;
  if (int rc = trns_check_qterms(p, n, col1, col2, value)) return rc;
  if (n == 0) return 0;
  if (int rc = trns_revise_allow(p, TRNS_FN_ADDQMATRIX)) return rc;
  return trns_guard(p, [&] {
    if (row >= 0) {
      trns_qrow_add(p->m, row, n, col1, col2, value);
      trns_qobj_changed(p);
      return 0;
    }
    TrnsMatrix &m = p->m;
    std::map<std::pair<int, int>, double> q;
    for (size_t k = 0; k < m.qval.size(); ++k) q[{m.qcol1[k], m.qcol2[k]}] += m.qval[k];
    for (int k = 0; k < n; ++k) {
      int a = std::min(col1[k], col2[k]), b = std::max(col1[k], col2[k]);
      q[{a, b}] += 2.0 * value[k];
    }
    trns_qobj_store(m, q);
    trns_qobj_changed(p);
    return 0;
  });
}

extern "C" TRNS_API int TRNSdelqmatrix(TRNSprob p, int row) {
  TRNS_CHECK(p);
  if (int rc = trns_qobj_target(p, row)) return rc;
  if (row >= 0) {
    auto rows = trns_qrows_map(p->m);
    if (!rows.count(row)) return 0;
    if (int rc = trns_revise_allow(p, TRNS_FN_DELQMATRIX)) return rc;
    return trns_guard(p, [&] {
      rows.erase(row);
      trns_qrows_store(p->m, rows);
      trns_qobj_changed(p);
      return 0;
    });
  }
  if (p->m.qval.empty()) return 0;
  if (int rc = trns_revise_allow(p, TRNS_FN_DELQMATRIX)) return rc;
  return trns_guard(p, [&] {
    p->m.qcol1.clear(); p->m.qcol2.clear(); p->m.qval.clear();
    trns_qobj_changed(p);
    return 0;
  });
}

/* Coefficients of the quadratic objective 1/2 x'Qx set in its loaded
 * form: Q(i,j) (for i != j also Q(j,i)) becomes the value, 0 removes it.
 * A pair given twice takes the last value. */
extern "C" TRNS_API int TRNSchgmqobj(TRNSprob p, int n, const int *col1, const int *col2,
                                     const double *value) {
  TRNS_CHECK(p);
  if (int rc = trns_qobj_target(p, -1)) return rc;
  if (int rc = trns_check_qterms(p, n, col1, col2, value)) return rc;
  if (n == 0) return 0;
  if (int rc = trns_revise_allow(p, TRNS_FN_CHGOBJ)) return rc;
  return trns_guard(p, [&] {
    TrnsMatrix &m = p->m;
    std::map<std::pair<int, int>, double> q;
    for (size_t k = 0; k < m.qval.size(); ++k) q[{m.qcol1[k], m.qcol2[k]}] += m.qval[k];
    for (int k = 0; k < n; ++k) q[{std::min(col1[k], col2[k]), std::max(col1[k], col2[k])}] = value[k];
    trns_qobj_store(m, q);
    trns_qobj_changed(p);
    return 0;
  });
}
