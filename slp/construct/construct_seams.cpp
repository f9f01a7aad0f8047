/* construct_seams.cpp: what construction calls of parts that are not
 * built yet: the instances' token counts (the instance records keep none
 * yet, so the exit step has nothing to reset) and the external solver's
 * link, whose honour-bounds control reads 0 until that link exists (a
 * weak definition the link's own replaces). */
#include "construct.h"

#define SLP_WEAK __attribute__((weak))

/* Instances keep no token count of their own yet: nothing to reset. */
void slp_construct_instances_done(TSLPprob) {}
SLP_WEAK int slp_ktr_honour_bounds(TSLPprob) { return 0; }
