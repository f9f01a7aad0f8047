/* trns_state.cpp: state files. */
#include "trns_internal.h"

extern "C" TRNS_API int TRNSsave(TRNSprob p) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSsave is not available");
}

extern "C" TRNS_API int TRNSrestore(TRNSprob p, const char *file, const char *flags) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSrestore is not available");
}
