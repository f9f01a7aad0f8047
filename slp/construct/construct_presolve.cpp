/* construct_presolve.cpp: the nonlinear presolve as construction calls it.
 * The eliminations and reformulations are not part of this library yet:
 * the presolve leaves the problem as it is (with or without TSLP_PRESOLVE)
 * and does not claim to have run, so TSLP_STATE keeps its presolve bit
 * clear. */
#include "construct.h"

int slp_presolve(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  return 0;
}
