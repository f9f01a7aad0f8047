/* slp_validate_merit.cpp: the merit test between two points (the
 * tolerance values in force come from the convergence tests'
 * slp_effective_tolerance). */
#include "validate.h"

#include <cmath>

/* With a positive lambda the merit |S| + lambda * sense * F decides. Else
 * a clear change (2 %) of the scaled sum decides while either scaled sum
 * is above its tolerance, then likewise the absolute sum while the old one
 * is above its tolerance, and last the objective must improve by 2 % of
 * its old value's size. */
int slp_merit_accepts(TSLPprob p, double a0, double s0, double f0, double a1, double s1,
                      double f1) {
  double lambda = slp_dc(p, SLP_V_MERITLAMBDA), sense = slp_dc(p, SLP_V_OBJSENSE);
  if (lambda > 0) return fabs(s0) + lambda * sense * f0 > fabs(s1) + lambda * sense * f1;
  double ecfr = slp_effective_tolerance(p, SLP_V_ECFTOL_R);
  double ecfa = slp_effective_tolerance(p, SLP_V_ECFTOL_A);
  if (s0 > ecfr || s1 > ecfr) {
    if (0.98 * fabs(s0) > fabs(s1)) return 1;
    if (fabs(s1) > 1.02 * fabs(s0)) return 0;
  }
  if (a0 > ecfa) {
    if (0.98 * fabs(a0) > fabs(a1)) return 1;
    if (fabs(a1) > 1.02 * fabs(a0)) return 0;
  }
  return slp_objective_improves(sense, f0, f1);
}

/* The margin is taken of the objective's size: 2 % of its signed value
 * (sense * f1 < 0.98 * sense * f0) would take a point 2 % worse for
 * better where the objective is below 0 (-9.9 after -10, minimising), and
 * keep it as the best point. */
int slp_objective_improves(double sense, double f0, double f1) {
  return sense * f1 < sense * f0 - 0.02 * fabs(f0);
}
