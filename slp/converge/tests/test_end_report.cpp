/* test_end_report.cpp: the final report's exact lines for status words
 * and the NLP status derived from the SLP status word or from the
 * optimizer's statuses (a real solve for the optimizer-alone cases), and
 * the two exports. */
#include "converge_test_util.h"

// Feeds hand-made status words to slp_final_report and compares the captured messages line by
// line, then checks how a status word or the optimizer's own status becomes the NLP status. The
// fixture selects solver 1, and report() empties the captured messages before each call, so a
// later count() sees the latest report alone. The report takes its word as an argument, whereas
// the NLP status is derived from the CV_STATUS attribute, which a test must write first. The last
// test runs slp_end_iterations, which joins both with the postsolve and the user's end callback.
class EndTest : public ConvergeTest {
 protected:
  void SetUp() override {
    ConvergeTest::SetUp();
    make(1, 0, "", {});
    slp_ia(p, CV_SOLVERSELECTED) = 1;   /* no time line unless asked */
  }
  std::vector<std::string> report(uint32_t w) {
    msgs.clear();
    slp_final_report(p, w);
    return lines();
  }
};

TEST_F(EndTest, ReportLinesForStatusWords) {
  slp_ia(p, CV_UNCONVERGED) = 3;
  EXPECT_EQ(report(CV_W_MAXITER),
            (std::vector<std::string>{"Problem not solved by Tarnel-NLP Knitro",
                                      "Tarnel-SLP stopped at max iterations. 3 unconverged items"}));
  // Attributes keep their values from one report to the next, so the 3 set above has to be cleared
  // before a converged ending is checked.
  slp_ia(p, CV_UNCONVERGED) = 0;
  EXPECT_EQ(report(CV_W_OTOL | CV_W_NOUCACTIVE),
            (std::vector<std::string>{
                "Problem solved using Tarnel-NLP Knitro",
                "Converged on objective function with no unconverged values in active constraints",
                "No unconverged values in active constraints"}));
  // The word chooses the lines, but their numbers come from attributes: 2 here prints "2
  // unconverged items" and the 1 below prints "1 step-bounded items".
  slp_ia(p, CV_UNCONVERGED) = 2;
  slp_ia(p, CV_SBXCONVERGED) = 1;
  slp_ia(p, CV_UCCONSTRAINEDCOUNT) = 2;
  slp_ic(p, CV_ALGORITHM) = 0x80;
  slp_dc(p, CV_ERRORCOSTS) = 1;
  // The order of the expected lines is the report's own, since combining bits with | carries no
  // order.
  EXPECT_EQ(report(CV_W_CONSISTENT | CV_W_VTOL | CV_W_RESIDUAL | CV_W_ERRORTOL | CV_W_ENFORCED |
                   CV_W_POLISHED),
            (std::vector<std::string>{
                "Problem solved using Tarnel-NLP Knitro",
                "Tarnel-SLP stopped on consistent objective function. 2 unconverged items",
                "  1 step-bounded items converged on extended criteria only",
                "  VTOL is satisfied - range of objective change is small  ",
                "  Stopped with residual error costs",
                "  ERRORTOL satisfied - penalties not increased further",
                "At least 2 variables linked to active constraints",
                "  There were iterations where the solution had to be polished",
                "  ! There were iterations where rows were enforced"}));
  // A negative limit is reported by its size: -30 prints as 30 secs.
  slp_ic(p, CV_MAXTIME) = -30;
  ASSERT_GE(report(CV_W_TIME | CV_W_INFEASIBLE).size(), 2u);
  EXPECT_EQ(report(CV_W_TIME)[1], "SLP time limit of 30 secs reached");
  // With both bits set, the limit message takes index 1, ahead of the plain infeasible message
  // expected for CV_W_INFEASIBLE alone.
  EXPECT_EQ(report(CV_W_INFEASLIMIT | CV_W_INFEASIBLE)[1],
            "Terminated due to too many infeasible linearizations");
  EXPECT_EQ(report(CV_W_INFEASIBLE)[1], "LP solution is infeasible");
  EXPECT_EQ(report(CV_W_UNFINISHED)[1],
            "Tarnel-SLP terminated after maximum number of unfinished optimizations");
  /* converged by the tests, but the point failed its first-order check */
  p->da[12718 - SLP_DA0] = 8.59;   /* TSLP_VALIDATIONINDEX_K */
  // The first-order failure replaces the other endings: the list has just two lines although two
  // convergence bits are set too and the counts above are still in force.
  EXPECT_EQ(report(CV_W_FIRSTORDER | CV_W_NOUCACTIVE | CV_W_ERRORTOL),
            (std::vector<std::string>{
                "Problem not solved by Tarnel-NLP Knitro",
                "First order optimality not reached, KKT validation index     8.590000"}));
}

/* The solver line says solved only for an end that leaves a solution: the
 * ends whose NLP status is 6 (see NlpStatusFromTheSlpStatusWord) say not
 * solved, whatever the solver. */
