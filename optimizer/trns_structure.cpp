/* trns_structure.cpp: structural edits of a loaded problem (rows and
 * columns appended or deleted, row types changed), and names read by
 * pointer or looked up. Every edit is checked whole, asked of the change
 * callback, applied to the problem's matrix, and the LP solver is rebuilt
 * from the matrix (the basis is dropped: its size no longer fits). */
#include "trns_ext.h"
#include "trns_cuts.h"
#include "trns_indic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Gate for the calls that change the matrix. They run it before reading p->m, and it returns 0 or
// the error already recorded on the problem, which the caller passes straight on.
static int trns_edit_ready(TRNSprob p) {
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  return 0;
}

// Refuses NaN, infinities and also finite numbers of magnitude TRNS_INF or more. Right-hand sides
// and bounds may be infinite, so they are tested separately and not with this.
static bool trns_num_ok(double v) { return std::isfinite(v) && std::fabs(v) < TRNS_INF; }

/* Rebuilds the column-major matrix from per-column entry lists. */
static void trns_set_columns(TrnsMatrix &m, const std::vector<std::vector<std::pair<int, double>>> &cols) {
  // start gets one entry more than there are columns: column j occupies start[j] up to but not
  // including start[j + 1]. Columns with 2, 0 and 1 entries give 0, 2, 2, 3. The column count
  // itself is left to the caller.
  m.start.assign(1, 0);
  m.index.clear();
  m.value.clear();
  for (const auto &c : cols) {
    for (const auto &e : c) {
      m.index.push_back(e.first);
      m.value.push_back(e.second);
    }
    m.start.push_back((int)m.index.size());
  }
}

static std::vector<std::vector<std::pair<int, double>>> trns_get_columns(const TrnsMatrix &m) {
  // Reads start up to ncols + 1 entries, so it has to run before an edit changes ncols. Separate
  // lists let a row's entries be added to any column without shifting the later columns.
  std::vector<std::vector<std::pair<int, double>>> cols(m.ncols);
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) cols[j].push_back({m.index[k], m.value[k]});
  return cols;
}

/* After an edit: the row copy, results, cuts and the basis refer to the
 * old shape. */
static void trns_after_edit(TRNSprob p, bool renumbered) {
  trns_rows_changed(p);
  trns_cuts_free(p);
  trns_clear_results(p);
  // Only deletions renumber. Appended rows and columns leave the existing indices as they were, so
  // directives and indicators still point at the right ones; after a deletion they would name
  // others and are dropped.
  if (renumbered) {
    trns_dirs_drop(p);
    trns_indic_drop(p);
  }
  // Comes last because the solver is rebuilt from p->m, whose arrays and counts must be final by
  // now.
  trns_sync_lp(p);
}

// Checks n packed lists (rows or columns) holding nz entries together; limit is the size of the
// other dimension, which the indices refer to.
static int trns_check_entries(TRNSprob p, int n, int nz, const int *start, const int *idx,
                              const double *vals, int limit) {
  if (nz < 0 || (n > 0 && !start)) return trns_fail(p, TRNS_ERR_ARG, "missing starts");
  if (nz > 0 && (!idx || !vals)) return trns_fail(p, TRNS_ERR_ARG, "missing coefficients");
  for (int i = 0; i < n; ++i) {
    // The caller gives n starts and no closing one, so the last list ends at nz. With n = 2, nz =
    // 5 and starts 0 and 3, the lists are entries 0..2 and 3..4. A descending start fails as
    // start[i] > e.
    int e = i + 1 < n ? start[i + 1] : nz;
    if (start[i] < 0 || start[i] > e || e > nz)
      return trns_fail(p, TRNS_ERR_ARG, "invalid start %d", start[i]);
  }
  for (int k = 0; k < nz; ++k) {
    if (idx[k] < 0 || idx[k] >= limit)
      return trns_fail(p, TRNS_ERR_INDEX, "index %d out of range", idx[k]);
    if (!trns_num_ok(vals[k])) return trns_fail(p, TRNS_ERR_ARG, "invalid coefficient");
  }
  return 0;
}

