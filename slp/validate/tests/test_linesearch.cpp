/* test_linesearch.cpp: the line search on one column x from the base
 * x = 0 to the LP point x = 1 with a convex quadratic objective and no
 * constraint, so that the merit (with a positive lambda) is the objective
 * along the segment and its minimiser is known: the golden-section
 * result, the pattern phase, the full step, too-small steps and what they
 * do to the step bounds, the stuck count and the log record. */
#include "validate_test_util.h"
#include "../../solve/solve.h"

#include <cmath>

class LineSearch : public ValidateTest {
 protected:
  /* min x^2 + c x over one column (a second column y, held at 5, has
   * an active step bound of 2) */
  void model(double c) {
    Model m;
    m.cols = 2;
    m.rows = 1;
    m.types = "N";
    m.entries = {{0, 0, 1}};
    m.obj = {c, 0};
    m.q = {{0, 0, 2}};
    make(m);
    int cols[1] = {1}, drows[1] = {-1};
    ASSERT_EQ(TSLPloadvars(p, 1, cols, nullptr, drows, nullptr, nullptr, nullptr, nullptr), 0);
    slp_sync_dimensions(p);
    slp_var *v = slp_var_of(p, 1);
    ASSERT_NE(v, nullptr);
    v->flags |= 0x20000;
    v->csb = 2;
    v->history = 3;
    v->moves = 4;
    dbl(SLP_V_MERITLAMBDA, 1);
    dbl(SLP_V_OBJSENSE, 1);
    dbl(SLP_V_ATOL_R, 0);
    set_x(0, 1);
    set_x(1, 5);
  }
  int run(int pattern, int iter, int filter = 0) {
    integer(SLP_V_LSPATTERNLIMIT, pattern);
    integer(SLP_V_LSITERLIMIT, iter);
    integer(SLP_V_FILTER, filter);
    integer(SLP_V_LOG, 1);
    double base[3] = {0, 0, 5};
    return slp_linesearch_run(p, base, &rec);
  }
  int lines(const char *word) { return count(std::string(word) + " "); }
  slp_iterlog_entry rec = {};
};

/* The refinement keeps the preferred inner point inside the bracket; were
 * it moved to the end, the search would stop near 0.382 here. */
TEST_F(LineSearch, GoldenSectionFindsTheMinimiserOfAConvexMerit) {
  model(-0.6);
  ASSERT_EQ(run(0, 1), 0);
  EXPECT_NEAR(x(0), 0.3, 1e-4);
  EXPECT_EQ(x(1), 5);
  EXPECT_EQ(lines("Pattern"), 0);
  EXPECT_EQ(lines("Approx"), 1) << all();
  EXPECT_GT(lines("Search"), 10);
  /* the Approx line of the full step comes before the first Search line */
  size_t approx = all().find("Approx"), search = all().find("Search");
  EXPECT_LT(approx, search);
  EXPECT_EQ(lines("Accepted"), 1);
  EXPECT_NEAR(rec.netobj, -0.09, 1e-8);
  EXPECT_EQ(rec.suminf, 0);
  EXPECT_EQ(rec.action & 0x40, 0);
}

TEST_F(LineSearch, PatternThenRefinementOnTheBracket) {
  model(-0.62);  /* minimiser 0.31, off the middle of the bracket [0.2, 0.4] */
  ASSERT_EQ(run(8, 1, 4), 0);  /* P = 10, k0 = 1: trials 0.1 .. 1.0 */
  EXPECT_EQ(lines("Pattern"), 9) << all();
  EXPECT_EQ(lines("Approx"), 1);
  EXPECT_GT(lines("Search"), 5);
  EXPECT_NEAR(x(0), 0.31, 1e-4);
  EXPECT_NE(all().find("Pattern   "), std::string::npos);
}

TEST_F(LineSearch, PatternAloneTakesTheBestGridStep) {
  model(-0.6);
  slp_ia(p, SLP_V_LSSTUCK) = 5;
  ASSERT_EQ(run(1, 0), 0);  /* P = 3: 0, 1/3, 2/3, 1 */
  EXPECT_DOUBLE_EQ(x(0), 1.0 / 3);
  EXPECT_EQ(lines("Pattern"), 3);
  EXPECT_EQ(lines("Search"), 0);
  EXPECT_EQ(slp_ia(p, SLP_V_LSSTUCK), 0);
}

TEST_F(LineSearch, BestAtTheFullStepNeedsNoRefinement) {
  model(-3);
  ASSERT_EQ(run(3, 1), 0);
  EXPECT_EQ(x(0), 1.0);
  EXPECT_EQ(lines("Search"), 0);
}

TEST_F(LineSearch, TooSmallStepTakesTheTrustRegionStep) {
  model(1);  /* increasing along the segment: the base is best */
  dbl(SLP_V_ATOL_R, 0.05);
  dbl(SLP_V_SHRINK, 0.5);
  ASSERT_EQ(run(1, 0, 8), 0);
  EXPECT_EQ(x(0), 1.0);
  EXPECT_EQ(count("Accepting trust region step"), 1) << all();
  EXPECT_EQ(slp_ia(p, SLP_V_LSSTUCK), 1);
  slp_var *v = slp_var_of(p, 1);
  EXPECT_EQ(v->csb, 1.0);
  EXPECT_EQ(v->history, 0);
  EXPECT_EQ(v->moves, 0);
  EXPECT_EQ(rec.action & 0x40, 0x40);
  EXPECT_DOUBLE_EQ(rec.netobj, 2.0);
}

TEST_F(LineSearch, TooSmallStepTakesAMinimumStepFromAtolR) {
  struct Case {
    double atolr, t;
  } cases[] = {{0.05, 0.1}, {0.1, 0.2}, {0.15, 0.1}};
  for (auto &k : cases) {
    SCOPED_TRACE(k.atolr);
    model(1);
    dbl(SLP_V_ATOL_R, k.atolr);
    ASSERT_EQ(run(1, 0), 0);
    EXPECT_NEAR(x(0), k.t, 1e-15);
    EXPECT_EQ(count("Using ATOL_R as a basis for a minimum step size"), 1);
    EXPECT_EQ(slp_ia(p, SLP_V_LSSTUCK), 1);
    TearDown();
    SetUp();
    p = nullptr;
    o = nullptr;
    msgs.clear();
    rec = {};
  }
}

TEST_F(LineSearch, NothingHappensWithoutLimits) {
  model(-0.6);
  slp_ia(p, SLP_V_LSSTUCK) = 2;
  ASSERT_EQ(run(0, 0), 0);
  EXPECT_EQ(x(0), 1.0);
  EXPECT_TRUE(msgs.empty()) << all();
  EXPECT_EQ(slp_ia(p, SLP_V_LSSTUCK), 2);
  EXPECT_EQ(rec.netobj, 0);
}

TEST_F(LineSearch, RunsWithoutALogRecord) {
  model(-0.6);
  integer(SLP_V_LSPATTERNLIMIT, 8);
  integer(SLP_V_LSITERLIMIT, 0);
  double base[3] = {0, 0, 5};
  ASSERT_EQ(slp_linesearch_run(p, base, nullptr), 0);
  EXPECT_DOUBLE_EQ(x(0), 0.3);
}
