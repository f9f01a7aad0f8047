/* Barrier solves with and without crossover, the last barrier iterate,
 * a solution loaded by the caller, the LP status set by the caller and
 * rescaling. The LP, max x + y with x + 2y <= 4 and 3x + y <= 6, has its
 * optimum at the vertex (1.6, 1.2), objective 2.8 (solved by hand: both
 * rows tight). */
#include "trns_revise.h"
#include "trns_test_util.h"

#include <cmath>

class TrnsBarrier : public TrnsTest {
 protected:
  void load() {
    // Column-wise: column 0 owns entries 0 and 1 (1 in row 0, 3 in row 1), column 1 owns entries 2
    // and 3 (2 and 1).
    int start[3] = {0, 2, 4}, rows[4] = {0, 1, 0, 1};
    double vals[4] = {1, 3, 2, 1}, rhs[2] = {4, 6}, obj[2] = {-1, -1};
    double lb[2] = {0, 0}, ub[2] = {1e20, 1e20};
    ASSERT_EQ(TRNSloadlp(p, "bar", 2, 2, "LL", rhs, nullptr, obj, start, nullptr, rows, vals,
                         lb, ub), 0);
  }
  void lpsol(double *x, double *slack) { ASSERT_EQ(TRNSgetlpsol(p, x, slack, nullptr, nullptr), 0); }
};

TEST_F(TrnsBarrier, CrossoverOnByDefaultEndsAtTheVertexWithABasis) {
  load();
  ASSERT_EQ(TRNSlpoptimize(p, "b"), 0);
  EXPECT_EQ(intattr(1010), 1);
  EXPECT_NEAR(dblattr(2001), -2.8, 1e-7);
  int rs[2], cs[2];
  ASSERT_EQ(TRNSgetbasis(p, rs, cs), 0);
  EXPECT_EQ(cs[0], TRNS_BS_BASIC);
  // At (1.6, 1.2) both columns lie strictly between their bounds and both rows are tight, so the
  // two basic places go to the columns.
  EXPECT_EQ(cs[1], TRNS_BS_BASIC);
  double bx[2] = {0, 0};
  int st = -1;
  ASSERT_EQ(TRNSgetlastbarsol(p, bx, nullptr, nullptr, nullptr, &st), 0);
  EXPECT_EQ(st, 1);
  EXPECT_NEAR(bx[0], 1.6, 1e-5);
}

TEST_F(TrnsBarrier, WithoutCrossoverTheInteriorPointStaysAndIsKept) {
  load();
  ASSERT_EQ(TRNSsetintcontrol(p, 8044, 0), 0);
  ASSERT_EQ(TRNSlpoptimize(p, "b"), 0);
  EXPECT_EQ(intattr(1010), 1);
  EXPECT_NEAR(dblattr(2001), -2.8, 1e-5);
  EXPECT_GT(intattr(5001), 0);
  // The true slack is near 0, so starting bs at -1 exposes an array that was not filled.
  double x[2], slack[2], bx[2] = {0, 0}, bs[2] = {-1, -1};
  lpsol(x, slack);
  int st = -1;
  ASSERT_EQ(TRNSgetlastbarsol(p, bx, bs, nullptr, nullptr, &st), 0);
  EXPECT_EQ(st, 1);
  EXPECT_DOUBLE_EQ(bx[0], x[0]);
  EXPECT_NEAR(bx[1], 1.2, 1e-5);
  // The slack is recomputed from the iterate itself, not taken as 0, which allows a far tighter
  // tolerance than the distance to the vertex.
  EXPECT_NEAR(bs[0], 4 - bx[0] - 2 * bx[1], 1e-12);
  /* a simplex solve afterwards keeps no barrier iterate */
  ASSERT_EQ(TRNSlpoptimize(p, "d"), 0);
  EXPECT_NEAR(dblattr(2001), -2.8, 1e-9);
  ASSERT_EQ(TRNSgetlastbarsol(p, bx, nullptr, nullptr, nullptr, &st), 0);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(intattr(5001), 0);
}

TEST_F(TrnsBarrier, NoIterateBeforeAnySolveAndNullStatusRefused) {
  load();
  int st = -1;
  ASSERT_EQ(TRNSgetlastbarsol(p, nullptr, nullptr, nullptr, nullptr, &st), 0);
  EXPECT_EQ(st, 0);
  EXPECT_NE(TRNSgetlastbarsol(p, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(TrnsBarrier, LoadedSolutionBecomesTheLpSolutionAndCanBeDeclaredOptimal) {
  load();
  double x[2] = {1, 1}, got[2], slack[2];
  int st = -1;
  ASSERT_EQ(TRNSloadlpsol(p, x, nullptr, nullptr, nullptr, &st), 0);
  // Here 0 means the point was taken, whereas for TRNSgetlastbarsol a status of 0 means there is
  // no iterate.
  EXPECT_EQ(st, 0);
  lpsol(got, slack);
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(slack[0], 1);  /* 4 - (1 + 2) */
  EXPECT_EQ(slack[1], 2);  /* 6 - (3 + 1) */
  // The status is accepted although (1, 1) is not optimal: its objective is -1 - 1 = -2, against
  // -2.8.
  ASSERT_EQ(TRNSsetintattrib(p, 1010, 1), 0);
  EXPECT_EQ(intattr(1010), 1);
  EXPECT_DOUBLE_EQ(dblattr(2001), -2);
  EXPECT_NE(TRNSsetintattrib(p, 1010, 0), 0);
  EXPECT_NE(TRNSsetintattrib(p, 1010, 99), 0);
  ASSERT_EQ(TRNSloadlpsol(p, nullptr, nullptr, nullptr, nullptr, &st), 0);
  EXPECT_EQ(st, 1);  /* nothing to take */
}

TEST_F(TrnsBarrier, RescalingKeepsTheOptimumAndRefusesExplicitFactors) {
  // Must come before load, since it needs a problem without a matrix.
  EXPECT_NE(TRNSscale(p, nullptr, nullptr), 0);  /* no problem yet */
  load();
  for (int scaling : {0, 1}) {
    ASSERT_EQ(TRNSsetintcontrol(p, 8010, scaling), 0);
    ASSERT_EQ(TRNSscale(p, nullptr, nullptr), 0);
    ASSERT_EQ(TRNSlpoptimize(p, "p"), 0);
    EXPECT_NEAR(dblattr(2001), -2.8, 1e-9);
  }
  // Factors of 1 would change nothing, so the refusal is for passing factors at all.
  int f[2] = {1, 1};
  EXPECT_EQ(TRNSscale(p, f, nullptr), TRNS_ERR_UNSUPPORTED);
}
