/* lin_seams.cpp: replaceable stand-ins for routines that other parts of
 * the library own (the analytic set-up and derivative-formula evaluation,
 * the evaluation with partials, construction, the basis fetch, tolerance
 * sets, delta-type steps). Each is a weak definition: the owner's own
 * definition replaces it at link time. The stand-ins take the safe road:
 * analytic routes report failure (so that central differences are used),
 * construction refuses, and the small services do what their callers
 * rely on. */
#include "linearize.h"

#include <cmath>

#define LIN_WEAK __attribute__((weak))

LIN_WEAK void slp_analytic_reset_formula_marks(TSLPprob p, int, int) {
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  for (size_t k = 1; k < s.formulas.size(); ++k)
    s.formulas[k].flags &= ~(LIN_F_VALUE | LIN_F_DERIVS);
}

LIN_WEAK int slp_analytic_eval_with_derivatives(TSLPprob, int, int, double, int) { return 100; }

LIN_WEAK int slp_analytic_eval_derivative(TSLPprob, int, double, double *value) {
  if (value) *value = 0;
  return 100;
}

LIN_WEAK int slp_construct(TSLPprob p) {
  ts_printf(p, "4Tarnel-SLP error: %s is not yet available in this library", "TSLPconstruct");
  return SLP_ERR_CHECK;
}

LIN_WEAK int slp_get_basis(TSLPprob p, TRNSprob o, int *rstat, int *cstat, int *have) {
  int state = 0;
  if (!o || slp_trns(p, TRNSgetintattrib(o, 1026, &state))) return 0;
  if (!(state & TRNS_PS_SOLUTION)) return 0;
  if (int rc = slp_trns(p, TRNSgetbasis(o, rstat ? rstat + 1 : nullptr, cstat ? cstat + 1 : nullptr)))
    return rc;
  if (have) *have = 1;
  return 0;
}

LIN_WEAK double slp_tolset_lookup(TSLPprob p, int, int code) { return slp_dc(p, code); }

LIN_WEAK void slp_deltatype_round_step(TSLPprob p, int var, double *step) {
  *step = std::fabs(*step);
  slp_var *v = lin_vars(p);
  if (!v || var < 1 || var > lin_nvars(p)) return;
  double sv = v[var].stepvalue;
  if (v[var].deltatype == 2 && sv > 0) *step = std::max(1.0, std::round(*step / sv)) * sv;
  else if (v[var].deltatype == 1 && *step < sv) *step = sv;
}
