/* trns_dirs.cpp: directives, model cuts, delayed rows, secure vectors and
 * fixing the entities at the incumbent. Directives are checked completely
 * before they replace the earlier ones; they stay until the next load.
 * Model cuts and delayed rows are kept (and written to directive files)
 * but stay ordinary rows of the LP: CBC treats them like any other row,
 * so the optimum is that of the full problem. Secure vectors
 * guard rows and columns against presolve, which is invisible here, so
 * they are checked and otherwise change nothing. */
#include "trns_dirs.h"
#include "trns_search.h"

#include <cmath>
#include <cstring>
#include <set>

TrnsDirs &trns_dirs_of(TRNSprob p) {
  if (!p->dirs) p->dirs = new TrnsDirs();
  return *p->dirs;
}

void trns_dirs_drop(TRNSprob p) {
  delete p->dirs;
  p->dirs = nullptr;
}

void trns_dirs_copy(TRNSprob dest, TRNSprob src) {
  trns_dirs_drop(dest);
  if (src->dirs) dest->dirs = new TrnsDirs(*src->dirs);
}

void trns_dirs_replace(TRNSprob p, const TrnsDirs &d) {
  trns_dirs_of(p) = d;
}

bool trns_dirs_valid_entity(const TRNSprob p, int ent) {
  if (ent >= 0) return ent < p->m.ncols;
  return -(long long)ent - 1 < p->m.nsets();
}

static int trns_dirs_ready(TRNSprob p) {
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  return 0;
}

static int trns_check_entries(TRNSprob p, int n, const int *ent, const char *dir,
                              const double *uppc, const double *dnpc) {
  if (n < 0 || (n > 0 && !ent)) return trns_fail(p, TRNS_ERR_ARG, "invalid directive list");
  for (int k = 0; k < n; ++k) {
    if (!trns_dirs_valid_entity(p, ent[k]))
      return trns_fail(p, TRNS_ERR_INDEX, "directive %d: entity %d out of range", k, ent[k]);
    if (dir && dir[k] != 'U' && dir[k] != 'D' && dir[k] != 'N')
      return trns_fail(p, TRNS_ERR_ARG, "directive %d: invalid direction '%c'", k, dir[k]);
    if ((uppc && !std::isfinite(uppc[k])) || (dnpc && !std::isfinite(dnpc[k])))
      return trns_fail(p, TRNS_ERR_ARG, "directive %d: invalid pseudo-cost", k);
  }
  return 0;
}

extern "C" TRNS_API int TRNSloaddirs(TRNSprob p, int n, const int *ent, const int *prio,
                                     const char *dir, const double *uppc,
                                     const double *dnpc) {
  TRNS_CHECK(p);
  if (int rc = trns_dirs_ready(p)) return rc;
  if (int rc = trns_check_entries(p, n, ent, dir, uppc, dnpc)) return rc;
  return trns_guard(p, [&] {
    double pc = trns_dctl(p, TRNS_PSEUDOCOST);
    std::vector<TrnsDirEntry> list;
    for (int k = 0; k < n; ++k)
      list.push_back({ent[k], prio ? prio[k] : TRNS_DIR_DEFAULT_PRIO, dir ? dir[k] : 'N',
                      uppc ? uppc[k] : pc, dnpc ? dnpc[k] : pc});
    trns_dirs_of(p).entries = list;
    return 0;
  });
}

extern "C" TRNS_API int TRNSloadbranchdirs(TRNSprob p, int n, const int *cols,
                                           const int *dirs) {
  TRNS_CHECK(p);
  if (int rc = trns_dirs_ready(p)) return rc;
  if (n < 0 || (n > 0 && !cols)) return trns_fail(p, TRNS_ERR_ARG, "invalid branch list");
  for (int k = 0; k < n; ++k) {
    if (!trns_dirs_valid_entity(p, cols[k]))
      return trns_fail(p, TRNS_ERR_INDEX, "branch %d: entity %d out of range", k, cols[k]);
    if (dirs && (dirs[k] < -1 || dirs[k] > 1))
      return trns_fail(p, TRNS_ERR_ARG, "branch %d: invalid direction %d", k, dirs[k]);
  }
  return trns_guard(p, [&] {
    TrnsDirs &d = trns_dirs_of(p);
    d.branchEnts.assign(cols, cols + n);
    d.branchWays.assign(n, 0);
    if (dirs) d.branchWays.assign(dirs, dirs + n);
    return 0;
  });
}

static void trns_put_entry(const TrnsDirEntry &e, int k, int *ent, int *prio, char *dir,
                           double *uppc, double *dnpc) {
  if (ent) ent[k] = e.ent;
  if (prio) prio[k] = e.prio;
  if (dir) dir[k] = e.dir;
  if (uppc) uppc[k] = e.uppc;
  if (dnpc) dnpc[k] = e.dnpc;
}

