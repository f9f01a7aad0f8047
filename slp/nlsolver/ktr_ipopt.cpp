/* ktr_ipopt.cpp: one solve of a loaded context over Ipopt's C interface.
 *
 * Ipopt asks for the objective, the constraints, the gradient and the
 * Jacobian apart; the caller's callbacks deliver the first two together
 * (request 1) and the last two together (request 2), so each pair is kept
 * for the point it was computed at. Ipopt's Hessian is
 * s*H(f) + sum mu_i H(c_i) with s its objective factor (times -1 when
 * maximising, since Ipopt minimises); the callback's request 3 gives
 * H(f) + sum lambda_i H(c_i), so it is asked with lambda = mu / s and the
 * result scaled by s; with s = 0 request 8 (no objective) is asked with mu.
 * The caller's Hessian is an upper triangle, Ipopt's a lower one: the
 * indices are swapped.
 *
 * Multipliers come back in the caller's convention: grad f + J' lambda +
 * lambda_x = 0 at the solution, constraints first, then one per variable
 * (Ipopt's upper minus lower bound multiplier); a maximisation flips the
 * signs, since Ipopt solved min -f.
 *
 * Ipopt's own output is switched off; the progress lines it would print
 * are written through the context's output by the iteration callback, by
 * the output level. A callback's stop request (-504) or a new-point
 * callback's non-zero answer ends the solve at the next iteration. */
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "ktr_context.h"
#include "trns_ipopt.h"

extern "C" {
typedef IpBool (*IpIntermediate)(IpIndex alg_mod, IpIndex iter, IpNumber obj, IpNumber inf_pr,
                                 IpNumber inf_du, IpNumber mu, IpNumber d_norm, IpNumber reg,
                                 IpNumber alpha_du, IpNumber alpha_pr, IpIndex ls, IpUserData u);
IpBool SetIntermediateCallback(IpoptProblem problem, IpIntermediate cb);
}

