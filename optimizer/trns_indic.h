/* trns_indic.h: indicator rows inside the library (trns_indic.cpp): their
 * lifetime with the problem and the MIP search that enforces them. */
#ifndef TRNS_INDIC_H
#define TRNS_INDIC_H

#include <vector>

#include "trns.h"

/* Drop or copy the indicator rows (on load, destroy and copy). */
void trns_indic_drop(TRNSprob p);
void trns_indic_copy(TRNSprob dest, TRNSprob src);
/* The indicator rows replaced by the given ones (a state file's, checked
 * by its reader: rows and columns in range, each row once, senses 1 or -1,
 * columns of an integer kind; a row may be free, as a row switched off
 * after it was marked is). */
void trns_indic_replace(TRNSprob p, const std::vector<int> &rows, const std::vector<int> &cols,
                        const std::vector<int> &senses);
/* Number of indicator rows of the problem. */
int trns_indic_count(const TRNSprob p);
/* The indicator rows, and the column of each, in row order. */
std::vector<int> trns_indic_rows(const TRNSprob p);
std::vector<int> trns_indic_cols(const TRNSprob p);
/* For a problem file, which has no form for indicator rows: each becomes a
 * free row of *rowtype (a copy of the row types) and is named in a warning,
 * so that the file holds the rest of the problem and says what it lacks. */
void trns_indic_freerows(TRNSprob p, std::vector<char> *rowtype);
/* The MIP search on the rewritten copy, results taken back into p. */
int trns_indic_search(TRNSprob p, const char *flags);
/* The LP relaxation of that copy, results taken back into p. */
int trns_indic_lp(TRNSprob p, const char *flags);

#endif
