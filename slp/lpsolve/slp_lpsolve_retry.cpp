/* slp_lpsolve_retry.cpp: the decisions of the retry loop after a solve of
 * the linearization that did not end optimal: crossover after an
 * unfinished barrier, the unfinished limit, retries with the primal
 * simplex, without presolve, after rescaling or after undoing raised
 * zero bounds, and giving up after four tries. */
#include "lpsolve.h"

#include <cstdlib>
#include <cstring>

namespace {

// Turns the recorded LP status and the solve's return code into an SLP_RETRY code for the calling
// loop. slp_lpsolve_retry_decision tests the rules in order and delegates to the helpers, which
// prepare the next try by changing the letters, the presolve control or the scaling. The retry
// state carries the try count, the status word and the handled flag from one try to the next, and
// failed calls leave through r with SLP_RETRY_EXIT.
struct sizes { int q = 0, qc = 0, rows = 0, cols = 0; };

int read_sizes(TSLPprob p, TRNSprob o, sizes &z) {
  const slp_lpsolve_ops &op = slp_lpsolve_optimizer;
  if (int rc = slp_trns(p, op.getintattrib(o, SLP_OPT_QELEMS, &z.q))) return rc;
  if (int rc = slp_trns(p, op.getintattrib(o, SLP_OPT_QCELEMS, &z.qc))) return rc;
  if (int rc = slp_trns(p, op.getintattrib(o, SLP_OPT_ROWS, &z.rows))) return rc;
  return slp_trns(p, op.getintattrib(o, 1018, &z.cols));
}

int defaultalg(TSLPprob p, TRNSprob o) {
  int v = 0;
  slp_trns(p, TRNSgetintcontrol(o, 8023, &v));
  return v;
}

void set_letters(slp_lp_choice *c, const char *l) {
  strncpy(c->letters, l, sizeof c->letters - 1);
  c->letters[sizeof c->letters - 1] = 0;
}

int postsolve_if_presolved(TSLPprob p, TRNSprob o, const slp_lp_retry *st) {
  return st->choice->presolve_now ? slp_counted_TRNSpostsolve(p, o) : 0;
}

bool crossover_test(TSLPprob p, TRNSprob o, const slp_lp_retry *st) {
  int alg = defaultalg(p, o);
  bool on = st->qelems_at_start != 0 && alg != 2 && alg != 3;
  // The last deciding letter wins: "pb" switches the test on and "bp" switches it off. Without
  // such letters the default algorithm and the quadratic elements decide.
  for (const char *c = st->full_flags; c && *c; ++c) {
    if (strchr("pPdD", *c)) on = false;
    if (*c == 'b' || *c == 'B') on = true;
  }
  return on;
}

// Counts the current solve too: at k = 5, with status 4 in records 4 and 3 but not in 2, the
// result is 3.
int preceding_unfinished(const slp_lp_retry *st) {
  int n = 1;
  for (int i = st->k - 1; i >= 1 && st->records[i].lpstatus == 4; --i) ++n;
  return n;
}

/* Rule 2: an unfinished solve handled once per iteration. */
int unfinished(TSLPprob p, TRNSprob o, slp_lp_retry *st, int *r) {
  // The comma expression stores the error code through r and then returns the exit code; the same
  // form recurs below.
  if (int rc = postsolve_if_presolved(p, o, st)) return *r = rc, SLP_RETRY_EXIT;
  // Once this is set, a further status 4 in the iteration goes on to retry_or_give_up.
  st->unfinished_handled = 1;
  sizes z;
  if (int rc = read_sizes(p, o, z)) return *r = rc, SLP_RETRY_EXIT;
  // Quadratic constraints count as big at any size, a quadratic objective only from 10000 rows
  // plus columns, and a pure LP not at all.
  bool big = (z.q || z.qc) && (z.qc || z.rows + z.cols >= 10000);
  if (preceding_unfinished(st) >= slp_ic(p, SLP_LPK_UNFINISHEDLIMIT) || big) {
    slp_ia(p, SLP_LPK_STATUS) = (int)(st->status_word | 0x8);
    return SLP_RETRY_EXIT;
  }
  if (strcmp(st->choice->letters, "p") != 0 && defaultalg(p, o) != 3)
    set_letters(st->choice, "p");
  if (int rc = slp_counted_TRNSscale(p, o)) return *r = rc, SLP_RETRY_EXIT;
  return SLP_RETRY_RESOLVE_4;
}

/* Rule 4: an infeasible LP under the presolve or zero-bound retry. */
int infeasible_presolve(TSLPprob p, TRNSprob o, slp_lp_retry *st, int *r) {
  if (int rc = slp_counted_TRNSscale(p, o)) return *r = rc, SLP_RETRY_EXIT;
  slp_lp_choice *c = st->choice;
  if (c->presolve_now) {
    if (slp_ic(p, SLP_LPK_DEBUG) == 1)
      ts_printf(p, "\nRetry with no presolve.  Current=%d", c->presolve_now);
    if (int rc = slp_trns(p, TRNSsetintcontrol(o, SLP_OPT_PRESOLVE, 0)))
      return *r = rc, SLP_RETRY_EXIT;
    c->barrier = 0;
    set_letters(c, "p");
    return SLP_RETRY_RESOLVE_1;
  }
  int reset = 0;
  if (int rc = slp_lpsolve_zero_bounds_check(p, o, &reset)) return *r = rc, SLP_RETRY_EXIT;
  // -1 means that nothing was changed, and the caller goes on with its remaining rules.
  return reset ? SLP_RETRY_RESOLVE_1 : -1;
}

/* Rule 6: retry an infeasible or unfinished LP, or give up. */
int retry_or_give_up(TSLPprob p, TRNSprob o, slp_lp_retry *st, int s, int *r) {
  if (slp_ic(p, SLP_LPK_DEBUG) == 1) ts_printf(p, "\nIter nTries=%d", st->t);
  slp_lp_choice *c = st->choice;
  if (st->t < 4) {
    sizes z;
    if (int rc = read_sizes(p, o, z)) return *r = rc, SLP_RETRY_EXIT;
    bool small = z.rows + z.cols < 10000;
    // A pure LP of any size or a small problem with only a quadratic objective may switch to the
    // primal simplex; quadratic constraints allow only the retry without presolve.
    if ((z.q == 0 && z.qc == 0) || (z.qc == 0 && small)) {
      int alg = c->letters[0] == 'p' ? 3 : defaultalg(p, o);
      // If the primal simplex was already in use and presolve was off, the same try would just
      // repeat, so the code gives up early.
      if (alg != 3 || c->presolve_now > 0) {
        set_letters(c, "p");
        // The first two tries leave the presolve control alone; the third also turns it off.
        if (st->t > 2)
          if (int rc = slp_trns(p, TRNSsetintcontrol(o, SLP_OPT_PRESOLVE, 0)))
            return *r = rc, SLP_RETRY_EXIT;
        if (int rc = slp_counted_TRNSscale(p, o)) return *r = rc, SLP_RETRY_EXIT;
        c->barrier = 0;
        return SLP_RETRY_NEXT;
      }
    } else if (z.qc != 0 && small && c->presolve_now != 0) {
      if (int rc = slp_trns(p, TRNSsetintcontrol(o, SLP_OPT_PRESOLVE, 0)))
        return *r = rc, SLP_RETRY_EXIT;
      return SLP_RETRY_NEXT;
    }
  }
  st->records[st->k].action |= SLP_ACT_LP_FAILED;
  if ((slp_ic(p, SLP_LPK_ANALYZE) & 0x10) && st->report_iis) st->report_iis(p);
  (void)s;
  return SLP_RETRY_INFEASIBLE;
}

}  // namespace

