/* Starting values of the SLP variables at the end of the analyse phase. */
#include "construct_fixture.h"

#include <cmath>

namespace {

/* The external solver's honour-bounds control as a test sets it. */
int g_honour = 0;

// Runs the analysis with the honour-bounds call replaced by one that returns g_honour, so no
// external solver is asked. The call table is global: SetUp copies it before the replacement and
// TearDown puts it back, or later tests would keep the fake answer.
class ConstructStart : public ConstructTest {
 protected:
  void SetUp() override {
    ConstructTest::SetUp();
    g_honour = 0;
    saved = slp_construct_calls;
    slp_construct_calls.honour_bounds = [](TSLPprob) { return g_honour; };
  }
  void TearDown() override {
    slp_construct_calls = saved;
    ConstructTest::TearDown();
  }
  slp_construct_ops saved{};
  int analyse() { return slp_construct_analyse(p, 0); }
};

// x1 has bounds 0 to 2 and an explicit value of 5. It becomes 2 in every case but one: with solver
// 1 selected and bounds not honoured, the 5 is kept in both the column and the variable.
TEST_F(ConstructStart, ExplicitInitialValueIsClampedIntoTheBounds) {
  struct { const char *name; int selected, honour; double want; } cases[] = {
      {"SLP method", 0, 0, 2}, {"no solver chosen", -1, 0, 2},
      {"external solver, bounds not honoured", 1, 0, 5},
      {"external solver honouring bounds", 1, 1, 2}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    make({{0, 2, 0}, {0, 10, 0}}, "L");
    ASSERT_EQ(coef(0, 1, "x1 ^ 2"), 0);
    set_iv(0, 5);
    slp_ia(p, TSLP_SOLVERSELECTED) = c.selected;
    slp_ic(p, SLPK_FINDIV) = 0;
    g_honour = c.honour;
    ASSERT_EQ(analyse(), 0);
    EXPECT_EQ(column(0).value, c.want);
    EXPECT_EQ(var(0).iv, c.want);
    EXPECT_EQ(var(0).damp, 1.0);
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    p = nullptr;
    o = nullptr;
  }
}

// The formula makes variables of both x1, which it uses, and x2, whose coefficient it is. x3 has
// no part in it and gets 1 instead of the default 0.5.
TEST_F(ConstructStart, DefaultValueForVariablesAndOneForOtherColumns) {
  make({{1, 3, 0}, {0, 10, 0}, {0, 10, 0}}, "L");
  ASSERT_EQ(coef(0, 1, "x1 ^ 2"), 0);
  slp_dc(p, SLPK_DEFAULTIV) = 0.5;
  slp_ic(p, SLPK_FINDIV) = 0;
  ASSERT_EQ(analyse(), 0);
  EXPECT_EQ(column(0).value, 1.0);   /* 0.5 clamped to the lower bound */
  EXPECT_EQ(var(0).iv, 1.0);
  EXPECT_EQ(column(1).value, 0.5);
  EXPECT_EQ(column(2).value, 1.0);   /* no SLP variable */
}

// Same columns and default as the test before, plus an initial-value formula on x3. That alone
// changes x1 from the clamped 1.0 to 0.5, below its lower bound of 1.
TEST_F(ConstructStart, FormulaInputsStartAtTheDefaultUnclamped) {
  make({{1, 3, 0}, {0, 10, 0}, {0, 10, 0}}, "L");
  ASSERT_EQ(coef(0, 1, "x1 ^ 2"), 0);
  make_var(2);
  ASSERT_EQ(ivf(2, "4"), 0);
  slp_dc(p, SLPK_DEFAULTIV) = 0.5;
  slp_ic(p, SLPK_FINDIV) = 0;
  ASSERT_EQ(analyse(), 0);
  EXPECT_EQ(column(0).value, 0.5);   /* the default, not clamped */
  EXPECT_EQ(column(2).value, 4.0);
  EXPECT_TRUE(var(2).flags & SLPV_IV_COMPUTED);
}

TEST_F(ConstructStart, EqualsColumnInitialValueFeedsFormulaInputs) {
  make({{0, 10, 0}, {0, 10, 0}}, "L");
  ASSERT_EQ(coef(0, 1, "x1 ^ 2"), 0);
  ASSERT_EQ(slp_ensure_equals_column(p), 0);
  // The attribute counts columns from 1, set_iv from 0.
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN) - 1;
  set_iv(eq, 1.0);
  make_var(1);
  ASSERT_EQ(ivf(1, "3"), 0);
  slp_ic(p, SLPK_FINDIV) = 0;
  ASSERT_EQ(analyse(), 0);
  EXPECT_EQ(column(0).value, 1.0);   /* the "=" column's initial value */
}

