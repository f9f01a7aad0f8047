/* Rays checked as certificates: the dual ray of an infeasible LP proves
 * infeasibility (signs against the limits used, y'b beyond the largest
 * y'Ax within the bounds), the primal ray of an unbounded LP keeps a
 * feasible point feasible along it while the objective improves. */
#include "support/trns_test_util.h"
#include "trns_internal.h"

#include <cmath>

namespace {

/* Row limits as numbers, infinity as HUGE_VAL. */
void row_limits(const TrnsMatrix &m, int r, double *lo, double *up) {
  trns_row_bounds(m, r, lo, up);
  if (*lo < -1e20) *lo = -HUGE_VAL;
  if (*up > 1e20) *up = HUGE_VAL;
}

void expect_farkas(const TrnsMatrix &m, const std::vector<double> &y) {
  double lhs = 0;  /* lower bound of y'Ax from the rows */
  for (int r = 0; r < m.nrows; ++r) {
    double lo, up;
    row_limits(m, r, &lo, &up);
    if (y[r] > 0) { ASSERT_TRUE(std::isfinite(lo)) << r; lhs += y[r] * lo; }
    if (y[r] < 0) { ASSERT_TRUE(std::isfinite(up)) << r; lhs += y[r] * up; }
  }
  double rhs = 0;  /* upper bound of y'Ax from the bounds */
  for (int j = 0; j < m.ncols; ++j) {
    double d = 0;
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) d += m.value[k] * y[m.index[k]];
    if (std::fabs(d) < 1e-12) continue;
    double b = d > 0 ? m.ub[j] : m.lb[j];
    ASSERT_LT(std::fabs(b), 1e20) << "column " << j;
    rhs += d * b;
  }
  EXPECT_GT(lhs - rhs, 1e-6);
}

bool feasible_point(const TrnsMatrix &m, const std::vector<double> &x) {
  for (int j = 0; j < m.ncols; ++j)
    if (x[j] < m.lb[j] - 1e-7 || x[j] > m.ub[j] + 1e-7) return false;
  std::vector<double> act(m.nrows, 0.0);
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) act[m.index[k]] += m.value[k] * x[j];
  for (int r = 0; r < m.nrows; ++r) {
    double lo, up;
    row_limits(m, r, &lo, &up);
    if (act[r] < lo - 1e-6 || act[r] > up + 1e-6) return false;
  }
  return true;
}

}  // namespace

TEST_F(TrnsTest, DualRayProvesInfeasibility) {
  for (const char *file : {"galenet.mps", "galenetbnds.mps"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(TRNSreadprob(p, (std::string(TRNS_SAMPLES) + file).c_str(), ""), 0);
    ASSERT_EQ(TRNSlpoptimize(p, "d"), 0);
    ASSERT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_INFEAS);
    std::vector<double> y(p->m.nrows, 99.0);
    int found = -1;
    ASSERT_EQ(TRNSgetdualray(p, y.data(), &found), 0);
    ASSERT_EQ(found, 1);
    expect_farkas(p->m, y);
  }
  /* a feasible problem has none, and the array stays untouched */
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "afiro.mps", ""), 0);
  std::vector<double> y(p->m.nrows, 99.0);
  int found = -1;
  ASSERT_EQ(TRNSgetdualray(p, y.data(), &found), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(y[0], 99.0);
}

TEST_F(TrnsTest, PrimalRayKeepsFeasibilityAndImprovesTheObjective) {
  /* max x0 + x1 - x2: x0 - x1 <= 1, -x0 + x1 <= 4, x2 + x0 >= -3,
   * x0, x1 >= 0, x2 <= 10: unbounded along (1, 1, 0) */
  TrnsDense d;
  d.ncol = 3; d.nrow = 3;
  d.type = {'L', 'L', 'G'};
  d.rhs = {1, 4, -3};
  d.obj = {1, 1, -1};
  d.lb = {0, 0, -1e20};
  d.ub = {1e20, 1e20, 10};
  d.a = {1, -1, 0,
         -1, 1, 0,
         1, 0, 1};
  ASSERT_EQ(d.load(p), 0);
  ASSERT_EQ(TRNSchgobjsense(p, -1), 0);
  int found = -1;
  std::vector<double> ray(3, 0.0);
  ASSERT_EQ(TRNSgetprimalray(p, ray.data(), &found), 0);
  EXPECT_EQ(found, 0);  /* not solved yet: not declared unbounded */
  ASSERT_EQ(TRNSlpoptimize(p, "p"), 0);
  ASSERT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_UNBOUNDED);
  ASSERT_EQ(TRNSgetprimalray(p, ray.data(), &found), 0);
  ASSERT_EQ(found, 1);
  EXPECT_GT(ray[0] + ray[1] - ray[2], 1e-6);
  std::vector<double> x0 = {0, 0, 0};
  ASSERT_TRUE(feasible_point(p->m, x0));
  for (double t : {1.0, 1e3, 1e6}) {
    std::vector<double> x = x0;
    for (int j = 0; j < 3; ++j) x[j] += t * ray[j];
    EXPECT_TRUE(feasible_point(p->m, x)) << "t = " << t;
  }
}

TEST_F(TrnsTest, RaysRefuseQuadraticProblems) {
  int start[2] = {0, 1}, idx[1] = {0}, q1[1] = {0}, q2[1] = {0};
  double rhs[1] = {1}, obj[1] = {1}, val[1] = {1}, lb[1] = {0}, ub[1] = {1e20},
         qv[1] = {2};
  ASSERT_EQ(TRNSloadqp(p, "qp", 1, 1, "G", rhs, nullptr, obj, start, nullptr, idx, val,
                       lb, ub, 1, q1, q2, qv), 0);
  int found = -1;
  double y[1];
  EXPECT_EQ(TRNSgetdualray(p, y, &found), TRNS_ERR_UNSUPPORTED);
  EXPECT_EQ(TRNSgetprimalray(p, y, &found), TRNS_ERR_UNSUPPORTED);
  EXPECT_EQ(found, 0);
}
