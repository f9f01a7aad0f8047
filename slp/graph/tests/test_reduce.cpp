/* Bound reduction runs, probing and the initial-value pass on small
 * problems with known answers. */
#include "mem_problem.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace slpg;

namespace {
const double INF = 1e40;
/* Probing propagates at most sqrt(N) steps per trial (N nodes): unused
 * columns give a small graph room for a few steps. */
void pad(mem_problem &m, int k) {
  // The pads appear in no formula, so they raise the node count and leave the rows alone. With k =
  // 60 the binary test has 62 columns and a row, and sqrt(63) is just under 8, against sqrt(3)
  // without them.
  for (int i = 0; i < k; ++i) m.add_col("pad" + std::to_string(i), 0, 1);
}
}

TEST(SlpgReduce, ProductRowWritesBothBounds) {
  mem_problem m;
  m.add_col("x", 2, 10), m.add_col("y", 1, 10), m.add_col("z", 0, 0);
  // Keeps the row's linear and quadratic columns out of the graph, so the formulas alone drive the
  // bounds.
  m.ints[G_LINQUADBR] = 0;
  m.add_coef(m.add_row('L', 4), "", "x y *");
  int count = 0;
  ASSERT_EQ(0, slp_boundtighten(&m.prob, &count));
  /* y <= 4 / 2 and x <= 4 / 1: both bounds move, so two are counted */
  EXPECT_EQ(2, count);
  EXPECT_NEAR(2, m.cols[1].ub, 1e-12);
  EXPECT_NEAR(4, m.cols[0].ub, 1e-12);
  ASSERT_EQ(2u, m.changes.size());
}

TEST(SlpgReduce, InfeasibleRowsSmallMovesAndRowIntervals) {
  mem_problem m;
  m.add_col("x", 0, 1), m.add_col("y", 0, 1);
  m.ints[G_LINQUADBR] = 0;
  // x + y reaches at most 1 + 1 = 2, short of 5. The call still returns 0: infeasibility is
  // reported as -1 in the count, and no bound is written.
  m.add_coef(m.add_row('G', 5), "", "x y +");
  int count = 0;
  ASSERT_EQ(0, slp_boundtighten(&m.prob, &count));
  EXPECT_EQ(-1, count);
  EXPECT_TRUE(m.changes.empty());

  mem_problem n;                               /* a move of 1e-7 is not written */
  n.add_col("x", 0, 10);
  n.ints[G_LINQUADBR] = 0;
  n.add_coef(n.add_row('G', 1e-7), "", "x");
  // count still holds -1 from the problem above, so the 0 expected next also shows that the call
  // sets it afresh.
  ASSERT_EQ(0, slp_boundtighten(&n.prob, &count));
  EXPECT_EQ(0, count);

  mem_problem r;
  r.add_col("x", -INF, INF);
  r.ints[G_LINQUADBR] = 0;
  r.add_coef(r.add_row('R', 10, 4), "", "x");
  r.add_coef(r.add_row('N', 0), "", "x 2 *");
  ASSERT_EQ(0, slp_boundtighten(&r.prob, &count));
  EXPECT_NEAR(6, r.cols[0].lb, 1e-12);
  EXPECT_NEAR(10, r.cols[0].ub, 1e-12);
  slp_etrn_row_intervals(&r.prob);
  // Row nodes follow the column nodes: with one column, row 2 sits at 1 + 2 - 1 = 2. That is the
  // free row, whose right-hand side of 0 sets no end.
  EXPECT_EQ(-INF, r.prob.trees->nodes[2]->lb);
  EXPECT_EQ(INF, r.prob.trees->nodes[2]->ub);
}

