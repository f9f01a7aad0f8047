/* finish_classify.cpp: the choice between the SLP method and Knitro when
 * the user leaves it to the library, and the classification of the
 * problem's nonlinear structure. The structure decides first (integer
 * deltas, complementarity pairs, entities, user functions, where the
 * problem came from, SLP-only data); Knitro is chosen only when its link
 * can be made, and the choice falls back to SLP when it cannot. With SLP
 * chosen and nothing classified yet, a scan of the coefficient formulas
 * may find trigonometrical functions or fractional exponents dominating. */
#include "finish.h"
#include "coef.h"

#include <cmath>
#include <vector>

namespace {

int &selected(TSLPprob p) { return slp_ia(p, FN_SOLVERSELECTED); }

/* Pairs are SLP's when a column is in two of them or a paired column's
 * lower bound is not exactly 0 (a failed read counts as not 0). */
void check_pairs(TSLPprob p) {
  unsigned n = p->dims[D_CMPL].used;
  const slp_cmpl *q = slp_items<slp_cmpl>(p, A_CMPL);
  if (!n || !q) return;
  selected(p) = 1;
  std::vector<int> count((size_t)slp_ncols(p) + 2, 0);
  for (unsigned k = 0; k < n; ++k)
    for (int c : {q[k].a, q[k].b}) {
      double lb = 1;
      bool inside = c >= 1 && c <= slp_ncols(p);
      if (inside && slp_counted_TRNSgetlb(p, (TRNSprob)p->trns, &lb, c - 1, c - 1)) lb = 1;
      if (!inside || ++count[(size_t)c] > 1 || lb != 0) {
        selected(p) = 0;
        return;
      }
    }
}

struct row_counts { int general = 0, coefficient = 0, product = 0; };

row_counts count_rows(TSLPprob p) {
  row_counts r;
  const int32_t *mark = slp_items<int32_t>(p, A_ROWQUAL);
  for (int i = 1; mark && i <= slp_nrows(p); ++i) {
    r.general += (mark[i] & 0x400) != 0;
    r.coefficient += (mark[i] & 0x2) != 0;
    r.product += (mark[i] & 0x4) != 0;
  }
  return r;
}

/* Step 5: the first structural rule that applies. */
void structural_rules(TSLPprob p, int entities) {
  if (entities > 0) selected(p) = 0;
  else if (p->dims[D_CMPL].used == 0 && slp_ncoefs(p) == 0 && slp_ia(p, FN_CONVEX) != 2)
    selected(p) = 0;
  else if (p->dims[D_UF].used > 0) selected(p) = 0;
  else if (slp_ia(p, FN_PROBLEMSOURCE) == 3) selected(p) = 1;
}

bool nonzero(double v) { return v != 0; }

/* Step 6: SLP-only data attached to rows and variables. */
int slp_only_data(TSLPprob p) {
  int objrow = slp_ia(p, FN_OBJTRANSFERROW), objcol = slp_ia(p, FN_OBJTRANSFERCOL), n = 0;
  const slp_row *rows = slp_items<slp_row>(p, A_ROWS);
  const slp_xrow *x = slp_items<slp_xrow>(p, A_XROWS);
  const slp_col *cols = slp_items<slp_col>(p, A_COLS);
  const slp_var *vars = slp_items<slp_var>(p, A_VARS);
  unsigned nx = p->dims[D_XROWS].used, nv = p->dims[D_VARS].used;
  for (int i = 1; rows && i <= slp_nrows(p); ++i) {
    int k = rows[i].xrow;
    if (!x || k < 1 || (unsigned)k > nx) continue;
    n += (x[k].delay != 0) + (x[k].cond != 0) + nonzero(x[k].weight) + nonzero(x[k].second);
  }
  for (int j = 1; cols && vars && j <= slp_ncols(p); ++j) {
    int v = cols[j].var;
    if (v < 1 || (unsigned)v > nv) continue;
    const slp_var &r = vars[v];
    /* a row that determines a column counts on its own, unless it is the
     * objective transfer row, and as the column's determining row,
     * unless the column is the objective transfer column */
    n += r.drow != 0 && r.drow != objrow;
    n += r.drow != 0 && j != objcol;
    n += nonzero(r.damp) + (r.nlimit != 0) + nonzero(r.cfactor) + nonzero(r.sb);
  }
  return n;
}

/* The counts of the formula scan. */
struct scan_counts { int F = 0, P = 0, Lg = 0, Ex = 0, Ab = 0, Lc = 0, trig = 0; };

void count_function(scan_counts &s, int f) {
  if (f == 13 || f == 14 || f == 15) ++s.Lg;
  else if (f == 16 || f == 18) ++s.Ex;
  else if (f == 17) ++s.Ab;
  else if (f >= 19 && f <= 26) ++s.Lc;
  else if (f >= 27 && f <= 32) ++s.trig;
}

void scan_formula(TSLPprob p, int start, scan_counts &s) {
  const std::vector<slp_token> &t = slp_formula_store_of(p).tokens;
  for (size_t i = (size_t)start; start > 0 && i < t.size() && t[i].type != 0; ++i) {
    const slp_token &k = t[i];
    if (k.type == slpf::TSLP_TOKEN_INTLFUNC) count_function(s, k.v.w.index);
    if (k.type != slpf::TSLP_TOKEN_OPERATOR || i <= (size_t)start) continue;
    const slp_token &a = t[i - 1];
    if (k.v.w.index == slpf::TSLP_OPERATOR_POWER && a.type == slpf::TSLP_TOKEN_CONSTANT &&
        std::fabs(a.v.d - std::floor(a.v.d + 0.5)) > 0.01)
      ++s.F;
    if (k.v.w.index == slpf::TSLP_OPERATOR_TIMES && i >= (size_t)start + 2 &&
        a.type == slpf::TSLP_TOKEN_COLUMN && t[i - 2].type == slpf::TSLP_TOKEN_COLUMN)
      ++s.P;
  }
}

/* Steps 12 and 13. */
void formula_scan(TSLPprob p) {
  scan_counts s;
  const slp_coef *c = slp_items<slp_coef>(p, A_COEF);
  for (int i = 1; c && p->fm && i <= slp_ncoefs(p); ++i) scan_formula(p, slp_formula_start(p, c[i].formula), s);
  slp_ia(p, FN_TRIGONOMETRIALS) = s.trig;
  long T = p->fm ? (long)slp_formula_store_of(p).tokens.size() : 0;
  if (s.Ab > 0 || s.Lc > 0) return;
  if (s.Lg == 0 && s.Ex == 0 && s.trig > 0 && s.F == 0 && s.P == 0 && 20L * s.trig > T) {
    ts_printf(p, "1Problem classification: trigonometrical functions (%i)", s.trig);
    slp_ia(p, FN_PROBLEMCLASS) = 7;
  }
  if (s.trig == 0 && s.F > 0 && s.P == 0 && 20L * s.F > T) {
    ts_printf(p, "1Problem classification: fractional exponentials (%i)", s.F);
    slp_ia(p, FN_PROBLEMCLASS) = 8;
  }
}

}  // namespace

