/* solve_passes.cpp: the passes of the main loop and its common ending.
 * The LP solution of iteration k is accepted at the start of pass k+1:
 * the pass first line-searches and cascades the previous solution, then
 * writes the next linearization at the accepted point, applies the
 * penalty action, solves (with retries), and hands the rest of the
 * iteration to the stages that own it. Every way out of the loop after
 * the problem check ends in slp_loop_common_ending. */
#include "solve.h"
#include "coef.h"
#include "validate.h"

#include <cmath>
#include <ctime>

static TRNSprob opt_of(TSLPprob p) { return (TRNSprob)p->trns; }
static bool node_problem(TSLPprob p) { return slp_ia(p, TSLP_STATE) & 0x100; }

static slp_iterlog_entry *iterlog(TSLPprob p) { return slp_items<slp_iterlog_entry>(p, A_ITERLOG); }

/* The iteration stopped by a callback answer: message, status word. */
static int callback_stop(TSLPprob p, slp_loop &L, int answer, bool stop9) {
  slp_report(p, 12034, answer);
  L.status |= 0x400;
  if (stop9) slp_ia(p, TSLP_STOPSTATUS) = 9;
  return SLP_STAGE_END;
}

/* The deterministic timers the iteration charges: the node's optimizer
 * problem in the mixed-integer search, the task queue of a multistart
 * job. Each advances by the last linear solve's iterations, at least 1. */
static int advance_timers(TSLPprob p, TRNSprob o) {
  if (!p->node_timer_problem && !p->work_timer) return 0;
  int iterations = 0;
  if (int rc = slp_counted_TRNSgetintattrib(p, o, 1009, &iterations)) return rc;
  double work = iterations < 1 ? 1.0 : (double)iterations;
  if (p->node_timer_problem)
    if (int rc = slp_trns(p, TRNSadvancedetimer((TRNSprob)p->node_timer_problem, work))) return rc;
  if (p->work_timer)
    if (int rc = slp_trns(p, TRNS_dpq_advancetimer((TRNSdpq)p->work_timer, work))) return rc;
  return 0;
}

/* Phase 1: the start of iteration k. */
static int start_iteration(TSLPprob p, slp_loop &L) {
  TRNSprob o = opt_of(p);
  if (L.k > L.K) return SLP_STAGE_END;
  slp_ia(p, TSLP_STATE) &= ~0x800000;
  if (slp_ia(p, SV_INTEGERDELTAS)) {
    slp_var *v = slp_items<slp_var>(p, A_VARS);
    for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i) slp_grid_snap_variable(p, (int)i, -1);
  }
  if ((L.result = advance_timers(p, o))) return SLP_STAGE_EXIT;
  L.prev_objective = slp_dc(p, TSLP_OBJVAL);
  if (L.k >= 2) {
    double t = slp_now() - slp_solve_da(p, TSLP_CLOCKSTART) - slp_solve_da(p, SV_XTIME);
    slp_dc(p, TSLP_OPTTIME) = t;
    if (iterlog(p) && p->dims[SV_D_ITERLOG].used >= (unsigned)(L.k - 1)) iterlog(p)[L.k - 1].time = t;
    unsigned period = (unsigned)slp_ic(p, SV_SLPLOG);
    /* the lines of iterations 1, 1 + period, 1 + 2 period, ...; a period
     * of 0 prints every line */
    if (slp_ic(p, TSLP_LOG) == 0 && (period == 0 || (unsigned)(L.k - 2) % period == 0) &&
        !node_problem(p) && iterlog(p))
      slp_solve_route.iterlog_line(p, iterlog(p), L.k - 1);
  }
  slp_dc(p, TSLP_ERRORCOSTS) = 0;
  slp_ia(p, SV_ECFCOUNT) = 1;
  if (L.display) {
    double v = 0;
    slp_evaluate_formula(p, slp_formula_start(p, L.display), &v);
  }
  slp_counted_TRNSsetintcontrol(p, o, SV_O_MAXTIME, L.c8020);
  if (L.log >= 1) {
    ts_printf(p, "1");
    slp_report_info(p, 12067, L.k, (int)(slp_now() - L.wall));
  }
  unsigned need = (unsigned)L.k;
  if (p->dims[SV_D_ITERLOG].capacity <= need) {
    if ((L.result = slp_grow_to(p, SV_D_ITERLOG, (need / 10 + 1) * 10 + 1))) return SLP_STAGE_EXIT;
  }
  p->dims[SV_D_ITERLOG].used = need;
  slp_ia(p, SV_ITER) = L.k;
  slp_iterlog_entry &e = iterlog(p)[L.k];
  e = slp_iterlog_entry{};
  e.validA = e.validR = e.kkt = -1.0;
  e.time = -1.0;
  if (int answer = slp_solve_callback(p, SV_CB_ITERSTART)) return callback_stop(p, L, answer, false);
  return SLP_STAGE_GO;
}

