/* solve_retries.cpp: the solve of an iteration's linearization with its
 * retries. Each try writes the penalty prices, resets the basis of the
 * step-bound rows when those rows carry the step bounds, sets the
 * optimizer's basis reuse and scaling, checks the time limit and the
 * interrupts, takes the algorithm choice string's letter, solves, reads
 * the outcome into the iteration's record and lets the retry decisions
 * (lpsolve) say what follows: solved, solve again, the next try, or the
 * handling of an infeasible or unbounded linearization (penalty). */
#include "solve.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

static TRNSprob opt_of(TSLPprob p) { return (TRNSprob)p->trns; }

slp_iterlog_entry *slp_loop_record(TSLPprob p, int k) {
  slp_iterlog_entry *e = slp_items<slp_iterlog_entry>(p, A_ITERLOG);
  return e && k >= 1 && (unsigned)k <= p->dims[SV_D_ITERLOG].used ? &e[k] : nullptr;
}

/* The iteration log's figures as the algorithm choice and the retry
 * decisions read them, and back. */
static void records_from_log(TSLPprob p, slp_loop &L) {
  L.lprec.assign((size_t)L.k + 1, slp_lp_record{});
  for (int j = 1; j <= L.k; ++j) {
    const slp_iterlog_entry *e = slp_loop_record(p, j);
    if (!e) continue;
    slp_lp_record &r = L.lprec[(size_t)j];
    r.lpstatus = e->lpstatus, r.lpiter = e->lpiter, r.bariter = e->attr5001;
    r.obj = e->objective, r.netobj = e->netobj, r.errsum = e->errorsum, r.errcost = e->errorcost;
    r.unconverged = e->unconverged, r.action = (uint32_t)e->action;
  }
}
static void record_to_log(TSLPprob p, slp_loop &L) {
  slp_iterlog_entry *e = slp_loop_record(p, L.k);
  if (!e || L.lprec.size() <= (size_t)L.k) return;
  const slp_lp_record &r = L.lprec[(size_t)L.k];
  e->lpstatus = r.lpstatus, e->lpiter = r.lpiter, e->attr5001 = r.bariter;
  e->objective = r.obj, e->netobj = r.netobj, e->errorsum = r.errsum, e->errorcost = r.errcost;
  e->unconverged = r.unconverged, e->action = (int32_t)r.action;
}
/* the record's action flags changed by an owner that writes the log */
static void action_from_log(TSLPprob p, slp_loop &L) {
  if (slp_iterlog_entry *e = slp_loop_record(p, L.k)) L.lprec[(size_t)L.k].action = (uint32_t)e->action;
}

static void set_letters(slp_loop &L, const char *l) {
  strncpy(L.choice.letters, l, sizeof L.choice.letters - 1);
  L.choice.letters[sizeof L.choice.letters - 1] = 0;
}

int slp_loop_choose_algorithm(TSLPprob p, slp_loop *L) {
  records_from_log(p, *L);
  set_letters(*L, L->lpletters.c_str());
  L->choice.barrier_like = L->barrierlike;
  L->choice.start_state = L->was_fresh_state ? 0u : 0x4000u;
  L->choice.presolve_saved = L->c8011;
  int rc = slp_lpsolve_choose_algorithm(p, &L->choice, L->lprec.data(), L->k);
  L->lpletters = L->choice.letters;
  record_to_log(p, *L);
  return rc;
}

/* The status word of a try starts at 0; owners that record a bit in
 * TSLP_STATUS meanwhile have it folded in. */
static void fold_status(TSLPprob p, slp_loop &L) { L.status |= (unsigned)slp_ia(p, SV_STATUS); }

/* Step 3: a step-bound row that is not basic makes its delta column
 * nonbasic at its lower bound and the row basic. */
