/* test_term_tests.cpp: the termination tests of the main loop on a
 * scripted iteration log (objectives per iteration): OTOL, XTOL with its
 * count, VTOL, WTOL bookkeeping and the continuation check with the saved
 * solution restored through a stand-in, residual error costs, the
 * DELTA_Z reset and the iteration limit, each with its status word. */
#include "converge_test_util.h"

#include <cmath>

static std::vector<double> objs;  /* objective of record k at objs[k] */
static double scripted(TSLPprob, int k) { return k >= 1 && k < (int)objs.size() ? objs[(size_t)k] : 0; }
static int saves = 0, restores = 0, steps = 0;
static int save_standin(TSLPprob, double **, int **) { return ++saves, 0; }
static int restore_standin(TSLPprob, double **, int **) { return ++restores, 0; }
static int step_standin(TSLPprob) { return ++steps, 0; }

class TermTest : public ConvergeTest {
 protected:
  void SetUp() override {
    ConvergeTest::SetUp();
    make(1, 0, "", {});
    saved = term_route;
    term_route = {save_standin, restore_standin, step_standin};
    saves = restores = steps = 0;
    s.objective = scripted;
    slp_ic(p, CV_ALGORITHM) = 0;
    slp_ic(p, CV_CONVERGENCEOPS) = 0;
    slp_ia(p, CV_ECFCOUNT) = 0;
    slp_ia(p, CV_STATE) = 0;
  }
  void TearDown() override {
    term_route = saved;
    ConvergeTest::TearDown();
  }
  void counts(int U, int X, int K) {
    slp_ia(p, CV_UNCONVERGED) = U;
    slp_ia(p, CV_SBXCONVERGED) = X;
    slp_ia(p, CV_UCCONSTRAINEDCOUNT) = K;
  }
  void tol(int code, double v) { ASSERT_EQ(TSLPsetdblcontrol(p, code, v), 0); }
  term_routes saved;
  slp_term_state s;
};

TEST_F(TermTest, ObjectiveToleranceWithUnconvergedVariables) {
  objs = {0, 10, 10.0004, 10.0002};
  counts(2, 0, 0);
  slp_ic(p, CV_CONVERGENCEOPS) = 0x100;
  tol(CV_OTOL_A, 1e-3);
  tol(CV_OTOL_R, 0);
  s.k = 3;
  s.word = CV_W_VTOL;
  slp_ic(p, CV_OCOUNT) = 1;   /* a count of 1 never runs the test */
  EXPECT_EQ(slp_term_convergence(p, s), SLP_TERM_CONTINUE);
  slp_ic(p, CV_OCOUNT) = 3;
  EXPECT_EQ(slp_term_convergence(p, s), SLP_TERM_END);
  EXPECT_EQ(s.word, CV_W_OTOL);   /* exactly 0x1 */
  /* an unconverged variable in an active constraint, or a spread too
   * wide, keeps iterating */
  counts(2, 0, 1);
  EXPECT_EQ(slp_term_convergence(p, s), SLP_TERM_CONTINUE);
  counts(2, 0, 0);
  objs[2] = 10.002;
  EXPECT_EQ(slp_term_convergence(p, s), SLP_TERM_CONTINUE);
  /* the relative form: spread below mean x OTOL_R */
  tol(CV_OTOL_R, 1e-3 / 10.0);
  objs[2] = 10.0009;
  EXPECT_EQ(slp_term_convergence(p, s), SLP_TERM_END);
}

