/* slp_cascade_drcols.cpp: determining columns. When a variable enters its
 * determining row only through a coefficient g(x) of another column z,
 * the row says nothing about x while z is (near) zero: z is x's
 * determining column. Identification finds z for each variable; during
 * the iterations a variable whose determining column is below tolerance
 * is held (fixed, or ranged around its previous value) and let go again
 * when the column comes back. The user's drcol callback may decide
 * instead. */
#include "cascade.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Turns the whole mechanism on: a positive column tolerance or a registered callback is enough.
// Identification and the fixing pass both ask here, so neither acts without the other.
static bool drcol_active(TSLPprob p) {
  return slp_dc(p, SLP_K_DRCOLTOL) > 0 || p->cb[SLP_CB_DRCOL].fn;
}

// Scans the coefficients once. For g(x) on column z in row r, x is one of the coefficient's
// columns, and if r is also x's determining row, z is stored in x's variable record for
// slp_cascade_fix_dr_columns to read.
void slp_cascade_identify_dr_columns(TSLPprob p) {
  if (!drcol_active(p)) return;
  slp_var *vars = slp_cascade_vars(p);
  slp_col *cols = slp_cascade_cols(p);
  int nv = slp_cascade_nvars(p), nc = slp_ncols(p);
  // Clears earlier results first; a repeated run would otherwise meet its own old entries and
  // report them as non-unique.
  for (int v = 1; vars && v <= nv; ++v) slp_var_set_dr_column(vars[v], 0);
  int eq = slp_ia(p, SLP_K_EQUALSCOLUMN), found = 0, log = slp_ic(p, SLP_K_LOG);
  const slp_coef *k = slp_coefs(p);
  std::vector<int> deps;
  for (int q = 1; k && vars && cols && q <= slp_ncoefs(p); ++q) {
    // A coefficient in the equals column stands alone in its row and multiplies no other column,
    // so it can give no determining column.
    if ((k[q].flags & SLP_COEF_DELETED) || k[q].col == eq) continue;
    if (slp_cascade_coef_columns(p, q, deps)) continue;
    for (int d : deps) {
      int v = d >= 1 && d <= nc ? cols[d].var : 0;
      if (!v || vars[v].drow != k[q].row) continue;
      // The first coefficient in index order wins. Later ones for the same variable only produce
      // the warning and leave the stored column as it is.
      if (!slp_var_dr_column(vars[v])) {
        slp_var_set_dr_column(vars[v], k[q].col);
        ++found;
        if (log >= 5)
          ts_printf(p, "1 Determining column %s for variable %s in DR row %s",
                    slp_colname(p, k[q].col), slp_colname(p, d), slp_rowname(p, k[q].row));
      } else {
        ts_printf(p, "1 Warning: non-unique DR column %s for variable %s in DR row %s",
                  slp_colname(p, k[q].col), slp_colname(p, d), slp_rowname(p, k[q].row));
      }
    }
  }
  if (found) {
    ts_printf(p, "1Identified %i determining columns in DR relations", found);
    // These tests run in the same order as in drfix_hold: the callback first, then 0x40 before
    // 0x80. With both bits set (0xC0) the previous value is used.
    int c = slp_ic(p, SLP_K_CASCADE);
    if (p->cb[SLP_CB_DRCOL].fn)
      ts_printf(p, "1   User defined callback provides handling of determined variables");
    else if (c & 0x40)
      ts_printf(p, "1   Variables will be fixed at their previous value");
    else if (c & 0x80)
      ts_printf(p, "1   Variables will be ranged around their previous value");
    else
      ts_printf(p, "1   Variables will be fixed at their current value");
  }
  // Set even when nothing was found, but not when the early return was taken.
  slp_ia(p, SLP_K_STATE) |= SLP_ST_DRCOLS;
}

