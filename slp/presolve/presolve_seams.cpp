/* presolve_seams.cpp: replaceable stand-ins for the presolve steps that
 * live in their own files and are not built yet. Each is a weak definition
 * that the real one replaces at link time; each leaves the problem as it
 * is and reports success. */
#include "presolve.h"

#define PS_WEAK __attribute__((weak))

PS_WEAK int slp_transform(TSLPprob) { return 0; }
PS_WEAK int slp_transform_objective_row(TSLPprob, int) { return 0; }
PS_WEAK int slp_transform_quadratic_to_slp(TSLPprob) { return 0; }
