/* trns_solfile.cpp: solution files and solution measures. */
#include "trns_internal.h"

extern "C" TRNS_API int TRNSwriteslxsol(TRNSprob p, const char *file, const char *flags) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSwriteslxsol is not available");
}

extern "C" TRNS_API int TRNSreadslxsol(TRNSprob p, const char *file, const char *flags) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSreadslxsol is not available");
}

extern "C" TRNS_API int TRNScalcsolinfo(TRNSprob p, const double *x, const double *duals, int code, double *result) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNScalcsolinfo is not available");
}

extern "C" TRNS_API int TRNSrefinemipsol(TRNSprob p, int options, const char *flags, const double *xin, double *xout, int *status) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSrefinemipsol is not available");
}
