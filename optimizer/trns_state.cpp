/* trns_state.cpp: state files. TRNSsave writes <problem>.svf, TRNSrestore
 * reads a state file back into a problem, replacing what it holds.
 *
 * The file is text made of blank-separated words; reals are "0x" and the
 * 16 hexadecimal digits of their bits (exact), texts are <length>:<bytes>
 * (so they may hold blanks). In order:
 *   TRNSSTATE 1
 *   NAME <text>  SENSE <1|-1>  OBJRHS <real>
 *   SIZE <cols> <rows> <sets> <quadratic terms> <set members>
 *   R <type> <rhs> <range>                              one per row
 *   C <type> <obj> <lb> <ub> <limit> <n> {<row> <value>}  one per column
 *   Q <col1> <col2> <value>                             one per term
 *   S <type> <n> {<col> <reference>}                     one per set
 *   QCROWS <count> {QC <row> <n> {<col1> <col2> <value>}}   (versions 2, 3)
 *   INDICATORS <count> {<row> <column> <1|-1>}              (version 3)
 *   NAMES <kind 1 rows, 2 columns, 3 sets> <count> {<text>}   three times
 *   CONTROLS <count> {<id> I <int> | <id> D <real> | <id> S <text>}
 *   BASIS 0 | BASIS 1 {<row status>} {<column status>}
 *   LPSOL <0|1> <status> <objective> <iterations> [x slack dual dj]
 *   MIPSOL <0|1> <status> <objective> <bound> <nodes> <solutions> [x]
 *   DIRS <entries> <branch> <model cuts> <delayed>
 *        {<entity> <prio> <U|D|N> <up cost> <down cost>} {<entity> <way>}
 *        {<row>} {<row>}
 *   END
 * A problem with indicator rows is written as version 3, which holds the
 * quadratic rows' matrices and the indicator rows (each row whose
 * constraint holds only when its binary column is 1 (sense 1) or 0 (-1)),
 * in row order, after the sets; one with quadratic rows but no indicator
 * row as version 2, which holds their matrices only; every other problem
 * as version 1. So a file of an older version reads as it always did, and
 * a problem that needs no newer section is written as before.
 * Restoring parses and checks the whole file first; a malformed,
 * truncated or inconsistent file changes nothing. The problem keeps its
 * own name (the saved one is for the reader's information), so the files
 * it names by default stay where its owner put them. */
#include "trns_dirs.h"
#include "trns_indic.h"
#include "trns_revise.h"
#include "trns_textio.h"

#include <cstring>

struct TrnsState {
  std::string name;
  int sense = 1;
  TrnsMatrix m;
  std::vector<int> indrows, indcols, indsenses;
  std::vector<std::pair<int, TrnsValue>> controls;
  bool haveBasis = false;
  std::vector<int> rbasis, cbasis;
  bool lpAvail = false, mipAvail = false;
  int lpstatus = 0, iterations = 0, mipstatus = 0, nodes = 0, mipsols = 0;
  double lpobj = 0, mipobj = 0, bestbound = 0;
  std::vector<double> lpx, lpslack, lpdual, lpdj, mipx;
  TrnsDirs dirs;
};

/* ---- writing ---- */

struct TrnsStateOut {
  std::string s;
  TrnsStateOut &w(const std::string &word) { return s += word, s += ' ', *this; }
  TrnsStateOut &i(long long v) { return w(std::to_string(v)); }
  TrnsStateOut &d(double v) { return w(trns_hex_double(v)); }
  TrnsStateOut &t(const std::string &text) { return w(std::to_string(text.size()) + ":" + text); }
  TrnsStateOut &nl() {
    if (!s.empty() && s.back() == ' ') s.back() = '\n';
    return *this;
  }
  void vec(const std::vector<double> &v) {
    for (double x : v) d(x);
    nl();
  }
};

/* The oldest version that holds the problem. */
static int trns_state_version(TRNSprob p) {
  if (trns_indic_count(p)) return 3;
  return p->m.qcrow.empty() ? 1 : 2;
}

