/* presolve_results.cpp: what the presolve passes leave behind. Fixed
 * columns are classified and counted, constant coefficients counted, SLP
 * variables that no longer need a delta flagged, the final bounds stored
 * in every SLP variable as its presolve bounds, the fixings the controls
 * allow written to the optimizer problem, and the statistics stored and
 * printed. */
#include "presolve.h"
#include "coef.h"

#include <string>

namespace {

// Column flags and variable flags are separate words that share bit values. 0x8000000 means keep
// the delta on a column but drop it on an SLP variable, so the two sets must not be interchanged.
const int COL_FIXED = 0x2000000, COL_KEEPDELTA = 0x8000000;
const int VAR_FIXED = 0x2000000, VAR_BOUNDS = 0x4000000, VAR_NODELTA = 0x8000000;

struct counts {
  int slpvar = 0, zcol = 0, zvar = 0, nzcol = 0, nzvar = 0, coef = 0, deleted = 0;
  int tight = 0, tightvar = 0;
};

slp_col *cols_of(TSLPprob p) { return slp_items<slp_col>(p, A_COLS); }

bool fixed(const slp_presolve_work &w, int j) { return w.marks[(size_t)j] & SLP_PM_FIXED; }
// Columns whose bounds were already equal at set-up carry both marks. They count as fixed but not
// as a reduction, and their bounds need no writing back.
bool newly_fixed(const slp_presolve_work &w, int j) {
  return fixed(w, j) && !(w.marks[(size_t)j] & SLP_PM_PREFIXED);
}

// Must run before mark_deltas and store_bounds, which read the COL_FIXED flag set here rather than
// the marks.
void classify(TSLPprob p, const slp_presolve_work &w, counts &n) {
  slp_col *c = cols_of(p);
  for (int j = 1; j <= w.ncols; ++j) {
    bool var = slp_var_of(p, j - 1) != nullptr;
    // The lower bound stands for the fixed value. The row step also fixes columns whose upper
    // bound is up to 1e-12 above it.
    double x = w.lo[(size_t)j];
    if (!fixed(w, j)) {
      // A column tightened first and fixed later counts only as fixed.
      if (w.marks[(size_t)j] & SLP_PM_TIGHTENED) {
        ++n.tight;
        n.tightvar += var;
      }
      continue;
    }
    c[j].flags |= COL_FIXED;
    if (!newly_fixed(w, j)) continue;
    if (var) ++n.slpvar;
    // An SLP variable newly fixed at 0 raises slpvar, zcol and zvar; one fixed at 3 raises slpvar,
    // nzcol and nzvar. So slpvar equals zvar + nzvar.
    if (x == 0) {
      ++n.zcol;
      n.zvar += var;
    } else {
      ++n.nzcol;
      n.nzvar += var;
    }
    if (w.detail < 5) continue;
    const char *head = var ? "1SLP variable %s fixed to " : "1    Variable %s fixed to ";
    std::string fmt = std::string(head) + (x == 0 ? "0" : "%le");
    ts_printf(p, fmt.c_str(), slp_colname(p, j), x);
  }
}

void constant_coefs(TSLPprob p, const slp_presolve_work &w, counts &n) {
  slp_coef *cf = slp_coefs(p);
  for (int k = 1; cf && k <= slp_ncoefs(p); ++k) {
    // The row step sets 0x4 once a coefficient's value interval has shrunk to a point or is
    // reported as fixed.
    if (!(cf[k].flags & 0x4)) continue;
    ++n.coef;
    if (w.detail >= 5)
      ts_printf(p, "1Col %s Row %s coefficient fixed", slp_colname(p, cf[k].col),
                slp_rowname(p, cf[k].row));
  }
}

/* A column keeps its delta when a non-constant coefficient's formula uses
 * it, or (without bit 10) carries such a coefficient while not fixed. */
int mark_deltas(TSLPprob p, const slp_presolve_work &w, int ops) {
  slp_col *c = cols_of(p);
  // Clears marks left by an earlier run, which would otherwise keep deltas that are no longer
  // needed.
  for (int j = 1; j <= w.ncols; ++j) c[j].flags &= ~COL_KEEPDELTA;
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  slp_coef *cf = slp_coefs(p);
  std::vector<int> cols;
  for (int k = 1; cf && k <= slp_ncoefs(p); ++k) {
    const slp_coef co = cf[k];
    if (co.row < 1 || co.col < 1 || co.col > w.ncols) continue;
    if (co.flags & (0x10 | 0x4 | SLP_COEF_DELETED)) continue;
    if (!(c[co.col].flags & COL_FIXED)) {
      if (!(ops & 0x400)) c[co.col].flags |= COL_KEEPDELTA;
    } else if (w.lo[(size_t)co.col] == 0) {
      // With x fixed at 0 the term f*x is 0 whatever f is, so the formula's columns need no delta
      // on its account. With x fixed at 3 the term still varies with f, so they are kept.
      continue;
    }
    if (co.formula < 1 || co.formula > s.count()) continue;
    int start = s.formulas[(size_t)co.formula].start;
    if (int rc = slpf::slp_formula_columns(s, &s.tokens[(size_t)start], 0, cols, nullptr)) return rc;
    for (int x : cols)
      if (x >= 1 && x <= w.ncols) c[x].flags |= COL_KEEPDELTA;
  }
  return 0;
}

int delete_deltas(TSLPprob p, const slp_presolve_work &w, int ops, counts &n) {
  // Bit 0x200 leaves both the column marks and the variable flags untouched.
  if (ops & 0x200) return 0;
  if (int rc = mark_deltas(p, w, ops)) return rc;
  slp_col *c = cols_of(p);
  for (int j = 1; j <= w.ncols; ++j) {
    slp_var *v = slp_var_of(p, j - 1);
    if (!v || (c[j].flags & (COL_FIXED | COL_KEEPDELTA))) continue;
    ++n.deleted;
    v->flags |= VAR_NODELTA;
    if (w.detail >= 5) ts_printf(p, "1Col %s delta deleted", slp_colname(p, j));
  }
  return 0;
}

/* Whether a newly fixed column's bounds go to the optimizer problem. */
bool applies(const slp_presolve_work &w, int j, int ops) {
  // A column fixed through its determining row is written whatever the controls say. Otherwise 0x2
  // admits values of zero and 0x4 nonzero ones: with ops = 0x2 a column fixed at 0 is written, one
  // fixed at 5 is not.
  if (w.marks[(size_t)j] & SLP_PM_DETERMINED) return true;
  return w.lo[(size_t)j] == 0 ? (ops & 0x2) != 0 : (ops & 0x4) != 0;
}

int store_bounds(TSLPprob p, const slp_presolve_work &w, int ops, int *infeasible) {
  slp_col *c = cols_of(p);
  for (int j = 1; j <= w.ncols; ++j) {
    bool byus = (c[j].flags & COL_FIXED) != 0;
    // Every SLP variable gets its presolve bounds, even when the test below keeps them from the
    // optimizer problem.
    if (slp_var *v = slp_var_of(p, j - 1)) {
      v->work1 = w.lo[(size_t)j];
      v->work2 = w.up[(size_t)j];
      v->flags |= VAR_BOUNDS | (byus ? VAR_FIXED : 0);
    }
    if (!byus || !newly_fixed(w, j) || !applies(w, j, ops)) continue;
    int cols[2] = {j - 1, j - 1};
    char types[2] = {'L', 'U'};
    double vals[2] = {w.lo[(size_t)j], w.up[(size_t)j]};
    if (int rc = slp_presolve_change_bounds(p, 2, cols, types, vals, infeasible)) return rc;
    // Infeasibility comes back through the flag with return code 0, so a caller must test both.
    // Bounds already written for earlier columns are not undone here.
    if (*infeasible) return 0;
  }
  return 0;
}

void line(TSLPprob p, int msg, int a, int b, bool two) {
  if (!a) return;
  if (two) slp_report_info(p, msg, a, b);
  else slp_report_info(p, msg, a);
}

void statistics(TSLPprob p, const slp_presolve_work &w, const counts &n) {
  // The counts are stored even when zero, while line() prints nothing for a zero first count.
  slp_ia(p, 12051) = n.slpvar;
  slp_ia(p, SLP_C_PRESOLVEFIXEDDR) = w.fixed_drows;
  slp_ia(p, 12053) = n.coef;
  slp_ia(p, 12054) = n.zcol;
  slp_ia(p, 12055) = n.nzcol;
  slp_ia(p, 12056) = n.deleted;
  slp_ia(p, 12057) = n.tight;
  slp_report_info(p, 12125);
  ts_printf(p, "1%12d presolve passes", slp_ia(p, SLP_A_PRESOLVEPASSES));
  line(p, 12126, n.slpvar, 0, false);
  line(p, 12127, w.fixed_drows, 0, false);
  line(p, 12128, n.coef, 0, false);
  line(p, 12129, n.zcol, n.zvar, true);
  line(p, 12130, n.nzcol, n.nzvar, true);
  line(p, 12131, n.deleted, 0, false);
  line(p, 12132, n.tight, n.tightvar, true);
}

}  // namespace

int slp_presolve_results(TSLPprob p, slp_presolve_work *w, int *infeasible) {
  int ops = slp_ic(p, SLP_C_PRESOLVEOPS);
  counts n;
  classify(p, *w, n);
  constant_coefs(p, *w, n);
  if (int rc = delete_deltas(p, *w, ops, n)) return rc;
  if (int rc = store_bounds(p, *w, ops, infeasible)) return rc;
  // An infeasible outcome skips the statistics, but the flags and variable bounds set so far
  // remain.
  if (*infeasible) return 0;
  statistics(p, *w, n);
  return 0;
}
