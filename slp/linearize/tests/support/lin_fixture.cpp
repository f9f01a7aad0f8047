/* lin_fixture.cpp: the fixture of lin_fixture.h, built on the coefficient
 * tests' fixture. */
#include "lin_fixture.h"

#include "../../../coef/tests/support/coef_test_util.cpp"

void LinTest::build(const char *words, double a, double b) {
  make(4, 3, "LEE", {{1, 0, 1.0}, {1, 2, -1.0}, {2, 1, 1.0}, {2, 3, -1.0}}, {10, 0, 0});
  ASSERT_EQ(add(0, 0, words), 0);
  /* free columns, so that points of either sign stay as given */
  int cols4[] = {0, 1, 2, 3};
  char lower[] = {'L', 'L', 'L', 'L'};
  double minus[] = {-1e20, -1e20, -1e20, -1e20};
  ASSERT_EQ(TRNSchgbounds(o, 4, cols4, lower, minus), 0);
  fnum = slp_coefs(p)[1].formula;
  ASSERT_GT(fnum, 0);
  /* SLP variables of x1, x2 with their delta columns and update rows */
  for (int i = 1; i <= 2; ++i) {
    ASSERT_EQ(slp_make_var(p, i - 1), i);
    var(i).deltacol = 2 + i;
    var(i).updaterow = 1 + i;
    var(i).damp = 1;
    lin_var_rhsslot(var(i)) = i;
    col(2 + i).flags |= LIN_C_DELTA;
    col(2 + i).var = i;
  }
  col(X1).value = a;
  col(X2).value = b;
  /* the formula's run: its value and its two columns */
  frec().ncols = 2;
  frec().fvstart = 1;
  ASSERT_EQ(slp_grow_to(p, D_FORMVALUE, 8), 0);
  p->dims[D_FORMVALUE].used = 3;
  fv()[2].column = X1;
  fv()[3].column = X2;
  /* the placeholders of r1 and the coefficient's cache run */
  ASSERT_EQ(slp_grow_to(p, D_PLACEHOLDER, 8), 0);
  p->dims[D_PLACEHOLDER].used = 3;
  const int cols[] = {0, X1, D1, D2};
  for (int i = 1; i <= 3; ++i) {
    lin_phrow(p)[i] = R1;
    lin_phcol(p)[i] = cols[i];
  }
  slp_set_row_first_placeholder(lin_rows(p)[R1], 1);
  ASSERT_EQ(slp_grow_to(p, D_PHCACHE, 8), 0);
  p->dims[D_PHCACHE].used = 4;
  const int run[] = {0, 1, 2, 2, 3};
  for (int i = 1; i <= 4; ++i) lin_phcache(p)[i] = run[i];
  slp_coefs(p)[1].phrun = 1;
  /* the update-row lists */
  ASSERT_EQ(slp_grow_to(p, 19, 4), 0);
  p->dims[19].used = 2;
  slp_items<int32_t>(p, A_RHRW)[1] = U1;
  slp_items<int32_t>(p, A_RHRW)[2] = U2;
  slp_ia(p, TSLP_STATE) |= 0x01;
}

int LinTest::formula(const char *words) {
  Postfix f(words);
  int start = 0;
  EXPECT_EQ(slp_user_to_tokens(p, 1, f.types.data(), f.values.data(), &start), 0);
  return slp_store_formula(p, start);
}

double LinTest::entry(int row0, int col0) {
  int start[2], nz = 0, idx[16];
  double val[16];
  EXPECT_EQ(TRNSgetcols(o, start, idx, val, 16, &nz, col0, col0), 0);
  for (int k = 0; k < nz; ++k)
    if (idx[k] == row0) return val[k];
  return 0;
}

double LinTest::rhs(int row0) {
  double v = 0;
  EXPECT_EQ(TRNSgetrhs(o, &v, row0, row0), 0);
  return v;
}

double LinTest::cdiff(const std::function<double(double, double)> &g, double a, double b, int j) {
  const double h = 1e-6;
  double d = j == 1 ? (g(a + h, b) - g(a - h, b)) / (2 * h) : (g(a, b + h) - g(a, b - h)) / (2 * h);
  return a * d;
}
