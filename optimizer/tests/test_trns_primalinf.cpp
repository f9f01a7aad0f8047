/* The primal infeasibility of the held LP solution (attributes 1007 and
 * 2002) on a problem whose violations follow by hand:
 * x + y <= 4, x - y >= 1, 0 <= x <= 3, y >= 0. */
#include "trns_revise.h"
#include "trns_test_util.h"

class TrnsPrimalInf : public TrnsTest {
 protected:
  void SetUp() override {
    TrnsTest::SetUp();
    int start[3] = {0, 2, 4}, rows[4] = {0, 1, 0, 1};
    double vals[4] = {1, 1, 1, -1}, rhs[2] = {4, 1}, obj[2] = {-1, -1};
    double lb[2] = {0, 0}, ub[2] = {3, 1e20};
    ASSERT_EQ(TRNSloadlp(p, "pi", 2, 2, "LG", rhs, nullptr, obj, start, nullptr, rows, vals, lb,
                         ub),
              0);
  }
  void load(double x, double y) {
    double v[2] = {x, y};
    int status = -1;
    ASSERT_EQ(TRNSloadlpsol(p, v, nullptr, nullptr, nullptr, &status), 0);
  }
  int count() {
    int n = -1;
    EXPECT_EQ(TRNSgetintattrib(p, 1007, &n), 0);
    return n;
  }
  double sum() {
    double v = -1;
    EXPECT_EQ(TRNSgetdblattrib(p, 2002, &v), 0);
    return v;
  }
};

TEST_F(TrnsPrimalInf, AnOptimalSolutionHasNone) {
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_EQ(count(), 0);
  EXPECT_NEAR(sum(), 0.0, 1e-9);
}

TEST_F(TrnsPrimalInf, ViolationsOfRowsAndColumnsAreCountedAndSummed) {
  struct { double x, y; int count; double sum; } cases[] = {
      {5, -1, 2, 3.0},       /* x above 3 by 2, y below 0 by 1; rows hold */
      {1, 1, 1, 1.0},        /* x - y = 0 below 1 */
      {4, 2, 2, 3.0},        /* x above 3 by 1, x + y = 6 above 4 by 2 */
      {3 + 1e-8, 0, 0, 1e-8} /* inside the tolerance: summed, not counted */
  };
  for (auto &c : cases) {
    load(c.x, c.y);
    EXPECT_EQ(count(), c.count) << c.x << " " << c.y;
    EXPECT_NEAR(sum(), c.sum, 1e-12) << c.x << " " << c.y;
  }
}
