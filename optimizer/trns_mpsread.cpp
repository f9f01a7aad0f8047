/* trns_mpsread.cpp: the MPS reader, with the sections NAME, OBJSENSE,
 * ROWS, COLUMNS (with integer markers), RHS, RANGES, BOUNDS (with the
 * bound types SC, SI for a semi-continuous integer and PI for a partial
 * integer with its limit), SOS,
 * QUADOBJ/QMATRIX, QCMATRIX blocks of quadratic rows and ENDATA. Free
 * format splits a line into blank-separated fields (names hold no
 * blanks); fixed format takes the fields at their columns
 * (trns_mpsfixed.cpp), so names may hold blanks. Control MPSFORMAT picks
 * one, or by default free format first and fixed format when the text is
 * not free format; of two failed reads the one that got further reports
 * its fault. Every
 * field is checked; the first fault ends the read with its line number,
 * and nothing of the problem is replaced. Integer columns between markers
 * without an upper bound get the upper bound 1, as is traditional.
 *
 * For the SLP library the reader also takes formula coefficients (a
 * COLUMNS line whose value field is "=", the rest of the line being the
 * formula), an SLPDATA section and SETS as another name of SOS; formula
 * lines and SLPDATA records go to the callbacks of TrnsMpsHooks and are
 * an error of the file when no callback is registered. */
#include "trns_internal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

namespace {

struct MpsColumn {
  std::vector<int> rows;
  std::vector<double> vals;
  bool integer = false;
  bool ubSet = false;
  bool semicont = false;
  bool partint = false;  /* PI: integer below the limit */
  double pilimit = 0;
};

struct MpsReader {
  TrnsMatrix *m;
  std::string *err;
  int lineno = 0;
  int objrow = -1;
  std::vector<std::string> rownames;
  std::vector<char> rowtype;
  std::unordered_map<std::string, int> rowidx, colidx;
  std::vector<std::string> colnames;
  int lastCol = -1;  /* the column colOf found last */
  std::vector<MpsColumn> cols;
  std::vector<double> rhs, range;
  std::vector<bool> hasRange;
  std::vector<double> lb, ub;
  std::map<std::pair<int, int>, double> qterms;
  std::map<std::pair<int, int>, int> qorder;  /* 1 i<j seen, 2 j>i seen */
  /* QCMATRIX blocks: the quadratic terms of each row, and the row whose
   * block is being read (-1 none) */
  std::map<int, std::map<std::pair<int, int>, double>> qcterms;
  std::map<int, std::map<std::pair<int, int>, int>> qcorder;
  int qcrow = -1;
  bool inMarker = false;
  std::vector<char> settype;
  std::vector<std::string> setnames;
  std::vector<std::vector<std::pair<int, double>>> sets;
  const TrnsMpsHooks *hooks = nullptr;
  bool fixed = false;  /* fields at their columns */