static void trns_save_indicators(TRNSprob p, TrnsStateOut &o) {
  int n = trns_indic_count(p);
  std::vector<int> rows(n), cols(n), senses(n);
  TRNSgetindicators(p, &n, rows.data(), cols.data(), senses.data(), n);
  o.w("INDICATORS").i(n).nl();
  for (int k = 0; k < n; ++k) o.i(rows[k]).i(cols[k]).i(senses[k]).nl();
}

static void trns_save_matrix(TRNSprob p, int version, TrnsStateOut &o) {
  const TrnsMatrix &m = p->m;
  o.w("SIZE").i(m.ncols).i(m.nrows).i(m.nsets()).i(m.qval.size()).i(m.setcol.size()).nl();
  for (int r = 0; r < m.nrows; ++r)
    o.w("R").w(std::string(1, m.rowtype[r])).d(m.rhs[r]).d(m.range[r]).nl();
  for (int j = 0; j < m.ncols; ++j) {
    o.w("C").w(std::string(1, m.coltype[j])).d(m.obj[j]).d(m.lb[j]).d(m.ub[j]);
    o.d(m.collimit[j]).i(m.start[j + 1] - m.start[j]);
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) o.i(m.index[k]).d(m.value[k]);
    o.nl();
  }
  for (size_t k = 0; k < m.qval.size(); ++k) o.w("Q").i(m.qcol1[k]).i(m.qcol2[k]).d(m.qval[k]).nl();
  for (int s = 0; s < m.nsets(); ++s) {
    o.w("S").w(std::string(1, m.settype[s])).i(m.setstart[s + 1] - m.setstart[s]);
    for (int k = m.setstart[s]; k < m.setstart[s + 1]; ++k) o.i(m.setcol[k]).d(m.setref[k]);
    o.nl();
  }
  if (version >= 2) {
    o.w("QCROWS").i(m.qcrow.size()).nl();
    for (size_t k = 0; k < m.qcrow.size(); ++k) {
      o.w("QC").i(m.qcrow[k]).i(m.qcstart[k + 1] - m.qcstart[k]);
      for (int t = m.qcstart[k]; t < m.qcstart[k + 1]; ++t)
        o.i(m.qccol1[t]).i(m.qccol2[t]).d(m.qcval[t]);
      o.nl();
    }
  }
  if (version >= 3) trns_save_indicators(p, o);
  const std::vector<std::string> *names[3] = {&m.rownames, &m.colnames, &m.setnames};
  for (int kind = 1; kind <= 3; ++kind) {
    o.w("NAMES").i(kind).i(names[kind - 1]->size());
    for (const std::string &n : *names[kind - 1]) o.t(n);
    o.nl();
  }
}

static void trns_save_controls(TRNSprob p, TrnsStateOut &o) {
  std::vector<int> pos;
  for (int k = 0; k < trns_param_count(); ++k)
    if (trns_param_at(k)->flags & TRNS_PF_CONTROL) pos.push_back(k);
  o.w("CONTROLS").i(pos.size()).nl();
  for (int k : pos) {
    const TrnsParam *par = trns_param_at(k);
    o.i(par->id);
    if (par->flags & TRNS_PF_INT) o.w("I").i(p->controls[k].i);
    else if (par->flags & TRNS_PF_DBL) o.w("D").d(p->controls[k].d);
    else o.w("S").t(p->controls[k].s);
    o.nl();
  }
}

static void trns_save_solutions(TRNSprob p, TrnsStateOut &o) {
  if (p->haveBasis) {
    std::vector<int> rs(p->m.nrows), cs(p->m.ncols);
    TRNSgetbasis(p, rs.data(), cs.data());
    o.w("BASIS").i(1);
    for (int v : rs) o.i(v);
    for (int v : cs) o.i(v);
    o.nl();
  } else {
    o.w("BASIS").i(0).nl();
  }
  bool lp = p->lpsolAvail && (int)p->lpx.size() == p->m.ncols;
  o.w("LPSOL").i(lp).i(p->lpstatus).d(p->lpobj).i(p->iterations).nl();
  if (lp) {
    o.vec(p->lpx);
    o.vec(p->lpslack);
    o.vec(p->lpdual);
    o.vec(p->lpdj);
  }
  bool mip = p->mipsolAvail && (int)p->mipx.size() == p->m.ncols;
  o.w("MIPSOL").i(mip).i(p->mipstatus).d(p->mipobj).d(p->bestbound).i(p->nodes).i(p->mipsols).nl();
  if (mip) o.vec(p->mipx);
}

