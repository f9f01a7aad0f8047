/* slpinst_hesstool: reads lines "x y z|c|text" and, for the coefficient of
 * the formula text in column c (x, y or z) of a problem over the columns
 * x, y, z, runs the symbolic derivative set-up and the Hessian structure
 * from second derivative formulas, and prints at the point
 *   J dx dy dz | i j value | i j value ...
 * where dx.. are the values of the stored first-derivative formulas and
 * each "i j value" a distinct Hessian entry (0-based columns, i <= j) with
 * the sum of its terms: the Hessian of c * formula. "error <code>" when a
 * step fails. */
#include "../../instances.h"
#include "../../../coef/coef.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

static double eval(TSLPprob p, int f) {
  double v = 0;
  if (slp_evaluate_formula(p, slp_formula_start(p, f), &v)) return NAN;
  return v;
}

static int run(TSLPprob p, const double x[3], int col, const std::string &text) {
  if (int rc = TSLPchgccoef(p, 0, col, nullptr, text.c_str())) return 1000 + rc;
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  const slp_coef &c = slp_coefs(p)[1];
  int f = c.formula;
  std::vector<int> cols;
  slpf::slp_formula_columns(s, &s.tokens[(size_t)s.formulas[(size_t)f].start], f, cols, nullptr);
  if (slp_grow_to(p, D_FORMVALUE, (unsigned)cols.size() + 4)) return 2000;
  slp_formvalue *fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
  for (size_t k = 0; k < cols.size(); ++k) fv[2 + k] = slp_formvalue{0.0, cols[k], 0};
  slp_formula_set_columns(p, f, (int)cols.size(), 1);
  p->dims[D_FORMVALUE].used = (unsigned)cols.size() + 1;
  slp_ia(p, SLP_A_JACOBIAN_MODE) = 2;
  slp_ia(p, SLP_A_HESSIAN_MODE) = 2;
  if (int rc = slp_analytic_setup(p)) return 3000 + rc;
  int nnz = 0, nt = 0, flag = 0, *h1 = nullptr, *h2 = nullptr, *t[7] = {};
  int rc = slp_analytic_build_hessian_formulas(p, &nnz, &h1, &h2, 0, nullptr, nullptr, nullptr, 0,
                                               0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, &nt, &t[0], &t[1], &t[2], &t[3],
                                               &t[4], &t[5], &t[6], &flag);
  if (rc) return 4000 + rc;
  for (int k = 1; k <= 3; ++k) slp_items<slp_col>(p, A_COLS)[k].value = x[k - 1];
  double jac[3] = {0, 0, 0};
  fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
  for (int k = 1; k <= slp_formula_ncols(p, f); ++k) {
    const slp_formvalue &e = fv[1 + k];
    if (e.column >= 1 && e.column <= 3) jac[e.column - 1] = e.pad ? eval(p, e.pad) : NAN;
  }
  std::map<std::pair<int, int>, double> hv;
  for (int k = 0; k < nnz; ++k) hv[{h1[k], h2[k]}] = 0;
  int eq = slp_ia(p, SLP_A_EQUALSCOLUMN);
  for (int k = 0; k < nt; ++k) {
    double v = eval(p, t[0][k]);
    if (t[5][k] != eq) v *= x[t[5][k] - 1];
    hv[{h1[t[4][k]], h2[t[4][k]]}] += v;
  }
  printf("J %.17g %.17g %.17g", jac[0], jac[1], jac[2]);
  for (auto &e : hv) printf(" | %d %d %.17g", e.first.first, e.first.second, e.second);
  printf("\n");
  free(h1);
  free(h2);
  for (int *a : t) free(a);
  return 0;
}

int main() {
  if (TRNSinit(nullptr) || TSLPinit()) return 2;
  std::string line;
  while (std::getline(std::cin, line)) {
    size_t a = line.find('|'), b = line.find('|', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    double x[3] = {0, 0, 0};
    sscanf(line.c_str(), "%lf %lf %lf", &x[0], &x[1], &x[2]);
    int col = line[a + 1] - 'x';
    TRNSprob o = nullptr;
    TSLPprob p = nullptr;
    double obj[3] = {0, 0, 0}, rhs[1] = {0};
    int start[4] = {0, 0, 0, 0};
    int rc = TRNScreateprob(&o);
    if (!rc) rc = TRNSloadlp(o, "h", 3, 1, "N", rhs, nullptr, obj, start, nullptr, nullptr,
                             nullptr, nullptr, nullptr);
    if (!rc) rc = TRNSaddnames(o, 2, "x\0y\0z", 0, 2);
    if (!rc) rc = TSLPcreateprob(&p, &o);
    if (!rc) {
      slp_sync_dimensions(p);
      TSLPsetintcontrol(p, 12316, -1);   /* no messages among the results */
      rc = run(p, x, col, line.substr(b + 1));
    }
    if (rc) printf("error %d\n", rc);
    fflush(stdout);
    if (p) TSLPdestroyprob(p);
    if (o) TRNSdestroyprob(o);
  }
  TSLPfree();
  TRNSfree();
  return 0;
}