TEST(SlpgReduce, IterationLimitsAndFunctionDomains) {
  mem_problem m;
  m.add_col("x", -10, 10);
  m.ints[G_LINQUADBR] = 0;
  // In this postfix form ")" marks where a function's arguments begin and the name closes them, so
  // the row reads SQRT(x) <= 2, which carries back to x <= 4.
  m.add_coef(m.add_row('L', 2), "", ") x SQRT");
  ASSERT_EQ(0, slp_build_etrntrees(&m.prob));
  int count = 0;
  ASSERT_EQ(0, slp_reduce_bounds(&m.prob, nullptr, 0, &count));   /* no iterations */
  EXPECT_EQ(0, count);
  m.ints[G_PRESOLVEOPS] = 32;
  m.prob.trees->report = 1;
  ASSERT_EQ(0, slp_reduce_bounds(&m.prob, nullptr, 0, &count));
  ASSERT_EQ(0, slp_reduce_bounds(&m.prob, nullptr, -2, &count));
  EXPECT_EQ(0, m.cols[0].lb);                  /* the domain of the square root */
  EXPECT_NEAR(4, m.cols[0].ub, 1e-9);
  mem_problem d;
  d.add_col("x", -10, 10);
  d.ints[G_LINQUADBR] = 0;
  d.ints[G_PRESOLVEOPS] = 32;
  d.add_coef(d.add_row('G', 0), "", ") x SQRT");
  // The first row holds for x >= 0 and sets no upper end; the clash is between that domain and x
  // <= -1 here.
  d.add_coef(d.add_row('L', -1), "", "x");
  ASSERT_EQ(0, slp_build_etrntrees(&d.prob));
  d.prob.trees->report = 1;
  ASSERT_EQ(0, slp_reduce_bounds(&d.prob, nullptr, -2, &count));
  EXPECT_EQ(-1, count);
  EXPECT_TRUE(d.logged("1Warning: problem found infeasible as a result of function domains."));
}

TEST(SlpgReduce, NoGraphMeansNothing) {
  mem_problem m;
  int count = 3;
  EXPECT_EQ(0, slp_reduce_bounds(&m.prob, nullptr, -2, &count));
  EXPECT_EQ(0, count);
  EXPECT_EQ(0, slp_probe_bounds(&m.prob, &count, 1));
}

TEST(SlpgProbe, BinaryColumnWhoseZeroIsInfeasible) {
  mem_problem m;
  m.add_col("b", 0, 1, 'B'), m.add_col("x", 0, 10);
  pad(m, 60);
  m.ints[G_LINQUADBR] = 0;
  m.ints[G_LOG] = 4;
  // With b at 0 the product is 0 and cannot reach 5, so that trial fails and b rises to 1.
  m.add_coef(m.add_row('G', 5), "", "b x *");
  ASSERT_EQ(0, slp_build_etrntrees(&m.prob));
  int count = 0;
  ASSERT_EQ(0, slp_probe_bounds(&m.prob, &count, 1));
  EXPECT_EQ(1, m.cols[0].lb);
  EXPECT_TRUE(m.logged("1Variable b (1) probed lower bound from 0 to 1"));
  EXPECT_GE(count, 1);
  m.ints[G_PROBING] = 0;
  count = 0;
  m.cols[0].lb = 0;
  ASSERT_EQ(0, slp_probe_bounds(&m.prob, &count, 1));
  EXPECT_EQ(0, count);
  EXPECT_EQ(0, m.cols[0].lb);
}

TEST(SlpgProbe, ContinuousTrialsAtLevelFiveAndInfeasibility) {
  mem_problem m;
  m.add_col("x", 0, 100);
  m.ints[G_LINQUADBR] = 0;
  m.ints[G_PROBING] = 5;
  m.ints[G_LOG] = 4;
  m.add_coef(m.add_row('G', 60), "", "x 2 ^");   /* x >= sqrt(60) = 7.75 */
  ASSERT_EQ(0, slp_build_etrntrees(&m.prob));
  int count = 0;
  ASSERT_EQ(0, slp_probe_bounds(&m.prob, &count, 0));
  EXPECT_TRUE(m.changes.empty());                /* apply 0 writes nothing */
  /* propagation alone gives the lower end; level 3 skips continuous columns */
  m.ints[G_PROBING] = 3;
  count = 0;
  ASSERT_EQ(0, slp_probe_bounds(&m.prob, &count, 1));
  EXPECT_EQ(0, count);
  mem_problem w;                                 /* the first trial [0, 10] fails */
  w.add_col("x", 0, 100);
  pad(w, 100);
  w.ints[G_LINQUADBR] = 0;
  w.ints[G_PROBING] = 5;
  w.ints[G_LOG] = 4;
  // SQRT(x) * SQRT(x) is x. On [0, 10] it stays near 10 at most and misses 11, so the trial fails
  // and 10 becomes the lower bound; the row may push it on towards 11.
  w.add_coef(w.add_row('G', 11), "", ") x SQRT ) x SQRT *");
  ASSERT_EQ(0, slp_build_etrntrees(&w.prob));
  ASSERT_EQ(0, slp_probe_bounds(&w.prob, &count, 1));
  EXPECT_TRUE(w.logged("probed lower bound from 0 to 10"));
  EXPECT_GE(w.cols[0].lb, 10);
  mem_problem inf;
  inf.add_col("b", 0, 1, 'B');
  inf.ints[G_LINQUADBR] = 0;
  // Over b in [0, 1] the interval difference is [0, 1] - [0, 1] = [-1, 1], which admits 0.5. With
  // b fixed at 0 or at 1 it is 0, so both trials fail and nothing is left for b.
  inf.add_coef(inf.add_row('G', 0.5), "", "b 2 ^ b 2 ^ -");
  inf.add_coef(inf.add_row('L', 0.5), "", "b");
  inf.add_coef(inf.add_row('G', 0.5), "", "b");
  ASSERT_EQ(0, slp_build_etrntrees(&inf.prob));
  count = 0;
  ASSERT_EQ(0, slp_probe_bounds(&inf.prob, &count, 1));
  EXPECT_EQ(-1, count);
}