  int fail(const char *fmt, const std::string &a = std::string()) {
    char buf[300];
    snprintf(buf, sizeof buf, fmt, a.c_str());
    *err = "line " + std::to_string(lineno) + ": " + buf;
    return TRNS_ERR_FORMAT;
  }
};

/* "0x" and 1 to 16 hexadecimal digits, after an optional sign: the bits of
 * the double, high word first, as the exact-bits writers write numbers. */
bool bits_number(const std::string &s, double *v) {
  size_t i = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (s.size() < i + 3 || s.size() > i + 18 || s[i] != '0' || (s[i + 1] != 'x' && s[i + 1] != 'X'))
    return false;
  uint64_t bits = 0;
  for (size_t k = i + 2; k < s.size(); ++k) {
    unsigned char c = (unsigned char)s[k];
    if (!isxdigit(c)) return false;
    bits = bits << 4 | (uint64_t)(isdigit(c) ? c - '0' : (c | 32) - 'a' + 10);
  }
  double d;
  memcpy(&d, &bits, sizeof d);
  *v = s[0] == '-' ? -d : d;
  return true;
}

bool trns_number(const std::string &s, double *v) {
  if (s.empty()) return false;
  double bits;
  if (bits_number(s, &bits)) {
    if (std::isnan(bits)) return false;
    if (bits >= 1e30) bits = TRNS_INF;
    if (bits <= -1e30) bits = -TRNS_INF;
    *v = bits;
    return true;
  }
  char *end;
  errno = 0;
  double d = strtod(s.c_str(), &end);
  if (*end || std::isnan(d)) return false;
  if (d >= 1e30) d = TRNS_INF;
  if (d <= -1e30) d = -TRNS_INF;
  *v = d;
  return true;
}

int rowOf(MpsReader &r, const std::string &name) {
  auto it = r.rowidx.find(name);
  return it == r.rowidx.end() ? -2 : it->second;
}

/* Names come mostly in the columns' order (a column's COLUMNS lines one
 * after the other, BOUNDS lines column by column): the column last found
 * and the one after it are compared before the table is asked. Names are
 * unique, so the answer is the table's. */
int colOf(MpsReader &r, const std::string &name) {
  int n = (int)r.colnames.size();
  for (int k = r.lastCol; k <= r.lastCol + 1; ++k)
    if (k >= 0 && k < n && r.colnames[(size_t)k] == name) return r.lastCol = k;
  auto it = r.colidx.find(name);
  if (it == r.colidx.end()) return -1;
  return r.lastCol = it->second;
}

int doRows(MpsReader &r, const std::vector<std::string> &f) {
  if (f.size() != 2) return r.fail("ROWS line needs a type and a name");
  char t = f[0].size() == 1 ? f[0][0] : 0;
  if (t != 'N' && t != 'E' && t != 'L' && t != 'G') return r.fail("invalid row type '%s'", f[0]);
  if (r.rowidx.count(f[1])) return r.fail("duplicate row '%s'", f[1]);
  if (t == 'N' && r.objrow < 0) {
    r.rowidx[f[1]] = -1;  /* the first free row is the objective */
    r.objrow = 0;
    return 0;
  }
  r.rowidx[f[1]] = (int)r.rownames.size();
  r.rownames.push_back(f[1]);
  r.rowtype.push_back(t);
  return 0;
}

int doColumns(MpsReader &r, const std::vector<std::string> &f) {
  if (f.size() == 3 && f[1] == "'MARKER'") {
    if (f[2] == "'INTORG'") r.inMarker = true;
    else if (f[2] == "'INTEND'") r.inMarker = false;
    else return r.fail("unknown marker '%s'", f[2]);
    return 0;
  }
  if (f.size() != 3 && f.size() != 5) return r.fail("COLUMNS line needs 3 or 5 fields");
  int c = colOf(r, f[0]);
  if (c < 0) {
    c = (int)r.colnames.size();
    r.colidx[f[0]] = c;
    r.colnames.push_back(f[0]);
    r.cols.emplace_back();
    r.cols.back().integer = r.inMarker;
  } else if (c != (int)r.colnames.size() - 1) {
    return r.fail("column '%s' is not contiguous", f[0]);
  }
  for (size_t k = 1; k + 1 < f.size(); k += 2) {
    int row = rowOf(r, f[k]);
    double v;
    if (row == -2) return r.fail("unknown row '%s'", f[k]);
    if (!trns_number(f[k + 1], &v) || std::fabs(v) >= TRNS_INF)
      return r.fail("invalid coefficient '%s'", f[k + 1]);
    if (row == -1) {
      r.cols[c].rows.push_back(-1);
      r.cols[c].vals.push_back(v);
    } else {
      r.cols[c].rows.push_back(row);
      r.cols[c].vals.push_back(v);
    }
  }
  return 0;
}

/* RHS and RANGES: an optional set name, then pairs of row and value. */
int doRhsRanges(MpsReader &r, const std::vector<std::string> &f, bool ranges) {
  size_t b = f.size() % 2 == 1 ? 1 : 0;
  if (f.size() < 2 || f.size() > 5) return r.fail("RHS or RANGES line needs 2 to 5 fields");
  for (size_t k = b; k + 1 < f.size(); k += 2) {
    int row = rowOf(r, f[k]);
    double v;
    if (row == -2) return r.fail("unknown row '%s'", f[k]);
    if (!trns_number(f[k + 1], &v)) return r.fail("invalid value '%s'", f[k + 1]);
    if (ranges) {
      if (row == -1) return r.fail("range on the objective row");
      r.range[row] = v;
      r.hasRange[row] = true;
    } else if (row == -1) {
      r.m->objrhs = v;
    } else {
      r.rhs[row] = v;
    }
  }
  return 0;
}

enum BoundValue { kNeedsValue, kOptValue, kNoValue, kBadType };

BoundValue boundValueOf(const std::string &t) {
  if (t == "UP" || t == "LO" || t == "FX" || t == "LI" || t == "UI" || t == "PI")
    return kNeedsValue;
  if (t == "SC" || t == "SI" || t == "BV") return kOptValue;
  if (t == "FR" || t == "MI" || t == "PL") return kNoValue;
  return kBadType;
}

/* One bound of type t on the column named col (v when hasValue). */
int applyBound(MpsReader &r, const std::string &t, const std::string &col, bool hasValue,
               double v) {
  if (boundValueOf(t) == kNeedsValue && !hasValue) return r.fail("bound '%s' needs a value", t);
  int c = colOf(r, col);
  if (c < 0) return r.fail("unknown column '%s'", col);
  if (t == "UP" || t == "UI") {
    r.ub[c] = v;
    r.cols[c].ubSet = true;
    if (v < 0 && r.lb[c] == 0) r.lb[c] = -TRNS_INF;
    if (t == "UI") r.cols[c].integer = true;
  } else if (t == "LO" || t == "LI") {
    r.lb[c] = v;
    if (t == "LI") r.cols[c].integer = true;
  } else if (t == "FX") {
    r.lb[c] = r.ub[c] = v;
    r.cols[c].ubSet = true;
  } else if (t == "FR") {
    r.lb[c] = -TRNS_INF;
    r.ub[c] = TRNS_INF;
    r.cols[c].ubSet = true;
  } else if (t == "MI") {
    r.lb[c] = -TRNS_INF;
  } else if (t == "PL") {
    r.ub[c] = TRNS_INF;
    r.cols[c].ubSet = true;
  } else if (t == "BV") {
    r.lb[c] = 0;
    r.ub[c] = 1;
    r.cols[c].ubSet = true;
    r.cols[c].integer = true;
  } else if (t == "SC" || t == "SI") {
    r.ub[c] = hasValue ? v : TRNS_INF;
    r.cols[c].ubSet = true;
    r.cols[c].semicont = true;
    if (t == "SI") r.cols[c].integer = true;
  } else if (t == "PI") {
    r.cols[c].partint = true;
    r.cols[c].pilimit = v;
  }
  return 0;
}

/* A free-format BOUNDS line: type, an optional set name, the column and
 * the value where the type takes one. */
int doBounds(MpsReader &r, const std::vector<std::string> &f) {
  if (f.size() < 2 || f.size() > 4) return r.fail("BOUNDS line needs 2 to 4 fields");
  BoundValue kind = boundValueOf(f[0]);
  if (kind == kBadType) return r.fail("invalid bound type '%s'", f[0]);
  double v = 0;
  bool hasValue = f.size() >= 3 && trns_number(f.back(), &v) && kind != kNoValue;
  size_t nameAt = f.size() - (hasValue ? 2 : 1);
  if (nameAt < 1 || nameAt > 2) return r.fail("malformed BOUNDS line");
  return applyBound(r, f[0], f[nameAt], hasValue, v);
}

/* A fixed-format BOUNDS line: the fields say which text is the column and
 * which the value, so a column may be named like a number. */
int doFixedBounds(MpsReader &r, const std::string fld[6]) {
  BoundValue kind = boundValueOf(fld[0]);
  if (kind == kBadType) return r.fail("invalid bound type '%s'", fld[0]);
  if (!fld[4].empty() || !fld[5].empty()) return r.fail("BOUNDS line with fields 5 and 6");
  double v = 0;
  bool hasValue = !fld[3].empty() && kind != kNoValue;
  if (hasValue && !trns_number(fld[3], &v)) return r.fail("invalid value '%s'", fld[3]);
  return applyBound(r, fld[0], fld[2], hasValue, v);
}

int doQuad(MpsReader &r, const std::vector<std::string> &f,
           std::map<std::pair<int, int>, double> &terms,
           std::map<std::pair<int, int>, int> &orders) {
  if (f.size() != 3) return r.fail("quadratic line needs 3 fields");
  int i = colOf(r, f[0]), j = colOf(r, f[1]);
  double v;
  if (i < 0) return r.fail("unknown column '%s'", f[0]);
  if (j < 0) return r.fail("unknown column '%s'", f[1]);
  if (!trns_number(f[2], &v) || std::fabs(v) >= TRNS_INF)
    return r.fail("invalid coefficient '%s'", f[2]);
  std::pair<int, int> key(std::min(i, j), std::max(i, j));
  int order = i <= j ? 1 : 2, other = 3 - order;
  /* A full listing gives each off-diagonal pair in both orders: the
   * mirror of a pair already seen adds nothing. */
  int &seen = orders[key];
  if (i != j && (seen & other)) {
    seen &= ~other;
    return 0;
  }
  if (i != j) seen |= order;
  terms[key] += v;
  return 0;
}

int doSos(MpsReader &r, const std::vector<std::string> &f) {
  if ((f[0] == "S1" || f[0] == "S2") && f.size() >= 2) {
    r.settype.push_back(f[0][1]);
    r.setnames.push_back(f.size() >= 3 ? f[2] : f[1]);
    r.sets.emplace_back();
    return 0;
  }
  if (r.sets.empty()) return r.fail("SOS member before any set");
  if (f.size() < 2 || f.size() > 3) return r.fail("SOS member line needs 2 or 3 fields");
  const std::string &cn = f[f.size() - 2];
  size_t colon = cn.find(':');
  int c = colOf(r, cn.substr(0, colon));
  double w;
  if (c < 0) return r.fail("unknown column '%s'", cn);
  if (!trns_number(f.back(), &w)) return r.fail("invalid weight '%s'", f.back());
  r.sets.back().push_back({c, w});
  return 0;
}

void splitFields(const char *b, const char *e, std::vector<std::string> *f) {
  f->clear();
  while (b < e) {
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    const char *s = b;
    while (b < e && *b != ' ' && *b != '\t') ++b;
    if (b > s) f->emplace_back(s, b);
  }
}

/* The text of a line after its first n fields, blanks skipped; null when
 * nothing follows. */
const char *restAfter(const char *b, const char *e, size_t n, std::string *out) {
  for (size_t k = 0; k < n; ++k) {
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    while (b < e && *b != ' ' && *b != '\t') ++b;
  }
  while (b < e && (*b == ' ' || *b == '\t')) ++b;
  if (b >= e) return nullptr;
  out->assign(b, e);
  return out->c_str();
}

/* A column met first in the current COLUMNS line (new, or the last one). */
int columnOf(MpsReader &r, const std::string &name, int *c) {
  *c = colOf(r, name);
  if (*c < 0) {
    *c = (int)r.colnames.size();
    r.colidx[name] = *c;
    r.colnames.push_back(name);
    r.cols.emplace_back();
    r.cols.back().integer = r.inMarker;
  } else if (*c != (int)r.colnames.size() - 1) {
    return r.fail("column '%s' is not contiguous", name);
  }
  return 0;
}

/* "    column  row  = formula": handed to the formula callback. */
int doFormula(MpsReader &r, const std::vector<std::string> &f, const char *b, const char *e) {
  if (!r.hooks || !r.hooks->formula)
    return r.fail("formula coefficient of column '%s' needs the SLP reader", f[0]);
  int c, row = rowOf(r, f[1]);
  if (int rc = columnOf(r, f[0], &c)) return rc;
  if (row == -2) return r.fail("unknown row '%s'", f[1]);
  std::string text;
  int status = 0;
  const char *t = restAfter(b, e, 3, &text);
  r.hooks->formula(r.hooks->prob, r.hooks->formulaData, c, row, t ? t : "", &status);
  if (status) return r.fail("the SLP reader refused the formula of column '%s'", f[0]);
  return 0;
}

/* One SLPDATA record: which fields name the set, the column and the row
 * depends on the record type (its first two characters). */
int doSlpData(MpsReader &r, const std::vector<std::string> &f, const char *b, const char *e) {
  if (!r.hooks || !r.hooks->data) return r.fail("SLPDATA record '%s' needs the SLP reader", f[0]);
  std::string t2 = f[0].substr(0, 2), text;
  auto fld = [&](size_t k) { return k < f.size() ? f[k] : std::string(); };
  auto col = [&](size_t k) { return k < f.size() ? colOf(r, f[k]) : -1; };
  auto row = [&](size_t k) {
    int i = k < f.size() ? rowOf(r, f[k]) : -2;
    return i < 0 ? -1 : i;
  };
  std::string name = fld(1);
  int c = -1, w = -1;
  size_t skip = 2;
  if (t2 == "CV") {
    skip = 2;                   /* from the variable's name on */
  } else if (t2 == "XV" || t2 == "UF") {
    skip = 1;                   /* from the name on */
  } else if (t2 == "DC" || t2 == "EC" || t2 == "WT") {
    w = row(1);
  } else if (t2 == "DR") {
    c = col(1);
    w = row(2);
    skip = 3;
  } else if (t2 == "CC") {
    c = col(1);
    w = col(2);
    skip = 3;
  } else if (t2 == "GR" || t2 == "SW" || t2 == "EX" || t2 == "DL") {
    /* the writer leaves the set-name field blank; a name there is a set */
    if (f.size() >= 4) {
      c = col(2);
      skip = 3;
    } else {
      c = col(1);
      name.clear();
    }
  } else if (t2 == "IV" || t2 == "SB" || t2[0] == 'T' || t2[0] == 'R') {
    c = col(2);
    skip = 3;
  }
  int status = 0;
  const char *t = restAfter(b, e, skip, &text);
  r.hooks->data(r.hooks->prob, r.hooks->dataData, f[0].c_str(), name.c_str(), c, w, t, &status);
  if (status) return r.fail("the SLP reader refused the record '%s'", f[0]);
  return 0;
}

/* A column's entries into the matrix by ascending row, the values of a
 * row given more than once summed in the file's order. */
void appendColumnEntries(std::vector<std::pair<int, double>> &entries, TrnsMatrix &m) {
  auto byRow = [](const std::pair<int, double> &a, const std::pair<int, double> &b) {
    return a.first < b.first;
  };
  if (!std::is_sorted(entries.begin(), entries.end(), byRow))
    std::stable_sort(entries.begin(), entries.end(), byRow);
  for (size_t k = 0; k < entries.size();) {
    int row = entries[k].first;
    double sum = 0.0;
    for (; k < entries.size() && entries[k].first == row; ++k) sum += entries[k].second;
    m.index.push_back(row);
    m.value.push_back(sum);
  }
}

int finish(MpsReader &r) {
  TrnsMatrix &m = *r.m;
  m.nrows = (int)r.rownames.size();
  m.ncols = (int)r.colnames.size();
  m.rowtype = r.rowtype;
  m.rhs = r.rhs;
  m.range.assign(m.nrows, 0.0);
  for (int i = 0; i < m.nrows; ++i) {
    if (!r.hasRange[i]) continue;
    double R = r.range[i], lo, up;
    switch (m.rowtype[i]) {
      case 'L': up = m.rhs[i]; lo = up - std::fabs(R); break;
      case 'G': lo = m.rhs[i]; up = lo + std::fabs(R); break;
      case 'E':
        if (R >= 0) { lo = m.rhs[i]; up = lo + R; }
        else { up = m.rhs[i]; lo = up + R; }
        break;
      default: continue;
    }
    m.rowtype[i] = 'R';
    m.rhs[i] = up;
    m.range[i] = up - lo;
  }
  m.obj.assign(m.ncols, 0.0);
  m.start.assign(1, 0);
  m.coltype.assign(m.ncols, 'C');
  m.collimit.assign(m.ncols, 0.0);
  m.lb = r.lb;
  m.ub = r.ub;
  size_t nz = 0;
  for (const MpsColumn &c : r.cols) nz += c.rows.size();
  m.index.reserve(nz);
  m.value.reserve(nz);
  std::vector<std::pair<int, double>> entries;
  for (int j = 0; j < m.ncols; ++j) {
    MpsColumn &c = r.cols[j];
    entries.clear();
    for (size_t k = 0; k < c.rows.size(); ++k) {
      if (c.rows[k] < 0) m.obj[j] += c.vals[k];
      else entries.emplace_back(c.rows[k], c.vals[k]);
    }
    appendColumnEntries(entries, m);
    m.start.push_back((int)m.index.size());
    if (c.integer) {
      m.coltype[j] = 'I';
      if (!c.ubSet && m.lb[j] == 0) m.ub[j] = 1;
    }
    if (c.semicont) {
      m.coltype[j] = c.integer ? 'R' : 'S';
      m.collimit[j] = m.lb[j] > 0 ? m.lb[j] : 0;
      m.lb[j] = 0;
    } else if (c.partint) {
      m.coltype[j] = 'P';
      m.collimit[j] = c.pilimit;
    }
  }
  trns_matrix_setquad(m, r.qterms);
  m.qcstart.assign(1, 0);
  for (auto &row : r.qcterms) {
    for (auto &e : row.second) {
      if (e.second == 0) continue;
      m.qccol1.push_back(e.first.first);
      m.qccol2.push_back(e.first.second);
      m.qcval.push_back(e.second);
    }
    m.qcrow.push_back(row.first);
    m.qcstart.push_back((int)m.qcval.size());
  }
  if (m.qcrow.empty()) m.qcstart.clear();
  trns_matrix_setsets(m, r.sets, r.settype);
  m.rownames = r.rownames;
  m.colnames = r.colnames;
  m.setnames = r.setnames;
  return 0;
}

/* The word of an OBJSENSE section: MAX/MAXIMIZE/MAXIMISE or MIN/...,
 * in any case; any other word is an error rather than a minimisation. */
int objsenseWord(MpsReader &r, const std::string &w, int *sense) {
  std::string u;
  for (char c : w) u += (char)toupper((unsigned char)c);
  if (u == "MAX" || u == "MAXIMIZE" || u == "MAXIMISE") {
    *sense = -1;
  } else if (u == "MIN" || u == "MINIMIZE" || u == "MINIMISE") {
    *sense = 1;
  } else {
    return r.fail("unknown objective sense '%s' (MAX or MIN expected)", w);
  }
  return 0;
}

/* The fields of a fixed-format data line in the order the section's
 * free-format handler takes them; empty fields that a free line would not
 * hold are left out. Fields the section has no use for must be blank. */
int fixedFields(MpsReader &r, const std::string &section, const char *b, const char *e,
                std::string fld[6], std::vector<std::string> *f) {
  if (const char *why = trns_mps_fixed_fields(b, e, fld)) return r.fail("%s", why);
  f->clear();
  auto unused = [&](std::initializer_list<int> ks) {
    for (int k : ks)
      if (!fld[k].empty()) return r.fail("field %s is not used in this section",
                                         std::to_string(k + 1));
    return 0;
  };
  auto take = [&](std::initializer_list<int> ks) {
    for (int k : ks) f->push_back(fld[k]);
  };
  if (section == "ROWS") {
    take({0, 1});
    return unused({2, 3, 4, 5});
  }
  if (section == "COLUMNS" || section == "RHS" || section == "RANGES") {
    if (section != "COLUMNS" && !fld[1].empty()) take({1});
    if (section == "COLUMNS") take({1});
    take({2, 3});
    if (!fld[4].empty() || !fld[5].empty()) take({4, 5});
    return unused({0});
  }
  if (section == "QUADOBJ" || section == "QMATRIX" || section == "QCMATRIX") {
    take({1, 2, 3});
    return unused({0, 4, 5});
  }
  if (section == "SOS" || section == "SETS") {
    if (!fld[0].empty()) {
      take({0, 1});
      if (!fld[2].empty()) take({2});
      return unused({3, 4, 5});
    }
    if (!fld[1].empty()) take({1});
    take({2, 3});
    return unused({4, 5});
  }
  return r.fail("section '%s' is read in free format only", section);
}

/* The text of a section line after its keyword: the problem's name of a
 * NAME line, the row of a QCMATRIX line. Fixed format takes columns 15-22
 * (names with blanks), else the word after the keyword. */
std::string headerName(const MpsReader &r, const std::vector<std::string> &f, const char *b,
                       const char *e) {
  std::string n = r.fixed ? trns_mps_fixed_name(b, e) : std::string();
  if (n.empty() && f.size() > 1) n = f[1];
  return n;
}

int parseText(MpsReader &r, const char *text, size_t len, std::string *name, int *sense) {
  *sense = 1;
  std::string section;
  std::vector<std::string> f;
  std::string fld[6];
  bool ended = false, objsenseNext = false;
  const char *p = text, *end = text + len;
  while (p < end && !ended) {
    const char *e = (const char *)memchr(p, '\n', end - p);
    if (!e) e = end;
    const char *le = e;
    if (le > p && le[-1] == '\r') --le;
    ++r.lineno;
    const char *line = p;
    p = e < end ? e + 1 : end;
    if (memchr(line, '\0', le - line)) return r.fail("zero byte in the file");
    if (le == line || *line == '*') continue;
    splitFields(line, le, &f);
    if (f.empty()) continue;
    if (*line != ' ' && *line != '\t') {
      section = f[0];
      objsenseNext = false;
      r.qcrow = -1;
      if (section == "NAME") {
        *name = headerName(r, f, line, le);
      } else if (section == "OBJSENSE" || section == "OBJSENSE:") {
        if (f.size() > 2) return r.fail("more than one word after OBJSENSE");
        if (f.size() > 1) {
          if (int rc = objsenseWord(r, f[1], sense)) return rc;
        } else {
          objsenseNext = true;
        }
      } else if (section == "QCMATRIX") {
        std::string row = headerName(r, f, line, le);
        if (!r.fixed && f.size() != 2) return r.fail("QCMATRIX needs one row name");
        r.qcrow = rowOf(r, row);
        if (r.qcrow == -1) return r.fail("QCMATRIX of the objective row '%s'", row);
        if (r.qcrow < 0) return r.fail("unknown row '%s'", row);
        if (r.qcterms.count(r.qcrow)) return r.fail("second QCMATRIX of row '%s'", row);
        r.qcterms[r.qcrow];
      } else if (section == "ENDATA") {
        ended = true;
      } else if (section == "COLUMNS" || section == "RHS") {
        if (section == "COLUMNS") {
          r.rhs.assign(r.rownames.size(), 0.0);
          r.range.assign(r.rownames.size(), 0.0);
          r.hasRange.assign(r.rownames.size(), false);
        }
        if (section == "RHS") {
          r.lb.assign(r.colnames.size(), 0.0);
          r.ub.assign(r.colnames.size(), TRNS_INF);
        }
      } else if (section != "ROWS" && section != "RANGES" && section != "BOUNDS" &&
                 section != "SOS" && section != "SETS" && section != "SLPDATA" &&
                 section != "QUADOBJ" && section != "QMATRIX" &&
                 section != "QCMATRIX" &&
                 section != "OBJSENSE") {
        return r.fail("unknown section '%s'", section);
      }
      if ((section == "RANGES" || section == "BOUNDS" || section == "SOS" ||
           section == "SETS" || section == "SLPDATA" || section == "QUADOBJ" ||
           section == "QMATRIX" || section == "QCMATRIX") &&
          r.lb.size() != r.colnames.size()) {
        r.lb.assign(r.colnames.size(), 0.0);
        r.ub.assign(r.colnames.size(), TRNS_INF);
      }
      if ((section == "RHS" || section == "RANGES" || section == "BOUNDS") &&
          r.rhs.size() != r.rownames.size())
        return r.fail("section '%s' before COLUMNS", section);
      continue;
    }
    bool marker = section == "COLUMNS" && f.size() == 3 && f[1] == "'MARKER'";
    std::string markerKind;
    if (section == "COLUMNS" && r.fixed && !marker &&
        trns_mps_fixed_marker(line, le, &markerKind)) {
      f = {std::string(), "'MARKER'", markerKind};
      marker = true;
    }
    bool byColumns = r.fixed && !objsenseNext && section != "OBJSENSE" && !marker;
    int rc = 0;
    if (byColumns && section == "BOUNDS") {
      if (const char *why = trns_mps_fixed_fields(line, le, fld)) return r.fail("%s", why);
      if (int rc = doFixedBounds(r, fld)) return rc;
      continue;
    }
    if (byColumns)
      if (int rc = fixedFields(r, section, line, le, fld, &f)) return rc;
    if (objsenseNext || section == "OBJSENSE") {
      if (f.size() > 1) return r.fail("more than one word in the OBJSENSE section");
      rc = objsenseWord(r, f[0], sense);
      objsenseNext = false;
    } else if (section == "ROWS") {
      rc = doRows(r, f);
    } else if (section == "COLUMNS" && !r.fixed && f.size() >= 3 && f[2] == "=") {
      rc = doFormula(r, f, line, le);
    } else if (section == "COLUMNS") {
      rc = doColumns(r, f);
    } else if (section == "RHS") {
      rc = doRhsRanges(r, f, false);
    } else if (section == "RANGES") {
      rc = doRhsRanges(r, f, true);
    } else if (section == "BOUNDS") {
      rc = doBounds(r, f);
    } else if (section == "QUADOBJ" || section == "QMATRIX") {
      rc = doQuad(r, f, r.qterms, r.qorder);
    } else if (section == "QCMATRIX") {
      rc = doQuad(r, f, r.qcterms[r.qcrow], r.qcorder[r.qcrow]);
    } else if (section == "SOS" || section == "SETS") {
      rc = doSos(r, f);
    } else if (section == "SLPDATA") {
      rc = doSlpData(r, f, line, le);
    } else {
      rc = r.fail("data outside a section");
    }
    if (rc) return rc;
  }
  if (!ended) return r.fail("missing ENDATA");
  if (r.rhs.size() != r.rownames.size()) {
    r.rhs.assign(r.rownames.size(), 0.0);
    r.range.assign(r.rownames.size(), 0.0);
    r.hasRange.assign(r.rownames.size(), false);
  }
  if (r.lb.size() != r.colnames.size()) {
    r.lb.assign(r.colnames.size(), 0.0);
    r.ub.assign(r.colnames.size(), TRNS_INF);
  }
  return finish(r);
}

/* One read of the whole text in one format into a fresh matrix. */
int readAs(bool fixed, const char *text, size_t len, TrnsMatrix *m, std::string *name,
           int *sense, std::string *err, const TrnsMpsHooks *hooks, int *lineno) {
  MpsReader r;
  r.m = m;
  r.err = err;
  r.hooks = hooks;
  r.fixed = fixed;
  int rc = parseText(r, text, len, name, sense);
  *lineno = r.lineno;
  return rc;
}

}  // namespace

int trns_parse_mps(const char *text, size_t len, TrnsMatrix *m, std::string *name,
                   int *sense, std::string *err, const TrnsMpsHooks *hooks, int format,
                   int *used) {
  int line = 0;
  bool fixed = format != 0 && format != 1;
  if (used) *used = fixed ? TRNS_MPS_FIXED : TRNS_MPS_FREE;
  int rc = readAs(fixed, text, len, m, name, sense, err, hooks, &line);
  /* the SLP reader's callbacks see a file once: its files are free format */
  bool slp = hooks && (hooks->formula || hooks->data);
  if (!rc || format != 0 || slp) return rc;
  /* not free format: read it again by columns */
  TrnsMatrix fm;
  std::string fname, ferr;
  int fsense = 1, fline = 0;
  int frc = readAs(true, text, len, &fm, &fname, &fsense, &ferr, hooks, &fline);
  if (frc && fline <= line) return rc;
  if (frc) {
    *err = ferr + " (fixed-format MPS)";
    return frc;
  }
  *m = std::move(fm);
  *name = fname;
  *sense = fsense;
  *err = "not free-format MPS (" + *err + ")";
  if (used) *used = TRNS_MPS_FIXED;
  return 0;
}
