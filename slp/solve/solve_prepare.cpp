/* solve_prepare.cpp: the main loop up to its first iteration. It decides
 * whether the loop solves the problem at all (multistart, the presolve,
 * the optimizer directly for a problem without nonlinear structure,
 * Knitro or the grid heuristics may take it), makes sure the augmented
 * problem exists, saves the optimizer controls the loop changes and
 * allocates the loop's working arrays. Every way out after the problem
 * check runs the common ending (solve_passes.cpp). */
#include "solve.h"
#include "coef.h"
#include "trns_pool.h"

#include <cmath>
#include <cstring>

static TRNSprob opt_of(TSLPprob p) { return (TRNSprob)p->trns; }
static bool node_problem(TSLPprob p) { return slp_ia(p, TSLP_STATE) & 0x100; }

/* Flag 0x10 of the coefficients whose row is free (type "N"). */
static int mark_free_rows(TSLPprob p) {
  // Coefficient entries are 1-based, while the optimizer's rows are 0-based, hence the "- 1" in
  // each query. An entry with no row or no column is skipped and keeps its flag as it was.
  slp_coef *c = slp_coefs(p);
  for (int k = 1; k <= slp_ncoefs(p); ++k) {
    if (c[k].row <= 0 || c[k].col <= 0) continue;
    char t = 0;
    if (int rc = slp_counted_TRNSgetrowtype(p, opt_of(p), &t, c[k].row - 1, c[k].row - 1)) return rc;
    // The flag is cleared as well as set, so a row whose type has changed since an earlier solve
    // does not keep a stale mark.
    if (t == 'N') c[k].flags |= 0x10;
    else c[k].flags &= ~0x10;
  }
  return 0;
}

static int save_controls(TSLPprob p, slp_loop &L) {
  static const int ids[8] = {SV_O_PRESOLVE, SV_O_LPITERLIMIT, SV_O_DEFAULTALG, SV_O_OUTPUTLOG,
                             SV_O_KEEPBASIS, SV_O_8285, SV_O_8291, SV_O_MAXTIME};
  // start_iteration writes this value back to the optimizer at the start of each iteration, so it
  // is kept apart from the general list of saved controls.
  if (int rc = slp_counted_TRNSgetintcontrol(p, opt_of(p), SV_O_MAXTIME, &L.c8020)) return rc;
  for (int id : ids) {
    if (int rc = slp_save_optintcontrol(p, opt_of(p), id, &L.saved[L.nsaved])) return rc;
    // Counted only after a successful save: the common ending restores the first nsaved entries,
    // so a failure halfway leaves exactly the controls already saved to be put back.
    ++L.nsaved;
  }
  return 0;
}

/* Counts of delta types, printed unless the problem is a node problem. */
static void count_delta_types(TSLPprob p) {
  // Indexed by delta type 1 to 3; entry 0 stays unused and variables of other types are not
  // counted.
  int n[4] = {0, 0, 0, 0};
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i)
    if (v[i].deltatype >= 1 && v[i].deltatype <= 3) ++n[v[i].deltatype];
  slp_ia(p, SV_SEMICONTDELTAS) = n[1];
  // nonlinear_structure reads this count right after the call, and start_iteration snaps the
  // variables to their grid when it is nonzero.
  slp_ia(p, SV_INTEGERDELTAS) = n[2];
  slp_ia(p, SV_EXPLOREDELTAS) = n[3];
  if (node_problem(p)) return;
  if (n[2]) ts_printf(p, "1Integer delta variables: %i", n[2]);
  if (n[1]) ts_printf(p, "1Semicont delta variables: %i", n[1]);
  if (n[3]) ts_printf(p, "1Explore delta variables: %i", n[3]);
}

// Decides between direct_solve and the iterations. Structure means a used D_CMPL entry, a
// coefficient in a row that is not free, an already augmented problem or an integer delta
// variable. Coefficients that sit in free rows alone do not count.
static int nonlinear_structure(TSLPprob p, bool *has) {
  *has = p->dims[D_CMPL].used > 0;
  if (!*has) count_delta_types(p);
  slp_coef *c = slp_coefs(p);
  // The search stops at the first coefficient that settles the question, so the row type queries
  // end early for a typical nonlinear problem.
  for (int k = 1; !*has && k <= slp_ncoefs(p); ++k) {
    if (c[k].row <= 0 || c[k].col <= 0) continue;
    char t = 0;
    if (int rc = slp_counted_TRNSgetrowtype(p, opt_of(p), &t, c[k].row - 1, c[k].row - 1)) return rc;
    if (t != 'N') *has = true;
  }
  if (slp_ia(p, TSLP_STATE) & 0x1) *has = true;
  if (slp_ia(p, SV_INTEGERDELTAS)) *has = true;
  return 0;
}

