/* trns_dpq.cpp: the task queue on a thread pool. */
#include "trns_internal.h"

extern "C" TRNS_API int TRNS_dpq_create(TRNSprob p, TRNSdpq *q, TRNSdpqrun, TRNSdpqcomplete,
                                        TRNSdpqrelease) {
  if (q) *q = nullptr;
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "task queue not built yet");
}
extern "C" TRNS_API int TRNS_dpq_start(TRNSdpq, int, int, void *) { return TRNS_ERR_UNSUPPORTED; }
extern "C" TRNS_API int TRNS_dpq_scheduletask(TRNSdpq, void *) { return TRNS_ERR_UNSUPPORTED; }
extern "C" TRNS_API int TRNS_dpq_wait(TRNSdpq) { return TRNS_ERR_UNSUPPORTED; }
extern "C" TRNS_API int TRNS_dpq_destroy(TRNSdpq) { return TRNS_ERR_UNSUPPORTED; }
extern "C" TRNS_API int TRNS_dpq_advancetimer(TRNSdpq, double) { return TRNS_ERR_UNSUPPORTED; }
