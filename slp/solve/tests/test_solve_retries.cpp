/* The retry loop and the termination paths of the whole solve, on the
 * small NLP of the fixture with every stage on its owner's routine and the
 * linear solves scripted through the lpsolve folder's optimizer table: a
 * script answers the LP status of chosen iterations and records the flags
 * and the presolve control of every solve. */
#include "solve_fixture.h"

#include "trns_tree.h"

#include <map>

namespace {

struct script {
  std::map<int, int> status;          /* iteration -> LP status answered */
  int every = 0;                      /* status answered in every iteration (0: real) */
  std::vector<std::string> flags;     /* per solve: "k:flags:presolve" */
  TSLPprob p = nullptr;
} S;

int iteration() { return S.p ? slp_ia(S.p, SV_ITER) : 0; }

int scripted_status() {
  auto it = S.status.find(iteration());
  return it != S.status.end() ? it->second : S.every;
}

int lpoptimize(TRNSprob o, const char *f) {
  int pre = 0;
  TRNSgetintcontrol(o, 8011, &pre);
  S.flags.push_back(std::to_string(iteration()) + ":" + f + ":" + std::to_string(pre));
  return TRNSlpoptimize(o, f);
}

int getintattrib(TRNSprob o, int id, int *v) {
  int rc = TRNSgetintattrib(o, id, v);
  if (id == 1010 && scripted_status()) *v = scripted_status();
  return rc;
}

class SolveRetries : public SolveTest {
 protected:
  void SetUp() override {
    SolveTest::SetUp();
    S = script{};
    slp_lpsolve_optimizer.lpoptimize = lpoptimize;
    slp_lpsolve_optimizer.getintattrib = getintattrib;
  }
  void TearDown() override {
    slp_lpsolve_optimizer = slp_lpsolve_real_optimizer();
    SolveTest::TearDown();
  }
  void nlp() {
    make_nlp();
    S.p = p;
  }
  std::vector<std::string> solves_of(int k) const {
    std::vector<std::string> r;
    std::string head = std::to_string(k) + ":";
    for (auto &f : S.flags)
      if (f.compare(0, head.size(), head) == 0) r.push_back(f.substr(head.size()));
    return r;
  }
  slp_iterlog_entry &rec(int k) { return slp_items<slp_iterlog_entry>(p, A_ITERLOG)[k]; }
};

int answer7(TSLPprob, void *) { return 7; }

}  // namespace

TEST_F(SolveRetries, InfeasibleLpIsSolvedFourTimesThenMarked) {
  nlp();
  ASSERT_EQ(TRNSsetintcontrol(o, 8011, 1), 0);
  ASSERT_EQ(TRNSsetintcontrol(o, 8023, 2), 0);
  S.status[2] = 2;
  slp_ic(p, SV_ITERLIMIT) = 2;
  ASSERT_EQ(TSLPminim(p, "d"), 0);
  /* the caller's letters, twice "p", then "p" without presolve */
  EXPECT_EQ(solves_of(2), (std::vector<std::string>{"ld:1", "lp:1", "lp:1", "lp:0"}));
  EXPECT_TRUE(rec(2).action & 0x80);
  EXPECT_EQ(rec(2).lpstatus, 2);
  EXPECT_TRUE(slp_ia(p, SV_STATUS) & 0x4);
  int pre = 0;
  TRNSgetintcontrol(o, 8011, &pre);
  EXPECT_EQ(pre, 1);   /* the saved control is back after the solve */
}

TEST_F(SolveRetries, WithoutPresolveTheInfeasibleLpIsSolvedTwice) {
  nlp();
  ASSERT_EQ(TRNSsetintcontrol(o, 8011, 0), 0);
  ASSERT_EQ(TRNSsetintcontrol(o, 8023, 2), 0);
  S.status[2] = 2;
  slp_ic(p, SV_ITERLIMIT) = 2;
  ASSERT_EQ(TSLPminim(p, "d"), 0);
  EXPECT_EQ(solves_of(2), (std::vector<std::string>{"ld:0", "lp:0"}));
}

TEST_F(SolveRetries, AlgorithmChoiceStringPicksLettersPerIteration) {
  nlp();
  ASSERT_EQ(TSLPsetstrcontrol(p, 12473, "b.p"), 0);
  slp_ic(p, SV_ITERLIMIT) = 4;
  ASSERT_EQ(TSLPminim(p, "d"), 0);
  ASSERT_GE(S.flags.size(), 4u);
  EXPECT_EQ(solves_of(1).front(), "lb:1");
  EXPECT_EQ(solves_of(2).front(), "ld:1");
  EXPECT_EQ(solves_of(3).front(), "lp:1");
  EXPECT_EQ(solves_of(4).front(), "ld:1");
}

TEST_F(SolveRetries, UnfinishedLimitEndsTheSolveWithoutTheReport) {
  nlp();
  S.every = 4;
  slp_ic(p, 12376) = 1;   /* TSLP_UNFINISHEDLIMIT */
  ASSERT_EQ(TSLPminim(p, nullptr), 0);
  EXPECT_TRUE(slp_ia(p, SV_STATUS) & 0x8);
  EXPECT_EQ(slp_ia(p, SV_ITER), 1);
  EXPECT_EQ(said("Tarnel-SLP stopped after"), 0);
}