/* Tightening the objective column's bound by a feasible point: a
 * maximisation that has reached v needs no point below v, so a lower
 * bound under v rises to v; a minimisation's upper bound above v falls
 * to v. The bounds only ever narrow. */
int slp_objective_bound_tightening(TSLPprob p) {
  const slp_solve_trees &t = slp_solve_tree;
  int col = slp_ia(p, TSLP_OBJTRANSFERCOL);
  if (!(slp_ic(p, SV_PRESOLVEOPS) & 0x8) || !t.has_trees(p) || slp_ia(p, TSLP_OBJTRANSFERROW) <= 0 ||
      !t.has_node(p, col) || slp_solve_da(p, TSLP_CURRENTERRORCOST) >= 1e-6)
    return 0;
  slp_solve_route.ecf_check(p);
  double suminf = 1e20, relsuminf = 0, f1 = 0, f2 = 0, v = 0;
  if (slp_ia(p, SV_ECFCOUNT) == 0)
    if (int rc = t.merit(p, &suminf, &relsuminf, &f1, &f2, &v)) return rc;
  if (!(suminf < 1e-5)) return 0;
  double lo = 0, up = 0;
  t.node_bounds(p, col, &lo, &up);
  bool changed = false;
  if (slp_dc(p, TSLP_OBJSENSE) < 0) {
    if (v > lo + 1e-6) lo = v, changed = true;
  } else if (v < up - 1e-6) {
    up = v, changed = true;
  }
  if (!changed) return 0;
  t.set_node_bounds(p, col, lo, up);
  int infeasible = 0;
  if (int rc = t.reduce_from(p, col, slp_ic(p, TSLP_LOG) >= 4, &infeasible)) return rc;
  if (infeasible) ts_printf(p, "4Bound Tightening finds problem infeasible");
  t.clamp_columns(p);
  return 0;
}

static void line_search(TSLPprob p, slp_loop &L) {
  ts_printf(p, "1");
  ts_printf(p, "1Line search");
  ts_printf(p, "1 Step           Lambda       NetObj        SumInf    RelSumInf");
  double suminf = 0, rel = 0, net = 0;
  slp_solve_route.ls_evaluate_point(p, L.ls_base.data(), &suminf, &rel, nullptr, nullptr, &net);
  char a[40], b[40], c[40];
  slpf::slp_format_width12(net, a, sizeof a, 12);
  slpf::slp_format_width12(suminf, b, sizeof b, 12);
  slpf::slp_format_width12(rel, c, sizeof c, 12);
  ts_printf(p, "1Base           .000000  %s  %s  %s", a, b, c);
  slp_solve_route.ls_run(p, L.ls_base.data(), &iterlog(p)[L.k]);
  slp_solve_route.report_iteration(p, 0, 3, 0, 1);
}

/* The column values, from entry 1. */
static void keep_point(TSLPprob p, std::vector<double> &x) {
  int n = slp_ncols(p);
  x.assign((size_t)n + 1, 0.0);
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  for (int j = 1; c && j <= n && (unsigned)j <= p->dims[D_COLS].used; ++j) x[(size_t)j] = c[j].value;
}

static bool line_search_on(TSLPprob p) {
  return slp_ic(p, SV_LSPATTERNLIMIT) >= 1 || slp_ic(p, SV_LSITERLIMIT) >= 1;
}

/* Phase 2: the previous iteration's solution. */
static int use_previous_solution(TSLPprob p, slp_loop &L) {
  if (slp_ia(p, SV_HAVESOLUTION)) {
    if ((L.result = slp_objective_bound_tightening(p))) return SLP_STAGE_EXIT;
    int zl = slp_ic(p, SV_LSZEROLIMIT);
    if (L.k >= slp_ic(p, SV_LSSTART) && line_search_on(p) && (zl < 1 || zl > slp_ia(p, SV_LSSTUCK)))
      line_search(p, L);
    if (slp_ic(p, SV_CASCADE)) {
      if ((L.result = slp_solve_route.cascade(p))) return SLP_STAGE_EXIT;
      slp_solve_route.report_iteration(p, 0, 2, 0, 1);
    }
  }
  if (line_search_on(p)) keep_point(p, L.ls_base);
  return SLP_STAGE_GO;
}

