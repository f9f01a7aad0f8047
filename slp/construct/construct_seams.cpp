/* construct_seams.cpp: what construction calls of the folders that build
 * the augment phase, the function instances and the analytic derivative
 * set-up, and of the external solver's link. Each is a weak definition
 * that the real one replaces when its folder is linked in:
 * - the augment phase refuses with a clear error, so that TSLPconstruct
 *   never reports a construction it has not made;
 * - without instances and names to find, the analyse phase goes on as for
 *   a problem without function calls;
 * - the analytic set-up makes no derivative formulas, so derivatives
 *   take the numerical route;
 * - the external solver's link keeps no control: honour-bounds reads 0. */
#include "construct.h"

#define SLP_WEAK __attribute__((weak))

SLP_WEAK int slp_construct_augment(TSLPprob p, int) {
  ts_printf(p, "4Tarnel-SLP error: the augment phase of construction is not yet available in "
               "this library");
  return SLP_ERR_CHECK;
}

SLP_WEAK int slp_analytic_setup(TSLPprob) { return 0; }
SLP_WEAK int slp_construct_find_instances(TSLPprob) { return 0; }
SLP_WEAK int slp_construct_instance_names(TSLPprob) { return 0; }
SLP_WEAK void slp_construct_instances_done(TSLPprob) {}
SLP_WEAK int slp_ktr_honour_bounds(TSLPprob) { return 0; }
