/* ktr_hs071.c: the solver library through its C calls alone, on
 * Hock-Schittkowski problem 71 (published optimum 17.0140173 at
 * (1, 4.7429994, 3.8211503, 1.3794082)):
 *   min x1 x4 (x1 + x2 + x3) + x3
 *   s.t. x1 x2 x3 x4 >= 25, x1^2 + x2^2 + x3^2 + x4^2 = 40, 1 <= x <= 5,
 *   start (1, 5, 5, 1).
 * Each check prints its verdict; the last line counts them. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "tknitro.h"

static int passed, failed;
static void check(int ok, const char *what) {
  printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (ok) ++passed;
  else ++failed;
}
/* Relative for wanted values above 1 in size, absolute below: for 17.0140173 and rel 1e-6 the gap
   may be about 1.7e-5, for 0.5 it is 1e-6. */
static int near(double got, double want, double rel) {
  return fabs(got - want) <= rel * fmax(1.0, fabs(want));
}

/* ---- the problem; sign -1 poses max -f ---- */
static double sign = 1;
/* Compared with fc_calls, which load sets back to 0: 5 lets five calls succeed and fails the
   sixth, 0 fails from the first, -1 turns failing off. */
static int fail_after = -1;    /* the function callback fails from this call on */
static int fail_code = 0;
static int fc_calls = 0;
static int wrong_gradient = 0; /* the gradient callback spoils d/dx1 */
static int stop_at_iteration = -1;
static int newpoint_calls = 0;

/* Both Jacobian rows are dense: entries 0 to 3 belong to the product constraint, 4 to 7 to the sum
   of squares. grad must fill jac in this order. */
static const int jvar[8] = {0, 1, 2, 3, 0, 1, 2, 3};
static const int jcon[8] = {0, 0, 0, 0, 1, 1, 1, 1};
/* Upper triangle row by row; hess writes h[k] for the pair hrow[k], hcol[k], so h[5] is the entry
   for x[1] and x[2]. */
static const int hrow[10] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 3};
static const int hcol[10] = {0, 1, 2, 3, 1, 2, 3, 2, 3, 3};

static int func(int req, int n, int m, int nj, int nh, const double *x, const double *lam,
                double *obj, double *c, double *g, double *jac, double *h, double *hv, void *u) {
  ++fc_calls;
  if (fail_after >= 0 && fc_calls > fail_after) return fail_code;
  *obj = sign * (x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2]);
  c[0] = x[0] * x[1] * x[2] * x[3];
  c[1] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3];
  return 0;
}

static int grad(int req, int n, int m, int nj, int nh, const double *x, const double *lam,
                double *obj, double *c, double *g, double *jac, double *h, double *hv, void *u) {
  g[0] = sign * (x[3] * (2 * x[0] + x[1] + x[2])) + (wrong_gradient ? 1.0 : 0.0);
  g[1] = sign * (x[0] * x[3]);
  g[2] = sign * (x[0] * x[3] + 1);
  g[3] = sign * (x[0] * (x[0] + x[1] + x[2]));
  jac[0] = x[1] * x[2] * x[3];
  jac[1] = x[0] * x[2] * x[3];
  jac[2] = x[0] * x[1] * x[3];
  jac[3] = x[0] * x[1] * x[2];
  for (int j = 0; j < 4; ++j) jac[4 + j] = 2 * x[j];
  return 0;
}

