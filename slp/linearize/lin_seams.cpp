/* lin_seams.cpp: the analytic evaluations the derivatives call, as the
 * table lin_route (the partials library's evaluators by default). */
#include "linearize.h"
#include "partials.h"

#include <cmath>

static int eval_with_derivatives(TSLPprob p, int formula, int col, double z, int mode) {
  slpf::slp_formula &rec = slp_formula_store_of(p).formulas[(size_t)formula];
  slp_ad_formula desc{rec.start, rec.ncols, rec.fvstart, &rec.flags, &rec.calc_cache};
  return slp_analytic_eval_with_derivatives(p, &desc, z, col, mode, nullptr);
}

static int eval_derivative(TSLPprob p, int dformula, double shift, double *value) {
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  if (dformula < 1 || dformula > s.count()) return SLP_ERR_CHECK;
  return slp_analytic_eval_derivative(p, s.formulas[(size_t)dformula].start, value, shift);
}

lin_routes lin_route = {eval_with_derivatives, eval_derivative};
