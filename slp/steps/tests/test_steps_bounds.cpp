/* Step bounds between iterations on a constructed problem: the edge
 * table of the update (first iterations, imposition, estimates,
 * contraction, expansion, small moves, the point kept within the bounds)
 * and the removal or fixing of step bounds for classes of variables, read
 * back from the records and from the optimizer problem. */
#include "steps_fixture.h"

class StepsBounds : public StepsTest {
 protected:
  void SetUp() override {
    StepsTest::SetUp();
    /* min x1 + x2, r1 (G): x1*x2 >= 4, r2 (L): x1 + 2 x2 <= 10 */
    make({{-1e20, 1e20, 1}, {0.5, 1e5, 1}}, "GL", {{1, 0, 1}, {1, 1, 2}}, {4, 10});
    ASSERT_EQ(coef(0, 0, "x2"), 0);
    set_var(0, 2);
    set_var(1, 3);
    ASSERT_EQ(TSLPconstruct(p), 0);
    ASSERT_GT(var(0).deltacol, 0);
    ASSERT_GT(var(1).deltacol, 0);
  }
  slp_col &col(int c1) { return st_cols(p)[c1]; }
  /* the point of one update of variable x(k): iteration count, the
   * value reached, the linearization value and the delta the LP chose */
  void at(int k, int iter, double x, double lin, double d) {
    slp_ia(p, ST_ITER) = iter;
    slp_var &v = var(k);
    col(v.col).value = x;
    v.prev = lin;
    col(v.deltacol).value = d;
  }
  void ctl(int code, int v) { ASSERT_EQ(TSLPsetintcontrol(p, code, v), 0); }
  void dctl(int code, double v) { ASSERT_EQ(TSLPsetdblcontrol(p, code, v), 0); }
  bool active(int k) { return (var(k).flags & (int)AV_SBACTIVE) != 0; }
};

TEST_F(StepsBounds, FirstIterationsTakeTheInitialStepBound) {
  var(0).sb = 3;
  var(0).csb = var(1).csb = 0;
  at(0, 1, 2, 2, 0);
  at(1, 1, 3, 3, 0);
  ASSERT_EQ(UpdateStepBounds(p), 0);
  EXPECT_EQ(var(0).csb, 3.0);
  EXPECT_EQ(var(1).csb, 0.0);       /* nothing to take, no estimate yet */
  EXPECT_FALSE(active(0));
}

TEST_F(StepsBounds, BlanketImpositionHappensOnceAtTheStartIteration) {
  ctl(ST_ALGORITHM, 166 & ~2);
  ctl(ST_SBSTART, 8);
  var(0).sb = 3;
  var(0).csb = var(1).csb = 0;
  at(0, 9, 2, 2, 0);
  at(1, 9, 3, 3, 0);
  ASSERT_EQ(UpdateStepBounds(p), 0);
  EXPECT_NE((unsigned)slp_ia(p, ST_STATE) & ST_S_IMPOSED, 0u);
  EXPECT_EQ(var(0).csb, 3.0);
  EXPECT_GE(var(1).csb, 16.0);
  EXPECT_TRUE(active(0));
  EXPECT_TRUE(active(1));
}

TEST_F(StepsBounds, DefaultAlgorithmImposesNothingAtTheStartIteration) {
  ctl(ST_SBSTART, 8);
  var(0).csb = 0;
  at(0, 9, 2, 2, 0);
  at(1, 9, 3, 3, 0);
  ASSERT_EQ(UpdateStepBounds(p), 0);
  EXPECT_EQ((unsigned)slp_ia(p, ST_STATE) & ST_S_IMPOSED, 0u);
  EXPECT_FALSE(active(0));
  /* a reversal from the start iteration on makes the bound active */
  var(0).sb = 8;   /* no estimate */
  var(0).csb = 8;
  var(0).history = 1;
  at(0, 10, 1, 2, -1);
  ASSERT_EQ(UpdateStepBounds(p), 0);
  EXPECT_TRUE(active(0));
  EXPECT_EQ(var(0).csb, 4.0);
  EXPECT_EQ(var(0).history, -1);
}

TEST_F(StepsBounds, ForcedStepBoundsAreImposedAtOnce) {
  ctl(ST_SBSTART, 8);
  slp_ia(p, ST_STATE) |= (int)ST_S_FORCED;
  var(0).csb = 0;
  at(0, 3, 2, 2, 0);
  at(1, 3, 3, 3, 0);
  ASSERT_EQ(UpdateStepBounds(p), 0);
  EXPECT_NE((unsigned)slp_ia(p, ST_STATE) & ST_S_IMPOSED, 0u);
  EXPECT_TRUE(active(0));
  EXPECT_TRUE(active(1));
}

