/* lin_fixture.h: an augmented problem set up by hand, as construction
 * would leave it: user columns x1, x2 with delta columns d1, d2, the row
 * r1 holding the coefficient f(x1, x2) in column x1, the update rows u1,
 * u2 (x_j - d_j = value), the SLP variables and the placeholders of r1 at
 * (r1, x1), (r1, d1), (r1, d2) with the coefficient's cache run. */
#ifndef LIN_FIXTURE_H
#define LIN_FIXTURE_H

#include "../../linearize.h"
#include "../../../coef/tests/support/coef_test_util.h"

#include <functional>

class LinTest : public CoefTest {
 protected:
  enum { X1 = 1, X2 = 2, D1 = 3, D2 = 4, R1 = 1, U1 = 2, U2 = 3 };
  /* the problem with the coefficient of the postfix words at x = (a, b) */
  void build(const char *words, double a, double b);
  /* a formula of the problem's store from postfix words (no coefficient) */
  int formula(const char *words);
  slp_var &var(int i) { return lin_vars(p)[i]; }
  slp_col &col(int j) { return lin_cols(p)[j]; }
  slpf::slp_formula &frec() { return *lin_formula(p, fnum); }
  slp_formvalue *run() { return fv() + frec().fvstart; }
  double ph(int pos) { return lin_phval(p)[pos]; }
  int pos(int row, int column) { return slp_coef_find_position(p, row, column) - 1; }
  /* the optimizer's entry (0-based row and column) through TRNSgetcols */
  double entry(int row0, int col0);
  double rhs(int row0);
  /* x_k times a central difference of the closed form g at the point */
  static double cdiff(const std::function<double(double, double)> &g, double a, double b, int j);
  int fnum = 0;
};

#endif
