/* trns_fileops.cpp: what the SLP library's problem writers read of a
 * problem beyond the LP/MIP interface: the quadratic objective column by
 * column, the global entities and sets, the rows with quadratic terms, and
 * the LP objective value set by a solver outside the library. */
#include "trns_ext.h"

/* The quadratic objective of columns first..last in the loaded form (the
 * objective holds half of x'Qx): for column j the entries i >= j of its
 * column of Q, so that every term is listed once. start has one entry per
 * column plus one; null arrays give the count only. */
extern "C" TRNS_API int TRNSgetmqobj(TRNSprob p, int *start, int *colind, double *value,
                                     int size, int *nz, int first, int last) {
  TRNS_CHECK(p);
  const TrnsMatrix &m = p->m;
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (!nz) return trns_fail(p, TRNS_ERR_ARG, "null count pointer");
  if (first < 0 || last >= m.ncols || first > last + 1)
    return trns_fail(p, TRNS_ERR_INDEX, "range %d..%d outside 0..%d", first, last, m.ncols - 1);
  int nc = last - first + 1;
  std::vector<int> cnt((size_t)nc + 1, 0);
  for (size_t k = 0; k < m.qval.size(); ++k)
    if (m.qcol1[k] >= first && m.qcol1[k] <= last) cnt[(size_t)(m.qcol1[k] - first) + 1]++;
  for (int j = 0; j < nc; ++j) cnt[(size_t)j + 1] += cnt[(size_t)j];
  *nz = cnt[(size_t)nc];
  if (!start && !colind && !value) return 0;
  if ((colind || value) && size < *nz)
    return trns_fail(p, TRNS_ERR_ARG, "room for %d of %d entries", size, *nz);
  if (start)
    for (int j = 0; j <= nc; ++j) start[j] = cnt[(size_t)j];
  std::vector<int> pos(cnt.begin(), cnt.end() - 1);
  for (size_t k = 0; k < m.qval.size(); ++k) {
    int j = m.qcol1[k];
    if (j < first || j > last) continue;
    int o = pos[(size_t)(j - first)]++;
    if (colind) colind[o] = m.qcol2[k];
    if (value) value[o] = m.qval[k];
  }
  return 0;
}

/* The global entities (columns of type B I P S R, in column order, with
 * their limits) and the sets ('1' or '2', starts, members, reference
 * values). Any pointer may be null; the counts may be asked alone. */
extern "C" TRNS_API int TRNSgetglobal(TRNSprob p, int *nent, int *nsets, char *enttype,
                                      int *entcol, double *limit, char *settype, int *setstart,
                                      int *setcol, double *refval) {
  TRNS_CHECK(p);
  const TrnsMatrix &m = p->m;
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  int e = 0;
  for (int j = 0; j < (int)m.coltype.size(); ++j) {
    char t = m.coltype[(size_t)j];
    if (t == 'C') continue;
    if (enttype) enttype[e] = t;
    if (entcol) entcol[e] = j;
    if (limit) limit[e] = (size_t)j < m.collimit.size() ? m.collimit[(size_t)j] : 0.0;
    ++e;
  }
  if (nent) *nent = e;
  int s = m.nsets();
  if (nsets) *nsets = s;
  for (int k = 0; k < s; ++k) {
    if (settype) settype[k] = m.settype[(size_t)k];
    if (setstart) setstart[k] = m.setstart[(size_t)k];
  }
  if (setstart) setstart[s] = s ? m.setstart[(size_t)s] : 0;
  int members = s ? m.setstart[(size_t)s] : 0;
  for (int k = 0; k < members; ++k) {
    if (setcol) setcol[k] = m.setcol[(size_t)k];
    if (refval) refval[k] = (size_t)k < m.setref.size() ? m.setref[(size_t)k] : 0.0;
  }
  return 0;
}

/* The rows that have quadratic terms, ascending, each once. */
extern "C" TRNS_API int TRNSgetqrows(TRNSprob p, int *count, int *rows) {
  TRNS_CHECK(p);
  const TrnsMatrix &m = p->m;
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (!count) return trns_fail(p, TRNS_ERR_ARG, "null count pointer");
  std::vector<char> has((size_t)m.nrows, 0);
  for (size_t q = 0; q < m.qcrow.size(); ++q)
    if (m.qcstart[q] < m.qcstart[q + 1] && m.qcrow[q] >= 0 && m.qcrow[q] < m.nrows)
      has[(size_t)m.qcrow[q]] = 1;
  int n = 0;
  for (int r = 0; r < m.nrows; ++r)
    if (has[(size_t)r]) {
      if (rows) rows[n] = r;
      ++n;
    }
  *count = n;
  return 0;
}

/* Double attributes a caller may set: 2001, the LP objective value, and
 * 2003, the objective value, which a solver outside the library reports
 * through them; 2004 the best bound
 * and 2079 the primal-dual integral, which a search run on another
 * problem hands over. */
extern "C" TRNS_API int TRNSsetdblattrib(TRNSprob p, int id, double v) {
  TRNS_CHECK(p);
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  switch (id) {
    case 2001: p->lpobj = v; return 0;
    case 2003: p->mipobj = v; return 0;
    case 2004: p->bestbound = v; return 0;
    case 2079: p->pdIntegral = v; return 0;
    default: return trns_fail(p, TRNS_ERR_ARG, "double attribute %d cannot be set", id);
  }
}
