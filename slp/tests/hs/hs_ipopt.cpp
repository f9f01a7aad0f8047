/* hs_ipopt.cpp: a table problem through Ipopt's C interface (see
 * hs_ipopt.h). Bounds and rows come from the table; the functions and
 * their derivatives from hs_funcs.cpp. The Jacobian and the lower
 * triangle of the Hessian are given dense (the problems are small). */
#include "hs_ipopt.h"

#include <chrono>

#include "hs_funcs.h"
#include "trns_ipopt.h"

extern "C" {
/* the iteration callback of the same C interface */
typedef IpBool (*IpIntermediate)(IpIndex alg_mod, IpIndex iter, IpNumber obj, IpNumber inf_pr,
                                 IpNumber inf_du, IpNumber mu, IpNumber d_norm, IpNumber reg,
                                 IpNumber alpha_du, IpNumber alpha_pr, IpIndex ls, IpUserData u);
IpBool SetIntermediateCallback(IpoptProblem problem, IpIntermediate cb);
}

namespace {

// The state every callback gets back through Ipopt's user-data pointer. f and g are scratch space
// that each eval overwrites, so a callback has to copy out what it needs before it returns.
struct ctx {
  const hs_problem *pb;
  const hs_funcs *fn;
  hs_ipopt_result *r;
  hs_d2 f, g[HS_MAXM];
};

// Computes values, gradients and Hessians of the objective and all m rows in one go. The callbacks
// ignore Ipopt's new-x flag and call this each time, so no result left from an earlier x can be
// used.
void eval(ctx *c, const IpNumber *x) { hs_funcs_eval(c->fn, c->pb->n, x, &c->f, c->g, c->pb->m); }

IpBool f_eval(IpIndex, IpNumber *x, IpBool, IpNumber *obj, IpUserData u) {
  ctx *c = (ctx *)u;
  eval(c, x);
  *obj = c->f.v;
  return 1;
}
IpBool grad_eval(IpIndex n, IpNumber *x, IpBool, IpNumber *grad, IpUserData u) {
  ctx *c = (ctx *)u;
  eval(c, x);
  for (int j = 0; j < n; ++j) grad[j] = c->f.g[j];
  return 1;
}
IpBool g_eval(IpIndex, IpNumber *x, IpBool, IpIndex m, IpNumber *g, IpUserData u) {
  ctx *c = (ctx *)u;
  eval(c, x);
  for (int i = 0; i < m; ++i) g[i] = c->g[i].v;
  return 1;
}
// Ipopt calls this in two modes: with values null it asks for the positions, otherwise for the
// numbers. Both loops must walk row by row in the same order, entry (i, j) at k = i * n + j. With
// n = 4 and m = 2, row 1, column 2 is k = 6 of 8.
IpBool jac_eval(IpIndex n, IpNumber *x, IpBool, IpIndex m, IpIndex, IpIndex *irow, IpIndex *jcol,
                IpNumber *values, IpUserData u) {
  ctx *c = (ctx *)u;
  if (!values) {
    for (int i = 0, k = 0; i < m; ++i)
      for (int j = 0; j < n; ++j, ++k) irow[k] = i, jcol[k] = j;
    return 1;
  }
  eval(c, x);
  for (int i = 0, k = 0; i < m; ++i)
    for (int j = 0; j < n; ++j, ++k) values[k] = c->g[i].g[j];
  return 1;
}
// Same two modes as jac_eval, for the lower triangle: entry (i, j) with j <= i sits at k = i * (i
// + 1) / 2 + j. With n = 4, entry (3, 1) is k = 7 of 10.
IpBool h_eval(IpIndex n, IpNumber *x, IpBool, IpNumber sigma, IpIndex m, IpNumber *lambda, IpBool,
              IpIndex, IpIndex *irow, IpIndex *jcol, IpNumber *values, IpUserData u) {
  ctx *c = (ctx *)u;
  if (!values) {
    for (int i = 0, k = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j, ++k) irow[k] = i, jcol[k] = j;
    return 1;
  }
  eval(c, x);
  for (int i = 0, k = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j, ++k) {
      // Hessian of the Lagrangian: the objective's scaled by sigma plus each row's scaled by its
      // multiplier.
      double h = sigma * c->f.h[i][j];
      for (int r = 0; r < m; ++r) h += lambda[r] * c->g[r].h[i][j];
      values[k] = h;
    }
  return 1;
}

// Where on_iteration stores its count. It is set only around IpoptSolve and is per thread, so
// solves on different threads keep separate counts.
thread_local hs_ipopt_result *current = nullptr;
IpBool on_iteration(IpIndex, IpIndex iter, IpNumber, IpNumber, IpNumber, IpNumber, IpNumber,
                    IpNumber, IpNumber, IpNumber, IpIndex, IpUserData) {
  if (current) current->iterations = iter;
  return 1;
}

/* row bounds from the row type and right-hand side */
void row_bounds(const hs_row &row, double *lo, double *up) {
  *lo = row.type == 'L' ? -HS_INF : row.rhs;
  *up = row.type == 'G' ? HS_INF : row.rhs;
}

}  // namespace

// True means only that IpoptSolve ran; whether it found an optimum is in r->status.
bool hs_ipopt_solve(const hs_problem *pb, hs_ipopt_result *r) {
  ctx c{pb, hs_funcs_find(pb->name), r, {}, {}};
  if (!c.fn) return false;
  int n = pb->n, m = pb->m;
  double xl[HS_MAXN], xu[HS_MAXN], gl[HS_MAXM + 1], gu[HS_MAXM + 1], g[HS_MAXM + 1];
  double mg[HS_MAXM + 1], ml[HS_MAXN], mu[HS_MAXN];
  for (int j = 0; j < n; ++j) {
    xl[j] = pb->lb[j];
    xu[j] = pb->ub[j];
    // IpoptSolve reads the start from r->x and overwrites it with the final point.
    r->x[j] = pb->x0[j];
  }
  for (int i = 0; i < m; ++i) row_bounds(pb->rows[i], &gl[i], &gu[i]);
  auto t0 = std::chrono::steady_clock::now();
  IpoptProblem ip = CreateIpoptProblem(n, xl, xu, m, gl, gu, n * m, n * (n + 1) / 2, 0, f_eval,
                                       g_eval, grad_eval, jac_eval, h_eval);
  if (!ip) return false;
  AddIpoptIntOption(ip, (char *)"print_level", 0);
  AddIpoptStrOption(ip, (char *)"sb", (char *)"yes");
  AddIpoptNumOption(ip, (char *)"tol", 1e-10);
  // Bounds of magnitude 1e19 or more count as absent, so HS_INF must be at least that large.
  AddIpoptNumOption(ip, (char *)"nlp_lower_bound_inf", -1e19);
  AddIpoptNumOption(ip, (char *)"nlp_upper_bound_inf", 1e19);
  AddIpoptIntOption(ip, (char *)"max_iter", 3000);
  SetIntermediateCallback(ip, on_iteration);
  current = r;
  auto t1 = std::chrono::steady_clock::now();
  r->status = IpoptSolve(ip, r->x, g, &r->obj, mg, ml, mu, (IpUserData)&c);
  r->solve_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
  current = nullptr;
  FreeIpoptProblem(ip);
  r->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return true;
}
