/* Fixed derivatives: the value with which a variable's delta column
 * enters a row, set, read back and reset, on a row whose derivatives
 * follow by hand: R1 holds C1 * C2 * C3 through the coefficient C2 * C3
 * of C1, so the deltas of C2 and C3 have entries in R1 and C1 has none. */
#include "slp_test_util.h"
#include "coef/coef.h"

class SlpFixedDerivs : public SlpTest {
 protected:
  TSLPprob build() {
    TRNSprob o = make_lp(3, 1);
    TSLPprob p = make_slp(o);
    record(p);
    int cols[2] = {1, 2};
    double ivs[2] = {2.0, 5.0};
    EXPECT_EQ(TSLPaddvars(p, 2, cols, nullptr, nullptr, nullptr, nullptr, ivs, nullptr), 0);
    EXPECT_EQ(TSLPchgccoef(p, 0, 0, nullptr, "C2 * C3"), 0);
    return p;
  }
  static double df(TSLPprob p, int col, int row = 0) {
    double v = -99;
    EXPECT_EQ(TSLPgetdf(p, col, row, &v), 0);
    return v;
  }
  static unsigned char mark(TSLPprob p, int col) {
    slp_var *v = slp_var_of(p, col);
    int at = slp_coef_find_position(p, 1, v->deltacol);
    return slp_items<unsigned char>(p, A_ETYP)[at - 1];
  }
};

TEST_F(SlpFixedDerivs, ReadingConstructsAndAnswersTheStoredValue) {
  TSLPprob p = build();
  EXPECT_EQ(slp_ia(p, TSLP_STATE) & 1, 0);
  df(p, 2);
  EXPECT_EQ(slp_ia(p, TSLP_STATE) & 1, 1);   /* the read built the augmented problem */
  EXPECT_NE(slp_var_of(p, 1)->deltacol, 0);
  double set = 3.5;
  EXPECT_EQ(TSLPchgdf(p, 1, 0, &set), 0);
  EXPECT_EQ(df(p, 1), 3.5);
  EXPECT_EQ(TSLPchgdf(p, 1, 0, nullptr), 0);  /* a null value changes nothing */
  EXPECT_EQ(df(p, 1), 3.5);
}

TEST_F(SlpFixedDerivs, PositionsWithoutADeltaEntryAnswerZero) {
  TSLPprob p = build();
  EXPECT_EQ(df(p, 0), 0.0);     /* C1's delta has no entry in R1 */
  EXPECT_EQ(df(p, 7), 0.0);     /* no such column */
  EXPECT_EQ(df(p, 0, 4), 0.0);  /* no such row */
  double v = 1.0;
  EXPECT_EQ(TSLPchgdf(p, 0, 0, &v), 0);   /* skipped */
  EXPECT_EQ(df(p, 0), 0.0);
}

TEST_F(SlpFixedDerivs, LoadResetsEveryDeltaEntryToDeltaZWithItsSign) {
  TSLPprob p = build();
  double dz = slp_dc(p, TSLP_DELTA_Z);
  ASSERT_GT(dz, 0.0);
  int cols[2] = {1, 2}, rows[2] = {0, 0};
  double vals[2] = {4.0, -6.0};
  ASSERT_EQ(TSLPadddfs(p, 2, cols, rows, vals), 0);
  EXPECT_EQ(df(p, 1), 4.0);
  EXPECT_EQ(df(p, 2), -6.0);
  ASSERT_EQ(TSLPloaddfs(p, 1, cols, rows, vals + 1), 0);   /* C2 only: -6 */
  EXPECT_EQ(df(p, 1), -6.0);
  EXPECT_EQ(df(p, 2), -dz);                                /* reset, sign kept */
  ASSERT_EQ(TSLPloaddfs(p, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(df(p, 1), -dz);
}

TEST_F(SlpFixedDerivs, ZeroCriterionMarksFixedNonZeroValuesToStay) {
  TSLPprob p = build();
  ASSERT_EQ(TSLPsetintcontrol(p, TSLP_ZEROCRITERION, 1), 0);
  int cols[2] = {1, 2}, rows[2] = {0, 0};
  double vals[2] = {1e-12, 0.0};
  ASSERT_EQ(TSLPadddfs(p, 2, cols, rows, vals), 0);
  EXPECT_EQ(mark(p, 1), 128);
  EXPECT_EQ(mark(p, 2), 0);
  ASSERT_EQ(TSLPloaddfs(p, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(mark(p, 1), 0);   /* delta entries lose their mark on a reset */
}

TEST_F(SlpFixedDerivs, BadHandleAndMissingArrays) {
  TSLPprob p = build();
  EXPECT_EQ(TSLPadddfs(p, 1, nullptr, nullptr, nullptr), 32);
  EXPECT_NE(TSLPgetdf(nullptr, 0, 0, nullptr), 0);
}