namespace {

struct drfix {
  TSLPprob p;
  TRNSprob o;
  int held = 0, released = 0, count = 0;
};

// A held or released variable has to be judged for convergence again. The unconverged total rises
// only if the variable counted as converged, so it is not counted twice, while count rises on
// every call.
void drfix_unconverge(drfix &f, slp_var &v) {
  if (v.converged) {
    v.converged = 0;
    slp_ia(f.p, SLP_K_UNCONVERGED)++;
  }
  ++f.count;
}

// Takes a 1-based column, as the records do, and passes the optimizer its 0-based index. Type is
// L, U or B for lower, upper or both.
int drfix_bound(drfix &f, int col1, char type, double value) {
  int c0 = col1 - 1;
  return slp_trns_ok(f.p, TRNSchgbounds(f.o, 1, &c0, &type, &value));
}

// The answer decides: 1 or more holds the variable at the value returned in out, a negative one
// releases it, and 0 leaves flags, value and convergence alone. This path sets no optimizer bounds
// itself.
int drfix_callback(drfix &f, slp_var &v, int z) {
  slp_callback &cb = f.p->cb[SLP_CB_DRCOL];
  slp_col &x = slp_cascade_cols(f.p)[v.col];
  double zval = slp_cascade_cols(f.p)[z].value, out = zval;
  int answer = ((TSLPcbdrcol)cb.fn)(f.p, cb.data, v.col - 1, z - 1, zval, &out,
                                    slp_var_lower(v), slp_var_upper(v));
  if (answer >= 1) {
    v.flags |= (int32_t)SLP_VAR_HELD;
    ++f.held;
    x.value = out;
  } else if (answer < 0) {
    v.flags &= ~(int32_t)SLP_VAR_HELD;
    ++f.released;
  }
  if (answer) drfix_unconverge(f, v);
  return 0;
}

/* Holds v's column at the value the mode gives; the column's value
 * becomes the bound set. */
int drfix_hold(drfix &f, slp_var &v, int z, double lb, double ub) {
  TSLPprob p = f.p;
  slp_col &x = slp_cascade_cols(p)[v.col];
  int mode = slp_ic(p, SLP_K_CASCADE);
  double value = 0;
  /* Without bounds of its own (construction not run) the variable keeps
   * the column's bounds, so that letting it go later puts them back. */
  if (!(v.flags & SLP_VAR_BOUNDS_COPIED)) {
    v.work1 = lb;
    v.work2 = ub;
    v.flags |= SLP_VAR_BOUNDS_COPIED;
  }
  if (mode & 0x40) {
    // Clamped to the current bounds: a previous value of 7 with bounds 0 and 5 fixes the column at
    // 5.
    value = std::min(std::max(v.prev, lb), ub);
    if (int rc = drfix_bound(f, v.col, 'B', value)) return rc;
  } else if (mode & 0x80) {
    // The half-width is at least 1, so a previous value near zero still leaves a range. With a
    // previous value of 50 and a range factor of 0.1, e is 5; inside bounds 0 and 100 that gives
    // 45 to 55, and a current value of 60 sets the upper bound and the value to 55.
    double e = std::max(1.0, fabs(v.prev) * slp_dc(p, SLP_K_DRFIXRANGE));
    bool moved = false;
    double lo = std::max(lb, v.prev - e), hi = std::min(ub, v.prev + e);
    value = x.value;
    if (lo > x.value) {
      if (int rc = drfix_bound(f, v.col, 'L', lo)) return rc;
      value = lo;
      moved = true;
    }
    if (value > hi) {
      if (int rc = drfix_bound(f, v.col, 'U', hi)) return rc;
      value = hi;
      moved = true;
    }
    // A value already inside the range needs neither bound moved; the column is then fixed at its
    // last solution value.
    if (!moved) {
      value = slp_col_solution(x);
      if (int rc = drfix_bound(f, v.col, 'B', value)) return rc;
    }
  } else {
    value = std::min(std::max(slp_col_solution(x), lb), ub);
    if (int rc = drfix_bound(f, v.col, 'B', value)) return rc;
  }
  x.value = value;
  v.flags |= (int32_t)SLP_VAR_HELD;
  ++f.held;
  if (slp_ic(p, SLP_K_LOG) > 4) {
    char buf[20];
    ts_printf(p, "1Fixing column %s at %s due to %s below tolerance", slp_colname(p, v.col),
              slpf::slp_format_double(value, buf, sizeof buf, 0), slp_colname(p, z));
  }
  drfix_unconverge(f, v);
  return 0;
}

// Chooses between hold, release and no change for one variable. Only values strictly below the
// tolerance count as small.
int drfix_rule(drfix &f, slp_var &v, int z) {
  TSLPprob p = f.p;
  slp_col *cols = slp_cascade_cols(p);
  double djtol = slp_dc(p, SLP_K_DRCOLDJTOL);
  bool below = fabs(cols[z].value) < slp_dc(p, SLP_K_DRCOLTOL);
  // With a reduced cost tolerance set and a delta column present, the delta's reduced cost must be
  // small too. Without a reduced cost array the column counts as not below, which leads to the
  // release branch.
  if (below && djtol > 0 && v.deltacol) {
    const double *dj = slp_items<double>(p, A_CDJ);
    below = dj && fabs(dj[v.deltacol]) < djtol;
  }
  double lb = 0, ub = 0;
  if (below) {
    const double *csol = slp_items<double>(p, A_CSOL);
    double s = slp_cascade_row_error_sum(p, v.drow, csol);
    // While the determining row still carries large penalty errors, the variable keeps its present
    // state, held or not. With an error tolerance of 1e-5 the limit is a sum of 1e-3.
    if (s > 100 * slp_dc(p, SLP_K_ERRORTOL_A)) {
      if (slp_ic(p, SLP_K_LOG) > 4) {
        char buf[20];
        ts_printf(p, "1Cannot fix column %s in %s below tolerance due to errorsum %s",
                  slp_colname(p, v.col), slp_colname(p, z),
                  slpf::slp_format_double(s, buf, sizeof buf, 0));
      }
      return 0;
    }
  }
  if (int rc = slp_trns_ok(p, TRNSgetlb(f.o, &lb, v.col - 1, v.col - 1))) return rc;
  if (int rc = slp_trns_ok(p, TRNSgetub(f.o, &ub, v.col - 1, v.col - 1))) return rc;
  // Equal bounds mean the column is already fixed, perhaps by an earlier pass, so it is neither
  // counted nor marked unconverged again.
  if (below) return lb == ub ? 0 : drfix_hold(f, v, z, lb, ub);
  if (!(v.flags & (int32_t)SLP_VAR_HELD)) return 0;
  // Restores the bounds kept in the variable record, not those just read, which may be the ones
  // set by the hold. The held flag is cleared only after both calls succeed.
  if (int rc = drfix_bound(f, v.col, 'L', slp_var_lower(v))) return rc;
  if (int rc = drfix_bound(f, v.col, 'U', slp_var_upper(v))) return rc;
  v.flags &= ~(int32_t)SLP_VAR_HELD;
  ++f.released;
  if (slp_ic(p, SLP_K_LOG) > 4)
    ts_printf(p, "1Relaxing column %s due to %s above tolerance", slp_colname(p, v.col),
              slp_colname(p, z));
  drfix_unconverge(f, v);
  return 0;
}

}  // namespace