static void trns_save_dirs(TRNSprob p, TrnsStateOut &o) {
  TrnsDirs none;
  const TrnsDirs &d = p->dirs ? *p->dirs : none;
  o.w("DIRS").i(d.entries.size()).i(d.branchEnts.size()).i(d.modelcuts.size()).i(d.delayed.size()).nl();
  for (const TrnsDirEntry &e : d.entries)
    o.i(e.ent).i(e.prio).w(std::string(1, e.dir)).d(e.uppc).d(e.dnpc).nl();
  for (size_t k = 0; k < d.branchEnts.size(); ++k) o.i(d.branchEnts[k]).i(d.branchWays[k]).nl();
  for (int r : d.modelcuts) o.i(r);
  o.nl();
  for (int r : d.delayed) o.i(r);
  o.nl();
}

extern "C" TRNS_API int TRNSsave(TRNSprob p) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  return trns_guard(p, [&] {
    TrnsStateOut o;
    int version = trns_state_version(p);
    o.w("TRNSSTATE").i(version).nl();
    o.w("NAME").t(p->name).w("SENSE").i(p->sense).w("OBJRHS").d(p->m.objrhs).nl();
    trns_save_matrix(p, version, o);
    trns_save_controls(p, o);
    trns_save_solutions(p, o);
    trns_save_dirs(p, o);
    o.w("END").nl();
    std::string err, path = trns_default_file(p, nullptr, ".svf");
    if (int rc = trns_text_write(p, path, o.s, &err)) return trns_fail(p, rc, "%s", err.c_str());
    return 0;
  });
}

/* ---- reading ---- */

/* Words of the file; every read checks what it gets and records the
 * first failure, after which every read fails. */
class TrnsStateIn {
 public:
  TrnsStateIn(const char *text, size_t len) : s_(text), n_(len) {}
  bool ok() const { return err_.empty(); }
  bool atEnd() {
    while (pos_ < n_ && strchr(" \t\r\n", s_[pos_])) ++pos_;
    return pos_ == n_;
  }
  const std::string &error() const { return err_; }
  bool fail(const std::string &why) {
    if (err_.empty()) err_ = why + " (at byte " + std::to_string(pos_) + ")";
    return false;
  }
  std::string word() {
    while (pos_ < n_ && strchr(" \t\r\n", s_[pos_])) ++pos_;
    size_t b = pos_;
    while (pos_ < n_ && !strchr(" \t\r\n", s_[pos_])) ++pos_;
    if (pos_ == b) fail("file truncated");
    return std::string(s_ + b, pos_ - b);
  }
  bool expect(const char *kw) {
    if (!ok()) return false;
    return word() == kw || fail(std::string("expected ") + kw);
  }
  int i(int lo, int hi) {
    int v = 0;
    std::string w = word();
    if (ok() && (!trns_parse_int(w, &v) || v < lo || v > hi)) fail("invalid number '" + w + "'");
    return ok() ? v : lo;
  }
  /* A count of items of at least 2 bytes each, so none exceeds the text. */
  int count() { return i(0, (int)std::min<size_t>(n_ / 2, 0x7fffffff)); }
  double d() {
    double v = 0;
    std::string w = word();
    if (ok() && !trns_parse_double(w, &v)) fail("invalid real '" + w + "'");
    return ok() ? v : 0;
  }
  char letter(const char *allowed) {
    std::string w = word();
    if (ok() && (w.size() != 1 || !strchr(allowed, w[0]))) fail("invalid letter '" + w + "'");
    return ok() ? w[0] : allowed[0];
  }
  std::string t() {
    std::string w = word();
    size_t colon = w.find(':');
    int len = 0;
    if (!ok() || colon == std::string::npos || !trns_parse_int(w.substr(0, colon), &len) ||
        len < 0) {
      fail("invalid text");
      return "";
    }
    size_t b = pos_ - w.size() + colon + 1;
    if ((size_t)len > n_ - b) {
      fail("text runs past the end");
      return "";
    }
    pos_ = b + len;
    return std::string(s_ + b, len);
  }
  void vec(std::vector<double> *v, int n) {
    v->clear();
    for (int k = 0; k < n && ok(); ++k) v->push_back(d());
  }

