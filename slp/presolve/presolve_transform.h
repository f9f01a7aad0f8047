/* presolve_transform.h: the files of the formula transformations among
 * themselves: the decomposition of a polynomial formula and the row work. */
#ifndef SLP_PRESOLVE_TRANSFORM_H
#define SLP_PRESOLVE_TRANSFORM_H

#include "presolve.h"
#include "../coef/coef.h"

#include <vector>

/* A polynomial of degree at most two: constant + sum lin[k] x(cols[k]) +
 * sum q[k] x(q1[k]) x(q2[k]) (columns 1-based, q1 <= q2, each pair once). */
struct slp_polynomial_parts {
  double constant = 0;
  std::vector<int> cols;
  std::vector<double> lin;
  std::vector<int> q1, q2;
  std::vector<double> q;
};

/* While it lives, every column is 0 and the "=" column 1 (the point at
 * which formulas are classified and taken apart); the values are kept and
 * put back. */
struct slp_transform_point {
  TSLPprob p;
  std::vector<double> kept;
  explicit slp_transform_point(TSLPprob q);
  ~slp_transform_point();
};

/* The parts of the formula whose tokens run from start (an end token
 * closes them) by its value and derivatives at the point where every
 * column is 0 and the "=" column 1; the columns' values are kept. */
int slp_transform_decompose(TSLPprob p, int start, slp_polynomial_parts *out);

/* What one row gives the transformations: its type, right-hand side and
 * linear entries in the optimizer problem (0-based rows and columns). */
struct slp_transform_row {
  int row0 = 0;
  char type = 0;
  double rhs = 0;
  std::vector<int> cols;
  std::vector<double> vals;
};
int slp_transform_read_row(TSLPprob p, int row0, slp_transform_row *r);

/* The absolute-value linearisation of c * ABS(a) in an L row (a linear,
 * c >= 0): 0 with *done when converted, 0 without it when left alone. */
int slp_transform_abs(TSLPprob p, int row0, double c, const slp_polynomial_parts &a, bool *done);

#endif
