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
    /* the states below are those of the problem as loaded: the presolve's
     * bound tightening would take x1, x2 to [0, 2] */
    slp_ic(p, 12344) = 0;   /* TSLP_PRESOLVE */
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

/* Everything converged but the point misses the relative validation
 * target: the tolerances in force are tightened tenfold and the
 * iterations resume, also when the controls are at their default (-1,
 * derived); the controls themselves keep that setting. */
TEST_F(SolveBest, MissedValidationTargetTightensTheTolerancesInForce) {
  prepare();
  slp_ic(p, 12377) = 0x800;   /* relative validation target only */
  slp_dc(p, 12209) = 1e-12;   /* TSLP_VALIDATIONTARGET_R */
  slp_dc(p, TSLP_ERRORCOSTS) = 0;
  slp_ia(p, 12003) = 0, slp_ia(p, 12004) = 0;   /* nothing unconverged */
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  for (int j = 1; j <= slp_ncols(p); ++j) c[j].value += 0.25;   /* off the rows */
  ASSERT_EQ(slp_dc(p, TSLP_CTOL), -1.0);
  double w0 = p->wtol[0], w1 = p->wtol[1], w2 = p->wtol[2];
  ASSERT_GT(w0, 1e-12);
  EXPECT_EQ(slp_best_post_termination(p, &L), SLP_STAGE_RESTART);
  EXPECT_GT(slp_dc(p, 12168), 1e-12);   /* the relative validation index */
  EXPECT_NEAR(p->wtol[0], w0 / 10, 1e-18);
  EXPECT_NEAR(p->wtol[1], w1 / 10, 1e-18);
  EXPECT_NEAR(p->wtol[2], w2 / 10, 1e-18);
  EXPECT_EQ(slp_dc(p, TSLP_CTOL), -1.0);
  EXPECT_TRUE(slp_loop_record(p, 6)->action & 0x400);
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

TEST_F(SolveBest, ErrorVectorsOfAnUnweightedRowArePriced) {
  /* the objective row has no error weight of its own (0 counts as 1): its
   * error vectors enter the penalty error row after the first linearization */
  prepare();
  int perow = slp_ia(p, 12011), e = 0;
  ASSERT_GT(perow, 0);
  slp_row *r = slp_items<slp_row>(p, A_ROWS);
  slp_xrow *x = slp_items<slp_xrow>(p, A_XROWS);
  for (int i = 1; i <= slp_nrows(p) && !e; ++i)
    if (r[i].xrow > 0 && x[r[i].xrow].pencol > 0) e = x[r[i].xrow].pencol;
  ASSERT_GT(e, 0);
  int start[2] = {0, 0}, idx[64], nz = 0;
  double val[64];
  ASSERT_EQ(TRNSgetrows(o, start, idx, val, 64, &nz, perow - 1, perow - 1), 0);
  int found = 0;
  for (int k = 0; k < nz; ++k) found += (idx[k] == e - 1 || idx[k] == e) && val[k] > 0;
  EXPECT_EQ(found, 2);
}

/* The last first-order check of the solve against the claim of
 * convergence: a KKT violation above a hundredth of max(1, |objective|)
 * marks the status word (the solve is not converged); a smaller one (the SLP method's usual
 * accuracy), no value (the check did not solve) or no check in this solve
 * leaves the ending alone. */
TEST_F(SolveBest, GrossFirstOrderViolationMarksTheSolveNotConverged) {
  struct { double index, obj; int checks; bool failed; } cases[] = {
      {8.59, 36.44, 6, true},     /* stalled in a curved valley */
      {0.5, 40, 1, true},         {0.3, 40, 1, false},
      {0.0897, 680.63, 6, false}, /* a genuine optimum, target missed */
      {5.9e-4, 0, 4, false},      {0.02, 0, 2, true},
      {-1, 36.44, 6, false},      {8.59, 36.44, 0, false},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.index * 1000 + c.obj);
    prepare();
    p->da[12718 - SLP_DA0] = c.index;   /* TSLP_VALIDATIONINDEX_K */
    slp_dc(p, TSLP_OBJVAL) = c.obj;
    slp_ia(p, SV_VTARGET_K) = c.checks;
    EXPECT_EQ(slp_best_post_termination(p, &L), SLP_STAGE_GO);
    EXPECT_EQ((L.status & 0x2000000) != 0, c.failed);
    TearDown();
    SetUp();
    L = slp_loop{};
  }
}
