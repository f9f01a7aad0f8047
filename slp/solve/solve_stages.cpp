/* solve_stages.cpp: the stages of the main loop that its owners' routines
 * make up: the reset and the prices of a fresh solve, the penalty action
 * chosen in the previous pass, the rest of an iteration after its solve
 * (infeasibility count, read-back, convergence, best solution, totals and
 * net objective, prices, termination tests), and the end of the
 * iterations (post-termination processing, the ending sequence). */
#include "solve.h"
#include "finish.h"

#include <cmath>

static TRNSprob opt_of(TSLPprob p) { return (TRNSprob)p->trns; }

int slp_loop_init_costs(TSLPprob p, slp_loop *) {
  if (int rc = slp_penalty_reset_solve(p)) return rc;
  return slp_penalty_init_costs(p);
}

int slp_loop_penalty_action(TSLPprob p, slp_loop *L) {
  slp_iterlog_entry *e = slp_loop_record(p, L->k);
  int flags = e ? e->action : 0;
  int rc = slp_penalty_apply(p, L->pen, &flags);
  if (e) e->action = flags;
  return rc;
}

static double record_objective(TSLPprob p, int k) {
  slp_iterlog_entry *e = slp_loop_record(p, k);
  return e ? e->objective : 0.0;
}

/* The termination tests see the loop's state as it is now. */
static void term_sync(slp_loop &L) {
  L.term.k = L.k;
  L.term.limit = L.K;
  L.term.print = L.log;
  L.term.word = L.status;
  L.term.growth = L.pen.growth;
  L.term.lastfactor = L.pen.last_factor;
  L.term.delayed = L.countdown;
  L.term.objective = record_objective;
}
static int term_back(slp_loop &L, int verdict) {
  L.status = L.term.word;
  L.log = L.term.print;
  if (L.term.rc) L.result = L.term.rc;
  return verdict;
}


/* The penalty totals, the net objective and the record's error figures. */
static int totals(TSLPprob p, slp_loop &L, slp_pen_totals &t) {
  slp_iterlog_entry *e = slp_loop_record(p, L.k);
  if (int rc = slp_iteration_totals(p, &t.E, &t.P, &t.maxerr, &t.maxdelta, &t.raise)) return rc;
  L.totals_done = true;
  double net = slp_penalty_net_objective(p, e ? e->objective : 0, t, L.prev_objective);
  if (e) {
    e->netobj = net;
    double cost = slp_solve_da(p, TSLP_CURRENTERRORCOST);
    e->errorsum = cost != 0 ? std::fabs(slp_solve_da(p, PEN_ERRORTOTAL)) / cost : 0;
    e->errorcost = slp_dc(p, TSLP_ERRORCOSTS);
  }
  return 0;
}

/* Steps 5 to 8 of phase 5; the WTOL continuation may ask to solve the
 * restored linearization again within the iteration. */
static int tests(TSLPprob p, slp_loop &L, bool *resolve) {
  *resolve = false;
  slp_iterlog_entry *e = slp_loop_record(p, L.k);
  slp_convergence_test(p);   /* its result is not the loop's */
  if (e) {
    e->unconverged = slp_ia(p, CV_UNCONVERGED);
    e->extended = slp_ia(p, CV_SBXCONVERGED);
  }
  if (int v = slp_best_in_iteration(p, &L)) return v;
  slp_pen_totals t;
  if ((L.result = totals(p, L, t))) return SLP_STAGE_EXIT;
  term_sync(L);
  if (slp_term_vtol(p, L.term) == SLP_TERM_END) return term_back(L, SLP_STAGE_END);
  int w = slp_term_wtol_continuation(p, L.term);
  term_back(L, 0);
  if (L.result) return SLP_STAGE_EXIT;
  if (w == SLP_TERM_RESOLVE) return *resolve = true, SLP_STAGE_GO;
  if (w == SLP_TERM_END) return SLP_STAGE_END;
  double evtol[2] = {slp_effective_tolerance(p, 12180), slp_effective_tolerance(p, 12181)};
  int flags = e ? e->action : 0;
  slp_ia(p, SV_STATUS) = (int)L.status;
  int rc = slp_penalty_decide(p, L.pen, t, L.k, e ? e->lpstatus : 1, e ? e->objective : 0,
                              e ? e->netobj : 0, evtol, L.log, &flags);
  L.status |= (unsigned)slp_ia(p, SV_STATUS);
  if (e) e->action = flags;
  if (rc) return L.result = rc, SLP_STAGE_EXIT;
  term_sync(L);
  if (w == SLP_TERM_NEXT) return term_back(L, slp_term_final(p, L.term, true) == SLP_TERM_END
                                                  ? SLP_STAGE_END : SLP_STAGE_GO);
  int changed = 0;
  slp_update_delayed_rows(p, &changed);
  if (changed) return SLP_STAGE_GO;
  int v = slp_term_convergence(p, L.term);
  term_back(L, 0);
  if (L.result) return SLP_STAGE_EXIT;
  return v == SLP_TERM_END ? SLP_STAGE_END : SLP_STAGE_GO;
}

