/* solve_seams.cpp: replaceable stand-ins for the stages of the solve that
 * other parts of the library own and that are not built yet. Each is a
 * weak definition that the owner's definition replaces at link time. They
 * do the least the loop relies on: the linear solve runs the optimizer
 * once with the loop's flags and reads the solution back, the end of the
 * loop stores the status word, and the other stages change nothing. */
#include "solve.h"

#define SV_WEAK __attribute__((weak))

SV_WEAK int slp_postsolve(TSLPprob) { return 0; }
SV_WEAK int slp_run_global(TSLPprob p, const char *) {
  ts_printf(p, "4Tarnel-SLP error: the mixed-integer search is not yet available in this library");
  return SLP_ERR_CHECK;
}
SV_WEAK int slp_ms_run(TSLPprob) { return 0; }
SV_WEAK int slp_ms_job_count(TSLPprob) { return 0; }
SV_WEAK int slp_grid_heuristics(TSLPprob, const char *) { return 0; }
SV_WEAK int slp_knitro_solve(TSLPprob p, int) {
  ts_printf(p, "4Tarnel-SLP error: Knitro is not available in this library");
  return SLP_ERR_CHECK;
}
/* The validation's point evaluation takes a row number where the loop
 * passes a double: until the two are matched the loop keeps this one. */
SV_WEAK int slp_linesearch_evaluate_point(TSLPprob, const double *, double *suminf, double *rel,
                                          double *, double *, double *net) {
  *suminf = *rel = *net = 0;
  return 0;
}
SV_WEAK int slp_coef_load_matrix_changes(TSLPprob) { return 0; }
SV_WEAK int slp_penalty_init_costs(TSLPprob, slp_loop *) { return 0; }
SV_WEAK int slp_penalty_apply_action(TSLPprob, slp_loop *) { return 0; }
SV_WEAK int slp_lp_choose_algorithm(TSLPprob, slp_loop *) { return 0; }

/* One solve of the linearization; a status other than optimal ends the
 * iterations with the status word's bits for it. */
SV_WEAK int slp_lp_solve_with_retries(TSLPprob p, slp_loop *L) {
  TRNSprob o = (TRNSprob)p->trns;
  if ((L->result = slp_trns(p, TRNSlpoptimize(o, L->flags.c_str())))) return SLP_STAGE_EXIT;
  int st = 0;
  if ((L->result = slp_counted_TRNSgetintattrib(p, o, SV_A_LPSTATUS, &st))) return SLP_STAGE_EXIT;
  slp_iterlog_entry *log = slp_items<slp_iterlog_entry>(p, A_ITERLOG);
  log[L->k].lpstatus = st;
  if (st == 1) return SLP_STAGE_GO;
  L->status |= st == 2 ? 0x4 | 0x8 : 0x8;
  return SLP_STAGE_END;
}

SV_WEAK int slp_iteration_after_solve(TSLPprob p, slp_loop *L) {
  if ((L->result = slp_getsol(p))) return SLP_STAGE_EXIT;
  return SLP_STAGE_GO;
}

SV_WEAK int slp_final_processing(TSLPprob p, slp_loop *L) {
  slp_ia(p, SV_STATUS) = (int)L->status;
  return 0;
}

SV_WEAK int slp_end_of_loop(TSLPprob p, slp_loop *L) {
  L->result = slp_final_processing(p, L);
  return SLP_STAGE_GO;
}
