/* Infeasible and unbounded linearizations: the step-bound repair on an
 * infeasible LP whose relaxation follows by hand, the counts against the
 * limits, and the answers to an unbounded linearization. */
#include "pen_fixture.h"

namespace {

struct History {
  std::vector<int> flags, status;   /* index = iteration */
};
int hist_flags(void *d, int k) { return ((History *)d)->flags[(size_t)k]; }
int hist_status(void *d, int k) { return ((History *)d)->status[(size_t)k]; }

class Infeasible : public PenTest {
 protected:
  /* x, dx, y, dy; U_x: x - dx = 1, r2: x = 1.3, U_y: y - dy = 0; the
   * deltas within their step bounds of 0.2: x cannot reach 1.3 */
  void base() {
    make("x dx y dy", "EEE", {{0, 0, 1}, {0, 1, -1}, {1, 0, 1}, {2, 2, 1}, {2, 3, -1}}, {},
         {1, 1.3, 0});
    vars({0, 2});
    for (int c : {1, 3}) {
      int cols[2] = {c, c};
      double b[2] = {-0.2, 0.2};
      ASSERT_EQ(TRNSchgbounds(o, 2, cols, "LU", b), 0);
      col(c + 1).flags |= 0x100;
    }
    var_of(1).deltacol = 2;
    var_of(3).deltacol = 4;
    for (int c : {1, 3}) {
      var_of(c).csb = 0.2;
      var_of(c).flags |= 0x20000;
    }
    ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
    int st = 0;
    ASSERT_EQ(TRNSgetintattrib(o, TRNS_LPSTATUS, &st), 0);
    ASSERT_EQ(st, 2);
    h.data = &hist;
    h.action_flags = hist_flags;
    h.lp_status = hist_status;
    hist.flags.assign(10, 0);
    hist.status.assign(10, 1);
  }
  History hist;
  slp_pen_history h;
};

TEST_F(Infeasible, StepBoundRepairWidensTheBoundToTheRelaxedStep) {
  base();
  set_ic(PEN_LOG, 1);
  int flags = 0, next = -1;
  ASSERT_EQ(slp_linearization_infeasible(p, 3, h, &flags, &next), 0);
  EXPECT_EQ(next, PEN_INF_END_ITERATION);
  EXPECT_EQ(flags, 0x80 | 0x2000);
  /* the least relaxation moves dx to 0.3 (x = 1.3): 1.1 x 0.3 */
  EXPECT_NEAR(var_of(1).csb, 0.33, 1e-9);
  EXPECT_EQ(var_of(3).csb, 0.2);   /* dy stays within its bound */
  EXPECT_EQ(count("Step bound induced infeasibility, adjusting step bounds"), 1);
  int outlog = 0;
  ASSERT_EQ(TRNSgetintcontrol(o, TRNS_OUTPUTLOG, &outlog), 0);
  EXPECT_EQ(outlog, ia(PEN_OUTPUTLOG));
}

TEST_F(Infeasible, WithoutStepBoundsInPlayNothingIsRepaired) {
  base();
  for (int c : {1, 3}) {
    var_of(c).csb = 0;
    var_of(c).flags &= ~0x20000;
  }
  int flags = 0, next = -1;
  ASSERT_EQ(slp_linearization_infeasible(p, 3, h, &flags, &next), 0);
  EXPECT_EQ(next, PEN_INF_LEAVE);
  EXPECT_EQ(flags, 0x80);
  /* it is counted after the retries instead */
  set_ic(PEN_INFEASLIMIT, 3);
  hist.status[2] = 2;
  int stop = -1;
  ASSERT_EQ(slp_count_infeasible(p, 3, 2, h, &stop), 0);
  EXPECT_EQ(stop, 0);   /* 3 and 2: two of three */
  hist.status[1] = 4;
  ASSERT_EQ(slp_count_infeasible(p, 3, 2, h, &stop), 0);
  EXPECT_EQ(stop, 1);
  EXPECT_TRUE(ia(PEN_STATUS) & 0x400000);
}

TEST_F(Infeasible, LimitsOfOneAndOfTheNodeProblem) {
  base();
  set_ic(PEN_LOG, 1);
  set_ic(PEN_INFEASLIMIT, 1);
  int stop = -1;
  ASSERT_EQ(slp_count_infeasible(p, 1, 2, h, &stop), 0);
  EXPECT_EQ(stop, 1);
  EXPECT_EQ(count("Tarnel-SLP terminating: 1 consecutive infeasible SLP iterations"), 1);
  ASSERT_EQ(slp_count_infeasible(p, 1, 1, h, &stop), 0);
  EXPECT_EQ(stop, 0);   /* an optimal one is not counted */
  /* in a node problem the smaller limit holds, and the repair is left to the node tests */
  set_ic(PEN_INFEASLIMIT, 5);
  set_ic(PEN_MIPINFEASLIMIT, 2);
  slp_ia(p, PEN_STATE) |= 0x100;
  hist.status[1] = 2;
  ASSERT_EQ(slp_count_infeasible(p, 2, 2, h, &stop), 0);
  EXPECT_EQ(stop, 1);
  int flags = 0, next = -1;
  ASSERT_EQ(slp_linearization_infeasible(p, 2, h, &flags, &next), 0);
  EXPECT_EQ(next, PEN_INF_LEAVE);
  EXPECT_EQ(flags, 0x80);
  EXPECT_EQ(var_of(1).csb, 0.2);
}

TEST_F(Infeasible, RepairedIterationsInARowEndTheSolve) {
  base();
  set_ic(PEN_LOG, 1);
  set_ic(PEN_INFEASLIMIT, 2);
  hist.flags[4] = hist.flags[3] = 0x2000;
  int flags = 0, next = -1;
  ASSERT_EQ(slp_linearization_infeasible(p, 5, h, &flags, &next), 0);
  EXPECT_EQ(next, PEN_INF_STOP);
  EXPECT_TRUE(ia(PEN_STATUS) & 0x400000);
  EXPECT_EQ(count("Tarnel-SLP terminating: 2 consecutive infeasible SLP iterations"), 1);
  EXPECT_EQ(var_of(1).csb, 0.2);   /* no repair */
  /* one repaired iteration before is below the limit: repaired again */
  hist.flags[3] = 0;
  ASSERT_EQ(slp_linearization_infeasible(p, 5, h, &flags, &next), 0);
  EXPECT_EQ(next, PEN_INF_END_ITERATION);
}

class Unbounded : public PenTest {
 protected:
  void base() {
    make("x1 x2 x3", "ELN", {{0, 0, 1}, {0, 2, 1}, {1, 1, 1}, {2, 2, 1}});
    vars({0, 1});
    coef(0, 1, "c0 c1 *");
    ASSERT_EQ(construct(0x4 | 0x8 | 0x10), 0);
    set_dc(PEN_ERRORCOST, 20);
    set_dc(PEN_DELTACOST, 1);
    set_dc(PEN_ERRORMAXCOST, 1000);
    set_dc(PEN_DELTAMAXCOST, 1.1);
  }
  int go(int iter, int *flags, char *letters = nullptr) {
    int next = -1;
    EXPECT_EQ(slp_linearization_unbounded(p, L, iter, 5, letters, flags, &next), 0);
    return next;
  }
  slp_pen_loop L;
};

TEST_F(Unbounded, PricesRiseFromTheLargerOfCurrentAndInitialAndAreCapped) {
  base();
  slp_pen_da(p, PEN_CURERRORCOST) = 10;
  slp_pen_da(p, PEN_CURDELTACOST) = 1;
  char letters[] = "b";
  int flags = 0;
  EXPECT_EQ(go(2, &flags, letters), PEN_INF_RETRY);
  EXPECT_DOUBLE_EQ(da(PEN_CURERRORCOST), 23);
  EXPECT_DOUBLE_EQ(da(PEN_CURDELTACOST), 1.1);   /* 1.15 capped */
  EXPECT_EQ(L.raise, 1);
  EXPECT_STREQ(letters, "b");   /* no barrier trouble reported: the letter stays */
  /* the raise request makes the next write put the new prices in */
  ASSERT_EQ(slp_penalty_write_costs(p, L, 2), 0);
  EXPECT_DOUBLE_EQ(obj(ia(PEN_PERRORCOL)), 23);
  EXPECT_EQ(L.raise, 0);
}

TEST_F(Unbounded, AtTheCapsStepBoundsAreForcedOnceBeforeTheStartIteration) {
  base();
  set_ic(PEN_SBSTART, 3);
  slp_pen_da(p, PEN_CURERRORCOST) = 1000;
  slp_pen_da(p, PEN_CURDELTACOST) = 1.1;
  int flags = 0;
  EXPECT_EQ(go(2, &flags), PEN_INF_END_ITERATION);
  EXPECT_EQ(flags, 0x10);
  EXPECT_TRUE(ia(PEN_STATE) & 0x2000000);
  EXPECT_EQ(da(PEN_CURERRORCOST), 20);
  EXPECT_EQ(steps.calls, 1);
  EXPECT_EQ(steps.kinds, 15);
  EXPECT_TRUE(said_part(" Relaxation unbounded, forcing step bounds"));
  /* once: the prices are at their caps again, the state bit holds */
  slp_pen_da(p, PEN_CURERRORCOST) = 1000;
  flags = 0;
  EXPECT_EQ(go(2, &flags), PEN_INF_LEAVE);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(steps.calls, 1);
}

TEST_F(Unbounded, InfiniteCapsCountAsReachedBeforeThePriceBecomesInfinite) {
  base();
  set_ic(PEN_SBSTART, 3);
  set_dc(PEN_ERRORMAXCOST, 1e20);
  set_dc(PEN_DELTAMAXCOST, 1e20);
  slp_pen_da(p, PEN_CURERRORCOST) = 9e19;
  slp_pen_da(p, PEN_CURDELTACOST) = 9e19;
  int flags = 0;
  /* a raise would write an infinite cost: the step bounds are forced */
  EXPECT_EQ(go(2, &flags), PEN_INF_END_ITERATION);
  EXPECT_EQ(da(PEN_CURDELTACOST), 9e19);
  EXPECT_EQ(steps.calls, 1);
  ASSERT_EQ(slp_penalty_write_costs(p, L, 2), 0);
}

TEST_F(Unbounded, AfterTheStartIterationNeitherRaisedNorForced) {
  base();
  set_ic(PEN_SBSTART, 3);
  slp_pen_da(p, PEN_CURERRORCOST) = 1000;
  slp_pen_da(p, PEN_CURDELTACOST) = 1.1;
  int flags = 0;
  EXPECT_EQ(go(4, &flags), PEN_INF_LEAVE);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(steps.calls, 0);
  EXPECT_FALSE(ia(PEN_STATE) & 0x2000000);
}

}  // namespace
