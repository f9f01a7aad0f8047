/* The retry decisions after a solve of the linearization, run on scripted
 * LP statuses: a small loop here plays the main loop's tries (solve, record
 * the status, decide) and counts the solves. The optimizer problem is a
 * real two-row LP, for the controls, rescaling and bounds. */
#include "../lpsolve.h"
#include "tslp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

class LpRetry : public ::testing::Test {
 protected:
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  slp_lp_choice c{};
  std::vector<slp_lp_record> rec = std::vector<slp_lp_record>(10);
  slp_lp_retry st{};
  std::vector<std::string> solves;
  std::vector<int> presolve_at_solve;
  void SetUp() override {
    ASSERT_EQ(TRNSinit(nullptr), 0);
    ASSERT_EQ(TSLPinit(), 0);
    ASSERT_EQ(TRNScreateprob(&o), 0);
    TRNSsetintcontrol(o, 8035, 0);
    int start[3] = {0, 2, 4}, rows[4] = {0, 1, 0, 1};
    double vals[4] = {1, 3, 2, 1}, rhs[2] = {4, 6}, obj[2] = {-1, -1};
    double lb[2] = {0.5, 0.5}, ub[2] = {1e20, 1e20};
    ASSERT_EQ(TRNSloadlp(o, "retry", 2, 2, "LL", rhs, nullptr, obj, start, nullptr, rows, vals,
                         lb, ub), 0);
    ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
    slp_sync_dimensions(p);
    st.choice = &c;
    st.records = rec.data();
    st.k = 1;
    st.full_flags = "";
    strcpy(c.letters, "d");
  }
  void TearDown() override {
    if (p) TSLPdestroyprob(p);
    if (o) TRNSdestroyprob(o);
    TSLPfree();
    TRNSfree();
  }
  /* Plays the tries: every solve answers status s; returns the verdict. */
  int run(int s, int r = 0) {
    int verdict = 0;
    st.t = 0;
    st.unfinished_handled = 0;
    for (;;) {
      ++st.t;
      for (;;) {
        int cur = 0;
        TRNSgetintcontrol(o, SLP_OPT_PRESOLVE, &cur);
        solves.push_back(c.letters);
        presolve_at_solve.push_back(cur);
        c.presolve_now = cur;
        TRNSsetintcontrol(o, SLP_OPT_PRESOLVE, c.presolve_saved);
        rec[st.k].lpstatus = s;
        int rr = r;
        verdict = slp_lpsolve_retry_decision(p, o, &st, &rr);
        if (verdict != SLP_RETRY_RESOLVE_1 && verdict != SLP_RETRY_RESOLVE_4) break;
      }
      if (verdict != SLP_RETRY_NEXT) return verdict;
    }
  }
  void presolve(int v) {
    c.presolve_saved = v;
    ASSERT_EQ(TRNSsetintcontrol(o, SLP_OPT_PRESOLVE, v), 0);
  }
};

TEST_F(LpRetry, InfeasibleLpIsTriedFourTimesThenGivenUp) {
  presolve(1);
  ASSERT_EQ(TRNSsetintcontrol(o, 8023, 2), 0);
  EXPECT_EQ(run(2), SLP_RETRY_INFEASIBLE);
  EXPECT_EQ(solves, (std::vector<std::string>{"d", "p", "p", "p"}));
  EXPECT_EQ(presolve_at_solve, (std::vector<int>{1, 1, 1, 0}));
  EXPECT_TRUE(rec[1].action & SLP_ACT_LP_FAILED);
  EXPECT_EQ(st.status_word & 0xc, 0xcu);
}

TEST_F(LpRetry, WithoutPresolveItIsSolvedTwice) {
  presolve(0);
  EXPECT_EQ(run(2), SLP_RETRY_INFEASIBLE);
  EXPECT_EQ(solves.size(), 2u);
}