/* request 3: H(f) + l0 H(c0) + l1 H(c1); request 8 without H(f) */
static int hess(int req, int n, int m, int nj, int nh, const double *x, const double *lam,
                double *obj, double *c, double *g, double *jac, double *h, double *hv, void *u) {
  /* Request 8 sets s to 0, which drops the objective's terms from each entry below. The bound
     multipliers from lam[2] on play no part, since bounds have no curvature. */
  double s = req == KTR_RC_EVALH ? sign : 0, l0 = lam[0], l1 = lam[1];
  h[0] = s * 2 * x[3] + 2 * l1;
  h[1] = s * x[3] + l0 * x[2] * x[3];
  h[2] = s * x[3] + l0 * x[1] * x[3];
  h[3] = s * (2 * x[0] + x[1] + x[2]) + l0 * x[1] * x[2];
  h[4] = 2 * l1;
  h[5] = l0 * x[0] * x[3];
  h[6] = s * x[0] + l0 * x[0] * x[2];
  h[7] = 2 * l1;
  h[8] = s * x[0] + l0 * x[0] * x[1];
  h[9] = 2 * l1;
  return 0;
}

static int newpoint(int req, int n, int m, int nj, int nh, const double *x, const double *lam,
                    double *obj, double *c, double *g, double *jac, double *h, double *hv,
                    void *u) {
  ++newpoint_calls;
  /* The count starts at 1, so 2 ends the solve at the second new point; -1 never matches. */
  return req == KTR_RC_NEWPOINT && newpoint_calls == stop_at_iteration ? 1 : 0;
}

static char said[65536];
static int say(const char *text, void *u) {
  /* A text that would overflow the buffer is dropped whole; the strict comparison leaves room for
     the terminator. */
  if (strlen(said) + strlen(text) < sizeof said) strcat(said, text);
  return 0;
}

/* Gives each case a fresh context, an empty log and zeroed counters. sign, the failure switches
   and stop_at_iteration are left alone, so a test that changes them has to put them back. The
   caller frees the context. */
static KTR_context_ptr load(int goal, int outlev) {
  static const double xlo[4] = {1, 1, 1, 1}, xup[4] = {5, 5, 5, 5};
  static const double clo[2] = {25, 40}, cup[2] = {KTR_INFBOUND, 40};
  static const int ctype[2] = {KTR_CONTYPE_GENERAL, KTR_CONTYPE_QUADRATIC};
  static const double x0[4] = {1, 5, 5, 1};
  KTR_context_ptr kc = KTR_new_puts(say, NULL);
  said[0] = 0;
  fc_calls = 0;
  newpoint_calls = 0;
  KTR_set_int_param(kc, KTR_PARAM_OUTLEV, outlev);
  KTR_set_double_param(kc, KTR_PARAM_OPTTOL, 1e-9);
  if (KTR_init_problem(kc, 4, goal, KTR_OBJTYPE_GENERAL, xlo, xup, 2, ctype, clo, cup, 8, jvar,
                       jcon, 10, hrow, hcol, x0, NULL) != 0)
    return NULL;
  KTR_set_func_callback(kc, func);
  KTR_set_grad_callback(kc, grad);
  KTR_set_hess_callback(kc, hess);
  return kc;
}

/* grad f + J' lambda + lambda_x, the largest entry */
static double stationarity(const double *x, const double *lam) {
  /* Calls grad directly, so the result carries the current sign. lam holds the two constraint
     multipliers first, then the four bound multipliers from index 2. */
  double g[4], c[2], jac[8], worst = 0;
  grad(2, 4, 2, 8, 10, x, lam, NULL, c, g, jac, NULL, NULL, NULL);
  for (int j = 0; j < 4; ++j) {
    double r = g[j] + lam[0] * jac[j] + lam[1] * jac[4 + j] + lam[2 + j];
    worst = fmax(worst, fabs(r));
  }
  return worst;
}

static int solve(KTR_context_ptr kc, double *x, double *lam, double *obj) {
  return KTR_solve(kc, x, lam, 0, obj, NULL, NULL, NULL, NULL, NULL, NULL);
}

