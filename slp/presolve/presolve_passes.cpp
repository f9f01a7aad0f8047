/* presolve_passes.cpp: the bound-and-fixing presolve of the nonlinear
 * problem. Two optional steps act on the optimizer problem first (implied
 * bounds from the linear core, perturbed zero lower bounds); then, on
 * private copies of the column bounds, passes over the columns (integer
 * rounding, fixed columns) and the rows (presolve_rows.cpp) repeat until a
 * pass changes nothing or the pass limit is reached, and the results step
 * (presolve_results.cpp) makes them last. */
#include "presolve.h"
#include "coef.h"

#include <cmath>

namespace {

const int COL_INTEGER = 0x10000000;
const int VAR_EQUALS = 0x4000;
const int VAR_PRESOLVEBOUNDS = 0x4000000;
const int ROW_MARK = 0x2000;

slp_col *cols_of(TSLPprob p) { return slp_items<slp_col>(p, A_COLS); }

/* Zero lower bounds of columns with room above 2e-5 move to 1e-5. */
int perturb_zero_bounds(TSLPprob p) {
  TRNSprob o = (TRNSprob)p->trns;
  int n = slp_ncols(p), changed = 0;
  for (int c = 0; c < n; ++c) {
    double lb = 0, ub = 0;
    if (int rc = slp_trns(p, TRNSgetlb(o, &lb, c, c))) return rc;
    if (int rc = slp_trns(p, TRNSgetub(o, &ub, c, c))) return rc;
    if (lb != 0 || ub <= 2e-5) continue;
    char t = 'L';
    double v = 1e-5;
    slp_begin_change(p);
    int rc = slp_trns(p, TRNSchgbounds(o, 1, &c, &t, &v));
    slp_end_change(p);
    if (rc) return rc;
    ++changed;
  }
  if (changed) ts_printf(p, "1Perturbed %i zero lower bounds", changed);
  return 0;
}

/* Every column with a coefficient or in a coefficient formula becomes an
 * SLP variable; *equals is the "=" column found (1-based, 0 none). */
int make_variables(TSLPprob p, int *equals) {
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  slp_coef *cf = slp_coefs(p);
  int eqattr = slp_ia(p, TSLP_EQUALSCOLUMN);
  std::vector<int> cols;
  for (int k = 1; cf && k <= slp_ncoefs(p); ++k) {
    const slp_coef co = cf[k];
    if (co.row < 1 || co.col < 1 || (co.flags & (0x10 | SLP_COEF_DELETED))) continue;
    if (!slp_make_var(p, co.col - 1)) return -1;
    const slp_var *v = slp_var_of(p, co.col - 1);
    if ((v->flags & VAR_EQUALS) || co.col == eqattr) *equals = co.col;
    if (co.formula < 1 || co.formula > s.count()) continue;
    int start = s.formulas[(size_t)co.formula].start;
    if (int rc = slpf::slp_formula_columns(s, &s.tokens[(size_t)start], 0, cols, nullptr)) return rc;
    for (int c : cols)
      if (c >= 1 && c <= slp_ncols(p) && !slp_make_var(p, c - 1)) return -1;
  }
  return 0;
}

/* Presolve bounds of an earlier run narrow the working bounds. */
void earlier_bounds(TSLPprob p, slp_presolve_work &w) {
  for (int j = 1; j <= w.ncols; ++j) {
    const slp_var *v = slp_var_of(p, j - 1);
    if (!v || !(v->flags & VAR_PRESOLVEBOUNDS)) continue;
    if (v->work1 > w.lo[(size_t)j]) w.lo[(size_t)j] = v->work1;
    if (v->work2 < w.up[(size_t)j]) w.up[(size_t)j] = v->work2;
  }
}

void initial_marks(TSLPprob p, slp_presolve_work &w) {
  slp_col *c = cols_of(p);
  for (int j = 1; j <= w.ncols; ++j) {
    w.marks[(size_t)j] = w.lo[(size_t)j] == w.up[(size_t)j] ? SLP_PM_FIXED | SLP_PM_PREFIXED : 0;
    if (c && w.integer[(size_t)j]) c[j].flags |= COL_INTEGER;
  }
}

/* The "=" column is fixed at 1 everywhere; 1 when that is infeasible. */
int fix_equals(TSLPprob p, slp_presolve_work &w, int eq, int *infeasible) {
  slp_ia(p, TSLP_EQUALSCOLUMN) = eq;
  slp_var *v = slp_var_of(p, eq - 1);
  v->work1 = v->work2 = 1.0;
  int c = eq - 1;
  char t = 'B';
  double one = 1.0;
  if (int rc = slp_presolve_change_bounds(p, 1, &c, &t, &one, infeasible)) return rc;
  if (*infeasible) return 0;
  w.lo[(size_t)eq] = w.up[(size_t)eq] = 1.0;
  w.marks[(size_t)eq] |= SLP_PM_FIXED | SLP_PM_PREFIXED;
  return 0;
}

/* Row mark 0x2000 starts clear in every pass run. */
void clear_row_marks(TSLPprob p) {
  slp_row *r = slp_items<slp_row>(p, A_ROWS);
  for (int i = 1; r && i <= slp_nrows(p); ++i) r[i].status &= ~ROW_MARK;
}

int set_up(TSLPprob p, slp_presolve_work &w, int *infeasible) {
  int eq = 0;
  if (int rc = slp_sync_dimensions(p)) return rc;
  clear_row_marks(p);
  if (int rc = make_variables(p, &eq)) return rc;
  if (int rc = slp_presolve_work_init(p, &w)) return rc;
  earlier_bounds(p, w);
  initial_marks(p, w);
  if (eq >= 1 && eq <= w.ncols)
    if (int rc = fix_equals(p, w, eq, infeasible)) return rc;
  return 0;
}

void note(slp_presolve_work &w, const char *fmt, TSLPprob p, const char *name, double a,
          double b) {
  if (w.detail >= 6) ts_printf(p, fmt, name, a, b);
}

/* The column step of one pass: integer rounding and fixed columns. */
void column_step(TSLPprob p, slp_presolve_work &w) {
  for (int j = 1; j <= w.ncols; ++j) {
    double &lo = w.lo[(size_t)j], &up = w.up[(size_t)j];
    int &m = w.marks[(size_t)j];
    if (w.integer[(size_t)j]) {
      double nl = std::ceil(lo - 1e-10), nu = std::floor(up + 1e-10);
      if (nl != lo) {
        note(w, "1Integer %s New LO %lg to %lg", p, slp_colname(p, j), lo, nl);
        lo = nl;
        w.changed = 1;
      }
      if (nu != up) {
        note(w, "1Integer %s New UP %lg to %lg", p, slp_colname(p, j), up, nu);
        up = nu;
        w.changed = 1;
      }
    }
    if (lo == 0 && up == 0) {
      if (m & SLP_PM_FIXED) continue;
    } else if (up <= lo + 1e-12) {
      up = lo;
      if (m & SLP_PM_FIXED) continue;
    } else {
      continue;
    }
    m |= SLP_PM_FIXED;
    if (w.detail >= 6) ts_printf(p, "1New Fix %s to %lg", slp_colname(p, j), lo);
    w.changed = 1;
  }
}

int pass_loop(TSLPprob p, slp_presolve_work &w) {
  int limit = slp_ic(p, SLP_C_PRESOLVEPASSLIMIT), pass = 1;
  for (bool again = true; pass <= limit && again; ++pass) {
    if (w.detail >= 6) ts_printf(p, "1Presolve pass %d", pass);
    w.changed = 0;
    column_step(p, w);
    if (int rc = slp_presolve_rows(p, &w)) return rc;
    again = w.changed != 0;
  }
  slp_ia(p, SLP_A_PRESOLVEPASSES) = limit < 1 ? 0 : pass - 1;
  return 0;
}

int infeasible_end(TSLPprob p) {
  slp_ia(p, SLP_A_STATUS) |= 0x4 | 0x8;
  return 1;
}

/* Set-up, passes and results on the working state. */
int run_passes(TSLPprob p) {
  slp_presolve_work w;
  int infeasible = 0, rc = 0;
  try {
    rc = set_up(p, w, &infeasible);
    if (!rc && !infeasible) rc = pass_loop(p, w);
    if (!rc && !infeasible) rc = slp_presolve_results(p, &w, &infeasible);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    rc = -1;
  }
  slp_presolve_work_free(p, &w);
  if (!rc && infeasible) return infeasible_end(p);
  return rc;
}

/* The eight statistics start at 0. */
void zero_statistics(TSLPprob p) {
  slp_ia(p, SLP_A_PRESOLVEPASSES) = 0;
  for (int a = 12051; a <= 12057; ++a) slp_ia(p, a) = 0;
}

int presolve_passes(TSLPprob p) {
  zero_statistics(p);
  int on = slp_ic(p, SLP_C_PRESOLVE), ops = slp_ic(p, SLP_C_PRESOLVEOPS);
  if (!on || !ops) return 0;
  if (ops & 0x1000) slp_presolve_implied_bounds(p, nullptr, nullptr, 1);
  if (ops & 0x2000)
    if (int rc = perturb_zero_bounds(p)) return rc;
  if (ops > 4095) return 0;
  int &state = slp_ia(p, TSLP_STATE);
  if (!(ops & 0x400) && (state & SLP_STATE_PASSES)) return 0;
  state |= SLP_STATE_PASSES;
  if (!(ops & 0x1)) return 0;
  return run_passes(p);
}

}  // namespace

int slp_presolve_passes(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!p->trns) return SLP_ERR_CHECK;
  slp_profile_start(p, 248, 1);
  int rc = presolve_passes(p);
  slp_profile_stop(p, 248, 1);
  return rc;
}