TEST(SlpgInitialValues, RangePoints) {
  // Damps magnitudes above 1e4. The parts meet at the join, as 100 * sqrt(1e4) = 1e4; for huge x
  // the logarithm is the smaller: at 1e20 it gives about 1.5e6 against 1e12.
  auto m = [](double x) {
    return x <= 1e4 ? x : std::min(100 * sqrt(x), 55000 * log(1 + 100 * sqrt(x)));
  };
  EXPECT_DOUBLE_EQ(5, slp_range_point(0, 10, 0.5));
  EXPECT_NEAR(14142.1356, slp_range_point(2, 1e8, 0.5), 1e-4);
  EXPECT_EQ(0, slp_range_point(-5e19, 5e19, 0.5));
  // The open end enters as 1e20, not 1e40; the result is about -2135.
  EXPECT_DOUBLE_EQ(-(sqrt(m(1e20)) * sqrt(m(3))), slp_range_point(-1e40, 3, 0.5));
  EXPECT_EQ(0, slp_range_point(0, 1e40, 0.5));
}

TEST(SlpgInitialValues, PointsForVariablesWithoutInitialValue) {
  mem_problem m;
  m.add_col("x", 0, 3, 'I'), m.add_col("y", 0, 1e40), m.add_col("z", 0, 10);
  m.ints[G_LINQUADBR] = 0;
  // Columns count from 1 here; 0 marks one without an initial value, 1 one that has it.
  m.vars = {{1, 0}, {2, 0}, {3, 0}};
  m.add_coef(m.add_row('L', 100), "", "x y +");
  ASSERT_EQ(0, slp_reduce_domains(&m.prob));
  EXPECT_EQ(nullptr, m.prob.trees);              /* built and freed again */
  EXPECT_EQ(2, m.ivs[1]);                        /* floor(1.5 + 0.5) */
  EXPECT_EQ(0, m.ivs[2]);
  EXPECT_EQ(5, m.ivs[3]);
  mem_problem g;                                 /* given values that fit: no change */
  g.add_col("x", 0, 10), g.add_col("y", 0, 10);
  g.ints[G_LINQUADBR] = 0;
  g.vars = {{1, 1}, {2, 0}};
  g.ivs[1] = 1;
  g.add_coef(g.add_row('L', 100), "", "x y +");
  ASSERT_EQ(0, slp_reduce_domains(&g.prob));
  EXPECT_EQ(0, g.vars[2]);
  EXPECT_EQ(1, g.ivs[1]);
}

TEST(SlpgInitialValues, FailedPointsShrinkTheBox) {
  mem_problem m;
  m.add_col("x", 0, 1e40);
  m.ints[G_LINQUADBR] = 0;
  m.vars = {{1, 0}};
  m.add_coef(m.add_row('G', 50), "", "x");       /* 0 fails; the box must not collapse */
  ASSERT_EQ(0, slp_reduce_domains(&m.prob));
  ASSERT_EQ(1, m.vars[1]);
  EXPECT_GE(m.ivs[1], 50);
  mem_problem t;                                 /* the time limit stops the rounds */
  t.add_col("x", 0, 1e40);
  t.ints[G_LINQUADBR] = 0;
  // The clock at 11 is already past 10, so the same problem that is solved above ends with no
  // point and the flag stays 0.
  t.ints[G_MAXTIME] = -10;
  t.clock = 11;
  t.vars = {{1, 0}};
  t.add_coef(t.add_row('G', 50), "", "x");
  ASSERT_EQ(0, slp_reduce_domains(&t.prob));
  EXPECT_EQ(0, t.vars[1]);
}
