/* Construction details on small problems: free rows, a formula over a
 * column the row holds linearly, the initial point with and without
 * coefficients, row types. */
#include <gtest/gtest.h>

#include "ks_standin.h"

namespace {

/* x1, x2 in [-10, 10]; rows: r0 x1 + x2 <= 4 (+ x1^2 when asked),
 * r1 free x1 (+ x2^2), r2 x2 >= -1, r3 ranged 1 <= x1 - x2 <= 3. */
struct small {
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  std::string log;
  explicit small(bool formulas) {
    TRNSinit(nullptr);
    TSLPinit();
    TRNScreateprob(&o);
    TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
    char types[] = {'L', 'N', 'G', 'R'};
    double rhs[] = {4, 0, -1, 3}, range[] = {0, 0, 0, 2}, obj[] = {1, 1}, lb[] = {-10, -10}, ub[] = {10, 10};
    int start[] = {0, 3, 6}, rows[] = {0, 1, 3, 0, 2, 3};
    double vals[] = {1, 1, 1, 1, 1, -1};
    TRNSloadlp(o, "small", 2, 4, types, rhs, range, obj, start, nullptr, rows, vals, lb, ub);
    TRNSaddnames(o, 2, "x1\0x2", 0, 1);
    TSLPcreateprob(&p, (TSLPtrnsprob *)&o);
    TSLPsetcbmessage(p, [](TSLPprob, void *d, const char *t, int n, int) {
      if (t && n >= 0) ((std::string *)d)->append(t, (size_t)n).append("\n");
    }, &log);
    if (formulas) {
      int eq = -1;
      TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq);
      TSLPchgccoef(p, 0, eq, nullptr, "x1 ^ 2");
      TSLPchgccoef(p, 1, eq, nullptr, "x2 ^ 2");
    }
  }
  ~small() {
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    TSLPfree();
    TRNSfree();
  }
};

TEST(KsBuild, RowsColumnsAndJacobian) {
  ks_standin_install();
  small s(true);
  ASSERT_EQ(slp_knitro_solve(s.p, 0), 0) << s.log;
  EXPECT_EQ(ks_s.m, 4);
  /* the free row: bounds 0 and 0, no entries */
  EXPECT_EQ(ks_s.c_lo[1], 0.0);
  EXPECT_EQ(ks_s.c_up[1], 0.0);
  for (int k = 0; k < ks_s.nnzJ; ++k) EXPECT_NE(ks_s.jac_cons[k], 1);
  /* L, G and R rows */
  EXPECT_EQ(ks_s.c_lo[0], -1e20);
  EXPECT_EQ(ks_s.c_up[0], 4.0);
  EXPECT_EQ(ks_s.c_lo[2], -1.0);
  EXPECT_EQ(ks_s.c_up[2], 1e20);
  EXPECT_EQ(ks_s.c_lo[3], 1.0);
  EXPECT_EQ(ks_s.c_up[3], 3.0);
  EXPECT_EQ(ks_s.c_type[0], 0);
  EXPECT_EQ(ks_s.c_type[2], 1);
  /* row 0's formula over x1, which the row holds linearly: one entry serves both */
  int row0 = 0;
  for (int k = 0; k < ks_s.nnzJ; ++k) row0 += ks_s.jac_cons[k] == 0;
  EXPECT_EQ(row0, 2);
  EXPECT_EQ(ks_s.nnzJ, 2 + 1 + 2);
  /* coefficients and no initial values: no initial point */
  EXPECT_FALSE(ks_s.had_x0);
  EXPECT_NE(s.log.find("Size of Jacobian: 5 (constant 5)"), std::string::npos) << s.log;
}

TEST(KsBuild, WithoutCoefficientsStartsAtOnes) {
  ks_standin_install();
  small s(false);
  ASSERT_EQ(slp_knitro_solve(s.p, 0), 0) << s.log;
  ASSERT_TRUE(ks_s.had_x0);
  for (double v : ks_s.x0) EXPECT_EQ(v, 1.0);
  EXPECT_EQ(ks_s.nnzH, 0);
}

TEST(KsBuild, CallbacksOnTheSmallProblem) {
  ks_standin_install();
  small s(true);
  std::vector<double> c, J, g, H;
  double obj = 0;
  ks_s.body = [&](double *, double *, double *, void *user) {
    std::vector<double> y = {3, -2}, lambda(ks_s.m + ks_s.n, 0);
    y.resize(ks_s.n, 1.0);
    lambda[0] = 2, lambda[1] = 5;
    c.assign(ks_s.m, 0), J.assign(ks_s.nnzJ, 0), g.assign(ks_s.n, 0), H.assign(ks_s.nnzH, 0);
    ks_s.func(1, ks_s.n, ks_s.m, ks_s.nnzJ, ks_s.nnzH, y.data(), lambda.data(), &obj, c.data(), nullptr,
              nullptr, nullptr, nullptr, user);
    ks_s.grad(2, ks_s.n, ks_s.m, ks_s.nnzJ, ks_s.nnzH, y.data(), lambda.data(), &obj, c.data(), g.data(),
              J.data(), nullptr, nullptr, user);
    ks_s.hess(8, ks_s.n, ks_s.m, ks_s.nnzJ, ks_s.nnzH, y.data(), lambda.data(), &obj, c.data(), g.data(),
              J.data(), H.data(), nullptr, user);
  };
  ASSERT_EQ(slp_knitro_solve(s.p, 0), 0) << s.log;
  EXPECT_DOUBLE_EQ(c[0], 3 - 2 + 9);
  EXPECT_DOUBLE_EQ(c[1], 0.0);   /* a free row: no terms */
  EXPECT_DOUBLE_EQ(c[2], -2);
  EXPECT_DOUBLE_EQ(c[3], 5);
  EXPECT_DOUBLE_EQ(obj, 1.0);
  EXPECT_EQ(g[0], 1.0);
  for (int k = 0; k < ks_s.nnzJ; ++k)
    if (ks_s.jac_cons[k] == 0 && ks_s.jac_vars[k] == 0) { EXPECT_NEAR(J[k], 1 + 2 * 3, 1e-8); }
  /* the Hessian: the free row's formula has no entries; 2 lambda0 at x1 x1 */
  double h11 = 0, others = 0;
  for (int k = 0; k < ks_s.nnzH; ++k)
    (ks_s.hess_rows[k] == 0 && ks_s.hess_cols[k] == 0 ? h11 : others) += H[k];
  EXPECT_NEAR(h11, 4.0, 1e-6);
  EXPECT_NEAR(others, 0.0, 1e-6);
}