static int reset_step_bound_basis(TSLPprob p, slp_loop &L) {
  TRNSprob o = opt_of(p);
  if (int rc = slp_counted_TRNSgetbasis(p, o, L.rstat.data() + 1, L.cstat.data() + 1)) return rc;
  bool debug = slp_debug(p), any = false;
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  int nr = (int)L.rstat.size() - 1, nc = (int)L.cstat.size() - 1;
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i) {
    int d = v[i].deltacol, r0 = v[i].iw1;
    if (d < 1 || d > nc || r0 < 1) continue;
    for (int r = r0; r <= r0 + 1 && r <= nr; ++r) {
      if (L.rstat[(size_t)r] == 1) continue;
      if (debug && !any) slp_ts_dprintf(p, "\nResetting basis for step bounds");
      any = true;
      L.cstat[(size_t)d] = 0;
      L.rstat[(size_t)r] = 1;
      if (debug) slp_ts_dprintf(p, "\n%s [%s]", slp_colname(p, d), slp_rowname(p, r));
    }
  }
  if (debug && any) slp_ts_dprintf(p, "\n");
  return slp_counted_TRNSloadbasis(p, o, L.rstat.data() + 1, L.cstat.data() + 1);
}

/* Whether the mixed-integer search of this solve (state bit 0x80000000,
 * set by the dispatcher for a "g" request and cleared otherwise) has an
 * integer solution: an incumbent of its tree, or solutions counted in
 * TSLP_MIPSOLS. What an earlier search left does not count. */
static bool integer_solution_found(TSLPprob p) {
  if (!((unsigned)slp_ia(p, TSLP_STATE) & 0x80000000u)) return false;
  return p->mip_incumbent_mark >= 0 || slp_ia(p, SV_MIPSOLS) > 0;
}

/* Step 6: the SLP time limit; true when the solve stops. */
static bool time_is_up(TSLPprob p, slp_loop &L) {
  if (slp_ia(p, TSLP_STATE) & 0x300) return false;
  int maxtime = slp_ic(p, SLP_LPK_MAXTIME);
  if (maxtime == 0) return false;
  double left = std::abs(maxtime) - (slp_now() - slp_solve_da(p, TSLP_CLOCKSTART) - slp_solve_da(p, SV_XTIME));
  /* a positive limit stops only once the mixed-integer search holds an
   * integer solution to return; a negative one always */
  if (!(left < 0 && (maxtime < 0 || integer_solution_found(p)))) return false;
  if (L.log == 0 && L.slplog >= 1) L.log = 1;
  L.status |= 0x200;
  slp_ia(p, TSLP_STOPSTATUS) = 1;
  if (TRNSprob s = slp_secondary_problem(p)) {
    slp_trns(p, TRNSsetintcontrol(s, 8018, 1));
    slp_trns(p, TRNSaddcbgloballog(s, slp_global_stop_callback, p, 0));
  }
  L.pen.action = PEN_ACT_NONE;
  return true;
}

/* Step 7: an interrupt of the problem or of the interrupt callback. */
static bool interrupted(TSLPprob p, slp_loop &L) {
  int code = slp_ia(p, TSLP_INTERRUPT);
  if (!code) code = slp_solve_callback(p, 18);
  if (!code) return false;
  slp_report_info(p, 12140, code);
  L.pen.action = PEN_ACT_NONE;
  L.no_resume = true;
  return true;
}

/* Step 10: one solve with the loop's flags; the letters the solve changed
 * in its flags (barrier switched off) stay. */
static int solve_once(TSLPprob p, slp_loop &L, const char *flags) {
  std::vector<char> f(flags, flags + strlen(flags) + 1);
  slp_iterlog_entry *e = slp_loop_record(p, L.k);
  uint32_t action = e ? (uint32_t)e->action : 0;
  int r = slp_solve_linearization(p, opt_of(p), f.data(), L.algorithm, &action, L.rstat.data(),
                                  L.cstat.data());
  if (e) e->action = (int32_t)action;
  if (flags == L.flags.c_str() && f.size() > L.other.size()) set_letters(L, f.data() + L.other.size());
  return r;
}

