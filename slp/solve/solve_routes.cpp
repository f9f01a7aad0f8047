/* solve_routes.cpp: the tables through which the loop reaches the stages
 * other parts of the library own, each entry on the owner's routine. */
#include "solve.h"
#include "cascade.h"

// Holds two global tables of function pointers, slp_solve_tree and slp_solve_route, through which
// stages are reached indirectly, so assigning another table redirects the calls. The small stubs
// fill the first with answers that report no tree and change nothing, while merit adapts the line
// search's evaluation to the table's signature. The second is built once by
// slp_solve_default_routes.
static bool no_trees(TSLPprob) { return false; }
static bool no_node(TSLPprob, int) { return false; }
static void no_bounds(TSLPprob, int, double *lo, double *up) { *lo = -1e20, *up = 1e20; }
static void no_set(TSLPprob, int, double, double) {}
static int no_reduce(TSLPprob, int, int, int *infeasible) { return *infeasible = 0; }
static void no_clamp(TSLPprob) {}
// The infeasibility goes into both suminf and rel; the two unnamed outputs are not written, so the
// caller keeps its own values there. The penalty is requested but dropped.
static int merit(TSLPprob p, double *suminf, double *rel, double *, double *, double *net) {
  double obj = 0, infeas = 0, pen = 0;
  int rc = slp_linesearch_evaluate_merit(p, 0, &obj, &infeas, nullptr, nullptr, &pen, nullptr,
                                         nullptr, nullptr, nullptr);
  *suminf = infeas;
  *rel = infeas;
  *net = obj;
  return rc;
}

/* The graph of the bound reduction offers no per-column node access yet:
 * without it the objective bound is left as it is. */
slp_solve_trees slp_solve_tree = {no_trees, no_node, no_bounds, no_set, no_reduce, no_clamp, merit};

// r is declared without an initializer, so a field added to slp_solve_routes needs its own
// assignment here.
slp_solve_routes slp_solve_default_routes() {
  slp_solve_routes r;
  r.presolve = slp_presolve;
  r.postsolve = slp_postsolve;
  r.classify = slp_classify_problem;
  r.mark_quadratic_rows = slp_mark_quadratic_rows;
  r.run_global = slp_run_global;
  r.ms_run = slp_ms_run;
  r.grid_heuristics = slp_grid_heuristics;
  r.knitro_solve = slp_knitro_solve;
  r.set_nlp_status = slp_set_nlp_status;
  r.construct = slp_construct;
  r.construct_analyse = slp_construct_analyse;
  r.cascadeorder = slp_cascadeorder;
  r.cascade = slp_cascade;
  r.identify_dr_columns = slp_cascade_identify_dr_columns;
  r.solver_banner = slp_print_solver_banner;
  r.iterlog_header = slp_print_iterlog_header;
  r.iterlog_line = slp_print_iterlog_line;
  r.limit_time = slp_limit_optimizer_time;
  r.ecf_check = slp_ecf_check;
  r.update_step_bounds = UpdateStepBounds;
  r.ls_evaluate_point = slp_linesearch_evaluate_point;
  r.ls_run = slp_linesearch_run;
  r.report_iteration = slp_observer_report_iteration;
  r.evaluate_linearization = slp_coef_evaluate_linearization;
  r.penalty_init = slp_loop_init_costs;
  r.penalty_apply = slp_loop_penalty_action;
  r.choose_algorithm = slp_loop_choose_algorithm;
  // slp_loop_after_solve also calls this entry for a re-solve, so a replacement serves both.
  r.solve_with_retries = slp_loop_solve_with_retries;
  r.after_solve = slp_loop_after_solve;
  r.end_of_loop = slp_loop_end_of_loop;
  r.final_processing = slp_loop_final_processing;
  r.pool_report = slp_solution_pool_report;
  r.ms_job_count = slp_ms_job_count;
  r.kkt_validate = slp_kkt_validate;
  r.kkt_descent = slp_kkt_descent_check;
  r.save_iteration = slp_observer_save_iteration;
  r.valley_step = slp_valley_step;
  return r;
}

// One table for the whole process, not one per problem: a replaced entry affects every TSLPprob
// until it is put back.
slp_solve_routes slp_solve_route = slp_solve_default_routes();