/* After the step bounds of iteration k are updated: the valley step from
 * the point linearized at iteration k - 1, then the point to be linearized
 * now becomes the last one kept. A point that moved is cascaded again and
 * is the next line search's base. */
static int valley_stage(TSLPprob p, void *ctx) {
  slp_loop &L = *static_cast<slp_loop *>(ctx);
  int moved = 0;
  if (!L.valley_before.empty() && L.valley_before.size() == (size_t)slp_ncols(p) + 1)
    if (int rc = slp_solve_route.valley_step(p, L.valley_before.data(), &moved)) return rc;
  if (moved) {
    if (slp_ic(p, SV_CASCADE))
      if (int rc = slp_solve_route.cascade(p)) return rc;
    if (line_search_on(p)) keep_point(p, L.ls_base);
  }
  L.valley_before.swap(L.valley_last);
  keep_point(p, L.valley_last);
  return 0;
}

static void print_time(TSLPprob p) {
  time_t now = time(nullptr);
  char buf[64];
  strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y", localtime(&now));
  ts_printf(p, "1%s", buf);
}

/* Phase 3, step 5: the delayed update rows count down. */
static int delayed_updates(TSLPprob p, slp_loop &L) {
  if (!L.countdown) return 0;
  int c = L.countdown;
  L.countdown = (slp_ia(p, TSLP_STATE) & (0x100 | 0x4000)) ? 0 : c - 1;
  if (L.passed == 1 && L.countdown && c != 1)
    if (int rc = slp_write_delayed_updates(p, L, -slp_dc(p, SV_UPDATESCALE) * slp_dc(p, SV_DELTASCALE)))
      return rc;
  ++L.passed;
  if (L.countdown == 0 && !L.du_rows.empty()) {
    if (int rc = slp_write_delayed_updates(p, L, -slp_dc(p, SV_DELTASCALE))) return rc;
    L.du_rows.clear();
    L.du_cols.clear();
    L.du_values.clear();
  }
  return 0;
}

/* Phase 3: before the linearization is solved. */
static int before_solve(TSLPprob p, slp_loop &L) {
  TRNSprob o = opt_of(p);
  slp_ia(p, SV_HAVESOLUTION) = 0;
  if (L.timeprint) print_time(p);
  if ((L.result = slp_solve_route.penalty_apply(p, &L))) return SLP_STAGE_EXIT;
  if (L.k >= 2) {
    int keep = 0;
    slp_counted_TRNSgetintcontrol(p, o, SV_O_KEEPBASIS, &keep);
    if (L.k <= slp_ic(p, SV_BARLIMIT) || L.barrierlike) keep = 0;
    slp_counted_TRNSsetintcontrol(p, o, SV_O_KEEPBASIS, keep);
    if ((L.result = slp_iter_then(p, 0, valley_stage, &L))) return SLP_STAGE_EXIT;
  } else {
    keep_point(p, L.valley_last);
  }
  slp_counted_TRNSgetintcontrol(p, o, SV_O_PRESOLVE, &L.c8011);
  if ((L.result = delayed_updates(p, L))) return SLP_STAGE_EXIT;
  L.flags = L.other + L.lpletters;
  if ((L.result = slp_solve_route.choose_algorithm(p, &L))) return SLP_STAGE_EXIT;
  if (L.k >= 2 || (slp_ia(p, TSLP_STATE) & 0x44300)) slp_solve_route.ecf_check(p);
  return SLP_STAGE_GO;
}

/* Phase 5, step 9: the end of an iteration. */
static int end_iteration(TSLPprob p, slp_loop &L) {
  slp_ia(p, SV_HAVESOLUTION) = 1;
  if (int answer = slp_solve_callback(p, SV_CB_ITEREND)) return callback_stop(p, L, answer, true);
  if (int answer = slp_solve_callback(p, SV_CB_ITERSOL)) return callback_stop(p, L, answer, true);
  return SLP_STAGE_GO;
}

