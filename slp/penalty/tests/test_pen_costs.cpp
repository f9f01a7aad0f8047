/* The prices of the penalty columns on a problem augmented by
 * TSLPconstruct: initialised, written into the optimizer's objective
 * (read back), raised and capped by the decisions, the penalty vectors
 * removed and rows enforced. */
#include "pen_fixture.h"

#include <cmath>

namespace {

class PenaltyCosts : public PenTest {
 protected:
  /* x1 x2 x3; r1 (E): x1 + x3 + x1*x2 on x2; r2 (L): x2; r3 (N): x3 */
  void base(int aug = 0x4 | 0x8 | 0x10) {
    make("x1 x2 x3", "ELN", {{0, 0, 1}, {0, 2, 1}, {1, 1, 1}, {2, 2, 1}});
    vars({0, 1});
    coef(0, 1, "c0 c1 *");
    ASSERT_EQ(construct(aug), 0);
    ecol = ia(PEN_PERRORCOL);
    dcol = ia(PEN_PDELTACOL);
    ASSERT_GT(ecol, 0);
    ASSERT_GT(dcol, 0);
  }
  slp_pen_totals totals(double E, double P, double maxerr, double maxdelta, int raise = 1) {
    slp_pen_totals t;
    t.E = E, t.P = P, t.maxerr = maxerr, t.maxdelta = maxdelta, t.raise = raise;
    return t;
  }
  int ecol = 0, dcol = 0;
  double evtol[2] = {0, 0};
  slp_pen_loop L;
};

TEST_F(PenaltyCosts, InitialisedFromTheControlsAndWrittenWithTheObjectiveSense) {
  base();
  set_dc(PEN_ERRORCOST, 7);
  set_dc(PEN_DELTACOST, 3);
  ASSERT_EQ(slp_penalty_reset_solve(p), 0);
  EXPECT_EQ(ia(PEN_UNCONVERGED), -1);
  ASSERT_EQ(slp_penalty_init_costs(p), 0);
  EXPECT_EQ(da(PEN_CURERRORCOST), 7);
  EXPECT_EQ(da(PEN_CURDELTACOST), 3);
  EXPECT_TRUE(ia(PEN_STATE) & 0x20000);
  ASSERT_EQ(slp_penalty_write_costs(p, L, 2), 0);
  EXPECT_EQ(obj(ecol), 7);
  EXPECT_EQ(obj(dcol), 3);
  /* a maximisation writes negative prices */
  slp_dc(p, PEN_OBJSENSE) = -1;
  ASSERT_EQ(slp_penalty_write_costs(p, L, 2), 0);
  EXPECT_EQ(obj(ecol), -7);
  EXPECT_EQ(obj(dcol), -3);
}

TEST_F(PenaltyCosts, NegativeDelayWritesTenTimesTheErrorCostInIterationOne) {
  base();
  set_ic(PEN_DELAYUPDATEROWS, -3);
  slp_pen_da(p, PEN_CURERRORCOST) = 5;
  slp_pen_da(p, PEN_CURDELTACOST) = 2;
  ASSERT_EQ(slp_penalty_write_costs(p, L, 1), 0);
  EXPECT_EQ(obj(ecol), 50);
  EXPECT_EQ(obj(dcol), 2);
  ASSERT_EQ(slp_penalty_write_costs(p, L, 2), 0);
  EXPECT_EQ(obj(ecol), 5);
}

/* Prices grown to the default cap (1e20, infinite for the optimizer)
 * are written as the largest finite cost: the write succeeds, counts no
 * failure, and the price itself stays at the cap for the removal test. */
TEST_F(PenaltyCosts, PricesAtAnInfiniteCapAreWrittenAsFiniteCosts) {
  base();
  for (double sense : {1.0, -1.0}) {
    SCOPED_TRACE(sense);
    slp_dc(p, PEN_OBJSENSE) = sense;
    slp_pen_da(p, PEN_CURERRORCOST) = 1e20;
    slp_pen_da(p, PEN_CURDELTACOST) = 2e20;
    int trap = slp_ia(p, TSLP_ERRORTRAP);
    ASSERT_EQ(slp_penalty_write_costs(p, L, 2), 0);
    EXPECT_EQ(slp_ia(p, TSLP_ERRORTRAP), trap);
    EXPECT_EQ(obj(ecol), sense * std::nextafter(1e20, 0.0));
    EXPECT_EQ(obj(dcol), sense * std::nextafter(1e20, 0.0));
    EXPECT_EQ(da(PEN_CURERRORCOST), 1e20);
  }
}

TEST_F(PenaltyCosts, ContinuationKeepsEarlierCostsUnlessBothAreZero) {
  base();
  set_dc(PEN_ERRORCOST, 7);
  slp_ia(p, PEN_STATE) |= 0x4000;
  slp_pen_da(p, PEN_CURERRORCOST) = 40;
  ASSERT_EQ(slp_penalty_init_costs(p), 0);
  EXPECT_EQ(da(PEN_CURERRORCOST), 40);
  slp_pen_da(p, PEN_CURERRORCOST) = 0;
  slp_pen_da(p, PEN_CURDELTACOST) = 0;
  ASSERT_EQ(slp_penalty_init_costs(p), 0);
  EXPECT_EQ(da(PEN_CURERRORCOST), 7);
  /* inside a mixed-integer search nothing is initialised */
  slp_ia(p, PEN_STATE) = 0x200;
  slp_pen_da(p, PEN_CURERRORCOST) = 0;
  ASSERT_EQ(slp_penalty_init_costs(p), 0);
  EXPECT_EQ(da(PEN_CURERRORCOST), 0);
}

TEST_F(PenaltyCosts, ObjectiveEstimateRaisesTheInitialErrorCostOnce) {
  base();
  set_dc(PEN_ERRORCOST, 7);
  set_dc(PEN_OBJTOPENALTYCOST, 10);
  slp_pen_ops().scan = [](TSLPprob) { return 3.0; };
  ASSERT_EQ(slp_penalty_init_costs(p), 0);
  EXPECT_EQ(da(PEN_CURERRORCOST), 30);
  EXPECT_TRUE(said_part("New error cost = 30.000000"));   /* whatever TSLP_DEBUG is */
  /* a raise request rescans before the next write, only upwards */
  slp_pen_ops().scan = [](TSLPprob) { return 5.0; };
  L.raise = 1;
  ASSERT_EQ(slp_penalty_write_costs(p, L, 3), 0);
  EXPECT_EQ(L.raise, 0);
  EXPECT_EQ(obj(ecol), 50);
}

TEST_F(PenaltyCosts, NetObjectiveTakesThePenaltiesOffBySense) {
  base();
  slp_pen_totals t = totals(2, 1, 0, 0);
  slp_dc(p, PEN_OBJSENSE) = 1;
  EXPECT_EQ(slp_penalty_net_objective(p, 10, t, 4), 7);
  EXPECT_EQ(slp_dc(p, PEN_OBJVAL), 7);
  EXPECT_EQ(da(PEN_OBJCHANGE), 3);
  slp_dc(p, PEN_OBJSENSE) = -1;
  EXPECT_EQ(slp_penalty_net_objective(p, 10, t, 4), 13);
}

/* The decisions after an iteration: (E, P, largest error, largest delta,
 * factors) -> growth mark, costs, status bits. */
TEST_F(PenaltyCosts, GrowthIsCappedAndToleranceHoldsItBack) {
  base();
  set_dc(PEN_ERRORTOL_A, 1e-3);
  set_dc(PEN_ERRORCOST, 10);
  set_dc(PEN_DELTACOST, 1);
  set_dc(PEN_ERRORMAXCOST, 25);
  set_dc(PEN_DELTAMAXCOST, 100);
  set_dc(PEN_ERRORCOSTFACTOR, 2);
  set_dc(PEN_DELTACOSTFACTOR, 3);
  slp_pen_da(p, PEN_CURERRORCOST) = 10;
  slp_pen_da(p, PEN_CURDELTACOST) = 1;
  int flags = 0;
  /* both largest values under TSLP_ERRORTOL_A: status bit, nothing grows */
  slp_ia(p, PEN_STATUS) = 0;
  ASSERT_EQ(slp_penalty_decide(p, L, totals(1, 1, 1e-4, 1e-4), 3, 1, 100, 98, evtol, 0, &flags), 0);
  EXPECT_TRUE(ia(PEN_STATUS) & 0x20000);
  EXPECT_EQ(L.growth, 0);
  EXPECT_EQ(da(PEN_CURERRORCOST), 10);
  /* growth: 10 x 2 = 20, then 40 capped at 25; delta 1 x 3 */
  ASSERT_EQ(slp_penalty_decide(p, L, totals(1, 1, 1, 1), 3, 1, 100, 98, evtol, 0, &flags), 0);
  EXPECT_EQ(da(PEN_CURERRORCOST), 20);
  EXPECT_EQ(da(PEN_CURDELTACOST), 3);
  EXPECT_EQ(L.growth, 2);
  EXPECT_EQ(L.last_factor, 2);
  ASSERT_EQ(slp_penalty_decide(p, L, totals(1, 0, 1, 0), 4, 1, 100, 98, evtol, 0, &flags), 0);
  EXPECT_EQ(da(PEN_CURERRORCOST), 25);
  ASSERT_EQ(slp_penalty_decide(p, L, totals(1, 0, 1, 0), 5, 1, 100, 98, evtol, 0, &flags), 0);
  EXPECT_EQ(L.growth, 1);   /* at its cap: no growth */
  /* no raise flag from the totals: no growth at all */
  slp_pen_da(p, PEN_CURERRORCOST) = 10;
  ASSERT_EQ(slp_penalty_decide(p, L, totals(1, 1, 1, 1, 0), 6, 1, 100, 98, evtol, 0, &flags), 0);
  EXPECT_EQ(da(PEN_CURERRORCOST), 10);
  EXPECT_EQ(L.growth, 1);
  /* factors of 1 never grow */
  set_dc(PEN_ERRORCOSTFACTOR, 1);
  set_dc(PEN_DELTACOSTFACTOR, 1);
  ASSERT_EQ(slp_penalty_decide(p, L, totals(1, 1, 1, 1), 7, 1, 100, 98, evtol, 0, &flags), 0);
  EXPECT_EQ(da(PEN_CURERRORCOST), 10);
  EXPECT_EQ(L.growth, 1);
  /* the penalty sum under EVTOL_A */
  double ev[2] = {5, 0};
  slp_ia(p, PEN_STATUS) = 0;
  ASSERT_EQ(slp_penalty_decide(p, L, totals(1, 1, 1, 1), 8, 1, 100, 98, ev, 0, &flags), 0);
  EXPECT_TRUE(ia(PEN_STATUS) & 0x40000);
  EXPECT_EQ(L.growth, 0);
}

TEST_F(PenaltyCosts, CostAtItsCapRemovesThePenaltyVectorsFromIteration21Once) {
  base();
  set_dc(PEN_ERRORMAXCOST, 50);
  slp_pen_da(p, PEN_CURERRORCOST) = 50;
  const std::string m12109 = "Tarnel-SLP removing penalty vectors - max cost exceeded";
  for (int k = 5; k <= 22; ++k) {
    int flags = 0;
    ASSERT_EQ(slp_penalty_decide(p, L, totals(1, 0, 1, 0), k, 1, 100, 98, evtol, 0, &flags), 0);
    EXPECT_EQ((flags & 0x20) != 0, k == 21) << k;
    if (k == 21) {
      EXPECT_EQ(L.action, PEN_ACT_REMOVE);
      ASSERT_EQ(slp_penalty_apply(p, L, &flags), 0);
    }
  }
  EXPECT_EQ(count(m12109), 1);
  EXPECT_TRUE(ia(PEN_STATE) & 0x800);
  /* every penalty delta and error vector is fixed at zero and stays */
  int fixed = 0;
  for (int j = 1; j <= ncols(); ++j)
    if (col(j).flags & 0x1e00) {
      EXPECT_EQ(lb(j), 0) << j;
      EXPECT_EQ(ub(j), 0) << j;
      ++fixed;
    }
  EXPECT_EQ(fixed, 6);   /* E+ and E- of r1, D+ and D- of x1 and x2 */
}

TEST_F(PenaltyCosts, KeepingThePenaltyVectorsNeverRemovesThem) {
  base();
  set_ic(PEN_ALGORITHM, slp_ic(p, PEN_ALGORITHM) | 0x800);
  set_dc(PEN_ERRORMAXCOST, 50);
  slp_pen_da(p, PEN_CURERRORCOST) = 50;
  int flags = 0;
  ASSERT_EQ(slp_penalty_decide(p, L, totals(1, 0, 1, 0), 30, 1, 100, 98, evtol, 0, &flags), 0);
  EXPECT_NE(L.action, PEN_ACT_REMOVE);
  EXPECT_FALSE(said_part("removing penalty vectors"));
}

TEST_F(PenaltyCosts, EnforcingAnEqualityRowFixesBothErrorColumnsAndShrinksOnce) {
  base();
  set_ic(PEN_LOG, 1);
  set_dc(PEN_ENFORCEMAXCOST, 100);
  set_dc(PEN_ENFORCECOSTSHRINK, 0.5);
  set_dc(PEN_ERRORMAXCOST, 1e6);
  slp_pen_da(p, PEN_CURERRORCOST) = 200;
  int flags = 0;
  ASSERT_EQ(slp_penalty_decide(p, L, totals(1, 0, 1, 0, 0), 3, 1, 100, 98, evtol, 0, &flags), 0);
  ASSERT_EQ(L.action, PEN_ACT_ENFORCE);
  /* r1 (E) has accumulated error */
  slp_xrow *x1 = slp_pen_xrow(p, 1);
  ASSERT_TRUE(x1);
  x1->total = 0.5, x1->third = 0.3, x1->count = 2;
  int e = x1->pencol, e2 = 0;
  for (int j = 1; j <= ncols(); ++j)
    if (col(j).flags & 0x200) e2 = j;   /* a penalty delta column stays free */
  ASSERT_GT(e2, 0);
  ASSERT_GT(e, 0);
  ASSERT_EQ(row(1).status & 0x300, 0x300);
  flags = 0;
  ASSERT_EQ(slp_penalty_apply(p, L, &flags), 0);
  EXPECT_TRUE(flags & 0x4);
  EXPECT_TRUE(ia(PEN_STATE) & 0x1000000);
  for (int c : {e, e + 1}) {
    EXPECT_EQ(lb(c), 0);
    EXPECT_EQ(ub(c), 0);
  }
  EXPECT_EQ(ub(e2), 1e20);
  EXPECT_EQ(x1->total, 0);
  EXPECT_EQ(x1->count, 0);
  EXPECT_EQ(da(PEN_CURERRORCOST), 100);
  EXPECT_EQ(count(" Enforcing row r1"), 1);
  EXPECT_EQ(count("Penalties too large, modifying augmentation structure"), 1);
  EXPECT_EQ(steps.calls, 1);
  EXPECT_EQ(steps.mode, 0);
  EXPECT_EQ(steps.kinds, 15);
  EXPECT_EQ(steps.problems, 1);
}

}  // namespace