namespace {

/* Ipopt's return codes beyond those of trns_ipopt.h */
enum {
  IP_SEARCH_DIRECTION_TOO_SMALL = 3, IP_USER_STOP = 5, IP_FEASIBLE_POINT_FOUND = 6,
  IP_MAX_ITER = -1, IP_RESTORATION_FAILED = -2, IP_ERROR_IN_STEP = -3, IP_MAX_CPU = -4,
  IP_TOO_FEW_DOF = -10, IP_INVALID_PROBLEM = -11, IP_INVALID_OPTION = -12,
  IP_INVALID_NUMBER = -13, IP_OUT_OF_MEMORY = -102,
};

struct adapter {
  KTR_context *kc = nullptr;
  void *user = nullptr;
  int n = 0, m = 0, nnzj = 0, nnzh = 0;
  double sign = 1;                    /* 1 minimise, -1 maximise */
  std::vector<double> fc_x, c, ga_x, g, jac, lam, h, last_lam;
  double f = 0;
  bool have_fc = false, have_ga = false;
  int eval_rc = 0;                  /* the last failing callback's code */
  bool stop = false;
};

bool same_point(const std::vector<double> &kept, const double *x, int n) {
  return std::memcmp(kept.data(), x, sizeof(double) * (size_t)n) == 0;
}

/* A callback's answer: 0 goes on; -504 asks the solve to stop. */
bool answered(adapter *a, int rc) {
  if (rc == 0) return true;
  if (rc == KTR_RC_USER_TERMINATION) a->stop = true;
  else a->eval_rc = rc;
  return false;
}

bool eval_fc(adapter *a, const double *x) {
  if (a->have_fc && same_point(a->fc_x, x, a->n)) return true;
  a->have_fc = false;
  std::fill(a->lam.begin(), a->lam.end(), 0.0);
  ++a->kc->fc_evals;
  int rc = a->kc->func(KTR_RC_EVALFC, a->n, a->m, a->nnzj, a->nnzh, x, a->lam.data(), &a->f,
                       a->c.data(), a->g.data(), a->jac.data(), a->h.data(), nullptr, a->user);
  if (!answered(a, rc) || !std::isfinite(a->f)) return false;
  std::memcpy(a->fc_x.data(), x, sizeof(double) * (size_t)a->n);
  a->have_fc = true;
  return true;
}

bool eval_ga(adapter *a, const double *x) {
  if (a->have_ga && same_point(a->ga_x, x, a->n)) return true;
  a->have_ga = false;
  std::fill(a->lam.begin(), a->lam.end(), 0.0);
  ++a->kc->ga_evals;
  double f = 0;
  int rc = a->kc->grad(KTR_RC_EVALGA, a->n, a->m, a->nnzj, a->nnzh, x, a->lam.data(), &f,
                       a->c.data(), a->g.data(), a->jac.data(), a->h.data(), nullptr, a->user);
  if (!answered(a, rc)) return false;
  std::memcpy(a->ga_x.data(), x, sizeof(double) * (size_t)a->n);
  a->have_ga = true;
  return true;
}

IpBool f_eval(IpIndex, IpNumber *x, IpBool, IpNumber *obj, IpUserData u) {
  adapter *a = (adapter *)u;
  if (!eval_fc(a, x)) return 0;
  *obj = a->sign * a->f;
  return 1;
}

IpBool g_eval(IpIndex, IpNumber *x, IpBool, IpIndex m, IpNumber *g, IpUserData u) {
  adapter *a = (adapter *)u;
  if (!eval_fc(a, x)) return 0;
  for (int i = 0; i < m; ++i) g[i] = a->c[(size_t)i];
  return 1;
}

IpBool grad_eval(IpIndex n, IpNumber *x, IpBool, IpNumber *grad, IpUserData u) {
  adapter *a = (adapter *)u;
  if (!eval_ga(a, x)) return 0;
  for (int j = 0; j < n; ++j) grad[j] = a->sign * a->g[(size_t)j];
  return 1;
}

IpBool jac_eval(IpIndex, IpNumber *x, IpBool, IpIndex, IpIndex nele, IpIndex *irow, IpIndex *jcol,
                IpNumber *values, IpUserData u) {
  adapter *a = (adapter *)u;
  if (!values) {
    for (int k = 0; k < nele; ++k) {
      irow[k] = a->kc->jcon[(size_t)k];
      jcol[k] = a->kc->jvar[(size_t)k];
    }
    return 1;
  }
  if (!eval_ga(a, x)) return 0;
  for (int k = 0; k < nele; ++k) values[k] = a->jac[(size_t)k];
  return 1;
}

IpBool h_eval(IpIndex, IpNumber *x, IpBool, IpNumber sigma, IpIndex m, IpNumber *mu, IpBool,
              IpIndex nele, IpIndex *irow, IpIndex *jcol, IpNumber *values, IpUserData u) {
  adapter *a = (adapter *)u;
  if (!values) {
    for (int k = 0; k < nele; ++k) {
      irow[k] = a->kc->hcol[(size_t)k];
      jcol[k] = a->kc->hrow[(size_t)k];
    }
    return 1;
  }
  double s = a->sign * sigma;
  std::fill(a->lam.begin(), a->lam.end(), 0.0);
  for (int i = 0; i < m; ++i) {
    a->lam[(size_t)i] = s != 0 ? mu[i] / s : mu[i];
    a->last_lam[(size_t)i] = a->sign * mu[i];
  }
  int request = s != 0 ? KTR_RC_EVALH : KTR_RC_EVALH_NO_F;
  std::fill(a->h.begin(), a->h.end(), 0.0);
  ++a->kc->h_evals;
  double f = 0;
  int rc = a->kc->hess(request, a->n, a->m, a->nnzj, a->nnzh, x, a->lam.data(), &f, a->c.data(),
                       a->g.data(), a->jac.data(), a->h.data(), nullptr, a->user);
  if (!answered(a, rc)) return 0;
  double scale = s != 0 ? s : 1.0;
  for (int k = 0; k < nele; ++k) values[k] = scale * a->h[(size_t)k];
  return 1;
}

void progress_line(adapter *a, int iter, double obj, double inf_pr, double inf_du) {
  int level = a->kc->set.outlev;
  if (level < 2 || (level == 2 && iter % 10 != 0)) return;
  ktr_say(a->kc, "%6d  %16.8e  %10.3e  %10.3e\n", iter, a->sign * obj, inf_pr, inf_du);
}

/* After each iteration: the count, a progress line, the new-point
 * callback at the last point evaluated, and the stop requests. */
IpBool on_iteration(IpIndex, IpIndex iter, IpNumber obj, IpNumber inf_pr, IpNumber inf_du,
                    IpNumber, IpNumber, IpNumber, IpNumber, IpNumber, IpIndex, IpUserData u) {
  adapter *a = (adapter *)u;
  a->kc->iters = iter;
  progress_line(a, iter, obj, inf_pr, inf_du);
  if (a->stop) return 0;
  if (iter > 0 && a->kc->newpoint && a->have_fc) {
    double f = a->f;
    std::vector<double> lam(a->last_lam);
    int rc = a->kc->newpoint(KTR_RC_NEWPOINT, a->n, a->m, a->nnzj, a->nnzh, a->fc_x.data(),
                             lam.data(), &f, a->c.data(), a->g.data(), a->jac.data(),
                             a->h.data(), nullptr, a->user);
    if (rc != 0) a->stop = true;
  }
  return a->stop ? 0 : 1;
}

void set_options(IpoptProblem ip, const ktr_settings &s) {
  /* no options file: Ipopt would read "ipopt.opt" from the working
   * folder, so a file there would change every solve */
  AddIpoptStrOption(ip, (char *)"option_file_name", (char *)"");
  AddIpoptIntOption(ip, (char *)"print_level", 0);
  AddIpoptStrOption(ip, (char *)"sb", (char *)"yes");
  AddIpoptIntOption(ip, (char *)"max_iter", s.maxit);
  AddIpoptNumOption(ip, (char *)"tol", s.opttol);
  AddIpoptNumOption(ip, (char *)"constr_viol_tol", s.feastol);
  if (s.opttolabs > 0) AddIpoptNumOption(ip, (char *)"dual_inf_tol", s.opttolabs);
  AddIpoptNumOption(ip, (char *)"max_cpu_time", s.maxtime);
  AddIpoptNumOption(ip, (char *)"mu_init", s.initmu);
  AddIpoptNumOption(ip, (char *)"nlp_lower_bound_inf", -0.99 * KTR_INFBOUND);
  AddIpoptNumOption(ip, (char *)"nlp_upper_bound_inf", 0.99 * KTR_INFBOUND);
  if (s.hessopt != KTR_HESSOPT_EXACT) {
    AddIpoptStrOption(ip, (char *)"hessian_approximation", (char *)"limited-memory");
    AddIpoptIntOption(ip, (char *)"limited_memory_max_history", s.lmsize);
  }
  if (s.honorbnds == 1) AddIpoptStrOption(ip, (char *)"honor_original_bounds", (char *)"yes");
  if (s.scale == 0) AddIpoptStrOption(ip, (char *)"nlp_scaling_method", (char *)"none");
}

/* Ipopt's ending as a return code, by whether the final point is feasible. */
int map_status(const adapter &a, int status, bool feasible) {
  if (a.stop) return KTR_RC_USER_TERMINATION;
  switch (status) {
    case IP_SOLVE_SUCCEEDED: return KTR_RC_OPTIMAL;
    case IP_SOLVED_TO_ACCEPTABLE_LEVEL: return KTR_RC_NEAR_OPT;
    case IP_INFEASIBLE_PROBLEM_DETECTED: return KTR_RC_INFEASIBLE;
    case IP_SEARCH_DIRECTION_TOO_SMALL:
    case IP_RESTORATION_FAILED:
      return feasible ? KTR_RC_FEAS_NO_IMPROVE : KTR_RC_INFEAS_NO_IMPROVE;
    case IP_DIVERGING_ITERATES: return KTR_RC_UNBOUNDED;
    case IP_USER_STOP: return KTR_RC_USER_TERMINATION;
    case IP_FEASIBLE_POINT_FOUND: return KTR_RC_FEAS_POINT;
    case IP_MAX_ITER: return feasible ? KTR_RC_ITER_LIMIT_FEAS : KTR_RC_ITER_LIMIT_INFEAS;
    case IP_MAX_CPU: return feasible ? KTR_RC_TIME_LIMIT_FEAS : KTR_RC_TIME_LIMIT_INFEAS;
    case IP_TOO_FEW_DOF: return KTR_RC_BAD_PROBLEM;
    case IP_INVALID_PROBLEM:
    case IP_INVALID_OPTION: return KTR_RC_BAD_INPUT;
    case IP_OUT_OF_MEMORY: return KTR_RC_OUT_OF_MEMORY;
    case IP_INVALID_NUMBER: return a.eval_rc ? a.eval_rc : KTR_RC_EVAL_ERR;
    default: return a.eval_rc ? a.eval_rc : KTR_RC_INTERNAL_ERROR;
  }
}

const char *ending_text(int rc) {
  switch (rc) {
    case KTR_RC_OPTIMAL: return "Locally optimal solution found.";
    case KTR_RC_NEAR_OPT: return "Acceptable solution found (looser tolerances).";
    case KTR_RC_FEAS_NO_IMPROVE: return "Feasible point found; no further progress possible.";
    case KTR_RC_FEAS_POINT: return "Feasible point found.";
    case KTR_RC_INFEASIBLE: return "Converged to a locally infeasible point.";
    case KTR_RC_INFEAS_NO_IMPROVE: return "Infeasible point; no further progress possible.";
    case KTR_RC_UNBOUNDED: return "Problem appears to be unbounded.";
    case KTR_RC_ITER_LIMIT_FEAS:
    case KTR_RC_ITER_LIMIT_INFEAS: return "Iteration limit reached.";
    case KTR_RC_TIME_LIMIT_FEAS:
    case KTR_RC_TIME_LIMIT_INFEAS: return "Time limit reached.";
    case KTR_RC_USER_TERMINATION: return "Stopped by the caller.";
    case KTR_RC_CALLBACK_ERR:
    case KTR_RC_EVAL_ERR: return "Evaluation error.";
    default: return "Solve ended with an error.";
  }
}

}  // namespace

