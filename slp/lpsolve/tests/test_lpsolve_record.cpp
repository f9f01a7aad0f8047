/* The choice string's letters by iteration and the log figures recorded
 * after a solve, on a real optimizer problem. */
#include "../lpsolve.h"
#include "tslp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

class LpRecord : public ::testing::Test {
 protected:
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  slp_lp_choice c{};
  slp_lp_record rec[4] = {};
  void SetUp() override {
    ASSERT_EQ(TRNSinit(nullptr), 0);
    ASSERT_EQ(TSLPinit(), 0);
    ASSERT_EQ(TRNScreateprob(&o), 0);
    TRNSsetintcontrol(o, 8035, 0);
    int start[3] = {0, 2, 4}, rows[4] = {0, 1, 0, 1};
    double vals[4] = {1, 3, 2, 1}, rhs[2] = {4, 6}, obj[2] = {-1, -1};
    ASSERT_EQ(TRNSloadlp(o, "rec", 2, 2, "LL", rhs, nullptr, obj, start, nullptr, rows, vals,
                         nullptr, nullptr), 0);
    ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  }
  void TearDown() override {
    if (p) TSLPdestroyprob(p);
    if (o) TRNSdestroyprob(o);
    TSLPfree();
    TRNSfree();
  }
  int keepbasis() {
    int v = -9;
    TRNSgetintcontrol(o, 8054, &v);
    return v;
  }
};

/* "b.p": "b" in iteration 1, the normal choice in 2, "p" in 3, the normal
 * choice from 4 on. */
TEST_F(LpRecord, ChoiceStringGivesLettersByIteration) {
  ASSERT_EQ(TSLPsetstrcontrol(p, SLP_LPK_ALGORITHMCHOICE, "b.p"), 0);
  char text[64];
  const char *expect[5] = {"", "b", "d", "p", "d"};
  for (int k = 1; k <= 4; ++k) {
    strcpy(c.letters, "d");
    TRNSsetintcontrol(o, 8054, 7);
    ASSERT_EQ(slp_lpsolve_choice_letter(p, o, &c, k, 1, text, sizeof text), 0);
    EXPECT_STREQ(c.letters, expect[k]) << k;
    EXPECT_EQ(keepbasis(), k == 1 ? 0 : k == 3 ? 1 : 7) << k;
  }
}

TEST_F(LpRecord, StatusObjectiveAndPresolveAfterASolve) {
  ASSERT_EQ(TRNSsetintcontrol(o, SLP_OPT_PRESOLVE, 0), 0);
  ASSERT_EQ(TRNSlpoptimize(o, "d"), 0);
  c.presolve_saved = 1;
  slp_dc(p, SLP_LPK_OBJVAL) = -2;
  ASSERT_EQ(slp_lpsolve_record_status(p, o, &c, rec, 2), 0);
  EXPECT_EQ(c.presolve_now, 0);
  int pre = -1;
  TRNSgetintcontrol(o, SLP_OPT_PRESOLVE, &pre);
  EXPECT_EQ(pre, 1);
  EXPECT_EQ(rec[2].lpstatus, 1);
  EXPECT_NEAR(rec[2].obj, -2.8, 1e-9);
  EXPECT_EQ(rec[2].netobj, rec[2].obj);
  EXPECT_NEAR(slp_dc(p, SLP_LPK_OBJVAL), -2.8, 1e-9);
  EXPECT_NEAR(p->da[SLP_LPK_OBJCHANGE - SLP_DA0], -0.8, 1e-9);
  EXPECT_GT(rec[2].lpiter, 0);
}
