/* pen_costs.cpp: the prices of the penalty delta and penalty error
 * columns: the reset at the start of a fresh solve, their initialisation,
 * writing them into the objective before each LP solve, the net objective,
 * the decisions after each iteration and the two drastic actions
 * (removing the penalty vectors, enforcing rows). */
#include "penalty.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Keeps the two penalty prices, one for error columns and one for delta columns, in the problem's
// double attributes and carries them through a solve. They are initialised from the controls,
// written into the objective before an LP, and grown afterwards while the penalty terms stay too
// large. slp_penalty_decide only records a drastic action in the loop record; slp_penalty_apply
// carries it out. A changed price reaches the optimizer only through slp_penalty_write_costs.
static TRNSprob pen_opt(TSLPprob p) { return (TRNSprob)p->trns; }

int slp_penalty_reset_solve(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  unsigned state = (unsigned)slp_ia(p, PEN_STATE);
  // Within a node or the MIP search bit 0x20000 of the variable flags survives the reset;
  // otherwise 0x10000, 0x20000 and 0x40000 are all cleared.
  unsigned M = (state & (PST_NODE | PST_INMIP)) ? 0x50000u : 0x70000u;
  bool dbg = slp_pen_debug(p);
  if (dbg) slp_ts_dprintf(p, "\niBitMap=%x", M);
  slp_var *v = slp_pen_vars(p);
  for (int k = 1; v && k <= slp_pen_nvars(p); ++k) {
    v[k].converged = 0;
    v[k].history = 0;
    v[k].moves = 0;
    unsigned old = (unsigned)v[k].flags;
    v[k].flags = (int32_t)(old & ~M);
    if (dbg) {
      slp_ts_dprintf(p, "\nReset %x", old);
      slp_ts_dprintf(p, " to %x", (unsigned)v[k].flags);
    }
    v[k].damp = slp_dc(p, PEN_DAMP);
  }
  slp_xrow *x = slp_items<slp_xrow>(p, A_XROWS);
  for (unsigned k = 1; x && k <= p->dims[D_XROWS].used; ++k) {
    x[k].third = 0;
    x[k].total = 0;
    x[k].count = 0;
  }
  slp_ia(p, PEN_UNCONVERGED) = -1;
  if (int rc = slp_clear_arrays(p, &p->dims[21])) return rc;   /* the iteration log */
  slp_ia(p, PEN_ITER) = 0;
  slp_ia(p, PEN_STATE) = (int)((unsigned)slp_ia(p, PEN_STATE) & ~PST_PRIMAL);
  return 0;
}

/* c = TSLP_OBJTOPENALTYCOST x the objective estimate becomes the error
 * cost when it is above both the current error cost and TSLP_ERRORCOST. */
void slp_penalty_scaled_error_cost(TSLPprob p, bool always_trace) {
  double c = slp_dc(p, PEN_OBJTOPENALTYCOST) * slp_pen_ops().scan(p);
  if (!always_trace && slp_pen_debug(p)) slp_ts_dprintf(p, "\nScanobj = %lf", c);
  double &cur = slp_pen_da(p, PEN_CURERRORCOST);
  // The comparison is strict and against the larger of the two, so this step can raise the price
  // but not lower it.
  if (c > std::max(cur, slp_dc(p, PEN_ERRORCOST))) {
    if (always_trace || slp_pen_debug(p)) slp_ts_dprintf(p, "\nNew error cost = %lf", c);
    cur = c;
  }
}

int slp_penalty_init_costs(TSLPprob p) {
  unsigned state = (unsigned)slp_ia(p, PEN_STATE);
  if (state & PST_INMIP) return 0;
  // Mode -1 is a continued solve, which keeps its prices if either is nonzero. A node (0) and a
  // fresh solve (1) both start again from the controls.
  int mode = (state & PST_NODE) ? 0 : (state & PST_CONTINUED) ? -1 : 1;
  double &ec = slp_pen_da(p, PEN_CURERRORCOST), &dc = slp_pen_da(p, PEN_CURDELTACOST);
  if (mode == -1 && (ec != 0 || dc != 0)) return 0;
  if (slp_pen_debug(p))
    slp_ts_dprintf(p, "\nInitialising penalty costs Status %x.  Were %le and %le", state, ec,
                    dc);
  ec = slp_dc(p, PEN_ERRORCOST);
  dc = slp_dc(p, PEN_DELTACOST);
  if (slp_pen_debug(p)) slp_ts_dprintf(p, "\nSet to %le and %le", ec, dc);
  // The scan runs once, until PST_SCALED is cleared elsewhere, and must follow the assignment of
  // ec because it compares against the current price. The bit is set even when the multiplier is
  // zero and no scan was made.
  if (!(state & PST_SCALED)) {
    if (slp_dc(p, PEN_OBJTOPENALTYCOST) != 0) slp_penalty_scaled_error_cost(p, true);
    slp_ia(p, PEN_STATE) |= (int)PST_SCALED;
  }
  return 0;
}

