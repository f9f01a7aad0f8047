/* slp_coef_eval.cpp: single coefficients evaluated at the current point,
 * the per-coefficient count of evaluation errors with the user's callback
 * at a coefficient's first error, the report of formulas that had errors,
 * and the automatic tuning of one optimizer control. */
#include "coef.h"

#include <vector>

int slp_coef_evaluate_index(TSLPprob p, int k, double *value) {
  if (int rc = slp_check_problem(p)) {
    *value = 0;
    return rc;
  }
  slp_profile_start(p, 99, 3);
  int rc = 0;
  double v = 0;
  int s = k >= 1 && k <= slp_ncoefs(p) ? slp_coef_formula_first(p, slp_coefs(p)[k].formula) : -1;
  if (s >= 0) {
    slpf::slpf_host h;
    slp_coef_host(p, &h);
    std::vector<slpf::slp_stack_entry> st;
    rc = slpf::slp_evaluate_tokens(&h, nullptr, slp_coef_tokens(p) + s, 0.0, &v, 64, st);
    if (h.counters.evaluation_errors) slp_ia(p, SLP_C_EVALERRORS) = 1;
  }
  *value = rc ? 0.0 : v;
  slp_profile_stop(p, 99, 3);
  return rc;
}

int slp_evaluatecoef(TSLPprob p, int row, int col, double *value) {
  if (int rc = slp_check_problem(p)) {
    if (value) *value = 0;
    return rc;
  }
  slp_profile_start(p, 100, 3);
  double v = 0;
  int k = slp_coef_find(p, row + 1, col + 1);
  if (k && slp_coef_evaluate_index(p, k, &v)) v = 0;
  if (value) *value = v;
  slp_profile_stop(p, 100, 3);
  return 0;
}

int slp_coef_note_eval_error(TSLPprob p, int k) {
  slp_coef &c = slp_coefs(p)[k];
  int rc = 0;
  slp_callback &cb = p->cb[27];
  if (c.errors == 0 && cb.fn) {
    int answer = ((TSLPcbcoefevalerror)cb.fn)(p, cb.data, c.row - 1, c.col - 1);
    if (answer) {
      slp_report(p, 12034, answer);
      rc = -100;
    }
  }
  c.errors++;
  slp_ia(p, SLP_C_TOTALEVALERRORS)++;
  return rc;
}

int slp_printevalinfo(TSLPprob p) {
  bool first = true;
  for (int k = 1; k <= slp_ncoefs(p); ++k) {
    slp_coef c = slp_coefs(p)[k];
    if (!c.errors) continue;
    if (first) ts_printf(p, "1Formulas with evaluation errors:");
    first = false;
    char text[1255];
    text[0] = 0;
    double f = 1;
    const char *suffix = slp_getccoef(p, c.row - 1, c.col - 1, &f, text, sizeof text) ? "..." : "";
    const char *rn = slp_rowname(p, c.row), *cn = slp_colname(p, c.col);
    if (c.col == slp_ia(p, SLP_C_EQUALSCOLUMN))
      ts_printf(p, "1 [%i] (%s), term: %s %s", c.errors, rn, cn, text);
    else
      ts_printf(p, "1 [%i] (%s,%s): %s %s", c.errors, rn, cn, text, suffix);
  }
  return 0;
}

int slp_coef_set_optimizer_auto_control(TSLPprob p) {
  slp_ia(p, SLP_C_CONTROLSTUNED) = 1;
  TRNSprob o = (TRNSprob)p->trns;
  if (!o) return 0;
  int v = 0, a = 0, b = 0;
  if (int rc = slp_trns_ok(p, TRNSgetintcontrol(o, 8315, &v))) return rc;
  if (v != -1) return 0;
  if (int rc = slp_trns_ok(p, TRNSgetintattrib(o, 1232, &a))) return rc;
  if (int rc = slp_trns_ok(p, TRNSgetintattrib(o, 1307, &b))) return rc;
  if (a + b == 0) return 0;
  return slp_trns_ok(p, TRNSsetintcontrol(o, 8315, 2));
}

extern "C" {
TSLP_API int TSLPevaluatecoef(TSLPprob p, int row, int col, double *value) {
  SLP_WRAP(slp_evaluatecoef(p, row, col, value));
}
TSLP_API int TSLPprintevalinfo(TSLPprob p) { SLP_WRAP(slp_printevalinfo(p)); }
}
