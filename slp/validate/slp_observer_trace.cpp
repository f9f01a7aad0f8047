/* slp_observer_trace.cpp: the observer after each solve or step: the
 * solution kind of the observation point, the save into the solution
 * pool, and the table of the traced rows and columns. */
#include "observer.h"
#include "formula.h"

#include <cstdlib>
#include <cstring>
#include <string>

// Reports on one observation point of a solve: it fetches or collects the solution there, may save
// it into the pool, and prints the rows and columns that the trace mask names.
// slp_observer_report_iteration is the way in; it fills a tracer, lets observe do the work and
// frees the buffers afterwards. Inside observe, solution turns the point into a kind, and that
// kind decides which rows, columns and values are shown. The title and header wait for the first
// matching name, so a mask that matches nothing prints nothing.
const char *const slp_convergence_tag[12] = {"    ", "(C )", "(TA)", "(RA)", "(TM)", "(RM)",
                                             "(TI)", "(RI)", "(TS)", "(RS)", "(USR)", "(FX)"};

namespace {

// Indexed by kind, 1 to 8. Each text is itself a format that takes the finished title as its
// argument. Kind 0 means no solution and ends the report before this table is used.
const char *const kind_text[9] = {
    "", "%s (lp solution):", "%s (mip solution):", "%s (cascaded solution):",
    "%s (linesearch solution):", "%s (node entry solution):", "%s (node done solution):",
    "%s (heuristics entry solution):", "%s (heuristics done solution):"};
// Indexed by point, 1 to 7. The conversions take node, parent and iteration in that order, so
// these texts and the call in title_and_header must change together.
const char *const title_node[8] = {
    "", "after re-optimize (node %i (parent %i) iter %i)",
    "after cascading   (node %i (parent %i) iter %i)",
    "after linesearch  (node %i (parent %i) iter %i)",
    "after node entry  (node %i (parent %i) iter %i)",
    "after node done   (node %i (parent %i) iter %i)",
    "heuristics entry  (node %i (parent %i) iter %i)",
    "heuristics done   (node %i (parent %i) iter %i)"};
const char *const title_plain[8] = {"",
                                    "after re-optimize (iter %i)",
                                    "after cascading   (iter %i)",
                                    "after linesearch  (iter %i)",
                                    "after node entry  (iter %i)",
                                    "after node done   (iter %i)",
                                    "after heur-entry  (iter %i)",
                                    "after heur-done   (iter %i)"};
// Indexed by point. Only points 1 to 3 have a name, and saves_point keeps the others away from
// this table.
const char *const pool_name[4] = {"", "Linearization_iteration_%i", "Cascaded______iteration_%i",
                                  "Linesearch____iteration_%i"};

// With the blank that add puts in front, this fills the same width as a 12-character heading such
// as " LP solution" does, so later columns stay aligned when a value is left out.
const char BLANK12[] = "            ";

/* Appends " text" to line, cut at the buffer's end. */
void add(char *line, int size, const char *text) {
  size_t n = strlen(line);
  if ((int)n + 1 < size) slpf::slp_snprintf(line + n, (size_t)size - n, " %s", text);
}

// A zero is printed as blanks, just like a value that does not apply to this kind.
void add_number(char *line, int size, bool show, double v) {
  char buf[32];
  add(line, size, show && v != 0 ? slpf::slp_format_double(v, buf, sizeof buf, 0) : BLANK12);
}

const char *row_kind(const slp_row &r) {
  // 0x2 lies inside 0xff, so it has to be tested first: status 0x3 gives "update ", not "augment".
  if (r.status & 0x2) return "update ";
  if (r.status & 0xff) return "augment";
  return "struct ";
}

const char *col_kind(const slp_col &c) {
  // Both narrower masks are part of 0xffff; testing that one first would label every error and
  // delta column "augment".
  if (c.flags & 0x1800) return "errorv ";
  if (c.flags & 0x600) return "pdelta ";
  if (c.flags & 0xffff) return "augment";
  return "struct ";
}

/* The name matches a word when it begins with the word and ends there or
 * goes on with a blank; with the wildcard bit also as a pattern. */
bool matches(const char *word, const char *name, int ops) {
  // The word x1 matches "x1" and "x1  " but not "x10", because the character after the prefix must
  // be the end or a blank.
  size_t n = strlen(word);
  if (strncmp(name, word, n) == 0 && (name[n] == 0 || name[n] == ' ')) return true;
  return (ops & 1) && slp_trace_name_matches(word, name);
}

// Holds the state of one report. The five buffers belong to it but have no destructor to release
// them; slp_observer_report_iteration frees them. The arrays are 0-based while rows and columns
// count from 1, hence the [r - 1] and [j - 1] throughout.
struct tracer {
  TSLPprob p;
  TRNSprob o;
  int point, kind, ops, W;
  const char *mask;
  double *x = nullptr, *dj = nullptr, *slack = nullptr, *dual = nullptr;
  int ncols = 0, nrows = 0;
  char *line = nullptr;
  int size = 0;
  bool started = false;
};

void title_and_header(tracer &t) {
  if (t.started) return;
  // Set before the allocation, so if that fails the lines follow without a header and no second
  // try is made.
  t.started = true;
  TSLPprob p = t.p;
  int iter = slp_ia(p, SLP_O_ITER), node = 0, parent = 0;
  TRNSprob s = slp_observer.secondary(p);
  if (s) {
    slp_trns(p, TRNSgetintattrib(s, TRNS_O_CURRENTNODE, &node));
    slp_trns(p, TRNSgetintattrib(s, TRNS_O_PARENTNODE, &parent));
  }
  // The test node > 0 chooses the format here and the argument list below, and the two must agree.
  // Without a secondary problem node stays 0 and the plain title is used.
  std::string head = std::string("1** Tracing variable mask %s ") +
                     (node > 0 ? title_node[t.point] : title_plain[t.point]);
  char *title = (char *)slp_calloc((size_t)t.size, 1);
  if (!title) return;
  if (node > 0) slpf::slp_snprintf(title, (size_t)t.size, head.c_str(), t.mask, node, parent, iter);
  else slpf::slp_snprintf(title, (size_t)t.size, head.c_str(), t.mask, iter);
  // The copy is needed because title is both the source and the target of the next print.
  std::string full = title;
  slpf::slp_snprintf(title, (size_t)t.size, kind_text[t.kind], full.c_str());
  ts_printf(p, "1%s", title + 1);
  // Padding by W - 6 makes the heading as wide as the "1 row " lines: with W = 10 both take 16
  // characters.
  slpf::slp_snprintf(title, (size_t)t.size, "1 ent   name%*s", t.W - 6, "");
  static const struct { int bit; const char *text; } heads[] = {
      {0x10, " type  "},        {0x100, " LP solution"}, {0x200, "  dual/rdc  "},
      {0x400, " int/weight "}, {0x800, " step bound "}, {0x1000, "conv"}};
  for (auto &h : heads)
    if (t.ops & h.bit) add(title, t.size, h.text);
  ts_printf(p, "1%s", title + 1);
  free(title);
}

void trace_rows(tracer &t, const char *word) {
  TSLPprob p = t.p;
  const slp_row *rw = slp_items<slp_row>(p, A_ROWS);
  const slp_xrow *xr = slp_items<slp_xrow>(p, A_XROWS);
  for (int r = 1; r <= slp_nrows(p); ++r) {
    const char *name = slp_rowname(p, r);
    if (!matches(word, name, t.ops)) continue;
    slpf::slp_snprintf(t.line, (size_t)t.size, "1 row %*s", t.W, name);
    if (t.ops & 0x10) add(t.line, t.size, row_kind(rw[r]));
    // The model may have more rows than the optimizer's original count for which the arrays were
    // sized; such rows show blanks.
    double sl = t.slack && r <= t.nrows ? t.slack[r - 1] : 0;
    if (t.ops & 0x20) add_number(t.line, t.size, t.kind <= 2, sl);
    double du = t.dual && r <= t.nrows ? t.dual[r - 1] : 0;
    if (t.ops & 0x40) add_number(t.line, t.size, t.kind == 1, du);
    if (t.ops & 0x80) {
      int k = rw[r].xrow;
      add_number(t.line, t.size, xr && k > 0 && (unsigned)k <= p->dims[D_XROWS].used,
                 xr && k > 0 ? xr[k].second : 0);
    }
    title_and_header(t);
    ts_printf(p, "1%s", t.line + 1);
  }
}

bool has_drow(TSLPprob p, int col) {
  slp_var *v = slp_var_of(p, col);
  return v && v->drow;
}

void trace_cols(tracer &t, const char *word) {
  TSLPprob p = t.p;
  for (int c = 1; c <= slp_ncols(p); ++c) {
    // After cascading, only columns with a determining row are listed.
    if (t.kind == 3 && !has_drow(p, c)) continue;
    const char *name = slp_colname(p, c);
    if (!matches(word, name, t.ops)) continue;
    slp_trace_column_line(p, t.line, t.size, c, name, t.kind, t.x, t.dj, t.slack, t.dual, t.ops);
    title_and_header(t);
    ts_printf(p, "1%s", t.line + 1);
  }
}

/* Column values (and for LP and MIP solutions slacks, duals, reduced
 * costs) of the observation point; the kind, or a negative code. */
int solution(tracer &t, int mip, int *rc) {
  TSLPprob p = t.p;
  if (t.point == 1) {
    int status = 0, state = 0;
    if (mip) {
      slp_trns(p, TRNSgetintattrib(t.o, TRNS_O_MIPSTATUS, &status));
      // Any other status yields kind 0, so nothing is saved or traced.
      if (status != 4 && status != 6) return 0;
      if ((*rc = slp_trns(p, TRNSgetmipsol(t.o, t.x, t.slack)))) return 0;
      return 2;
    }
    slp_trns(p, TRNSgetintattrib(t.o, TRNS_O_LPSTATUS, &status));
    slp_trns(p, TRNSgetintattrib(t.o, TRNS_O_PRESOLVESTATE, &state));
    if (status != 1 || !(state & 0x80)) return 0;
    if ((*rc = slp_trns(p, TRNSgetlpsol(t.o, t.x, t.slack, t.dual, t.dj)))) return 0;
    return 1;
  }
  if (t.point < 2 || t.point > 7) return 0;
  const slp_col *c = slp_items<slp_col>(p, A_COLS);
  bool any = false;
  for (int j = 1; j <= slp_ncols(p) && j <= t.ncols; ++j) {
    // From point 2 on the values come from the SLP columns, not from the optimizer. Slacks, duals
    // and reduced costs keep the zeros of their allocation.
    t.x[j - 1] = c[j].value;
    any = any || has_drow(p, j);
  }
  if (t.point == 2) return any ? 3 : 0;
  // Kinds run one ahead of points here, since point 1 covers both kind 1 and kind 2: point 3 gives
  // kind 4, the line search.
  return t.point + 1;
}

/* Whether the point of this report is one that TSLP_ANALYZE asks to save
 * into the solution pool. */
bool saves_point(TSLPprob p, int point) {
  // Point 1 tests bit 1, point 2 bit 2 and point 3 bit 4.
  return point >= 1 && point <= 3 && (slp_ic(p, SLP_O_ANALYZE) & (1 << (point - 1)));
}

void save(tracer &t, TRNSmsp pool) {
  TSLPprob p = t.p;
  if (!pool || !saves_point(p, t.point)) return;
  char name[64];
  slpf::slp_snprintf(name, sizeof name, pool_name[t.point], slp_ia(p, SLP_O_ITER));
  int id = 0, status = 0;
  // A failed load only warns, so the trace still follows.
  if (slp_trns(p, TRNS_msp_loadsol(pool, &id, t.x, t.ncols, name, &status)) || status)
    ts_printfbit(p, "2Warning: solution could not be saved to pool");
}

int observe(tracer &t, int mip, int save_flag) {
  TSLPprob p = t.p;
  int L = 1;
  slp_trns(p, TRNSgetintattrib((TRNSprob)p->trns, TRNS_O_NAMELENGTH, &L));
  t.W = 8 * L + 2;
  // The 256 characters beyond the name leave room for the title and value columns; add cuts
  // whatever goes past them.
  t.size = t.W + 256;
  slp_trns(p, TRNSgetintattrib(t.o, TRNS_O_ORIGINALCOLS, &t.ncols));
  slp_trns(p, TRNSgetintattrib(t.o, TRNS_O_ORIGINALROWS, &t.nrows));
  t.line = (char *)slp_calloc((size_t)t.size, 1);
  // One extra element keeps the request above zero bytes even for a problem without columns.
  t.x = (double *)slp_calloc((size_t)t.ncols + 1, sizeof(double));
  t.dj = (double *)slp_calloc((size_t)t.ncols + 1, sizeof(double));
  t.slack = (double *)slp_calloc((size_t)t.nrows + 1, sizeof(double));
  t.dual = (double *)slp_calloc((size_t)t.nrows + 1, sizeof(double));
  if (!t.line || !t.x || !t.dj || !t.slack || !t.dual) {
    slp_report(p, 12005);
    return -1;
  }
  int rc = 0;
  t.kind = solution(t, mip, &rc);
  // Covers a failed fetch, which returns its code, and a point without a solution, which returns
  // 0.
  if (rc || !t.kind) return rc;
  if (save_flag && saves_point(p, t.point)) {
    TRNSmsp pool = nullptr;
    if (int prc = slp_observer.pool(p, &pool)) return prc;
    save(t, pool);
  }
  if (!*t.mask) return 0;
  std::string words = t.mask;
  // Rows come first, then columns, each under its own bit of ops. Every word of the mask scans all
  // names again, so a name that matches two words is printed twice.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0 && (!(t.ops & 0x2) || t.kind == 3)) continue;
    if (pass == 1 && !(t.ops & 0x4)) continue;
    size_t i = 0;
    while (i < words.size()) {
      while (i < words.size() && (words[i] == ' ' || words[i] == '\t')) ++i;
      size_t j = i;
      while (j < words.size() && words[j] != ' ' && words[j] != '\t') ++j;
      if (j > i) {
        std::string w = words.substr(i, j - i);
        if (pass == 0) trace_rows(t, w.c_str());
        else trace_cols(t, w.c_str());
      }
      i = j;
    }
  }
  return 0;
}

}  // namespace