extern "C" TRNS_API int TRNSgetdirs(TRNSprob p, int *n, int *ent, int *prio, char *dir,
                                    double *uppc, double *dnpc, int room) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  int count = p->dirs ? (int)p->dirs->entries.size() : 0;
  if (n) *n = count;
  bool wanted = ent || prio || dir || uppc || dnpc;
  if (!wanted) return 0;
  if (room < count)
    return trns_fail(p, TRNS_ERR_ARG, "room for %d directives, %d held", room, count);
  for (int k = 0; k < count; ++k)
    trns_put_entry(p->dirs->entries[k], k, ent, prio, dir, uppc, dnpc);
  return 0;
}

static int trns_check_rows(TRNSprob p, int n, const int *rows, const char *what) {
  if (n < 0 || (n > 0 && !rows)) return trns_fail(p, TRNS_ERR_ARG, "invalid %s list", what);
  for (int k = 0; k < n; ++k)
    if (rows[k] < 0 || rows[k] >= p->m.nrows)
      return trns_fail(p, TRNS_ERR_INDEX, "%s %d: row %d out of range", what, k, rows[k]);
  return 0;
}

/* Distinct rows in the order first given. */
static std::vector<int> trns_distinct(int n, const int *rows) {
  std::vector<int> out;
  std::set<int> seen;
  for (int k = 0; k < n; ++k)
    if (seen.insert(rows[k]).second) out.push_back(rows[k]);
  return out;
}

extern "C" TRNS_API int TRNSloadmodelcuts(TRNSprob p, int n, const int *rows) {
  TRNS_CHECK(p);
  if (int rc = trns_dirs_ready(p)) return rc;
  if (int rc = trns_check_rows(p, n, rows, "model cut")) return rc;
  return trns_guard(p, [&] {
    trns_dirs_of(p).modelcuts = trns_distinct(n, rows);
    return 0;
  });
}

extern "C" TRNS_API int TRNSloaddelayedrows(TRNSprob p, int n, const int *rows) {
  TRNS_CHECK(p);
  if (int rc = trns_dirs_ready(p)) return rc;
  if (int rc = trns_check_rows(p, n, rows, "delayed row")) return rc;
  for (int k = 0; k < n; ++k)
    if (p->m.rowtype[rows[k]] == 'N')
      return trns_fail(p, TRNS_ERR_ARG, "delayed row %d: row %d is free", k, rows[k]);
  return trns_guard(p, [&] {
    trns_dirs_of(p).delayed = trns_distinct(n, rows);
    return 0;
  });
}

extern "C" TRNS_API int TRNSloadsecurevecs(TRNSprob p, int nr, int nc, const int *rows,
                                           const int *cols) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (int rc = trns_check_rows(p, nr, rows, "secure row")) return rc;
  if (nc < 0 || (nc > 0 && !cols)) return trns_fail(p, TRNS_ERR_ARG, "invalid secure column list");
  for (int k = 0; k < nc; ++k)
    if (cols[k] < 0 || cols[k] >= p->m.ncols)
      return trns_fail(p, TRNS_ERR_INDEX, "secure column %d: column %d out of range", k,
                       cols[k]);
  return 0;  /* presolve never removes anything, so every vector is secure */
}

/* The bound an entity column is fixed at: its incumbent value, rounded to
 * an integer for integer-valued types when asked. */
static double trns_fix_value(char type, double v, bool round) {
  if (round && type != 'S') return std::floor(v + 0.5);
  return v;
}

/* The solution the entities are fixed at: the incumbent, or else an
 * accepted start waiting for the next search (TRNSloadmipsol status 0),
 * which is the incumbent that search will begin with. */
static const double *trns_fix_source(TRNSprob p) {
  if (p->mipsolAvail && (int)p->mipx.size() == p->m.ncols) return p->mipx.data();
  return trns_waiting_start(p);
}

extern "C" TRNS_API int TRNSfixglobals(TRNSprob p, int round) {
  TRNS_CHECK(p);
  if (int rc = trns_dirs_ready(p)) return rc;
  const double *x = trns_fix_source(p);
  if (!x) return trns_fail(p, TRNS_ERR_NOSOL, "no MIP solution to fix the entities at");
  std::vector<int> cols;
  std::vector<double> vals;
  const TrnsMatrix &m = p->m;
  for (int j = 0; j < m.ncols; ++j)
    if (m.coltype[j] != 'C') {
      cols.push_back(j);
      vals.push_back(trns_fix_value(m.coltype[j], x[j], round != 0));
    }
  /* Members of a set at zero are fixed there, which settles the set. */
  for (size_t k = 0; k < m.setcol.size(); ++k)
    if (x[m.setcol[k]] == 0 && m.coltype[m.setcol[k]] == 'C') {
      cols.push_back(m.setcol[k]);
      vals.push_back(0);
    }
  std::string types(cols.size(), 'B');
  return TRNSchgbounds(p, (int)cols.size(), cols.data(), types.c_str(), vals.data());
}

/* The same operation under its other name. */
extern "C" TRNS_API int TRNSfixglobal(TRNSprob p, int round) { return TRNSfixglobals(p, round); }
