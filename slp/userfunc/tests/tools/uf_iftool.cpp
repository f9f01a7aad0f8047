/* uf_iftool.cpp: evaluates internal functions through the call driver for
 * an outside oracle. Reads lines "number argument" and prints
 * "number argument value evaluation-error-flag" with full precision. */
#include "userfunc.h"

#include "trns.h"

#include <cstdio>

int main() {
  if (TRNSinit(nullptr) || TSLPinit()) return 2;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  if (TRNScreateprob(&o) || TSLPcreateprob(&p, (TSLPtrnsprob *)&o)) return 2;
  int n;
  double x;
  while (scanf("%d %lf", &n, &x) == 2) {
    slp_ia(p, TSLP_EVALUATIONERRORS) = 0;
    double v = 0;
    int rc = slp_call_function_args(p, TK_INTLFUNC, n, &x, 1, &v);
    printf("%d %.17g %.17g %d %d\n", n, x, v, slp_ia(p, TSLP_EVALUATIONERRORS), rc);
  }
  TSLPdestroyprob(p);
  TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
  return 0;
}