int slp_cascade_fix_dr_columns(TSLPprob p, int *count) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!(slp_ia(p, SLP_K_STATE) & SLP_ST_DIMSYNC)) slp_sync_dimensions(p);
  slp_profile_start(p, 79, 1);
  if (count) *count = 0;
  drfix f{p, (TRNSprob)p->trns};
  slp_var *vars = slp_cascade_vars(p);
  int nv = slp_cascade_nvars(p), nc = slp_ncols(p);
  if (drcol_active(p) && vars && slp_cascade_cols(p)) {
    for (int i = 1; i <= nv; ++i) {
      slp_var &v = vars[i];
      int z = slp_var_dr_column(v);
      // Column 0 means that identification found no determining column.
      if (z < 1 || z > nc || v.col < 1 || v.col > nc) continue;
      int rc = p->cb[SLP_CB_DRCOL].fn ? drfix_callback(f, v, z) : drfix_rule(f, v, z);
      // An error ends the pass at once; variables already handled keep their changes, and count
      // still reports them.
      if (rc) {
        if (count) *count = f.count;
        slp_profile_stop(p, 79, 1);
        return rc;
      }
    }
    if (f.held + f.released > 0 && slp_ic(p, SLP_K_LOG) > 0)
      ts_printf(p, "1Fixing %i variables with DR columns below tolerance, relaxing %i", f.held,
                f.released);
  }
  if (count) *count = f.count;
  slp_profile_stop(p, 79, 1);
  return 0;
}