TEST_F(TermTest, ExtendedCriteriaWaitForTheXtolCount) {
  objs = {0, 20, 12, 10.0001, 10.0002, 10.0001};
  counts(0, 1, 0);
  slp_ic(p, CV_CONVERGENCEOPS) = 0x80;
  slp_ic(p, CV_XCOUNT) = 5;
  slp_ic(p, CV_XLIMIT) = 100;
  tol(CV_XTOL_A, 1e-3);
  tol(CV_XTOL_R, 0);
  for (int k = 3; k <= 4; ++k) {
    s.k = k;
    EXPECT_EQ(slp_term_convergence(p, s), SLP_TERM_CONTINUE) << k;
  }
  /* iteration 5: the window of five holds 20 and 12: too wide */
  s.k = 5;
  EXPECT_EQ(slp_term_convergence(p, s), SLP_TERM_CONTINUE);
  objs = {0, 10.0003, 10.0002, 10.0001, 10.0002, 10.0001};
  EXPECT_EQ(slp_term_convergence(p, s), SLP_TERM_END);
  EXPECT_EQ(s.word, CV_W_EXTENDED);
  /* past XLIMIT, or with XTOL off, the first such iteration ends, and the
   * word is left alone when no tolerance bit was set */
  slp_ic(p, CV_CONVERGENCEOPS) = 0;
  s.word = 0;
  s.k = 3;
  EXPECT_EQ(slp_term_convergence(p, s), SLP_TERM_END);
  EXPECT_EQ(s.word, 0u);
}

TEST_F(TermTest, VtolKeepsItsTwoBits) {
  objs = {0, 5, 5.00001, 5.00002};
  counts(4, 0, 0);
  slp_ic(p, CV_CONVERGENCEOPS) = 0x40;
  slp_ic(p, CV_VCOUNT) = 3;
  slp_ic(p, CV_VLIMIT) = 0;
  slp_ic(p, CV_SBSTART) = 0;
  slp_ic(p, CV_SLPLOG) = 1;
  tol(CV_VTOL_A, 1e-4);
  tol(CV_VTOL_R, 0);
  s.k = 3;
  s.delayed = 1;   /* update rows still delayed: no test */
  EXPECT_EQ(slp_term_vtol(p, s), SLP_TERM_CONTINUE);
  s.delayed = 0;
  EXPECT_EQ(slp_term_vtol(p, s), SLP_TERM_END);
  EXPECT_EQ(s.word, 0x4080u);
  EXPECT_EQ(s.print, 1);   /* the summary is printed */
}

TEST_F(TermTest, ResidualCostsAndTheDeltaZReset) {
  objs = {0, 1, 1};
  counts(0, 0, 0);
  s.k = 2;
  /* costs still growing by a factor above 1: never stops */
  s.growth = 2;
  s.lastfactor = 2;
  EXPECT_EQ(slp_term_convergence(p, s), SLP_TERM_CONTINUE);
  s.lastfactor = 1;
  EXPECT_EQ(slp_term_convergence(p, s), SLP_TERM_END);
  EXPECT_EQ(s.word, CV_W_RESIDUAL);
  /* ALGORITHM 0x1000 stops with residual costs at once */
  s = slp_term_state{};
  s.objective = scripted;
  s.k = 2;
  slp_ic(p, CV_ALGORITHM) = 0x1000;
  EXPECT_EQ(slp_term_convergence(p, s), SLP_TERM_END);
  EXPECT_EQ(s.word, CV_W_RESIDUAL);
  /* ALGORITHM 0x40: the first convergence only resets DELTA_Z */
  s.word = 0;
  slp_ic(p, CV_ALGORITHM) = 0x40;
  EXPECT_EQ(slp_term_convergence(p, s), SLP_TERM_CONTINUE);
  EXPECT_TRUE(slp_ia(p, CV_STATE) & 0x8);
  EXPECT_EQ(slp_term_convergence(p, s), SLP_TERM_END);
  EXPECT_EQ(s.word, 0u);
  /* violated error-cost functions with unconverged variables: go on */
  counts(1, 0, 0);
  slp_ia(p, CV_ECFCOUNT) = 2;
  EXPECT_EQ(slp_term_final(p, s, false), SLP_TERM_CONTINUE);
}

TEST_F(TermTest, IterationLimit) {
  s.limit = 1;
  s.k = 1;
  EXPECT_EQ(slp_term_iteration_limit(p, s, false), SLP_TERM_CONTINUE);  /* k > K before */
  EXPECT_EQ(slp_term_iteration_limit(p, s, true), SLP_TERM_END);        /* k = K after */
  EXPECT_EQ(s.word, CV_W_MAXITER);
  EXPECT_EQ(slp_ia(p, CV_STOPSTATUS), 4);
  /* with state bit 0x200 the saved state comes back and no bit is set */
  s = slp_term_state{};
  s.limit = 1;
  s.k = 2;
  slp_ia(p, CV_STOPSTATUS) = 0;
  slp_ia(p, CV_STATE) = 0x200;
  s.saved_state = 0x5;
  EXPECT_EQ(slp_term_iteration_limit(p, s, false), SLP_TERM_END);
  EXPECT_EQ(s.word, 0u);
  EXPECT_EQ(slp_ia(p, CV_STATE), 0x5);
  EXPECT_EQ(slp_ia(p, CV_STOPSTATUS), 0);
}