/* Step 11: integer delta variables moved onto their grids, solved again. */
static int integer_deltas(TSLPprob p, slp_loop &L, int *r) {
  if (!slp_ia(p, SV_INTEGERDELTAS)) return 0;
  if (int rc = slp_getsol(p)) return rc;
  for (unsigned i = 1; i <= p->dims[D_VARS].used; ++i)
    if (int rc = slp_grid_snap_variable(p, (int)i, 1)) return rc;
  slp_ia(p, TSLP_STATE) &= ~0x800000;
  L.flags = L.other + L.choice.letters;
  *r = solve_once(p, L, L.flags.c_str());
  return *r;
}

/* Step 13: the try's outcome into record k. */
static int record_outcome(TSLPprob p, slp_loop &L) {
  if (L.timeprint) {
    time_t now = time(nullptr);
    char buf[64];
    strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y", localtime(&now));
    ts_printf(p, "1%s", buf);
  }
  action_from_log(p, L);
  int rc = slp_lpsolve_record_status(p, opt_of(p), &L.choice, L.lprec.data(), L.k);
  record_to_log(p, L);
  return rc;
}

/* The history of earlier records, as the penalty steps read it. */
static int hist_flags(void *d, int k) {
  slp_iterlog_entry *e = slp_loop_record((TSLPprob)d, k);
  return e ? e->action : 0;
}
static int hist_status(void *d, int k) {
  slp_iterlog_entry *e = slp_loop_record((TSLPprob)d, k);
  return e ? e->lpstatus : 1;
}
slp_pen_history slp_loop_history(TSLPprob p) {
  slp_pen_history h;
  h.data = p, h.action_flags = hist_flags, h.lp_status = hist_status;
  return h;
}

/* What the retry loop does after the penalty steps handled a linearization.
 * An iteration ended by a repair reads the relaxed solution back; one ended
 * by forcing step bounds does not: an unbounded LP has no solution, and its
 * last iterate (deltas at whatever the simplex left them) would move the
 * point and inflate the step bounds estimated from the deltas. The next
 * iteration then linearizes at the same point, now with step bounds. */
static int after_penalty_step(TSLPprob p, slp_loop &L, int next, bool *retry,
                              bool read_solution) {
  *retry = false;
  fold_status(p, L);
  if (next == PEN_INF_RETRY) return *retry = true, SLP_STAGE_GO;
  if (next == PEN_INF_STOP) return SLP_STAGE_END;
  if (next == PEN_INF_END_ITERATION) {
    if (read_solution && (L.result = slp_getsol(p))) return SLP_STAGE_EXIT;
    return SLP_STAGE_NEXT;
  }
  return SLP_STAGE_GO;
}

