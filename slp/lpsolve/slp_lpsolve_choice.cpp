/* slp_lpsolve_choice.cpp: how the linearization of an iteration is
 * solved: primal simplex once the primal rule holds, the barrier for the
 * first TSLP_BARLIMIT iterations unless it stalls too often, and when a
 * try rescales the problem first. */
#include "lpsolve.h"
#include "formula.h"

#include <cmath>
#include <cstring>

static void set_letters(slp_lp_choice *c, const char *l) {
  strncpy(c->letters, l, sizeof c->letters - 1);
  // strncpy writes no terminator when the text fills the room, so the last byte is set by hand.
  c->letters[sizeof c->letters - 1] = 0;
}

// The ends start inverted, so the first value widened in becomes both of them.
struct range { double lo = HUGE_VAL, hi = -HUGE_VAL; };

static void widen(range &r, double v) {
  if (v < r.lo) r.lo = v;
  if (v > r.hi) r.hi = v;
}

static bool small(const range &r, double tol) {
  double m = std::fmax(std::fabs(r.hi), std::fabs(r.lo));
  // The spread is measured against the larger magnitude. With tol 1e-3, values from 1000 to 1000.4
  // are small, as 0.4 < 1.0004 + 1e-5. The constant lets ranges around zero pass too.
  return std::fabs(r.hi - r.lo) < tol * m + 1e-5;
}

/* Objective-range stalling over the n iterations before k: 1 stalling,
 * 0 none, -1 no decision (a record without barrier iterations). */
static int objective_stalling(TSLPprob p, const slp_lp_record *rec, int k, int n) {
  bool failed = false;
  // Statuses are read up to k - 2 and the ranges below up to k - 1: for k = 5 and n = 3, records 2
  // to 3 and 2 to 4.
  for (int i = k - n; i <= k - 2; ++i) {
    if (rec[i].bariter == 0) return -1;
    if (rec[i].lpstatus != 1) failed = true;
  }
  range net, err, cost;
  for (int i = k - n; i <= k - 1; ++i) {
    widen(net, rec[i].netobj);
    widen(err, rec[i].errsum);
    widen(cost, rec[i].errcost);
  }
  double tol = slp_dc(p, SLP_LPK_BARSTALLINGTOL);
  // One failed solve is enough for stalling; otherwise all three ranges must be small.
  if (!failed && !(small(net, tol) && small(err, tol) && small(cost, tol))) return 0;
  if (slp_ic(p, SLP_LPK_LOG) > 0) {
    double m = std::fmax(std::fabs(net.hi), std::fabs(net.lo));
    char buf[40];
    slpf::slp_format_double(m == 0 ? 0 : (net.hi - net.lo) / m, buf, sizeof buf, 0);
    ts_printf(p, "1Barrier stalling detected (Relative objective range: %s)", buf);
  }
  return 1;
}

static void barrier_choice(TSLPprob p, slp_lp_choice *c, slp_lp_record *rec, int k) {
  int &stalling = slp_ia(p, SLP_LPK_BARSTALLING);
  set_letters(c, "b");
  stalling = 0;
  int ops = slp_ic(p, SLP_LPK_BARSTARTOPS), n = slp_ic(p, SLP_LPK_BARSTALLINGOBJLIMIT);
  // k - n >= 1 keeps the window inside the 1-based records. A result of -1 counts as no stalling
  // here.
  if ((ops & 0x1) && n >= 1 && slp_ia(p, SLP_LPK_ITER) > n && k - n >= 1)
    if (objective_stalling(p, rec, k, n) == 1) stalling = 1;
  if (!stalling && (ops & 0x2) && k >= 2 && rec[k - 1].bariter > 0 && rec[k - 1].lpstatus != 1) {
    stalling = 1;
    if (slp_ic(p, SLP_LPK_LOG) > 0) ts_printf(p, "1Barrier stalling detected (Numerical)");
  }
  if (stalling == 1) slp_ia(p, SLP_LPK_BARSTALLINGCOUNT)++;
  c->barrier = 1;
  int limit = slp_ic(p, SLP_LPK_BARSTALLINGLIMIT);
  // The count is not reset here, so with a limit of 3 the fourth stalled iteration switches. The
  // -2 lasts because the caller tests it before coming here, where stalling would be set back to
  // 0.
  if (limit >= 1 && slp_ia(p, SLP_LPK_BARSTALLINGCOUNT) > limit) {
    ts_printf(p, "1Barrier stalling limit reached, switching to dual simplex");
    stalling = -2;
    rec[k].action |= SLP_ACT_BARRIER_OFF;
  }
}

int slp_lpsolve_choose_algorithm(TSLPprob p, slp_lp_choice *c, slp_lp_record *rec, int k) {
  unsigned &state = (unsigned &)slp_ia(p, SLP_LPK_STATE);
  if ((slp_ic(p, SLP_LPK_ALGORITHM) & 0x200) &&
      ((c->start_state & 0x4000) || (state & 0x10000))) {
    set_letters(c, "p");
    // The bit keeps the primal rule in force for later iterations. Within the barrier limit,
    // barrier_choice still replaces the "p" with "b".
    state |= 0x10000;
  }
  if (k > slp_ic(p, SLP_LPK_BARLIMIT) || slp_ia(p, SLP_LPK_BARSTALLING) == -2)
    c->barrier = 0;
  else
    barrier_choice(p, c, rec, k);
  if (c->barrier_like) c->barrier = 1;
  c->presolve_now = c->presolve_saved;
  return 0;
}

bool slp_lpsolve_rescale_due(TSLPprob p, slp_lp_choice *c, int k) {
  int scale = slp_ic(p, SLP_LPK_SCALE), s = slp_ic(p, SLP_LPK_SCALECOUNT);
  // The schedule applies from iteration 3, or from 2 with bit 0x8; before that, mode 4 rescales
  // every time.
  int m = k >= 2 && ((scale & 0x8) || k >= 3) ? scale : 4;
  int &n = c->scale_counter;
  bool primal_on = slp_ia(p, SLP_LPK_STATE) & 0x10000;
  switch (m & 7) {
    case 1:
      if (c->barrier) return true;
      return n < s ? (++n, true) : false;
    case 2:
      return k <= s ? (++n, true) : false;
    case 3:
      if (!primal_on) return true;
      return n < s ? (++n, true) : false;
    case 4:
      return true;
    case 5:
      if (c->barrier) return true;
      /* fall through */
    case 6:
      // Rescales on every s-th call: for s = 3 the answers run false, false, true.
      if (++n < s) return false;
      n = 0;
      return true;
    default:
      return false;
  }
}