int slp_classify_problem(TSLPprob p) {
  if (selected(p) >= 0) return 0;
  slp_ia(p, FN_PROBLEMCLASS) = 0;
  int entities = 0;
  if (slp_counted_TRNSgetintattrib(p, (TRNSprob)p->trns, FN_O_ENTITIES, &entities)) entities = 0;
  if (slp_ia(p, FN_INTEGERDELTAS) + slp_ia(p, FN_SEMICONTDELTAS) > 0) selected(p) = 0;
  check_pairs(p);
  row_counts rc = count_rows(p);
  if (selected(p) == -1) structural_rules(p, entities);
  if (selected(p) == -1) {
    slp_finish_route.find_objective_row(p, 0);
    if (slp_only_data(p) > 0) selected(p) = 0;
  }
  if (selected(p) == -1 && slp_ia(p, FN_KNITRO_HOOKED) == 0 &&
      slp_finish_route.hook_knitro(p, 1, 0, 0, 0) != 0)
    selected(p) = 0;
  if (selected(p) == -1 && rc.general == 0 && rc.coefficient == 0 && rc.product > 0) {
    ts_printf(p, "1Problem classification: simple mixing constraints (%i)", rc.product);
    slp_ia(p, FN_PROBLEMCLASS) = 5;
    selected(p) = 0;
  }
  if (selected(p) <= 0 && rc.coefficient > 0) {
    ts_printf(p, "1Problem classification: general with process flow structure (%i)", rc.coefficient);
    slp_ia(p, FN_PROBLEMCLASS) = 6;
    selected(p) = 0;
  }
  if (selected(p) == -1) selected(p) = 1;
  slp_ia(p, FN_TRIGONOMETRIALS) = 0;
  if (slp_ia(p, FN_PROBLEMCLASS) != 0) return 0;
  formula_scan(p);
  return 0;
}
