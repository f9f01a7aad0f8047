/* The post-termination processing on prepared loop states: clamping of
 * variables converged on extended criteria, the no-resume mark, the
 * best-merit report and the status word's completion. The fixture's NLP
 * is augmented by the construction so that its variables have deltas. */
#include "solve_fixture.h"

namespace {

class SolveBest : public SolveTest {
 protected:
  slp_loop L;
  void prepare() {
    make_nlp();
    ASSERT_EQ(TSLPconstruct(p), 0);
    ASSERT_EQ(slp_grow_to(p, SV_D_ITERLOG, 11), 0);
    p->dims[SV_D_ITERLOG].used = 6;
    for (int k = 1; k <= 6; ++k) slp_loop_record(p, k)->lpstatus = 1;
    L.k = 6;
    L.K = 100;
    slp_ia(p, SV_ITER) = 6;
    slp_ic(p, 12377) = 0;   /* no validation targets */
  }
  slp_var *var(int col0) {
    slp_var *v = slp_items<slp_var>(p, A_VARS);
    for (unsigned i = 1; i <= p->dims[D_VARS].used; ++i)
      if (v[i].col == col0 + 1) return &v[i];
    return nullptr;
  }
  /* x1 pressed against an active step bound of 2, converged on a matrix
   * criterion; x2 with an infinite step bound, converged the same way */
  void extended_converged() {
    slp_var *a = var(0), *b = var(1);
    ASSERT_TRUE(a && b && a->deltacol > 0 && b->deltacol > 0);
    slp_col *c = slp_items<slp_col>(p, A_COLS);
    a->csb = 2, a->flags |= 0x20000, a->converged = 4, c[a->deltacol].value = 1.995;
    b->csb = 1e20, b->flags |= 0x20000, b->converged = 5, c[b->deltacol].value = 7;
  }
};

}  // namespace

TEST_F(SolveBest, ClampingShrinksStepBoundsAndResumes) {
  prepare();
  extended_converged();
  slp_ic(p, SV_ALGORITHM) |= 0x10000;   /* every variable is a candidate */
  slp_dc(p, 12188) = 0.5;   /* TSLP_CLAMPSHRINK */
  slp_ic(p, TSLP_LOG) = 1;
  EXPECT_EQ(slp_best_post_termination(p, &L), SLP_STAGE_RESTART);
  EXPECT_EQ(var(0)->csb, 1.0);
  EXPECT_EQ(var(1)->csb, 1e20);   /* counted, not changed */
  EXPECT_EQ(said("Clamping 2 variables converged in extended cryteria"), 1);
  EXPECT_TRUE(L.status & 0x1000000);
  EXPECT_TRUE(slp_loop_record(p, 6)->action & 0x100);
}

TEST_F(SolveBest, OnlyVariablesAgainstTheirStepBoundAreCandidates) {
  prepare();
  extended_converged();
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  c[var(0)->deltacol].value = 0.5;   /* well inside its step bound */
  var(1)->flags &= ~0x20000;
  slp_ic(p, SV_ALGORITHM) |= 0x8000;
  EXPECT_EQ(slp_best_post_termination(p, &L), SLP_STAGE_GO);
  EXPECT_EQ(var(0)->csb, 2.0);
}

TEST_F(SolveBest, StoppedByTheLimitIsNeverResumed) {
  prepare();
  extended_converged();
  slp_ic(p, SV_ALGORITHM) |= 0x10000;
  L.no_resume = true;
  EXPECT_EQ(slp_best_post_termination(p, &L), SLP_STAGE_GO);
  EXPECT_EQ(var(0)->csb, 2.0);
  EXPECT_FALSE(L.status & 0x1000000);
}

TEST_F(SolveBest, BestMeritReportAndStatusCompletion) {
  struct { int best; const char *line; unsigned bit; } cases[] = {
      {4, "Best merit function achieved at iteration 4", 0x800000},
      {6, "Merit function accepted final solution", 0},
  };
  for (auto &t : cases) {
    prepare();
    slp_ia(p, SV_KEEPBESTITER) = t.best;
    slp_ia(p, 12021) = 0;   /* no unconverged variables in active constraints */
    slp_loop_record(p, 2)->action |= 0x1;   /* polished */
    slp_loop_record(p, 3)->action |= 0x4;   /* rows enforced */
    EXPECT_EQ(slp_best_post_termination(p, &L), SLP_STAGE_GO);
    EXPECT_EQ(said(t.line), 1) << t.line;
    EXPECT_EQ(L.status & 0x800000, t.bit);
    EXPECT_EQ(L.status & (0x1000 | 0x80000 | 0x200000), 0x1000u | 0x80000u | 0x200000u);
    EXPECT_FALSE(L.status & 0x100000);
    TearDown();
    SetUp();
    L = slp_loop{};
  }
}

TEST_F(SolveBest, KeptBestFollowsTheMeritTest) {
  prepare();
  slp_ic(p, 12387) = 1;   /* TSLP_FILTER */
  slp_ia(p, SV_HAVESOLUTION) = 1;
  L.k = 1;
  /* the optimizer holds no solution of this problem yet: nothing kept */
  ASSERT_EQ(slp_best_in_iteration(p, &L), SLP_STAGE_GO);
  EXPECT_EQ(slp_ia(p, SV_KEEPBESTITER), 0);
  slp_solve_da(p, TSLP_CURRENTERRORCOST) = 100;
  ASSERT_EQ(slp_penalty_write_costs(p, L.pen, 1), 0);
  ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
  /* with a solution the first point is kept whatever its merit */
  ASSERT_EQ(slp_best_in_iteration(p, &L), SLP_STAGE_GO);
  EXPECT_EQ(slp_ia(p, SV_KEEPBESTITER), 1);
  EXPECT_GE(slp_loop_record(p, 1)->numinf, 0);
}
