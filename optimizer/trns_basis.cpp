/* trns_basis.cpp: bases in memory and in files. A status is 0 nonbasic
 * at the lower bound, 1 basic, 2 nonbasic at the upper bound, 3
 * superbasic (free); for a row it speaks of the row's activity. Without
 * a solve or a loaded basis the slack basis (rows basic, columns at
 * their lower bound) is reported. Basis files use the MPS basis text:
 * XU/XL pair a basic column with a nonbasic row at its upper/lower
 * bound, UL and LL give nonbasic columns, BS superbasic ones; the reader
 * checks every line and name before it changes anything. */
#include "trns_internal.h"
#include "trns_textio.h"

#include "ClpSimplex.hpp"
#include "CoinFinite.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

// Moves simplex bases between the caller's integer status arrays, the CLP model and a text file.
// Everything that reports a basis takes it from trns_get_basis, and both ways of installing one
// end in trns_set_basis, so the translation to and from CLP's statuses sits in one pair of
// functions. The haveBasis flag, shared with the rest of the problem, decides whether CLP's
// statuses are believed. Loading and reading refuse to run while the problem is being optimised,
// and they finish their checks before the model is touched.
static int trns_from_clp(ClpSimplex::Status s) {
  switch (s) {
    case ClpSimplex::basic: return TRNS_BS_BASIC;
    case ClpSimplex::atUpperBound: return TRNS_BS_UPPER;
    // A fixed variable has equal bounds, so it is reported as being at the lower one.
    case ClpSimplex::atLowerBound: case ClpSimplex::isFixed: return TRNS_BS_LOWER;
    default: return TRNS_BS_SUPER;
  }
}

// A nonbasic status needs a finite bound to rest on. When the bound asked for is infinite the
// other one is taken, and with neither the variable becomes free. A row with no lower bound and an
// upper bound of 10, given status 0, is stored at its upper bound, so it later reads back as 2.
static ClpSimplex::Status trns_to_clp(int s, double lo, double up) {
  bool hasLo = lo > -COIN_DBL_MAX, hasUp = up < COIN_DBL_MAX;
  switch (s) {
    case TRNS_BS_BASIC: return ClpSimplex::basic;
    case TRNS_BS_LOWER:
      return hasLo ? ClpSimplex::atLowerBound : hasUp ? ClpSimplex::atUpperBound
                                                      : ClpSimplex::isFree;
    case TRNS_BS_UPPER:
      return hasUp ? ClpSimplex::atUpperBound : hasLo ? ClpSimplex::atLowerBound
                                                      : ClpSimplex::isFree;
    default: return ClpSimplex::superBasic;
  }
}

static void trns_get_basis(TRNSprob p, std::vector<int> &rs, std::vector<int> &cs) {
  ClpSimplex *lp = p->lp;
  int m = p->m.nrows, n = p->m.ncols;
  rs.assign(m, TRNS_BS_BASIC);
  cs.assign(n, TRNS_BS_LOWER);
  // CLP may still hold statuses after haveBasis was cleared, as TRNSloadlpsol does; they are then
  // ignored and the slack basis filled in above stands.
  if (!p->haveBasis || !lp->statusExists()) return;
  for (int r = 0; r < m; ++r) rs[r] = trns_from_clp(lp->getRowStatus(r));
  for (int j = 0; j < n; ++j) cs[j] = trns_from_clp(lp->getColumnStatus(j));
}

static void trns_set_basis(TRNSprob p, const int *rs, const int *cs) {
  ClpSimplex *lp = p->lp;
  // The status array must exist before the setters below write into it.
  if (!lp->statusExists()) lp->createStatus();
  const double *rlo = lp->rowLower(), *rup = lp->rowUpper();
  const double *clo = lp->columnLower(), *cup = lp->columnUpper();
  double *x = lp->primalColumnSolution();
  for (int r = 0; r < p->m.nrows; ++r)
    lp->setRowStatus(r, trns_to_clp(rs[r], rlo[r], rup[r]));
  for (int j = 0; j < p->m.ncols; ++j) {
    ClpSimplex::Status s = trns_to_clp(cs[j], clo[j], cup[j]);
    lp->setColumnStatus(j, s);
    // A nonbasic column's value is moved onto its bound so that the point agrees with the status.
    // Basic and superbasic columns keep the value they had.
    if (s == ClpSimplex::atLowerBound) x[j] = clo[j];
    if (s == ClpSimplex::atUpperBound) x[j] = cup[j];
  }
  p->haveBasis = true;
}

