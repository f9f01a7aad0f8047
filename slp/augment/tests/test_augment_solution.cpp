/* The SLP solution getters: a plain LP or MIP answers with the
 * optimizer's solution, an SLP problem with its solution arrays (the
 * best-merit ones after a solve that ended at its best-merit iteration),
 * in the user's view or the full view; and the column activity. */
#include "aug_test_util.h"

class AugSolution : public AugTest {
 protected:
  /* min x1 + x2: x1 + x2 >= 2, x2 >= 0.5 */
  void lp() {
    make("x1 x2", "GG", {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}});
    int cols[2] = {0, 1};
    double obj[2] = {1, 2};
    ASSERT_EQ(TRNSchgobj(o, 2, cols, obj), 0);
  }
  /* the selection a solve by the optimizer alone leaves (the loop's
   * direct path); a problem never solved by the library has none */
  void solved_by_optimizer() { slp_ia(p, TSLP_SOLVERSELECTED) = 2; }
  void fill(int a, double base) {
    double *x = slp_items<double>(p, a);
    ASSERT_NE(x, nullptr);
    for (unsigned k = 1; k <= p->dims[a < A_ROWS ? D_COLS : D_ROWS].used; ++k) x[k] = base + k;
  }
};

TEST_F(AugSolution, PlainLpAnswersWithTheOptimizersSolution) {
  lp();
  ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
  solved_by_optimizer();
  std::vector<double> x(2), s(2), d(2), dj(2), wx(2), ws(2), wd(2), wdj(2);
  ASSERT_EQ(TRNSgetlpsol(o, wx.data(), ws.data(), wd.data(), wdj.data()), 0);
  ASSERT_EQ(TSLPgetslpsol(p, x.data(), s.data(), d.data(), dj.data()), 0);
  EXPECT_EQ(x, wx);
  EXPECT_EQ(s, ws);
  EXPECT_EQ(d, wd);
  EXPECT_EQ(dj, wdj);
  std::vector<double> only(2, -7);
  ASSERT_EQ(TSLPgetslpsol(p, nullptr, only.data(), nullptr, nullptr), 0);
  EXPECT_EQ(only, ws);
}

TEST_F(AugSolution, PlainMipGivesZeroDualsAndReducedCosts) {
  ASSERT_EQ(TRNScreateprob(&o), 0);
  int start[3] = {0, 1, 2}, rows[2] = {0, 0}, ent = 0;
  double rhs = 1.5, obj[2] = {-1, -1}, val[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {10, 10};
  double limit = 0;
  char type = 'I';
  ASSERT_EQ(TRNSloadglobal(o, "mip", 2, 1, "L", &rhs, nullptr, obj, start, nullptr, rows, val, lb,
                           ub, 1, 0, &type, &ent, &limit, nullptr, nullptr, nullptr, nullptr),
            0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TRNSmipoptimize(o, ""), 0);
  solved_by_optimizer();
  std::vector<double> x(2), wx(2), ws(1), s(1), d(1, 9), dj(2, 9);
  ASSERT_EQ(TRNSgetmipsol(o, wx.data(), ws.data()), 0);
  ASSERT_EQ(TSLPgetslpsol(p, x.data(), s.data(), d.data(), dj.data()), 0);
  EXPECT_EQ(x, wx);
  EXPECT_EQ(s, ws);
  EXPECT_EQ(d, std::vector<double>(1, 0.0));
  EXPECT_EQ(dj, std::vector<double>(2, 0.0));
}

TEST_F(AugSolution, SlpProblemAnswersWithItsArraysInEitherView) {
  lp();
  vars({0, 1});
  coef(0, 1, "c0 c1 *");
  ASSERT_EQ(augment(0x4), 0);
  int n = slp_ncols(p), m = slp_nrows(p);
  int user = slp_ia(p, TSLP_ORIGINALCOLS), urows = slp_ia(p, TSLP_ORIGINALROWS);
  ASSERT_LT(user, n);
  ASSERT_LT(urows, m);
  fill(A_CSOL, 10), fill(A_CDJ, 20), fill(A_RSOL, 30), fill(A_RMV, 40);
  fill(A_CSOLM, 110), fill(A_CDJM, 120), fill(A_RSOLM, 130), fill(A_RMVM, 140);
  struct Case { bool merit; int view; double base; };
  for (Case c : {Case{false, 1, 0}, Case{false, 0, 0}, Case{true, 1, 100}, Case{true, 0, 100}}) {
    if (c.merit) slp_ia(p, 12002) |= 0x800000;
    int k = c.view ? user : n, l = c.view ? urows : m;
    std::vector<double> x((size_t)n + 1, -1), dj((size_t)n + 1, -1), s((size_t)m + 1, -1),
        d((size_t)m + 1, -1);
    ASSERT_EQ(slp_coef_get_solution_ex(p, c.view, x.data(), s.data(), d.data(), dj.data()), 0);
    for (int j = 0; j < k; ++j) {
      EXPECT_EQ(x[(size_t)j], c.base + 10 + j + 1) << j;
      EXPECT_EQ(dj[(size_t)j], c.base + 20 + j + 1) << j;
    }
    for (int r = 0; r < l; ++r) {
      EXPECT_EQ(s[(size_t)r], c.base + 30 + r + 1) << r;
      EXPECT_EQ(d[(size_t)r], c.base + 40 + r + 1) << r;
    }
    EXPECT_EQ(x[(size_t)k], -1.0);   /* nothing beyond the view */
    EXPECT_EQ(s[(size_t)l], -1.0);
  }
  /* the export is the user's view */
  std::vector<double> x((size_t)n + 1, -1);
  ASSERT_EQ(TSLPgetslpsol(p, x.data(), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(x[0], 111.0);
  EXPECT_EQ(x[(size_t)user], -1.0);
}

TEST_F(AugSolution, ColumnActivity) {
  lp();
  col(2).value = 4.25;
  double v = 0;
  ASSERT_EQ(TSLPgetcolact(p, 1, &v), 0);
  EXPECT_EQ(v, 4.25);
  v = -3;
  EXPECT_EQ(TSLPgetcolact(p, 2, &v), 32);      /* outside the columns: refused */
  EXPECT_EQ(TSLPgetcolact(p, -1, &v), 32);
  EXPECT_EQ(v, -3.0);
  EXPECT_EQ(TSLPgetcolact(nullptr, 0, &v), 8);
  EXPECT_EQ(v, -3.0);
}
