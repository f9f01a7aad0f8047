/* term_tests.cpp: the termination tests of the main loop, in their
 * order: VTOL, the continuation check of a solution converged on
 * extended criteria (WTOL), the convergence decisions with OTOL and
 * XTOL, the status word's reduction to "extended criteria", the final
 * decision on residual error costs and the DELTA_Z reset, and the
 * iteration limit. */
#include "converge.h"

#include <algorithm>
#include <cmath>

/* The owners' routines, when linked in (weak references are null
 * otherwise). */
extern int slp_save_extended_solution(TSLPprob, double **, int **) __attribute__((weak));
extern int slp_restore_extended_solution(TSLPprob, double **, int **) __attribute__((weak));
extern int slp_iter_after_restore(TSLPprob) __attribute__((weak));

// Stands in for a routine that is not linked in: the user sees which step is lacking, and the
// nonzero code ends the loop through s.rc.
static int term_refuse(TSLPprob p, const char *what) {
  ts_printf(p, "4Tarnel-SLP error: %s is not yet available in this library", what);
  return SLP_ERR_CHECK;
}
static int term_save(TSLPprob p, double **b, int **s) {
  return slp_save_extended_solution ? slp_save_extended_solution(p, b, s)
                                    : term_refuse(p, "saving a solution converged on extended criteria");
}
static int term_restore(TSLPprob p, double **b, int **s) {
  return slp_restore_extended_solution
             ? slp_restore_extended_solution(p, b, s)
             : term_refuse(p, "restoring a solution converged on extended criteria");
}
static int term_after_restore(TSLPprob p) {
  return slp_iter_after_restore ? slp_iter_after_restore(p)
                                : term_refuse(p, "the iteration step at a restored solution");
}
// The tests below reach the three routines only through this table, so replacing an entry
// redirects them. Each returns 0 on success.
term_routes term_route = {term_save, term_restore, term_after_restore};

#define HAVESOLUTION 12045
#define HAVE_ANY(w, m) (((w) & (m)) != 0)

static double term_obj(TSLPprob p, const slp_term_state &s, int k) {
  return s.objective ? s.objective(p, k) : 0.0;
}
static double term_sense(TSLPprob p) { return slp_dc(p, CV_OBJSENSE) < 0 ? -1.0 : 1.0; }
static double tol(TSLPprob p, int code) { return slp_effective_tolerance(p, code); }

/* The solve ends on VTOL, on residual error costs or on the limit: a
 * print level of 0 becomes 1 when the SLP log asks for the summary. */
static void term_raise_print(TSLPprob p, slp_term_state &s) {
  if (s.print == 0 && slp_ic(p, CV_SLPLOG) >= 1) s.print = 1;
}

// Fixes the scale of the relative WTOL test. term_wtol_note may move xobj later, but axobj stays
// as it is until this is called again.
void slp_term_attempt_start(slp_term_state &s) { s.axobj = std::fabs(s.xobj); }

// Looks back from iteration s.k over at most n objectives, fewer when s.k is smaller. For 10, 12,
// 11 with n = 3 the spread is 1 from the current value (12 - 11) and 2 over the full range; the
// mean is 11. The absolute value is taken of the sum, so values of opposite sign cancel.
void slp_term_window(TSLPprob p, const slp_term_state &s, int n, bool from_current, double *spread,
                     double *mean) {
  double ok = term_obj(p, s, s.k), hi = ok, lo = ok, sum = 0;
  int taken = 0;
  for (int j = s.k; j >= 1 && taken < n; --j, ++taken) {
    double o = term_obj(p, s, j);
    hi = std::max(hi, o);
    lo = std::min(lo, o);
    sum += o;
  }
  *spread = from_current ? std::fabs(hi - ok) : std::fabs(hi - lo);
  *mean = taken ? std::fabs(sum) / taken : 0;
}

// Either tolerance is enough, but both comparisons are strict: with both at 0 even a constant
// objective does not pass.
static bool term_within(double spread, double mean, double a, double r) {
  return spread < a || spread < mean * r;
}

