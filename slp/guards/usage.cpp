/* usage.cpp: which objects a formula uses. The marking walks a formula's
 * tokens (and the items of the extended variable arrays it names) and
 * marks and counts the SLP variables, columns, user functions and their
 * instances, arrays and character variables of the kinds asked for; the
 * delete functions of these objects, the cascade ordering and
 * TSLPgetobjectusage build on it. */
#include "guards.h"

#include "coef.h"
#include "../userfunc/userfunc.h"

namespace {

// Kinds of object to look for, combined as bits. One token can answer to several kinds and is then
// counted once for each: x1 * x1 + x2 with both columns SLP variables gives 6 for U_VARS | U_COLS.
enum {
  U_VARS = 0x1, U_FUNCS = 0x2, U_XVS = 0x4, U_CVARS = 0x8, U_COLS = 0x10, U_INSTANCES = 0x20
};

// The request and running state of one walk, passed by reference through the recursion so that
// count and depth carry over into nested arrays and formulas.
struct Marker {
  TSLPprob p;
  int mask, index, flag;
  int *count;
  int depth = 0;
};

// Index 0 stands for every object of the kind; object numbers start at 1, so it cannot clash with
// a real one.
bool matches(const Marker &m, int n) { return m.index == 0 || m.index == n; }
void counted(Marker &m) {
  if (m.count) ++*m.count;
}

// Handles a column named by a formula token (item false) or by an array item (item true). The
// column may count as an SLP variable, as a column, or as both.
void mark_column(Marker &m, int col, bool item) {
  TSLPprob p = m.p;
  if (col < 1 || col > slp_ncols(p)) return;
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  if (m.mask & U_VARS) {
    int var = c ? c[col].var : 0;
    if (item && !matches(m, col)) return;   /* an array item that does not match */
    // For a formula token the index asked for is compared with the variable number, not the column
    // number. If column 4 is variable 2, index 2 matches it here, while the U_COLS test below
    // needs index 4.
    if (var > 0 && (unsigned)var <= p->dims[D_VARS].used && v && (item || matches(m, var))) {
      v[var].flags |= m.flag;
      counted(m);
    }
  }
  if ((m.mask & U_COLS) && matches(m, col) && c) {
    c[col].flags |= m.flag;
    counted(m);
  }
}

// Declared ahead because arrays hold formulas and formulas name arrays, so the two walks call each
// other.
void walk_formula(Marker &m, int start);

void walk_array(Marker &m, int xv) {
  TSLPprob p = m.p;
  slp_xv *x = slp_items<slp_xv>(p, A_XV);
  if (!x || xv < 1 || (unsigned)xv > p->dims[D_XV].used) return;
  // The array itself is marked before its items are visited, and even when the depth limit below
  // then stops the descent.
  if ((m.mask & U_XVS) && matches(m, xv)) {
    x[xv].flags |= m.flag;
    counted(m);
  }
  /* arrays nested in each other in a cycle are walked a bounded number
   * of times */
  if (m.depth > (int)p->dims[D_XV].used) return;
  ++m.depth;
  slp_xvitem *it = slp_items<slp_xvitem>(p, A_XVITEM);
  // The item list is linked through next; the guard ends the loop after a bounded number of steps
  // even if the links form a ring.
  unsigned guard = 0, items = p->dims[D_XVITEM].used;
  for (int k = x[xv].first; it && k >= 1 && (unsigned)k <= items && guard++ <= items;
       k = it[k].next) {
    if (it[k].type == slpf::TSLP_TOKEN_COLUMN) mark_column(m, it[k].index, true);
    else if (it[k].type == slpf::TSLP_TOKEN_XV) walk_array(m, it[k].index);
    else if (it[k].formula) walk_formula(m, it[k].formula);   /* a token position */
  }
  --m.depth;
}

// Walks from a token position up to the END token or the end of the store. Position 0 or less
// means no formula and does nothing.
void walk_formula(Marker &m, int start) {
  TSLPprob p = m.p;
  if (start <= 0 || !p->fm) return;
  const std::vector<slp_token> &t = slp_formula_store_of(p).tokens;
  for (size_t i = (size_t)start; i < t.size() && t[i].type != slpf::TSLP_TOKEN_END; ++i) {
    int n = t[i].v.w.index;
    switch (t[i].type) {
      case slpf::TSLP_TOKEN_COLUMN:
        mark_column(m, n, false);
        break;
      case slpf::TSLP_TOKEN_USERFUNC:
        // A call token carries the function number in index and the instance number in aux. The
        // two tests are independent, so one call can count under both kinds.
        if ((m.mask & U_FUNCS) && matches(m, n) && n >= 1 &&
            (unsigned)n <= p->dims[D_UF].used) {
          slp_uf(p, n)[UF_WORK] |= m.flag;
          counted(m);
        }
        if ((m.mask & U_INSTANCES) && t[i].v.w.aux > 0 && matches(m, t[i].v.w.aux))
          if (slp_func_instance *x = slp_instance(p, t[i].v.w.aux)) {
            x->spare[3] |= m.flag;
            counted(m);
          }
        break;
      case slpf::TSLP_TOKEN_CHARVAR:
        if ((m.mask & U_CVARS) && matches(m, n) && n >= 1 &&
            (unsigned)n <= p->dims[D_CVAR].used) {
          slp_items<slp_cvar>(p, A_CVAR)[n].flags |= m.flag;
          counted(m);
        }
        break;
      case slpf::TSLP_TOKEN_XV:
        walk_array(m, n);
        break;
      default:
        break;
    }
  }
}

}  // namespace