int slp_lpsolve_retry_decision(TSLPprob p, TRNSprob o, slp_lp_retry *st, int *r) {
  slp_lp_record &rec = st->records[st->k];
  int s = rec.lpstatus;
  // Code 32 with status 4 either goes on to crossover or is accepted as it stands: the code
  // becomes 63, the record gets status 1, and the rules below end in SLP_RETRY_LEAVE.
  if (*r == 32 && s == 4) {
    if (crossover_test(p, o, st)) {
      if (int rc = slp_trns(p, TRNSsetintcontrol(o, 8054, 1))) return *r = rc, SLP_RETRY_EXIT;
      return SLP_RETRY_CROSSOVER;
    }
    if (int rc = postsolve_if_presolved(p, o, st)) return *r = rc, SLP_RETRY_EXIT;
    *r = 63;
    s = rec.lpstatus = 1;
  } else if (s == 4 && !st->unfinished_handled && *r != 32) {
    return unfinished(p, o, st, r);
  }
  // Codes 63 to 66 pass as if they were 0, which the 63 set above relies on.
  if (*r != 0 && (*r < 63 || *r > 66)) return SLP_RETRY_EXIT;
  if ((slp_ic(p, SLP_LPK_ALGORITHM) & 0x400) && s == 2) {
    int v = infeasible_presolve(p, o, st, r);
    if (v >= 0) return v;
  }
  if (s == 1) return SLP_RETRY_LEAVE;
  // Reached only when the status is not 1; infeasible adds bit 0x4 to the 0x8.
  st->status_word |= 0x8;
  if (s == 2) st->status_word |= 0x4;
  if (s == 2 || s == 4) return retry_or_give_up(p, o, st, s, r);
  if (s == 5) return SLP_RETRY_UNBOUNDED;
  return SLP_RETRY_LEAVE;
}