static void optimum_both_ways(void) {
  for (int goal = 0; goal <= 1; ++goal) {
    /* sign must match the goal before the solve: maximising -f has the same optimal point, with
       objective -17.0140173. */
    sign = goal ? -1 : 1;
    KTR_context_ptr kc = load(goal, 0);
    double x[4], lam[6], obj = 0;
    int rc = solve(kc, x, lam, &obj);
    check(rc == 0, goal ? "max -f: optimal" : "min f: optimal");
    check(near(obj, sign * 17.0140173, 1e-6), "objective at the published optimum");
    check(near(x[1], 4.7429994, 1e-5) && near(x[2], 3.8211503, 1e-5) && near(x[3], 1.3794082, 1e-5),
          "point at the published optimum");
    check(stationarity(x, lam) < 1e-6, "multipliers: grad f + J'lambda + lambda_x = 0");
    /* x1 ends at its lower bound 1. When minimising, grad f + J'lambda is about 1.09 there, so
       lambda_x1 is about -1.09; with -f maximised every term changes sign and it turns positive. */
    check((lam[2] < 0) == (goal == 0), "x1 at its lower bound: lambda_x1 of the goal's sign");
    check(KTR_get_number_iters(kc) > 0 && KTR_get_number_FC_evals(kc) > 0, "counts reported");
    printf("feasibility error %g\n", KTR_get_abs_feas_error(kc));
    check(KTR_get_abs_feas_error(kc) < 1e-6, "feasibility error below the tolerance");
    check(said[0] == 0, "output level 0 writes nothing");
    KTR_free(&kc);
    check(kc == NULL, "free clears the context");
  }
  sign = 1;
}

static void limited_memory_without_hessian(void) {
  KTR_context_ptr kc = load(0, 1);
  /* Clearing the callback works only together with the hessopt change below; in exact mode
     KTR_solve would answer KTR_RC_BAD_INPUT. */
  KTR_set_hess_callback(kc, NULL);
  KTR_set_int_param(kc, KTR_PARAM_HESSOPT, KTR_HESSOPT_LBFGS);
  double x[4], lam[6], obj = 0;
  int rc = solve(kc, x, lam, &obj);
  check(rc == 0 && near(obj, 17.0140173, 1e-5), "limited-memory Hessian reaches the optimum");
  check(strstr(said, "EXIT: Locally optimal solution found.") != NULL, "output level 1 summary");
  KTR_free(&kc);
}

static void limits_and_stops(void) {
  double x[4], lam[6], obj = 0;
  KTR_context_ptr kc = load(0, 3);
  /* Takes the route by name and text, which ends in the same setting as KTR_PARAM_MAXIT. */
  KTR_set_char_param_by_name(kc, "maxit", "3");
  int rc = solve(kc, x, lam, &obj);
  /* Which code comes depends on whether the point reached at the limit is feasible, so both are
     accepted. */
  check(rc == KTR_RC_ITER_LIMIT_FEAS || rc == KTR_RC_ITER_LIMIT_INFEAS, "iteration limit code");
  check(KTR_get_number_iters(kc) == 3, "three iterations");
  check(strstr(said, "     3  ") != NULL, "output level 3 prints each iteration");
  KTR_free(&kc);

  kc = load(0, 0);
  fail_after = 5, fail_code = KTR_RC_USER_TERMINATION;
  check(solve(kc, x, lam, &obj) == KTR_RC_USER_TERMINATION, "a callback's -504 stops the solve");
  KTR_free(&kc);

  kc = load(0, 0);
  fail_after = 0, fail_code = KTR_RC_EVAL_ERR;
  check(solve(kc, x, lam, &obj) == KTR_RC_EVAL_ERR, "failing evaluations give -502");
  KTR_free(&kc);
  kc = load(0, 0);
  fail_after = 0, fail_code = KTR_RC_CALLBACK_ERR;
  check(solve(kc, x, lam, &obj) == KTR_RC_CALLBACK_ERR, "a failing callback gives -500");
  /* Turned off again, or the solves that follow would fail on their first evaluation as well. */
  fail_after = -1;
  KTR_free(&kc);

  kc = load(0, 0);
  KTR_set_newpoint_callback(kc, newpoint);
  stop_at_iteration = 2;
  rc = solve(kc, x, lam, &obj);
  /* A count of exactly 2 also shows that no new point was reported after the stop. */
  check(rc == KTR_RC_USER_TERMINATION && newpoint_calls == 2, "new point answering 1 stops");
  stop_at_iteration = -1;
  KTR_free(&kc);
}

