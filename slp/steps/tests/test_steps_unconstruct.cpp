/* Unconstruct and reinitialize after a real construction: the user's
 * problem comes back exactly, and a restart leaves the augmentation with
 * its counters and step bounds reset. */
#include "steps_fixture.h"

class StepsUnconstruct : public StepsTest {
 protected:
  /* min x1 + x2, r1 (G): x1*x2 >= 4 on x1 (the coefficient), r2 (L):
   * x1 + 2 x2 + x3 <= 10, bounds [0.5, 8], x3 in [0, 5] */
  void base(const std::vector<StEntry> &q = {}) {
    make({{0.5, 8, 1}, {0.5, 8, 1}, {0, 5, 0}}, "GL", {{1, 0, 1}, {1, 1, 2}, {1, 2, 1}}, {4, 10}, q);
    ASSERT_EQ(coef(0, 0, "x2"), 0);
    set_var(0, 2, 2);
    set_var(1, 3);
    int eq = 0;
    ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq), 0);
  }
};

/* Unconstruct takes out what the augmentation added; what the
 * construction's presolve changed (here the bounds its tightening derives
 * from x1 x2 >= 4 and r2) stays until the postsolve gives the user's
 * problem back from the presolve's saved copy. Without the presolve,
 * unconstruct alone gives it back. */
TEST_F(StepsUnconstruct, RestoresTheUsersProblemExactly) {
  for (int presolve : {0, 1}) {
    SCOPED_TRACE(presolve);
    base();
    slp_ic(p, 12344) = presolve;   /* TSLP_PRESOLVE */
    StPicture before = picture();
    ASSERT_EQ(TSLPconstruct(p), 0);
    EXPECT_GT(ncols(), (int)before.cnames.size());
    EXPECT_GT(nrows(), (int)before.rnames.size());
    ASSERT_EQ(TSLPunconstruct(p), 0);
    EXPECT_EQ(said("Augmentation removed"), 1);
    int st = 0;
    TSLPgetintattrib(p, 12062, &st);
    EXPECT_EQ(st & 0x10000001, 0);
    EXPECT_EQ(st & 0x20000000, presolve ? 0x20000000 : 0);
    EXPECT_EQ(var(0).deltacol, 0);
    EXPECT_EQ(var(0).updaterow, 0);
    EXPECT_EQ(p->dims[19].used + p->dims[20].used, 0u);
    if (presolve) { ASSERT_EQ(TSLPpostsolve(p), 0); }
    StPicture after = picture();
    EXPECT_TRUE(after == before);
    EXPECT_EQ(after.cnames, before.cnames);
    EXPECT_EQ(after.matrix, before.matrix);
    EXPECT_EQ(after.lb, before.lb);
    EXPECT_EQ(after.ub, before.ub);
    TSLPdestroyprob(p), TRNSdestroyprob(o);
    p = nullptr, o = nullptr;
    msgs.clear();
  }
}

TEST_F(StepsUnconstruct, ConstructAgainGivesTheSameLayout) {
  base();
  ASSERT_EQ(TSLPconstruct(p), 0);
  StPicture first = picture();
  ASSERT_EQ(TSLPunconstruct(p), 0);
  ASSERT_EQ(TSLPconstruct(p), 0);
  StPicture second = picture();
  EXPECT_EQ(second.cnames, first.cnames);
  EXPECT_EQ(second.rnames, first.rnames);
  EXPECT_EQ(second.types, first.types);
  EXPECT_EQ(second.matrix, first.matrix);
}

/* A non-convex quadratic objective: without the presolve it stays in the
 * optimizer problem through construct and unconstruct; the presolve's
 * reformulation turns it into an SLP constraint, and the postsolve gives
 * it back from the saved copy. */