 private:
  const char *s_;
  size_t n_, pos_ = 0;
  std::string err_;
};

static void trns_read_rows_cols(TrnsStateIn &in, TrnsMatrix &m) {
  for (int r = 0; r < m.nrows && in.ok(); ++r) {
    in.expect("R");
    m.rowtype.push_back(in.letter("NLGER"));
    m.rhs.push_back(in.d());
    m.range.push_back(in.d());
  }
  m.start.assign(1, 0);
  for (int j = 0; j < m.ncols && in.ok(); ++j) {
    in.expect("C");
    m.coltype.push_back(in.letter("CIBSRP"));
    m.obj.push_back(in.d());
    m.lb.push_back(in.d());
    m.ub.push_back(in.d());
    m.collimit.push_back(in.d());
    int n = in.count();
    for (int k = 0; k < n && in.ok(); ++k) {
      m.index.push_back(in.i(0, m.nrows - 1));
      m.value.push_back(in.d());
    }
    m.start.push_back((int)m.index.size());
  }
}

static void trns_read_quad_sets(TrnsStateIn &in, TrnsMatrix &m, int nq, int nsets, int nmem) {
  for (int k = 0; k < nq && in.ok(); ++k) {
    in.expect("Q");
    int a = in.i(0, m.ncols - 1), b = in.i(a, m.ncols - 1);
    m.qcol1.push_back(a);
    m.qcol2.push_back(b);
    m.qval.push_back(in.d());
  }
  m.setstart.assign(1, 0);
  for (int s = 0; s < nsets && in.ok(); ++s) {
    in.expect("S");
    m.settype.push_back(in.letter("12"));
    int n = in.count();
    for (int k = 0; k < n && in.ok(); ++k) {
      m.setcol.push_back(in.i(0, m.ncols - 1));
      m.setref.push_back(in.d());
    }
    m.setstart.push_back((int)m.setcol.size());
  }
  if (in.ok() && (int)m.setcol.size() != nmem) in.fail("wrong number of set members");
}

/* The matrices of the quadratic rows (version 2): each row once, each
 * term's columns ordered. */
static void trns_read_qcrows(TrnsStateIn &in, TrnsMatrix &m) {
  in.expect("QCROWS");
  int n = in.count();
  std::vector<char> seen(m.nrows, 0);
  m.qcstart.assign(1, 0);
  for (int k = 0; k < n && in.ok(); ++k) {
    in.expect("QC");
    int r = in.i(0, m.nrows - 1), nt = in.count();
    if (in.ok() && seen[r]++) in.fail("second matrix of row " + std::to_string(r));
    for (int t = 0; t < nt && in.ok(); ++t) {
      int a = in.i(0, m.ncols - 1), b = in.i(a, m.ncols - 1);
      m.qccol1.push_back(a);
      m.qccol2.push_back(b);
      m.qcval.push_back(in.d());
    }
    m.qcrow.push_back(r);
    m.qcstart.push_back((int)m.qcval.size());
  }
}

/* The indicator rows (version 3), checked once the matrix is whole. */
static void trns_read_indicators(TrnsStateIn &in, TrnsState *st) {
  in.expect("INDICATORS");
  int n = in.count();
  for (int k = 0; k < n && in.ok(); ++k) {
    st->indrows.push_back(in.i(0, st->m.nrows - 1));
    st->indcols.push_back(in.i(0, st->m.ncols - 1));
    st->indsenses.push_back(in.i(-1, 1));
  }
}

/* Each indicator row once, with a sense of 1 or -1, on a column of an
 * integer kind: what a problem can hold. The rows may be of any type and
 * the columns' bounds anything, since a marked row may be switched off
 * and a marked column's bounds changed, and the file keeps such a problem
 * as it is. */
