/* TSLPconstruct: presolve, solver choice, analyse phase and augment phase
 * in order. The augment phase is a test stand-in that records its calls
 * and, like the real one, calls the analyse phase again. */
#include "construct_fixture.h"

namespace {

struct augment_log {
  int calls = 0, flag = -1, analysed_before = 0, second_analyse = -1, result = 0;
} g_augment;

class ConstructEntry : public ConstructTest {
 protected:
  void SetUp() override;
  void TearDown() override {
    slp_construct_calls = saved;
    ConstructTest::TearDown();
  }
  slp_construct_ops saved{};
};

int augment(TSLPprob p, int flag) {
  ++g_augment.calls;
  g_augment.flag = flag;
  g_augment.analysed_before = (slp_ia(p, TSLP_STATE) & SLP_STATE_ANALYSED) != 0;
  g_augment.second_analyse = slp_construct_analyse(p, 0);
  return g_augment.result;
}

void ConstructEntry::SetUp() {
  ConstructTest::SetUp();
  g_augment = augment_log();
  saved = slp_construct_calls;
  slp_construct_calls.augment = augment;
}

TEST_F(ConstructEntry, ChoosesTheSlpMethodAndRunsBothPhases) {
  make({{0, 10, 0}, {1, 5, 0}}, "L");
  ASSERT_EQ(coef(0, 0, "x2 ^ 2"), 0);
  slp_ic(p, SLPK_FINDIV) = 0;
  slp_ia(p, TSLP_SOLVERSELECTED) = -1;   /* not chosen yet */
  ASSERT_EQ(slp_ic(p, TSLP_SOLVER), -1);
  EXPECT_EQ(TSLPconstruct(p), 0);
  EXPECT_EQ(said("Selecting SLP solver by implied use of the API"), 1);
  EXPECT_EQ(slp_ia(p, TSLP_SOLVERSELECTED), 0);
  EXPECT_EQ(g_augment.calls, 1);
  EXPECT_EQ(g_augment.flag, 0);
  EXPECT_EQ(g_augment.analysed_before, 1);
  EXPECT_EQ(g_augment.second_analyse, 0);
  /* the analyse phase ran with starting values: the SLP method's choices */
  EXPECT_EQ(slp_ia(p, SLPK_JACOBIAN_MODE), 2);
  EXPECT_EQ(column(1).value, 5.0);   /* the default 100 clamped */
  EXPECT_EQ(said("  Jacobian: symbolic differentiation"), 1);   /* once */
}

TEST_F(ConstructEntry, ExplicitSolverIsLeftAlone) {
  make({{0, 10, 0}, {0, 10, 0}}, "L");
  ASSERT_EQ(coef(0, 0, "x2 ^ 2"), 0);
  slp_ic(p, TSLP_SOLVER) = 0;
  slp_ia(p, TSLP_SOLVERSELECTED) = -1;
  EXPECT_EQ(TSLPconstruct(p), 0);
  EXPECT_EQ(said("Selecting SLP solver"), 0);
  EXPECT_EQ(slp_ia(p, TSLP_SOLVERSELECTED), -1);
}

TEST_F(ConstructEntry, NoCoefficientsNoImpliedChoice) {
  make({{0, 10, 0}}, "L");
  slp_ia(p, TSLP_SOLVERSELECTED) = -1;
  EXPECT_EQ(TSLPconstruct(p), 0);
  EXPECT_EQ(said("Selecting SLP solver"), 0);
  EXPECT_EQ(slp_ia(p, TSLP_SOLVERSELECTED), -1);
  EXPECT_EQ(g_augment.calls, 1);
}

TEST_F(ConstructEntry, FailuresStopTheSequence) {
  make_plain(2, "NL");
  ASSERT_EQ(slp_ensure_equals_column(p), 0);
  ASSERT_EQ(coef(0, slp_ia(p, TSLP_EQUALSCOLUMN) - 1, "x1 * x2"), 0);
  slp_ia(p, SLPK_NLOBJROW) = 1;   /* the analyse phase refuses */
  slp_ia(p, TSLP_SOLVERSELECTED) = -1;
  EXPECT_EQ(TSLPconstruct(p), SLP_ERR_CHECK);
  EXPECT_EQ(g_augment.calls, 0);
  EXPECT_EQ(slp_ia(p, TSLP_SOLVERSELECTED), 0);   /* chosen before */
}

/* An analysis that failed does not count as done: once the cause is
 * gone, the next construction analyses the problem (before, the mark set
 * on the failed exit made every later construction skip the analysis,
 * and unconstruct refuses a problem that was never augmented). */
TEST_F(ConstructEntry, AFailedAnalysisRunsAgainAtTheNextConstruction) {
  make_plain(2, "NL");
  ASSERT_EQ(slp_ensure_equals_column(p), 0);
  ASSERT_EQ(coef(0, slp_ia(p, TSLP_EQUALSCOLUMN) - 1, "x1 * x2"), 0);
  slp_ia(p, SLPK_NLOBJROW) = 1;   /* the analyse phase refuses */
  EXPECT_EQ(TSLPconstruct(p), SLP_ERR_CHECK);
  EXPECT_EQ(slp_ia(p, TSLP_STATE) & SLP_STATE_ANALYSED, 0);
  EXPECT_EQ(said("  Jacobian: "), 0);
  slp_ia(p, SLPK_NLOBJROW) = 0;
  EXPECT_EQ(TSLPconstruct(p), 0);
  EXPECT_EQ(g_augment.calls, 1);
  EXPECT_EQ(g_augment.analysed_before, 1);
  EXPECT_EQ(said("  Jacobian: "), 1);   /* the analysis reported its modes */
}

TEST_F(ConstructEntry, AugmentCodeIsReturned) {
  make({{0, 10, 0}, {0, 10, 0}}, "L");
  ASSERT_EQ(coef(0, 0, "x2 ^ 2"), 0);
  g_augment.result = 7;
  EXPECT_EQ(TSLPconstruct(p), 7);
}

TEST_F(ConstructEntry, BadHandlesAreRefused) {
  EXPECT_EQ(TSLPconstruct(nullptr), 32);
  EXPECT_EQ(g_augment.calls, 0);
}

}  // namespace
