/* The entry points: the sense each one sets, the flags the main loop
 * receives ("g" without integer entities becomes "l", empty and null
 * flags give "l"), the refusals with 32 before any solve, a linear problem
 * the optimizer reports convex solved by the direct path (against the
 * optimum worked by hand: min -x1 - 2 x2, x1 + x2 <= 2 gives -4), the
 * closing lines, and the basis fetch. */
#include "solve_fixture.h"

#include <cmath>

TEST_F(SolveTest, EachEntrySetsItsSense) {
  struct Case { int (*entry)(TSLPprob, const char *); double stored, want; } cases[] = {
      {TSLPminim, -1, 1}, {TSLPmaxim, 1, -1}, {TSLPopt, 0, -1}, {TSLPopt, 3, 1}, {TSLPopt, -2, -1},
      {TSLPopt, NAN, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    make_nlp();
    journal_stages();
    slp_dc(p, TSLP_OBJSENSE) = c.stored;
    ASSERT_EQ(c.entry(p, nullptr), 0);
    EXPECT_EQ(slp_dc(p, TSLP_OBJSENSE), c.want);
    double sense = 0;
    ASSERT_EQ(TRNSgetdblattrib(o, 2008, &sense), 0);
    EXPECT_EQ(sense, c.want);
    TearDown();
    SetUp();
  }
}

TEST_F(SolveTest, FlagsReachTheLoopRewritten) {
  struct Case { const char *flags, *solve; } cases[] = {
      {nullptr, "solve:l"}, {"", "solve:l"}, {"g", "solve:l"}, {"dg", "solve:ld"}, {"-b", "solve:lb"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags ? c.flags : "null");
    make_nlp();
    journal_stages();
    slp_ia(p, TSLP_STATE) |= (int)0x80000000u;
    ASSERT_EQ(TSLPminim(p, c.flags), 0);
    EXPECT_NE(calls().find(c.solve), std::string::npos) << calls();
    EXPECT_EQ(calls().find("global"), std::string::npos);
    EXPECT_EQ(slp_ia(p, TSLP_STATE) & (int)0x80000000u, 0);   /* no entities: request dropped */
    EXPECT_EQ(said("*** Search completed ***"), 1);
    TearDown();
    SetUp();
  }
}

TEST_F(SolveTest, UnsupportedRequestsAreRefusedBeforeAnySolve) {
  make_nlp();
  journal_stages();
  slp_ic(p, TSLP_SOLVER) = 1;
  slp_ia(p, TSLP_SOLVERSELECTED) = 1;
  slp_ia(p, SV_INTEGERDELTAS) = 1;
  EXPECT_EQ(TSLPminim(p, nullptr), 32);
  EXPECT_EQ(said("Integer delta and semicontinuous delta variables are not supported through Knitro"), 1);
  EXPECT_EQ(calls().find("solve"), std::string::npos);
  EXPECT_EQ(said("*** Search completed ***"), 0);
  EXPECT_EQ(TSLPminim(nullptr, nullptr), 32);
  EXPECT_EQ(TSLPiter(nullptr, 0), 8);
}

/* Rows the optimizer holds for its own search: delayed rows are refused
 * with 32 before any solve, model cuts are named and the solve goes on. */
TEST_F(SolveTest, DelayedRowsAreRefusedAndModelCutsIgnored) {
  struct Case { int (*load)(TRNSprob, int, const int *); int rc; const char *said; } cases[] = {
      {TRNSloaddelayedrows, 32, "ERROR: Delayed rows are not supported in SLP in MIP"},
      {TRNSloadmodelcuts, 0, "WARNING: Model cuts are ignored in SLP in MIP"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.said);
    make_nlp();
    journal_stages();
    const int row = 0;
    ASSERT_EQ(c.load(o, 1, &row), 0);
    int before = slp_ia(p, TSLP_ERRORTRAP);
    EXPECT_EQ(TSLPminim(p, nullptr), c.rc);
    EXPECT_EQ(said(c.said), 1);
    EXPECT_EQ(calls().find("solve") != std::string::npos, c.rc == 0) << calls();
    EXPECT_EQ(slp_ia(p, TSLP_ERRORTRAP), before);   /* the counts were read, not failed */
    TearDown();
    SetUp();
  }
}

TEST_F(SolveTest, ConvexLinearProblemTakesTheDirectPath) {
  make_lp();
  journal_stages();
  ASSERT_EQ(TRNSsetintcontrol(o, 8251, 1), 0);
  ASSERT_EQ(TSLPminim(p, nullptr), 0);
  EXPECT_EQ(slp_ia(p, SV_CONVEX), 1);
  EXPECT_EQ(slp_ia(p, TSLP_SOLVERSELECTED), 2);
  EXPECT_EQ(slp_ia(p, SV_PROBLEMCLASS), 1);
  EXPECT_EQ(calls().find("solve:"), std::string::npos);   /* no SLP iteration */
  double obj = 0;
  ASSERT_EQ(TRNSgetdblattrib(o, 2001, &obj), 0);
  EXPECT_NEAR(obj, -4, 1e-9);
  int v = -1;
  ASSERT_EQ(TRNSgetintcontrol(o, 8251, &v), 0);
  EXPECT_EQ(v, 1);   /* put back after the direct solve */
  ASSERT_EQ(TRNSgetintcontrol(o, 8052, &v), 0);
  EXPECT_EQ(v, 0);   /* the loop's controls are restored */
  EXPECT_EQ(slp_ia(p, TSLP_NLPSTATUS), 1);
}

TEST_F(SolveTest, BasisIsFetchedOnlyWhenUsable) {
  make_lp();
  int rstat[2] = {-9, -9}, cstat[3] = {-9, -9, -9}, have = 5;
  EXPECT_EQ(slp_get_basis(p, o, rstat, cstat, &have), 0);
  EXPECT_EQ(have, 0);
  EXPECT_EQ(rstat[1], -9);
  EXPECT_EQ(cstat[1], -9);
  ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
  EXPECT_EQ(slp_get_basis(p, o, rstat, cstat, &have), 0);
  EXPECT_EQ(have, 1);
  EXPECT_EQ(rstat[0], -9);   /* the arrays are filled from entry 1 */
  EXPECT_EQ(cstat[2], 1);    /* x2 is basic at the optimum (0, 2) */
  EXPECT_EQ(slp_get_basis(p, o, rstat, cstat, nullptr), 0);
}
