/* mps_linear.cpp: the linear sections of the extended MPS file: ROWS,
 * COLUMNS with the formula coefficients and the zero entries, SETS, RHS,
 * QUADOBJ, RANGES, BOUNDS and the QCMATRIX blocks. Names and sizes come
 * from the main optimizer problem, the linear data from w.d (the secondary
 * problem with flag "M"). */
#include "mpsfile.h"
#include "../coef/coef.h"

#include <cmath>
#include <cstring>

// Turns the optimizer's matrix, bounds and integer data, together with the SLP coefficients, into
// MPS text, section by section. slp_mps_linear drives it: sizes, entities, quadratic objective and
// objective row are loaded into the shared mps_writer first, and the section writers then read
// them from there. Formula coefficients are hashed by position before COLUMNS, so that a matrix
// entry replaced by a formula is not written as a number too. The flag MPS_COL_WRITTEN on the
// column records carries from COLUMNS to the zero entries which columns already have a line. A
// nonzero result from an optimizer call ends the writing at once.
#define SLP_C_DEBUGCODE 12310

namespace {

// Column and row records are indexed from 1 here, while the optimizer's indices start at 0, hence
// the many + 1 and - 1 below.
slp_col *cols(mps_writer &w) { return slp_items<slp_col>(w.p, A_COLS); }
slp_row *rows(mps_writer &w) { return slp_items<slp_row>(w.p, A_ROWS); }

// Loads the integer entities and sets in three calls: the counts, then the entity arrays with the
// set starts, then the set members, whose number is known only from the starts. The arrays have a
// spare element, so data() points at real storage even when a count is 0.
int read_entities(mps_writer &w) {
  TSLPprob p = w.p;
  if (int rc = slp_counted_TRNSgetglobal(p, w.d, &w.nent, &w.nsets, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr))
    return rc;
  w.enttype.assign((size_t)w.nent + 1, 0);
  w.entcol.assign((size_t)w.nent + 1, 0);
  w.limit.assign((size_t)w.nent + 1, 0);
  w.settype.assign((size_t)w.nsets + 1, 0);
  w.setstart.assign((size_t)w.nsets + 2, 0);
  if (int rc = slp_counted_TRNSgetglobal(p, w.d, &w.nent, &w.nsets, w.enttype.data(),
                                         w.entcol.data(), w.limit.data(), w.settype.data(),
                                         w.setstart.data(), nullptr, nullptr))
    return rc;
  // The start after the last set is the total member count: with two sets of 3 and 4 members the
  // starts are 0, 3, 7 and members is 7.
  int members = w.nsets ? w.setstart[(size_t)w.nsets] : 0;
  w.setcol.assign((size_t)members + 1, 0);
  w.refval.assign((size_t)members + 1, 0);
  if (w.nsets)
    if (int rc = slp_counted_TRNSgetglobal(p, w.d, &w.nent, &w.nsets, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, w.setcol.data(), w.refval.data()))
      return rc;
  // Maps a 0-based column to its entity, -1 for a column without one; write_bounds finds the type
  // and limit of a column through it.
  w.entof.assign((size_t)w.ncols, -1);
  for (int e = 0; e < w.nent; ++e) {
    int c = w.entcol[(size_t)e];
    if (c >= 0 && c < w.ncols) {
      w.entof[(size_t)c] = e;
      cols(w)[c + 1].flags |= MPS_COL_ENTITY;
    }
  }
  for (int k = 0; k < members; ++k) {
    int c = w.setcol[(size_t)k];
    if (c >= 0 && c < w.ncols) cols(w)[c + 1].flags |= MPS_COL_ENTITY;
  }
  return 0;
}

// Leaves q1 and q2 as 1-based column numbers, sorted by q1 and then q2, since the counted call
// converts and sorts them. The arrays are sized by the expected count nq and cut to the number nz
// really delivered. Without a quadratic objective they are not touched.
int read_qobj(mps_writer &w, int nq) {
  if (nq <= 0 || w.ncols <= 0) return 0;
  std::vector<int> start((size_t)w.ncols + 1);
  w.q1.assign((size_t)nq, 0);
  w.q2.assign((size_t)nq, 0);
  w.qv.assign((size_t)nq, 0);
  int nz = 0;
  if (int rc = slp_counted_TRNSgetmqobj(w.p, w.d, start.data(), w.q1.data(), w.q2.data(),
                                        w.qv.data(), nq, &nz, 1, w.ncols))
    return rc;
  w.q1.resize((size_t)nz);
  w.q2.resize((size_t)nz);
  w.qv.resize((size_t)nz);
  return 0;
}

/* The objective row and name. */
int find_objective(mps_writer &w) {
  TSLPprob p = w.p;
  int len = 0;
  if (int rc = slp_counted_TRNSgetstrattrib(p, w.d, 3003, nullptr, 0, &len)) return rc;
  std::vector<char> b((size_t)len + 1, 0);
  if (int rc = slp_counted_TRNSgetstrattrib(p, w.d, 3003, b.data(), len + 1, &len)) return rc;
  std::string name = b.data();
  // Keeps the name up to its first blank: "COST  X" gives "COST". Without a blank, find returns
  // npos and substr keeps the whole name.
  name = name.substr(0, name.find(' '));
  int k = -1;
  if (!name.empty()) {
    if (slp_ic(p, SLP_C_DEBUGCODE) == 1)
      slp_ts_dprintf(p, "\nSearch for given OBJ %s - find = %d", name.c_str(), 0);
    if (int rc = slp_counted_TRNSgetindex(p, w.o, name.c_str(), &k)) return rc;
  }
  // Reached with k still -1 when no objective name is set; the reserved name is then looked up as
  // a row. If that gives no index either, objrow stays negative and the objective is not a matrix
  // row.
  if (k < 0)
    if (int rc = slp_counted_TRNSgetindex(p, w.o, "__OBJ___", &k)) return rc;
  w.objrow = k;
  if (k >= 0) {
    w.obj = slp_rowname(p, k + 1);
  } else {
    w.obj = "__OBJ___";
    int handle = 0;
    slp_setstring(p, &handle, "__OBJ___");
  }
  if (w.fl.generic) w.obj = "__OBJ___";
  return 0;
}

void trace(mps_writer &w, const std::string &written, const char *own) {
  if (w.fl.trace) slp_ts_dprintf(w.p, "\n%-8.8s  %s", written.c_str(), own);
}

// The row type is settled in steps, where a later one overrides an earlier: the optimizer's type,
// 'E' for status bit 0x100000, then a nonzero dctype of the extended row record. A remaining 'R'
// is written as 'L', and its width follows in RANGES.
int write_rows(mps_writer &w) {
  TSLPprob p = w.p;
  std::vector<char> type((size_t)w.nrows + 1, 'N');
  if (w.nrows)
    if (int rc = slp_counted_TRNSgetrowtype(p, w.d, type.data(), 0, w.nrows - 1)) return rc;
  // An objective that is no matrix row still needs a declaration, because COLUMNS and RHS refer to
  // it by name.
  if (w.objrow < 0) w.put(" N  %s\n", w.obj.c_str());
  for (int r = 0; r < w.nrows; ++r) {
    if (w.row_out(r)) continue;
    const slp_row &sr = rows(w)[r + 1];
    char t = type[(size_t)r];
    if (sr.status & 0x100000) t = 'E';
    if (sr.xrow > 0 && (unsigned)sr.xrow <= p->dims[D_XROWS].used) {
      const slp_xrow &x = slp_items<slp_xrow>(p, A_XROWS)[sr.xrow];
      if (x.dctype) t = (char)x.dctype;
    }
    if (t == 'R') t = 'L';
    std::string n = w.rowname(r + 1);
    char tl[2] = {t, 0};
    w.put(" %1.1s  %s\n", tl, n.c_str());
    trace(w, n, slp_rowname(p, r + 1));
  }
  return 0;
}

/* The coefficient position table: open addressing over a prime number of
 * slots, each holding a coefficient number. */
int build_table(mps_writer &w) {
  TSLPprob p = w.p;
  int n = slp_ncoefs(p);
  w.colfirst.assign((size_t)w.ncols + 2, 0);
  w.rowflag.assign((size_t)w.nrows + 2, 0);
  w.prime = slp_next_odd_prime((unsigned)(2 * n > 3 ? 2 * n : 3));
  w.slots.assign((size_t)w.prime + 1, 0);
  const slp_coef *c = slp_coefs(p);
  for (int k = 1; k <= n; ++k) {
    // Also keeps the indices into colfirst and rowflag in range, as the sizes may be smaller than
    // the SLP problem's own.
    if (!c[k].row || !c[k].col || c[k].col > w.ncols || c[k].row > w.nrows) continue;
    // The lowest coefficient number of the column, where write_formula_coefs begins its scan.
    if (!w.colfirst[(size_t)c[k].col]) w.colfirst[(size_t)c[k].col] = k;
    w.rowflag[(size_t)c[k].row] = 1;
    unsigned key = (unsigned)c[k].col * (unsigned)w.nrows + (unsigned)c[k].row;
    unsigned s = key % w.prime + 1;
    int wraps = 0;
    while (w.slots[s]) {
      if (++s > w.prime) {
        s = 1;
        if (++wraps >= 3) {
          slp_report(p, 12002);
          return SLP_ERR_CHECK;
        }
      }
    }
    w.slots[s] = k;
  }
  return 0;
}

// The two flag arrays answer most negative cases without probing. The key must be computed exactly
// as in build_table; an unsigned overflow then wraps alike in both. The first empty slot ends the
// search, which holds because entries are never removed from the table.
bool has_coef(mps_writer &w, int col1, int row1) {
  if (!w.colfirst[(size_t)col1] || !w.rowflag[(size_t)row1]) return false;
  const slp_coef *c = slp_coefs(w.p);
  unsigned key = (unsigned)col1 * (unsigned)w.nrows + (unsigned)row1;
  unsigned s = key % w.prime + 1;
  for (unsigned steps = 0; steps <= 2 * w.prime; ++steps) {
    int k = w.slots[s];
    if (!k) return false;
    if (c[k].col == col1 && c[k].row == row1) return true;
    if (++s > w.prime) s = 1;
  }
  return false;
}

// Scans from the column's first coefficient to the end of the list and skips those of other
// columns, so the coefficients of a column need not be adjacent. Each formula gets a line of its
// own, after close_line has ended the numeric entries.
int write_formula_coefs(mps_writer &w, int j, const std::string &cn) {
  TSLPprob p = w.p;
  int n = slp_ncoefs(p);
  for (int k = w.colfirst[(size_t)j]; k && k <= n; ++k) {
    const slp_coef c = slp_coefs(p)[k];
    if (c.col != j || !c.row || c.row > w.nrows || (c.flags & SLP_COEF_DELETED)) continue;
    if (w.row_out(c.row - 1)) continue;
    int s = slp_coef_formula_first(p, c.formula);
    if (s < 0) continue;
    double factor = 1;
    std::string rn = w.rowname(c.row);
    w.put("    %-8s  %-8s  =", cn.c_str(), rn.c_str());
    if (int rc = slp_mps_formula_text(w, s, true, &factor)) return rc;
    // A factor other than 1 is written outside the formula, which needs the parentheses: a sum a +
    // b with factor 2.5 becomes ( a + b ) * 2.5.
    if (factor == 1)
      w.put(" %s", w.val.data());
    else
      w.put(" ( %s ) * %s", w.val.data(), w.num(factor).c_str());
    w.put("\n");
    cols(w)[j].flags |= MPS_COL_WRITTEN;
  }
  return 0;
}

// Safe to repeat for one column: the first call sets the written flag and later ones return at
// once. Column numbers outside 1..ncols are ignored.
void zero_entry(mps_writer &w, int col1) {
  if (col1 < 1 || col1 > w.ncols) return;
  slp_col &c = cols(w)[col1];
  if (c.flags & MPS_COL_WRITTEN) return;
  w.put("    %-8s  %-8s  0\n", w.colname(col1).c_str(), w.obj.c_str());
  c.flags |= MPS_COL_WRITTEN;
}

int write_columns(mps_writer &w) {
  TSLPprob p = w.p;
  w.put("COLUMNS\n");
  std::vector<int> start(2), idx((size_t)w.nrows + 1);
  std::vector<double> val((size_t)w.nrows + 1);
  for (int j = 1; j <= w.ncols; ++j) {
    if (w.col_out(j - 1)) continue;
    std::string cn = w.colname(j);
    // Columns with an empty name, or one starting with a skip character, get no entries here;
    // write_zero_entries may still name them.
    if (w.fl.has_skip && (cn.empty() || w.fl.skip.find(cn[0]) != std::string::npos)) continue;
    int nz = 0;
    if (int rc = slp_trns(p, TRNSgetcols(w.d, start.data(), idx.data(), val.data(), w.nrows, &nz,
                                         j - 1, j - 1)))
      return rc;
    double oc = 0;
    if (int rc = slp_counted_TRNSgetobj(p, w.d, &oc, j - 1, j - 1)) return rc;
    trace(w, cn, slp_colname(p, j));
    w.onl = 0;
    if (oc != 0) {
      w.entry(cn.c_str(), w.obj, w.num(oc));
      cols(w)[j].flags |= MPS_COL_WRITTEN;
    }
    for (int k = 0; k < nz; ++k) {
      int r = idx[(size_t)k];
      // The objective's coefficient was already written from TRNSgetobj, so its matrix row is
      // passed over to avoid a second entry.
      if (r == w.objrow || w.row_out(r)) continue;
      // With the flag all set, the numeric value is written even where a formula exists, and the
      // formulas are left out below.
      if (!w.fl.all && has_coef(w, j, r + 1)) continue;
      w.entry(cn.c_str(), w.rowname(r + 1), w.num(val[(size_t)k]));
      cols(w)[j].flags |= MPS_COL_WRITTEN;
    }
    w.close_line();
    if (!w.fl.all)
      if (int rc = write_formula_coefs(w, j, cn)) return rc;
    /* A written column without any entry gets its zero entry here, in its
     * own place: missing from COLUMNS it would be unknown to BOUNDS and
     * the SLP records, and placed after the last column it would come
     * back from reading with another number. */
    zero_entry(w, j);
  }
  return 0;
}

// Covers columns write_columns passed over but later sections may name: those in the quadratic
// objective, in a row's quadratic matrix, or in an entity or set. q1 and q2 count from 1 already,
// the triplets from 0.
int write_zero_entries(mps_writer &w) {
  for (size_t k = 0; k < w.q1.size(); ++k) {
    zero_entry(w, w.q1[k]);
    zero_entry(w, w.q2[k]);
  }
  for (int r = 0; r < w.nrows; ++r) {
    int nz = 0;
    if (int rc = slp_counted_TRNSgetqrowqmatrixtriplets(w.p, w.o, r, &nz, nullptr, nullptr,
                                                        nullptr))
      return rc;
    if (!nz) continue;
    std::vector<int> a((size_t)nz), b((size_t)nz);
    std::vector<double> v((size_t)nz);
    if (slp_counted_TRNSgetqrowqmatrixtriplets(w.p, w.o, r, &nz, a.data(), b.data(), v.data()))
      return 1;
    for (int k = 0; k < nz; ++k) {
      zero_entry(w, a[(size_t)k] + 1);
      zero_entry(w, b[(size_t)k] + 1);
    }
  }
  if (w.nent || w.nsets)
    for (int j = 1; j <= w.ncols; ++j)
      if (cols(w)[j].flags & MPS_COL_ENTITY) zero_entry(w, j);
  return 0;
}

void write_sets(mps_writer &w) {
  if (!w.nsets) return;
  w.put("SETS\n");
  for (int s = 0; s < w.nsets; ++s) {
    char name[32];
    snprintf(name, sizeof name, "SET%d", s + 1);
    w.put(" S%c %s\n", w.settype[(size_t)s], name);
    w.onl = 0;
    for (int k = w.setstart[(size_t)s]; k < w.setstart[(size_t)s + 1]; ++k)
      w.entry(name, w.colname(w.setcol[(size_t)k] + 1), w.num(w.refval[(size_t)k]));
    w.close_line();
  }
}

// Asks for the length first, then fetches the text; an empty name gives the default.
int set_name(mps_writer &w, int attribute, const char *dflt, std::string *out) {
  int len = 0;
  if (int rc = slp_counted_TRNSgetstrattrib(w.p, w.d, attribute, nullptr, 0, &len)) return rc;
  std::vector<char> b((size_t)len + 1, 0);
  if (int rc = slp_counted_TRNSgetstrattrib(w.p, w.d, attribute, b.data(), len + 1, &len))
    return rc;
  *out = b[0] ? b.data() : dflt;
  return 0;
}

int write_rhs(mps_writer &w) {
  std::string set;
  if (int rc = set_name(w, 3004, "RHS00001", &set)) return rc;
  w.put("RHS\n");
  std::vector<double> rhs((size_t)w.nrows + 1, 0);
  if (w.nrows)
    if (int rc = slp_counted_TRNSgetrhs(w.p, w.d, rhs.data(), 0, w.nrows - 1)) return rc;
  w.onl = 0;
  for (int r = 0; r < w.nrows; ++r) {
    if (w.row_out(r) || r == w.objrow) continue;
    double v = rhs[(size_t)r];
    // A NaN compares unequal to 0, so it is written and not taken for a zero.
    if (v != 0 || v != v) w.entry(set.c_str(), w.rowname(r + 1), w.num(v));
  }
  /* attribute 2005 holds the objective's right-hand side (the constant
   * negated), which is the value the RHS entry of the objective takes */
  double objrhs = 0;
  if (int rc = slp_trns(w.p, TRNSgetdblattrib(w.o, 2005, &objrhs))) return rc;
  if (objrhs != 0) w.entry(set.c_str(), w.obj, w.num(objrhs));
  w.close_line();
  return 0;
}

void write_quadobj(mps_writer &w) {
  if (w.q1.empty()) return;
  w.put("QUADOBJ\n");
  for (size_t k = 0; k < w.q1.size(); ++k)
    w.put("    %-8s  %-8s  %12s\n", w.colname(w.q1[k]).c_str(), w.colname(w.q2[k]).c_str(),
          w.num(w.qv[k]).c_str());
}

int write_ranges(mps_writer &w) {
  std::string set;
  if (int rc = set_name(w, 3005, "RANGE001", &set)) return rc;
  if (!w.nrows) return 0;
  std::vector<double> range((size_t)w.nrows);
  std::vector<char> type((size_t)w.nrows + 1);
  if (int rc = slp_counted_TRNSgetrhsrange(w.p, w.d, range.data(), 0, w.nrows - 1)) return rc;
  if (int rc = slp_counted_TRNSgetrowtype(w.p, w.d, type.data(), 0, w.nrows - 1)) return rc;
  bool head = false;
  w.onl = 0;
  for (int r = 0; r < w.nrows; ++r) {
    /* rows left out of ROWS are left out here too, so that every row
     * named in RANGES exists */
    if (w.row_out(r) || r == w.objrow) continue;
    // Same override as in write_rows: a row declared 'E' through the status bit must not get a
    // range.
    char t = rows(w)[r + 1].status & 0x100000 ? 'E' : type[(size_t)r];
    if (t != 'R' || range[(size_t)r] == 1e20) continue;
    if (!head) w.put("RANGES\n");
    head = true;
    w.entry(set.c_str(), w.rowname(r + 1), w.num(range[(size_t)r]));
  }
  w.close_line();
  return 0;
}

// Writes the BOUNDS heading before the first line only, so a problem needing no bound lines has no
// such section. Both members are references, so the writer and the set name must outlive it.
struct bounds_out {
  mps_writer &w;
  const std::string &set;
  bool head = false;
  void line(const char *type, const std::string &col, const std::string *value) {
    if (!head) w.put("BOUNDS\n");
    head = true;
    if (value)
      w.put(" %s %-8s  %-8s  %12s\n", type, set.c_str(), col.c_str(), value->c_str());
    else
      w.put(" %s %-8s  %-8s\n", type, set.c_str(), col.c_str());
  }
  void num(const char *type, const std::string &col, double v) {
    std::string s = w.num(v);
    line(type, col, &s);
  }
};

int write_bounds(mps_writer &w) {
  std::string set;
  if (int rc = set_name(w, 3002, "BOUND001", &set)) return rc;
  bounds_out b{w, set};
  const double inf = 1e20, imax = 2147483647.0;
  for (int j = 1; j <= w.ncols; ++j) {
    if (w.col_out(j - 1)) continue;
    double lb = 0, ub = 0;
    if (int rc = slp_counted_TRNSgetlb(w.p, w.d, &lb, j - 1, j - 1)) return rc;
    if (int rc = slp_counted_TRNSgetub(w.p, w.d, &ub, j - 1, j - 1)) return rc;
    char t = 'C';
    if (w.nent)
      if (int rc = slp_counted_TRNSgetcoltype(w.p, w.d, &t, j - 1, j - 1)) return rc;
    int e = w.entof.empty() ? -1 : w.entof[(size_t)j - 1];
    if (t != 'C' && e >= 0) t = w.enttype[(size_t)e];
    double lim = e >= 0 ? w.limit[(size_t)e] : 0;
    std::string cn = w.colname(j);
    // Tested before the type, so a binary column fixed at 1 is written as FX 1 and not as BV.
    if (lb == ub) {
      b.num("FX", cn, lb);
    } else if (t == 'B') {
      b.line("BV", cn, nullptr);
    } else if (t == 'C') {
      if (lb == -inf && ub == inf) {
        b.line("FR", cn, nullptr);
      } else if (lb == -inf && ub == 0) {
        b.line("MI", cn, nullptr);
      } else if (lb == -inf && ub < inf) {
        // A free lower side with a finite upper bound takes two lines: -infinity..5 gives LO
        // -1.0E20 and UP 5.
        std::string m = "-1.0E20";
        b.line("LO", cn, &m);
        b.num("UP", cn, ub);
      } else if (lb == -inf) {
        /* an upper bound at or above infinity: nothing */
      } else {
        if (lb > -inf && lb != 0) b.num("LO", cn, lb);
        if (ub < inf) b.num("UP", cn, ub);
      }
    } else if (t == 'I') {
      // The bound type also marks the column as integer, so even default bounds need a line. 2..9
      // gives UI 9 and LO 2, 2..infinity gives LI 2, and 0..infinity gives LI 0.
      if (ub < imax) b.num("UI", cn, ub);
      if (lb > -inf && lb != 0) b.num(ub < imax ? "LO" : "LI", cn, lb);
      if (lb == 0 && ub >= imax) b.num("LI", cn, 0);
    } else if (t == 'P') {
      b.num("PI", cn, lim);
      if (ub < imax) b.num("UP", cn, ub);
      if (lb > -inf && lb != 0) b.num("LO", cn, lb);
    } else if (t == 'S' || t == 'R') {
      // The upper bound goes on the SC or SI line and the limit on LO: a semi-continuous column of
      // 0 or 3..6 gives SC 6 and LO 3. A limit of 1 gets no line.
      b.num(t == 'S' ? "SC" : "SI", cn, ub);
      if (lim != 1) b.num("LO", cn, lim);
    }
  }
  return 0;
}

int write_qcmatrix(mps_writer &w) {
  TSLPprob p = w.p;
  for (int r = 0; r < w.nrows; ++r) {
    int nz = 0;
    if (int rc = slp_counted_TRNSgetqrowqmatrixtriplets(p, w.o, r, &nz, nullptr, nullptr,
                                                        nullptr))
      return rc;
    if (!nz) continue;
    std::vector<int> a((size_t)nz + 10), c((size_t)nz + 10);
    std::vector<double> v((size_t)nz + 10);
    if (slp_counted_TRNSgetqrowqmatrixtriplets(p, w.o, r, &nz, a.data(), c.data(), v.data()))
      return 1;
    w.put("QCMATRIX      %s\n", w.rowname(r + 1).c_str());
    for (int k = 0; k < nz; ++k)
      w.put(" %-8s  %-8s  %s\n", w.colname(a[(size_t)k] + 1).c_str(),
            w.colname(c[(size_t)k] + 1).c_str(), w.num(v[(size_t)k]).c_str());
  }
  return 0;
}

}  // namespace

