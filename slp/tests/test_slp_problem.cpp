/* Problem object: creation over real optimizer problems, copy, reset,
 * destroy, the handle checks of the entry layer. */
#include "slp_test_util.h"

class SlpProblem : public SlpTest {};

TEST_F(SlpProblem, CreateSynchronisesWithTheOptimizerProblem) {
  TSLPprob p = make_slp(make_lp(3, 2));
  ASSERT_TRUE(p);
  int v = 0;
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_MODELCOLS, &v), 0);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_ORIGINALROWS, &v), 0);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_VERSION, &v), 0);
  EXPECT_EQ(v, 30);
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_TOLSETS, &v), 0);
  EXPECT_EQ(v, 1);
  char date[64];
  EXPECT_EQ(TSLPgetstrattrib(p, TSLP_VERSIONDATE, date), 0);
  EXPECT_STREQ(date, "Apr  4 2017");
  void *ptr = nullptr;
  EXPECT_EQ(TSLPgetptrattrib(p, TSLP_TSLPPROBLEM, &ptr), 0);
  EXPECT_EQ(ptr, (void *)p);
}

/* The formula store travels with a copy and goes with a reset, unless the
 * reset keeps the token and formula arrays. */
TEST_F(SlpProblem, FormulasFollowCopiesAndResets) {
  TSLPprob a = make_slp(make_lp(2, 1)), b = make_slp(make_lp(2, 1));
  int col = 0, s0[] = {0}, t[] = {4, 1, 31, 0};
  double v[] = {2, 3, 3, 0};
  ASSERT_EQ(TSLPaddivfs(a, 1, &col, s0, 1, t, v), 0);
  ASSERT_EQ(TSLPcopyprob(b, a, "copy"), 0);
  EXPECT_EQ(slp_formula_store_of(b).count(), 1);
  int rt[8], len = 0;
  double rv[8];
  ASSERT_EQ(TSLPgetivformula(b, 0, 1, 8, &len, rt, rv), 0);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(rv[1], 3.0);
  int keep[] = {9, 10, 0};  /* the token and formula arrays */
  ASSERT_EQ(TSLPresetprob(a, keep), 0);
  EXPECT_EQ(slp_formula_store_of(a).count(), 1);
  ASSERT_EQ(TSLPresetprob(a, nullptr), 0);
  EXPECT_EQ(slp_formula_store_of(a).count(), 0);
  EXPECT_EQ(slp_formula_store_of(a).tokens.size(), 1u);
  EXPECT_EQ(slp_formula_store_of(b).count(), 1);
}

/* The user's counts (TSLP_MODELCOLS, TSLP_ORIGINALCOLS and the rows') are
 * the problem the user gave: a copy of a constructed problem, brought in
 * line with its optimizer problem when it is solved, keeps them instead of
 * taking the augmented problem's (the delta columns, the update rows). */
TEST_F(SlpProblem, UserCountsSurviveTheResyncOfAnAugmentedCopy) {
  TSLPprob a = make_slp(make_lp(4, 1)), b = make_slp(make_lp(1, 1));
  int cols[2] = {1, 2};
  double ivs[2] = {1.0, 2.0};
  ASSERT_EQ(TSLPaddvars(a, 2, cols, nullptr, nullptr, nullptr, nullptr, ivs, nullptr), 0);
  ASSERT_EQ(TSLPchgccoef(a, 0, 0, nullptr, "C2 * C3"), 0);
  ASSERT_EQ(TSLPconstruct(a), 0);
  const int attrs[] = {TSLP_MODELCOLS, TSLP_ORIGINALCOLS, TSLP_MODELROWS, TSLP_ORIGINALROWS};
  int user[4];
  for (int k = 0; k < 4; ++k) ASSERT_EQ(TSLPgetintattrib(a, attrs[k], &user[k]), 0);
  int augmented = 0;
  ASSERT_EQ(TRNSgetintattrib((TRNSprob)a->trns, 1018, &augmented), 0);
  ASSERT_GT(augmented, user[0]);
  ASSERT_EQ(TSLPcopyprob(b, a, "copy"), 0);
  TSLPminim(b, nullptr);
  for (int k = 0; k < 4; ++k) {
    int v = -1;
    EXPECT_EQ(TSLPgetintattrib(b, attrs[k], &v), 0);
    EXPECT_EQ(v, user[k]) << "attribute " << attrs[k];
  }
}