/* The optimizer solves a convex problem without nonlinear structure. */
static int direct_solve(TSLPprob p, slp_loop &L, bool *done) {
  TRNSprob o = opt_of(p);
  *done = false;
  if (int rc = slp_counted_TRNSchgobjsense(p, o, slp_dc(p, TSLP_OBJSENSE) < 0 ? -1 : 1)) return rc;
  // A value of 0 means convexity is not yet known. The answer is kept as 1 (convex) or 2 (not
  // convex), so a later call with the value still set does not repeat the check.
  if (slp_ia(p, SV_CONVEX) == 0) {
    int answer = 0;
    if (int rc = slp_trns(p, TRNScheckproblemconvex(o, &answer))) return rc;
    slp_ia(p, SV_CONVEX) = (answer == 0 || answer == -1) ? 2 : 1;
  }
  // Returning 0 with done still false is not a failure: prepare_start then goes on to
  // prepare_loop, and the iterations take over the non-convex problem.
  if (slp_ia(p, SV_CONVEX) == 2) {
    slp_ia(p, SV_PROBLEMCLASS) = 3;
    ts_printf(p, "1Problem classification: non-convex quadratic problem");
    return 0;
  }
  *done = true;
  int q = 0, qc = 0, rows = 0, cols = 0;
  slp_counted_TRNSgetintattrib(p, o, SV_A_QELEMS, &q);
  slp_counted_TRNSgetintattrib(p, o, SV_A_QCELEMS, &qc);
  slp_ia(p, SV_PROBLEMCLASS) = (q || qc) ? 2 : 1;
  slp_saved_control c8251;
  if (int rc = slp_save_optintcontrol(p, o, SV_O_CHECKCONVEX, &c8251)) return rc;
  // Convexity has been settled above, so the optimizer's own check is switched off for this solve.
  // Both the error path and the normal path below restore the control.
  slp_counted_TRNSsetintcontrol(p, o, SV_O_CHECKCONVEX, 0);
  slp_ia(p, TSLP_SOLVERSELECTED) = 2;
  slp_solve_route.solver_banner(p);
  slp_solve_route.limit_time(p, o);
  int rc = 0;
  if (L.mip || (slp_ia(p, TSLP_STATE) & (int)0x80000000u)) {
    std::string f;
    for (char ch : L.flags)
      if (ch != 'l' && f.size() < 255) f += ch;
    // The attribute is 0 only while the mixed-integer solve runs. It returns to -1, the value
    // prepare_start gave it, before rc is looked at, so a failed solve resets it too.
    slp_counted_TRNSsetintattrib(p, o, SV_A_SLPCHANGED, 0);
    rc = slp_trns(p, TRNSmipoptimize(o, f.c_str()));
    slp_counted_TRNSsetintattrib(p, o, SV_A_SLPCHANGED, -1);
    if (!rc) rc = slp_coef_fetch_solution(p, 3);
    int v = 0;
    // The assignment inside the condition keeps the first error in rc, and later steps are skipped
    // once it is nonzero.
    if (!rc && !(rc = slp_counted_TRNSgetintattrib(p, o, SV_A_NODES, &v))) slp_ia(p, SV_MIPNODES) = v;
    if (!rc && !(rc = slp_counted_TRNSgetintattrib(p, o, SV_A_MIPSOLS, &v))) slp_ia(p, SV_MIPSOLS) = v;
  } else {
    rc = slp_trns(p, TRNSlpoptimize(o, L.flags.c_str()));
    int st = 0, presolve = 0;
    if (!rc) rc = slp_counted_TRNSgetintattrib(p, o, SV_A_LPSTATUS, &st);
    slp_counted_TRNSgetintattrib(p, o, 1001, &rows);
    slp_counted_TRNSgetintattrib(p, o, 1018, &cols);
    slp_counted_TRNSgetintcontrol(p, o, SV_O_PRESOLVE, &presolve);
    // A second try without presolve when the first did not end with status 1. It is made for
    // purely linear problems of any size, and for a quadratic objective only when small: 4000 rows
    // and 5000 columns give 9000, which is below 10000 and qualifies. With quadratic constraint
    // elements there is no second try.
    if (!rc && st != 1 && presolve && ((q == 0 && qc == 0) || (qc == 0 && rows + cols < 10000))) {
      slp_counted_TRNSsetintcontrol(p, o, SV_O_PRESOLVE, 0);
      rc = slp_trns(p, TRNSlpoptimize(o, "p"));
      slp_counted_TRNSsetintcontrol(p, o, SV_O_PRESOLVE, presolve);
    }
    if (!rc) rc = slp_coef_fetch_solution(p, 0);
  }
  if (rc) {
    slp_restore_optintcontrol(p, o, &c8251);
    return rc;
  }
  slp_ia(p, SV_STATUS) = 0;
  slp_ia(p, SV_KEEPBESTITER) = 0;
  rc = slp_trns(p, TRNSpostsolve(o));
  slp_restore_optintcontrol(p, o, &c8251);
  return rc;
}

