/* trns_cuts.h: what the MIP search asks of the cut pool (trns_cutpool.cpp).
 * During a search the cut-generator of the search (trns_mip.cpp and the
 * callback bridge) opens a cut round for a node, runs the callbacks that may
 * add cuts (optnode, cutmgr), then takes the cuts that TRNSaddcuts and
 * TRNSloadcuts received in that round and hands them to the solver. */
#ifndef VORLA_TRNS_CUTS_H
#define VORLA_TRNS_CUTS_H

#include "trns.h"

class OsiCuts;

/* A cut round starts for the node being processed: TRNSaddcuts and
 * TRNSloadcuts are allowed until trns_cuts_take. The node is told apart
 * by the attribute TRNS_NODES: when it differs from the last round's, the
 * node's cut list starts empty. */
void trns_cuts_roundstart(TRNSprob p);
/* Ends the round: the cuts added in it go into out; returns how many. */
int trns_cuts_take(TRNSprob p, OsiCuts &out);
/* Whether a cut round is open (TRNSaddcuts refuses otherwise). */
int trns_cuts_inround(TRNSprob p);
/* A search starts or ends: the node cut lists are emptied. */
void trns_cuts_searchstart(TRNSprob p);
void trns_cuts_searchend(TRNSprob p);
/* Frees the pool of a problem (destroy, new load). */
void trns_cuts_free(TRNSprob p);

#endif
