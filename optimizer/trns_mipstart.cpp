/* trns_mipstart.cpp: MIP start solutions and user solutions. */
#include "trns_internal.h"

extern "C" TRNS_API int TRNSloadmipsol(TRNSprob p, const double *x, int *status) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSloadmipsol is not available");
}

extern "C" TRNS_API int TRNSaddmipsol(TRNSprob p, int n, const double *vals, const int *cols, const char *name) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSaddmipsol is not available");
}