TEST_F(ConstructStart, FormulasAreComputedInDependencyOrder) {
  /* x1 = x2 + 1 and x2 = 3: x1's formula is also a coefficient formula, so
   * it has a column list and waits for x2 */
  make({{0, 100, 0}, {0, 100, 0}, {0, 100, 0}}, "L");
  // Words such as c1 count columns from 0, so c1 is x2. The same text given later as x1's
  // initial-value formula must share this formula's number, which the assertion on ivf checks,
  // because the column list hangs on it. x2 = 3 then has to come first for x1 to be 3 + 1 = 4.
  ASSERT_EQ(coef_words(0, 2, "c1 1 +"), 0);
  make_var(0);
  make_var(1);
  ASSERT_EQ(ivf(0, "c1 1 +"), 0);
  ASSERT_EQ(ivf(1, "3"), 0);
  ASSERT_EQ(var(0).ivf, formula_of(0, 2));
  slp_ic(p, SLPK_FINDIV) = 0;
  ASSERT_EQ(analyse(), 0);
  EXPECT_EQ(column(1).value, 3.0);
  EXPECT_EQ(column(0).value, 4.0);
  EXPECT_EQ(var(0).iv, 4.0);
  EXPECT_TRUE(var(0).flags & SLPV_IV_COMPUTED);
  EXPECT_TRUE(var(1).flags & SLPV_IV_COMPUTED);
}

// Solver 1 is selected and g_honour is 0, the combination that keeps an explicit 5 unclamped. A
// formula's 7 is still cut to the upper bound of 2.
TEST_F(ConstructStart, FormulaValueIsClampedAlsoForTheExternalSolver) {
  make({{0, 2, 0}, {0, 100, 0}}, "L");
  ASSERT_EQ(coef(0, 1, "x1 ^ 2"), 0);
  make_var(0);
  ASSERT_EQ(ivf(0, "7"), 0);
  slp_ia(p, TSLP_SOLVERSELECTED) = 1;
  slp_ic(p, SLPK_FINDIV) = 0;
  ASSERT_EQ(analyse(), 0);
  EXPECT_EQ(column(0).value, 2.0);
}

// x1 waits for x2 and x2 for x1, so neither formula is evaluated and the analysis still succeeds.
// Both stay at the default 6; a computed value would have been 7.
TEST_F(ConstructStart, MutuallyDependentFormulasStayBlocked) {
  make({{0, 100, 0}, {0, 100, 0}, {0, 100, 0}}, "LL");
  ASSERT_EQ(coef_words(0, 2, "c1 1 +"), 0);
  ASSERT_EQ(coef_words(1, 2, "c0 1 +"), 0);
  make_var(0);
  make_var(1);
  ASSERT_EQ(ivf(0, "c1 1 +"), 0);
  ASSERT_EQ(ivf(1, "c0 1 +"), 0);
  slp_dc(p, SLPK_DEFAULTIV) = 6;
  slp_ic(p, SLPK_FINDIV) = 0;
  ASSERT_EQ(analyse(), 0);
  for (int c : {0, 1}) {
    EXPECT_EQ(column(c).value, 6.0) << c;
    EXPECT_FALSE(var(c).flags & SLPV_IV_COMPUTED) << c;
  }
}

TEST_F(ConstructStart, FlagOneLeavesTheValuesAlone) {
  make({{0, 2, 0}, {0, 10, 0}}, "L");
  ASSERT_EQ(coef(0, 1, "x1 ^ 2"), 0);
  // 9 lies above the upper bound of 2, so even a mere clamp would show.
  column(0).value = 9;
  ASSERT_EQ(slp_construct_analyse(p, 1), 0);
  EXPECT_EQ(column(0).value, 9.0);
}

/* x2 occurs as EXP(x2) under a product: the propagation would start it at
 * about 1.96; the automatic search leaves out problems whose variables
 * mostly have explicit initial values. */
TEST_F(ConstructStart, AutomaticSearchSkipsProblemsWithMostlyExplicitValues) {
  for (int explicit_count : {3, 5}) {
    SCOPED_TRACE(explicit_count);
    make({{0, 10, 0}, {1, 50, 0}, {0, 10, 0}, {0, 10, 0}, {0, 10, 0}, {0, 10, 0}}, "L");
    ASSERT_EQ(coef(0, 3, "x1 * EXP ( x2 ) + x3"), 0);
    int given[] = {0, 2, 3, 4, 5};
    // x2 is left out of the list. The columns without an explicit value still become variables, so
    // the share is taken over six variables in both rounds: 3 of 6 or 5 of 6.
    for (int i = 0; i < 5; ++i) {
      if (i < explicit_count) set_iv(given[i], 1);
      else make_var(given[i]);
    }
    slp_ia(p, SLPK_PRESOLVEELIMINATIONS) = 1;   /* no domain reduction first */
    ASSERT_EQ(analyse(), 0);
    /* 5 of 6 explicit: large; 3 of 6: searched */
    if (explicit_count == 5) {
      EXPECT_FALSE(var(1).flags & SLPV_IV_GIVEN);
    } else {
      EXPECT_TRUE(var(1).flags & SLPV_IV_GIVEN);
      EXPECT_NEAR(var(1).iv, std::log(50.0) / 2, 1e-12);
    }
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    p = nullptr;
    o = nullptr;
  }
}

}  // namespace
