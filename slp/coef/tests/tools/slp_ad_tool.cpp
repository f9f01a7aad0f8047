/* slp_ad_tool: reads lines "x y z | formula" (a coefficient formula in
 * text over the columns x, y, z) and prints, for each, the result code,
 * the value and gradient by automatic differentiation, the gradient by
 * central differences of the library's evaluator, and the evaluator's
 * value: "rc v gx gy gz cx cy cz ev". Used by check_ad_sympy.py. */
#include "coef.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

static double slp_eval_at(TSLPprob p, double *x, int j, double h) {
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  double keep = c[j].value, v = 0;
  c[j].value = x[j - 1] + h;
  slp_coef_evaluate_index(p, 1, &v);
  c[j].value = keep;
  return v;
}

int main() {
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
    printf(" %.17g\n", ev);
    fflush(stdout);
  }
  TSLPdestroyprob(p);
  TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
  return 0;
}
