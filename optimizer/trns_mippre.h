/* trns_mippre.h: the search of an unwatched MIP through CBC's own solver
 * driver, with its preprocessing (trns_mippre.cpp), used by trns_mip.cpp
 * when nothing watches the search in the problem's own numbering. */
#ifndef VORLA_TRNS_MIPPRE_H
#define VORLA_TRNS_MIPPRE_H

#include "trns_internal.h"

class CbcModel;

/* Whether the next search may run preprocessed (hasStart: an incumbent
 * is handed to the search). */
bool trns_mippre_wanted(TRNSprob p, bool hasStart);

/* Runs the driver's preprocessing, cuts, heuristics and search on model
 * (built on the root LP with its integer columns, the problem's event
 * handlers attached); afterwards the model holds the driver's result in
 * the problem's own columns. False when the driver failed. */
bool trns_mippre_search(TRNSprob p, CbcModel &model);

#endif