TEST_F(LpRetry, OutcomesByStatusAndResult) {
  EXPECT_EQ(run(1), SLP_RETRY_LEAVE);
  EXPECT_EQ(run(5), SLP_RETRY_UNBOUNDED);
  EXPECT_EQ(run(7), SLP_RETRY_LEAVE);
  EXPECT_EQ(run(1, 5), SLP_RETRY_EXIT);
  EXPECT_EQ(run(1, 64), SLP_RETRY_LEAVE);
}

TEST_F(LpRetry, UnfinishedSolveRetriesPrimalOnceThenGivesUp) {
  presolve(0);
  EXPECT_EQ(run(4), SLP_RETRY_INFEASIBLE);
  /* the first answer 4 re-solves with "p" in the same try; the second is
   * judged as a failed try, and with "p" and no presolve nothing is left */
  EXPECT_EQ(solves, (std::vector<std::string>{"d", "p"}));
}

TEST_F(LpRetry, UnfinishedLimitStoresTheStatusAndExits) {
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_LPK_UNFINISHEDLIMIT, 3), 0);
  st.k = 3;
  rec[1].lpstatus = rec[2].lpstatus = 4;
  st.status_word = 0x40;
  EXPECT_EQ(run(4), SLP_RETRY_EXIT);
  EXPECT_EQ(solves.size(), 1u);
  EXPECT_EQ(slp_ia(p, SLP_LPK_STATUS), 0x48);
}

TEST_F(LpRetry, CrossoverAfterAnUnfinishedBarrier) {
  st.full_flags = "b";
  int r = 32;
  rec[1].lpstatus = 4;
  EXPECT_EQ(slp_lpsolve_retry_decision(p, o, &st, &r), SLP_RETRY_CROSSOVER);
  int keep = 0;
  TRNSgetintcontrol(o, 8054, &keep);
  EXPECT_EQ(keep, 1);
  /* simplex letters in the flags: accepted as solved with result 63 */
  st.full_flags = "bd";
  r = 32;
  rec[1].lpstatus = 4;
  EXPECT_EQ(slp_lpsolve_retry_decision(p, o, &st, &r), SLP_RETRY_LEAVE);
  EXPECT_EQ(r, 63);
  EXPECT_EQ(rec[1].lpstatus, 1);
}

TEST_F(LpRetry, PresolveRetryThenZeroBoundsReset) {
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_LPK_ALGORITHM, 0x400), 0);
  c.presolve_now = 1;
  c.barrier = 1;
  int r = 0;
  rec[1].lpstatus = 2;
  EXPECT_EQ(slp_lpsolve_retry_decision(p, o, &st, &r), SLP_RETRY_RESOLVE_1);
  EXPECT_STREQ(c.letters, "p");
  EXPECT_EQ(c.barrier, 0);
  /* presolve already off: the raised lower bound of x1 is undone (its
   * value 1.6 is below the threshold 2), x2's flag is not set */
  ASSERT_EQ(TRNSlpoptimize(o, "d"), 0);
  int v1 = slp_make_var(p, 0);
  slp_make_var(p, 1);
  ASSERT_GT(v1, 0);
  slp_items<slp_var>(p, A_VARS)[v1].flags |= 0x1000000;
  ASSERT_EQ(TSLPsetdblcontrol(p, SLP_LPK_MINZEROBOUND, 2.0), 0);
  c.presolve_now = 0;
  EXPECT_EQ(slp_lpsolve_retry_decision(p, o, &st, &r), SLP_RETRY_RESOLVE_1);
  double lb[2];
  ASSERT_EQ(TRNSgetlb(o, lb, 0, 1), 0);
  EXPECT_EQ(lb[0], 0);
  EXPECT_EQ(lb[1], 0.5);
  EXPECT_FALSE(slp_items<slp_var>(p, A_VARS)[v1].flags & 0x1000000);
  /* nothing left to reset: a failed try, and with "p" and no presolve
   * no retry is left */
  EXPECT_EQ(slp_lpsolve_retry_decision(p, o, &st, &r), SLP_RETRY_INFEASIBLE);
}
