/* trns_qobjedit.cpp: the quadratic objective edited as a whole in the
 * triplet form of TRNSgetqrowqmatrixtriplets for row -1 (x'Qx, a pair of
 * different columns given once for both halves, which is half of each
 * loaded coefficient): terms added, or the quadratic objective deleted.
 * Quadratic constraint rows are not edited here. */
#include "trns_ext.h"

#include <cmath>
#include <map>
#include <utility>

static int trns_qobj_target(TRNSprob p, int row) {
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  if (row != -1)
    return trns_fail(p, TRNS_ERR_UNSUPPORTED, "quadratic terms of row %d cannot be edited", row);
  return 0;
}

static void trns_qobj_changed(TRNSprob p) {
  p->lpstatus = TRNS_LP_UNSTARTED;
  p->mipstatus = TRNS_MIP_NOT_LOADED;
  p->lpsolAvail = p->mipsolAvail = false;
  trns_sync_lp(p);
}

extern "C" TRNS_API int TRNSaddqmatrix(TRNSprob p, int row, int n, const int *col1,
                                       const int *col2, const double *value) {
  TRNS_CHECK(p);
  if (int rc = trns_qobj_target(p, row)) return rc;
  if (n < 0 || (n > 0 && (!col1 || !col2 || !value)))
    return trns_fail(p, TRNS_ERR_ARG, "invalid quadratic terms");
  for (int k = 0; k < n; ++k) {
    if (col1[k] < 0 || col1[k] >= p->m.ncols || col2[k] < 0 || col2[k] >= p->m.ncols)
      return trns_fail(p, TRNS_ERR_INDEX, "quadratic term %d: column out of range", k);
    if (!std::isfinite(value[k]) || std::fabs(value[k]) >= TRNS_INF)
      return trns_fail(p, TRNS_ERR_ARG, "quadratic coefficient out of range");
  }
  if (n == 0) return 0;
  if (int rc = trns_revise_allow(p, TRNS_FN_ADDQMATRIX)) return rc;
  return trns_guard(p, [&] {
    TrnsMatrix &m = p->m;
    std::map<std::pair<int, int>, double> q;
    for (size_t k = 0; k < m.qval.size(); ++k) q[{m.qcol1[k], m.qcol2[k]}] += m.qval[k];
    for (int k = 0; k < n; ++k) {
      int a = std::min(col1[k], col2[k]), b = std::max(col1[k], col2[k]);
      q[{a, b}] += 2.0 * value[k];
    }
    m.qcol1.clear(); m.qcol2.clear(); m.qval.clear();
    for (auto &t : q) {
      if (t.second == 0) continue;
      m.qcol1.push_back(t.first.first);
      m.qcol2.push_back(t.first.second);
      m.qval.push_back(t.second);
    }
    trns_qobj_changed(p);
    return 0;
  });
}

extern "C" TRNS_API int TRNSdelqmatrix(TRNSprob p, int row) {
  TRNS_CHECK(p);
  if (int rc = trns_qobj_target(p, row)) return rc;
  if (p->m.qval.empty()) return 0;
  if (int rc = trns_revise_allow(p, TRNS_FN_DELQMATRIX)) return rc;
  return trns_guard(p, [&] {
    p->m.qcol1.clear(); p->m.qcol2.clear(); p->m.qval.clear();
    trns_qobj_changed(p);
    return 0;
  });
}