extern "C" TRNS_API int TRNSaddrows(TRNSprob p, int n, int nz, const char *type,
                                    const double *rhs, const double *range, const int *start,
                                    const int *cols, const double *vals) {
  TRNS_CHECK(p);
  if (int rc = trns_edit_ready(p)) return rc;
  if (n < 0 || (n > 0 && !type)) return trns_fail(p, TRNS_ERR_ARG, "invalid row list");
  if (int rc = trns_check_entries(p, n, nz, start, cols, vals, p->m.ncols)) return rc;
  for (int i = 0; i < n; ++i) {
    // strchr also matches the terminating zero of its string, so a zero type byte needs the second
    // test.
    if (!strchr("NLGER", type[i]) || !type[i])
      return trns_fail(p, TRNS_ERR_ARG, "invalid row type '%c'", type[i]);
    // Only NaN is refused, since a right-hand side may be infinite; a null rhs means 0 for the new
    // rows.
    if (rhs && std::isnan(rhs[i])) return trns_fail(p, TRNS_ERR_ARG, "invalid right-hand side");
    if (type[i] == 'R' && (!range || !trns_num_ok(range[i])))
      return trns_fail(p, TRNS_ERR_ARG, "range row without a valid range");
  }
  // Asked after the argument checks and before the first change, so the callback is not consulted
  // about invalid input and a refusal leaves the problem as it was.
  if (int rc = trns_revise_allow(p, TRNS_FN_ADDROWS)) return rc;
  return trns_guard(p, [&] {
    TrnsMatrix &m = p->m;
    auto c = trns_get_columns(m);
    // New rows are numbered from the old row count: with 3 rows present, two new ones become 3 and
    // 4. The input is packed by row and the matrix by column, so each coefficient goes to the end
    // of its column's list.
    int first = m.nrows;
    for (int i = 0; i < n; ++i) {
      m.rowtype.push_back(type[i]);
      m.rhs.push_back(rhs ? rhs[i] : 0.0);
      // The sign of a range is dropped, so -4 is stored as 4; rows of other types store 0 and
      // their range argument is not read.
      m.range.push_back(type[i] == 'R' ? std::fabs(range[i]) : 0.0);
      int e = i + 1 < n ? start[i + 1] : nz;
      for (int k = start[i]; k < e; ++k) c[cols[k]].push_back({first + i, vals[k]});
    }
    m.nrows += n;
    // An empty list means that no row has a stored name and stays empty. Otherwise it must match
    // nrows, and the new rows get empty strings, which count as unnamed.
    if (!m.rownames.empty()) m.rownames.resize(m.nrows);
    trns_set_columns(m, c);
    trns_after_edit(p, false);
    // Called once the matrix and solver have the new shape; its result becomes the result of the
    // whole call.
    return trns_revise_added(p, true, n);
  });
}

extern "C" TRNS_API int TRNSaddcols(TRNSprob p, int n, int nz, const double *obj,
                                    const int *start, const int *rows, const double *vals,
                                    const double *lb, const double *ub) {
  TRNS_CHECK(p);
  if (int rc = trns_edit_ready(p)) return rc;
  if (n < 0) return trns_fail(p, TRNS_ERR_ARG, "invalid column list");
  if (int rc = trns_check_entries(p, n, nz, start, rows, vals, p->m.nrows)) return rc;
  for (int i = 0; i < n; ++i) {
    // Missing bounds default to 0 and TRNS_INF. A lower bound of minus infinity and an upper bound
    // of plus infinity pass; the opposite infinities and NaN do not.
    double l = lb ? lb[i] : 0.0, u = ub ? ub[i] : TRNS_INF;
    if ((obj && !trns_num_ok(obj[i])) || std::isnan(l) || std::isnan(u) || l >= TRNS_INF ||
        u <= -TRNS_INF)
      return trns_fail(p, TRNS_ERR_ARG, "column %d: invalid cost or bound", i);
  }
  if (int rc = trns_revise_allow(p, TRNS_FN_ADDCOLS)) return rc;
  return trns_guard(p, [&] {
    TrnsMatrix &m = p->m;
    auto c = trns_get_columns(m);
    for (int i = 0; i < n; ++i) {
      std::vector<std::pair<int, double>> col;
      int e = i + 1 < n ? start[i + 1] : nz;
      for (int k = start[i]; k < e; ++k) col.push_back({rows[k], vals[k]});
      // The input is already packed by column, so each new column is simply one more list after
      // the existing ones.
      c.push_back(col);
      m.obj.push_back(obj ? obj[i] : 0.0);
      m.lb.push_back(lb ? lb[i] : 0.0);
      m.ub.push_back(ub ? ub[i] : TRNS_INF);
      m.coltype.push_back('C');
      m.collimit.push_back(0.0);
    }
    m.ncols += n;
    if (!m.colnames.empty()) m.colnames.resize(m.ncols);
    trns_set_columns(m, c);
    trns_after_edit(p, false);
    return trns_revise_added(p, false, n);
  });
}

