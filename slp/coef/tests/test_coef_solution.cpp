/* The solution read-back: the optimizer's LP solution in the solution
 * arrays and records, cleaned values, the objective net of the penalty
 * columns, the reset of variables from their delta columns, the modes
 * without a solution, and a solution loaded by the caller. */
#include "coef_test_util.h"

class CoefSolution : public CoefTest {
 protected:
  /* min x1 + 2 x2 + 3 x3 + x4: x1 + x2 >= 2, x3 >= 0.5, x4 = -1 (x4 free) */
  void build() {
    make(4, 3, "GGE", {{0, 0, 1}, {0, 1, 1}, {1, 2, 1}, {2, 3, 1}}, {2, 0.5, -1});
    int cols[4] = {0, 1, 2, 3};
    double obj[4] = {1, 2, 3, 1};
    ASSERT_EQ(TRNSchgobj(o, 4, cols, obj), 0);
    int c3 = 3;
    double lo = -10;
    ASSERT_EQ(TRNSchgbounds(o, 1, &c3, "L", &lo), 0);
    ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
  }
  slp_col &col(int j) { return slp_items<slp_col>(p, A_COLS)[j]; }
  double csol(int j) { return slp_items<double>(p, A_CSOL)[j]; }
};

TEST_F(CoefSolution, LpSolutionIntoArraysAndRecords) {
  build();
  col(4).flags |= 0x800;                       /* an error-vector column */
  slp_ia(p, SLP_C_PENALTYERRORCOLUMN) = 3;     /* x3 carries the penalty cost */
  slp_ia(p, SLP_C_ITER) = 4;
  ASSERT_EQ(TSLPgetsol(p), 0);
  std::vector<double> x(4), s(3), d(3), dj(4);
  ASSERT_EQ(TRNSgetlpsol(o, x.data(), s.data(), d.data(), dj.data()), 0);
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(csol(j), x[(size_t)j - 1]) << j;
  EXPECT_EQ(col(1).value, 2.0);
  EXPECT_EQ(col(3).value, 0.5);
  EXPECT_EQ(col(4).value, 0.0);      /* negative error-vector value cleaned */
  EXPECT_EQ(csol(4), -1.0);          /* the array keeps the optimizer's value */
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(col(j).dj, dj[(size_t)j - 1]);
  slp_row *rw = slp_items<slp_row>(p, A_ROWS);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(rw[r].slack, s[(size_t)r - 1]);
    EXPECT_EQ(rw[r].dual, d[(size_t)r - 1]);
  }
  EXPECT_DOUBLE_EQ(slp_dc(p, SLP_C_ERRORCOSTS), 1.5);
  EXPECT_DOUBLE_EQ(slp_dc(p, SLP_C_OBJVAL), 2.0 + 1.5 - 1.0 - 1.5);
  EXPECT_TRUE(slp_ia(p, SLP_C_STATE) & (int)SLP_STATE_SOLREAD);
  EXPECT_EQ(slp_ia(p, SLP_C_ITERSOL), 4);
}

TEST_F(CoefSolution, NoSolutionLeavesEverythingAsItWas) {
  build();
  ASSERT_EQ(TSLPgetsol(p), 0);
  double objval = slp_dc(p, SLP_C_OBJVAL);
  slp_ia(p, SLP_C_STATE) &= ~(int)SLP_STATE_SOLREAD;
  slp_ia(p, SLP_C_ITERSOL) = -7;
  int c0 = 0;
  double up = -5;                    /* x1 <= -5 with x1 >= 0: infeasible */
  ASSERT_EQ(TRNSchgbounds(o, 1, &c0, "U", &up), 0);
  TRNSlpoptimize(o, "");
  int st = 0;
  ASSERT_EQ(TRNSgetintattrib(o, TRNS_LPSTATUS, &st), 0);
  ASSERT_EQ(st, TRNS_LP_INFEAS);
  ASSERT_EQ(TSLPgetsol(p), 0);
  EXPECT_EQ(slp_dc(p, SLP_C_OBJVAL), objval);
  EXPECT_EQ(slp_ia(p, SLP_C_ITERSOL), -7);
  EXPECT_FALSE(slp_ia(p, SLP_C_STATE) & (int)SLP_STATE_SOLREAD);
  EXPECT_EQ(col(1).value, 2.0);
  /* mode 3 without a MIP solution: the records from the arrays as they
   * are, the objective 0 net of the penalties, the solution marked read */
  slp_items<double>(p, A_CSOL)[2] = 1e-9;     /* below the feasibility tolerance */
  ASSERT_EQ(slp_coef_fetch_solution(p, 3), 0);
  EXPECT_EQ(col(2).value, 0.0);
  EXPECT_EQ(slp_dc(p, SLP_C_OBJVAL), 0.0);
  EXPECT_TRUE(slp_ia(p, SLP_C_STATE) & (int)SLP_STATE_SOLREAD);
}

TEST_F(CoefSolution, VariablesResetFromTheirDeltas) {
  build();
  int v = slp_make_var(p, 0);                 /* x1, whose delta column is x2 */
  ASSERT_GT(v, 0);
  slp_var &var = slp_items<slp_var>(p, A_VARS)[v];
  var.col = 1;
  var.deltacol = 2;
  var.prev = 1.0;
  var.flags &= ~0x400000;                     /* purely structural */
  slp_ia(p, SLP_C_ITER) = 4;
  struct { int cascade, delay; double expect; const char *msg; } cases[] = {
      {0x8, 0, 1.0, "Reset 1 purely structural variables"},
      {0x4, 0, 2.0, nullptr},                 /* only variables in coefficients */
      {0x10, -3, 1.0, "Reset 1 purely structural variables"},  /* iteration 4 > 3 */
      {0x10, -4, 2.0, nullptr},
  };
  for (auto &c : cases) {
    slp_ic(p, SLP_C_CASCADE) = c.cascade;
    slp_ic(p, SLP_C_DELAYUPDATEROWS) = c.delay;
    msgs.clear();
    ASSERT_EQ(TSLPgetsol(p), 0);
    EXPECT_EQ(col(1).value, c.expect) << c.cascade << " " << c.delay;
    EXPECT_EQ(col(1).spare[0], c.expect);    /* the solution value follows */
    if (c.msg) {
      ASSERT_EQ(msgs.size(), 1u);
      EXPECT_EQ(msgs[0].text, c.msg);
    } else {
      EXPECT_TRUE(msgs.empty());
    }
  }
  /* a reset value outside the bounds goes to the bound */
  var.prev = -3.0;
  slp_ic(p, SLP_C_CASCADE) = 0x8;
  slp_ic(p, SLP_C_DELAYUPDATEROWS) = 0;
  ASSERT_EQ(TSLPgetsol(p), 0);
  EXPECT_EQ(col(1).value, 0.0);
}

TEST_F(CoefSolution, LoadedSolution) {
  build();
  double x[4] = {5, 6, 7, 8}, d[3] = {-1, -2, -3};
  ASSERT_EQ(slp_coef_load_solution(p, x, d, -1, -1), 0);
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(col(j).value, x[j - 1]);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(slp_items<double>(p, A_RMV)[r], d[r - 1]);
  ASSERT_EQ(slp_coef_load_solution(p, nullptr, nullptr, -1, -1), 0);
  EXPECT_EQ(col(2).value, 6.0);
  double y[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  ASSERT_EQ(slp_coef_load_solution(p, y, nullptr, 9, 0), 0);  /* counts beyond the problem */
  EXPECT_EQ(col(4).value, 1.0);
}
