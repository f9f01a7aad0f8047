/* test_usage.cpp: the usage marking of formula objects and
 * TSLPgetobjectusage over coefficients, initial-value formulas and
 * delayed-constraint conditions. */
#include "guards_test_util.h"

class Usage : public GuardsTest {
 public:
  /* x1..x3 (x1, x2 SLP variables 1 and 2), rows r1..r3 */
  void SetUp() override {
    GuardsTest::SetUp();
    make(3, 3);
    vars({0, 1}, {-1, -1});
    coef(0, 2, "x1 * x1 + x2");
    coef(1, 2, "x1 ^ 2");
    coef(2, 0, "x2 * 3");
    ivf(1, "x1 + 1");
    dc(2, 1, "x2 - 4");
  }
  int coef_start(int i) { return slp_formula_start(p, slp_coefs(p)[i].formula); }
  slp_col *cols() { return slp_items<slp_col>(p, A_COLS); }
  slp_var *var(int i) { return &slp_items<slp_var>(p, A_VARS)[i]; }
};

TEST_F(Usage, IndexZeroMarksEveryObjectAndCountsEachUse) {
  int n = 0;
  slp_revise_mark_usage(p, 0x10, 0, coef_start(1), 0x1000000, &n);
  EXPECT_EQ(n, 3);   /* x1 twice, x2 once */
  EXPECT_TRUE(cols()[1].flags & 0x1000000);
  EXPECT_TRUE(cols()[2].flags & 0x1000000);
  EXPECT_FALSE(cols()[3].flags & 0x1000000);
  n = 0;
  slp_revise_mark_usage(p, 0x1 | 0x10, 0, coef_start(1), 0, &n);
  EXPECT_EQ(n, 6);   /* each column use counts as a column and as a variable */
  n = 0;
  slp_revise_mark_usage(p, 0x1, 2, coef_start(1), 0x400000, &n);
  EXPECT_EQ(n, 1);   /* variable 2 only: x2 */
  EXPECT_TRUE(var(2)->flags & 0x400000);
  EXPECT_FALSE(var(1)->flags & 0x400000);
  n = 0;
  slp_revise_mark_usage(p, 0x2 | 0x4 | 0x8 | 0x20, 0, coef_start(1), 0, &n);
  EXPECT_EQ(n, 0);   /* no functions, arrays or character variables */
  slp_revise_mark_usage(p, 0x10, 0, coef_start(2), 0, nullptr);  /* no counter */
}

TEST_F(Usage, ObjectUsageListsEveryFormulaThatUsesAColumn) {
  int n = -1, first[8], second[8];
  ASSERT_EQ(TSLPgetobjectusage(p, 0x10, 1, 7, &n, first, second), 0);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(first[0], 0);  /* coefficient (r1, x3) */
  EXPECT_EQ(second[0], 2);
  EXPECT_EQ(first[1], 1);  /* coefficient (r2, x3) */
  EXPECT_EQ(second[1], 2);
  EXPECT_EQ(first[2], 1);  /* the initial-value formula of x2 */
  EXPECT_EQ(second[2], -1);
  ASSERT_EQ(TSLPgetobjectusage(p, 0x10, 2, 7, &n, first, second), 0);
  ASSERT_EQ(n, 3);         /* (r1, x3), (r3, x1) and the condition of r3 */
  EXPECT_EQ(first[1], 2);
  EXPECT_EQ(second[1], 0);
  EXPECT_EQ(first[2], 2);
  EXPECT_EQ(second[2], -1);
  ASSERT_EQ(TSLPgetobjectusage(p, 0x10, 2, 4, &n, nullptr, nullptr), 0);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(TSLPgetobjectusage(p, 0x1, 0, 2, &n, first, second), 0);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(TSLPgetobjectusage(p, 0x10, 3, 7, &n, first, second), 0);
  EXPECT_EQ(n, 0);         /* x3 is used by no formula */
  EXPECT_EQ(TSLPgetobjectusage(nullptr, 0x10, 3, 7, &n, first, second), 32);
}
