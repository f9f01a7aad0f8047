/* trns_dirs.cpp: directives, model cuts, delayed rows and directive files. */
#include "trns_internal.h"

extern "C" TRNS_API int TRNSloaddirs(TRNSprob p, int n, const int *ent, const int *prio, const char *dir, const double *uppc, const double *dnpc) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSloaddirs is not available");
}

extern "C" TRNS_API int TRNSloadbranchdirs(TRNSprob p, int n, const int *cols, const int *dirs) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSloadbranchdirs is not available");
}

extern "C" TRNS_API int TRNSgetdirs(TRNSprob p, int *n, int *ent, int *prio, char *dir, double *uppc, double *dnpc, int room) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSgetdirs is not available");
}

extern "C" TRNS_API int TRNSloadmodelcuts(TRNSprob p, int n, const int *rows) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSloadmodelcuts is not available");
}

extern "C" TRNS_API int TRNSloaddelayedrows(TRNSprob p, int n, const int *rows) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSloaddelayedrows is not available");
}

extern "C" TRNS_API int TRNSloadsecurevecs(TRNSprob p, int nr, int nc, const int *rows, const int *cols) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSloadsecurevecs is not available");
}

extern "C" TRNS_API int TRNSfixglobals(TRNSprob p, int round) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSfixglobals is not available");
}

extern "C" TRNS_API int TRNSwritedirs(TRNSprob p, const char *file) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSwritedirs is not available");
}

extern "C" TRNS_API int TRNSreaddirs(TRNSprob p, const char *file) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSreaddirs is not available");
}
