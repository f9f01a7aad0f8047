/* uf_partials.cpp: a call with the derivatives of its value with respect
 * to its arguments, for the gradient pass of the coefficient formulas.
 * The call is made by the driver as usual. A call that belongs to a
 * function instance takes its derivatives from what the driver stored for
 * the instance (the function's own answer, differences or the simplex).
 * A call without an instance (internal functions, user functions called
 * outside an instance) has nowhere to keep derivatives, so they are taken
 * here by central differences of further calls of the driver, with the
 * driver's perturbation steps; arguments flagged as taking no derivative
 * get 0. */
#include "uf_request.h"

#include <cmath>

/* The stored derivatives of the instance's first result, one per
 * argument (0 for an argument without an ordinal); false when the
 * instance holds none for these arguments. */
static bool uf_instance_partials(TSLPprob p, int inst, int nargs, double *d) {
  slp_func_instance *x = inst ? slp_instance(p, inst) : nullptr;
  if (!x || !x->args || !(x->state & 0x20) || x->laidout < nargs || x->nret < 1) return false;
  const double *rows = (const double *)p->arr[A_XFVALUE] + x->results + x->nret;
  const int *ords = (const int *)p->arr[A_CD] + x->ordinals;
  for (int i = 0; i < nargs; ++i)
    d[i] = ords[i] > 0 && ords[i] <= x->nderiv ? rows[(ords[i] - 1) * x->nret] : 0.0;
  return true;
}

/* The value of the function at the given arguments, without an instance. */
static int uf_value_at(TSLPprob p, int type, int fn, const std::vector<double> &a, double *v) {
  std::vector<slp_calc_entry> st(a.size() + 2);
  st[0] = {0, 0, TK_MARKER, 0, 1};
  for (size_t i = 0; i < a.size(); ++i) st[a.size() - i] = {a[i], 0, TK_CONST, 0, 1};
  st[a.size() + 1] = {0, fn, type, 0, 0};
  int pos = 0;
  int rc = slp_call_function(p, (int)a.size() + 1, &pos, 0, st.data());
  if (!rc) *v = st[0].value;
  return rc;
}

static int uf_difference_partials(TSLPprob p, int type, int fn, std::vector<double> &a,
                                  const std::vector<int> &want, double *d) {
  double z = slp_dc(p, C_DELTA_Z), dr = slp_dc(p, C_DELTA_R), da = slp_dc(p, C_DELTA_A);
  for (size_t i = 0; i < a.size(); ++i) {
    d[i] = 0;
    if (!want[i]) continue;
    double x = a[i], v = fabs(x) < z ? (x < 0 ? -z : z) : x;
    double h = fabs(v * dr) + da;
    if (!(h > 0)) h = 1e-7 * (1 + fabs(x));
    double up = 0, down = 0;
    a[i] = x + h;
    int rc = uf_value_at(p, type, fn, a, &up);
    a[i] = x - h;
    if (!rc) rc = uf_value_at(p, type, fn, a, &down);
    a[i] = x;
    if (rc) return rc;
    d[i] = (up - down) / (2 * h);
  }
  return 0;
}

int slp_call_function_partials(TSLPprob p, int pos, int *respos, void *stack, int nargs,
                               double *partials) {
  slp_calc_entry *st = (slp_calc_entry *)stack;
  int type = st[pos].type, fn = st[pos].index, inst = st[pos].aux;
  /* the arguments as the driver sees them: the first nearest the call */
  std::vector<double> a;
  std::vector<int> want;
  for (int k = pos - 1; k >= 0 && st[k].type != TK_MARKER; --k) {
    if (st[k].type == 79 || st[k].type == 80 || st[k].type == 81) continue;
    a.push_back(st[k].value);
    want.push_back(!st[k].noderiv);
  }
  int rc = slp_call_function(p, pos, respos, 0, st);
  if (rc) return rc;
  if ((int)a.size() != nargs) return SLP_ERR_CHECK;
  if (uf_instance_partials(p, inst, nargs, partials)) return 0;
  return uf_difference_partials(p, type, fn, a, want, partials);
}