static int trns_check_indicators(const TrnsState &st, std::string *err) {
  std::vector<char> seen(st.m.nrows, 0);
  for (size_t k = 0; k < st.indrows.size(); ++k) {
    std::string why;
    int row = st.indrows[k], col = st.indcols[k];
    if (st.indsenses[k] == 0) why = "sense 0";
    else if (seen[row]++) why = "row " + std::to_string(row) + " given twice";
    else if (!strchr("BI", st.m.coltype[col])) why = "column " + std::to_string(col) + " not integer";
    if (!why.empty()) {
      *err = "indicator " + std::to_string(k) + ": " + why;
      return TRNS_ERR_FORMAT;
    }
  }
  return 0;
}

static void trns_read_names(TrnsStateIn &in, TrnsMatrix &m) {
  std::vector<std::string> *lists[3] = {&m.rownames, &m.colnames, &m.setnames};
  int sizes[3] = {m.nrows, m.ncols, m.nsets()};
  for (int kind = 1; kind <= 3 && in.ok(); ++kind) {
    in.expect("NAMES");
    if (in.i(kind, kind) != kind) return;
    int n = in.count();
    if (n != 0 && n != sizes[kind - 1]) {
      in.fail("wrong number of names");
      return;
    }
    for (int k = 0; k < n && in.ok(); ++k) lists[kind - 1]->push_back(in.t());
  }
}

static void trns_read_matrix(TrnsStateIn &in, TrnsState *st) {
  TrnsMatrix &m = st->m;
  in.expect("TRNSSTATE");
  int version = in.i(1, 3);
  in.expect("NAME");
  st->name = in.t();
  in.expect("SENSE");
  st->sense = in.i(-1, 1);
  if (in.ok() && st->sense == 0) in.fail("invalid sense");
  in.expect("OBJRHS");
  m.objrhs = in.d();
  in.expect("SIZE");
  m.ncols = in.count();
  m.nrows = in.count();
  int nsets = in.count(), nq = in.count(), nmem = in.count();
  trns_read_rows_cols(in, m);
  trns_read_quad_sets(in, m, nq, nsets, nmem);
  if (version >= 2) trns_read_qcrows(in, m);
  if (version >= 3) trns_read_indicators(in, st);
  trns_read_names(in, m);
}

static void trns_read_controls(TrnsStateIn &in, TrnsState *st) {
  in.expect("CONTROLS");
  int n = in.count();
  for (int k = 0; k < n && in.ok(); ++k) {
    int id = in.i(0, 0x7fffffff), pos = trns_param_find(id);
    char kind = in.letter("IDS");
    if (!in.ok()) return;
    int flags = pos < 0 ? 0 : trns_param_at(pos)->flags;
    int want = kind == 'I' ? TRNS_PF_INT : kind == 'D' ? TRNS_PF_DBL : TRNS_PF_STR;
    if (!(flags & TRNS_PF_CONTROL) || !(flags & want)) {
      in.fail("unknown control " + std::to_string(id));
      return;
    }
    TrnsValue v;
    if (kind == 'I') v.i = in.i(-0x7fffffff - 1, 0x7fffffff);
    else if (kind == 'D') v.d = in.d();
    else v.s = in.t();
    st->controls.push_back({id, v});
  }
}

static void trns_read_solutions(TrnsStateIn &in, TrnsState *st) {
  int nr = st->m.nrows, nc = st->m.ncols;
  in.expect("BASIS");
  st->haveBasis = in.i(0, 1);
  for (int k = 0; st->haveBasis && k < nr + nc && in.ok(); ++k)
    (k < nr ? st->rbasis : st->cbasis).push_back(in.i(0, 3));
  in.expect("LPSOL");
  st->lpAvail = in.i(0, 1);
  st->lpstatus = in.i(0, 8);
  st->lpobj = in.d();
  st->iterations = in.i(0, 0x7fffffff);
  if (st->lpAvail) {
    in.vec(&st->lpx, nc);
    in.vec(&st->lpslack, nr);
    in.vec(&st->lpdual, nr);
    in.vec(&st->lpdj, nc);
  }
  in.expect("MIPSOL");
  st->mipAvail = in.i(0, 1);
  st->mipstatus = in.i(0, 7);
  st->mipobj = in.d();
  st->bestbound = in.d();
  st->nodes = in.i(0, 0x7fffffff);
  st->mipsols = in.i(0, 0x7fffffff);
  if (st->mipAvail) in.vec(&st->mipx, nc);
}

