/* The grid heuristics: the comparison of validation triples, the move
 * sizes' shrinking, and whole runs held against brute-force enumeration
 * of the grid points of small problems. */
#include "grid/grid.h"
#include "nlp_fixture.h"

#include <cmath>
#include <functional>

namespace {

class GridHeuristics : public NlpTest {
 protected:
  /* min f(x1, x2) over -2 <= xi <= 2, both grid variables with step 0.5
   * and origin 0 */
  void grid_problem(const char *f) {
    std::string row = std::string("0 - ( ") + f + " )";
    text = row;
    nlp_spec q{"grid", 2, {-2, -2}, {2, 2}, {0, 0}, {{'E', 0, {}, text.c_str()}}, 0};
    build(q);
    int cols[2] = {0, 1}, types[2] = {2, 2};
    double steps[2] = {0.5, 0.5};
    ASSERT_EQ(TSLPchgdeltatype(p, 2, cols, types, steps), 0);
  }
  /* the best grid point by brute force */
  std::pair<double, double> brute_force(const std::function<double(double, double)> &f) {
    double best = 1e300, bx = 0, by = 0;
    for (int i = -4; i <= 4; ++i)
      for (int j = -4; j <= 4; ++j)
        if (f(0.5 * i, 0.5 * j) < best - 1e-12) best = f(0.5 * i, 0.5 * j), bx = 0.5 * i, by = 0.5 * j;
    return {bx, by};
  }
  std::string text;
};

TEST_F(GridHeuristics, ComparisonRulesDecideInOrder) {
  grid_problem("x1 ^ 2 + x2 ^ 2");
  slp_dc(p, GR_VALIDATIONTARGET_R) = 1e-6;
  slp_dc(p, GR_VALIDATIONTARGET_K) = 1e-6;
  struct { double s; grid_triple b, c; int better; } cases[] = {
      {1, {5, 0, 0}, {1, 0, 1e-3}, 0},         /* rule 1: best meets the target, candidate not */
      {1, {1, 0, 1e-2}, {5, 0, 1e-7}, 1},      /* rule 2: candidate meets it */
      {1, {1, 0, 1e-2}, {5, 0, 0.9e-2}, 1},    /* 5% lower R */
      {1, {1, 0, 1e-2}, {0, 0, 1.02e-2}, 0},   /* more than 1% higher R */
      {1, {5, 1e-2, 1e-2}, {1, 2e-2, 1e-2}, 0}, /* R on a par, S decides */
      {1, {5, 1e-2, 1e-2}, {9, 1e-7, 1e-2}, 1},
      {1, {5, 0, 0}, {4.7, 0, 0}, 1},          /* rule 4: below 0.95 of the best */
      {1, {5, 0, 0}, {4.8, 0, 0}, 0},
      {1, {-5, 0, 0}, {-5, 0, 0}, 1},          /* a negative objective beats itself */
      {-1, {5, 0, 0}, {4.9, 0, 0}, 1},         /* maximizing: -4.9 < -4.75 */
      {-1, {5, 0, 0}, {4.7, 0, 0}, 0},
  };
  for (auto &c : cases) {
    slp_dc(p, GR_OBJSENSE) = c.s;
    EXPECT_EQ(slp_grid_better(p, c.b, c.c), c.better)
        << c.b.N << " " << c.b.S << " " << c.b.R << " vs " << c.c.N << " " << c.c.S << " " << c.c.R;
  }
}

TEST_F(GridHeuristics, MoveSizesHalveToWholeStepsThenStop) {
  grid_problem("x1 ^ 2 + x2 ^ 2");
  std::vector<int> pos = slp_grid_positions(p);
  ASSERT_EQ(pos.size(), 2u);
  double m[3] = {0, 2.0, 2.0};
  std::vector<double> seen;
  while (slp_grid_shrink(p, pos, m)) seen.push_back(m[1]);
  EXPECT_EQ(seen, (std::vector<double>{1.0, 0.5}));
  EXPECT_EQ(m[1], 0.0);
}

TEST_F(GridHeuristics, FullEnumerationFindsTheBruteForceOptimum) {
  /* several local minima on the grid */
  auto f = [](double x, double y) { return std::sin(3 * x) + std::cos(2 * y) + 0.1 * (x * x + y * y); };
  grid_problem("SIN ( 3 * x1 ) + COS ( 2 * x2 ) + 0.1 * ( x1 ^ 2 + x2 ^ 2 )");
  slp_ic(p, GR_GRIDHEURSELECT) = 1;
  ASSERT_EQ(TSLPminim(p, nullptr), 0) << log();
  auto best = brute_force(f);
  EXPECT_DOUBLE_EQ(column(0), best.first) << log();
  EXPECT_DOUBLE_EQ(column(1), best.second);
  EXPECT_NEAR(column(2), f(best.first, best.second), 1e-6);
  EXPECT_EQ(said("Starting grid heuristics"), 1);
  EXPECT_EQ(said("Grid heuristics stop"), 1);
}

/* The objective transfer row is known before the searches (the presolve
 * looks for it, with TSLP_PRESOLVE on or off), so the validation of a
 * trial point already gives the point's objective, and the solve of the
 * copy with both grid columns fixed gives the same figure. The point the
 * validation found best is still kept as the winner: the enumeration ends
 * on the brute-force optimum and the main problem takes its solution. */
TEST_F(GridHeuristics, EnumerationKeepsThePointItsExactValidationFoundBest) {
  auto f = [](double x, double y) { return std::sin(3 * x) + std::cos(2 * y) + 0.1 * (x * x + y * y); };
  auto best = brute_force(f);
  for (int presolve : {1, 0}) {
    SCOPED_TRACE(presolve);
    if (p) TSLPdestroyprob(p), TRNSdestroyprob(o);
    p = nullptr, o = nullptr;
    msgs.clear();
    grid_problem("SIN ( 3 * x1 ) + COS ( 2 * x2 ) + 0.1 * ( x1 ^ 2 + x2 ^ 2 )");
    slp_ic(p, GR_GRIDHEURSELECT) = 1;
    slp_ic(p, 12344) = presolve;   /* TSLP_PRESOLVE */
    ASSERT_EQ(TSLPminim(p, nullptr), 0) << log();
    EXPECT_EQ(said("Unique objective transfer row r1 through variable obj"), 1) << log();
    EXPECT_EQ(column(0), best.first) << log();
    EXPECT_EQ(column(1), best.second);
    EXPECT_NEAR(slp_dc(p, GR_OBJVAL), f(best.first, best.second), 1e-6);
    EXPECT_NEAR(slp_dc(p, GR_VALIDATIONINDEX_R), 0, 1e-9);
    EXPECT_TRUE(slp_ia(p, GR_NLPSTATUS) == 1 || slp_ia(p, GR_NLPSTATUS) == 2);
  }
}

/* The winner is copied back into the main problem as a whole. With the
 * presolve's saved copy and the postsolve on, each working copy carries a
 * copy of the main problem's saved copy, and its solve postsolves it: the
 * winner, and with it the main problem, is the problem as it was before
 * the presolve, at the winner's point. What the main problem's own
 * presolve kept is gone with the copy-back; nothing stale is left for a
 * later presolve to keep or a postsolve to restore. */
TEST_F(GridHeuristics, WinnerCopiedBackLeavesNoStaleSavedCopy) {
  auto f = [](double x, double y) { return std::sin(3 * x) + std::cos(2 * y) + 0.1 * (x * x + y * y); };
  auto best = brute_force(f);
  grid_problem("SIN ( 3 * x1 ) + COS ( 2 * x2 ) + 0.1 * ( x1 ^ 2 + x2 ^ 2 )");
  slp_ic(p, GR_GRIDHEURSELECT) = 1;
  slp_ic(p, 12344) = 1;   /* TSLP_PRESOLVE, with the saved copy */
  slp_ic(p, 12398) = 1;   /* TSLP_POSTSOLVE */
  ASSERT_EQ(TSLPminim(p, nullptr), 0) << log();
  ASSERT_EQ(said("Problem is nonlinear presolved"), 1) << log();
  EXPECT_EQ(p->presolve_saved_slp, nullptr) << "the main problem's saved copy outlived the copy-back";
  EXPECT_EQ(slp_ia(p, 12062 /* TSLP_STATE */) & 0x20000000, 0) << "still marked presolved";
  ASSERT_EQ(TSLPpostsolve(p), 0);
  EXPECT_EQ(said("Problem is nonlinear postsolved"), 0) << log();
  EXPECT_EQ(column(0), best.first) << log();
  EXPECT_EQ(column(1), best.second);
  EXPECT_NEAR(column(2), f(best.first, best.second), 1e-6);
}

TEST_F(GridHeuristics, DefaultSearchesReachTheGridOptimumOfABowl) {
  auto f = [](double x, double y) { return (x - 1.3) * (x - 1.3) + (y + 0.6) * (y + 0.6) + 0.1 * x * y; };
  grid_problem("( x1 - 1.3 ) ^ 2 + ( x2 + 0.6 ) ^ 2 + 0.1 * x1 * x2");
  ASSERT_EQ(TSLPminim(p, nullptr), 0) << log();
  auto best = brute_force(f);
  EXPECT_DOUBLE_EQ(column(0), best.first) << log();
  EXPECT_DOUBLE_EQ(column(1), best.second);
  EXPECT_NEAR(column(2), f(best.first, best.second), 1e-6);
}

TEST_F(GridHeuristics, NothingRunsWithoutSelection) {
  grid_problem("x1 ^ 2 + x2 ^ 2");
  slp_ic(p, GR_GRIDHEURSELECT) = 0;
  EXPECT_EQ(slp_grid_heuristics(p, ""), 0);
  EXPECT_EQ(said("Starting grid heuristics"), 0);
  slp_ic(p, GR_GRIDHEURSELECT) = 6;
  slp_ia(p, GR_STOPSTATUS) = 1;    /* the time-limit line is still printed */
  int zero = 0, col = 0;
  double step = 0;
  ASSERT_EQ(TSLPchgdeltatype(p, 1, &col, &zero, &step), 0);
  ASSERT_EQ(TSLPchgdeltatype(p, 1, &(col = 1), &zero, &step), 0);
  EXPECT_EQ(slp_grid_heuristics(p, ""), 0);
  EXPECT_EQ(said("Starting grid heuristics"), 0);
  EXPECT_EQ(said("*** Time limit reached ***"), 1);
}

}  // namespace