/* A formula times a variable: x2 * x1^2 in the ranged row. The
 * column's own entry takes the formula's value, the formula's variables
 * x2 times its partials; the Hessian elements multiply by x2. */
TEST(KsBuild, FormulaTimesVariable) {
  ks_standin_install();
  small s(true);
  ASSERT_EQ(TSLPchgccoef(s.p, 3, 1, nullptr, "x1 ^ 2"), 0);
  slp_ia(s.p, KS_JACOBIAN_MODE) = slp_ia(s.p, KS_HESSIAN_MODE) = 3;
  slp_dc(s.p, KS_DELTA_A) = 1e-4;
  slp_dc(s.p, KS_DELTA_R) = 1e-4;
  std::vector<double> c, J, g, H;
  double obj = 0;
  ks_s.body = [&](double *, double *, double *, void *user) {
    std::vector<double> y = {3, -2}, lambda(ks_s.m + ks_s.n, 0);
    y.resize(ks_s.n, 1.0);
    lambda[3] = 1.5;
    c.assign(ks_s.m, 0), J.assign(ks_s.nnzJ, 0), g.assign(ks_s.n, 0), H.assign(ks_s.nnzH, 0);
    ks_s.func(1, ks_s.n, ks_s.m, ks_s.nnzJ, ks_s.nnzH, y.data(), lambda.data(), &obj, c.data(), nullptr,
              nullptr, nullptr, nullptr, user);
    ks_s.grad(2, ks_s.n, ks_s.m, ks_s.nnzJ, ks_s.nnzH, y.data(), lambda.data(), &obj, c.data(), g.data(),
              J.data(), nullptr, nullptr, user);
    ks_s.hess(8, ks_s.n, ks_s.m, ks_s.nnzJ, ks_s.nnzH, y.data(), lambda.data(), &obj, c.data(), g.data(),
              J.data(), H.data(), nullptr, user);
  };
  ASSERT_EQ(slp_knitro_solve(s.p, 0), 0) << s.log;
  EXPECT_NE(s.log.find("Limited AD caching in the presence of formula*variable constraints"), std::string::npos);
  EXPECT_DOUBLE_EQ(c[3], 3 + 2 + (-2) * 9.0);
  double j31 = 0, j32 = 0;
  int entries = 0;
  for (int k = 0; k < ks_s.nnzJ; ++k)
    if (ks_s.jac_cons[k] == 3) {
      ++entries;
      (ks_s.jac_vars[k] == 0 ? j31 : j32) += J[k];
    }
  EXPECT_EQ(entries, 2);   /* both columns are already in the row */
  EXPECT_NEAR(j31, 1 + 2 * 3 * -2.0, 1e-7);
  EXPECT_NEAR(j32, -1 + 9.0, 1e-7);
  double h[2][2] = {{0, 0}, {0, 0}};
  for (int k = 0; k < ks_s.nnzH; ++k)
    if (ks_s.hess_rows[k] < 2 && ks_s.hess_cols[k] < 2) h[ks_s.hess_rows[k]][ks_s.hess_cols[k]] += H[k];
  EXPECT_NEAR(h[0][0], 1.5 * 2 * -2.0, 1e-5);
  EXPECT_NEAR(h[0][1], 1.5 * 2 * 3.0, 1e-5);
  EXPECT_NEAR(h[1][1], 0.0, 1e-5);
}

/* Initial values given for n - 1 of the n variables with the search for
 * initial values on: all DEFAULTIV, all 1 and all 2 are tried, and all 1
 * is far less infeasible than the values given. */
TEST(KsBuild, FindInitialValuesOverwritesWhenBetter) {
  for (int findiv : {0, 1}) {
    ks_standin_install();
    small s(true);
    int cols[2] = {0, 1};
    ASSERT_EQ(TSLPaddvars(s.p, 2, cols, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    double ten = 10;
    for (int j = 0; j < 2; ++j)
      ASSERT_EQ(TSLPchgvar(s.p, j, nullptr, nullptr, nullptr, nullptr, nullptr, &ten, nullptr, nullptr,
                           nullptr, nullptr, nullptr), 0);
    slp_ic(s.p, KS_FINDIV) = findiv;
    ASSERT_EQ(slp_knitro_solve(s.p, 0), 0) << s.log;
    ASSERT_EQ(ks_s.n, 3);
    ASSERT_TRUE(ks_s.had_x0);
    EXPECT_EQ(s.log.find("Overwriting provided initial values") != std::string::npos, findiv == 1) << s.log;
    EXPECT_EQ(ks_s.x0[0], findiv ? 1.0 : 10.0);
    EXPECT_EQ(ks_s.x0[1], findiv ? 1.0 : 10.0);
  }
}

}  // namespace
