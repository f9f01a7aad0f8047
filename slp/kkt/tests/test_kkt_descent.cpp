/* The descent check at points whose nature is known by hand: each problem
 * is min x3 with the objective in the transfer row x3 + (-f(x1, x2)) = 0
 * (a nonlinear coefficient of the "=" column), the point and its
 * multipliers written into the SLP solution arrays. A minimum leaves
 * nothing to gain; a saddle, a point before the minimum of a flat valley
 * and a degenerate point whose multipliers grow without bound leave the
 * objective that the check must find. */
#include "kkt_fixture.h"
#include "../../coef/coef.h"

#include <cmath>
#include <ostream>
#include <string>

namespace {

struct descent_case {
  const char *name;
  const char *objective;           /* f(x1, x2) as a formula */
  double (*f)(double, double);
  const char *constraint;          /* nonlinear part of row 1 (E, rhs 0) or null */
  double x2coef;                   /* linear coefficient of x2 in row 1 */
  double x1, x2;
  double x2lb;                     /* lower bound of x2 */
  double at_least, at_most;        /* the estimate's range */
};

double bowl(double a, double b) { return std::pow(a - 1, 2) + std::pow(b - 2, 2); }
double saddle(double a, double b) { return a * a - b * b; }
double quartic(double a, double b) { return std::pow(a, 4) + std::pow(b, 4); }
double shifted(double a, double) { return std::pow(1 - a, 2); }

const descent_case cases[] = {
    /* the minimum of a bowl: no decrease */
    {"Minimum", "( x1 - 1 ) ^ 2 + ( x2 - 2 ) ^ 2", bowl, nullptr, 0, 1, 2, -10, 0, 1e-9},
    /* the saddle of x1^2 - x2^2 at the origin: x2 = +-1 lowers it by 1 */
    {"Saddle", "x1 ^ 2 - x2 ^ 2", saddle, nullptr, 0, 0, 0, -10, 0.5, 1e20},
    /* x1^4 + x2^4 at (0.1, 0.1), objective 2e-4, gradient 4e-3: the
     * Newton step reaches (1/15, 1/15), about 1.6e-4 lower */
    {"FlatValley", "x1 ^ 4 + x2 ^ 4", quartic, nullptr, 0, 0.1, 0.1, -10, 1e-4, 2e-4},
    /* (1 - x1)^2 on 10 x2 - 10 x1^2 = 0 with x2 >= 0, at (-2.9e-4, 0):
     * the multipliers 341 on the row and 3414 on the bound make the point
     * stationary; the row's violation 8.6e-7 is worth 2.9e-4 */
    {"DegenerateMultipliers", "( 1 - x1 ) ^ 2", shifted, "0 - 10 * x1 ^ 2", 10, -2.9296875e-4, 0,
     0, 2e-4, 4e-4},
};

void PrintTo(const descent_case &c, std::ostream *os) { *os << c.name; }

class KktDescent : public KktTest, public testing::WithParamInterface<descent_case> {};

}  // namespace

TEST_P(KktDescent, EstimateOfWhatThePointCanStillLose) {
  const descent_case &c = GetParam();
  /* rows: r1 the constraint (free and empty without one), r2 the
   * transfer row */
  load(3, 2, c.constraint ? "EE" : "NE", {0, 0}, {0, 0, 1}, {0, c.x2coef, 0, 0, 0, 1},
       {-10, c.x2lb, -1e20},
       {10, 10, 1e20});
  int eq = -1;
  ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq), 0);
  std::string obj = std::string("0 - ( ") + c.objective + " )";
  ASSERT_EQ(TSLPchgccoef(p, 1, eq, nullptr, obj.c_str()), 0);
  if (c.constraint) { ASSERT_EQ(TSLPchgccoef(p, 0, eq, nullptr, c.constraint), 0); }
  ASSERT_EQ(slp_sync_dimensions(p), 0);
  ASSERT_EQ(slp_ncols(p), 4);
  double *x = slp_items<double>(p, A_CSOL), *dj = slp_items<double>(p, A_CDJ);
  double *s = slp_items<double>(p, A_RSOL), *d = slp_items<double>(p, A_RMV);
  ASSERT_TRUE(x && dj && s && d);
  double v[4] = {c.x1, c.x2, c.f(c.x1, c.x2), 1};
  for (int j = 1; j <= 4; ++j) {
    x[j] = v[j - 1];
    dj[j] = 0;
  }
  s[1] = s[2] = 0;
  d[1] = 0;
  d[2] = 1;
  slp_dc(p, KKT_OBJVAL) = v[2];
  p->da[KKT_VALIDATIONINDEX_K - SLP_DA0] = 0.25;
  double estimate = -1;
  ASSERT_EQ(slp_kkt_descent_check(p, &estimate), 0) << log();
  EXPECT_GE(estimate, c.at_least) << log();
  EXPECT_LE(estimate, c.at_most) << log();
  /* the first-order index in force stands */
  EXPECT_EQ(p->da[KKT_VALIDATIONINDEX_K - SLP_DA0], 0.25);
}

INSTANTIATE_TEST_SUITE_P(Kkt, KktDescent, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<descent_case> &i) {
                           return std::string(i.param.name);
                         });
