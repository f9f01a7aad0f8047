/* slp_pending.cpp: exports whose work belongs to parts of the library that
 * are not built yet (coefficients and derivatives, the solve and its
 * steps, solutions and validation, problem files, multistart). Each checks
 * its handle like every export and then refuses with a clear error rather
 * than pretending to succeed. An export moves out of this file when its
 * implementation arrives. */
#include "slp_internal.h"

static int slp_not_available(TSLPprob p, const char *name) {
  if (int rc = slp_check_problem(p)) return rc;
  ts_printf(p, "4Tarnel-SLP error: %s is not yet available in this library", name);
  return SLP_ERR_CHECK;
}

#define SLP_PENDING(name, params)                        \
  extern "C" TSLP_API int name params {                  \
    SLP_WRAP(slp_not_available(p, #name));               \
  }

SLP_PENDING(TSLPloaddfs, (TSLPprob p, int n, const int *cols, const int *rows,
                          const double *values))
SLP_PENDING(TSLPadddfs, (TSLPprob p, int n, const int *cols, const int *rows,
                         const double *values))
SLP_PENDING(TSLPchgdf, (TSLPprob p, int col, int row, const double *value))
SLP_PENDING(TSLPgetdf, (TSLPprob p, int col, int row, double *value))