TEST_F(EndTest, SolverLineSaysSolvedOnlyForASolution) {
  // CV_W_INFEASIBLE counts as solved here because its NLP status is 3, not 6. CV_W_FIRSTORDER
  // turns a word into not solved even beside CV_W_OTOL and CV_W_EXTENDED.
  const struct { uint32_t w; bool solved; } cases[] = {
      {CV_W_OTOL | CV_W_NOUCACTIVE, true},  {CV_W_EXTENDED, true},
      {CV_W_CONSISTENT, true},              {CV_W_INFEASIBLE, true},
      {CV_W_MAXITER, false},                {CV_W_TIME, false},
      {CV_W_USER, false},                   {CV_W_UNFINISHED, false},
      {CV_W_FIRSTORDER | CV_W_NOUCACTIVE, false},
      {CV_W_FIRSTORDER | CV_W_OTOL | CV_W_EXTENDED, false},
  };
  const struct { int solver; const char *name; } solvers[] = {
      {0, "Tarnel-NLP SLP"}, {1, "Tarnel-NLP Knitro"}, {2, "Tarnel-Optimizer"}};
  for (auto &s : solvers)
    for (auto &k : cases) {
      slp_ia(p, CV_SOLVERSELECTED) = s.solver;
      auto l = report(k.w);
      ASSERT_FALSE(l.empty());
      EXPECT_EQ(l[0], std::string(k.solved ? "Problem solved using " : "Problem not solved by ") + s.name)
          << std::hex << k.w << " solver " << s.solver;
      // "Problem not solved" does not contain the searched text, so 0 also proves that no later
      // line claims success.
      EXPECT_EQ(count("Problem solved"), k.solved ? 1 : 0) << std::hex << k.w;
    }
}

TEST_F(EndTest, TimeLineOnlyForTheSlpSolver) {
  EXPECT_EQ(count("Total SLP time"), 0);
  report(0);
  EXPECT_EQ(count("Total SLP time"), 0);
  slp_ia(p, CV_SOLVERSELECTED) = 0;
  auto l = report(0);
  EXPECT_EQ(l[0], "Problem solved using Tarnel-NLP SLP");
  // The times differ from run to run, so the fixed start of the line is matched and not its
  // figures.
  EXPECT_EQ(count("Total SLP time / iteration / LP time: "), 1);
  slp_ia(p, CV_SOLVERSELECTED) = 2;
  EXPECT_EQ(report(0)[0], "Problem solved using Tarnel-Optimizer");
  EXPECT_EQ(count("Total SLP time"), 0);
}

TEST_F(EndTest, NlpStatusFromTheSlpStatusWord) {
  // Solver 0 derives the status from the word; 2 would ask the optimizer and 1 would leave the
  // status alone.
  slp_ia(p, CV_SOLVERSELECTED) = 0;
  const struct { uint32_t w; int expect; } cases[] = {
      {CV_W_MAXITER, 6},        {CV_W_OTOL | CV_W_NOUCACTIVE, 1}, {CV_W_TIME, 6},
      {CV_W_USER, 6},           {CV_W_EXTENDED, 1},                {CV_W_INFEASLIMIT, 3},
      {CV_W_INFEASIBLE, 3},     {CV_W_NOINTEGER, 3},               {CV_W_UNFINISHED, 6},
      {CV_W_FIRSTORDER | CV_W_NOUCACTIVE, 6},
  };
  for (auto &k : cases) {
    slp_ia(p, CV_STATUS) = (int)k.w;
    ASSERT_EQ(TSLPsetnlpstatus(p), 0);
    // No case expects 0, so a read that leaves v untouched fails the comparison.
    int v = 0;
    TSLPgetintattrib(p, TSLP_NLPSTATUS, &v);
    EXPECT_EQ(v, k.expect) << std::hex << k.w;
  }
}

/* An LP solved by the optimizer: unbounded min -x with x >= 0, then
 * bounded. */
