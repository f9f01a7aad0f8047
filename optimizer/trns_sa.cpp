/* trns_sa.cpp: sensitivity of single entries and basis condition. */
#include "trns_internal.h"

extern "C" TRNS_API int TRNSobjsa(TRNSprob p, int n, const int *cols, double *lo, double *up) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSobjsa is not available");
}

extern "C" TRNS_API int TRNSrhssa(TRNSprob p, int n, const int *rows, double *lo, double *up) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSrhssa is not available");
}

extern "C" TRNS_API int TRNSbasisstability(TRNSprob p, int type, int norm, int scaled, double *value) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSbasisstability is not available");
}
