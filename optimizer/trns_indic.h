/* trns_indic.h: indicator rows inside the library (trns_indic.cpp): their
 * lifetime with the problem and the MIP search that enforces them. */
#ifndef TRNS_INDIC_H
#define TRNS_INDIC_H

#include "trns.h"

/* Drop or copy the indicator rows (on load, destroy and copy). */
void trns_indic_drop(TRNSprob p);
void trns_indic_copy(TRNSprob dest, TRNSprob src);
/* Number of indicator rows of the problem. */
int trns_indic_count(const TRNSprob p);
/* The MIP search on the rewritten copy, results taken back into p. */
int trns_indic_search(TRNSprob p, const char *flags);
/* The LP relaxation of that copy, results taken back into p. */
int trns_indic_lp(TRNSprob p, const char *flags);

#endif