int slp_term_vtol(TSLPprob p, slp_term_state &s) {
  int vcount = slp_ic(p, CV_VCOUNT);
  if (slp_ia(p, CV_UNCONVERGED) == 0 || s.k < slp_ic(p, CV_SBSTART) + slp_ic(p, CV_VLIMIT) ||
      vcount < 2 || s.delayed || s.k < 2)
    return SLP_TERM_CONTINUE;
  double spread, mean;
  slp_term_window(p, s, vcount, true, &spread, &mean);
  if ((slp_ic(p, CV_CONVERGENCEOPS) & 0x40) &&
      term_within(spread, mean, tol(p, CV_VTOL_A), tol(p, CV_VTOL_R))) {
    s.word |= CV_W_VTOL | CV_W_CONSISTENT;
    term_raise_print(p, s);
    return SLP_TERM_END;
  }
  return SLP_TERM_CONTINUE;
}

int slp_term_wtol_continuation(TSLPprob p, slp_term_state &s) {
  // 2 is set below once the saved solution has been put back, so the comparison is not repeated. 1
  // means that term_wtol_note has a solution saved.
  if (s.restore == 2) return SLP_TERM_NEXT;
  if (s.restore != 1 || s.xiter >= s.k) return SLP_TERM_CONTINUE;
  int wcount = slp_ic(p, CV_WCOUNT), compared = 0;
  double sense = term_sense(p), wa = tol(p, CV_WTOL_A), wr = tol(p, CV_WTOL_R);
  // Compares the newest iterations first and stops at xiter. With WCOUNT 3 and xiter 5, iteration
  // 7 offers only two values and the loop goes on; iteration 8 offers the three needed.
  for (int j = s.k; j > s.xiter && compared < wcount; --j) {
    double d = (s.xobj - term_obj(p, s, j)) * sense;
    if (slp_debug(p)) {
      slp_ts_dprintf(p, "\nCount=%d jIter=%d SBXiter=%d WCOUNT=%d", compared, j, s.xiter, wcount);
      slp_ts_dprintf(p, "\nDiffObj=%le TotalObj=%le WTOL=%le", d, s.axobj * wr, wa);
    }
    // An improvement on the saved objective must exceed both tolerances to count. One such
    // iteration in the window is enough to keep iterating.
    if (d > wa && d > s.axobj * wr) return SLP_TERM_CONTINUE;
    ++compared;
  }
  if (compared < wcount) return SLP_TERM_CONTINUE;
  // The gain is small, but the current point still beats the saved one, so nothing is restored.
  if ((s.xobj - term_obj(p, s, s.k)) * sense > 0) {
    slp_report_info(p, 12160);
    return SLP_TERM_NEXT;
  }
  slp_report_info(p, 12142);
  slp_report_info(p, 12143);
  // The step works at the restored point and so must follow the restore. restore becomes 2 only
  // after both succeed.
  if ((s.rc = term_route.restore_extended(p, &s.block, &s.basis))) return SLP_TERM_END;
  if ((s.rc = term_route.iter_after_restore(p))) return SLP_TERM_END;
  s.restore = 2;
  slp_ia(p, HAVESOLUTION) = 0;
  return SLP_TERM_RESOLVE;
}

int slp_term_final(TSLPprob p, slp_term_state &s, bool with_step6) {
  // This replaces the whole word, so it has to come before CV_W_RESIDUAL is added below.
  if (with_step6 && HAVE_ANY(s.word, CV_W_OTOLTEXT | CV_W_VTOL | CV_W_XTOL | CV_W_WTOL))
    s.word = CV_W_EXTENDED;
  int &state = slp_ia(p, CV_STATE);
  // Two of the three calls arrive with no unconverged values and pass at once. This holds back
  // only the OTOL ending, while error cost violations remain and state bit 0x100 is clear.
  if (!(slp_ia(p, CV_ECFCOUNT) == 0 || slp_ia(p, CV_UNCONVERGED) == 0 || (state & 0x100)))
    return SLP_TERM_CONTINUE;
  int alg = slp_ic(p, CV_ALGORITHM);
  if (alg & 0x1000) {
    s.word |= CV_W_RESIDUAL;
    term_raise_print(p, s);
    return SLP_TERM_END;
  }
  if (s.growth == 2) {
    if (s.lastfactor > 1) return SLP_TERM_CONTINUE;
    s.word |= CV_W_RESIDUAL;
    term_raise_print(p, s);
  }
  // Bit 0x8 allows the reset once: the first pass sets it and continues, the next one ends. With a
  // limit of 10, iteration 10 may still reset and iteration 11 ends; a limit of 0 sets no bound.
  int dzl = slp_ic(p, CV_DELTAZLIMIT);
  if ((state & 0x8) || (dzl > 0 && dzl < s.k) || !(alg & 0x40)) return SLP_TERM_END;
  state |= 0x8;
  if (s.print >= 1) slp_ts_dprintf(p, "Resetting DELTA_Z");
  return SLP_TERM_CONTINUE;
}