// A '*' is a wildcard only as the last character: "a*" matches "a" and "abc", while "a*b" matches
// just that literal text. A '?' stands for exactly one character, so "x?" does not match "x".
// Trailing blanks and tabs of the name are ignored once the pattern is used up.
int slp_trace_name_matches(const char *pattern, const char *name) {
  for (;; ++pattern, ++name) {
    if (!*pattern) {
      while (*name == ' ' || *name == '\t') ++name;
      return *name == 0;
    }
    if (*pattern == '*' && pattern[1] == 0) return 1;
    if (*pattern == '?') {
      if (!*name) return 0;
      continue;
    }
    if (*pattern != *name) return 0;
  }
}

int slp_trace_column_line(TSLPprob p, char *line, int size, int col, const char *name, int kind,
                          const double *x, const double *dj, const double *, const double *,
                          int ops) {
  int L = 1;
  slp_trns(p, TRNSgetintattrib((TRNSprob)p->trns, TRNS_O_NAMELENGTH, &L));
  slp_var *v = slp_var_of(p, col);
  // The width repeats the formula for W in observe; if one changes, the other must too, or the
  // columns no longer line up with the header.
  slpf::slp_snprintf(line, (size_t)size, v ? "1 var %*s" : "1 col %*s", 8 * L + 2, name);
  const slp_col &c = slp_items<slp_col>(p, A_COLS)[col];
  if (ops & 0x10) add(line, size, col_kind(c));
  if (ops & 0x100) add_number(line, size, (kind == 1 || kind == 2) && x, x ? x[col - 1] : 0);
  if (ops & 0x200) add_number(line, size, kind == 1 && dj, dj ? dj[col - 1] : 0);
  if (ops & 0x400) add_number(line, size, true, c.value);
  if (ops & 0x800) add_number(line, size, v != nullptr, v ? v->sb : 0);
  if (ops & 0x1000) {
    const char *tag = " .  ";
    // The flag bit takes precedence over the convergence status, and a status outside 0 to 11
    // keeps the " .  " tag.
    if (v && ((unsigned)v->flags & 0x80000000u)) tag = "(DR)";
    else if (v && v->converged >= 0 && v->converged < 12) tag = slp_convergence_tag[v->converged];
    add(line, size, tag);
  }
  return 0;
}

