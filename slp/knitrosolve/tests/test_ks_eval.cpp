/* The link's partial derivatives of a formula at a point of its own: the
 * library's analytic ones (exact to rounding) for a formula of columns,
 * operators and inline functions, central differences for one that calls
 * a function through the driver; the point is left as it was. */
#include <gtest/gtest.h>

#include "../knitrosolve.h"

#include <cmath>
#include <vector>

namespace {

void quiet(TSLPprob, void *, const char *, int, int) {}

class KsEval : public ::testing::Test {
 protected:
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  void SetUp() override {
    ASSERT_EQ(TRNSinit(nullptr), 0);
    ASSERT_EQ(TSLPinit(), 0);
    ASSERT_EQ(TRNScreateprob(&o), 0);
    TRNSsetintcontrol(o, 8035, 0);
    double rhs = 10, obj[2] = {0, 0}, lb[2] = {-5, -5}, ub[2] = {5, 5}, val[2] = {1, 1};
    int start[3] = {0, 1, 2}, idx[2] = {0, 0};
    ASSERT_EQ(TRNSloadlp(o, "eval", 2, 1, "L", &rhs, nullptr, obj, start, nullptr, idx, val, lb, ub),
              0);
    ASSERT_EQ(TRNSaddnames(o, 2, "x1\0x2", 0, 1), 0);
    ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
    ASSERT_EQ(TSLPsetcbmessage(p, quiet, nullptr), 0);
  }
  void TearDown() override {
    if (p) TSLPdestroyprob(p);
    if (o) TRNSdestroyprob(o);
    TSLPfree();
    TRNSfree();
  }
  /* the formula of the row's coefficient on the "=" column */
  int formula(const char *text) {
    int eq = 0;
    EXPECT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq), 0);
    EXPECT_EQ(TSLPchgccoef(p, 0, eq, nullptr, text), 0);
    const slp_coef *c = slp_coefs(p);
    for (int k = 1; k <= slp_ncoefs(p); ++k)
      if (c[k].formula > 0) return c[k].formula;
    return 0;
  }
};

TEST_F(KsEval, AnalyticPartialsAndDifferencesForDriverCalls) {
  struct Case {
    const char *text;
    double d1, d2, tol;
  };
  const double x1 = 0.7, x2 = -0.4;
  const Case cases[] = {
      {"x1 ^ 3 * EXP ( x2 ) + SIN ( x1 * x2 )",
       3 * x1 * x1 * std::exp(x2) + x2 * std::cos(x1 * x2),
       x1 * x1 * x1 * std::exp(x2) + x1 * std::cos(x1 * x2), 1e-14},
      {"LN ( x1 ) / ( 1 + x2 ^ 2 )", 1 / x1 / (1 + x2 * x2),
       -std::log(x1) * 2 * x2 / ((1 + x2 * x2) * (1 + x2 * x2)), 1e-14},
      /* MAX goes through the function driver: differences */
      {"MAX ( x1 , x2 ) * x1", 2 * x1, 0, 1e-7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    int f = formula(c.text);
    ASSERT_GT(f, 0);
    std::vector<double> point((size_t)slp_ncols(p) + 1, 0.0);
    point[1] = x1, point[2] = x2;
    const std::vector<double> before = point;
    int cols[2] = {1, 2};
    double d[2] = {0, 0};
    ASSERT_EQ(ks_formula_partials_at(p, f, cols, 2, point.data(), d), 0);
    EXPECT_NEAR(d[0], c.d1, c.tol * std::max(1.0, std::fabs(c.d1)));
    EXPECT_NEAR(d[1], c.d2, c.tol * std::max(1.0, std::fabs(c.d2)));
    EXPECT_EQ(point, before);
  }
}

}  // namespace
