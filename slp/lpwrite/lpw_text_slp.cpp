/* lpw_text_slp.cpp: the SLP data of the nonlinear LP text file: user
 * functions, character variables, extended variable arrays and, with the
 * L or R option, delayed and enforced constraints, penalty weights,
 * initial values, grid and step variables, determining rows, step bounds,
 * tolerances and complementary pairs. */
#include "lpw_text.h"
#include "../userfunc/userfunc.h"

#include <cstring>

namespace lpw {

/* A name item of a user function: a string, or a character variable's
 * name; any other token gives nothing. */
static std::string uf_item(TSLPprob p, const int32_t *r, int k) {
  // A user function record holds kinds and values in parallel runs, so k picks the same place in
  // both: 0 is the external name and 1 to 3 are the linkage's own items.
  int kind = r[UF_KIND + k], v = r[UF_VALUE + k];
  if (kind == TK_STRING) {
    const char *s = slp_string(p, v);
    return s ? s : "";
  }
  if (kind == TK_CVAR) return item(p, slpf::TSLP_TOKEN_CHARVAR, v);
  return "";
}

// The index is a three-bit field, and with eight entries every masked value stays inside the
// table.
static const char *const arg_types[8] = {"", "NULL", "INTEGER", "DOUBLE",
                                         "VARIANT", "XVARIANT", "CHAR", "N/A"};
static const char *const linkages[8] = {"", "DLL", "XLS", "XLF", "NET", "VORLA", "VB", "COM"};
// Matches are printed in this order, not in bit order. The first two texts have no line break
// because they continue the "Function type" line, so they must stay ahead of the others.
static const struct { unsigned bit; const char *text; } uf_flag_texts[] = {
    {0x100, "  (__cdecl standard)"},
    {0x400, "  (.NET linkage)"},
    {0x10, "\n    Recalculate if outside tolerances"},
    {0x8, "\n    Always recalculate"},
    {0x80, "\n    Single-sided derivatives"},
    {0x40, "\n    Double-sided derivatives"},
    {0x200, "\n    Always creates function instances"},
    {0x1000000, "\n    Multivalued"},
    {0x20000000, "\n    Threadsafe"},
    {0x1000, "\n    Some constant derivatives"},
    {0x2000, "\n    Multi-purpose function"},
    {0x800, "\n    Deduce constant derivatives"}};
/* Labels of name items 1 to 3 by linkage; a function without linkage
 * has none. */
static const char *const item_labels[8][3] = {
    {"", "", ""},
    {"Library", "", ""},
    {"Workbook", "Sheet", ""},
    {"Workbook", "Sheet", ""},
    {"", "", ""},
    {"Model name", "Input/transfer array", "Return Array"},
    {"", "", ""},
    {"Filename", "Class", ""}};

static int write_userfunc(text_writer &w, int k) {
  TSLPprob p = w.p;
  const int32_t *r = slp_uf(p, k);
  std::string name = item(p, slpf::TSLP_TOKEN_USERFUNC, k);
  // The name returned for a user function carries one extra last character, which is cut here. The
  // test is needed because pop_back on an empty string is undefined.
  if (!name.empty()) name.pop_back();
  if (int rc = w.put("\nUser Function: %s", name.c_str())) return rc;
  std::string ext = uf_item(p, r, 0);
  if (!ext.empty())
    if (int rc = w.put("\n  External name: %s", ext.c_str())) return rc;
  if (int rc = w.put("\n  Arguments:     (")) return rc;
  // Six argument types are packed three bits each, the first argument lowest. For example 0x1a is
  // binary 011 010, which gives type 2, then type 3, and prints " INTEGER , DOUBLE". The loop ends
  // once the remaining bits are zero, so trailing empty arguments print nothing.
  unsigned bits = (unsigned)r[UF_ARGTYPE] & 0x3ffff;
  for (int i = 0; i < 6 && bits; ++i, bits >>= 3)
    if (int rc = w.put("%s %s", i ? " ," : "", arg_types[bits & 7])) return rc;
  unsigned type = (unsigned)r[UF_TYPE];
  if (int rc = w.put(" )\n  Function type: %s", linkages[type & 7])) return rc;
  if (type & 0xff000ff8u)
    for (const auto &t : uf_flag_texts)
      if (type & t.bit)
        if (int rc = w.put("%s", t.text)) return rc;
  // Linkage decides what the three items mean, so the label comes from its row of item_labels. An
  // empty item is skipped without moving the later ones to other labels.
  for (int i = 1; i <= 3; ++i) {
    std::string s = uf_item(p, r, i);
    if (s.empty()) continue;
    if (int rc = w.put("\n  %-13s: %s", item_labels[type & 7][i - 1], s.c_str())) return rc;
  }
  return 0;
}

int write_userfuncs(text_writer &w) {
  // Functions are numbered from 1 to the count inclusive; the separating line is written only when
  // there is at least one.
  int U = slp_uf_count(w.p);
  if (U > 0)
    if (int rc = w.put("\n")) return rc;
  for (int k = 1; k <= U; ++k)
    if (int rc = write_userfunc(w, k)) return rc;
  return 0;
}

int write_cvars(text_writer &w) {
  TSLPprob p = w.p;
  const slp_cvar *cv = slp_items<slp_cvar>(p, A_CVAR);
  // Without an array the count becomes 0, so cv is not dereferenced. Slot 0 is skipped, as the
  // entries are 1-based.
  int C = cv ? (int)p->dims[D_CVAR].used : 0;
  for (int k = 1; k <= C; ++k) {
    const char *value = slp_string(p, cv[k].value);
    std::string name = item(p, slpf::TSLP_TOKEN_CHARVAR, k);
    // Writing the heading inside the loop keeps it out of the file when there are no character
    // variables.
    if (k == 1)
      if (int rc = w.put("\n\nCharacter variables:\n")) return rc;
    if (int rc = w.put(" %s : %s\n", name.c_str(), value ? value : "")) return rc;
  }
  return 0;
}

/* The text of a formula given by its first token position. */
static int position_text(text_writer &w, int start, std::string *out) {
  const std::vector<slp_token> &t = slp_formula_store_of(w.p).tokens;
  out->clear();
  // Position 0 stands for "no formula". That or a position past the store yields an empty text and
  // success, so callers need no range check of their own.
  if (start <= 0 || (size_t)start >= t.size()) return 0;
  // The text is built in the writer's shared buffer, which grows as needed, and is then copied to
  // out. The next formula overwrites the buffer, so callers must keep the copy and not a pointer
  // into it.
  if (int rc = formula_text(w.p, &t[(size_t)start], w.value, 0)) return rc;
  *out = w.value.data();
  return 0;
}

static int write_xv_item(text_writer &w, const slp_xvitem &it) {
  TSLPprob p = w.p;
  // A member without a token type has no name to print and starts directly with its label, formula
  // or values.
  if (it.type) {
    char b[5000] = "";
    slpf::slp_token_to_text(slp_formula_host(p), slpf::slp_tok_index(it.type, it.index), b,
                            sizeof b);
    if (int rc = w.put("%-8s", b)) return rc;
  }
  const char *label = it.param ? slp_string(p, it.param) : nullptr;
  if (label || it.formula > 0) {
    if (int rc = w.put(" =")) return rc;
    if (label)
      if (int rc = w.put(" %s", label)) return rc;
    if (it.formula > 0) {
      const std::vector<slp_token> &t = slp_formula_store_of(p).tokens;
      // A formula counts as constant when its first token is a constant and the end token follows
      // at once. The size test comes first because two tokens are read.
      bool constant = (size_t)it.formula + 1 < t.size() &&
                      t[(size_t)it.formula].type == slpf::TSLP_TOKEN_CONSTANT &&
                      t[(size_t)it.formula + 1].type == slpf::TSLP_TOKEN_END;
      std::string text;
      if (int rc = position_text(w, it.formula, &text)) return rc;
      if (int rc = w.put(" =%s %s", constant ? "" : " =", text.c_str())) return rc;
    }
  }
  // Bits 1 and 2 of the flags mark the two values as present, independently of each other. Testing
  // the flags and not the numbers lets a stored 0 be written.
  if (it.flags & 1)
    if (int rc = w.put(" %s", w.num(it.value, false, true).c_str())) return rc;
  if (it.flags & 2)
    if (int rc = w.put(" , %s", w.num(it.value2, false, true).c_str())) return rc;
  return 0;
}

int write_xvs(text_writer &w) {
  TSLPprob p = w.p;
  const slp_xv *xv = slp_items<slp_xv>(p, A_XV);
  const slp_xvitem *items = slp_items<slp_xvitem>(p, A_XVITEM);
  int X = xv ? (int)p->dims[D_XV].used : 0;
  // Two passes group the arrays by size while keeping their order within a group. With counts 1,
  // 3, 1 the first pass writes arrays 1 and 3 and the second writes array 2.
  for (int pass = 0; pass < 2; ++pass) {
    bool heading = false;
    for (int k = 1; k <= X; ++k) {
      int count = xv[k].count;
      // The two comparisons differ exactly when the array belongs to the other pass. Arrays with
      // no members are left out of both.
      if (count <= 0 || (pass == 0) != (count == 1)) continue;
      if (!heading)
        if (int rc = w.put(pass == 0 ? "\n\nSingle-member extended variable arrays:"
                                     : "\n\nExtended variable arrays:"))
          return rc;
      heading = true;
      std::string name = item(p, slpf::TSLP_TOKEN_XV, k);
      if (int rc = w.put("\n%s:  %s", name.c_str(), count > 1 ? "\n  " : "")) return rc;
      int n = 0;
      // Members form a linked list through next, where 0 ends the chain. The count is a second
      // limit, so a chain that runs on is cut after count members.
      for (int i = xv[k].first; i > 0 && n < count; i = items[i].next, ++n) {
        if (n > 0)
          if (int rc = w.put("\n  ")) return rc;
        if (int rc = write_xv_item(w, items[i])) return rc;
      }
    }
  }
  return 0;
}

/* Writes the heading once, before the first line of its section. */
static int once(text_writer &w, bool *done, const char *heading) {
  // The flag is set before the write, and a failed heading ends the whole section through the
  // returned code, so nothing relies on a second attempt. Callers clear the flag when they move on
  // to another section.
  if (*done) return 0;
  *done = true;
  return w.put("%s", heading);
}

static int write_rows_data(text_writer &w) {
  TSLPprob p = w.p;
  const slp_xrow *x = slp_items<slp_xrow>(p, A_XROWS);
  int NX = x ? (int)p->dims[D_XROWS].used : 0;
  bool h = false;
  for (int k = 1; k <= NX; ++k) {
    // An extra row record may exist only for other data, such as a penalty weight; a zero dctype
    // means the row is not delayed.
    if (!x[k].dctype) continue;
    if (int rc = once(w, &h, "\n\nDelayed constraints:\n")) return rc;
    if (int rc = w.put(" %s: ", item(p, slpf::TSLP_TOKEN_ROW, x[k].row).c_str())) return rc;
    // The delay count and the condition are both optional. A delay of 3 with a condition gives "
    // r1:  3 = " and the formula text; the condition is already a token position.
    if (x[k].delay)
      if (int rc = w.put(" %d", x[k].delay)) return rc;
    if (x[k].cond > 0) {
      std::string t;
      if (int rc = position_text(w, x[k].cond, &t)) return rc;
      if (int rc = w.put(" = %s", t.c_str())) return rc;
    }
    if (int rc = w.put("\n")) return rc;
  }
  int M = slp_nrows(p);
  // This scan and the next go by row number, unlike the one above, which follows the order of the
  // extra records.
  h = false;
  for (int i = 1; i <= M; ++i) {
    if (!(w.row(i).status & 0x800)) continue;
    if (int rc = once(w, &h, "\n\nEnforced nonlinear constraints:\n")) return rc;
    if (int rc = w.put(" %s\n", item(p, slpf::TSLP_TOKEN_ROW, i).c_str())) return rc;
  }
  h = false;
  for (int i = 1; i <= M; ++i) {
    // An xrow of 0 means no extra record. When the array is missing NX is 0, so the range test
    // rejects every row before x is read.
    int xr = w.row(i).xrow;
    if (xr < 1 || xr > NX || x[xr].weight == 0) continue;
    if (int rc = once(w, &h, "\n\nExplicit row penalty weigths:\n")) return rc;
    if (int rc = w.put(" %s : %s\n", item(p, slpf::TSLP_TOKEN_ROW, i).c_str(),
                       w.field(x[xr].weight).c_str()))
      return rc;
  }
  return 0;
}

static int write_initial_values(text_writer &w, const slp_var *v, int V) {
  bool h = false;
  for (int k = 1; k <= V; ++k) {
    std::string name = item(w.p, slpf::TSLP_TOKEN_COLUMN, v[k].col);
    // The formula and the given value are tested separately, so one variable can have two lines,
    // formula first, under a single heading.
    if (v[k].ivf) {
      std::string t;
      // ivf is a formula number and must be turned into a token position first, unlike a delayed
      // row's condition, which is stored as a position.
      if (int rc = position_text(w, slp_formula_start(w.p, v[k].ivf), &t)) return rc;
      if (int rc = once(w, &h, "\n\nInitial values:\n")) return rc;
      if (int rc = w.put(" %s = %s\n", name.c_str(), t.c_str())) return rc;
    }
    // Bit 0x4 says that a value was given, so an initial value of 0 is still written when the bit
    // is set.
    if (v[k].flags & 0x4) {
      if (int rc = once(w, &h, "\n\nInitial values:\n")) return rc;
      if (int rc = w.put(" %s = %s\n", name.c_str(), w.field(v[k].iv).c_str())) return rc;
    }
  }
  return 0;
}

static int write_steps_and_rows(text_writer &w, const slp_var *v, int V) {
  TSLPprob p = w.p;
  bool h = false;
  for (int k = 1; k <= V; ++k) {
    if (!v[k].deltatype) continue;
    if (int rc = once(w, &h, "\n\nGrid and stepwise variables:\n")) return rc;
    // Type 2 is a grid and type 1 a step; stepvalue holds the size for both.
    const char *how = v[k].deltatype == 2 ? "over grid" : v[k].deltatype == 1 ? "with step" : nullptr;
    if (how)
      if (int rc = w.put(" %s %s %s\n", item(p, slpf::TSLP_TOKEN_COLUMN, v[k].col).c_str(), how,
                         w.field(v[k].stepvalue).c_str()))
        return rc;
  }
  h = false;
  for (int k = 1; k <= V; ++k) {
    if (!v[k].drow) continue;
    unsigned a = (unsigned)v[k].nlimit, b = (unsigned)v[k].given;
    char t[64] = "";
    // The given count is written before the limit. With given 3 and nlimit 20 the text is "3 20".
    // With only the limit it is "0 20", where the 0 holds the first place so that 20 isn't read as
    // the given count. With only the given count it is "3".
    if (a && b) snprintf(t, sizeof t, "%u %u", b, a);
    else if (a) snprintf(t, sizeof t, "0 %u", a);
    else if (b) snprintf(t, sizeof t, "%u", b);
    if (int rc = once(w, &h, "\n\nDetermining rows:\n")) return rc;
    if (int rc = w.put(" %s : %s  %s%s\n", item(p, slpf::TSLP_TOKEN_COLUMN, v[k].col).c_str(),
                       item(p, slpf::TSLP_TOKEN_ROW, v[k].drow).c_str(), t,
                       ((unsigned)v[k].flags & 0x80000000u) ? "  (defines variable)" : ""))
      return rc;
  }
  h = false;
  for (int k = 1; k <= V; ++k) {
    // Zero means that no step bound is set, so the variable gets no line.
    if (v[k].sb == 0) continue;
    if (int rc = once(w, &h, "\n\nInitial step bounds:\n")) return rc;
    if (int rc = w.put(" %s : %s\n", item(p, slpf::TSLP_TOKEN_COLUMN, v[k].col).c_str(),
                       w.field(v[k].sb).c_str()))
      return rc;
  }
  return 0;
}

// The position in this table is also the bit number in a set's status and the index into its tol
// array, so the three must keep the same order.
static const char *const tol_names[9] = {
    "Closure",         "Absolute delta",        "Relative delta",
    "Absolute matrix", "Relative matrix",       "Absolute impact",
    "Relative impact", "Absolute slack impact", "Relative slack impact"};

static int write_tolerances(text_writer &w, const slp_var *v, int V) {
  TSLPprob p = w.p;
  const slp_tolset *ts = slp_items<slp_tolset>(p, A_TOLS);
  int T = ts ? (int)p->dims[D_TOLS].used : 0;
  bool h = false;
  for (int k = 1; k <= V; ++k) {
    int t = v[k].tolset;
    // Tolerance sets are numbered from 1 and 0 means none. Variables may share a set, in which
    // case its tolerances are written again under each variable's name.
    if (t < 1 || t > T) continue;
    for (int b = 0; b < 9; ++b) {
      // Only tolerances whose bit is set are written. A status of 5 has bits 0 and 2, giving the
      // "Closure" and "Relative delta" lines.
      if (!(ts[t].status & (1 << b))) continue;
      if (int rc = once(w, &h, "\n\nTolerances:\n")) return rc;
      if (int rc = w.put(" %s for %s = %s\n", tol_names[b],
                         item(p, slpf::TSLP_TOKEN_COLUMN, v[k].col).c_str(),
                         w.field(ts[t].tol[b]).c_str()))
        return rc;
    }
  }
  return 0;
}

static int write_pairs(text_writer &w) {
  TSLPprob p = w.p;
  const slp_cmpl *c = slp_items<slp_cmpl>(p, A_CMPL);
  int N = c ? (int)p->dims[D_CMPL].used : 0;
  // Returning here keeps the heading out of a file without pairs.
  if (N <= 0) return 0;
  if (int rc = w.put("\n\nComplementary variable pairs:\n")) return rc;
  /* the pairs are held from index 0, with 1-based columns */
  for (int k = 0; k < N; ++k)
    if (int rc = w.put(" %s complements %s\n", item(p, slpf::TSLP_TOKEN_COLUMN, c[k].a).c_str(),
                       item(p, slpf::TSLP_TOKEN_COLUMN, c[k].b).c_str()))
      return rc;
  return 0;
}

// The call order is the order of the sections in the file, and the first nonzero code stops the
// rest. If there is no variable array V is 0, so the writers that take v run no loop over it.
int write_slp_sections(text_writer &w) {
  TSLPprob p = w.p;
  const slp_var *v = slp_items<slp_var>(p, A_VARS);
  int V = v ? (int)p->dims[D_VARS].used : 0;
  if (int rc = write_rows_data(w)) return rc;
  if (int rc = write_initial_values(w, v, V)) return rc;
  if (int rc = write_steps_and_rows(w, v, V)) return rc;
  if (int rc = write_tolerances(w, v, V)) return rc;
  return write_pairs(w);
}

}  // namespace lpw