int slp_observer_report_iteration(TSLPprob p, int secondary, int point, int mip, int save) {
  if (point == 2 && slp_ic(p, SLP_O_CASCADE) == 0) return 0;
  TRNSprob o = secondary ? slp_observer.secondary(p) : (TRNSprob)p->trns;
  if (!o) return 0;
  // Puts back the optimizer's own limit, which slp_observer_time_limit stored before tightening
  // it. This must come before the early return below: if own is 100 and -30 was set for the solve,
  // the next call would otherwise read -30 as the own limit.
  if (point == 1) slp_trns(p, TRNSsetintcontrol(o, TRNS_O_MAXTIME, slp_ia(p, SLP_O_TRNS_MAXTIME)));
  const char *mask = slp_string(p, p->sc[SLP_O_TRACEMASK - SLP_SC0]);
  if (!mask) mask = "";
  /* nothing to trace and nothing to save: the solution is not fetched
   * (this runs at every iteration) */
  if (!*mask && !(save && saves_point(p, point))) return 0;
  tracer t;
  t.p = p;
  t.o = o;
  t.point = point;
  t.ops = slp_ic(p, SLP_O_TRACEMASKOPS);
  t.mask = mask;
  int rc = observe(t, mip, save);
  // observe returns early from several places without freeing, so the release is done here for all
  // of them; buffers it never allocated are still null.
  free(t.line);
  free(t.x);
  free(t.dj);
  free(t.slack);
  free(t.dual);
  return rc;
}