static int trns_read_entity(TrnsStateIn &in, const TrnsMatrix &m) {
  return in.i(-m.nsets(), m.ncols - 1);
}

static void trns_read_dirs(TrnsStateIn &in, TrnsState *st) {
  TrnsDirs &d = st->dirs;
  const TrnsMatrix &m = st->m;
  in.expect("DIRS");
  int ne = in.count(), nb = in.count(), nmc = in.count(), ndr = in.count();
  for (int k = 0; k < ne && in.ok(); ++k) {
    int ent = trns_read_entity(in, m), prio = in.i(-0x7fffffff - 1, 0x7fffffff);
    char dir = in.letter("UDN");
    double up = in.d(), dn = in.d();
    d.entries.push_back({ent, prio, dir, up, dn});
  }
  for (int k = 0; k < nb && in.ok(); ++k) {
    d.branchEnts.push_back(trns_read_entity(in, m));
    d.branchWays.push_back(in.i(-1, 1));
  }
  for (int k = 0; k < nmc && in.ok(); ++k) d.modelcuts.push_back(in.i(0, m.nrows - 1));
  for (int k = 0; k < ndr && in.ok(); ++k) d.delayed.push_back(in.i(0, m.nrows - 1));
  in.expect("END");
}

static int trns_parse_state(const char *text, size_t len, TrnsState *st, std::string *err) {
  TrnsStateIn in(text, len);
  trns_read_matrix(in, st);
  trns_read_controls(in, st);
  trns_read_solutions(in, st);
  trns_read_dirs(in, st);
  if (in.ok() && !in.atEnd()) in.fail("text after END");
  if (in.ok() && trns_check_matrix(st->m, err)) return TRNS_ERR_FORMAT;
  if (in.ok() && trns_check_indicators(*st, err)) return TRNS_ERR_FORMAT;
  if (!in.ok()) {
    *err = in.error();
    return TRNS_ERR_FORMAT;
  }
  return 0;
}

int trns_check_state_text(const char *text, size_t len, std::string *err) {
  TrnsState st;
  return trns_parse_state(text, len, &st, err);
}

static void trns_apply_solutions(TRNSprob p, TrnsState &st) {
  if (st.haveBasis) TRNSloadbasis(p, st.rbasis.data(), st.cbasis.data());
  p->lpstatus = st.lpstatus;
  p->lpobj = st.lpobj;
  p->iterations = st.iterations;
  p->lpsolAvail = st.lpAvail;
  if (st.lpAvail) {
    p->lpx = st.lpx;
    p->lpslack = st.lpslack;
    p->lpdual = st.lpdual;
    p->lpdj = st.lpdj;
  }
  p->mipstatus = st.mipstatus;
  p->mipobj = st.mipobj;
  p->bestbound = st.bestbound;
  p->nodes = st.nodes;
  p->mipsols = st.mipsols;
  p->mipsolAvail = st.mipAvail;
  if (st.mipAvail) p->mipx = st.mipx;
}

static int trns_apply_state(TRNSprob p, TrnsState &st) {
  p->sense = st.sense;
  if (int rc = trns_load_matrix(p, st.m, TRNS_FN_RESTORE)) return rc;
  trns_indic_replace(p, st.indrows, st.indcols, st.indsenses);
  for (auto &c : st.controls) p->controls[trns_param_find(c.first)] = c.second;
  p->name = st.name;
  trns_apply_solutions(p, st);
  if (!st.dirs.empty()) trns_dirs_replace(p, st.dirs);
  return 0;
}

extern "C" TRNS_API int TRNSrestore(TRNSprob p, const char *file, const char *flags) {
  TRNS_CHECK(p);
  (void)flags;  /* reserved */
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  return trns_guard(p, [&] {
    std::string path = trns_default_file(p, file, ".svf"), text, err;
    if (int rc = trns_text_read(p, path, &text, &err)) return trns_fail(p, rc, "%s", err.c_str());
    TrnsState st;
    if (int rc = trns_parse_state(text.data(), text.size(), &st, &err))
      return trns_fail(p, rc, "%s: %s", path.c_str(), err.c_str());
    return trns_apply_state(p, st);
  });
}
