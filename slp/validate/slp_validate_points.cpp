/* slp_validate_points.cpp: the validation core at a point given by the
 * caller, and the exports that reach it. The point is installed in the
 * column values for the time of the core and the values before are put
 * back on every path. */
#include "validate.h"

#include <cstdlib>
#include <cstring>

namespace {

/* Saves the column values, installs x (shift 1: x[c - 1] for column c;
 * shift 0: x[c]), runs the core silently and restores the values. The
 * core's own result is not passed on. */
int at_point(TSLPprob p, const double *x, int shift, double *sumabs, double *sumscaled,
             double *maxabs, int *maxrow, double *obj, double *infeas) {
  int n = slp_ncols(p);
  double *saved = (double *)slp_calloc((size_t)n + 1, sizeof(double));
  if (!saved) {
    slp_report(p, 12005);
    return -1;
  }
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  for (int j = 1; j <= n; ++j) saved[j] = c[j].value;
  if (x)
    for (int j = 1; j <= n; ++j) c[j].value = x[j - shift];
  slp_linesearch_evaluate_merit(p, 0, sumabs, sumscaled, maxabs, maxrow, obj, nullptr, nullptr,
                                nullptr, infeas);
  c = slp_items<slp_col>(p, A_COLS);
  for (int j = 1; j <= n; ++j) c[j].value = saved[j];
  free(saved);
  return 0;
}

}  // namespace

int slp_validate(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  return slp_linesearch_evaluate_merit(p, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr);
}

int slp_validatevector(TSLPprob p, const double *x, double *sumabs, double *sumscaled,
                       double *obj) {
  if (int rc = slp_check_problem(p)) return rc;
  return at_point(p, x, 1, sumabs, sumscaled, nullptr, nullptr, obj, nullptr);
}

int slp_calcslacks(TSLPprob p, const double *x, double *slacks) {
  if (int rc = slp_check_problem(p)) return rc;
  return at_point(p, x, 1, nullptr, nullptr, nullptr, nullptr, nullptr,
                  slacks ? slacks - 1 : nullptr);
}

int slp_linesearch_evaluate_point(TSLPprob p, const double *x, double *sumabs,
                                  double *sumscaled, double *maxabs, int *maxrow, double *obj) {
  return at_point(p, x, 0, sumabs, sumscaled, maxabs, maxrow, obj, nullptr);
}

extern "C" TSLP_API int TSLPvalidate(TSLPprob p) { SLP_WRAP(slp_validate(p)); }

extern "C" TSLP_API int TSLPvalidatevector(TSLPprob p, const double *x, double *suminf,
                                           double *scaledsuminf, double *obj) {
  SLP_WRAP(slp_validatevector(p, x, suminf, scaledsuminf, obj));
}

extern "C" TSLP_API int TSLPcalcslacks(TSLPprob p, const double *x, double *slacks) {
  SLP_WRAP(slp_calcslacks(p, x, slacks));
}
