/* aug_seams.cpp: a stand-in for the restore of columns that the nonlinear
 * presolve eliminated (none are, until that presolve exists); a weak
 * definition that the presolve's own replaces. */
#include "augment.h"

/* Without the nonlinear presolve no column is eliminated. */
__attribute__((weak)) int slp_presolve_restore_eliminated_values(TSLPprob, double *, double *,
                                                                 double *, double *) {
  return 0;
}
