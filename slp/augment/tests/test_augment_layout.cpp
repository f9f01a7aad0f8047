/* The placeholder layout of the linearization: entries sorted by row and
 * column without repeats, the row index of first positions, and the
 * placeholder cache of each coefficient, checked against layouts derived
 * by hand. */
#include "aug_test_util.h"

typedef std::vector<std::pair<int, int>> Entries;

class AugLayout : public AugTest {
 protected:
  /* x1 x2 x3; r1 (E): x1 + x3 + x1*x2 on x2; r2 (L): x2; r3 (N): x3 */
  void base() {
    make("x1 x2 x3", "ELN", {{0, 0, 1}, {0, 2, 1}, {1, 1, 1}, {2, 2, 1}});
    vars({0, 1});
    coef(0, 1, "c0 c1 *");
  }
  int first(int r) { return slp_row_first_placeholder(row(r)); }
};

TEST_F(AugLayout, ValueDerivativesAndPenaltyWeights) {
  base();
  ASSERT_EQ(augment(0x4 | 0x8), 0);
  /* x2 at (r1, x2); derivatives on D_x1 (6) and D_x2 (7); the error
   * columns 8 and 9 in the penalty error row 4 */
  EXPECT_EQ(placeholders(), (Entries{{1, 2}, {1, 6}, {1, 7}, {4, 8}, {4, 9}}));
  /* own place, the place on the column's delta, one per formula column:
   * each the index into the placeholder arrays that the position search
   * of the coefficient code gives less one, -1 where there is none */
  EXPECT_EQ(cache(1), (std::vector<int>{1, 3, 2, 3}));
  const int firsts[] = {1, 4, 4, 4, 6, 6};     /* empty rows hold the next row's first */
  for (int r = 1; r <= 6; ++r) EXPECT_EQ(first(r), firsts[r - 1]) << r;
  int v = 0;
  ASSERT_EQ(TSLPgetintattrib(p, 12058, &v), 0);
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(said("  Coefficients:"));
  EXPECT_TRUE(said("           5 non-constant coefficients"));
  /* the position search of the coefficient code finds every entry */
  for (auto &e : placeholders()) EXPECT_TRUE(slp_coef_has_placeholder(p, e.first, e.second));
  EXPECT_FALSE(slp_coef_has_placeholder(p, 2, 6));
}

TEST_F(AugLayout, PenaltyDeltasGiveThreeEntriesPerVariable) {
  base();
  ASSERT_EQ(augment(0x10 | 0x100), 0);
  /* D_x1 D+x1 D-x1 = 6 7 8, D_x2 D+x2 D-x2 = 9 10 11; penalty delta row 4 */
  EXPECT_EQ(placeholders(), (Entries{{1, 2}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}, {1, 11},
                                     {4, 7}, {4, 8}, {4, 10}, {4, 11}}));
  EXPECT_EQ(cache(1), (std::vector<int>{1, 5, 2, 5}));
}

TEST_F(AugLayout, EvenHandedCoefficientsUseTheEqualsColumn) {
  base();
  ASSERT_EQ(augment(0x2 | 0x4), 0);
  /* (r1, "=") and (r1, D_x2) instead of (r1, x2); the shared (r1, D_x2) once */
  EXPECT_EQ(placeholders(), (Entries{{1, 4}, {1, 6}, {1, 7}, {4, 8}, {4, 9}}));
  EXPECT_EQ(cache(1), (std::vector<int>{-1, 3, 2, 3}));
}

TEST_F(AugLayout, ConstantAndSharedAndMissing) {
  make("x1 x2 x3", "EEN", {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}});
  vars({0, 1, 2});
  coef(0, 0, "c1 c2 *");          /* r1 on x1: x2*x3 */
  coef(0, 2, "c1 2 ^");           /* r1 on x3: x2^2, shares (r1, D_x2) */
  coef(1, 1, "c2 3 *");           /* r2 on x2: constant-flagged below */
  analysed();
  slp_coefs(p)[3].flags |= 0x4;
  ASSERT_EQ(augment(0), 0);
  int d1 = var_of(1).deltacol, d2 = var_of(2).deltacol, d3 = var_of(3).deltacol;
  ASSERT_EQ(d1, 5);               /* after x1 x2 x3 = */
  ASSERT_EQ(d2, 6);
  ASSERT_EQ(d3, 7);
  EXPECT_EQ(placeholders(), (Entries{{1, 1}, {1, 3}, {1, d2}, {1, d3}, {2, 2}}));
  EXPECT_EQ(cache(1), (std::vector<int>{1, -1, 3, 4}));
  EXPECT_EQ(cache(2), (std::vector<int>{2, 4, 3}));
  /* the constant one: its value only, derivative places found where
   * others made them (none in r2) */
  EXPECT_EQ(cache(3), (std::vector<int>{5, -1, -1}));
  EXPECT_EQ(first(1), 1);
  EXPECT_EQ(first(2), 5);
  EXPECT_EQ(first(3), 6);         /* the rows after the last entry end at N + 1 */
  EXPECT_EQ(first(4), 6);
}

TEST_F(AugLayout, FormulasOnDeltaTypedVariablesAreMarked) {
  base();
  analysed();
  var_of(1).deltatype = 1;
  ASSERT_EQ(augment(0), 0);
  int f = slp_coefs(p)[1].formula;
  EXPECT_TRUE(slp_formula_store_of(p).formulas[(size_t)f].flags & 0x10000000);
  EXPECT_TRUE(slp_coefs(p)[1].flags & 0x2000);   /* a product: nonlinear */
  EXPECT_TRUE(slp_coefs(p)[1].flags & 0x20);
}