// Separates the algorithm letters from the rest, because before_solve rebuilds L.flags as other +
// lpletters in each pass before choosing the algorithm. With "-bg", lpletters becomes "b", other
// becomes "g", the dash is dropped, and the rebuilt string is "gb".
static void split_flags(slp_loop &L, const char *flags) {
  L.lpletters.clear();
  L.other.clear();
  for (const char *c = flags ? flags : ""; *c; ++c) {
    if (strchr("BbDdPp", *c)) L.lpletters += *c;
    else if (*c != '-') L.other += *c;
  }
  // Reads the copy in L, so take_copies must have run before this.
  if (L.mipalgorithm & 0x200) L.other += 'g';
}

// Snapshots of controls for the loop's use. A control changed later, for instance in a callback,
// does not alter these fields. split_flags, raise_zero_bounds and slp_loop_restart_point depend on
// them being filled.
static void take_copies(TSLPprob p, slp_loop &L) {
  L.slplog = slp_ic(p, SV_SLPLOG);
  L.algorithm = slp_ic(p, SV_ALGORITHM);
  L.log = slp_ic(p, TSLP_LOG);
  L.minzerobound = slp_dc(p, SV_MINZEROBOUND);
  L.mipalgorithm = slp_ic(p, SV_MIPALGORITHM);
  L.timeprint = slp_ic(p, SV_TIMEPRINT);
  L.aug100 = slp_ic(p, SV_AUGMENTATION) & 0x100;
  L.objsense = slp_dc(p, TSLP_OBJSENSE);
  L.ifcontinue = slp_ic(p, TSLP_IFCONTINUE);
}

/* The variables' copies of their column bounds, from the optimizer. */
static int refresh_var_bounds(TSLPprob p) {
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i) {
    // Variables with the top flag bit set or without a column keep the bounds they hold.
    if ((unsigned)v[i].flags & 0x80000000u || v[i].col <= 0) continue;
    if (int rc = slp_counted_TRNSgetlb(p, opt_of(p), &v[i].work1, v[i].col - 1, v[i].col - 1)) return rc;
    if (int rc = slp_counted_TRNSgetub(p, opt_of(p), &v[i].work2, v[i].col - 1, v[i].col - 1)) return rc;
  }
  return 0;
}

// State bit 0x1 says the augmented problem already exists, so only the bound copies are refreshed.
// Otherwise the formula marks are reset, unless the Jacobian mode is 3, before the problem is
// constructed.
static int augmented_problem(TSLPprob p) {
  if (slp_ia(p, TSLP_STATE) & 0x1) return refresh_var_bounds(p);
  if (slp_ia(p, SV_JACOBIANMODE) != 3)
    if (int rc = slp_analytic_reset_formula_marks(p, 1, ~0u)) return rc;
  return slp_solve_route.construct(p);
}

