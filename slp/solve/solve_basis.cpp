/* solve_basis.cpp: the optimizer's basis, when it holds a usable one. The
 * status arrays are the caller's and are read from entry 1 (entry 0 stays
 * untouched), like every row and column list kept by the library. This
 * file holds nothing else, so that a program may bring its own. */
#include "solve.h"

int slp_get_basis(TSLPprob p, TRNSprob o, int *rstat, int *cstat, int *have) {
  if (have) *have = 0;
  int state = 0;
  slp_counted_TRNSgetintattrib(p, o, SV_A_PRESOLVESTATE, &state);
  if (!(state & 0x80) || (state & 0x10000)) return 0;
  int rc = slp_trns(p, TRNSgetbasis(o, rstat ? rstat + 1 : nullptr, cstat ? cstat + 1 : nullptr));
  if (have) *have = 1;
  return rc;
}
