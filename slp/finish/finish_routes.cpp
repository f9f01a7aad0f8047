/* finish_routes.cpp: the table through which the finishing steps reach
 * routines of other parts. The Knitro link is the library's own
 * (knitrolink/; without the solver library it fails and the choice falls
 * back to SLP). The iteration saves are not linked into every build of
 * the library: they are reached through a weak reference, and their
 * absence answers as the steps need it (nothing written). */
#include "finish.h"
#include "../lpsolve/lpsolve.h"

extern int slp_observer_save_iteration(TSLPprob, int) __attribute__((weak));

/* The classification binds with messages and no buffers. */
static int hook_knitro(TSLPprob p, int report, int len, int, int) {
  return slp_hook_knitro(p, report, len, nullptr, nullptr);
}

static int save_iteration(TSLPprob p, int mode) {
  return slp_observer_save_iteration ? slp_observer_save_iteration(p, mode) : 0;
}

slp_finish_routes slp_finish_default_routes() {
  slp_finish_routes r{};
  r.hook_knitro = hook_knitro;
  r.find_objective_row = slp_construct_find_objective_row;
  r.solve_linearization = slp_solve_linearization;
  r.save_iteration = save_iteration;
  r.report_iteration = slp_observer_report_iteration;
  r.fetch_solution = slp_coef_fetch_solution;
  return r;
}

slp_finish_routes slp_finish_route = slp_finish_default_routes();
