/* mps_write.cpp: TSLPwriteprob and its implementation slp_writeprob: the
 * flag letters, the hand-over to the other writers, and the frame of the
 * extended MPS file (name mode, file, header, sections, ENDATA). Work
 * storage lives in the writer record and goes with it on every way out;
 * the file is closed on every way out, and a failed write (also one that
 * shows only when the file is flushed and closed) gives 12104 and 32. */
#include "mpsfile.h"
#include "../coef/coef.h"
#include "../userfunc/userfunc.h"
#include "../formula/slp_util.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>

#define SLP_C_SCRAMBLENAMES 12331
#define SLP_A_UNIQUEPREFIX 12501
#define SLP_C_DEBUGFLAG 12310
#define SLP_EMBED_DIM 43


// Reads the letters from left to right, in either case except for h; unknown letters are ignored
// and a null string means no flags. Where X and h both occur, the later one decides the number
// mode.
mps_flags slp_mps_flags(const char *flags) {
  mps_flags f;
  bool t = false, eq = false, g = false;
  for (const char *c = flags ? flags : ""; *c; ++c) {
    // Tested before toupper, so only the small letter counts; a capital H falls through to the
    // default case.
    if (*c == 'h') { f.nummode = 0; continue; }
    if (*c == '=') { eq = true; continue; }
    switch (toupper((unsigned char)*c)) {
      case 'T': case 'L': case 'R': t = true; break;
      case 'G': g = true; break;
      case 'A': f.all = true; break;
      case 'U': f.unflag = true; break;
      case 'E': f.nopen = true; break;
      case 'M': f.secondary = true; break;
      case 'O': f.one = true; break;
      case 'S': f.generic = true; break;
      case 'X': f.nummode = 2; break;
      case 'D': f.trace = true; break;
      // C ends the scan, and everything behind it becomes the skip text: "AC12" sets all and
      // leaves "12". The pointer refers to the caller's string, which must outlive the returned
      // record.
      case 'C':
        f.has_skip = true;
        f.skip = c + 1;
        return f.format = t ? 'T' : eq ? '=' : g ? 'G' : 0, f;
      default: break;
    }
  }
  // If several formats are asked for, T, L or R wins over the equals sign, and that over G,
  // whatever their order: "G=" gives the equals sign.
  f.format = t ? 'T' : eq ? '=' : g ? 'G' : 0;
  return f;
}

// Does nothing while no file is open. A failure is only remembered in ioerr, which is never
// cleared here, so callers need not test each write; finish_file reports it at the end.
void mps_writer::put(const char *fmt, ...) {
  if (!f) return;
  va_list ap;
  va_start(ap, fmt);
  if (vfprintf(f, fmt, ap) < 0) ioerr = true;
  va_end(ap);
}

std::string mps_writer::num(double v) const {
  char b[64];
  slpf::slp_format_double(v, b, sizeof b, fl.nummode);
  return b;
}

std::string mps_writer::colname(int col1) {
  std::vector<char> b(bufsize);
  slpf::slp_itemtext(&h, slpf::TSLP_TOKEN_COLUMN, col1, b.data(), b.size());
  return b.data();
}

std::string mps_writer::rowname(int row1) {
  // objrow counts from 0 and row1 from 1. The objective goes by the name in obj, not by its row
  // name.
  if (row1 - 1 == objrow) return obj;
  std::vector<char> b(bufsize);
  slpf::slp_itemtext(&h, slpf::TSLP_TOKEN_ROW, row1, b.data(), b.size());
  return b.data();
}

// Takes a 0-based row, while the table is 1-based. Without flags, status 0x2 gives true and
// 0x40002 gives false. The all flag switches the first test off, but unflag still gives true for
// any row with bit 0x2.
bool mps_writer::row_out(int r0) const {
  const slp_row &r = slp_items<slp_row>(p, A_ROWS)[r0 + 1];
  if (!fl.all && (r.status & 0xff) && !(r.status & 0x40000)) return true;
  return fl.unflag && (r.status & 0x2);
}

// Built like row_out. The nopen test stands apart, so a column with one of the bits 0x1e00 gives
// true even when the all flag or bit 0x100000 has turned off the first test.
bool mps_writer::col_out(int c0) const {
  const slp_col &c = slp_items<slp_col>(p, A_COLS)[c0 + 1];
  if (!fl.all && (c.flags & 0xffff) && !(c.flags & 0x100000)) return true;
  return fl.nopen && (c.flags & 0x1e00);
}

/* An entry "  name  value " of COLUMNS, SETS, RHS or RANGES: the head at
 * the start of each line, a line end after perline entries. */
