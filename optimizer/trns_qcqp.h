/* trns_qcqp.h: what the quadratically constrained solve (trns_qcqp.cpp)
 * and its proofs of infeasibility and unboundedness (trns_qcverdict.cpp)
 * share: the rows' values and bounds, the convexity of each quadratic
 * row, and the two proofs. */
#ifndef TRNS_QCQP_H
#define TRNS_QCQP_H

#include "trns_internal.h"

#include <vector>

/* Feasibility tolerance of the rows and bounds, relative to 1 + |value|. */
const double kTrnsQcFeasTol = 1e-6;

/* Row activities: linear part plus x'Qx of the quadratic rows. */
void trns_qc_activities(const TrnsMatrix &m, const double *x, double *g);

/* Row bounds from the row type and right-hand side (+-1e20 for none). */
void trns_qc_row_bounds(const TrnsMatrix &m, std::vector<double> *gl, std::vector<double> *gu);

/* How quadratic row k is convex in its sense: 1 its Q (sign applied) is
 * positive semidefinite, 2 it is a second-order cone, 0 neither. */
int trns_qc_row_shape(const TrnsMatrix &m, size_t k);

/* Whether x holds the rows and the bounds lb..ub within the tolerance. */
bool trns_qc_feasible(const TrnsMatrix &m, const std::vector<double> &x,
                      const std::vector<double> &lb, const std::vector<double> &ub);

/* Kelley's outer approximation of the convex rows over bounds lb..ub,
 * cut first at the point at (Ipopt's last iterate): each convex row's
 * linearisation at a point is a valid cut, so an LP over the linear rows
 * and the cuts that has no point proves the problem has none. -1 when
 * proven infeasible, 1 with a point of the rows in *point, 0 undecided
 * (rounds spent, a stop asked, or the deadline, seconds on the steady
 * clock, 0 none, passed). */
int trns_qc_outer(TRNSprob p, const std::vector<double> &lb, const std::vector<double> &ub,
                  const std::vector<double> &at, double deadline, std::vector<double> *point);

/* Whether the problem over bounds lb..ub has a direction d along which
 * every point of it stays a point and the objective falls without end:
 * d in the recession cone of the bounds and linear rows, Q d = 0 and
 * a.d within the sense of each convex quadratic row (d = 0 on the columns
 * of a cone row), H d = 0 and c.d improving. With fixed_integers, d = 0
 * on the integer columns, so that an integer point stays integer. */
bool trns_qc_ray(TRNSprob p, const std::vector<double> &lb, const std::vector<double> &ub,
                 bool fixed_integers);

#endif
