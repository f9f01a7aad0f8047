/* slp_lpsolve_ops.cpp: the table of optimizer calls of the linearization
 * solve (the real optimizer unless a test scripts it) and the counted
 * wrappers of single optimizer calls. */
#include "lpsolve.h"
#include "trns_revise.h"

// Routes the optimizer calls of the solve through one replaceable global table, whose default
// entries are the real functions. The wrappers read the table at call time, so a replaced entry
// takes effect at once; slp_counted_TRNSchgobjsense calls the optimizer directly.
static double slp_lpsolve_clock() { return slp_now(); }

slp_lpsolve_ops slp_lpsolve_real_optimizer() {
  // The entries are positional and must keep the order of the fields in slp_lpsolve_ops.
  return {TRNSlpoptimize, TRNSmipoptimize, TRNSgetintattrib,  TRNSgetdblattrib,
          TRNSsetintattrib, TRNSgetlastbarsol, TRNSloadlpsol, TRNSpostsolve,
          TRNSgetbasis,   TRNSloadbasis,   TRNSscale,         slp_lpsolve_clock};
}

slp_lpsolve_ops slp_lpsolve_optimizer = slp_lpsolve_real_optimizer();

int slp_counted_TRNSscale(TSLPprob p, TRNSprob o) {
  return slp_trns(p, slp_lpsolve_optimizer.scale(o, nullptr, nullptr));
}

int slp_counted_TRNSpostsolve(TSLPprob p, TRNSprob o) {
  return slp_trns(p, slp_lpsolve_optimizer.postsolve(o));
}

int slp_counted_TRNSsetintattrib(TSLPprob p, TRNSprob o, int attribute, int value) {
  return slp_trns(p, slp_lpsolve_optimizer.setintattrib(o, attribute, value));
}

int slp_counted_TRNSchgobjsense(TSLPprob p, TRNSprob o, int sense) {
  return slp_trns(p, TRNSchgobjsense(o, sense));
}

int slp_counted_TRNSloadbasis(TSLPprob p, TRNSprob o, const int *rowstat, const int *colstat) {
  return slp_trns(p, slp_lpsolve_optimizer.loadbasis(o, rowstat, colstat));
}

int slp_counted_TRNSgetbasis(TSLPprob p, TRNSprob o, int *rowstat, int *colstat) {
  int state = 0;
  // A result of 0 does not prove that the arrays were filled: they stay untouched when the state
  // cannot be read, lacks bit 0x80 or has bit 0x10000.
  if (slp_lpsolve_optimizer.getintattrib(o, SLP_OPT_PRESOLVESTATE, &state)) return 0;
  if (!(state & 0x80) || (state & 0x10000)) return 0;
  return slp_trns(p, slp_lpsolve_optimizer.getbasis(o, rowstat, colstat));
}