int ktr_ipopt_solve(KTR_context *kc, double *x, double *lambda, double *obj, void *user) {
  int n = kc->n, m = kc->m;
  int nnzj = (int)kc->jvar.size(), nnzh = (int)kc->hrow.size();
  adapter a;
  a.kc = kc;
  a.user = user;
  a.n = n, a.m = m, a.nnzj = nnzj, a.nnzh = nnzh;
  a.sign = kc->goal == KTR_OBJGOAL_MAXIMIZE ? -1.0 : 1.0;
  a.fc_x.assign((size_t)n, 0.0);
  a.ga_x.assign((size_t)n, 0.0);
  a.c.assign((size_t)m + 1, 0.0);
  a.g.assign((size_t)n, 0.0);
  a.jac.assign((size_t)nnzj + 1, 0.0);
  a.h.assign((size_t)nnzh + 1, 0.0);
  a.lam.assign((size_t)(m + n), 0.0);
  a.last_lam.assign((size_t)(m + n), 0.0);
  kc->iters = kc->fc_evals = kc->ga_evals = kc->h_evals = 0;
  kc->feas_error = 0;

  std::vector<double> xl(kc->xlo), xu(kc->xup), gl(kc->clo), gu(kc->cup);
  gl.push_back(0);
  gu.push_back(0);
  bool exact = kc->set.hessopt == KTR_HESSOPT_EXACT;
  IpoptProblem ip = CreateIpoptProblem(n, xl.data(), xu.data(), m, gl.data(), gu.data(), nnzj,
                                       exact ? nnzh : 0, 0, f_eval, g_eval, grad_eval, jac_eval,
                                       h_eval);
  if (!ip) return KTR_RC_BAD_INPUT;
  set_options(ip, kc->set);
  SetIntermediateCallback(ip, on_iteration);
  if (kc->set.outlev >= 1)
    ktr_say(kc, "tknitro: %d variables, %d constraints, %d Jacobian and %d Hessian entries\n", n,
            m, nnzj, nnzh);

  std::vector<double> xw(kc->x0), g((size_t)m + 1, 0.0), mg((size_t)m + 1, 0.0);
  std::vector<double> ml((size_t)n, 0.0), mu((size_t)n, 0.0);
  double objv = 0;
  int status = IpoptSolve(ip, xw.data(), g.data(), &objv, mg.data(), ml.data(), mu.data(), &a);
  FreeIpoptProblem(ip);

  for (int j = 0; j < n; ++j) {
    x[j] = xw[(size_t)j];
    lambda[m + j] = a.sign * (mu[(size_t)j] - ml[(size_t)j]);
  }
  for (int i = 0; i < m; ++i) lambda[i] = a.sign * mg[(size_t)i];
  *obj = a.sign * objv;
  kc->feas_error = ktr_infeasibility(kc, x, g.data());
  int rc = map_status(a, status, kc->feas_error <= kc->set.feastol);
  if (kc->set.outlev >= 1) {
    ktr_say(kc, "EXIT: %s (%d)\n", ending_text(rc), rc);
    ktr_say(kc, "Final objective value = %.8e, feasibility error = %.3e\n", *obj, kc->feas_error);
    ktr_say(kc, "Iterations = %d, function evaluations = %d\n", kc->iters, kc->fc_evals);
  }
  return rc;
}
