/* trns_mse_copy.h: the solution enumerator's private copy of a problem
 * (trns_mse_copy.cpp): which columns make a solution's identity, how the
 * copy writes them so that one row over binaries can exclude a found
 * assignment, and that exclusion row. The problem's columns and rows keep
 * their numbers in the copy; everything added comes after them. */
#ifndef TRNS_MSE_COPY_H
#define TRNS_MSE_COPY_H

#include "trns_internal.h"

#include <utility>
#include <vector>

/* The indicator rows the exclusions of wide columns added to the copy. */
struct TrnsMseIndicators {
  std::vector<int> rows, cols, senses;
};

/* The columns of a solution's identity. */
struct TrnsMseColumns {
  std::vector<int> bins;  /* binary columns of the copy: the problem's and those added */
  std::vector<int> ints;  /* the problem's general integers written in binary digits */
  std::vector<int> lots;  /* the problem's semi-integers (R) and partial integers (P) */
  std::vector<int> wide;  /* the problem's general integers of too wide a range */
  /* finite bounds the LP relaxation gives to columns without them */
  std::vector<std::pair<int, std::pair<double, double>>> bounds;
};

/* Classifies p's columns into *cols; an error code (after trns_fail) when
 * an integer column is unbounded even in the LP relaxation. */
int trns_mse_columns(TRNSprob p, TrnsMseColumns *cols);
/* Makes c (an empty problem) the enumeration copy of p; cols->bins grows
 * by the binaries added. */
int trns_mse_build(TRNSprob c, TRNSprob p, TrnsMseColumns *cols);
/* The value of column j in a solution's identity: its integer, or for a
 * partial integer at or above its limit the limit (that range is one
 * value, whose best point the search finds). */
double trns_mse_identity(const TrnsMatrix &m, int j, double x);
/* Appends to c the row that excludes x's values of the binary columns
 * (bits) and of the wide columns (their values in wvals). */
int trns_mse_exclude(TRNSprob c, TRNSprob p, const std::vector<int> &bins,
                     const std::vector<char> &bits, const std::vector<int> &wide,
                     const std::vector<double> &wvals, TrnsMseIndicators *ind);

#endif
