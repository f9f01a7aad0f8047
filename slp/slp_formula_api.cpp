/* slp_formula_api.cpp: the formula exports: text to infix tokens, text and
 * infix tokens to postfix tokens with names resolved against the problem,
 * the word count, the name of one token, the first unresolved name, and
 * the value of a formula at the current point. */
#include "slp_internal.h"

#include <cmath>
#include <cstring>
#include <vector>

static int slp_preparseformula(TSLPprob p, const char *text, int *count, int *types,
                               double *values, char *names, int *nbytes) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!text || !types || !values || !names) return SLP_ERR_CHECK;
  return slpf::slp_preparseformula(slp_formula_host(p), text, count, types, values, names, nbytes);
}

static int slp_parsecformula(TSLPprob p, const char *text, int *count, int *types,
                             double *values) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!text || !types || !values) return SLP_ERR_CHECK;
  slp_sync_dimensions(p);
  /* the caller's arrays hold one entry per word plus one; a longer postfix
   * form is refused rather than written past them */
  return slpf::slp_parsecformula(slp_formula_host(p), text, count, types, values, -1);
}

static int slp_parseformula(TSLPprob p, const int *types, const double *values, int *count,
                            int *ptypes, double *pvalues) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!types || !values || !ptypes || !pvalues) return SLP_ERR_CHECK;
  return slpf::slp_parseformula(slp_formula_host(p), types, values, count, ptypes, pvalues);
}

static int slp_itemname(TSLPprob p, int type, double value, char *buffer) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!buffer) return SLP_ERR_CHECK;
  slp_sync_dimensions(p);
  /* the caller guarantees room; names are bounded by the name store */
  return slpf::slp_itemtext(slp_formula_host(p), type, value, buffer, 1024);
}

static int slp_evaluateformula_x(TSLPprob p, int parsed, const int *types, const double *values,
                                 double *value, int flags) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!types) return SLP_ERR_CHECK;
  std::vector<double> zeros;
  values = slp_values_or_zeros(types, values, zeros);
  if (int rc = slp_sync_dimensions(p)) return rc;
  std::vector<slpf::slp_stack_entry> stack;
  double v = 0;
  slpf::slpf_host *h = slp_formula_host(p);
  int rc = slpf::slp_evaluateformula(h, slp_formula_store_of(p), parsed, types, values, &v,
                                     flags, stack);
  if (h->counters.evaluation_errors) slp_ia(p, TSLP_EVALUATIONERRORS) = 1;
  if (!rc && value) *value = v;
  return rc;
}

/* The 12-character field of a value, ended at position 12 (the buffer holds
 * at least 20 bytes; byte 19 is cleared as well); "float error" for values
 * that are no number or infinite. */
static int slp_formatvalue(double v, char *buffer) {
  if (!buffer) return 0;
  if (std::isnan(v) || std::isinf(v)) {
    memcpy(buffer, "float error", 11);
    buffer[11] = 0;
    buffer[19] = 0;
    return 11;
  }
  slpf::slp_format_width12(v, buffer, 13, 12);
  buffer[12] = 0;
  buffer[19] = 0;
  return 12;
}

extern "C" {
TSLP_API int TSLPformatvalue(double value, char *buffer) { return slp_formatvalue(value, buffer); }
TSLP_API int TSLPpreparseformula(TSLPprob p, const char *text, int *count, int *types,
                                 double *values, char *names, int *nbytes) {
  SLP_WRAP(slp_preparseformula(p, text, count, types, values, names, nbytes));
}
TSLP_API int TSLPparsecformula(TSLPprob p, const char *text, int *count, int *types,
                               double *values) {
  SLP_WRAP(slp_parsecformula(p, text, count, types, values));
}
TSLP_API int TSLPparseformula(TSLPprob p, const int *types, const double *values, int *count,
                              int *ptypes, double *pvalues) {
  SLP_WRAP(slp_parseformula(p, types, values, count, ptypes, pvalues));
}
TSLP_API int TSLPtokencount(const char *text) { return slpf::TSLPtokencount(text); }
TSLP_API int TSLPitemname(TSLPprob p, int type, double value, char *buffer) {
  SLP_WRAP(slp_itemname(p, type, value, buffer));
}
TSLP_API int TSLPvalidformula(const int *types, const double *values, int *pos, char *name,
                              const char *names) {
  if (!types || !values) return SLP_ERR_CHECK;
  return slpf::TSLPvalidformula(types, values, pos, name, names);
}
TSLP_API int TSLPevaluateformula(TSLPprob p, int parsed, const int *types, const double *values,
                                 double *value) {
  SLP_WRAP(slp_evaluateformula_x(p, parsed, types, values, value, 0));
}
TSLP_API int TSLPevaluateformulax(TSLPprob p, int parsed, const int *types,
                                  const double *values, double *value, int flags) {
  SLP_WRAP(slp_evaluateformula_x(p, parsed, types, values, value, flags));
}
}
