/* trns_treenodes.cpp: nodes of the running own search: the current node
 * of a worker, parents, node locks and node data by kind. */
#include "trns_tree.h"

static int trns_no_search(TRNSprob p) {
  return trns_fail(p, TRNS_ERR_NOSOL, "no tree search is running on this problem");
}

extern "C" TRNS_API int TRNSgetcurrentnode(TRNSprob p, int *) {
  TRNS_CHECK(p);
  return trns_no_search(p);
}
extern "C" TRNS_API int TRNSgetparentnode(TRNSprob p, int, int *) {
  TRNS_CHECK(p);
  return trns_no_search(p);
}
extern "C" TRNS_API int TRNSlocknode(TRNSprob p, int, int) {
  TRNS_CHECK(p);
  return trns_no_search(p);
}
extern "C" TRNS_API int TRNSunlocknode(TRNSprob p, int, int) {
  TRNS_CHECK(p);
  return trns_no_search(p);
}
extern "C" TRNS_API int TRNSallocnodedata(TRNSprob p, int, int, int, double **) {
  TRNS_CHECK(p);
  return trns_no_search(p);
}
extern "C" TRNS_API int TRNSgetnodedata(TRNSprob p, int, int, int *, double **) {
  TRNS_CHECK(p);
  return trns_no_search(p);
}
extern "C" TRNS_API int TRNSextractnodelp(TRNSprob p, TRNSprob dest) {
  TRNS_CHECK(p);
  TRNS_CHECK(dest);
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "not built yet");
}
extern "C" TRNS_API int TRNScopysolution(TRNSprob dest, TRNSprob src, int) {
  TRNS_CHECK(dest);
  TRNS_CHECK(src);
  return trns_fail(dest, TRNS_ERR_UNSUPPORTED, "not built yet");
}
