/* Delta types: setting them and their counts, the rounding of a step to a
 * delta type, the snapping of a grid variable onto its grid with the
 * bounds it fixes and gives back. */
#include "grid/grid.h"
#include "nlp_fixture.h"

extern "C" int slptcl_setdeltatype(TSLPprob, int, char **);

namespace {

class DeltaTypes : public NlpTest {
 protected:
  void SetUp() override {
    NlpTest::SetUp();
    nlp_spec q{"dt", 3, {-10, -10, 0}, {10, 10, 6}, {}, {{'E', 0, {}, "0 - x1 ^ 2 - x2 ^ 2 - x3"}}, 0};
    build(q);
  }
  int var_of(int col) {
    slp_sync_dimensions(p);
    return slp_items<slp_col>(p, A_COLS)[col + 1].var;
  }
  slp_var &var(int col) { return slp_items<slp_var>(p, A_VARS)[var_of(col)]; }
  double value(int col) { return slp_items<slp_col>(p, A_COLS)[col + 1].value; }
  double csol(int col) { return slp_items<double>(p, A_CSOL)[col + 1]; }
  void set(int col, int type, double step) {
    ASSERT_EQ(TSLPchgdeltatype(p, 1, &col, &type, &step), 0);
  }
};

TEST_F(DeltaTypes, CountsFollowTheTypesSet) {
  int cols[3] = {0, 1, 2}, types[3] = {2, 1, 3};
  double steps[3] = {0.5, 1, 2};
  ASSERT_EQ(TSLPchgdeltatype(p, 3, cols, types, steps), 0);
  EXPECT_EQ(slp_ia(p, GR_INTEGERDELTAS), 1);
  EXPECT_EQ(slp_ia(p, GR_SEMICONTDELTAS), 1);
  EXPECT_EQ(slp_ia(p, GR_EXPLOREDELTAS), 0);   /* the solve recounts explore deltas */
  EXPECT_EQ(var(0).deltatype, 2);
  EXPECT_EQ(var(0).stepvalue, 0.5);
  set(1, 7, 3);                                  /* stored, counted nowhere */
  EXPECT_EQ(var(1).deltatype, 7);
  EXPECT_EQ(slp_ia(p, GR_SEMICONTDELTAS), 0);
  EXPECT_EQ(TSLPchgdeltatype(p, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(slp_ia(p, GR_INTEGERDELTAS), 1);
}

TEST_F(DeltaTypes, BadColumnChangesNothing) {
  for (int bad : {-1, 99}) {
    int cols[2] = {0, bad}, types[2] = {2, 2};
    double steps[2] = {1, 1};
    EXPECT_EQ(TSLPchgdeltatype(p, 2, cols, types, steps), 32);
    EXPECT_EQ(said("chgdeltatype: Column " + std::to_string(bad) + " out of range"), 1) << log();
  }
  EXPECT_EQ(slp_ia(p, GR_INTEGERDELTAS), 0);
  EXPECT_EQ(var_of(0), 0);   /* not even made an SLP variable */
}

TEST_F(DeltaTypes, StepsRoundToTheType) {
  set(0, 2, 0.5);
  set(1, 1, 0.5);
  set(2, 3, 0.5);
  struct { int col; double in, out; } cases[] = {
      {0, -0.2, 0.5}, {0, 0.5, 0.5}, {0, 1.1, 1.5}, {0, 0, 0}, {0, 0.6, 1.0},
      {1, 0.2, 0.5},  {1, 0.7, 0.7}, {1, -0.1, 0.5},
      {2, -0.2, 0.2}, {2, 3, 3},
  };
  for (auto &c : cases) {
    double s = c.in;
    slp_deltatype_round_step(p, var_of(c.col), &s);
    EXPECT_DOUBLE_EQ(s, c.out) << "column " << c.col << " step " << c.in;
  }
}

TEST_F(DeltaTypes, SnapCutsTheDistanceToWholeStepsFromTheBase) {
  set(0, 2, 2);
  set(2, 2, 2);
  struct { int col; double prev, x, column, solution; } cases[] = {
      {0, 5, 8.9, 7, 7},       /* base 5 on the grid: 1.95 steps cut to 1 */
      {0, 5, 1.2, 3, 3},       /* toward the base */
      {0, 4.2, 8.9, 7, 7},     /* off the grid: base is the origin 1 */
      {0, 4.2, 2.9, 1, 1},
      {0, 1, 6.99995, 7, 7},   /* 2.99995 steps count as 3 */
      {0, 1, 6.9996, 5, 5},    /* 2.9998 steps count as 2 */
      {2, 5, 8.9, 6, 7},       /* clamped into the upper bound 6 */
  };
  for (auto &c : cases) {
    var(c.col).iv = 1;
    var(c.col).prev = c.prev;
    slp_items<slp_col>(p, A_COLS)[c.col + 1].value = c.x;
    ASSERT_EQ(slp_grid_snap_variable(p, var_of(c.col), 0), 0);
    EXPECT_DOUBLE_EQ(value(c.col), c.column) << "x " << c.x << " prev " << c.prev;
    EXPECT_DOUBLE_EQ(csol(c.col), c.solution) << "x " << c.x << " prev " << c.prev;
  }
}

TEST_F(DeltaTypes, SnapFixesAndReleasesTheColumn) {
  set(0, 2, 2);
  set(1, 1, 2);
  /* the construction puts the bounds of a grid variable on its grid and
   * keeps them in its bound snapshot: the variable's own bounds */
  ASSERT_EQ(TSLPconstruct(p), 0) << log();
  double lb0 = 0, ub0 = 0;
  TRNSgetlb(o, &lb0, 0, 0);
  TRNSgetub(o, &ub0, 0, 0);
  var(0).iv = 1;
  var(0).prev = 5;
  slp_items<slp_col>(p, A_COLS)[1].value = 8.9;
  ASSERT_EQ(slp_grid_snap_variable(p, var_of(0), 1), 0);
  double lb = 0, ub = 0;
  TRNSgetlb(o, &lb, 0, 0);
  TRNSgetub(o, &ub, 0, 0);
  EXPECT_EQ(lb, 7);
  EXPECT_EQ(ub, 7);
  ASSERT_EQ(slp_grid_snap_variable(p, var_of(0), -1), 0);
  TRNSgetlb(o, &lb, 0, 0);
  TRNSgetub(o, &ub, 0, 0);
  EXPECT_EQ(lb, lb0);
  EXPECT_EQ(ub, ub0);
  /* a stepwise variable is left alone whatever the mode */
  slp_items<slp_col>(p, A_COLS)[2].value = 3.3;
  for (int mode : {1, -1, 0}) EXPECT_EQ(slp_grid_snap_variable(p, var_of(1), mode), 0);
  EXPECT_EQ(value(1), 3.3);
  TRNSgetlb(o, &lb, 1, 1);
  EXPECT_EQ(lb, -10);
}

TEST_F(DeltaTypes, ConsoleCommandSetsTheType) {
  const char *w[] = {"setdeltatype", "INTEGER", "x2", "0.25"};
  EXPECT_EQ(slptcl_setdeltatype(p, 4, (char **)w), 0) << log();
  EXPECT_EQ(var(1).deltatype, 2);
  EXPECT_EQ(var(1).stepvalue, 0.25);
  EXPECT_EQ(slp_ia(p, GR_INTEGERDELTAS), 1);
}

}  // namespace
