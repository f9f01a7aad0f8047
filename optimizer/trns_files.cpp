/* trns_files.cpp: reading and writing problem files. A file is read
 * whole into memory and parsed by the library's own MPS or LP reader
 * (trns_mpsread.cpp, trns_lpread.cpp), which check every field, so a
 * malformed file gives an error code and a message with its line and
 * never reaches the solver. The writers produce MPS with full precision
 * (integer columns between markers, with explicit bounds) or the LP
 * text that the LP reader takes back. */
#include "trns_internal.h"
#include "trns_indic.h"

#include <zlib.h>
#include "trns_revise.h"
#include "trns_textio.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <strings.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

std::string trns_default_file(TRNSprob p, const char *file, const char *ext) {
  if (file && *file) return file;
  return p->name + ext;
}

static bool trns_ends_with(const std::string &s, const char *suffix) {
  size_t n = strlen(suffix);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

static bool trns_is_lp(const std::string &path, const char *flags) {
  if (flags && strchr(flags, 'l')) return true;
  if (flags && strchr(flags, 'm')) return false;
  return trns_ends_with(path, ".lp");
}

static int trns_read_text(TRNSprob p, const std::string &path, std::string *text) {
  std::string err;
  if (trns_text_read(p, path, text, &err)) return trns_fail(p, TRNS_ERR_FILE, "%s", err.c_str());
  return 0;
}

static bool trns_is_gzip(const std::string &text) {
  return text.size() >= 2 && (unsigned char)text[0] == 0x1f && (unsigned char)text[1] == 0x8b;
}

/* The room to start inflating into: the stream's closing length field
 * (its last member's size modulo 2^32), believed up to 256 times the
 * input's size (text problem files shrink 5 to 30 times), so that a
 * damaged field costs no more than that; the room grows as needed. */
static size_t trns_gunzip_room(const std::string &in) {
  size_t n = in.size();
  if (n < 18) return 65536;
  const unsigned char *t = (const unsigned char *)in.data() + n - 4;
  size_t isize = (size_t)t[0] | (size_t)t[1] << 8 | (size_t)t[2] << 16 | (size_t)t[3] << 24;
  size_t most = std::min(n * 256 + 65536, (size_t)1 << 30);
  return std::max((size_t)65536, std::min(isize + 1, most));
}

/* The whole gzip stream (members one after the other) inflated. A stream
 * cut short or damaged is a format error, never a partial problem. */
static int trns_gunzip(const std::string &in, std::string *out, std::string *err) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 32) != Z_OK) {
    *err = "cannot start decompression";
    return TRNS_ERR_FORMAT;
  }
  out->assign(trns_gunzip_room(in), '\0');
  size_t used = 0;
  z.next_in = (Bytef *)in.data();
  z.avail_in = (uInt)in.size();
  int rc = Z_OK;
  while (rc != Z_STREAM_END || z.avail_in > 0) {
    if (rc == Z_STREAM_END) {
      /* another member follows */
      if (inflateReset(&z) != Z_OK) break;
    }
    if (used == out->size()) out->resize(out->size() * 2);
    size_t room = std::min(out->size() - used, (size_t)1 << 30);
    z.next_out = (Bytef *)&(*out)[used];
    z.avail_out = (uInt)room;
    rc = inflate(&z, Z_NO_FLUSH);
    used += room - z.avail_out;
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
      rc = Z_BUF_ERROR;
      break;
    }
  }
  inflateEnd(&z);
  out->resize(used);
  if (rc != Z_STREAM_END) {
    *err = "damaged or incomplete compressed data";
    return TRNS_ERR_FORMAT;
  }
  return 0;
}

/* Numeric checks of a matrix before it reaches the solver, which asserts
 * on data it cannot take: coefficients must be finite and below 1e20 in
 * size, bounds and right-hand sides may be infinite only on their open
 * side. Shared by both readers and by every load. */
static bool trns_coef_ok(double v) { return std::isfinite(v) && std::fabs(v) < TRNS_INF; }

static std::string trns_item(const TrnsMatrix &m, bool row, int k) {
  const std::vector<std::string> &n = row ? m.rownames : m.colnames;
  if (k < (int)n.size() && !n[k].empty()) return (row ? "row " : "column ") + n[k];
  return (row ? "row " : "column ") + std::to_string(k);
}

