/* The algorithm choice of an iteration (barrier limit, primal rule,
 * barrier stalling and its limit) and the scaling schedule of the tries. */
#include "../lpsolve.h"
#include "tslp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

class LpChoice : public ::testing::Test {
 protected:
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  slp_lp_choice c{};
  std::vector<slp_lp_record> rec = std::vector<slp_lp_record>(20);
  void SetUp() override {
    ASSERT_EQ(TRNSinit(nullptr), 0);
    ASSERT_EQ(TSLPinit(), 0);
    ASSERT_EQ(TRNScreateprob(&o), 0);
    ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
    ASSERT_EQ(TSLPsetintcontrol(p, SLP_LPK_LOG, 0), 0);
  }
  void TearDown() override {
    if (p) TSLPdestroyprob(p);
    if (o) TRNSdestroyprob(o);
    TSLPfree();
    TRNSfree();
  }
  std::string choose(int k) {
    strcpy(c.letters, "d");
    slp_ia(p, SLP_LPK_ITER) = k;
    EXPECT_EQ(slp_lpsolve_choose_algorithm(p, &c, rec.data(), k), 0);
    return c.letters;
  }
  void set(int code, int v) { ASSERT_EQ(TSLPsetintcontrol(p, code, v), 0); }
};

TEST_F(LpChoice, BarrierLimitThenTheCallersLetters) {
  set(SLP_LPK_BARLIMIT, 3);
  set(SLP_LPK_BARSTARTOPS, 0);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(choose(k), k <= 3 ? "b" : "d") << k;
    EXPECT_EQ(c.barrier, k <= 3 ? 1 : 0) << k;
  }
  c.barrier_like = 1;
  choose(5);
  EXPECT_EQ(c.barrier, 1);
}

TEST_F(LpChoice, PrimalRuleSetsItsStateBit) {
  set(SLP_LPK_ALGORITHM, 0x200);
  EXPECT_EQ(choose(1), "d");
  c.start_state = 0x4000;
  EXPECT_EQ(choose(2), "p");
  EXPECT_TRUE(slp_ia(p, SLP_LPK_STATE) & 0x10000);
  c.start_state = 0;
  EXPECT_EQ(choose(3), "p");  /* the state bit keeps it */
}

/* Numerical stalling in iterations 2, 3 and 4 with limit 2: the switch
 * comes in iteration 4, which still runs the barrier; 5 runs without. */
TEST_F(LpChoice, StallingLimitSwitchesTheBarrierOffAfterThatIteration) {
  set(SLP_LPK_BARLIMIT, 100);
  set(SLP_LPK_BARSTARTOPS, 2);
  set(SLP_LPK_BARSTALLINGLIMIT, 2);
  for (int k = 1; k <= 4; ++k) rec[k] = {2, 10, 7, 0, 0, 0, 0, 0, 0};
  for (int k = 1; k <= 5; ++k) {
    std::string l = choose(k);
    int expect_count = k <= 1 ? 0 : (k <= 4 ? k - 1 : 3);
    if (k <= 4) {
      EXPECT_EQ(l, "b") << k;
      EXPECT_EQ(slp_ia(p, SLP_LPK_BARSTALLINGCOUNT), expect_count) << k;
    }
    EXPECT_EQ(slp_ia(p, SLP_LPK_BARSTALLING), k == 4 || k == 5 ? -2 : (k == 1 ? 0 : 1)) << k;
    EXPECT_EQ((rec[k].action & SLP_ACT_BARRIER_OFF) != 0, k == 4) << k;
    if (k == 5) {
      EXPECT_EQ(l, "d");
      EXPECT_EQ(c.barrier, 0);
    }
  }
}

TEST_F(LpChoice, ObjectiveRangeStalling) {
  set(SLP_LPK_BARLIMIT, 100);
  set(SLP_LPK_BARSTARTOPS, 1);
  set(SLP_LPK_BARSTALLINGOBJLIMIT, 3);
  set(SLP_LPK_BARSTALLINGLIMIT, 0);
  ASSERT_EQ(TSLPsetdblcontrol(p, SLP_LPK_BARSTALLINGTOL, 0.01), 0);
  struct { double net[3]; int status1; int bariter1; int stall; } cases[] = {
      {{100, 100.5, 100.2}, 1, 5, 1},   /* range 0.5 < 0.01 x 100.5 + 1e-5 */
      {{100, 102, 100.2}, 1, 5, 0},     /* range 2 too wide */
      {{100, 102, 100.2}, 2, 5, 1},     /* an earlier LP not optimal */
      {{100, 100.5, 100.2}, 1, 0, 0},   /* no barrier iterations: no decision */
  };
  for (auto &t : cases) {
    for (int i = 0; i < 3; ++i) rec[i + 1] = {1, 10, 5, t.net[i], t.net[i], 1, 2, 0, 0};
    rec[1].lpstatus = t.status1;
    rec[1].bariter = t.bariter1;
    choose(4);
    EXPECT_EQ(slp_ia(p, SLP_LPK_BARSTALLING), t.stall) << t.net[1] << " " << t.status1;
  }
  /* too early: TSLP_ITER must exceed the window */
  choose(3);
  EXPECT_EQ(slp_ia(p, SLP_LPK_BARSTALLING), 0);
}

/* TSLP_SCALE 6 with count 3, no barrier, one try per iteration:
 * iterations 1 and 2 rescale, then 5, 8, 11. */
TEST_F(LpChoice, ScalingScheduleCountsTries) {
  set(SLP_LPK_SCALE, 6);
  set(SLP_LPK_SCALECOUNT, 3);
  std::vector<int> got;
  for (int k = 1; k <= 11; ++k)
    if (slp_lpsolve_rescale_due(p, &c, k)) got.push_back(k);
  EXPECT_EQ(got, (std::vector<int>{1, 2, 5, 8, 11}));
}

TEST_F(LpChoice, ScalingModesFromIterationThree) {
  struct { int mode; int barrier; int primal; int counter; bool due; int after; } cases[] = {
      {0, 1, 0, 0, false, 0}, {7, 1, 0, 0, false, 0}, {4, 0, 0, 0, true, 0},
      {1, 1, 0, 5, true, 5},  {1, 0, 0, 1, true, 2},  {1, 0, 0, 2, false, 2},
      {3, 0, 0, 9, true, 9},  {3, 0, 1, 1, true, 2},  {3, 0, 1, 2, false, 2},
      {5, 1, 0, 0, true, 0},  {5, 0, 0, 1, true, 0},  {2, 0, 0, 0, true, 1}};
  set(SLP_LPK_SCALECOUNT, 2);
  for (auto &t : cases) {
    set(SLP_LPK_SCALE, t.mode);
    c.barrier = t.barrier;
    c.scale_counter = t.counter;
    slp_ia(p, SLP_LPK_STATE) = t.primal ? 0x10000 : 0;
    int k = t.mode == 2 ? 2 : 3;  /* mode 2 rescales only while k <= count */
    if (t.mode == 2) set(SLP_LPK_SCALE, 2 | 8);
    EXPECT_EQ(slp_lpsolve_rescale_due(p, &c, k), t.due) << t.mode << " " << t.counter;
    EXPECT_EQ(c.scale_counter, t.after) << t.mode << " " << t.counter;
  }
}