// The order matters beyond the file layout: find_objective must precede write_rows, which needs
// objrow, build_table must precede the has_coef calls in write_columns, and read_entities supplies
// the flags and maps used by the zero entries, SETS and BOUNDS.
int slp_mps_linear(mps_writer &w) {
  TSLPprob p = w.p;
  if (int rc = slp_counted_TRNSgetintattrib(p, w.o, 1018, &w.ncols)) return rc;
  if (int rc = slp_counted_TRNSgetintattrib(p, w.o, 1001, &w.nrows)) return rc;
  // The sizes are capped at the SLP problem's counts, so that indexing the column and row records
  // stays within them.
  if (w.ncols > slp_ncols(p)) w.ncols = slp_ncols(p);
  if (w.nrows > slp_nrows(p)) w.nrows = slp_nrows(p);
  if (int rc = read_entities(w)) return rc;
  // The flags live in the problem's column records and outlast a write; left set, they would
  // suppress zero entries the next time.
  for (int j = 1; j <= w.ncols; ++j) cols(w)[j].flags &= ~MPS_COL_WRITTEN;
  int nq = 0;
  if (int rc = slp_counted_TRNSgetintattrib(p, w.o, 1030, &nq)) return rc;
  if (int rc = read_qobj(w, nq)) return rc;
  if (int rc = find_objective(w)) return rc;
  if (int rc = write_rows(w)) return rc;
  if (int rc = build_table(w)) return rc;
  if (int rc = write_columns(w)) return rc;
  if (int rc = write_zero_entries(w)) return rc;
  write_sets(w);
  if (int rc = write_rhs(w)) return rc;
  write_quadobj(w);
  if (int rc = write_ranges(w)) return rc;
  if (int rc = write_bounds(w)) return rc;
  return write_qcmatrix(w);
}
