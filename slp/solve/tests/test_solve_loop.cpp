/* The order of the main loop's calls (the line-search stand-in counts
 * TSLP_LSSTUCK up, as a line search that makes no progress does): the preparation before the first
 * iteration, the first pass that solves the construction's linearization
 * without line search, cascading or a new linearization, the later passes
 * that line-search and cascade the previous solution and then write the
 * next linearization; callback answers that end the solve; the
 * iteration limit and the summary-line cadence. */
#include "solve_fixture.h"

namespace {
int answer = 0, ncalls = 0, at = 0;
int stop_at(TSLPprob, void *) { return ++ncalls == at ? answer : 0; }
}  // namespace

TEST_F(SolveTest, PassesCallTheStagesInTheirOrder) {
  make_nlp();
  journal_stages();
  slp_ic(p, SV_ITERLIMIT) = 3;
  slp_ic(p, SV_CASCADE) = 1;
  slp_ic(p, SV_LSITERLIMIT) = 1;
  slp_ic(p, SV_LSSTART) = 1;
  slp_ic(p, TSLP_LOG) = 0;
  slp_ic(p, SV_SLPLOG) = 1;
  ASSERT_EQ(TSLPminim(p, "-"), 0);
  const char *prep = "quadratic classify presolve analyse grid banner construct cascadeorder costs header";
  const char *first = "penalty algorithm solve:l after";
  const char *later = "lspoint linesearch report3 cascade report2 penalty stepbounds evaluate5 "
                      "algorithm ecf solve:l after";
  std::string want = std::string(prep) + " " + first + " line1 " + later + " line2 " + later +
                     " end";
  EXPECT_EQ(calls(), want);
  EXPECT_EQ(slp_ia(p, SV_ITER), 3);
  EXPECT_EQ(slp_ia(p, SV_HAVESOLUTION), 1);
}

TEST_F(SolveTest, LineSearchStartsAtItsIterationAndStopsWhenStuck) {
  struct Case { int lsstart, zerolimit, stuck, searches; } cases[] = {
      {3, 0, 0, 2}, {1, 2, 0, 2}, {1, 0, 0, 3}, {5, 0, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lsstart * 100 + c.zerolimit * 10 + c.stuck);
    make_nlp();
    journal_stages();
    slp_ic(p, SV_ITERLIMIT) = 4;
    slp_ic(p, SV_LSITERLIMIT) = 1;
    slp_ic(p, SV_LSSTART) = c.lsstart;
    slp_ic(p, SV_LSZEROLIMIT) = c.zerolimit;
    ASSERT_EQ(TSLPminim(p, nullptr), 0);
    int n = 0;
    for (auto &s : solve_journal) n += s == "linesearch";
    EXPECT_EQ(n, c.searches);
    TearDown();
    SetUp();
  }
}

TEST_F(SolveTest, CallbackAnswersEndTheSolveWithTheUserBit) {
  struct Case { int slot; int at; const char *name; } cases[] = {
      {SV_CB_SLPSTART, 1, "slpstart"}, {SV_CB_ITERSTART, 1, "iterstart"},
      {SV_CB_ITEREND, 2, "iterend"}, {SV_CB_ITERSOL, 1, "itersol"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    make_nlp();
    journal_stages();
    slp_ic(p, SV_ITERLIMIT) = 5;
    answer = 7, ncalls = 0, at = c.at;
    p->cb[c.slot].fn = (void *)stop_at;
    ASSERT_EQ(TSLPminim(p, nullptr), 0);
    EXPECT_EQ(said("terminated following user return code 7"), 1);
    EXPECT_EQ(slp_ia(p, SV_STATUS) & 0x400, 0x400);
    EXPECT_EQ(calls().find("end ") == std::string::npos, true);
    if (c.slot == SV_CB_SLPSTART) { EXPECT_EQ(calls().find("solve:"), std::string::npos); }
    if (c.slot == SV_CB_ITERSTART) { EXPECT_EQ(calls().find("solve:"), std::string::npos); }
    if (c.slot == SV_CB_ITEREND) { EXPECT_EQ(slp_ia(p, SV_ITER), 2); }
    if (c.slot == SV_CB_ITEREND || c.slot == SV_CB_ITERSOL) { EXPECT_EQ(slp_ia(p, TSLP_STOPSTATUS), 9); }
    EXPECT_EQ(said("*** User termination ***"), c.slot == SV_CB_ITEREND || c.slot == SV_CB_ITERSOL);
    TearDown();
    SetUp();
  }
}

TEST_F(SolveTest, IterationLimitAndContinuation) {
  make_nlp();
  journal_stages();
  slp_ic(p, SV_ITERLIMIT) = 0;   /* one iteration when none ran yet */
  ASSERT_EQ(TSLPminim(p, nullptr), 0);
  EXPECT_EQ(slp_ia(p, SV_ITER), 1);
  solve_journal.clear();
  ASSERT_EQ(TSLPreminim(p, nullptr), 0);   /* the limit is reached: no pass */
  EXPECT_EQ(calls().find("solve:"), std::string::npos);
  EXPECT_NE(calls().find("end"), std::string::npos);
  EXPECT_EQ(slp_ic(p, TSLP_IFCONTINUE), 1);
  slp_ic(p, SV_ITERLIMIT) = 3;
  solve_journal.clear();
  ASSERT_EQ(TSLPreminim(p, nullptr), 0);   /* continues with iterations 2 and 3 */
  EXPECT_EQ(slp_ia(p, SV_ITER), 3);
  EXPECT_EQ(calls().find("construct"), std::string::npos);
  EXPECT_EQ(calls().find("presolve"), std::string::npos);
  EXPECT_NE(calls().find("cascade"), std::string::npos);   /* the previous solution is used */
}

TEST_F(SolveTest, SummaryLinesFollowTheirPeriod) {
  make_nlp();
  journal_stages();
  slp_ic(p, SV_ITERLIMIT) = 12;
  slp_ic(p, TSLP_LOG) = 0;
  slp_ic(p, SV_SLPLOG) = 5;
  ASSERT_EQ(TSLPminim(p, nullptr), 0);
  std::string lines;
  for (auto &s : solve_journal)
    if (s.compare(0, 4, "line") == 0) lines += s + " ";
  EXPECT_EQ(lines, "line1 line6 line11 ");
}
