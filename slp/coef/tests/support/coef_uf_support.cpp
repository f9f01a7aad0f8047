/* coef_uf_support.cpp: function instances for the tests of calls in the
 * gradient pass (kept apart from coef.h, which the driver's header does
 * not mix with). */
#include "../../../userfunc/userfunc.h"

#include <cstring>

/* A new instance of user function fn with nret results; its number. */
int coef_test_add_instance(TSLPprob p, int fn, int nret) {
  int k = (int)p->dims[D_XF].used + 1;
  if (slp_grow_to(p, D_XF, (unsigned)k + 2)) return 0;
  slp_func_instance *x = &slp_items<slp_func_instance>(p, A_XF)[k];
  memset(x, 0, sizeof *x);
  x->func = fn;
  x->innames = x->retnames = -1;
  x->nret = nret;
  p->dims[D_XF].used = (unsigned)k;
  return k;
}

/* The instance's state word (0x30 with derivatives stored). */
int coef_test_instance_state(TSLPprob p, int k) {
  slp_func_instance *x = slp_instance(p, k);
  return x ? x->state : -1;
}