/* WTOL bookkeeping of a point converged with some variables on extended
 * criteria only. */
static void term_wtol_note(TSLPprob p, slp_term_state &s) {
  double ok = term_obj(p, s, s.k);
  bool save = true;
  if (s.xiter == 0) {
    s.xiter = s.k;
  } else {
    // Take sense 1, xobj 100 and tolerances that come to 0.5 and 0.1. An objective of 99 is saved
    // and restarts the WCOUNT window at k; 99.8 is saved but leaves xiter alone; 100.5 keeps the
    // old solution and sets CV_W_WTOL.
    double d = (s.xobj - ok) * term_sense(p);
    if (d > tol(p, CV_WTOL_A) && d > s.axobj * tol(p, CV_WTOL_R))
      s.xiter = s.k;
    else if (d <= 0) {
      s.word |= CV_W_WTOL;
      save = false;
    }
  }
  if (save) {
    s.xobj = ok;
    s.rc = term_route.save_extended(p, &s.block, &s.basis);
  }
  s.restore = 1;
}

int slp_term_convergence(TSLPprob p, slp_term_state &s) {
  int ops = slp_ic(p, CV_CONVERGENCEOPS);
  if (slp_ia(p, CV_UNCONVERGED) != 0) {
    int ocount = slp_ic(p, CV_OCOUNT);
    // Values may stay unconverged here as long as none is in an active constraint and the
    // objective has been steady over OCOUNT iterations.
    if (slp_ia(p, CV_UCCONSTRAINEDCOUNT) == 0 && ocount >= 2 && !s.delayed && s.k >= ocount &&
        (ops & 0x100)) {
      double spread, mean;
      slp_term_window(p, s, ocount, false, &spread, &mean);
      if (term_within(spread, mean, tol(p, CV_OTOL_A), tol(p, CV_OTOL_R))) {
        s.word = CV_W_OTOL;
        return slp_term_final(p, s, false);
      }
    }
    return SLP_TERM_CONTINUE;
  }
  // Nothing relies on extended criteria, so neither WTOL nor XTOL applies and the word keeps its
  // bits.
  if (slp_ia(p, CV_SBXCONVERGED) == 0) return slp_term_final(p, s, false);
  if ((ops & 0x200) && slp_ic(p, CV_WCOUNT) != 0) {
    term_wtol_note(p, s);
    if (s.rc) return SLP_TERM_END;
  }
  int xcount = slp_ic(p, CV_XCOUNT);
  // Up to XLIMIT the objective must also be steady over XCOUNT iterations. Past it the point goes
  // to the final decision without the XTOL bit.
  if ((ops & 0x80) && xcount >= 2 && s.k <= slp_ic(p, CV_XLIMIT)) {
    if (s.k < xcount) return SLP_TERM_CONTINUE;
    double spread, mean;
    slp_term_window(p, s, xcount, false, &spread, &mean);
    if (!term_within(spread, mean, tol(p, CV_XTOL_A), tol(p, CV_XTOL_R))) return SLP_TERM_CONTINUE;
    s.word |= CV_W_XTOL;
  }
  return slp_term_final(p, s, true);
}

int slp_term_iteration_limit(TSLPprob p, slp_term_state &s, bool after_callbacks) {
  // With a limit of 20, the call after the callbacks ends at k = 20, the other one at k = 21.
  if (after_callbacks ? s.k != s.limit : s.k <= s.limit) return SLP_TERM_CONTINUE;
  int &state = slp_ia(p, CV_STATE);
  if (!(state & 0x200)) {
    slp_ia(p, CV_STOPSTATUS) = 4;
    s.word |= CV_W_MAXITER;
  } else {
    // With bit 0x200 set, the limit puts the saved state back whole and records neither a stop
    // status nor CV_W_MAXITER.
    state = s.saved_state;
  }
  term_raise_print(p, s);
  return SLP_TERM_END;
}