int trns_check_matrix(const TrnsMatrix &m, std::string *err) {
  for (int j = 0; j < m.ncols; ++j) {
    bool bad = !trns_coef_ok(m.obj[j]) || std::isnan(m.lb[j]) || std::isnan(m.ub[j]) ||
               m.lb[j] >= TRNS_INF || m.ub[j] <= -TRNS_INF;
    for (int k = m.start[j]; k < m.start[j + 1] && !bad; ++k) bad = !trns_coef_ok(m.value[k]);
    if (bad) {
      *err = trns_item(m, false, j) + ": coefficient or bound out of range";
      return TRNS_ERR_FORMAT;
    }
  }
  for (int r = 0; r < m.nrows; ++r) {
    double b = m.rhs[r];
    char t = m.rowtype[r];
    bool ok = t == 'N' || trns_coef_ok(b) || (t == 'L' && b >= TRNS_INF) ||
              (t == 'G' && b <= -TRNS_INF);
    if (t == 'R') ok = ok && trns_coef_ok(m.range[r]);
    if (!ok) {
      *err = trns_item(m, true, r) + ": right-hand side or range out of range";
      return TRNS_ERR_FORMAT;
    }
  }
  for (double v : m.qval)
    if (!trns_coef_ok(v)) {
      *err = "quadratic coefficient out of range";
      return TRNS_ERR_FORMAT;
    }
  if (!trns_coef_ok(m.objrhs)) {
    *err = "objective constant out of range";
    return TRNS_ERR_FORMAT;
  }
  return 0;
}

/* At OUTPUTLOG 2 and above a read of an MPS file says which format read
 * it, and after a fallback to fixed format why free format did not. */
static void trns_say_mps_format(TRNSprob p, const std::string &path, int used,
                                const std::string &why) {
  if (trns_ictl(p, TRNS_OUTPUTLOG) < 2) return;
  std::string text = path + ": read as " +
                     (used == TRNS_MPS_FIXED ? "fixed-format" : "free-format") + " MPS";
  if (!why.empty()) text += ", " + why;
  trns_message(p, 1, text.c_str());
}

extern "C" TRNS_API int TRNSreadprob(TRNSprob p, const char *file,
                                     const char *flags) {
  TRNS_CHECK(p);
  if (!file || !*file) return trns_fail(p, TRNS_ERR_ARG, "no file name");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  return trns_guard(p, [&] {
    std::string path = file, text, name, err;
    if (int rc = trns_read_text(p, path, &text)) return rc;
    /* the format and the problem's name come from the name less ".gz" */
    std::string named = path;
    if ((flags && strchr(flags, 'z')) || trns_is_gzip(text)) {
      if (trns_ends_with(named, ".gz")) named.resize(named.size() - 3);
      std::string plain;
      if (int rc = trns_gunzip(text, &plain, &err))
        return trns_fail(p, rc, "%s: %s", path.c_str(), err.c_str());
      text.swap(plain);
    }
    TrnsMatrix m;
    int sense = 1;
    bool lp = trns_is_lp(named, flags);
    TrnsMpsHooks hooks;
    hooks.prob = p;
    hooks.formula = p->slpFormula;
    hooks.formulaData = p->slpFormulaData;
    hooks.data = p->slpData;
    hooks.dataData = p->slpDataData;
    int used = 0;
    int rc = lp ? trns_parse_lp(text.data(), text.size(), &m, &name, &sense, &err)
                : trns_parse_mps(text.data(), text.size(), &m, &name, &sense, &err, &hooks,
                                 trns_ictl(p, TRNS_MPSFORMAT), &used);
    if (!rc) rc = trns_check_matrix(m, &err);
    if (rc) return trns_fail(p, rc, "%s: %s", path.c_str(), err.c_str());
    if (!lp) trns_say_mps_format(p, path, used, err);
    rc = trns_load_matrix(p, m, TRNS_FN_READPROB);
    if (rc) return rc;
    p->sense = sense;
    TRNSchgobjsense(p, sense);
    /* The problem takes the file's name less its extension, so that the
     * files written without a name land beside it. */
    size_t slash = named.rfind('/'), dot = named.rfind('.');
    p->name = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                  ? named.substr(0, dot) : named;
    return 0;
  });
}

extern "C" TRNS_API int TRNSsetcbSLPparseformula(TRNSprob p, TRNScbSLPparseformula f,
                                                 void *data) {
  TRNS_CHECK(p);
  p->slpFormula = f;
  p->slpFormulaData = f ? data : nullptr;
  return 0;
}

