/* trns_setsplit.h: the MIP search of a problem whose root LP is
 * unbounded (trns_setsplit.cpp): decided by a feasibility search when no
 * special ordered set can keep a ray's members apart, else split on such
 * a set into parts searched in turn. */
#ifndef VORLA_TRNS_SETSPLIT_H
#define VORLA_TRNS_SETSPLIT_H

#include "trns_internal.h"

/* The MIP status, incumbent, bound and counts of p after its root LP
 * ended unbounded; with flag 'l' (the root only) a problem that must be
 * split is left at TRNS_MIP_LP_NOT_OPTIMAL. Non-zero when a part's search
 * failed (reported on p). */
int trns_unbounded_root(TRNSprob p, const char *flags);

#endif
