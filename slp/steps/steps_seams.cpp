/* steps_seams.cpp: a stand-in for the mixed-integer search's preparation
 * of its secondary problem, which is built elsewhere; a weak definition
 * that the owner's replaces at link time. Without the search there is no
 * secondary problem to build. */
#include "steps.h"

__attribute__((weak)) int slp_minlp_prepare(TSLPprob) { return 0; }
