/* construct_entry.cpp: TSLPconstruct. Construction runs the nonlinear
 * presolve, takes the SLP method when nothing else was asked for and the
 * problem has nonlinear coefficients, then the analyse phase and the
 * augment phase, stopping at the first failure. */
#include "construct.h"
#include "coef.h"

slp_construct_ops slp_construct_calls = {slp_construct_augment, slp_ktr_honour_bounds};

int slp_counted_TRNSgetintattrib(TSLPprob p, TRNSprob o, int attribute, int *out) {
  int rc = TRNSgetintattrib(o, attribute, out);
  if (rc) slp_ia(p, TSLP_ERRORTRAP)++;
  return rc;
}

/* The SLP method is taken by implication when the problem has
 * coefficients and neither the solver nor its choice was set. */
static void slp_construct_choose_solver(TSLPprob p) {
  int &selected = slp_ia(p, TSLP_SOLVERSELECTED);
  if (slp_ncoefs(p) < 1 || selected != -1 || slp_ic(p, TSLP_SOLVER) != -1) return;
  ts_printf(p, "1Selecting SLP solver by implied use of the API");
  selected = 0;
}

int slp_construct(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!p->trns) return SLP_ERR_CHECK;
  if (int rc = slp_sync_dimensions(p)) return rc;
  int rc = slp_presolve(p);
  slp_construct_choose_solver(p);
  if (rc) return rc;
  if ((rc = slp_construct_analyse(p, 0))) return rc;
  return slp_construct_calls.augment(p, 0);
}

extern "C" TSLP_API int TSLPconstruct(TSLPprob p) { SLP_WRAP(slp_construct(p)); }
