/* trns_premap.h: the columns of the driver's preprocessed search model in
 * the problem's own numbering (trns_premap.cpp), so that callbacks that
 * only look at a preprocessed search see its points as the problem's. */
#ifndef VORLA_TRNS_PREMAP_H
#define VORLA_TRNS_PREMAP_H

#include "trns_internal.h"

#include <vector>

class CbcModel;

/* Each column of the search model is a column of the problem (orig, in
 * ascending order); every other column of the problem was fixed by the
 * preprocessing, at its value in fixed. */
struct TrnsColumnMap {
  std::vector<int> orig;     /* search model column -> problem column */
  std::vector<double> fixed; /* per problem column: its fixed value (kept: 0) */
  /* A point of the search model (orig.size() values) as the problem's. */
  void to_problem(const double *xm, double *x) const;
};

/* Whether the search model at the driver's hook may be mapped at all: no
 * branching objects but integer columns, its columns a strictly
 * ascending subset of the problem's with the problem's integrality. */
bool trns_premap_possible(TRNSprob p, const CbcModel &model);

/* The map of a search model whose branch and bound has started (the
 * driver gives it its preprocessing then): true when every pass of the
 * preprocessing only fixed and removed columns at values that depend on
 * nothing else, removed, tightened or kept rows and added no column. */
bool trns_premap_build(TRNSprob p, const CbcModel &model, TrnsColumnMap *map);

#endif