/* A stage's verdict: 0 go on; otherwise the verdict that ends the pass. */
static int pass(TSLPprob p, slp_loop &L) {
  int v = start_iteration(p, L);
  if (v == SLP_STAGE_GO) v = use_previous_solution(p, L);
  if (v == SLP_STAGE_GO) v = before_solve(p, L);
  if (v == SLP_STAGE_GO) {
    v = slp_solve_route.solve_with_retries(p, &L);
    if (v == SLP_STAGE_END) L.ended = true;
  }
  if (v == SLP_STAGE_GO) {
    v = slp_solve_route.after_solve(p, &L);
    if (v == SLP_STAGE_END) L.ended = true;
  }
  if (v == SLP_STAGE_GO || v == SLP_STAGE_NEXT) v = end_iteration(p, L);
  return v;
}

int slp_loop_iterations(TSLPprob p, slp_loop &L) {
  for (;;) {
    int v = pass(p, L);
    if (v == SLP_STAGE_EXIT) return SLP_STAGE_EXIT;
    if (v == SLP_STAGE_RESTART) {
      slp_loop_restart_point(p, L);
      continue;
    }
    if (v == SLP_STAGE_GO && L.k < L.K) {
      ++L.k;
      continue;
    }
    /* a callback answer ends the solve through the final processing */
    if (v == SLP_STAGE_END && (L.status & 0x400)) {
      L.result = slp_solve_route.final_processing(p, &L);
      return SLP_STAGE_EXIT;
    }
    /* the iteration limit or a termination test: the post-termination
     * processing may resume the iterations after the end-of-iteration
     * steps */
    for (;;) {
      int w = slp_solve_route.end_of_loop(p, &L);
      if (w != SLP_STAGE_RESTART) return SLP_STAGE_EXIT;
      L.ended = false;
      if (end_iteration(p, L) == SLP_STAGE_END) {
        L.result = slp_solve_route.final_processing(p, &L);
        return SLP_STAGE_EXIT;
      }
      if (L.k < L.K) break;
    }
    ++L.k;
  }
}

int slp_loop_finish(TSLPprob p, slp_loop &L) {
  slp_solve_route.set_nlp_status(p);
  /* a transfer row the presolve moved into the objective gives its
   * column the value at the solution */
  if (int rc = slp_presolve_transfer_value(p)) return L.result = rc;
  if (slp_ic(p, SV_POSTSOLVE) && slp_ia(p, TSLP_NLPSTATUS) != 6) L.result = slp_solve_route.postsolve(p);
  return L.result;
}

void slp_loop_common_ending(TSLPprob p, slp_loop &L) {
  TRNSprob o = opt_of(p);
  if ((slp_ic(p, SV_PRESOLVEOPS) & 0x8) && p->etrn && !node_problem(p)) slp_free_graph(p);
  L.rstat.clear();
  L.cstat.clear();
  L.du_rows.clear();
  L.du_cols.clear();
  L.du_values.clear();
  L.ls_base.clear();
  if (L.have8052) {
    slp_counted_TRNSsetintcontrol(p, o, SV_O_REFACTOR, L.c8052);
    if (L.c8052 == 0) slp_trns(p, TRNSsetdefaultcontrol(o, SV_O_REFACTOR));
  }
  if (slp_ic(p, SV_ANALYZE) & 0x7)
    if (int rc = slp_solve_route.pool_report(p)) L.result = rc;
  for (int i = 0; i < L.nsaved; ++i) slp_restore_optintcontrol(p, o, &L.saved[i]);
  /* a solve that ends with an error vouches for no solution, whatever the
   * iterations had reached before it failed */
  int &nlp = slp_ia(p, TSLP_NLPSTATUS);
  if (L.result != 0 && (nlp == 1 || nlp == 2)) nlp = 6;
  if (L.bracket) slp_end_change(p);
  L.bracket = false;
  slp_profile_stop(p, 305, 1);
  if (slp_debug(p)) slp_ts_dprintf(p, "\nTSLPopt returning");
}

int slp_main_loop(TSLPprob p, const char *flags) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_profile_start(p, 305, 1);
  slp_loop L;
  int v = slp_loop_prepare(p, L, flags);
  if (v == SLP_PREP_GO) {
    slp_loop_iterations(p, L);
  } else if (v == SLP_PREP_FINISH) {
    slp_loop_finish(p, L);
  } else if (v == SLP_PREP_FINAL) {
    L.k = slp_ia(p, SV_ITER);
    L.from_preparation = true;
    slp_solve_route.end_of_loop(p, &L);
  } else if (v == SLP_PREP_FINAL_ONLY) {
    slp_ia(p, SV_STATUS) = (int)L.status;
  }
  slp_loop_common_ending(p, L);
  return L.result;
}