TEST_F(EndTest, NlpStatusFromTheOptimizerAlone) {
  // Minimizing -x with no upper limit on x lets the objective fall forever, which gives the LP
  // status 5 asserted below.
  ASSERT_EQ(TRNSchgobj(o, 1, (const int[]){0}, (const double[]){-1}), 0);
  ASSERT_EQ(TRNSchgbounds(o, 1, (const int[]){0}, "L", (const double[]){0}), 0);
  ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
  int l = 0;
  TRNSgetintattrib(o, 1010, &l);
  ASSERT_EQ(l, 5);
  /* the SLP solver's unbounded last LP: 0x400000 gives 5 */
  slp_ia(p, CV_SOLVERSELECTED) = 0;
  // The same word gives 3 in the table test above; the unbounded LP just solved turns it into 5.
  slp_ia(p, CV_STATUS) = (int)CV_W_INFEASLIMIT;
  ASSERT_EQ(slp_set_nlp_status(p), 0);
  EXPECT_EQ(slp_ia(p, CV_NLPSTATUS), 5);
  /* unfinished with an unbounded LP: 5 and the infeasible bit */
  slp_ia(p, CV_STATUS) = (int)CV_W_UNFINISHED;
  ASSERT_EQ(slp_set_nlp_status(p), 0);
  EXPECT_EQ(slp_ia(p, CV_NLPSTATUS), 5);
  EXPECT_TRUE(slp_ia(p, CV_STATUS) & CV_W_INFEASIBLE);
  /* the optimizer alone */
  slp_ia(p, CV_SOLVERSELECTED) = 2;
  // Cleared so that the infeasible bit found afterwards must come from this call and not from the
  // previous case.
  slp_ia(p, CV_STATUS) = 0;
  ASSERT_EQ(slp_set_nlp_status(p), 0);
  EXPECT_EQ(slp_ia(p, CV_NLPSTATUS), 5);
  EXPECT_TRUE(slp_ia(p, CV_STATUS) & CV_W_INFEASIBLE);
  // With 0 <= x <= 4 the minimum of -x is -4 at x = 4, the value expected in CV_OBJVAL.
  ASSERT_EQ(TRNSchgbounds(o, 1, (const int[]){0}, "U", (const double[]){4}), 0);
  ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
  slp_ia(p, CV_STATUS) = 0;
  ASSERT_EQ(TSLPsetstatusfromTRNS(p), 0);
  EXPECT_EQ(slp_ia(p, CV_NLPSTATUS), 2);
  EXPECT_DOUBLE_EQ(slp_dc(p, CV_OBJVAL), -4);
  /* the external nonlinear solver: nothing changes */
  slp_ia(p, CV_SOLVERSELECTED) = 1;
  // The optimizer still holds the optimum that gave 2 above, so a surviving 6 shows that it was
  // not consulted.
  slp_ia(p, CV_NLPSTATUS) = 6;
  ASSERT_EQ(slp_set_nlp_status(p), 0);
  EXPECT_EQ(slp_ia(p, CV_NLPSTATUS), 6);
}

static int slpend_answer = 0, postsolves = 0;
static int slpend(TSLPprob, void *) { return slpend_answer; }
static int postsolve_standin(TSLPprob) { return ++postsolves, 0; }

TEST_F(EndTest, EndingWritesTheStatusWordAndTheNlpStatus) {
  // end_route is shared by the whole program, so it is copied here and put back at the end for
  // later tests.
  end_routes kept = end_route;
  end_route.postsolve = postsolve_standin;
  slp_ia(p, CV_SOLVERSELECTED) = 0;
  slp_ia(p, CV_ITER) = 4;
  slp_ia(p, CV_UNCONVERGED) = 0;
  ASSERT_EQ(TSLPsetintcontrol(p, CV_LOG, 1), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, CV_POSTSOLVE, 1), 0);
  slp_end_state e;
  e.k = 4;
  e.print = 1;
  e.word = CV_W_OTOL | CV_W_NOUCACTIVE;
  e.iterstart = slp_now();
  EXPECT_EQ(slp_end_iterations(p, e), 0);
  auto l = lines();
  /* the summary first: its header (no records were written) */
  ASSERT_GE(l.size(), 6u);
  EXPECT_EQ(l[0], "");
  // 65 dashes and the line break make the 66 characters compared.
  EXPECT_EQ(l[1].substr(0, 66), std::string(65, '-') + "\n");
  EXPECT_EQ(l[2].substr(0, 10), " It LP  Ne");
  EXPECT_EQ(l[3], "");
  EXPECT_EQ(l[4], "Tarnel-SLP stopped after 4 iterations. 0 unconverged items");
  EXPECT_EQ(l[5], "Problem solved using Tarnel-NLP SLP");
  EXPECT_EQ(slp_ia(p, CV_STATUS), (int)(CV_W_OTOL | CV_W_NOUCACTIVE));
  EXPECT_EQ(slp_ia(p, CV_NLPSTATUS), 1);
  EXPECT_EQ(postsolves, 1);
  /* an interrupt: bit 0x400, stop status 9, NLP status 6, no postsolve;
   * a nonzero slpend answer makes the code 32 */
  slp_ia(p, CV_INTERRUPT) = 1;
  ASSERT_EQ(TSLPsetcbslpend(p, slpend, nullptr), 0);
  slpend_answer = 7;
  msgs.clear();
  // The callback's 7 appears in the message only; the returned code is 32.
  EXPECT_EQ(slp_end_iterations(p, e), 32);
  EXPECT_EQ(count("terminated following user return code 7"), 1);
  EXPECT_TRUE(slp_ia(p, CV_STATUS) & CV_W_USER);
  EXPECT_EQ(slp_ia(p, CV_STOPSTATUS), 9);
  EXPECT_EQ(slp_ia(p, CV_NLPSTATUS), 6);
  // CV_POSTSOLVE is still 1, so the unchanged count shows that this ending skipped the postsolve.
  EXPECT_EQ(postsolves, 1);
  end_route = kept;
}
