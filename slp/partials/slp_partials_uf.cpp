/* slp_partials_uf.cpp: what the evaluation of derivative formulas asks of
 * the user-function folder: a call through the function-call driver, and
 * the derivative a function instance holds for a derivative marker. */
#include "../userfunc/userfunc.h"

int slp_partials_call(TSLPprob p, int pos, int *res, void *stack) {
  return slp_call_function(p, pos, res, 0, (slp_calc_entry *)stack);
}

/* The stored value for a marker: at the fixed offset from the instance's
 * results when it is not negative, else the derivative of result `list`
 * (1-based) with respect to the argument at position argpos, counted
 * 1-based from the last argument. */
int slp_partials_ufderivative(TSLPprob p, int instance, int argpos, int offset, int list,
                              double *v) {
  slp_func_instance *x = slp_instance(p, instance);
  const double *xv = (const double *)p->arr[A_XFVALUE];
  if (!x || !xv || !x->args) return SLP_ERR_CHECK;
  long at;
  if (offset >= 0) {
    at = (long)x->results + offset;
  } else {
    int arg = x->laidout - argpos;
    const int32_t *cd = (const int32_t *)p->arr[A_CD];
    if (!cd || arg < 0 || arg >= x->laidout || list < 1 || list > x->nret) return SLP_ERR_CHECK;
    at = (long)x->results + (long)x->nret * cd[x->ordinals + arg] + list - 1;
  }
  if (at < 0 || (unsigned long)at >= p->dims[D_XFVALUE].used) return SLP_ERR_CHECK;
  *v = xv[at];
  return 0;
}