TEST_F(TermTest, WtolSavesImprovingPointsAndFlagsAStall) {
  counts(0, 1, 0);
  slp_ic(p, CV_CONVERGENCEOPS) = 0x200;
  slp_ic(p, CV_WCOUNT) = 2;
  tol(CV_WTOL_A, 1e-3);
  tol(CV_WTOL_R, 0);
  objs = {0, 9, 8, 7.9999};
  s.k = 2;
  EXPECT_EQ(slp_term_convergence(p, s), SLP_TERM_END);
  EXPECT_EQ(s.xiter, 2);
  EXPECT_EQ(s.xobj, 8);
  EXPECT_EQ(s.restore, 1);
  EXPECT_EQ(saves, 1);
  /* a slight improvement: x stays, the point is saved */
  s.k = 3;
  EXPECT_EQ(slp_term_convergence(p, s), SLP_TERM_END);
  EXPECT_EQ(s.xiter, 2);
  EXPECT_EQ(saves, 2);
  /* no improvement: WTOL satisfied, nothing saved, word becomes 0x2 */
  s.xobj = 7;
  s.word = 0;
  EXPECT_EQ(slp_term_convergence(p, s), SLP_TERM_END);
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(s.word, CV_W_EXTENDED);
}

TEST_F(TermTest, ContinuationCheckRestoresABetterEarlierSolution) {
  slp_ic(p, CV_WCOUNT) = 2;
  tol(CV_WTOL_A, 1e-3);
  tol(CV_WTOL_R, 0);
  s.restore = 1;
  s.xiter = 2;
  s.xobj = 5;
  s.k = 4;
  /* a significant improvement in the window: go on */
  objs = {0, 6, 5, 4, 5.1};
  EXPECT_EQ(slp_term_wtol_continuation(p, s), SLP_TERM_CONTINUE);
  /* slightly better now: message 12160, to the final decision */
  objs = {0, 6, 5, 5.0001, 4.9999};
  EXPECT_EQ(slp_term_wtol_continuation(p, s), SLP_TERM_NEXT);
  EXPECT_EQ(count("No significant improvement on previous solution converged on extended criteria"), 1);
  /* worse now: restore, rebuild, solve again */
  objs = {0, 6, 5, 5.0001, 5.2};
  slp_ia(p, 12045) = 1;
  EXPECT_EQ(slp_term_wtol_continuation(p, s), SLP_TERM_RESOLVE);
  EXPECT_EQ(count("Previous solution converged on extended criteria was better"), 1);
  EXPECT_EQ(count("Restoring previous solution"), 1);
  EXPECT_EQ(restores, 1);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(s.restore, 2);
  EXPECT_EQ(slp_ia(p, 12045), 0);
  /* once restored and solved: straight to steps 6 and 7 */
  EXPECT_EQ(slp_term_wtol_continuation(p, s), SLP_TERM_NEXT);
  /* the walk reaching x before WCOUNT values: go on */
  s = slp_term_state{};
  s.objective = scripted;
  s.restore = 1;
  s.xiter = 3;
  s.xobj = 5;
  s.k = 4;
  EXPECT_EQ(slp_term_wtol_continuation(p, s), SLP_TERM_CONTINUE);
}

TEST_F(TermTest, WithoutTheOwnersTheRestoreRefusesClearly) {
  term_route = saved;
  slp_ic(p, CV_WCOUNT) = 1;
  s.restore = 1;
  s.xiter = 1;
  s.xobj = 5;
  s.k = 2;
  objs = {0, 5, 6};
  int r = slp_term_wtol_continuation(p, s);
  /* the real routines may be linked in; otherwise a clear refusal */
  if (s.rc) {
    EXPECT_EQ(r, SLP_TERM_END);
    EXPECT_EQ(count("not yet available"), 1);
  }
}