/* The sorted distinct list of n indices below limit, or an error. */
static int trns_index_set(TRNSprob p, int n, const int *idx, int limit, std::vector<int> *out) {
  if (n < 0 || (n > 0 && !idx)) return trns_fail(p, TRNS_ERR_ARG, "invalid index list");
  for (int k = 0; k < n; ++k)
    if (idx[k] < 0 || idx[k] >= limit)
      return trns_fail(p, TRNS_ERR_INDEX, "index %d out of range", idx[k]);
  out->assign(idx, idx + n);
  std::sort(out->begin(), out->end());
  // unique only removes neighbours, hence the sort before it. Callers subtract the size of this
  // list from the row or column count, so a repeated index must count once: 5, 2, 5 becomes 2, 5.
  out->erase(std::unique(out->begin(), out->end()), out->end());
  return 0;
}

/* New numbers after deleting the sorted list gone from 0..n-1; -1 for gone. */
static std::vector<int> trns_renumber(int n, const std::vector<int> &gone) {
  // Zero marks an index still to be numbered. Each entry is tested before it is overwritten, so
  // the first survivor's new number 0 causes no confusion. For n = 5 with 1 and 3 gone the result
  // is 0, -1, 1, -1, 2.
  std::vector<int> map(n, 0);
  for (int g : gone) map[g] = -1;
  int next = 0;
  for (int i = 0; i < n; ++i)
    if (map[i] == 0) map[i] = next++;
  return map;
}

template <class T> static void trns_keep(std::vector<T> &v, const std::vector<int> &map) {
  // An empty list, such as names never given, stays empty; otherwise the survivors keep their
  // order, which matches the numbers in map.
  if (v.empty()) return;
  std::vector<T> out;
  for (size_t i = 0; i < v.size() && i < map.size(); ++i)
    if (map[i] >= 0) out.push_back(v[i]);
  v.swap(out);
}

extern "C" TRNS_API int TRNSdelrows(TRNSprob p, int n, const int *rows) {
  TRNS_CHECK(p);
  if (int rc = trns_edit_ready(p)) return rc;
  std::vector<int> gone;
  if (int rc = trns_index_set(p, n, rows, p->m.nrows, &gone)) return rc;
  if (!p->m.qcrow.empty())
    return trns_fail(p, TRNS_ERR_UNSUPPORTED, "rows cannot be deleted from a problem with quadratic constraints");
  if (int rc = trns_revise_allow(p, TRNS_FN_DELROWS)) return rc;
  // Gets the old row numbers, sorted and distinct, while the rows still exist.
  if (int rc = trns_revise_deleting(p, true, gone)) return rc;
  return trns_guard(p, [&] {
    TrnsMatrix &m = p->m;
    std::vector<int> map = trns_renumber(m.nrows, gone);
    auto c = trns_get_columns(m);
    for (auto &col : c) {
      std::vector<std::pair<int, double>> kept;
      // Entries of deleted rows vanish and the rest take their row's new number. If row 1 of 3
      // goes, an entry in row 2 moves to row 1.
      for (auto &e : col)
        if (map[e.first] >= 0) kept.push_back({map[e.first], e.second});
      col.swap(kept);
    }
    trns_keep(m.rowtype, map);
    trns_keep(m.rhs, map);
    trns_keep(m.range, map);
    trns_keep(m.rownames, map);
    m.nrows -= (int)gone.size();
    trns_set_columns(m, c);
    trns_after_edit(p, true);
    return 0;
  });
}

extern "C" TRNS_API int TRNSdelcols(TRNSprob p, int n, const int *cols) {
  TRNS_CHECK(p);
  if (int rc = trns_edit_ready(p)) return rc;
  std::vector<int> gone;
  if (int rc = trns_index_set(p, n, cols, p->m.ncols, &gone)) return rc;
  if (!p->m.qcrow.empty())
    return trns_fail(p, TRNS_ERR_UNSUPPORTED, "columns cannot be deleted from a problem with quadratic constraints");
  std::vector<int> map = trns_renumber(p->m.ncols, gone);
  // Refusing columns that belong to a set guarantees that the renumbering of setcol further down
  // never stores -1.
  for (int j : p->m.setcol)
    if (map[j] < 0) return trns_fail(p, TRNS_ERR_UNSUPPORTED, "column %d is in a set", j);
  if (int rc = trns_revise_allow(p, TRNS_FN_DELCOLS)) return rc;
  if (int rc = trns_revise_deleting(p, false, gone)) return rc;
  return trns_guard(p, [&] {
    TrnsMatrix &m = p->m;
    auto c = trns_get_columns(m);
    // Drops the deleted columns' whole entry lists; the row indices inside the others stay valid
    // because no row changes.
    trns_keep(c, map);
    trns_keep(m.obj, map);
    trns_keep(m.lb, map);
    trns_keep(m.ub, map);
    trns_keep(m.coltype, map);
    trns_keep(m.collimit, map);
    trns_keep(m.colnames, map);
    std::vector<int> q1, q2;
    std::vector<double> qv;
    // A quadratic term survives only if both its columns do. Renumbering preserves order, so a
    // pair with qcol1 <= qcol2 remains so.
    for (size_t k = 0; k < m.qval.size(); ++k)
      if (map[m.qcol1[k]] >= 0 && map[m.qcol2[k]] >= 0) {
        q1.push_back(map[m.qcol1[k]]);
        q2.push_back(map[m.qcol2[k]]);
        qv.push_back(m.qval[k]);
      }
    m.qcol1.swap(q1);
    m.qcol2.swap(q2);
    m.qval.swap(qv);
    for (int &j : m.setcol) j = map[j];
    m.ncols -= (int)gone.size();
    trns_set_columns(m, c);
    trns_after_edit(p, true);
    return 0;
  });
}

