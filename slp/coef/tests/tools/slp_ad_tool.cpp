/* slp_ad_tool: reads lines "x y z | formula" (a coefficient formula in
 * text over the columns x, y, z) and prints, for each, the result code,
 * the value and gradient by automatic differentiation, the gradient by
 * central differences of the library's evaluator, and the evaluator's
 * value: "rc v gx gy gz cx cy cz ev". Used by check_ad_sympy.py.
 *
 * With the argument "2" each line goes on with the evaluation with second
 * partials (result, value, gradient, the Hessian's upper triangle xx xy xz
 * yy yz zz), the symbolic derivatives of the formula evaluated as
 * derivative formulas (result and dx dy dz), and the second-order central
 * differences of the library's evaluator (xx xy xz yy yz zz).
 *
 * When SLP_AD_UFLIB names the test library of user functions, its
 * closed-form functions c_quad (a0^2 + 3 a1) and c_grad (a0^2 a1 + sin a1,
 * which answers its own derivatives) are defined, so that formulas can
 * call them by name. */
#include "coef.h"
#include "partials.h"
#include "partials_diff.h"

#include <cstdlib>
#include <cstring>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

/* The test library's user functions, when it is named. */
static void slp_define_user_functions(TSLPprob p) {
  const char *lib = getenv("SLP_AD_UFLIB");
  if (!lib || !*lib) return;
  const int G1 = 3, G2 = 2 << 3, G5 = 3 << 12;
  const struct { const char *entry; int argtype; } fns[] = {{"c_quad", G1}, {"c_grad", G1 | G2 | G5}};
  for (const auto &f : fns) {
    int argtype = f.argtype, type = 0x101;
    if (TSLPchguserfunc(p, 0, f.entry, &argtype, &type, lib, nullptr, nullptr))
      fprintf(stderr, "cannot define %s from %s\n", f.entry, lib);
  }
}

static double slp_eval_at(TSLPprob p, double *x, int j, double h) {
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  double keep = c[j].value, v = 0;
  c[j].value = x[j - 1] + h;
  slp_coef_evaluate_index(p, 1, &v);
  c[j].value = keep;
  return v;
}

/* f(x + s ei + t ej) by the library's evaluator */
static double slp_eval_at2(TSLPprob p, const double *x, int i, double s, int j, double t) {
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  for (int k = 1; k <= 3; ++k) c[k].value = x[k - 1];
  c[i].value += s;
  c[j].value += t;
  double v = 0;
  slp_coef_evaluate_index(p, 1, &v);
  for (int k = 1; k <= 3; ++k) c[k].value = x[k - 1];
  return v;
}

static void slp_second_order(TSLPprob p, const double *x) {
  int formula = slp_coefs(p)[1].formula;
  slp_ad_formula f{slp_coef_formula_first(p, formula), 0, 0, nullptr, nullptr};
  int rc = slp_analytic_eval_with_derivatives(p, &f, 0.0, 0, SLP_EVAL_PLAIN, nullptr);
  double v = 0, g[4] = {0, 0, 0, 0}, h[4][4] = {};
  const slp_calcstack_entry *st = slp_items<slp_calcstack_entry>(p, A_CALCSTAK);
  for (unsigned k = 0; k <= p->dims[D_CALCSTAK].used; ++k) {
    const slp_calcstack_entry &e = st[k];
    if (e.kind == SLP_K_FIRST) g[e.number] = e.value;
    else if (e.kind == SLP_K_SECOND) h[e.number][e.second] = e.value;
    else if (e.kind != SLP_K_END) v = e.value;
  }
  printf(" %d %.17g %.17g %.17g %.17g", rc, v, g[1], g[2], g[3]);
  for (int i = 1; i <= 3; ++i)
    for (int j = i; j <= 3; ++j) printf(" %.17g", h[i][j]);
  int drc = 0;
  double d[4] = {0, 0, 0, 0};
  for (int j = 1; j <= 3; ++j) {
    int start = partials_test_derivative(p, formula, j);
    if (start < 0) drc = -1;
    else if (int r = slp_analytic_eval_derivative(p, start, &d[j], 0.0)) drc = r;
  }
  printf(" %d %.17g %.17g %.17g", drc, d[1], d[2], d[3]);
  for (int i = 1; i <= 3; ++i)
    for (int j = i; j <= 3; ++j) {
      double hi = 1e-4 * (1 + std::fabs(x[i - 1])), hj = 1e-4 * (1 + std::fabs(x[j - 1]));
      double s = slp_eval_at2(p, x, i, hi, j, hj) - slp_eval_at2(p, x, i, hi, j, -hj) -
                 slp_eval_at2(p, x, i, -hi, j, hj) + slp_eval_at2(p, x, i, -hi, j, -hj);
      printf(" %.17g", s / (4 * hi * hj));
    }
}

int main(int argc, char **argv) {
  bool second = argc > 1 && !strcmp(argv[1], "2");
  TRNSinit(nullptr);
  TSLPinit();
  TRNSprob o = nullptr;
  TRNScreateprob(&o);
  int start[4] = {0, 1, 2, 3}, rows[3] = {0, 0, 0};
  double vals[3] = {1, 1, 1}, obj[3] = {0, 0, 0}, rhs[1] = {0};
  TRNSloadlp(o, "ad", 3, 1, "N", rhs, nullptr, obj, start, nullptr, rows, vals, nullptr, nullptr);
  TRNSaddnames(o, 2, "x\0y\0z", 0, 2);
  TSLPprob p = nullptr;
  TSLPcreateprob(&p, &o);
  slp_sync_dimensions(p);
  slp_define_user_functions(p);
  /* small steps for the differences of functions called through the driver */
  TSLPsetdblcontrol(p, 12106, 1e-6);   /* DELTA_A */
  TSLPsetdblcontrol(p, 12107, 1e-5);   /* DELTA_R */
  slp_grow_to(p, D_FORMVALUE, 8);
  p->dims[D_FORMVALUE].used = 4;
  slp_formvalue *fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
  for (int k = 1; k <= 3; ++k) fv[1 + k].column = k;
  std::string line;
  while (std::getline(std::cin, line)) {
    size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    std::istringstream in(line.substr(0, bar));
    double x[3] = {0, 0, 0};
    in >> x[0] >> x[1] >> x[2];
    slp_col *c = slp_items<slp_col>(p, A_COLS);
    for (int j = 1; j <= 3; ++j) c[j].value = x[j - 1];
    int rc = TSLPchgccoef(p, 0, 0, nullptr, line.substr(bar + 1).c_str());
    if (rc) {
      printf("parse %d\n", rc);
      continue;
    }
    slp_ad_formula f{slp_coef_formula_first(p, slp_coefs(p)[1].formula), 3, 1, nullptr, nullptr};
    rc = slp_analytic_eval_automatic(p, &f, 0.0);
    fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
    double ev = 0;
    slp_coef_evaluate_index(p, 1, &ev);
    printf("%d %.17g %.17g %.17g %.17g", rc, fv[1].value, fv[2].value, fv[3].value, fv[4].value);
    for (int j = 1; j <= 3; ++j) {
      double h = 1e-6 * (1 + std::fabs(x[j - 1]));
      printf(" %.17g", (slp_eval_at(p, x, j, h) - slp_eval_at(p, x, j, -h)) / (2 * h));
    }
    printf(" %.17g", ev);
    if (second) slp_second_order(p, x);
    printf("\n");
    fflush(stdout);
  }
  TSLPdestroyprob(p);
  TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
  return 0;
}