TEST_F(StepsUnconstruct, QuadraticObjectiveTermsSurvive) {
  for (int presolve : {0, 1}) {
    SCOPED_TRACE(presolve);
    base({{0, 0, 2.0}, {0, 1, 0.5}});
    slp_ic(p, 12344) = presolve;   /* TSLP_PRESOLVE */
    StPicture before = picture();
    ASSERT_FALSE(before.qobj.empty());
    ASSERT_EQ(TSLPconstruct(p), 0);
    ASSERT_EQ(TSLPunconstruct(p), 0);
    if (presolve) { ASSERT_EQ(TSLPpostsolve(p), 0); }
    EXPECT_EQ(picture().qobj, before.qobj);
    EXPECT_TRUE(picture() == before);
    TSLPdestroyprob(p), TRNSdestroyprob(o);
    p = nullptr, o = nullptr;
    msgs.clear();
  }
}

TEST_F(StepsUnconstruct, FixedDuringTheSolveGetsItsBoundsBack) {
  base();
  ASSERT_EQ(TSLPconstruct(p), 0);
  slp_var &v = var(1);
  int c = 1;
  double at = 3;
  ASSERT_EQ(TRNSchgbounds(o, 1, &c, "B", &at), 0);
  v.flags |= (int)ST_V_FIXEDSOLVE;
  slp_var_lb(v) = 0.5, slp_var_ub(v) = 8;
  ASSERT_EQ(TSLPunconstruct(p), 0);
  EXPECT_EQ(lb(1), 0.5);
  EXPECT_EQ(ub(1), 8.0);
  EXPECT_EQ((unsigned)var(1).flags & ST_V_FIXEDSOLVE, 0u);
}

TEST_F(StepsUnconstruct, NotAugmentedIsRefused) {
  base();
  EXPECT_EQ(TSLPunconstruct(p), 1);
  EXPECT_EQ(said("Problem is not augmented"), 1);
  msgs.clear();
  EXPECT_EQ(TSLPreinitialize(p), 1);
  EXPECT_EQ(said("Problem is not augmented"), 1);
  EXPECT_EQ(said("Error while reinitializing search"), 1);
  EXPECT_EQ(TSLPunconstruct(nullptr), 32);
  EXPECT_EQ(TSLPreinitialize(nullptr), 32);
}

TEST_F(StepsUnconstruct, ReinitializeRestartsWithInitialStepBounds) {
  base();
  TSLPsetintcontrol(p, 12320, 0);   /* step bounds from the first iteration */
  ASSERT_EQ(TSLPconstruct(p), 0);
  int rows = nrows(), cols = ncols();
  slp_ia(p, ST_ITER) = 7;
  slp_ia(p, ST_STATUS) = 5;
  var(0).history = 3;
  var(0).converged = 2;
  ASSERT_EQ(TSLPreinitialize(p), 0);
  EXPECT_EQ(said("Search reinitialized"), 1);
  EXPECT_EQ(nrows(), rows);
  EXPECT_EQ(ncols(), cols);
  EXPECT_EQ(slp_ia(p, ST_ITER), 0);
  EXPECT_EQ(slp_ia(p, ST_STATUS), 0);
  EXPECT_EQ(slp_ia(p, ST_UNCONVERGED), -1);
  EXPECT_EQ(var(0).history, 0);
  EXPECT_EQ(var(0).converged, 0);
  /* the delta of x1 is bounded by its initial step bound 2 both in the
   * list and in the optimizer problem: the first LP can move it */
  slp_var &v = var(0);
  ASSERT_GT(v.deltacol, 0);
  EXPECT_EQ(v.csb, 2.0);
  EXPECT_NE(v.flags & (int)AV_SBACTIVE, 0);
  EXPECT_EQ(lb(v.deltacol - 1), -2.0);
  EXPECT_EQ(ub(v.deltacol - 1), 2.0);
  /* x2 has no initial step bound: its delta stays free */
  slp_var &w = var(1);
  EXPECT_EQ(lb(w.deltacol - 1), -1e20);
  EXPECT_EQ(ub(w.deltacol - 1), 1e20);
}