extern "C" TRNS_API int TRNSchgrowtype(TRNSprob p, int n, const int *rows, const char *type) {
  TRNS_CHECK(p);
  if (int rc = trns_edit_ready(p)) return rc;
  if (n < 0 || (n > 0 && (!rows || !type))) return trns_fail(p, TRNS_ERR_ARG, "invalid row list");
  // The whole list is checked before any type is written, so an error in a later element changes
  // nothing.
  for (int k = 0; k < n; ++k) {
    if (rows[k] < 0 || rows[k] >= p->m.nrows)
      return trns_fail(p, TRNS_ERR_INDEX, "row %d out of range", rows[k]);
    if (!type[k] || !strchr("NLGER", type[k]))
      return trns_fail(p, TRNS_ERR_ARG, "invalid row type '%c'", type[k]);
  }
  if (int rc = trns_revise_allow(p, TRNS_FN_CHGROWTYPE)) return rc;
  return trns_guard(p, [&] {
    /* a row's range is kept, so that a range row switched off (N) and on
     * again gets it back */
    for (int k = 0; k < n; ++k) p->m.rowtype[rows[k]] = type[k];
    // No index moves here, so directives and indicator rows are kept; only the results are cleared
    // and the solver brought up to date.
    trns_clear_results(p);
    trns_sync_lp(p);
    return 0;
  });
}

// count receives the number of rows, columns or sets, not the length of the name list, which may
// be shorter or empty. An unknown type gives null and leaves count alone.
static const std::vector<std::string> *trns_names_of(TRNSprob p, int type, int *count) {
  switch (type) {
    case 1: *count = p->m.nrows; return &p->m.rownames;
    case 2: *count = p->m.ncols; return &p->m.colnames;
    case 3: *count = p->m.nsets(); return &p->m.setnames;
    default: return nullptr;
  }
}

extern "C" TRNS_API int TRNSgetnamepointer(TRNSprob p, int type, const char **name, int index) {
  TRNS_CHECK(p);
  if (!name) return trns_fail(p, TRNS_ERR_ARG, "null result pointer");
  *name = nullptr;
  int count = 0;
  if (!trns_names_of(p, type, &count)) return trns_fail(p, TRNS_ERR_ARG, "invalid name type %d", type);
  if (index < 0 || index >= count)
    return trns_fail(p, TRNS_ERR_INDEX, "name index %d outside 0..%d", index, count - 1);
  return trns_guard(p, [&] {
    std::vector<std::string> &v =
        type == 1 ? p->m.rownames : type == 2 ? p->m.colnames : p->m.setnames;
    /* Unnamed entries get their default name stored, so that the pointer
     * stays valid like a given name's. */
    if ((int)v.size() < count) v.resize(count);
    // The pointer handed out refers to the string inside the problem's list, so an edit that later
    // resizes or compacts that list can invalidate it.
    if (v[index].empty()) v[index] = trns_name(p, type, index);
    *name = v[index].c_str();
    return 0;
  });
}

extern "C" TRNS_API int TRNSgetindex(TRNSprob p, int type, const char *name, int *index) {
  TRNS_CHECK(p);
  if (!name || !index) return trns_fail(p, TRNS_ERR_ARG, "null argument");
  *index = -1;
  int count = 0;
  if (!trns_names_of(p, type, &count)) return trns_fail(p, TRNS_ERR_ARG, "invalid name type %d", type);
  return trns_guard(p, [&] {
    // Compares through trns_name, not the stored list, so entries without a stored name can be
    // found too. The first match wins; if there is none, the call still returns 0 and the index
    // stays -1.
    for (int k = 0; k < count; ++k)
      if (trns_name(p, type, k) == name) {
        *index = k;
        break;
      }
    return 0;
  });
}
