/* trns_searchcopy.h: a problem that searches in another's place over a
 * matrix of its own (the indicator search's rewritten copy, the parts of
 * an unbounded root split on a set). */
#ifndef VORLA_TRNS_SEARCHCOPY_H
#define VORLA_TRNS_SEARCHCOPY_H

#include "trns_internal.h"

/* A problem over m carrying p's controls, callbacks (not the presolve
 * handlers, which ran on p itself), stop probe, sense, name and
 * directives; null after a failure, reported on p as "<what> not
 * created" or "<what> not loaded". */
TRNSprob trns_search_copy(TRNSprob p, TrnsMatrix m, const char *what);

/* Destroys such a copy without calling p's callbacks on its way out. */
void trns_search_copy_release(TRNSprob c);

#endif