/* Forcing ends an iteration without reading the unbounded LP back: the
 * delta columns then hold their starting values (the default initial value,
 * 100), which are no step and must not inflate the forced step bounds. */
TEST_F(StepsBounds, ForcedStepBoundsIgnoreDeltasThatWereNeverSolved) {
  ctl(ST_SBSTART, 8);
  slp_ia(p, ST_STATE) |= (int)ST_S_FORCED;
  slp_ia(p, ST_STATE) &= ~(int)ST_S_SOLREAD;
  var(0).sb = var(1).sb = 0;
  var(0).csb = var(1).csb = 0;
  at(0, 2, 2, 2, 100);
  at(1, 2, 3, 3, 100);
  ASSERT_EQ(UpdateStepBounds(p), 0);
  EXPECT_EQ(var(0).csb, 16.0);
  EXPECT_EQ(var(1).csb, 16.0);
  EXPECT_TRUE(active(0));
}

TEST_F(StepsBounds, EstimateIsAtLeastTheDefaultAndNeverLower) {
  struct Case { double x, d, csb, want; } cases[] = {
      {50000, 3, 0, 50}, {10, 3, 0, 16}, {10, 40, 0, 40}, {50000, 3, 80, 80}};
  slp_ia(p, ST_STATE) |= (int)ST_S_SOLREAD;   /* the deltas are as solved */
  for (auto &c : cases) {
    var(0).sb = 0;
    var(0).csb = c.csb;
    var(0).flags &= ~(int)AV_SBACTIVE;
    at(0, 4, c.x, c.x, c.d);
    ASSERT_EQ(UpdateStepBounds(p), 0);
    EXPECT_EQ(var(0).csb, c.want) << c.x << " " << c.d << " " << c.csb;
  }
}

TEST_F(StepsBounds, ReversalHalvesButNotBelowTheEstimateFloorOrTheThreshold) {
  dctl(ST_ATOL_A, 1e-3);
  ctl(ST_SBSTART, 1);
  struct Case { double csb; int history; double want; } cases[] = {
      {8, 1, 4}, {1e-4, 1, 1e-4}, {1e20, 1, 1e20}};
  for (auto &c : cases) {
    var(1).sb = 5;   /* no estimate */
    var(1).csb = c.csb;
    var(1).history = c.history;
    var(1).flags &= ~(int)AV_SBACTIVE;
    at(1, 5, 2, 3, -1);
    ASSERT_EQ(UpdateStepBounds(p), 0);
    EXPECT_EQ(var(1).csb, c.want) << c.csb;
    EXPECT_EQ(var(1).history, -1);
    EXPECT_EQ(active(1), c.csb < 1e20) << c.csb;
  }
  /* an estimate raised in the same update is the floor of the halving */
  var(0).sb = 0;
  var(0).csb = 20;
  var(0).history = 1;
  var(0).flags &= ~(int)AV_SBACTIVE;
  at(0, 5, 50000, 50010, -1);   /* estimate 50, halved 25, floor 20 */
  ASSERT_EQ(UpdateStepBounds(p), 0);
  EXPECT_EQ(var(0).csb, 25.0);
}

TEST_F(StepsBounds, SameDirectionAtTheBoundExpands) {
  ctl(ST_SBSTART, 1);
  struct Case { int history; double d; double want_sb; int want_history; } cases[] = {
      {3, 4, 8, 1},      /* fourth move at the bound: doubled, history reset */
      {2, 4, 4, 3},      /* third: counted */
      {3, 1, 4, 3}};     /* inside the bound: history kept */
  for (auto &c : cases) {
    var(1).sb = 5;
    var(1).csb = 4;
    var(1).flags |= (int)AV_SBACTIVE;
    var(1).history = c.history;
    at(1, 5, 4, 3, c.d);
    ASSERT_EQ(UpdateStepBounds(p), 0);
    EXPECT_EQ(var(1).csb, c.want_sb) << c.history << " " << c.d;
    EXPECT_EQ(var(1).history, c.want_history) << c.history << " " << c.d;
  }
  /* with no step bounds (algorithm bit 0x1) nothing expands */
  ctl(ST_ALGORITHM, 166 | 1);
  var(1).csb = 4;
  var(1).history = 3;
  at(1, 5, 4, 3, 4);
  ASSERT_EQ(UpdateStepBounds(p), 0);
  EXPECT_EQ(var(1).csb, 4.0);
}