static bool pen_error_columns(TSLPprob p) {
  return slp_ia(p, PEN_PERRORROW) > 0 && slp_ia(p, PEN_PERRORCOL) > 0;
}
static bool pen_delta_columns(TSLPprob p) {
  return slp_ia(p, PEN_PDELTAROW) > 0 && slp_ia(p, PEN_PDELTACOL) > 0;
}

int slp_penalty_write_costs(TSLPprob p, slp_pen_loop &L, int iter) {
  bool err = pen_error_columns(p), del = pen_delta_columns(p);
  // A pending raise request repeats the scan, but only once the initial scaling has been done. The
  // request is dropped below whether or not the price moved, provided error columns exist.
  if (err && L.raise && (slp_ia(p, PEN_STATE) & PST_SCALED) &&
      slp_dc(p, PEN_OBJTOPENALTYCOST) != 0)
    slp_penalty_scaled_error_cost(p, false);
  if (err) L.raise = 0;
  int cols[2], n = 0;
  double vals[2];
  /* a price at an infinite cap (1e20) is written as the largest finite
   * cost: the optimizer refuses infinite objective coefficients */
  auto finite = [](double c) {
    const double inf = 1e20;
    return c >= inf ? std::nextafter(inf, 0.0) : c <= -inf ? -std::nextafter(inf, 0.0) : c;
  };
  bool neg = slp_dc(p, PEN_OBJSENSE) < 0;
  if (err) {
    double c = slp_pen_da(p, PEN_CURERRORCOST);
    // The tenfold price applies to the first iteration's objective only; the stored price is
    // untouched, so iteration 2 writes the plain value.
    if (slp_ic(p, PEN_DELAYUPDATEROWS) < 0 && iter == 1) c *= 10;
    // When maximising, a penalty has to lower the objective, hence the negative coefficient.
    // slp_penalty_net_objective relies on this sign.
    if (neg) c = -c;
    // The records count columns from 1, the optimizer from 0.
    cols[n] = slp_ia(p, PEN_PERRORCOL) - 1;
    vals[n] = finite(c);
    if (slp_pen_debug(p))
      slp_ts_dprintf(p, "\nIter: Changing error cost for col %d: %lg", cols[n], c);
    ++n;
  }
  if (del) {
    double c = slp_pen_da(p, PEN_CURDELTACOST);
    if (neg) c = -c;
    cols[n] = slp_ia(p, PEN_PDELTACOL) - 1;
    vals[n] = finite(c);
    if (slp_pen_debug(p))
      slp_ts_dprintf(p, "\nIter: Changing delta cost for col %d: %lg", cols[n], c);
    ++n;
  }
  if (!n) return 0;
  slp_guard_remove(p);   /* the library's own edit: the change guards stay out */
  // The result is held in rc so that slp_end_change runs even when the objective change fails.
  int rc = slp_trns(p, TRNSchgobj(pen_opt(p), n, cols, vals));
  slp_end_change(p);
  return rc;
}

double slp_penalty_net_objective(TSLPprob p, double lpobj, const slp_pen_totals &t,
                                 double objval_start) {
  // Takes the penalty terms out again. With P = 15 and E = 5, a minimised LP objective of 120
  // gives 100, and a maximised one of 80 also gives 100.
  double net = slp_dc(p, PEN_OBJSENSE) > 0 ? lpobj - t.P - t.E : lpobj + t.P + t.E;
  slp_dc(p, PEN_OBJVAL) = net;
  slp_pen_da(p, PEN_OBJCHANGE) = net - objval_start;
  if (slp_pen_debug(p))
    slp_ts_dprintf(p, "\nPenaltyValue=%lf ErrorValue=%lf MaxPenalty=%lf MaxError=%lf", t.P, t.E,
                    t.maxdelta, t.maxerr);
  return net;
}

