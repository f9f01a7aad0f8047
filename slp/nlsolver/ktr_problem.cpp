/* ktr_problem.cpp: loading a continuous problem into a context, the
 * callback registrations, the solve entry, and the refusals of what this
 * library does not provide (mixed-integer problems, complementarity
 * constraints, branching priorities). */
#include <cmath>
#include <cstring>

#include "ktr_context.h"

namespace {

// Valid indices run from 0 to limit - 1, so with limit 4 both -1 and 4 are refused. A count of 0
// passes without reading list, which may then be null; duplicates are not looked for.
bool bad_index_list(const int *list, int count, int limit) {
  for (int k = 0; k < count; ++k)
    if (list[k] < 0 || list[k] >= limit) return true;
  return false;
}

/* Structure checks: indices in range, the Hessian in the upper triangle. */
bool bad_structure(int n, int m, int nnzJ, const int *jv, const int *jc, int nnzH, const int *hr,
                   const int *hc) {
  if (nnzJ < 0 || nnzH < 0) return true;
  if (nnzJ > 0 && (!jv || !jc)) return true;
  if (nnzH > 0 && (!hr || !hc)) return true;
  // The count and null checks above must come first, since these scans read the lists directly.
  // With m = 0 any Jacobian entry is refused.
  if (bad_index_list(jv, nnzJ, n) || bad_index_list(jc, nnzJ, m)) return true;
  if (bad_index_list(hr, nnzH, n) || bad_index_list(hc, nnzH, n)) return true;
  // Row 1, column 0 is refused; 0, 1 and the diagonal 1, 1 pass.
  for (int k = 0; k < nnzH; ++k)
    if (hr[k] > hc[k]) return true;
  return false;
}

// The vector ends with count entries either way: the caller's numbers, or absent throughout when
// from is null.
void copy(std::vector<double> &to, const double *from, int count, double absent) {
  to.assign((size_t)count, absent);
  if (from)
    for (int k = 0; k < count; ++k) to[(size_t)k] = from[k];
}

}  // namespace

// Makes its checks before it writes anything, so a refused call leaves an earlier problem in the
// context as it was. The unnamed arguments (objective type, constraint types, initial multipliers)
// have no effect.
extern "C" KTR_API int KTR_init_problem(KTR_context_ptr kc, int n, int objGoal, int,
                                        const double *xLo, const double *xUp, int m,
                                        const int *, const double *cLo, const double *cUp,
                                        int nnzJ, const int *jacIndexVars,
                                        const int *jacIndexCons, int nnzH,
                                        const int *hessIndexRows, const int *hessIndexCols,
                                        const double *xInitial, const double *) {
  if (!kc || n <= 0 || m < 0) return KTR_RC_BAD_INPUT;
  if (objGoal != KTR_OBJGOAL_MINIMIZE && objGoal != KTR_OBJGOAL_MAXIMIZE) return KTR_RC_BAD_INPUT;
  if (m > 0 && (!cLo || !cUp)) return KTR_RC_BAD_INPUT;
  if (bad_structure(n, m, nnzJ, jacIndexVars, jacIndexCons, nnzH, hessIndexRows, hessIndexCols))
    return KTR_RC_BAD_INPUT;
  kc->n = n;
  kc->m = m;
  kc->goal = objGoal;
  copy(kc->xlo, xLo, n, -KTR_INFBOUND);
  copy(kc->xup, xUp, n, KTR_INFBOUND);
  copy(kc->clo, cLo, m, -KTR_INFBOUND);
  copy(kc->cup, cUp, m, KTR_INFBOUND);
  // With a count of 0 the pointers may be null: the range is empty and the vector loses any
  // earlier problem's entries.
  kc->jvar.assign(jacIndexVars, jacIndexVars + nnzJ);
  kc->jcon.assign(jacIndexCons, jacIndexCons + nnzJ);
  kc->hrow.assign(hessIndexRows, hessIndexRows + nnzH);
  kc->hcol.assign(hessIndexCols, hessIndexCols + nnzH);
  /* no initial point: the midpoint of finite bounds, else the finite
   * bound nearest 0, else 0 */
  kc->x0.assign((size_t)n, 0.0);
  for (int j = 0; j < n; ++j) {
    double lo = kc->xlo[(size_t)j], up = kc->xup[(size_t)j];
    bool fl = lo > -KTR_INFBOUND, fu = up < KTR_INFBOUND;
    // Bounds 1 and 5 give 3; a lone lower bound of 2 gives 2, one of -3 gives 0; a lone upper
    // bound of -4 gives -4. A given xInitial is taken as it stands, without being moved inside the
    // bounds.
    double v = fl && fu ? 0.5 * (lo + up) : fl ? std::fmax(lo, 0.0) : fu ? std::fmin(up, 0.0) : 0.0;
    kc->x0[(size_t)j] = xInitial ? xInitial[j] : v;
  }
  kc->loaded = true;
  return 0;
}

