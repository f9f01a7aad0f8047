/* trns_cutpool.cpp: the cut pool and the cuts of the current node. */
#include "trns_internal.h"
#include "trns_cuts.h"

extern "C" TRNS_API int TRNSaddcuts(TRNSprob p, int n, const int *cls, const char *type, const double *rhs, const int *start, const int *cols, const double *coef) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSaddcuts is not available");
}

extern "C" TRNS_API int TRNSstorecuts(TRNSprob p, int n, int nodupl, const int *cls, const char *type, const double *rhs, const int *start, int *idx, const int *cols, const double *coef) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSstorecuts is not available");
}

extern "C" TRNS_API int TRNSloadcuts(TRNSprob p, int cls, int mode, int n, const int *idx) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSloadcuts is not available");
}

extern "C" TRNS_API int TRNSdelcuts(TRNSprob p, int keepbasis, int cls, int mode, double tol, int n, const int *idx) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSdelcuts is not available");
}

extern "C" TRNS_API int TRNSdelcpcuts(TRNSprob p, int cls, int mode, int n, const int *idx) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSdelcpcuts is not available");
}

extern "C" TRNS_API int TRNSgetcutlist(TRNSprob p, int cls, int mode, int *n, int room, int *idx) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSgetcutlist is not available");
}

extern "C" TRNS_API int TRNSgetcpcutlist(TRNSprob p, int cls, int mode, double tol, int *n, int room, int *idx, double *viol) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSgetcpcutlist is not available");
}

extern "C" TRNS_API int TRNSpresolverow(TRNSprob p, char type, int nin, const int *cols, const double *coef, double rhs, int room, int *nout, int *ncols, double *ncoef, double *nrhs, int *status) {
  TRNS_CHECK(p);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "TRNSpresolverow is not available");
}
void trns_cuts_roundstart(TRNSprob) {}
int trns_cuts_take(TRNSprob, OsiCuts &) { return 0; }
int trns_cuts_inround(TRNSprob) { return 0; }
void trns_cuts_searchstart(TRNSprob) {}
void trns_cuts_searchend(TRNSprob) {}
void trns_cuts_free(TRNSprob) {}
