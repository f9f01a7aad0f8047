/* trns_slpsolve.cpp: what the SLP solve asks of a problem before it
 * solves it: the tuner, which runs no trials in this library and leaves
 * every control as it is, and the convexity of the loaded problem (the
 * quadratic objective and the quadratic rows, by the test that guards the
 * quadratic solves). */
#include "trns_internal.h"
#include "trns_revise.h"

extern "C" TRNS_API int TRNStune(TRNSprob p, const char *flags) {
  TRNS_CHECK(p);
  (void)flags;
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  return 0;
}

extern "C" TRNS_API int TRNScheckproblemconvex(TRNSprob p, int *convex) {
  TRNS_CHECK(p);
  if (!convex) return trns_fail(p, TRNS_ERR_ARG, "null result pointer");
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  *convex = trns_problem_convex(p);
  return 0;
}