// Adds to *count without resetting it, so a caller may total several formulas but must set the
// counter to 0 first. With flag 0 nothing is marked and the walk only counts; count may be null.
void slp_revise_mark_usage(TSLPprob p, int mask, int index, int start, int flag, int *count) {
  Marker m{p, mask, index, flag, count};
  walk_formula(m, start);
}

// Bits of where select the sources: 1 coefficients, 2 initial-value formulas, 4 delayed-constraint
// conditions. Results come in that order as 0-based pairs, with second set to -1 for the last two.
int slp_getobjectusage(TSLPprob p, int mask, int index, int where, int *count, int *first,
                       int *second) {
  int found = 0;
  // A formula gives one entry however often it uses the object. Either array may be null, so a
  // first call without them yields the number of entries to allocate; the arrays are filled
  // without a size check.
  auto record = [&](int start, int a, int b) {
    int uses = 0;
    slp_revise_mark_usage(p, mask, index, start, 0, &uses);
    if (uses <= 0) return;
    if (first) first[found] = a;
    if (second) second[found] = b;
    ++found;
  };
  slp_coef *k = slp_coefs(p);
  for (int i = 1; (where & 1) && k && i <= slp_ncoefs(p); ++i)
    if (!(k[i].flags & SLP_COEF_DELETED))
      record(slp_formula_start(p, k[i].formula), k[i].row - 1, k[i].col - 1);
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  for (unsigned i = 1; (where & 2) && v && i <= p->dims[D_VARS].used; ++i)
    if (v[i].ivf) record(slp_formula_start(p, v[i].ivf), v[i].col - 1, -1);
  slp_xrow *x = slp_items<slp_xrow>(p, A_XROWS);
  // The condition is already a token position, so it is passed as it is, whereas the other two
  // sources hold formula numbers that need slp_formula_start.
  for (unsigned i = 1; (where & 4) && x && i <= p->dims[D_XROWS].used; ++i)
    if (x[i].cond) record(x[i].cond, x[i].row - 1, -1);
  if (count) *count = found;
  return 0;
}

extern "C" TSLP_API int TSLPgetobjectusage(TSLPprob p, int type, int index, int where,
                                          int *count, int *first, int *second) {
  // The problem is checked first, so a null problem returns the error without the lookup running
  // and leaves the output arguments untouched.
  SLP_WRAP(slp_check_problem(p) ? SLP_ERR_CHECK
                                : slp_getobjectusage(p, type, index, where, count, first, second));
}