// The index in the message counts from 0. With n of 0 the array is not read, so it may be null for
// a problem without rows or columns.
static int trns_check_statuses(TRNSprob p, const int *s, int n, const char *what) {
  for (int k = 0; k < n; ++k)
    if (s[k] < 0 || s[k] > 3)
      return trns_fail(p, TRNS_ERR_ARG, "%s %d: invalid basis status %d", what, k, s[k]);
  return 0;
}

extern "C" TRNS_API int TRNSgetbasis(TRNSprob p, int *rstatus, int *cstatus) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  return trns_guard(p, [&] {
    std::vector<int> rs, cs;
    trns_get_basis(p, rs, cs);
    // Either output may be null when the caller wants only the other one.
    if (rstatus && !rs.empty()) memcpy(rstatus, rs.data(), rs.size() * sizeof(int));
    if (cstatus && !cs.empty()) memcpy(cstatus, cs.data(), cs.size() * sizeof(int));
    return 0;
  });
}

extern "C" TRNS_API int TRNSloadbasis(TRNSprob p, const int *rstatus,
                                      const int *cstatus) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  if ((!rstatus && p->m.nrows) || (!cstatus && p->m.ncols))
    return trns_fail(p, TRNS_ERR_ARG, "missing basis statuses");
  // Only the range of each status is checked; the number of basic entries is not compared with the
  // number of rows.
  if (int rc = trns_check_statuses(p, rstatus, p->m.nrows, "row")) return rc;
  if (int rc = trns_check_statuses(p, cstatus, p->m.ncols, "column")) return rc;
  return trns_guard(p, [&] {
    trns_set_basis(p, rstatus, cstatus);
    return 0;
  });
}

/* Positions follow the rows: a basic slack keeps its own row's position,
 * the basic columns take the remaining positions in column order. */
extern "C" TRNS_API int TRNSgetpivotorder(TRNSprob p, int *pivots) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (!pivots && p->m.nrows) return trns_fail(p, TRNS_ERR_ARG, "null pivot array");
  return trns_guard(p, [&] {
    std::vector<int> rs, cs;
    trns_get_basis(p, rs, cs);
    int m = p->m.nrows, spare = 0;
    trns_attr_int(p, 1019, &spare);
    std::vector<int> free;
    for (int r = 0; r < m; ++r) {
      // With three rows of statuses 1, 0, 1 and column 1 basic, rows 0 and 2 give 0 and 2, and
      // position 1 receives 3 + spare + 1. A position for which no basic column is left stays at
      // -1.
      pivots[r] = rs[r] == TRNS_BS_BASIC ? r : -1;
      if (pivots[r] < 0) free.push_back(r);
    }
    size_t k = 0;
    for (int j = 0; j < p->m.ncols && k < free.size(); ++j)
      if (cs[j] == TRNS_BS_BASIC) pivots[free[k++]] = m + spare + j;
    return 0;
  });
}

extern "C" TRNS_API int TRNSwritebasis(TRNSprob p, const char *file,
                                       const char *flags) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  return trns_guard(p, [&] {
    std::string path = trns_default_file(p, file, ".bss");
    std::vector<int> rs, cs;
    trns_get_basis(p, rs, cs);
    char *buf = nullptr;
    size_t len = 0;
    // The text is built in memory first, so a failure while formatting leaves the target file
    // untouched.
    FILE *f = open_memstream(&buf, &len);
    if (!f) return trns_fail(p, TRNS_ERR_FILE, "cannot write '%s': %s", path.c_str(),
                             strerror(errno));
    fprintf(f, "NAME          %s\n", p->name.c_str());
    // This cursor only moves forward, so a nonbasic row is paired with at most one basic column.
    // If row 0 is basic and row 1 is at its upper bound, the first basic column is written as XU
    // with row 1.
    int r = 0;
    for (int j = 0; j < p->m.ncols; ++j) {
      std::string cn = trns_name(p, 2, j);
      if (cs[j] == TRNS_BS_BASIC) {
        while (r < p->m.nrows && rs[r] == TRNS_BS_BASIC) ++r;
        if (r < p->m.nrows) {
          fprintf(f, " %s %s %s\n", rs[r] == TRNS_BS_UPPER ? "XU" : "XL", cn.c_str(),
                  trns_name(p, 1, r).c_str());
          ++r;
        } else {
          fprintf(f, " BS %s\n", cn.c_str());  /* basic beyond a full basis */
        }
      } else if (cs[j] == TRNS_BS_UPPER) {
        // Columns at their lower bound get no line, since the reader starts every column there.
        fprintf(f, " UL %s\n", cn.c_str());
      } else if (cs[j] == TRNS_BS_SUPER) {
        fprintf(f, " SB %s\n", cn.c_str());
      }
    }
    fprintf(f, "ENDATA\n");
    bool bad = ferror(f) != 0;
    // Closing completes buf and len, so they are read only afterwards. The call stands first in
    // the condition so that the stream is closed even after an earlier error.
    bad = fclose(f) != 0 || bad;
    std::string text = buf && !bad ? std::string(buf, len) : std::string();
    free(buf);
    if (bad) return trns_fail(p, TRNS_ERR_FILE, "cannot write '%s'", path.c_str());
    std::string err;
    if (trns_text_write(p, path, text, &err)) return trns_fail(p, TRNS_ERR_FILE, "%s", err.c_str());
    return 0;
  });
}