TEST_F(SolveRetries, InfeasibleLinearizationsInARowEndTheSolve) {
  nlp();
  S.every = 2;
  slp_ic(p, 12314) = 1;   /* TSLP_INFEASLIMIT */
  slp_ic(p, TSLP_LOG) = 1;
  ASSERT_EQ(TSLPminim(p, nullptr), 0);
  EXPECT_TRUE(slp_ia(p, SV_STATUS) & 0x400000);
  EXPECT_EQ(said("1 consecutive infeasible SLP iterations"), 1);
  EXPECT_EQ(said("Terminated due to too many infeasible linearizations"), 1);
  EXPECT_EQ(slp_ia(p, TSLP_NLPSTATUS), 3);
}

TEST_F(SolveRetries, IterationLimitOfOneEndsAfterTheFirstIteration) {
  nlp();
  slp_ic(p, SV_ITERLIMIT) = 1;
  ASSERT_EQ(TSLPminim(p, nullptr), 0);
  EXPECT_EQ(slp_ia(p, SV_ITER), 1);
  EXPECT_TRUE(slp_ia(p, SV_STATUS) & 0x10);
  EXPECT_EQ(slp_ia(p, TSLP_STOPSTATUS), 4);
  EXPECT_EQ(slp_ia(p, TSLP_NLPSTATUS), 6);
  EXPECT_EQ(said("Tarnel-SLP stopped at max iterations"), 1);
  EXPECT_EQ(said("*** Iteration limit reached ***"), 1);
}

TEST_F(SolveRetries, TimeLimitStopsBeforeTheSolve) {
  nlp();
  slp_ic(p, 12366) = -1;   /* TSLP_MAXTIME, a hard limit of one second */
  slp_solve_da(p, SV_XTIME) = -10;   /* the solve started ten seconds ago */
  ASSERT_EQ(TSLPminim(p, nullptr), 0);
  EXPECT_TRUE(slp_ia(p, SV_STATUS) & 0x200);
  EXPECT_EQ(slp_ia(p, TSLP_STOPSTATUS), 1);
  EXPECT_TRUE(S.flags.empty());
  EXPECT_EQ(slp_ia(p, TSLP_NLPSTATUS), 6);
  EXPECT_EQ(said("*** Time limit reached ***"), 1);
}

TEST_F(SolveRetries, IterstartAnswerEndsTheSolve) {
  nlp();
  ASSERT_EQ(TSLPsetcbiterstart(p, answer7, nullptr), 0);
  ASSERT_EQ(TSLPminim(p, nullptr), 0);
  EXPECT_EQ(said("terminated following user return code 7"), 1);
  EXPECT_EQ(slp_ia(p, SV_STATUS) & 0x400, 0x400);
  EXPECT_TRUE(S.flags.empty());
}

TEST_F(SolveRetries, KeptBestIsReportedAtTheEnd) {
  nlp();
  slp_ic(p, 12387) = 1;   /* TSLP_FILTER: keep the best solution */
  ASSERT_EQ(TSLPminim(p, nullptr), 0);
  int b = slp_ia(p, SV_KEEPBESTITER);
  EXPECT_GE(b, 1);
  EXPECT_EQ(said("Best merit function achieved at iteration") + said("Merit function accepted final solution"), 1);
  EXPECT_EQ(b == slp_ia(p, SV_ITER), said("Merit function accepted final solution") == 1);
  EXPECT_EQ(b != slp_ia(p, SV_ITER), (slp_ia(p, SV_STATUS) & 0x800000) != 0);
}

TEST_F(SolveRetries, PositiveTimeLimitStopsOnceTheSearchHasAnIntegerSolution) {
  nlp();
  slp_ic(p, 12366) = 1;              /* TSLP_MAXTIME, one second */
  slp_solve_da(p, SV_XTIME) = -10;   /* the solve started ten seconds ago */
  p->mip_incumbent_mark = 3;         /* the search holds an incumbent */
  slp_ia(p, TSLP_STATE) |= (int)0x80000000u;   /* within a mixed-integer solve */
  ASSERT_EQ(slp_main_loop(p, ""), 0);
  EXPECT_TRUE(slp_ia(p, SV_STATUS) & 0x200);
  EXPECT_EQ(slp_ia(p, TSLP_STOPSTATUS), 1);
  EXPECT_TRUE(S.flags.empty());
}

TEST_F(SolveRetries, AnIncumbentOfAnEarlierSearchDoesNotStopAContinuousSolve) {
  nlp();
  slp_ic(p, 12366) = 1;
  slp_solve_da(p, SV_XTIME) = -10;
  p->mip_incumbent_mark = 3;         /* left by an earlier search */
  ASSERT_EQ(TSLPminim(p, nullptr), 0);
  EXPECT_FALSE(slp_ia(p, SV_STATUS) & 0x200);
  EXPECT_FALSE(S.flags.empty());
}

TEST_F(SolveRetries, PositiveTimeLimitWithoutAnIntegerSolutionLetsTheSolveGoOn) {
  nlp();
  slp_ic(p, 12366) = 1;
  slp_solve_da(p, SV_XTIME) = -10;
  ASSERT_EQ(TSLPminim(p, nullptr), 0);
  EXPECT_FALSE(slp_ia(p, SV_STATUS) & 0x200);
  EXPECT_FALSE(S.flags.empty());
}

TEST_F(SolveRetries, EachIterationChargesTheNodeTimer) {
  nlp();
  TRNSprob timer = nullptr;
  ASSERT_EQ(TRNScreateprob(&timer), 0);
  p->node_timer_problem = timer;
  ASSERT_EQ(TSLPminim(p, nullptr), 0);
  p->node_timer_problem = nullptr;
  /* at least one unit per iteration, and the linear solves' iterations */
  EXPECT_GE(trns_tree(timer)->work, (double)slp_ia(p, SV_ITER));
  TRNSdestroyprob(timer);
}
