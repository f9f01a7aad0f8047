/* The tuner and the convexity question the SLP solve asks before solving:
 * linear and convex quadratic problems answer 1, a saddle objective 0;
 * the tuner changes no control; both refuse bad arguments. */
#include "trns_revise.h"
#include "trns_test_util.h"

class TrnsSlpSolve : public TrnsTest {
 protected:
  /* min q(x, y) subject to x + y >= 1, Q upper triangle (x x, x y, y y) */
  int load(double qxx, double qxy, double qyy) {
    int start[3] = {0, 1, 2}, rows[2] = {0, 0}, q1[3] = {0, 0, 1}, q2[3] = {0, 1, 1};
    double vals[2] = {1, 1}, rhs[1] = {1}, q[3] = {qxx, qxy, qyy};
    return TRNSloadqp(p, "q", 2, 1, "G", rhs, nullptr, nullptr, start, nullptr, rows, vals, nullptr,
                      nullptr, 3, q1, q2, q);
  }
};

TEST_F(TrnsSlpSolve, ConvexityOfLinearConvexAndSaddleProblems) {
  struct Case { double xx, xy, yy; int want; } cases[] = {
      {0, 0, 0, 1}, {2, 0, 2, 1}, {2, 1, 2, 1}, {0, 1, 0, 0}, {2, 0, -2, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.xx + 10 * c.xy + 100 * c.yy);
    ASSERT_EQ(load(c.xx, c.xy, c.yy), 0);
    int convex = -7;
    ASSERT_EQ(TRNScheckproblemconvex(p, &convex), 0);
    EXPECT_EQ(convex, c.want);
  }
  EXPECT_NE(TRNScheckproblemconvex(p, nullptr), 0);
  EXPECT_NE(TRNScheckproblemconvex(nullptr, nullptr), 0);
}

TEST_F(TrnsSlpSolve, TunerLeavesTheControlsAsTheyAre) {
  int before = 0, after = 0;
  EXPECT_NE(TRNStune(p, ""), 0);   /* nothing loaded */
  ASSERT_EQ(load(2, 0, 2), 0);
  ASSERT_EQ(TRNSsetintcontrol(p, 8359, -1), 0);
  ASSERT_EQ(TRNSgetintcontrol(p, 8023, &before), 0);
  EXPECT_EQ(TRNStune(p, "l"), 0);
  EXPECT_EQ(TRNStune(p, nullptr), 0);
  ASSERT_EQ(TRNSgetintcontrol(p, 8023, &after), 0);
  EXPECT_EQ(after, before);
  ASSERT_EQ(TRNSgetintcontrol(p, 8359, &after), 0);
  EXPECT_EQ(after, -1);
}

TEST_F(TrnsSlpSolve, LoopControlsAreStoredAndReadBack) {
  for (int id : {8285, 8291}) {
    int v = -1;
    ASSERT_EQ(TRNSgetintcontrol(p, id, &v), 0) << id;
    EXPECT_EQ(v, 0);
    ASSERT_EQ(TRNSsetintcontrol(p, id, 1), 0);
    ASSERT_EQ(TRNSgetintcontrol(p, id, &v), 0);
    EXPECT_EQ(v, 1);
  }
}
