/*
** The SLP progress callbacks on real solves of the SLP library: two
** Hock-Schittkowski problems solved by the SLP method, the module's log
** events sent as the SLP module sends them, and every iteration's point
** checked against the library's own iteration count. Then chaining, Stop,
** the overhead timers and the stochastic module's events.
*/
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "hs_host.h"
#include "module_progress.h"
#include "trns.h"
#include "tslp.h"

namespace qen {
namespace {

class Sink : public ProgressSink {
public:
  std::vector<int> sent;
  int pauses = 0;
  int64_t clock = 1000;
  void send(int message, intptr_t) override { sent.push_back(message); }
  void pause() override { ++pauses; }
  void simplexPoint(int, double) override {}
  void barrierPoint(int, double, double) override {}
  void mipPoint(int, int, double, double, double, double) override {}
  void integerSolution(int, double, double, double, double) override {}
  void treeNode(const TreeNodeRecord &) override {}
  void resetTree(int) override {}
  void output(const std::string &, int) override {}
  int64_t nowMs() override { return clock += 3; }
  int count(int m) const {
    int n = 0;
    for (int x : sent) n += x == m;
    return n;
  }
};

struct Rig {
  Sink sink;
  OptStatus status;
  SnapshotStore snaps{trnsAccess()};
  ProgressCallbacks cb{trnsAccess(), sink, status, snaps};
  ModuleProgress mp{cb, sink};
  std::vector<SlpPoint> points;
  Rig() {
    mp.onSlpPoint = [this](const SlpPoint &p) { points.push_back(p); };
  }
};

/* the module's own iteration-end callback, installed before the IDE's */
int userCalls = 0;
int userIterationEnd(TSLPprob, void *data) {
  ++userCalls;
  EXPECT_EQ(data, &userCalls);
  return 0;
}

Rig *rig = nullptr;
int stopAfter = 0;
void beforeSolve(void *slp) {
  TSLPsetintcontrol(static_cast<TSLPprob>(slp), 12392 /* reformulation off */, 0);
  TSLPsetcbiterend(static_cast<TSLPprob>(slp), userIterationEnd, &userCalls);
  /* the SLP module's log events for a new problem and its set-up */
  EXPECT_EQ(rig->mp.nonlinearLog(slp, 7), 0);
  EXPECT_EQ(rig->mp.nonlinearLog(slp, 1), 0);
  if (stopAfter) {
    rig->mp.onSlpPoint = [](const SlpPoint &p) {
      rig->points.push_back(p);
      if (p.iteration >= stopAfter) rig->mp.stopSlp = true;
    };
  }
}

class SlpProgress : public ::testing::TestWithParam<const char *> {};

TEST_P(SlpProgress, EveryIterationOfARealSolveIsAPoint) {
  const hs_problem *pb = hs_find(GetParam());
  ASSERT_NE(pb, nullptr);
  auto r = std::make_unique<hs_result>();
  Rig local;
  rig = &local;
  userCalls = 0;
  stopAfter = 0;
  hs_solver = 0;
  hs_before_solve = beforeSolve;
  int rc = hs_solve(pb, nullptr, r.get());
  hs_before_solve = nullptr;
  hs_solver = -1;
  ASSERT_EQ(rc, 0) << r->log;
  ASSERT_GE(r->iterations, 2);
  /* one point per iteration, numbered as the library counts them; the
     iteration whose termination test ends the solve ends it before its
     end-of-iteration callback (the library's rule), so it has no point */
  ASSERT_EQ(static_cast<int>(local.points.size()), r->iterations - 1);
  for (size_t i = 0; i < local.points.size(); ++i) {
    EXPECT_EQ(local.points[i].iteration, static_cast<int>(i) + 1);
    EXPECT_TRUE(std::isfinite(local.points[i].objective));
    if (i) EXPECT_GT(local.points[i].ms, local.points[i - 1].ms);
  }
  EXPECT_EQ(local.sink.count(MM_SLP_POINT), r->iterations - 1);
  EXPECT_EQ(local.sink.count(PM_SETUP_PROGRESS), 1);
  /* the module's own callback stays chained behind the IDE's */
  EXPECT_EQ(userCalls, r->iterations - 1);
  /* the last point's LP objective is already close to the published
     optimum the solve reached */
  EXPECT_NEAR(r->objval, pb->fstar, 1e-5 * std::max(1.0, std::fabs(pb->fstar)));
  EXPECT_NEAR(local.points.back().objective, pb->fstar, 1e-3 * std::max(1.0, std::fabs(pb->fstar)));
  /* the SLP problem was destroyed at the end of the solve */
  EXPECT_EQ(local.mp.slpProblem(), nullptr);
  EXPECT_EQ(local.mp.slpSolver(), 0);
  rig = nullptr;
}

TEST_P(SlpProgress, StopEndsTheSolveAtTheNextIteration) {
  const hs_problem *pb = hs_find(GetParam());
  auto r = std::make_unique<hs_result>();
  Rig local;
  rig = &local;
  stopAfter = 1;
  hs_solver = 0;
  hs_before_solve = beforeSolve;
  hs_solve(pb, nullptr, r.get());
  hs_before_solve = nullptr;
  hs_solver = -1;
  stopAfter = 0;
  EXPECT_EQ(r->iterations, 1);
  EXPECT_EQ(local.points.size(), 1u);
  rig = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Hs, SlpProgress, ::testing::Values("HS035", "HS071"));

TEST(SlpCallbacks, InstallingTwiceChainsThePreviousCallbackOnce) {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
  TRNSprob lp = nullptr;
  ASSERT_EQ(TRNScreateprob(&lp), 0);
  TSLPprob slp = nullptr;
  ASSERT_EQ(TSLPcreateprob(&slp, reinterpret_cast<TSLPtrnsprob *>(&lp)), 0);
  TSLPsetcbiterend(slp, userIterationEnd, &userCalls);
  Rig r;
  r.mp.installSlpCallbacks(slp);
  r.mp.installSlpCallbacks(slp);
  void *fn, *data;
  r.mp.chained(0, &fn, &data);
  EXPECT_EQ(fn, reinterpret_cast<void *>(userIterationEnd));
  EXPECT_EQ(data, &userCalls);
  TSLPcbvoid now = nullptr;
  void *nowData = &fn;
  TSLPgetcbiterend(slp, &now, &nowData);
  EXPECT_NE(now, userIterationEnd);
  EXPECT_EQ(nowData, nullptr);
  /* not this module's problem: its log events are not handled */
  EXPECT_EQ(r.mp.nonlinearLog(nullptr, 1), 1);
  EXPECT_EQ(r.mp.nonlinearLog(slp, 2), 0);
  EXPECT_EQ(r.sink.sent.size(), 0u);
  TSLPdestroyprob(slp);
  TRNSdestroyprob(lp);
}

TEST(Overhead, PeriodsAddUpAcrossAWrappingClock) {
  Overhead o;
  o.start(100);
  EXPECT_EQ(o.stop(350), 250u);
  o.start(0xFFFFFFF0u);
  EXPECT_EQ(o.stop(0x10), 0x20u);
  EXPECT_EQ(o.total, 250u + 0x20u);
  o.reset();
  EXPECT_EQ(o.total, 0u);
}

TEST(StochasticEvents, MessagesAndThePruningPause) {
  Rig r;
  const struct {
    int event;
    std::vector<int> sent;
  } cases[] = {
      {9, {MM_SCENARIO_DATA}}, {10, {MM_SCENARIO_DATA}}, {11, {MM_SCENARIO_DATA}}, {12, {}},
      {16, {}}, {17, {}}, {18, {}}, {14, {MM_SCENARIO_DATA}}, {13, {MM_SCENARIO_DATA}},
      {30, {MM_SCENARIO_DATA}},
  };
  for (const auto &c : cases) {
    r.sink.sent.clear();
    r.mp.stochasticEvent(c.event, 0.5);
    EXPECT_EQ(r.sink.sent, c.sent) << c.event;
  }
  EXPECT_EQ(r.mp.stochValue, 0.5);
  r.mp.stochasticEvent(14, 0);
  EXPECT_TRUE(r.mp.scenarioFlag);
  EXPECT_TRUE(r.mp.regenerating);
  r.mp.stochasticEvent(9, 0);
  EXPECT_FALSE(r.mp.scenarioFlag);
  /* pruning by hand: the status, the wait box, the pause, the layout */
  std::string status, wait;
  int slept = 0, cleared = 0;
  r.mp.pauseToPrune = true;
  r.mp.setStatus = [&](const std::string &s) { status = s; };
  r.mp.setWaitText = [&](const std::string &s) { wait = s; };
  r.mp.sleep = [&](int ms) { slept = ms; };
  r.mp.clearScenarioOperations = [&] { ++cleared; };
  r.sink.sent.clear();
  r.mp.stochasticEvent(13, 0);
  EXPECT_EQ(r.sink.sent, (std::vector<int>{MM_SCENARIO_DATA, MM_SHOW_WAIT, MM_CLOSE_WAIT, MM_STOCH_LAYOUT}));
  EXPECT_EQ(r.sink.pauses, 1);
  EXPECT_EQ(status, "Paused for scenario tree manipulation");
  EXPECT_EQ(wait, "Paused for manual pruning of scenario tree.");
  EXPECT_EQ(slept, 800);
  EXPECT_EQ(cleared, 1);
  EXPECT_GT(r.mp.overhead[1].total, 0u);
  /* the module's optimizer problem gets the log callbacks */
  void *installed = nullptr, *messages = nullptr;
  int dummy = 0;
  r.mp.stochProblem = [&]() -> void * { return &dummy; };
  r.mp.installLogCallbacks = [&](void *p) { installed = p; };
  r.mp.installMessageCallback = [&](void *p) { messages = p; };
  r.mp.stochVerbose = [] { return 0; };
  r.mp.stochasticEvent(15, 0);
  EXPECT_EQ(installed, &dummy);
  EXPECT_EQ(messages, nullptr);
  r.mp.stochVerbose = [] { return 1; };
  r.mp.stochasticEvent(15, 0);
  EXPECT_EQ(messages, &dummy);
}

} // namespace
} // namespace qen