TEST_F(StepsBounds, SmallMovesByTheirReducedCost) {
  dctl(ST_ATOL_A, 1e-3);
  ctl(ST_SBSTART, 1);
  double *dj = slp_items<double>(p, A_CDJ);
  ASSERT_NE(dj, nullptr);
  struct Case { double dj; int want_history; } cases[] = {{0, -1}, {1, 1}};
  for (auto &c : cases) {
    var(1).sb = 5;
    var(1).csb = 4;
    var(1).history = -1;
    dj[var(1).deltacol] = c.dj;
    at(1, 5, 3 + 1e-4, 3, 1e-4);
    ASSERT_EQ(UpdateStepBounds(p), 0);
    EXPECT_EQ(var(1).history, c.want_history) << c.dj;
    EXPECT_EQ(var(1).csb, 4.0) << c.dj;   /* counted without shrinking */
  }
}

TEST_F(StepsBounds, ContractionRequestedByTheCascade) {
  ctl(ST_SBSTART, 1);
  var(1).sb = 5;
  var(1).csb = 4;
  var(1).history = 1;
  col(var(1).col).flags |= (int)ST_C_CONTRACT;
  at(1, 5, 3, 3, 0);
  ASSERT_EQ(UpdateStepBounds(p), 0);
  EXPECT_EQ(var(1).csb, 2.0);
  EXPECT_EQ(var(1).history, 1);   /* kept: the request is no reversal */
  EXPECT_EQ(col(var(1).col).flags & (int)ST_C_CONTRACT, 0);
}

TEST_F(StepsBounds, NewPointIsKeptWithinTheStepBounds) {
  slp_ia(p, ST_STATE) |= (int)ST_S_SOLREAD;
  var(1).flags |= (int)AV_SBACTIVE;
  var(1).sb = 5;
  var(1).csb = 0.5;
  lin_col_previous(col(var(1).col)) = 3;
  at(1, 5, 4, 4, 0);
  ASSERT_EQ(UpdateStepBounds(p), 0);
  EXPECT_EQ(col(var(1).col).value, 3.5);
  /* with algorithm bit 0x4000 the bound widens instead */
  ctl(ST_ALGORITHM, 166 | 0x4000);
  at(1, 5, 4, 4, 0);
  ASSERT_EQ(UpdateStepBounds(p), 0);
  EXPECT_EQ(col(var(1).col).value, 4.0);
  EXPECT_EQ(var(1).csb, 1.0);
}

TEST_F(StepsBounds, ModifyRemovesOrFixesByKind) {
  slp_var &a = var(0), &b = var(1);
  a.flags = (a.flags & ~0x600000) | 0x200000;   /* structural only */
  b.flags = (b.flags & ~0x600000) | 0x400000;   /* in-coefficient only */
  a.csb = b.csb = 4;
  a.history = b.history = 2;
  ASSERT_EQ(ModifyStepBounds(p, 1, 1, 1), 0);    /* fix the structural ones */
  EXPECT_EQ(lb(a.deltacol - 1), 0.0);
  EXPECT_EQ(ub(a.deltacol - 1), 0.0);
  EXPECT_TRUE(active(0));
  EXPECT_EQ(a.csb, 0.0);
  EXPECT_EQ(a.history, 0);
  EXPECT_EQ(b.csb, 4.0);
  EXPECT_EQ(b.history, 2);
  ASSERT_EQ(ModifyStepBounds(p, 0, 15, 1), 0);   /* remove them all */
  for (int k : {0, 1}) {
    EXPECT_EQ(lb(var(k).deltacol - 1), -1e20);
    EXPECT_EQ(ub(var(k).deltacol - 1), 1e20);
    EXPECT_FALSE(active(k));
    EXPECT_EQ(var(k).history, 0);
  }
  /* a variable of neither kind is never chosen; one without a slot keeps
   * its step bound */
  a.flags &= ~0x600000;
  a.csb = 3;
  a.history = 2;
  ASSERT_EQ(ModifyStepBounds(p, 0, 15, 1), 0);
  EXPECT_EQ(a.history, 2);
  b.csb = 3;
  int slot = slp_var_bdslot(b);
  slp_var_bdslot(b) = 0;
  ASSERT_EQ(ModifyStepBounds(p, 0, 15, 1), 0);
  EXPECT_EQ(b.csb, 3.0);
  EXPECT_EQ(b.history, 0);
  slp_var_bdslot(b) = slot;
  /* with no step bounds nothing changes */
  ctl(ST_ALGORITHM, 166 | 1);
  b.history = 2;
  ASSERT_EQ(ModifyStepBounds(p, 1, 15, 1), 0);
  EXPECT_EQ(b.history, 2);
  EXPECT_EQ(ub(b.deltacol - 1), 1e20);
}
