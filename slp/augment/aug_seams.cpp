/* aug_seams.cpp: stand-ins for routines that neighbouring parts of the
 * library own: the analyse phase of construction and the restore of
 * columns that the nonlinear presolve eliminated. Each is a weak definition: the owner's
 * own definition replaces it when both are linked. */
#include "augment.h"

/* Without the analyse phase a problem counts as analysed as it stands. */
__attribute__((weak)) int slp_construct_analyse(TSLPprob p, int) {
  slp_ia(p, TSLP_STATE) |= 0x10000000;
  return 0;
}

/* Without the nonlinear presolve no column is eliminated. */
__attribute__((weak)) int slp_presolve_restore_eliminated_values(TSLPprob, double *, double *,
                                                                 double *, double *) {
  return 0;
}