extern "C" TRNS_API int TRNSsetcbSLPparsedata(TRNSprob p, TRNScbSLPparsedata f, void *data) {
  TRNS_CHECK(p);
  p->slpData = f;
  p->slpDataData = f ? data : nullptr;
  return 0;
}

/* Writers. */
struct TrnsOut {
  FILE *f;
  bool bits = false;  /* MPS numbers as the bits of the double */
  void put(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
};

void TrnsOut::put(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vfprintf(f, fmt, ap);
  va_end(ap);
}

static std::string trns_num(double v) {
  char buf[40];
  if (v >= TRNS_INF) return "1e30";
  if (v <= -TRNS_INF) return "-1e30";
  snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

/* An MPS number: as trns_num, or "0x" and the 16 hexadecimal digits of
 * its bits (the reader's bits_number form). */
static std::string trns_mpsnum(const TrnsOut &o, double v) {
  if (!o.bits || v >= TRNS_INF || v <= -TRNS_INF) return trns_num(v);
  uint64_t b;
  memcpy(&b, &v, sizeof b);
  char buf[24];
  snprintf(buf, sizeof buf, "0x%016llx", (unsigned long long)b);
  return buf;
}

static void trns_write_mps(TRNSprob p, TrnsOut &o) {
  const TrnsMatrix &m = p->m;
  const char *obj = "__OBJ__";
  o.put("NAME          %s\n", p->name.c_str());
  if (p->sense < 0) o.put("OBJSENSE\n    MAX\n");
  o.put("ROWS\n N  %s\n", obj);
  for (int r = 0; r < m.nrows; ++r)
    o.put(" %c  %s\n", m.rowtype[r] == 'R' ? 'L' : m.rowtype[r], trns_name(p, 1, r).c_str());
  o.put("COLUMNS\n");
  bool inMarker = false;
  int marker = 0;
  for (int j = 0; j < m.ncols; ++j) {
    bool integer = m.coltype[j] == 'I' || m.coltype[j] == 'B' || m.coltype[j] == 'R';
    if (integer != inMarker) {
      o.put("    MARKER%d  'MARKER'  '%s'\n", marker++, integer ? "INTORG" : "INTEND");
      inMarker = integer;
    }
    std::string cn = trns_name(p, 2, j);
    o.put("    %s  %s  %s\n", cn.c_str(), obj, trns_mpsnum(o, m.obj[j]).c_str());
    for (int k = m.start[j]; k < m.start[j + 1]; ++k)
      o.put("    %s  %s  %s\n", cn.c_str(), trns_name(p, 1, m.index[k]).c_str(),
            trns_mpsnum(o, m.value[k]).c_str());
  }
  if (inMarker) o.put("    MARKER%d  'MARKER'  'INTEND'\n", marker++);
  o.put("RHS\n");
  if (m.objrhs != 0) o.put("    RHS  %s  %s\n", obj, trns_mpsnum(o, m.objrhs).c_str());
  for (int r = 0; r < m.nrows; ++r)
    if (m.rhs[r] != 0 && m.rowtype[r] != 'N')
      o.put("    RHS  %s  %s\n", trns_name(p, 1, r).c_str(), trns_mpsnum(o, m.rhs[r]).c_str());
  o.put("RANGES\n");
  for (int r = 0; r < m.nrows; ++r)
    if (m.rowtype[r] == 'R')
      o.put("    RNG  %s  %s\n", trns_name(p, 1, r).c_str(), trns_mpsnum(o, m.range[r]).c_str());
  o.put("BOUNDS\n");
  for (int j = 0; j < m.ncols; ++j) {
    std::string cn = trns_name(p, 2, j);
    double lb = m.lb[j], ub = m.ub[j];
    char t = m.coltype[j];
    if (t == 'B') {
      o.put(" BV BND  %s\n", cn.c_str());
      continue;
    }
    if (t == 'S' || t == 'R') {
      if (m.collimit[j] > 0) o.put(" LO BND  %s  %s\n", cn.c_str(), trns_mpsnum(o, m.collimit[j]).c_str());
      o.put(" SC BND  %s  %s\n", cn.c_str(), trns_mpsnum(o, ub).c_str());
      continue;
    }
    if (lb == ub) {
      o.put(" FX BND  %s  %s\n", cn.c_str(), trns_mpsnum(o, lb).c_str());
      continue;
    }
    if (lb <= -TRNS_INF && ub >= TRNS_INF) {
      o.put(" FR BND  %s\n", cn.c_str());
      continue;
    }
    if (lb <= -TRNS_INF) o.put(" MI BND  %s\n", cn.c_str());
    else if (lb != 0) o.put(" LO BND  %s  %s\n", cn.c_str(), trns_mpsnum(o, lb).c_str());
    if (ub < TRNS_INF) o.put(" UP BND  %s  %s\n", cn.c_str(), trns_mpsnum(o, ub).c_str());
    else if (t != 'C') o.put(" PL BND  %s\n", cn.c_str());
    if (ub < 0 && lb == 0) o.put(" LO BND  %s  0\n", cn.c_str());
    /* a partial integer: integral below its limit */
    if (t == 'P') o.put(" PI BND  %s  %s\n", cn.c_str(), trns_mpsnum(o, m.collimit[j]).c_str());
  }
  if (!m.qval.empty()) {
    o.put("QUADOBJ\n");
    for (size_t k = 0; k < m.qval.size(); ++k)
      o.put("    %s  %s  %s\n", trns_name(p, 2, m.qcol1[k]).c_str(),
            trns_name(p, 2, m.qcol2[k]).c_str(), trns_mpsnum(o, m.qval[k]).c_str());
  }
  /* Quadratic rows: one block per row holding the symmetric matrix of
   * x'Qx, an off-diagonal value in both orders (readers that take one
   * order for both entries count the mirror once). */
  for (size_t k = 0; k < m.qcrow.size(); ++k) {
    if (m.qcstart[k] == m.qcstart[k + 1]) continue;
    o.put("QCMATRIX      %s\n", trns_name(p, 1, m.qcrow[k]).c_str());
    for (int t = m.qcstart[k]; t < m.qcstart[k + 1]; ++t) {
      std::string a = trns_name(p, 2, m.qccol1[t]), b = trns_name(p, 2, m.qccol2[t]);
      std::string v = trns_mpsnum(o, m.qcval[t]);
      o.put("    %s  %s  %s\n", a.c_str(), b.c_str(), v.c_str());
      if (m.qccol1[t] != m.qccol2[t]) o.put("    %s  %s  %s\n", b.c_str(), a.c_str(), v.c_str());
    }
  }
  if (m.nsets()) {
    o.put("SOS\n");
    for (int s = 0; s < m.nsets(); ++s) {
      o.put(" S%c SOS  %s\n", m.settype[s], trns_name(p, 3, s).c_str());
      for (int k = m.setstart[s]; k < m.setstart[s + 1]; ++k)
        o.put("    %s  %s\n", trns_name(p, 2, m.setcol[k]).c_str(),
              trns_mpsnum(o, m.setref[k]).c_str());
    }
  }
  o.put("ENDATA\n");
}

/* LP names: as given when the LP reader takes them back, else generated. */
static bool trns_lp_name_ok(const std::string &s) {
  static const char *extra = "_!\"#$%&()/,.;?@`'{}|~";
  if (s.empty() || isdigit((unsigned char)s[0]) || s[0] == '.') return false;
  if (strcasecmp(s.c_str(), "inf") == 0 || strcasecmp(s.c_str(), "infinity") == 0 ||
      strcasecmp(s.c_str(), "free") == 0)
    return false;
  if ((s[0] == 'e' || s[0] == 'E') && s.size() > 1 && isdigit((unsigned char)s[1]))
    return false;
  for (char c : s)
    if (!isalnum((unsigned char)c) && !strchr(extra, c)) return false;
  return true;
}

struct TrnsLpNames {
  std::vector<std::string> rows, cols, sets;
  explicit TrnsLpNames(TRNSprob p) {
    std::set<std::string> used;
    fill(p, 2, p->m.ncols, &cols, &used, "_C");
    fill(p, 1, p->m.nrows, &rows, &used, "_R");
    fill(p, 3, p->m.nsets(), &sets, &used, "_S");
  }
  static void fill(TRNSprob p, int type, int n, std::vector<std::string> *out,
                   std::set<std::string> *used, const char *prefix) {
    for (int k = 0; k < n; ++k) {
      std::string s = trns_name(p, type, k);
      if (!trns_lp_name_ok(s) || used->count(s)) {
        s = prefix + std::to_string(k + 1);
        while (used->count(s)) s += "_";
      }
      used->insert(s);
      out->push_back(s);
    }
  }
};

static void trns_lp_term(TrnsOut &o, double v, const std::string &name, bool *first) {
  if (v < 0) o.put(" - %s %s", trns_num(-v).c_str(), name.c_str());
  else o.put(" %s%s %s", *first ? "" : "+ ", trns_num(v).c_str(), name.c_str());
  *first = false;
}

/* The quadratic part of row constraint k, " + [ ... ]" with full
 * coefficients: a x ^ 2 for a diagonal value a, 2v x * y for an
 * off-diagonal value v. */
static void trns_lp_qcrow(TrnsOut &o, const TrnsMatrix &m, const std::vector<std::string> &cols,
                          int k, bool first) {
  o.put(first ? " [" : " + [");
  bool qfirst = true;
  for (int t = m.qcstart[k]; t < m.qcstart[k + 1]; ++t) {
    int i = m.qccol1[t], j = m.qccol2[t];
    double v = i == j ? m.qcval[t] : 2 * m.qcval[t];
    std::string term = i == j ? cols[i] + " ^ 2" : cols[i] + " * " + cols[j];
    trns_lp_term(o, v, term, &qfirst);
  }
  o.put(" ]");
}

static void trns_write_lp(TRNSprob p, TrnsOut &o) {
  const TrnsMatrix &m = p->m;
  TrnsLpNames n(p);
  o.put("\\ Problem name: %s\n", p->name.c_str());
  o.put("%s\n obj:", p->sense < 0 ? "Maximize" : "Minimize");
  bool first = true;
  for (int j = 0; j < m.ncols; ++j)
    if (m.obj[j] != 0) trns_lp_term(o, m.obj[j], n.cols[j], &first);
  if (!m.qval.empty()) {
    o.put(" + [");
    bool qfirst = true;
    for (size_t k = 0; k < m.qval.size(); ++k) {
      int i = m.qcol1[k], j = m.qcol2[k];
      /* Inside [ ] / 2: a x^2 means Q(i,i) = a; a x*y means Q(i,j) = a/2. */
      double v = i == j ? m.qval[k] : 2 * m.qval[k];
      std::string t = i == j ? n.cols[i] + " ^ 2" : n.cols[i] + " * " + n.cols[j];
      trns_lp_term(o, v, t, &qfirst);
    }
    o.put(" ] / 2");
    first = false;
  }
  /* An objective without terms names a column with coefficient 0: LP
   * readers refuse an objective of a bare constant. */
  if (first && m.ncols > 0) {
    o.put(" 0 %s", n.cols[0].c_str());
    first = false;
  }
  if (m.objrhs != 0) {
    double c = -m.objrhs;
    o.put(" %s %s", c < 0 ? "-" : "+", trns_num(std::fabs(c)).c_str());
  } else if (first) {
    o.put(" 0");
  }
  o.put("\nSubject To\n");
  std::vector<std::vector<std::pair<int, double>>> rows(m.nrows);
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) rows[m.index[k]].push_back({j, m.value[k]});
  std::vector<int> qc(m.nrows, -1);
  for (size_t k = 0; k < m.qcrow.size(); ++k)
    if (m.qcstart[k] < m.qcstart[k + 1]) qc[m.qcrow[k]] = (int)k;
  for (int r = 0; r < m.nrows; ++r) {
    o.put(" %s:", n.rows[r].c_str());
    if (m.rowtype[r] == 'R') o.put(" %s <=", trns_num(m.rhs[r] - m.range[r]).c_str());
    bool f = true;
    for (auto &e : rows[r]) trns_lp_term(o, e.second, n.cols[e.first], &f);
    if (qc[r] >= 0) {
      trns_lp_qcrow(o, m, n.cols, qc[r], f);
      f = false;
    }
    if (f) o.put(" 0 %s", n.cols.empty() ? "" : n.cols[0].c_str());
    switch (m.rowtype[r]) {
      case 'L': case 'R': o.put(" <= %s\n", trns_num(m.rhs[r]).c_str()); break;
      case 'G': o.put(" >= %s\n", trns_num(m.rhs[r]).c_str()); break;
      case 'E': o.put(" = %s\n", trns_num(m.rhs[r]).c_str()); break;
      default: o.put(" >= -infinity\n"); break;
    }
  }
  o.put("Bounds\n");
  for (int j = 0; j < m.ncols; ++j) {
    const char *cn = n.cols[j].c_str();
    double lb = m.lb[j], ub = m.ub[j];
    if (m.coltype[j] == 'B') continue;
    if (m.coltype[j] == 'S' || m.coltype[j] == 'R') lb = m.collimit[j];
    if (lb <= -TRNS_INF && ub >= TRNS_INF) o.put(" %s free\n", cn);
    else if (lb == ub) o.put(" %s = %s\n", cn, trns_num(lb).c_str());
    else if (ub >= TRNS_INF) o.put(" %s >= %s\n", cn, lb <= -TRNS_INF ? "-infinity" : trns_num(lb).c_str());
    else o.put(" %s <= %s <= %s\n", lb <= -TRNS_INF ? "-infinity" : trns_num(lb).c_str(), cn,
               trns_num(ub).c_str());
  }
  const char *lists[] = {"Generals", "Binaries", "Semi-continuous"};
  const char *types[] = {"IR", "B", "SR"};
  for (int l = 0; l < 3; ++l) {
    bool any = false;
    for (int j = 0; j < m.ncols; ++j) {
      if (!strchr(types[l], m.coltype[j]) || m.coltype[j] == 'C') continue;
      if (!any) o.put("%s\n", lists[l]);
      any = true;
      o.put(" %s\n", n.cols[j].c_str());
    }
  }
  bool partial = false;
  for (int j = 0; j < m.ncols; ++j) {
    if (m.coltype[j] != 'P') continue;
    if (!partial) o.put("Partial Integers\n");
    partial = true;
    o.put(" %s > %s\n", n.cols[j].c_str(), trns_num(m.collimit[j]).c_str());
  }
  if (m.nsets()) {
    o.put("SOS\n");
    for (int s = 0; s < m.nsets(); ++s) {
      o.put(" %s: S%c ::", n.sets[s].c_str(), m.settype[s]);
      for (int k = m.setstart[s]; k < m.setstart[s + 1]; ++k)
        o.put(" %s : %s", n.cols[m.setcol[k]].c_str(), trns_num(m.setref[k]).c_str());
      o.put("\n");
    }
  }
  o.put("End\n");
}

extern "C" TRNS_API int TRNSwriteprob(TRNSprob p, const char *file,
                                      const char *flags) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  return trns_guard(p, [&] {
    bool lp = flags && strchr(flags, 'l');
    std::string path = trns_default_file(p, file, lp ? ".lp" : ".mps");
    if (!(flags && strchr(flags, 'm')) && !lp && file && *file) lp = trns_ends_with(path, ".lp");
    char *buf = nullptr;
    size_t len = 0;
    TrnsOut o{open_memstream(&buf, &len)};
    o.bits = flags && strchr(flags, 'x');
    if (!o.f) return trns_fail(p, TRNS_ERR_FILE, "cannot write '%s': %s", path.c_str(),
                               strerror(errno));
    /* indicator rows go out as free rows for the write, then come back */
    struct RowTypes {
      TRNSprob p;
      std::vector<char> kept;
      ~RowTypes() { p->m.rowtype.swap(kept); }
    } types{p, p->m.rowtype};
    trns_indic_freerows(p, &p->m.rowtype);
    if (lp) trns_write_lp(p, o);
    else trns_write_mps(p, o);
    bool bad = ferror(o.f) != 0;
    bad = fclose(o.f) != 0 || bad;
    std::string text = buf && !bad ? std::string(buf, len) : std::string();
    free(buf);
    if (bad) return trns_fail(p, TRNS_ERR_FILE, "cannot write '%s'", path.c_str());
    std::string err;
    if (trns_text_write(p, path, text, &err)) return trns_fail(p, TRNS_ERR_FILE, "%s", err.c_str());
    return 0;
  });
}

void trns_matrix_setquad(TrnsMatrix &m, const std::map<std::pair<int, int>, double> &q)
{
  for (auto &e : q) {
    if (e.second == 0) continue;
    m.qcol1.push_back(e.first.first);
    m.qcol2.push_back(e.first.second);
    m.qval.push_back(e.second);
  }
}

void trns_matrix_setsets(TrnsMatrix &m,
                         const std::vector<std::vector<std::pair<int, double>>> &sets,
                         const std::vector<char> &types)
{
  m.setstart.assign(1, 0);
  for (size_t s = 0; s < sets.size(); ++s) {
    for (auto &e : sets[s]) {
      m.setcol.push_back(e.first);
      m.setref.push_back(e.second);
    }
    m.settype.push_back(types[s]);
    m.setstart.push_back((int)m.setcol.size());
  }
}
