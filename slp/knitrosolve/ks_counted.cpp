/* ks_counted.cpp: optimizer calls of the driver that count a failure in
 * TSLP_ERRORTRAP and pass the result on unchanged. */
#include "knitrosolve.h"

int slp_counted_TRNSgetrows(TSLPprob p, TRNSprob o, int *start, int *index, double *value,
                            int size, int *nz, int first, int last) {
  return slp_trns(p, TRNSgetrows(o, start, index, value, size, nz, first, last));
}
