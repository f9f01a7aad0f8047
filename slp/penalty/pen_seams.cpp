/* pen_seams.cpp: the table through which the steps of this folder reach
 * the routines other folders own (the step-bound table, the observer's
 * time limit, the infeasible subsets of the linearization). */
#include "penalty.h"

static double pen_scan_estimate(TSLPprob p) {
  double r = 0;
  slp_scan_objective(p, &r);   /* the estimate is used whatever the code */
  return r;
}

slp_pen_services &slp_pen_ops() {
  static slp_pen_services ops = {ModifyStepBounds, slp_observer_time_limit,
                                 slp_iis_of_linearization, pen_scan_estimate};
  return ops;
}