void mps_writer::entry(const char *head, const std::string &name, const std::string &value) {
  if (onl == 0) put("    %-8s", head);
  put("  %-8s  %12s ", name.c_str(), value.c_str());
  // onl counts the entries on the open line. A caller that goes on to other text must call
  // close_line first, or that text joins the unfinished line; with no line open the call does
  // nothing.
  if (++onl >= perline) close_line();
}

void mps_writer::close_line() {
  if (onl) put("\n");
  onl = 0;
}

int slp_mps_string_control(TSLPprob p, int code, const char *dflt, std::string *out) {
  // Both bounds are exclusive, which keeps the index inside the control table; an outside code
  // takes the default just as a null or empty string does.
  const char *s = code > SLP_SC0 && code < SLP_SC0 + SLP_NSC ? slp_string(p, p->sc[code - SLP_SC0])
                                                             : nullptr;
  *out = s && *s ? s : dflt;
  return 0;
}

/* The text of the formula at token position start into w.val, growing the
 * buffer until it fits. A coefficient's trailing constant factor is split
 * off into *factor (1 when there is none); the stored formula is left as
 * it is. */
int slp_mps_formula_text(mps_writer &w, int start, bool coef, double *factor) {
  using namespace slpf;
  if (factor) *factor = 1.0;
  const slp_token *t = slp_coef_tokens(w.p) + start;
  int n = slp_formula_length(t);
  // A private copy including the end token, so that the split below can change it freely.
  std::vector<slp_token> toks(t, t + n + 1);
  // Tokens are in postfix order, so a trailing factor is a constant followed by the times
  // operator. For x y + 3 * the count n is 5: the factor becomes 3, the end token moves to
  // position 3, and x y + remains with n equal to 3. Formulas of fewer than four tokens are kept
  // whole.
  if (coef && factor && n >= 4 && toks[(size_t)n - 2].type == TSLP_TOKEN_CONSTANT &&
      toks[(size_t)n - 1].type == TSLP_TOKEN_OPERATOR &&
      toks[(size_t)n - 1].v.w.index == TSLP_OPERATOR_TIMES) {
    *factor = toks[(size_t)n - 2].v.d;
    toks[(size_t)n - 2] = toks[(size_t)n];
    n -= 2;
    toks.resize((size_t)n + 1);
  }
  for (;;) {
    int rc = slp_formula_to_text(&w.h, toks.data(), w.val.data(), w.val.size());
    // Code 1 means that the buffer was too small and is the only one that leads to another try;
    // success and all other errors go back to the caller.
    if (rc != 1) return rc;
    size_t grow = coef ? std::max(w.val.size() * 2, (size_t)8 * (size_t)n) : w.val.size() * 2;
    // The buffer may move here, so a pointer taken from w.val before this call must not be used
    // after it.
    w.val.assign(grow, 0);
  }
}

