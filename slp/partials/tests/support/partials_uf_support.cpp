/* partials_uf_support.cpp: function instances with a stored block of
 * results and derivatives, and derivative-marker records, set up by hand
 * as the analyse phase and the function-call driver would leave them
 * (kept apart from the fixture: the driver's header does not mix with
 * coef.h). */
#include "../../../userfunc/userfunc.h"
#include "analytic.h"

#include <cstring>
#include <vector>

/* A new instance of function fn with nargs arguments and nret results;
 * stored holds the results and then the derivative rows (one row of nret
 * values per derivative ordinal); ords the argument ordinals, first
 * argument first. Returns the instance number. */
int partials_test_instance(TSLPprob p, int fn, int nargs, int nret,
                           const std::vector<double> &stored, const std::vector<int> &ords) {
  int k = (int)p->dims[D_XF].used + 1;
  if (slp_grow_to(p, D_XF, (unsigned)k + 2)) return 0;
  slp_func_instance *x = &((slp_func_instance *)p->arr[A_XF])[k];
  memset(x, 0, sizeof *x);
  x->func = fn;
  x->innames = x->retnames = -1;
  x->nret = nret;
  x->maxargs = x->laidout = nargs;
  p->dims[D_XF].used = (unsigned)k;
  unsigned start = p->dims[D_XFVALUE].used < 1 ? 1 : p->dims[D_XFVALUE].used;
  unsigned room = (unsigned)(nargs + stored.size());
  if (slp_grow_to(p, D_XFVALUE, start + room + 2)) return 0;
  double *v = (double *)p->arr[A_XFVALUE];
  memset(v + start, 0, sizeof(double) * room);
  memcpy(v + start + nargs, stored.data(), sizeof(double) * stored.size());
  p->dims[D_XFVALUE].used = start + room;
  unsigned ostart = p->dims[D_CD].used < 2 ? 2 : p->dims[D_CD].used;
  if (slp_grow_to(p, D_CD, ostart + (unsigned)nargs + 2)) return 0;
  int *cd = (int *)p->arr[A_CD];
  for (int i = 0; i < nargs; ++i) cd[ostart + i] = ords[(size_t)i];
  p->dims[D_CD].used = ostart + (unsigned)nargs;
  x->args = (int32_t)start;
  x->results = (int32_t)start + nargs;
  x->ordinals = (int32_t)ostart;
  x->room = (int32_t)room;
  x->nderiv = nargs;
  x->state = 0x30;
  return k;
}

/* A derivative-marker record; its number (the marker token's value). */
int partials_test_marker(TSLPprob p, int instance, int argpos, int offset, int list) {
  int k = (int)p->dims[41].used + 1;
  if (slp_grow_to(p, 41, (unsigned)k + 2)) return 0;
  slpa::slp_symb_ufdiff *d = (slpa::slp_symb_ufdiff *)p->arr[A_SYMBUF];
  d[k] = slpa::slp_symb_ufdiff{0, instance, -1, argpos, offset, list};
  p->dims[41].used = (unsigned)k;
  return k;
}