int slp_loop_solve_with_retries(TSLPprob p, slp_loop *Lp) {
  slp_loop &L = *Lp;
  TRNSprob o = opt_of(p);
  slp_iterlog_entry *e = slp_loop_record(p, L.k);
  if (L.lprec.size() <= (size_t)L.k) records_from_log(p, L);
  slp_lp_retry st{};
  st.choice = &L.choice, st.records = L.lprec.data(), st.k = L.k;
  st.qelems_at_start = L.qelems;
  st.report_iis = slp_iis_of_linearization;
  slp_term_attempt_start(L.term);
  bool first_try = true;
  for (;;) {
    ++st.t;
  step1:
    L.flags = L.other + L.choice.letters;
    if (slp_debug(p)) slp_ts_dprintf(p, "\nIter RetryOpt[%d] %s", st.t, L.flags.c_str());
    L.status = 0;
    slp_ia(p, SV_STATUS) = 0;
    st.status_word = 0;
    if ((L.result = slp_penalty_write_costs(p, L.pen, L.k))) return SLP_STAGE_EXIT;
    if (L.k >= 2 && L.aug100)
      if ((L.result = reset_step_bound_basis(p, L))) return SLP_STAGE_EXIT;
  step4:
    slp_counted_TRNSsetintcontrol(p, o, SV_O_KEEPBASIS, L.choice.barrier ? 0 : 1);
    if (slp_lpsolve_rescale_due(p, &L.choice, L.k))
      if ((L.result = slp_counted_TRNSscale(p, o))) return SLP_STAGE_EXIT;
    if (time_is_up(p, L)) return SLP_STAGE_END;
    if (interrupted(p, L)) return SLP_STAGE_END;
    if ((L.result = slp_lpsolve_choice_letter(p, o, &L.choice, L.k, first_try, L.choice_text,
                                              (int)sizeof L.choice_text)))
      return SLP_STAGE_EXIT;
    first_try = false;
    L.flags = L.other + L.choice.letters;
    slp_solve_route.save_iteration(p, 0);
    int r = solve_once(p, L, L.flags.c_str());
    if (int rc = integer_deltas(p, L, &r)) return L.result = rc, SLP_STAGE_EXIT;
    if ((L.result = slp_solve_route.report_iteration(p, 0, 1, 0, 1))) return SLP_STAGE_EXIT;
  step13:
    if ((L.result = record_outcome(p, L))) return SLP_STAGE_EXIT;
    st.full_flags = L.flags.c_str();
    st.records = L.lprec.data();
    int v = slp_lpsolve_retry_decision(p, o, &st, &r);
    record_to_log(p, L);
    L.status |= st.status_word;
    fold_status(p, L);
    switch (v) {
      case SLP_RETRY_LEAVE:
        return SLP_STAGE_GO;
      case SLP_RETRY_RESOLVE_4:
        L.flags = L.other + L.choice.letters;
        goto step4;
      case SLP_RETRY_RESOLVE_1:
        goto step1;
      case SLP_RETRY_NEXT:
        continue;
      case SLP_RETRY_CROSSOVER: {
        slp_solve_route.save_iteration(p, 0);
        r = solve_once(p, L, "lp");
        if (r) return L.result = r, SLP_STAGE_EXIT;
        if ((L.result = slp_solve_route.report_iteration(p, 0, 1, 0, 1))) return SLP_STAGE_EXIT;
        goto step13;
      }
      case SLP_RETRY_INFEASIBLE: {
        int next = 0, flags = e ? e->action : 0;
        /* the IIS report was made by the retry decision */
        int analyze = slp_ic(p, SLP_LPK_ANALYZE);
        slp_ic(p, SLP_LPK_ANALYZE) = analyze & ~0x10;
        int rc = slp_linearization_infeasible(p, L.k, slp_loop_history(p), &flags, &next);
        slp_ic(p, SLP_LPK_ANALYZE) = analyze;
        if (e) e->action = flags;
        if (rc) return L.result = rc, SLP_STAGE_EXIT;
        bool retry = false;
        int w = after_penalty_step(p, L, next, &retry, true);
        if (!retry) return w;
        continue;
      }
      case SLP_RETRY_UNBOUNDED: {
        int next = 0, flags = e ? e->action : 0;
        char letters[sizeof L.choice.letters];
        memcpy(letters, L.choice.letters, sizeof letters);
        int rc = slp_linearization_unbounded(p, L.pen, L.k, e ? e->lpstatus : 5, letters, &flags,
                                             &next);
        set_letters(L, letters);
        if (e) e->action = flags;
        if (rc) return L.result = rc, SLP_STAGE_EXIT;
        bool retry = false;
        int w = after_penalty_step(p, L, next, &retry, false);
        if (!retry) return w;
        continue;
      }
      default:
        /* an optimizer failure, or the unfinished limit (status word in
         * TSLP_STATUS, no final report) */
        L.result = r >= 63 && r <= 66 ? 0 : r;
        L.no_resume = true;
        return SLP_STAGE_EXIT;
    }
  }
}