namespace {

/* Whether a name of a column, row, XV, CV, user or internal function
 * holds a blank or a tab. */
bool blank_in(const char *s) { return s && strpbrk(s, " \t"); }
// Blanks at the end do not count, but leading ones do: "x1  " gives false, "x 1" and " x1" give
// true.
bool inner_blank(const char *s) {
  if (!s) return false;
  size_t n = strlen(s);
  while (n && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
  for (size_t i = 0; i < n; ++i)
    if (s[i] == ' ' || s[i] == '\t') return true;
  return false;
}
// One hit is enough to change how names are written in the whole file. Row and column names may
// have trailing blanks; for the other objects any blank counts.
bool names_have_blanks(TSLPprob p, int nrows, int ncols) {
  for (int j = 1; j <= ncols; ++j)
    if (inner_blank(slp_colname(p, j))) return true;
  for (int r = 1; r <= nrows; ++r)
    if (inner_blank(slp_rowname(p, r))) return true;
  for (unsigned i = 1; i <= p->dims[D_XV].used && p->arr[A_XV]; ++i)
    if (blank_in(slp_string(p, slp_items<slp_xv>(p, A_XV)[i].name))) return true;
  for (unsigned i = 1; i <= p->dims[D_CVAR].used && p->arr[A_CVAR]; ++i)
    if (blank_in(slp_string(p, slp_items<slp_cvar>(p, A_CVAR)[i].name))) return true;
  for (int i = 1; i <= slp_uf_count(p); ++i)
    if (blank_in(slp_string(p, slp_uf(p, i)[UF_NAME]))) return true;
  for (unsigned i = 1; p->arr[A_IF] && i <= p->dims[D_IF].used; ++i)
    if (blank_in(slp_string(p, slp_if(p, i)[UF_NAME]))) return true;
  return false;
}

/* Names of character variables and extended variable arrays from the
 * string store; functions as the coefficient host names them. */
const char *(*coef_object_name)(void *, int, int) = nullptr;
// Installed in the host record by writeprob_body, with the problem as context. Types not handled
// here, and numbers out of range, go to the saved function of the coefficient host; the result is
// never null.
const char *host_object_name(void *ctx, int type, int n) {
  TSLPprob p = (TSLPprob)ctx;
  const char *s = nullptr;
  if (type == slpf::TSLP_TOKEN_CHARVAR && p->arr[A_CVAR] && n >= 1 &&
      (unsigned)n <= p->dims[D_CVAR].used)
    s = slp_string(p, slp_items<slp_cvar>(p, A_CVAR)[n].name);
  else if (type == slpf::TSLP_TOKEN_XV && p->arr[A_XV] && n >= 1 &&
           (unsigned)n <= p->dims[D_XV].used)
    s = slp_string(p, slp_items<slp_xv>(p, A_XV)[n].name);
  else if (coef_object_name)
    s = coef_object_name(ctx, type, n);
  return s ? s : "";
}

const char *host_string_at(void *ctx, int offset) {
  const char *s = slp_string((TSLPprob)ctx, offset);
  return s ? s : "";
}

int write_mps(mps_writer &w, const char *file) {
  TSLPprob p = w.p;
  bool comment = false;
  // Mode 1 is for generic names, 2 for names with blanks, 0 for names as they are. The name scan
  // is skipped for generic output, since its result would not matter.
  if (w.fl.generic) {
    slp_ic(p, SLP_C_SCRAMBLENAMES) = 1;
  } else {
    slp_ic(p, SLP_C_SCRAMBLENAMES) = 0;
    int nr = 0, nc = 0;
    if (int rc = slp_counted_TRNSgetintattrib(p, w.o, 1001, &nr)) return rc;
    if (int rc = slp_counted_TRNSgetintattrib(p, w.o, 1018, &nc)) return rc;
    if (names_have_blanks(p, nr, nc)) {
      slp_ic(p, SLP_C_SCRAMBLENAMES) = 2;
      comment = true;
    }
  }
  // Must be set before the first name is written, because the item texts are made through this
  // record.
  w.h.scramble_names = slp_ic(p, SLP_C_SCRAMBLENAMES);
  // "model  " becomes "model.mps" and "a.b/model" becomes "a.b/model.mps", since a dot in a
  // directory does not count; "model.dat" stays as it is.
  std::string name = file ? file : "";
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (!slp_file_has_extension(name.c_str())) name += ".mps";
  if (int rc = slpf::slp_fopen(&w.h, name.c_str(), "w", &w.f)) {
    slp_report(p, 12008, name.c_str());
    return rc;
  }
  std::string probname;
  if (w.fl.generic) {
    probname = "TRNS_SLP";
  } else {
    int len = 0;
    // The first call, without a buffer, only fetches the length; the second reads the name into
    // len + 1 bytes. The name comes from w.d, so it is that of the secondary problem when that one
    // is written.
    if (int rc = slp_counted_TRNSgetstrattrib(p, w.d, 3001, nullptr, 0, &len)) return rc;
    std::vector<char> b((size_t)len + 1, 0);
    if (int rc = slp_counted_TRNSgetstrattrib(p, w.d, 3001, b.data(), len + 1, &len)) return rc;
    probname = b.data();
  }
  if (comment) w.put("* Tarnel wrapping names due to whitespaces in names\n");
  w.put("NAME          %s\nROWS\n", probname.c_str());
  if (int rc = slp_mps_linear(w)) return rc;
  if (!w.fl.all)
    if (int rc = slp_mps_slpdata(w)) return rc;
  w.put("ENDATA");
  return 0;
}

/* Closes the file; a failure of the write or of the close is 12104. */
int finish_file(mps_writer &w, int rc) {
  // No open file means that there is nothing to flush or close, and the code passes through.
  if (!w.f) return rc;
  bool bad = w.ioerr || fflush(w.f) != 0 || ferror(w.f);
  // Closed even if the flush failed, and f is then cleared so that no later put() can use it.
  if (fclose(w.f) != 0) bad = true;
  w.f = nullptr;
  // An earlier error is kept if only the flush or the close failed, as it is the first cause. If
  // put() itself failed, the write error replaces it.
  if (bad && (rc == 0 || w.ioerr)) {
    slp_report(w.p, 12104, w.given.c_str());
    return SLP_ERR_CHECK;
  }
  return rc;
}

int writeprob_body(TSLPprob p, const char *file, const char *flags) {
  TRNSprob o = (TRNSprob)p->trns;
  int namelen = 1;
  if (int rc = slp_counted_TRNSgetintattrib(p, o, 1028, &namelen)) return rc;
  if (int rc = slp_check_problem(p)) return rc;
  // The dimensions must be current before the tables are walked below.
  if (!(slp_ia(p, TSLP_STATE) & ST_SYNCED))
    if (int rc = slp_sync_dimensions(p)) return rc;
  mps_writer w;
  w.p = p;
  w.o = w.d = o;
  w.given = file ? file : "";
  // Room for item texts grows with the name length: 8 gives 16 * 8 + 5001 = 5129 bytes. A length
  // of zero or less is taken as 1.
  w.bufsize = 16 * (size_t)(namelen > 0 ? namelen : 1) + 5001;
  w.val.assign(w.bufsize, 0);
  int nq = 0;
  if (int rc = slp_counted_TRNSgetintattrib(p, o, 1030, &nq)) return rc;
  // Only a problem without coefficients is postsolved here, and only if one of the two state bits
  // is set.
  if (slp_ncoefs(p) == 0) {
    int state = 0;
    if (int rc = slp_counted_TRNSgetintattrib(p, o, 1026, &state)) return rc;
    if (state & 0x6)
      if (int rc = slp_counted_TRNSpostsolve(p, o)) return rc;
  }
  if ((unsigned)slp_ia(p, TSLP_STATE) & SLP_STATE_PRESOLVED) {
    ts_printf(p, "1Warning: the presolved problem is written");
    if (p->dims[SLP_EMBED_DIM].used)
      ts_printf(p, "1Warning: eliminated variables will be represented by the variables they "
                   "substitute");
  }
  w.fl = slp_mps_flags(flags);
  int grid = 0;
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i)
    if (v[i].deltatype == 1 || v[i].deltatype == 2) ++grid;
  // These writers get the original name and flags and do their own output. They return before the
  // host record is set up and before a file is opened here, so finish_file has no part in them.
  switch (w.fl.format) {
    case 'T': return slp_file_writer.lp_text(p, file, flags);
    case '=':
      if (grid)
        ts_printf(p, "1WARNING: Grid and step variables are not supported in .mod format and "
                     "are omitted");
      return slp_file_writer.ampl_mod(p, file, flags);
    case 'G':
      if (grid)
        ts_printf(p, "1WARNING: Grid and step variables are not supported in .nl format and "
                     "are omitted");
      return slp_file_writer.nl_file(p, file, flags);
    default: break;
  }
  if (w.fl.secondary) {
    // Only w.d changes; w.o stays the main problem, from which write_mps takes the row and column
    // counts.
    w.d = slp_file_writer.secondary(p);
    if (!w.d) {
      ts_printf(p, "4Tarnel-SLP error: the problem has no secondary problem to write");
      return SLP_ERR_CHECK;
    }
  }
  w.perline = w.fl.one ? 1 : 2;
  slp_coef_host(p, &w.h);
  w.h.string_at = host_string_at;
  // The host's own function must be saved before it is replaced; in the other order
  // host_object_name would call itself without end.
  coef_object_name = w.h.object_name;
  w.h.object_name = host_object_name;
  const char *pre = slp_string(p, p->sa[SLP_A_UNIQUEPREFIX - SLP_SA0]);
  // The host record keeps only a pointer to this text, so the string has to live until write_mps
  // has returned.
  std::string prefix = pre ? pre : "";
  w.h.unique_prefix = prefix.c_str();
  int rc = write_mps(w, file);
  return finish_file(w, rc);
}

}  // namespace


// The name mode is set back to 0 on both ways out, so that it does not stay in force after the
// write.
int slp_writeprob(TSLPprob p, const char *file, const char *flags) {
  if (int rc = slp_check_problem(p)) {
    slp_ic(p, SLP_C_SCRAMBLENAMES) = 0;
    return rc;
  }
  slp_profile_start(p, 299, 3);
  int rc;
  // Catching here lets a failed allocation still reach the reset and the profile stop below, which
  // pairs with the start above.
  try {
    rc = writeprob_body(p, file, flags);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    rc = -1;
  }
  slp_ic(p, SLP_C_SCRAMBLENAMES) = 0;
  slp_profile_stop(p, 299, 3);
  return rc;
}

extern "C" TSLP_API int TSLPwriteprob(TSLPprob p, const char *file, const char *flags) {
  SLP_WRAP(slp_writeprob(p, file, flags));
}
