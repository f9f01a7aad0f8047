/* slp_validate_merit.cpp: the merit test between two points, and the
 * tolerance values in force that it reads. */
#include "validate.h"

#include <cmath>

/* The tolerance controls of the effective tolerance record, in its order. */
static const int slp_v_tolerance_codes[SLP_NWT] = {
    12124, 12125, 12126, 12127, 12128, 12129, 12130, 12131, 12132, 12133, 12134, 12135,
    12150, 12151, 12177, 12178, 12180, 12181, 12182, 12183, 12189, 12190, 12191, 12192};

double slp_effective_tolerance(TSLPprob p, int code) {
  for (int k = 0; k < SLP_NWT; ++k)
    if (slp_v_tolerance_codes[k] == code) return p->wtol[k];
  return slp_dc(p, code);
}

/* With a positive lambda the merit |S| + lambda * sense * F decides. Else
 * a clear change (2 %) of the scaled sum decides while either scaled sum
 * is above its tolerance, then likewise the absolute sum while the old one
 * is above its tolerance, and last the objective must improve by 2 % of
 * its old signed value. */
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
  return sense * f1 < 0.98 * sense * f0;
}
