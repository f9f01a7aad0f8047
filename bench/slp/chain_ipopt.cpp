/* chain_ipopt.cpp: the chain problem of chain.h through Ipopt's C
 * interface, with its gradient, Jacobian and Hessian written out by hand
 * (the Hessian is tridiagonal). */
#include "chain_ipopt.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "chain.h"
#include "trns_ipopt.h"

extern "C" {
// Ipopt calls through this signature and C linkage hides any mismatch from the linker, so the
// parameter order and types must match Ipopt's own callback exactly.
typedef IpBool (*IpIntermediate)(IpIndex alg_mod, IpIndex iter, IpNumber obj, IpNumber inf_pr,
                                 IpNumber inf_du, IpNumber mu, IpNumber d_norm, IpNumber reg,
                                 IpNumber alpha_du, IpNumber alpha_pr, IpIndex ls, IpUserData u);
IpBool SetIntermediateCallback(IpoptProblem problem, IpIntermediate cb);
}

namespace {

IpBool f_eval(IpIndex n, IpNumber *x, IpBool, IpNumber *obj, IpUserData) {
  *obj = chain_objective(n, x);
  return 1;
}
IpBool grad_eval(IpIndex n, IpNumber *x, IpBool, IpNumber *g, IpUserData) {
  // Cleared first because the loop accumulates: an inner variable gets a share from two
  // neighbouring terms.
  for (int j = 0; j < n; ++j) g[j] = 0;
  for (int i = 0; i + 1 < n; ++i) {
    double a = x[i + 1] - x[i] * x[i], b = 1 - x[i];
    // With a = x[i+1] - x[i]^2, da/dx[i] is -2 x[i]. At x[i] = -1.2, x[i+1] = 1: a = -0.44, b =
    // 2.2, so g[i] gains -215.6 and g[i+1] gains -88.
    g[i] += -400 * a * x[i] - 2 * b;
    g[i + 1] += 200 * a;
  }
  return 1;
}
// Returns the bare sum; the n / 2 is held in the row's bounds gl and gu.
IpBool g_eval(IpIndex n, IpNumber *x, IpBool, IpIndex, IpNumber *g, IpUserData) {
  double s = 0;
  for (int j = 0; j < n; ++j) s += x[j];
  g[0] = s;
  return 1;
}
IpBool jac_eval(IpIndex n, IpNumber *, IpBool, IpIndex, IpIndex, IpIndex *irow, IpIndex *jcol,
                IpNumber *values, IpUserData) {
  for (int j = 0; j < n; ++j) {
    // Ipopt passes null values when it asks for the structure, and null irow and jcol when it asks
    // for the numbers.
    if (values) values[j] = 1;
    else irow[j] = 0, jcol[j] = j;
  }
  return 1;
}
/* entries: (j, j) for every j, then (j + 1, j) */
IpBool h_eval(IpIndex n, IpNumber *x, IpBool, IpNumber sigma, IpIndex, IpNumber *, IpBool, IpIndex,
              IpIndex *irow, IpIndex *jcol, IpNumber *values, IpUserData) {
  // Lower triangle only, as Ipopt expects of a symmetric matrix. For n = 4, slots 0..3 are the
  // diagonal and 4..6 the subdiagonal, 2n - 1 in all.
  if (!values) {
    for (int j = 0; j < n; ++j) irow[j] = jcol[j] = j;
    for (int j = 0; j + 1 < n; ++j) irow[n + j] = j + 1, jcol[n + j] = j;
    return 1;
  }
  for (int j = 0; j < 2 * n - 1; ++j) values[j] = 0;
  for (int i = 0; i + 1 < n; ++i) {
    // The row is linear and adds no curvature, so its multiplier is ignored and only sigma, the
    // objective's factor, scales the entries.
    values[i] += sigma * (1200 * x[i] * x[i] - 400 * x[i + 1] + 2);
    values[i + 1] += sigma * 200;
    values[n + i] += sigma * (-400 * x[i]);
  }
  return 1;
}

// Carries the iteration number from on_iteration to chain_ipopt_solve; one copy per thread keeps
// concurrent solves apart.
thread_local int last_iter = 0;
IpBool on_iteration(IpIndex, IpIndex iter, IpNumber, IpNumber, IpNumber, IpNumber, IpNumber,
                    IpNumber, IpNumber, IpNumber, IpIndex, IpUserData) {
  last_iter = iter;
  // Zero here would make Ipopt stop the solve.
  return 1;
}

}  // namespace

double chain_objective(int n, const double *x) {
  double f = 0;
  for (int i = 0; i + 1 < n; ++i) {
    double a = x[i + 1] - x[i] * x[i], b = 1 - x[i];
    f += 100 * a * a + b * b;
  }
  return f;
}

void chain_first_order(int n, const double *x, double *residual, double *violation) {
  std::vector<double> g((size_t)n);
  grad_eval(n, const_cast<double *>(x), 1, g.data(), nullptr);
  double mean = 0, sum = 0, r = 0;
  // The row's gradient is all ones, so at a stationary point every g[j] equals one multiplier.
  for (int j = 0; j < n; ++j) mean += g[(size_t)j] / n, sum += x[j];
  for (int j = 0; j < n; ++j) r = std::max(r, std::fabs(g[(size_t)j] - mean));
  *residual = r;
  *violation = std::fabs(sum - n / 2.0);
}

int chain_ipopt_solve(int n, const double *x0, double *x, double *obj, int *iterations,
                      double *seconds) {
  // Magnitudes beyond Ipopt's default infinity threshold of 1e19, so the variables are free.
  std::vector<double> xl((size_t)n, -1e20), xu((size_t)n, 1e20), mg(1), ml((size_t)n),
      mu((size_t)n);
  double gl = n / 2.0, gu = n / 2.0, g = 0;
  // The counts n and 2n - 1 must match what jac_eval and h_eval fill; the 0 selects zero-based
  // indices.
  IpoptProblem ip = CreateIpoptProblem(n, xl.data(), xu.data(), 1, &gl, &gu, n, 2 * n - 1, 0,
                                       f_eval, g_eval, grad_eval, jac_eval, h_eval);
  // The output arguments are left unwritten on this path.
  if (!ip) return -199;
  AddIpoptIntOption(ip, (char *)"print_level", 0);
  AddIpoptStrOption(ip, (char *)"sb", (char *)"yes");
  AddIpoptNumOption(ip, (char *)"tol", 1e-8);
  AddIpoptIntOption(ip, (char *)"max_iter", 3000);
  SetIntermediateCallback(ip, on_iteration);
  if (x0)
    std::copy(x0, x0 + n, x);
  else
    chain_start(n, x);
  // Clears the count left by an earlier solve on this thread.
  last_iter = 0;
  auto t0 = std::chrono::steady_clock::now();
  int st = IpoptSolve(ip, x, &g, obj, mg.data(), ml.data(), mu.data(), nullptr);
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  *iterations = last_iter;
  FreeIpoptProblem(ip);
  return st;
}