static int allocate_work(TSLPprob p, slp_loop &L) {
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  for (unsigned j = 1; c && j <= p->dims[D_COLS].used; ++j) c[j].flags &= ~0x6;
  try {
    // One extra entry leaves room for 1-based indexing and keeps the arrays non-empty. The sizes
    // are those of the augmented problem, so this must follow augmented_problem.
    L.rstat.assign((size_t)slp_nrows(p) + 1, 0);
    L.cstat.assign((size_t)slp_ncols(p) + 1, 0);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
  return 0;
}

/* Raised zero lower bounds when the algorithm asks for them. */
static int raise_zero_bounds(TSLPprob p, slp_loop &L) {
  if (!(L.algorithm & 0x400)) return 0;
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i) {
    int col = v[i].col - 1;
    if (col < 0) continue;
    double lb = 0, ub = 0;
    if (int rc = slp_counted_TRNSgetlb(p, opt_of(p), &lb, col, col)) return rc;
    if (int rc = slp_counted_TRNSgetub(p, opt_of(p), &ub, col, col)) return rc;
    // Only a lower bound of exactly zero is raised, and only if the upper bound leaves room: with
    // a minimum of 0.01, a column with upper bound 0.005 is skipped, since its bounds would cross.
    if (lb != 0.0 || ub < L.minzerobound) continue;
    char t = 'L';
    if (int rc = slp_counted_TRNSchgbounds(p, opt_of(p), 1, &col, &t, &L.minzerobound)) return rc;
    // Marks the variable as one whose lower bound was changed here.
    v[i].flags |= 0x1000000;
  }
  return 0;
}

// Gives every collected delta coefficient the same value and writes them in one call. The stored
// rows and columns are already 0-based. An empty list is a success, so callers need not test for
// it.
int slp_write_delayed_updates(TSLPprob p, slp_loop &L, double value) {
  if (L.du_rows.empty()) return 0;
  for (double &x : L.du_values) x = value;
  return slp_coef_chgmcoef_tol(p, opt_of(p), (int)L.du_rows.size(), L.du_rows.data(),
                               L.du_cols.data(), L.du_values.data());
}