/* One growth step of a cost: base max(current, initial) x factor, capped. */
static double pen_grow(TSLPprob p, double cur, int initial, int factor, int cap,
                       const char *trace) {
  // Starting from at least the initial control lets a zero price grow. Current 50, initial 200,
  // factor 2 and cap 300 give 400, cut to 300.
  double nv = std::max(cur, slp_dc(p, initial)) * slp_dc(p, factor);
  if (slp_pen_debug(p)) slp_ts_dprintf(p, trace, nv);
  if (nv > slp_dc(p, cap)) {
    nv = slp_dc(p, cap);
    if (slp_pen_debug(p)) slp_ts_dprintf(p, " restricted to %lf", nv);
  }
  return nv;
}

// Tests whether the remaining penalties are negligible, otherwise grows the prices and picks at
// most one action. On the two early exits the prices stay as they are and growth is 0.
int slp_penalty_decide(TSLPprob p, slp_pen_loop &L, const slp_pen_totals &t, int iter,
                       int lpstatus, double lpobj, double net, const double evtol[2],
                       int printlevel, int *flags) {
  int &status = slp_ia(p, PEN_STATUS);
  if (slp_dc(p, PEN_ERRORTOL_A) > t.maxerr && slp_dc(p, PEN_ERRORTOL_A) > t.maxdelta) {
    status |= (int)PSS_ERRORTOL;
    L.growth = 0;
    L.action = PEN_ACT_NONE;
    return 0;
  }
  // Negative totals are clipped so that one cannot hide the other.
  double T = std::max(t.P, 0.0) + std::max(t.E, 0.0);
  // Either the absolute or the relative limit is enough. With T = 0.5, lpobj = -1000 and evtol[1]
  // = 0.001 the relative limit is 1, so the test is met.
  if (T < evtol[0] || T < std::fabs(lpobj) * evtol[1]) {
    status |= (int)PSS_EVTOL;
    L.growth = 0;
    L.action = PEN_ACT_NONE;
    return 0;
  }
  if (printlevel >= 1) slp_report_info(p, 12068, t.E, t.P, net);
  if (slp_pen_debug(p))
    slp_ts_dprintf(p, "\nObj=%lf NetObj=%lf Factor=%lf", lpobj, net, L.last_factor);
  double &dc = slp_pen_da(p, PEN_CURDELTACOST), &ec = slp_pen_da(p, PEN_CURERRORCOST);
  bool delta_raised = false;
  L.growth = 1;
  if (t.raise) {
    if (t.P > 0 && slp_dc(p, PEN_DELTACOSTFACTOR) > 1) {
      double old = dc;
      dc = pen_grow(p, dc, PEN_DELTACOST, PEN_DELTACOSTFACTOR, PEN_DELTAMAXCOST,
                    "\nNew penaltyvalue=%lf");
      // Growth 2 means that a price really rose, by more than 0.01 percent; a price already at its
      // cap leaves it at 1.
      L.growth = dc > 1.0001 * old ? 2 : 1;
      delta_raised = true;
    }
    if (t.E > 0 && slp_dc(p, PEN_ERRORCOSTFACTOR) > 1) {
      double old = ec;
      ec = pen_grow(p, ec, PEN_ERRORCOST, PEN_ERRORCOSTFACTOR, PEN_ERRORMAXCOST,
                    "\nNew errorvalue=%lf");
      // Only ever sets 2, so a rise of the delta price found above is not lost.
      if (ec > 1.0001 * old) L.growth = 2;
    }
    if (t.E > 0) L.last_factor = slp_dc(p, PEN_ERRORCOSTFACTOR);
    else if (t.P > 0) L.last_factor = slp_dc(p, PEN_DELTACOSTFACTOR);
  }
  bool keep = slp_ic(p, PEN_ALGORITHM) & 0x800;
  int &state = slp_ia(p, PEN_STATE);
  L.action = PEN_ACT_NONE;
  // Removal needs a price at its maximum and at least 21 iterations. The state bit is set here,
  // before the columns are fixed, so the choice is not made again while it stands. Algorithm bit
  // 0x800 rules removal out.
  if (!keep && (dc >= slp_dc(p, PEN_DELTAMAXCOST) || ec >= slp_dc(p, PEN_ERRORMAXCOST)) &&
      iter >= 21 && !(state & (int)PST_REMOVED)) {
    state |= (int)PST_REMOVED;
    slp_report_info(p, 12109);
    L.action = PEN_ACT_REMOVE;
    if (flags) *flags |= (int)PL_REMOVED;
  }
  if (lpstatus == PEN_LP_OPTIMAL && !(state & (int)PST_REMOVED) && L.action == PEN_ACT_NONE) {
    // With bit 0x800 the delta side is judged: its price if it was raised in this call, else the
    // delta penalty total. Without the bit it is the error price.
    double cmp = keep ? (delta_raised ? dc : t.P) : ec;
    double lim = slp_dc(p, PEN_ENFORCEMAXCOST);
    if (cmp >= lim || slp_dc(p, PEN_ERRORCOSTS) >= lim) L.action = PEN_ACT_ENFORCE;
  }
  return 0;
}

