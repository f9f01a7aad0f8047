/* aug_seams.cpp: stand-ins for routines that neighbouring parts of the
 * library own: the analyse phase of construction, the coefficient batch
 * written under the matrix tolerance, and the restore of columns that the
 * nonlinear presolve eliminated. Each is a weak definition: the owner's
 * own definition replaces it when both are linked. */
#include "augment.h"

/* Without the analyse phase a problem counts as analysed as it stands. */
__attribute__((weak)) int slp_construct_analyse(TSLPprob p, int) {
  slp_ia(p, TSLP_STATE) |= 0x10000000;
  return 0;
}

__attribute__((weak)) int slp_coef_chgmcoef_tol(TSLPprob p, TRNSprob o, int n, const int *rows,
                                                const int *cols, const double *values) {
  if (n <= 0) return 0;
  double saved = 0;
  if (int rc = slp_trns_ok(p, TRNSgetdblcontrol(o, TRNS_MATRIXTOL, &saved))) return rc;
  if (int rc = slp_trns_ok(p, TRNSsetdblcontrol(o, TRNS_MATRIXTOL, slp_dc(p, SLP_C_MATRIXTOL))))
    return rc;
  if (int rc = slp_trns_ok(p, TRNSchgmcoef(o, n, rows, cols, values))) return rc;
  return slp_trns_ok(p, TRNSsetdblcontrol(o, TRNS_MATRIXTOL, saved));
}

/* Without the nonlinear presolve no column is eliminated. */
__attribute__((weak)) int slp_presolve_restore_eliminated_values(TSLPprob, double *, double *,
                                                                 double *, double *) {
  return 0;
}