int slp_loop_after_solve(TSLPprob p, slp_loop *Lp) {
  slp_loop &L = *Lp;
  for (;;) {
    slp_iterlog_entry *e = slp_loop_record(p, L.k);
    L.totals_done = false;
    int s = e ? e->lpstatus : 1;
    if (s != 1) {
      slp_pen_history h = slp_loop_history(p);
      int stop = 0;
      slp_ia(p, SV_STATUS) = (int)L.status;
      if ((L.result = slp_count_infeasible(p, L.k, s, h, &stop))) return SLP_STAGE_EXIT;
      L.status |= (unsigned)slp_ia(p, SV_STATUS);
      if (stop) return SLP_STAGE_END;
    }
    if (!(slp_ia(p, TSLP_STATE) & 0x800000))
      if ((L.result = slp_getsol(p))) return SLP_STAGE_EXIT;
    int taken = 0;
    if ((L.result = slp_mip_return(p, &L, &taken))) return SLP_STAGE_EXIT;
    if (!taken) {
      int n = slp_node_tests(p, &L);
      if (n != SLP_STAGE_GO) return n;
    }
    bool resolve = false;
    int v = tests(p, L, &resolve);
    if (!resolve) return v;
    /* the restored solution's linearization, solved again */
    int w = slp_solve_route.solve_with_retries(p, &L);
    if (w != SLP_STAGE_GO) return w;
  }
}

/* The ending of the iterations (end_sequence of the convergence folder)
 * with the loop's state; then the delayed update rows still waiting get
 * their coefficients. */
static int ending(TSLPprob p, slp_loop &L) {
  slp_end_state es;
  es.k = L.k;
  es.limit = L.K;
  es.print = L.log;
  es.from_preparation = L.from_preparation;
  es.word = L.status;
  es.iterstart = L.iter_start;
  es.iteration_total = &L.iteration_total;
  es.timelimit = L.nsaved == 8 ? &L.saved[7] : nullptr;
  es.algorithm = L.nsaved == 8 ? &L.saved[2] : nullptr;
  TRNSprob o = opt_of(p);
  if (L.algorithm & 0x400) {
    slp_var *v = slp_items<slp_var>(p, A_VARS);
    for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i) {
      if (!(v[i].flags & 0x1000000) || v[i].col <= 0) continue;
      v[i].flags &= ~0x1000000;
      int col = v[i].col - 1;
      char t = 'L';
      double zero = 0;
      if (int rc = slp_counted_TRNSchgbounds(p, o, 1, &col, &t, &zero)) return rc;
    }
    slp_solve_route.save_iteration(p, 0);
    L.flags = L.other + L.lpletters;
    std::vector<char> f(L.flags.begin(), L.flags.end());
    f.push_back(0);
    slp_iterlog_entry *e = slp_loop_record(p, L.k);
    uint32_t action = e ? (uint32_t)e->action : 0;
    slp_solve_linearization(p, o, f.data(), L.algorithm, &action, L.rstat.data(), L.cstat.data());
    if (e) e->action = (int32_t)action;
    if (int rc = slp_solve_route.report_iteration(p, 0, 1, 0, 1)) return rc;
  }
  int rc = slp_end_iterations(p, es);
  L.status = es.word;
  if (rc != SLP_ERR_CHECK) {
    /* after the slpend callback: the "Display" formula, the records' trace */
    if (L.display) {
      double v = 0;
      slp_evaluate_formula(p, slp_formula_start(p, L.display), &v);
    }
    static const char *names[] = {"UNKN", "OPTM", "INFE", "CUT ", "UNFD", "UNBD", "DCUT"};
    for (int j = 1; slp_debug(p) && j <= L.k; ++j)
      if (const slp_iterlog_entry *e = slp_loop_record(p, j))
        slp_ts_dprintf(p, "\n%4d %6d %6d %s %lf", j, e->lpiter, e->attr5001,
                       names[e->lpstatus >= 0 && e->lpstatus <= 6 ? e->lpstatus : 0], e->objective);
  }
  if (L.countdown && !L.du_rows.empty()) {
    if (int c = slp_write_delayed_updates(p, L, -slp_dc(p, SV_DELTASCALE))) return c;
    L.du_rows.clear();
  }
  return rc;
}

int slp_loop_end_of_loop(TSLPprob p, slp_loop *Lp) {
  slp_loop &L = *Lp;
  if (!L.ended && !L.from_preparation) {
    /* the iteration limit */
    term_sync(L);
    slp_term_iteration_limit(p, L.term, true);
    term_back(L, 0);
    L.no_resume = true;
  }
  if (!L.from_preparation) {
    int v = slp_best_post_termination(p, &L);
    if (v == SLP_STAGE_RESTART) return v;
    if (v == SLP_STAGE_EXIT) return v;
  }
  L.result = ending(p, L);
  return SLP_STAGE_GO;
}

int slp_loop_final_processing(TSLPprob p, slp_loop *L) {
  L->no_resume = true;
  L->result = ending(p, *L);
  return L->result;
}