// A null fn is accepted and clears the registration; the missing callback is noticed only in
// KTR_solve.
extern "C" KTR_API int KTR_set_func_callback(KTR_context_ptr kc, KTR_callback *fn) {
  if (!kc) return KTR_RC_BAD_INPUT;
  kc->func = fn;
  return 0;
}
extern "C" KTR_API int KTR_set_grad_callback(KTR_context_ptr kc, KTR_callback *fn) {
  if (!kc) return KTR_RC_BAD_INPUT;
  kc->grad = fn;
  return 0;
}
extern "C" KTR_API int KTR_set_hess_callback(KTR_context_ptr kc, KTR_callback *fn) {
  if (!kc) return KTR_RC_BAD_INPUT;
  kc->hess = fn;
  return 0;
}
extern "C" KTR_API int KTR_set_newpoint_callback(KTR_context_ptr kc, KTR_callback *fn) {
  if (!kc) return KTR_RC_BAD_INPUT;
  kc->newpoint = fn;
  return 0;
}

/* Callback mode only: evalStatus 0 and the evaluation arrays unused. */
extern "C" KTR_API int KTR_solve(KTR_context_ptr kc, double *x, double *lambda, int evalStatus,
                                 double *obj, double *, double *, double *, double *, double *,
                                 void *user) {
  // lambda is required even without constraints, since the n bound multipliers follow the m
  // constraint ones in it.
  if (!kc || !x || !lambda || !obj || evalStatus != 0) return KTR_RC_BAD_INPUT;
  if (!kc->loaded || !kc->func || !kc->grad) return KTR_RC_BAD_INPUT;
  // Other hessopt values get past here without a Hessian callback, as the limited-memory mode
  // needs none.
  if (kc->set.hessopt == KTR_HESSOPT_EXACT && !kc->hess) return KTR_RC_BAD_INPUT;
  return ktr_ipopt_solve(kc, x, lambda, obj, user);
}

/* ---- not provided: the callers end their solve on these codes ---- */

extern "C" KTR_API int KTR_mip_init_problem(KTR_context_ptr kc, int, int, int, int, const int *,
                                            const double *, const double *, int, const int *,
                                            const int *, const double *, const double *, int,
                                            const int *, const int *, int, const int *,
                                            const int *, const double *, const double *) {
  // A null context gets the code without the message.
  if (kc) ktr_say(kc, "tknitro: mixed-integer problems are not supported\n");
  return KTR_RC_NOT_SUPPORTED;
}

extern "C" KTR_API int KTR_mip_solve(KTR_context_ptr, double *, double *, int, double *,
                                     double *, double *, double *, double *, double *, void *) {
  return KTR_RC_NOT_SUPPORTED;
}

extern "C" KTR_API int KTR_mip_set_branching_priorities(KTR_context_ptr, const int *) {
  return KTR_RC_NOT_SUPPORTED;
}

#ifndef TKNITRO_WITHOUT_ADDCOMPCONS
extern "C" KTR_API int KTR_addcompcons(KTR_context_ptr kc, int, const int *, const int *) {
  if (kc) ktr_say(kc, "tknitro: complementarity constraints are not supported\n");
  return KTR_RC_NOT_SUPPORTED;
}
#endif