static int trns_index_of(const std::map<std::string, int> &names, const std::string &s) {
  auto it = names.find(s);
  return it == names.end() ? -1 : it->second;
}

extern "C" TRNS_API int TRNSreadbasis(TRNSprob p, const char *file,
                                      const char *flags) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  return trns_guard(p, [&] {
    std::string path = trns_default_file(p, file, ".bss");
    std::string content, err;
    if (trns_text_read(p, path, &content, &err))
      return trns_fail(p, TRNS_ERR_FILE, "%s", err.c_str());
    // The stream reads directly from content, which must stay unchanged until the stream is
    // closed.
    FILE *f = fmemopen(content.empty() ? (void *)"" : &content[0], content.size(), "r");
    if (!f) return trns_fail(p, TRNS_ERR_FILE, "cannot read '%s': %s", path.c_str(),
                             strerror(errno));
    // Maps keep each name lookup fast on large problems; if a name occurs twice, the later index
    // wins.
    std::map<std::string, int> rown, coln;
    for (int r = 0; r < p->m.nrows; ++r) rown[trns_name(p, 1, r)] = r;
    for (int j = 0; j < p->m.ncols; ++j) coln[trns_name(p, 2, j)] = j;
    // Starting from the slack basis lets the file list only the differences from it.
    std::vector<int> rs(p->m.nrows, TRNS_BS_BASIC), cs(p->m.ncols, TRNS_BS_LOWER);
    char line[4096];
    int lineno = 0, rc = 0;
    bool ended = false;
    while (!rc && !ended && fgets(line, sizeof line, f)) {
      ++lineno;
      std::istringstream in(line);
      std::string code, a, b;
      in >> code >> a >> b;
      if (code.empty() || line[0] == '*') continue;
      // Section words begin in the first character of a line, while basis entries are indented.
      if (line[0] != ' ' && line[0] != '\t') {
        if (code == "ENDATA") ended = true;
        else if (code != "NAME")
          rc = trns_fail(p, TRNS_ERR_FORMAT, "%s:%d: unknown section '%s'", path.c_str(),
                         lineno, code.c_str());
        continue;
      }
      int j = trns_index_of(coln, a);
      if (j < 0) {
        rc = trns_fail(p, TRNS_ERR_FORMAT, "%s:%d: unknown column '%s'", path.c_str(),
                       lineno, a.c_str());
      } else if (code == "XU" || code == "XL") {
        int r = trns_index_of(rown, b);
        if (r < 0)
          rc = trns_fail(p, TRNS_ERR_FORMAT, "%s:%d: unknown row '%s'", path.c_str(),
                         lineno, b.c_str());
        else {
          // The column enters the basis as the row leaves it, so the count of basic entries is
          // kept: three basic rows and one XU line give two rows and one column.
          cs[j] = TRNS_BS_BASIC;
          rs[r] = code == "XU" ? TRNS_BS_UPPER : TRNS_BS_LOWER;
        }
      } else if (code == "UL" || code == "LL" || code == "BS" || code == "SB") {
        cs[j] = code == "UL" ? TRNS_BS_UPPER : code == "LL" ? TRNS_BS_LOWER
                : code == "BS" ? TRNS_BS_BASIC : TRNS_BS_SUPER;
      } else {
        rc = trns_fail(p, TRNS_ERR_FORMAT, "%s:%d: unknown basis code '%s'", path.c_str(),
                       lineno, code.c_str());
      }
    }
    // Closed before the result is looked at, so that an error in a line releases the stream too.
    fclose(f);
    if (rc) return rc;
    // Without this check a file cut off in the middle would be loaded as a shorter but different
    // basis.
    if (!ended)
      return trns_fail(p, TRNS_ERR_FORMAT, "%s: missing ENDATA", path.c_str());
    trns_set_basis(p, rs.data(), cs.data());
    return 0;
  });
}