static int pen_fix_zero(TSLPprob p, int col0) {
  int cols[2] = {col0, col0};
  char types[2] = {'L', 'U'};
  double b[2] = {0, 0};
  return slp_trns(p, TRNSchgbounds(pen_opt(p), 2, cols, types, b));
}

int slp_penalty_remove_vectors(TSLPprob p) {
  slp_col *c = slp_pen_cols(p);
  int n = slp_ncols(p);
  // The columns stay in the matrix and are only fixed at zero. A failure returns at once, with the
  // earlier columns already fixed.
  for (int j = 1; c && j <= n; ++j)
    if ((unsigned)c[j].flags & (PC_DPLUS | PC_DMINUS | PC_EPLUS | PC_EMINUS))
      if (int rc = pen_fix_zero(p, j - 1)) return rc;
  return 0;
}

int slp_penalty_enforce_rows(TSLPprob p, int *flags) {
  bool log = slp_ic(p, PEN_LOG) >= 1;
  if (log) {
    ts_printf(p, "1");
    ts_printf(p, "1Penalties too large, modifying augmentation structure");
  }
  if (flags) *flags |= (int)PL_ENFORCED;
  slp_ia(p, PEN_STATE) |= (int)PST_ENFORCED;
  slp_row *r = slp_pen_rows(p);
  for (int i = 1; r && i <= slp_nrows(p); ++i) {
    slp_xrow *x = slp_pen_xrow(p, i);
    // Only rows that have built up a total are enforced. Clearing it below means a row must build
    // up a new one before it is enforced again.
    if (!x || x->total == 0) continue;
    x->third = 0;
    x->total = 0;
    x->count = 0;
    if (x->pencol <= 0) continue;
    if (log) ts_printf(p, "1 Enforcing row %s", slp_rowname(p, i));
    if (int rc = pen_fix_zero(p, x->pencol - 1)) return rc;
    // A row with both error bits has its second column right after the first. For pencol = 12 the
    // zero-based indices are 11 above and 12 here.
    if (((unsigned)r[i].status & PR_ERRORS) == PR_ERRORS)
      if (int rc = pen_fix_zero(p, x->pencol)) return rc;
  }
  slp_pen_da(p, PEN_CURERRORCOST) *= slp_dc(p, PEN_ENFORCECOSTSHRINK);
  if (int rc = slp_pen_ops().modify_step_bounds(p, 0, 15, 1)) return rc;
  if (log) {
    ts_printf(p, "1Penalty multipliers updated, step bounds relaxed");
    ts_printf(p, "1");
  }
  return 0;
}

int slp_penalty_apply(TSLPprob p, slp_pen_loop &L, int *flags) {
  int act = L.action;
  // Cleared before the action runs, so a failed action is not repeated by the next call.
  L.action = PEN_ACT_NONE;
  if (act == PEN_ACT_REMOVE) return slp_penalty_remove_vectors(p);
  if (act == PEN_ACT_ENFORCE) return slp_penalty_enforce_rows(p, flags);
  return 0;
}
