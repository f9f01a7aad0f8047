/* trns_copy.cpp: copying the controls or the callbacks of one problem
 * into another, without the matrix (TRNScopyprob copies everything). The
 * change callbacks belong to the library that registered them on a
 * problem and are never copied. */
#include "trns_ext.h"

extern "C" TRNS_API int TRNScopycontrols(TRNSprob dest, TRNSprob src) {
  TRNS_CHECK(dest);
  TRNS_CHECK(src);
  if (dest == src) return 0;
  if (dest->busy) return trns_fail(dest, TRNS_ERR_BUSY, "problem is being optimised");
  return trns_guard(dest, [&] {
    dest->controls = src->controls;
    return 0;
  });
}

extern "C" TRNS_API int TRNScopycallbacks(TRNSprob dest, TRNSprob src) {
  TRNS_CHECK(dest);
  TRNS_CHECK(src);
  if (dest == src) return 0;
  if (dest->busy) return trns_fail(dest, TRNS_ERR_BUSY, "problem is being optimised");
  return trns_guard(dest, [&] {
    for (int k = 0; k < TRNS_CBK_COUNT; ++k) dest->cbs[k] = src->cbs[k];
    dest->stopProbe = src->stopProbe;
    dest->stopProbeData = src->stopProbeData;
    return 0;
  });
}
