/* construct_seams.cpp: what construction calls of parts that are not
 * built yet: the instances' token counts (the instance records keep none
 * yet, so the exit step has nothing to reset). The external solver's
 * honour-bounds control is the link's (knitrolink/). */
#include "construct.h"

#define SLP_WEAK __attribute__((weak))

/* Instances keep no token count of their own yet: nothing to reset. */
void slp_construct_instances_done(TSLPprob) {}
