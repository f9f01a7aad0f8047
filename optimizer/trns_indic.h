/* trns_indic.h: indicator rows inside the library (trns_indic.cpp): their
 * lifetime with the problem and the MIP search that enforces them. */
#ifndef TRNS_INDIC_H
#define TRNS_INDIC_H

#include <string>
#include <vector>

#include "trns.h"

struct TrnsMatrix;

/* Drop or copy the indicator rows (on load, destroy and copy). */
void trns_indic_drop(TRNSprob p);
void trns_indic_copy(TRNSprob dest, TRNSprob src);
/* Whether row may be marked an indicator row of column col with sense
 * (1 on 1, -1 on 0; 0 unmarks) in matrix m: 0, or the error code and the
 * refusal's text as it follows "indicator <k>" (TRNSsetindicators and the
 * state file's reader share it). */
int trns_indic_check(const TrnsMatrix &m, int row, int col, int sense, std::string *why);
/* Number of indicator rows of the problem. */
int trns_indic_count(const TRNSprob p);
/* For a problem file, which has no form for indicator rows: each becomes a
 * free row of *rowtype (a copy of the row types) and is named in a warning,
 * so that the file holds the rest of the problem and says what it lacks. */
void trns_indic_freerows(TRNSprob p, std::vector<char> *rowtype);
/* The MIP search on the rewritten copy, results taken back into p. */
int trns_indic_search(TRNSprob p, const char *flags);
/* The LP relaxation of that copy, results taken back into p. */
int trns_indic_lp(TRNSprob p, const char *flags);

#endif