static void derivative_check(void) {
  /* Four different values strictly inside the bounds; at equal coordinates, swapped derivative
     entries could go unnoticed. */
  static const double x[4] = {1.5, 2.5, 3.5, 1.2};
  KTR_context_ptr kc = load(0, 0);
  int rc = KTR_check_first_ders(kc, x, 2, 1e-6, 1e-6, 0, 0, NULL, NULL, NULL, NULL);
  check(rc == 0, "exact derivatives agree with central differences");
  check(strstr(said, "0 findings") != NULL, "check summary written");
  /* From here d/dx1 is off by 1.0, far above both 1e-6 thresholds, while the other entries stay
     exact, so one finding is expected. */
  wrong_gradient = 1;
  /* Emptied so that the text searched below comes from the second check alone. */
  said[0] = 0;
  rc = KTR_check_first_ders(kc, x, 2, 1e-6, 1e-6, 0, 0, NULL, NULL, NULL, NULL);
  check(rc == 1 && strstr(said, "objective gradient of x[0]") != NULL,
        "a wrong gradient entry is found and named");
  wrong_gradient = 0;
  KTR_free(&kc);
}

static void refusals_and_params(void) {
  char rel[256] = "", small[6] = "xxxxx";
  check(KTR_get_release(255, rel) == 0 && strncmp(rel, "tknitro", 7) == 0, "release text");
  /* The length includes the terminator: 6 leaves five characters of text. */
  check(KTR_get_release(6, small) == 0 && strlen(small) == 5, "release text cut to the length");
  KTR_context_ptr kc = load(0, 0);
  static const int a[1] = {0}, b[1] = {1};
  check(KTR_addcompcons(kc, 1, a, b) == KTR_RC_NOT_SUPPORTED, "complementarity refused");
  check(KTR_mip_init_problem(kc, 1, 0, 0, 0, a, NULL, NULL, 0, NULL, NULL, NULL, NULL, 0, NULL,
                             NULL, 0, NULL, NULL, NULL, NULL) == KTR_RC_NOT_SUPPORTED,
        "mixed-integer load refused");
  check(KTR_mip_solve(kc, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL) ==
            KTR_RC_NOT_SUPPORTED, "mixed-integer solve refused");
  /* 5000 lies outside the three id ranges. 1062 lies inside the first but is not acted on, so it
     is accepted and merely stored. For "maxit" the name is found, but strtod reads no number from
     "x". */
  check(KTR_set_int_param(kc, 5000, 1) != 0 && KTR_set_int_param(kc, 1062, 1) == 0 &&
            KTR_set_char_param_by_name(kc, "nosuch", "1") != 0 &&
            KTR_set_char_param_by_name(kc, "maxit", "x") != 0,
        "parameter ids and names checked");
  /* Two variables, no constraints and no Jacobian are valid input, so the single entry at row 1,
     column 0 is what gets the load refused. */
  static const int badh[1] = {1}, badhc[1] = {0};
  static const double lo[2] = {0, 0}, up[2] = {1, 1};
  check(KTR_init_problem(kc, 2, 0, 0, lo, up, 0, NULL, NULL, NULL, 0, NULL, NULL, 1, badh, badhc,
                         NULL, NULL) == KTR_RC_BAD_INPUT, "a lower-triangle Hessian entry refused");
  KTR_free(&kc);
}

int main(void) {
  optimum_both_ways();
  limited_memory_without_hessian();
  limits_and_stops();
  derivative_check();
  refusals_and_params();
  printf("%d passed, %d failed\n", passed, failed);
  return failed ? 1 : 0;
}