static int delayed_update_rows(TSLPprob p, slp_loop &L) {
  int D = slp_ic(p, SV_DELAYUPDATEROWS);
  L.delay = D;
  // The sign of the control selects the starting value and its magnitude the length of the delay.
  // Either of the state bits 0x300 turns the delay off.
  L.countdown = (slp_ia(p, TSLP_STATE) & 0x300) ? 0 : std::abs(D);
  if (!L.countdown) return 0;
  // A positive control starts the coefficients at the scaled-down or scaled-up value, a negative
  // one at zero; delayed_updates later writes -SV_DELTASCALE in both cases.
  double value = D > 0 ? -slp_dc(p, SV_UPDATESCALE) * slp_dc(p, SV_DELTASCALE) : 0.0;
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  try {
    // Without cascading no row is collected; the countdown still runs but its writes do nothing.
    for (unsigned i = 1; v && slp_ic(p, SV_CASCADE) && i <= p->dims[D_VARS].used; ++i) {
      if (v[i].updaterow <= 0 || v[i].drow <= 0 || (v[i].flags & 0x200000) || v[i].deltacol <= 0)
        continue;
      L.du_rows.push_back(v[i].updaterow - 1);
      L.du_cols.push_back(v[i].deltacol - 1);
      L.du_values.push_back(value);
    }
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
  if (int rc = slp_write_delayed_updates(p, L, value)) return rc;
  // delayed_updates decrements before the solve of each pass, including the first. A control of 3
  // gives 4 here, so the final value is written in the fourth counted pass, unless the state ends
  // the countdown sooner.
  ++L.countdown;
  return 0;
}

static int fresh_solve(TSLPprob p, slp_loop &L) {
  p->dims[SV_D_ITERLOG].used = 0;
  return slp_solve_route.penalty_init(p, &L);
}

/* The trees of the bound reduction for the objective bound tightening;
 * a node problem reduces the bounds on the trees it has. */
static int expression_trees(TSLPprob p) {
  int ops = slp_ic(p, SV_PRESOLVEOPS);
  if ((ops & 0x8) && !slp_has_graph_trees(p) && !node_problem(p))
    if (int rc = slp_build_graph_trees(p)) return rc;
  if ((ops & 0x10) && node_problem(p) && slp_has_graph_trees(p))
    return slp_graph_full_reduction(p, slp_ic(p, TSLP_LOG) >= 4);
  return 0;
}

/* The solution pool of a previous solve. */
static void destroy_pool(TSLPprob p) {
  // A reference to the stored handle, so clearing it below also clears the problem's copy and a
  // later call cannot destroy the same pool twice.
  void *&pool = p->ptrattr[TSLP_SOLUTIONPOOL - SLP_PA0];
  if (!pool) return;
  slp_trns(p, TRNS_msp_destroy((TRNSmsp)pool));
  pool = nullptr;
}

// Sets the next iteration k and the last one K from the iteration count. With limit 20, a count of
// 5 gives k = 6 and K = 20. A count of 20 gives k = 20 and K = 19, so start_iteration ends the
// loop at once. A limit of 0 acts as 1.
int slp_loop_restart_point(TSLPprob p, slp_loop &L) {
  unsigned limit = L.limit ? L.limit : 1;
  unsigned it = (unsigned)slp_ia(p, SV_ITER);
  if (it < limit) {
    L.k = (int)it + 1;
    L.K = (int)limit;
  } else {
    L.k = (int)it;
    L.K = (int)limit - 1;
  }
  // A continued solve shortens the delay by the iterations already done: a countdown of 4 at k = 3
  // becomes 2. It never drops below 1, so the final coefficients still get written.
  if (L.ifcontinue && L.countdown) L.countdown = L.k < L.countdown ? L.countdown - L.k + 1 : 1;
  if (L.k == 1 || !L.ifcontinue) {
    slp_ia(p, SV_HAVESOLUTION) = 0;
    destroy_pool(p);
    slp_ia(p, SV_KEEPBESTITER) = 0;
    slp_solve_da(p, SV_KEEPBESTSUMINF) = 1e20;
    slp_solve_da(p, SV_KEEPBESTRELSUMINF) = 1e20;
    // The worst possible objective for the given sense, +1e20 when minimising and -1e20 when
    // maximising, so that real points compare as better.
    slp_solve_da(p, SV_KEEPBESTNETOBJ) = slp_dc(p, TSLP_OBJSENSE) * 1e20;
    slp_ia(p, SV_LSSTUCK) = 0;
  }
  L.was_fresh_state = !(slp_ia(p, TSLP_STATE) & 0x4000);
  return 0;
}

/* The formula of the first item of the "Display" array, 0 when none. */
static int display_formula(TSLPprob p) {
  int xv = 0;
  if (TSLPgetindex(p, 4, "Display", &xv) || xv <= 0) return 0;
  slp_xv *a = slp_items<slp_xv>(p, A_XV);
  slp_xvitem *it = slp_items<slp_xvitem>(p, A_XVITEM);
  // Both indices are checked against the used counts before the 1-based arrays are read.
  // start_iteration skips the evaluation when the result is 0.
  if (!a || !it || (unsigned)xv > p->dims[D_XV].used) return 0;
  int first = a[xv].first;
  return first > 0 && (unsigned)first <= p->dims[D_XVITEM].used ? it[first].formula : 0;
}

int slp_solve_callback(TSLPprob p, int slot) {
  TSLPcbvoid f = (TSLPcbvoid)p->cb[slot].fn;
  // An unset callback answers 0, which callers take as "go on"; a nonzero answer stops the solve.
  return f ? f(p, p->cb[slot].data) : 0;
}

/* Steps up to the presolve. Answers a SLP_PREP_... verdict. */
static int prepare_start(TSLPprob p, slp_loop &L, const char *flags) {
  TRNSprob o = opt_of(p);
  if ((L.result = mark_free_rows(p))) return SLP_PREP_EXIT;
  if (p->etrn) slp_free_graph(p);   /* built again from the current problem on first use */
  if ((L.result = save_controls(p, L))) return SLP_PREP_EXIT;
  slp_sync_dimensions(p);
  slp_begin_change(p);
  // Tells the common ending that slp_end_change is owed, since an error before this point must not
  // close a change that was never opened.
  L.bracket = true;
  if ((L.result = slp_counted_TRNSgetintcontrol(p, o, SV_O_REFACTOR, &L.c8052))) return SLP_PREP_EXIT;
  L.have8052 = true;
  if ((L.result = slp_counted_TRNSsetintattrib(p, o, SV_A_SLPCHANGED, -1))) return SLP_PREP_EXIT;
  // Zero means the time before the optimization has not been recorded yet; start_iteration
  // subtracts it from the elapsed time.
  if (slp_solve_da(p, SV_XTIME) == 0) {
    slp_solve_da(p, SV_XTIME) = slp_now() - slp_solve_da(p, TSLP_CLOCKSTART);
    slp_solve_da(p, SV_LPTIME) = 0;
    slp_solve_da(p, SV_ITERTIME) = 0;
  }
  L.wall = slp_now();
  L.flags = flags ? flags : "";
  L.mip = L.flags.find_first_of("Gg") != std::string::npos;
  // The status starts at 6 and is also the "undecided" answer after the presolve below: 2
  // finishes, 6 continues, and other values exit.
  slp_ia(p, TSLP_NLPSTATUS) = 6;
  slp_ia(p, SV_TOTALEVALERRORS) = 0;
  if (slp_ic(p, SV_MULTISTART) && slp_solve_route.ms_job_count(p) > 0) {
    L.result = slp_solve_route.ms_run(p);
    return SLP_PREP_EXIT;
  }
  bool has_nl = p->dims[D_COEF].used > 0 || p->dims[D_CMPL].used > 0;
  // The presolve is left out for a continued solve, for a node problem, and for a problem with no
  // used coefficients or D_CMPL entries that is already known to be convex.
  if (!slp_ic(p, TSLP_IFCONTINUE) && !node_problem(p) && (has_nl || slp_ia(p, SV_CONVEX) != 1)) {
    if ((L.result = slp_solve_route.presolve(p))) return SLP_PREP_EXIT;
    int nlp = slp_ia(p, TSLP_NLPSTATUS);
    if (nlp == 2) return SLP_PREP_FINISH;
    if (nlp != 6) return SLP_PREP_EXIT;
  }
  bool structure = false;
  if ((L.result = nonlinear_structure(p, &structure))) return SLP_PREP_EXIT;
  if (!structure) {
    bool done = false;
    if ((L.result = direct_solve(p, L, &done))) return SLP_PREP_EXIT;
    if (done) return SLP_PREP_FINISH;
  }
  return SLP_PREP_GO;
}

/* Steps from the classification to the restart point. */
static int prepare_loop(TSLPprob p, slp_loop &L) {
  TRNSprob o = opt_of(p);
  if (!slp_ic(p, TSLP_IFCONTINUE)) {
    // -1 stands for a solver not yet chosen; a choice made earlier is kept and no classification
    // is run.
    if (slp_ia(p, TSLP_SOLVERSELECTED) == -1) {
      slp_ia(p, TSLP_SOLVERSELECTED) = slp_ic(p, TSLP_SOLVER);
      slp_solve_route.classify(p);
    }
    if ((L.result = slp_solve_route.construct_analyse(p, 0))) return SLP_PREP_EXIT;
    slp_ia(p, SV_VTARGET_R) = slp_ia(p, SV_VTARGET_K) = 0;
    slp_ia(p, SV_BARSTALLING) = slp_ia(p, SV_BARSTALLINGCOUNT) = 0;
  }
  take_copies(p, L);
  if ((L.result = slp_counted_TRNSgetprobname(p, o, &L.secname))) return SLP_PREP_EXIT;
  L.secname += "_SLPG";
  slp_counted_TRNSsetintcontrol(p, o, SV_O_REFACTOR, 2);
  int q = 0, alg = 0;
  slp_counted_TRNSgetintattrib(p, o, SV_A_QELEMS, &q);
  slp_counted_TRNSgetintcontrol(p, o, SV_O_DEFAULTALG, &alg);
  L.qelems = q;
  // Read before the node problem's default algorithm is installed on the next line, so the test
  // sees the earlier setting. When true, before_solve turns off keeping the basis from iteration 2
  // on.
  L.barrierlike = L.flags.find_first_of("Bb") != std::string::npos || q != 0 || alg == 4;
  if (node_problem(p)) slp_counted_TRNSsetintcontrol(p, o, SV_O_DEFAULTALG, slp_ic(p, SV_MIPDEFAULTALG));
  slp_counted_TRNSsetintcontrol(p, o, SV_O_8285, 1);
  slp_counted_TRNSsetintcontrol(p, o, SV_O_8291, 0);
  L.limit = (unsigned)slp_ic(p, SV_ITERLIMIT);
  if (slp_ic(p, SV_HEURSTRATEGY)) {
    if ((L.result = slp_solve_route.grid_heuristics(p, L.flags.c_str()))) return SLP_PREP_EXIT;
    int nlp = slp_ia(p, TSLP_NLPSTATUS);
    // The heuristics already supplied a result, so the iterations are skipped; slp_main_loop takes
    // k from the iteration count and runs the end-of-loop processing.
    if (nlp == 1 || nlp == 2) return SLP_PREP_FINAL;
  }
  if (slp_ia(p, TSLP_SOLVERSELECTED) == 1) {
    L.result = slp_solve_route.knitro_solve(p, L.mip);
    return SLP_PREP_FINISH;
  }
  slp_ia(p, TSLP_SOLVERSELECTED) = 0;
  if (!node_problem(p)) slp_solve_route.solver_banner(p);
  split_flags(L, L.flags.c_str());
  if (node_problem(p) && !(slp_ia(p, TSLP_STATE) & 0x400) && (L.mipalgorithm & 0x40)) {
    unsigned m = (unsigned)slp_ic(p, SV_MIPITERLIMIT);
    // The node limit can only tighten: 1000 and 20 give 20, while 10 and 20 leave 10.
    if (m < L.limit) L.limit = m;
  }
  if (int answer = slp_solve_callback(p, SV_CB_SLPSTART)) {
    slp_report(p, 12034, answer);
    L.status = 0x400;
    // L.result stays 0, so a stop asked for by the callback is reported through the status word
    // and not as an error.
    return SLP_PREP_FINAL_ONLY;
  }
  return SLP_PREP_GO;
}

/* Steps from the augmented problem to the first iteration. */
static int prepare_arrays(TSLPprob p, slp_loop &L) {
  // Order matters from here: the augmented problem fixes the row and column counts for the work
  // arrays and supplies the update rows and delta columns that delayed_update_rows collects.
  if ((L.result = augmented_problem(p))) return SLP_PREP_EXIT;
  if (slp_ic(p, SV_CASCADE) && !(slp_ia(p, TSLP_STATE) & 0x2))
    if ((L.result = slp_solve_route.cascadeorder(p))) return SLP_PREP_EXIT;
  if (p->dims[D_TOLS].used == 0) {
    if ((L.result = slp_grow_to(p, D_TOLS, 1))) return SLP_PREP_EXIT;
    p->dims[D_TOLS].used = 1;
  }
  if ((L.result = allocate_work(p, L))) return SLP_PREP_EXIT;
  if ((L.result = raise_zero_bounds(p, L))) return SLP_PREP_EXIT;
  if ((L.result = delayed_update_rows(p, L))) return SLP_PREP_EXIT;
  if (!L.ifcontinue)
    if ((L.result = fresh_solve(p, L))) return SLP_PREP_EXIT;
  // Must follow delayed_update_rows, because it adjusts the countdown set there.
  slp_loop_restart_point(p, L);
  L.display = display_formula(p);
  if ((slp_dc(p, SV_DRCOLTOL) > 0 || p->cb[SV_CB_DRCOL].fn) && !(slp_ia(p, TSLP_STATE) & 0x8000000))
    slp_solve_route.identify_dr_columns(p);
  if (L.log == 0 && (L.k == 1 || !L.ifcontinue) && !node_problem(p)) slp_solve_route.iterlog_header(p);
  if ((L.result = expression_trees(p))) return SLP_PREP_EXIT;
  L.iter_start = slp_now();
  return SLP_PREP_GO;
}

// Each part runs only if the one before answered SLP_PREP_GO. SLP_PREP_EXIT alone does not mean
// failure: a completed multistart run also returns it, and L.result tells the two apart.
int slp_loop_prepare(TSLPprob p, slp_loop &L, const char *flags) {
  int v = prepare_start(p, L, flags);
  if (v == SLP_PREP_GO) v = prepare_loop(p, L);
  if (v == SLP_PREP_GO) v = prepare_arrays(p, L);
  return v;
}
