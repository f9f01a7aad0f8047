/*
** The SLP progress callbacks on real solves of the SLP library: two
** Hock-Schittkowski problems solved by the SLP method, the module's log
** events sent as the SLP module sends them, and every iteration's point
** checked against the library's own iteration count. Then chaining, Stop,
** the overhead timers and the stochastic module's events.
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hs_host.h"
#include "module_progress.h"
#include "trns.h"
#include "tslp.h"
#include "progress_probe.h"

namespace qen {
namespace {

class Sink : public ProgressSink {
public:
  std::vector<int> sent;
  int pauses = 0, simplexPoints = 0, mipPoints = 0, solutions = 0, resets = 0;
  std::vector<double> solutionObjectives;
  std::vector<std::pair<std::string, int>> lines;
  int64_t clock = 1000;
  void send(int message, intptr_t) override { sent.push_back(message); }
  void pause() override { ++pauses; }
  std::vector<double> simplexObjectives;
  void simplexPoint(int, double objective) override {
    ++simplexPoints;
    simplexObjectives.push_back(objective);
  }
  void barrierPoint(int, double, double) override {}
  void mipPoint(int, int, double, double, double, double) override { ++mipPoints; }
  void integerSolution(int, double, double objective, double, double) override {
    ++solutions;
    solutionObjectives.push_back(objective);
  }
  void treeNode(const TreeNodeRecord &) override {}
  void resetTree(int) override { ++resets; }
  void output(const std::string &text, int style) override { lines.emplace_back(text, style); }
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
    if (i) { EXPECT_GT(local.points[i].ms, local.points[i - 1].ms); }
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
  EXPECT_EQ(ProgressProbe::slpProblem(local.mp), nullptr);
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

TEST(SlpCallbacks, EachEventWritesItsDebugLineInDebugModeOnly) {
  Rig r;
  std::vector<std::string> lines;
  std::string module = "vltslp";
  r.mp.nonlinearModule = [&] { return module; };
  r.mp.debugOutput = [&](const std::string &l) { lines.push_back(l); };
  r.mp.nonlinearLog(nullptr, 3);
  EXPECT_TRUE(lines.empty());
  r.mp.debugLines = true;
  for (int e : {7, 1, 5, 6}) r.mp.nonlinearLog(nullptr, e);
  module = "vltnlp";
  r.mp.nonlinearLog(nullptr, 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"DSO=(vltslp) when=(7)\n", "DSO=(vltslp) when=(1)\n",
                                             "DSO=(vltslp) when=(5)\n", "DSO=(vltslp) when=(6)\n",
                                             "DSO=(vltnlp) when=(2)\n"}));
}

/* ---- the global search of a mixed-integer SLP problem (events 5 and 6) */

struct Minlp {
  TRNSprob lp = nullptr;
  TSLPprob slp = nullptr;
  ~Minlp() {
    if (slp) TSLPdestroyprob(slp);
    if (lp) TRNSdestroyprob(lp);
  }
};

void quietSlp(TSLPprob, void *, const char *, int, int) {}

/* min (x1 - 1.4)^2 + (x2 - 2.6)^2 + x3^2 with x1 + x2 + x3 >= 4.5, x1 and
   x2 integers in [0, 4], x3 in [0, 5]: 0.52 at (2, 3, 0). The objective is
   the column "obj", defined by the second row through the "=" column. */
void buildMinlp(Minlp &m) {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
  ASSERT_EQ(TRNScreateprob(&m.lp), 0);
  TRNSsetintcontrol(m.lp, TRNS_OUTPUTLOG, 0);
  double rhs[2] = {4.5, 0}, obj[4] = {0, 0, 0, 1};
  double lb[4] = {0, 0, 0, -1e20}, ub[4] = {4, 4, 5, 1e20}, val[4] = {1, 1, 1, 1};
  int start[5] = {0, 1, 2, 3, 4}, idx[4] = {0, 0, 0, 1}, ent[2] = {0, 1};
  ASSERT_EQ(TRNSloadglobal(m.lp, "twoint", 4, 2, "GE", rhs, nullptr, obj, start, nullptr, idx, val,
                           lb, ub, 2, 0, "II", ent, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  const char cols[] = "x1\0x2\0x3\0obj";
  const char rows[] = "total\0objdef";
  ASSERT_EQ(TRNSaddnames(m.lp, 2, cols, 0, 3), 0);
  ASSERT_EQ(TRNSaddnames(m.lp, 1, rows, 0, 1), 0);
  ASSERT_EQ(TSLPcreateprob(&m.slp, reinterpret_cast<TSLPtrnsprob *>(&m.lp)), 0);
  TSLPsetcbmessage(m.slp, quietSlp, nullptr);
  TSLPsetintcontrol(m.slp, 12392 /* reformulation off */, 0);
  int eq = -1;
  ASSERT_EQ(TSLPgetintattrib(m.slp, TSLP_EQUALSCOLUMN, &eq), 0);
  ASSERT_EQ(TSLPchgccoef(m.slp, 1, eq, nullptr, "0 - ( x1 - 1.4 ) ^ 2 - ( x2 - 2.6 ) ^ 2 - x3 ^ 2"), 0);
  for (int j = 0; j < 3; ++j) {
    double x0 = 1;
    ASSERT_EQ(TSLPchgvar(m.slp, j, nullptr, nullptr, nullptr, nullptr, nullptr, &x0, nullptr, nullptr,
                         nullptr, nullptr, nullptr),
              0);
  }
}

/* what the test sees when the module reports the start of the global
   search (at the search's first node, when its problem exists) */
struct SearchStart {
  Rig *rig = nullptr;
  TSLPprob slp = nullptr;  /* the module's problem (a node's may be a copy of it) */
  void *second = nullptr;
  int stage = -2, globalActive = 0, resets = 0;
  std::vector<std::pair<void *, int>> stagesBefore, stagesAfter;
};

int atFirstNode(TSLPprob, void *data, int *) {
  auto *s = static_cast<SearchStart *>(data);
  if (s->second) return 0;
  TSLPgetpointercontrol(s->slp, TSLP_MIPPROBLEM, &s->second);
  s->stagesBefore = ProgressProbe::stagesDone(s->rig->cb);
  EXPECT_EQ(s->rig->mp.nonlinearLog(s->slp, 5), 0);
  s->stagesAfter = ProgressProbe::stagesDone(s->rig->cb);
  s->stage = ProgressProbe::stageOf(s->rig->cb, s->second);
  s->globalActive = s->rig->status.globalActive;
  s->resets = s->rig->sink.resets;
  return 0;
}

TEST(SlpGlobalSearch, TheSearchProblemGoesOnFromTheLpsStageAndFinishes) {
  Rig r;  /* outlives the problems: their destruction reaches its callbacks */
  Minlp m;
  buildMinlp(m);
  if (::testing::Test::HasFatalFailure()) return;
  r.cb.options.drawMip = true;
  r.cb.options.drawSimplex = true;
  r.cb.registerCallbacks = [&](void *p) { registerTrnsCallbacks(r.cb, p); };
  void *first = nullptr;
  ASSERT_EQ(TSLPgetpointercontrol(m.slp, TSLP_TRNSPROBLEM, &first), 0);
  /* the optimizer module announces the LP: the search callbacks hang on it
     (the global search's problem is a copy that takes them over) */
  r.cb.logCallback(first, OE_CREATED);
  /* the SLP module: a new problem, its set-up, the optimisation started,
     the matrix ready, the LP finished */
  for (int e : {7, 1, 2, 3, 4}) EXPECT_EQ(r.mp.nonlinearLog(m.slp, e), 0) << e;
  EXPECT_EQ(ProgressProbe::stageOf(r.cb, first), 5);
  EXPECT_TRUE(r.cb.isRunProblem(first));
  SearchStart start;
  start.rig = &r;
  start.slp = m.slp;
  TSLPsetcbprenode(m.slp, atFirstNode, &start);
  ASSERT_EQ(TSLPglobal(m.slp), 0);
  ASSERT_NE(start.second, nullptr);
  ASSERT_NE(start.second, first) << "the global search has a problem of its own";
  /* event 5: the search's problem took the LP's record over, so only the
     global search's stage was done for it, not the LP's stages again */
  std::vector<std::pair<void *, int>> added(start.stagesAfter.begin() + start.stagesBefore.size(),
                                            start.stagesAfter.end());
  EXPECT_EQ(added, (std::vector<std::pair<void *, int>>{{start.second, 6}}));
  EXPECT_EQ(start.stage, 6);
  EXPECT_EQ(start.globalActive, 1);
  EXPECT_EQ(start.resets, 1);
  EXPECT_TRUE(r.cb.isRunProblem(start.second));
  double objval = 0;
  TSLPgetdblattrib(m.slp, TSLP_OBJVAL, &objval);
  EXPECT_NEAR(objval, 0.52, 1e-5);
  /* the search on its own problem drew the MIP chart: its problem counts
     as the run problem, both being the SLP problem's */
  EXPECT_GT(r.sink.mipPoints, 0);
  /* event 6: the search's stages to the end, the overheads in the
     statistics, the search's record removed */
  r.status.pausingMs = -1;
  int mipMessages = r.sink.count(PM_MIP_POINT);
  EXPECT_EQ(r.mp.nonlinearLog(m.slp, 6), 0);
  auto done = ProgressProbe::stagesDone(r.cb);
  ASSERT_FALSE(done.empty());
  EXPECT_EQ(done.back(), std::make_pair(start.second, 9));
  std::vector<int> searchStages;
  for (const auto &d : done)
    if (d.first == start.second) searchStages.push_back(d.second);
  EXPECT_EQ(searchStages, (std::vector<int>{6, 7, 8, 9}));
  EXPECT_EQ(r.status.globalDone, 1);
  EXPECT_EQ(r.status.globalActive, 0);
  EXPECT_EQ(r.status.overallStatus, "Finished global search.");
  EXPECT_EQ(r.sink.count(PM_MIP_POINT), mipMessages + 1);
  EXPECT_GE(r.status.pausingMs, 0);
  EXPECT_EQ(ProgressProbe::stageOf(r.cb, start.second), -1);
  EXPECT_EQ(ProgressProbe::masterProblem(r.cb), first);
  removeTrnsCallbacks(r.cb, first);
}

/* The SLP solution of the mixed-integer problem in the snapshot of its
   LP: the optimum (2, 3, 0) with the objective 0.52 as the first stored
   solution, no duals; a snapshot larger than the problem takes nothing. */
TEST(SlpSolution, TheSolutionOfTheSearchFillsTheSnapshot) {
  Minlp m;
  buildMinlp(m);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(TSLPglobal(m.slp), 0);
  void *lp = nullptr;
  ASSERT_EQ(TSLPgetpointercontrol(m.slp, TSLP_TRNSPROBLEM, &lp), 0);
  SnapshotStore store(trnsAccess());
  store.captureProblem(lp, 0);
  ASSERT_GE(store.snapshot.columns.size(), 4u);
  fetchSlpSolution(store, m.slp, 5);
  const ProblemSnapshot &snap = store.snapshot;
  EXPECT_NEAR(snap.columns[0].value, 2, 1e-6);
  EXPECT_NEAR(snap.columns[1].value, 3, 1e-6);
  EXPECT_NEAR(snap.columns[2].value, 0, 1e-6);
  EXPECT_EQ(snap.columns[0].reducedCost, kNoValue);
  EXPECT_EQ(snap.rows[0].dual, kNoValue);
  EXPECT_NEAR(snap.rows[0].slack, 4.5 - 5, 1e-6);   /* x1 + x2 + x3 = 5 against 4.5 */
  ASSERT_EQ(snap.solutions.size(), 1u);
  EXPECT_NEAR(snap.solutions[0][1], 3, 1e-6);
  ASSERT_EQ(snap.objectiveValues.size(), 1u);
  EXPECT_NEAR(snap.objectiveValues[0], 0.52, 1e-5);
  /* a continuous solver's solution keeps the duals */
  fetchSlpSolution(store, m.slp, 0);
  EXPECT_NE(store.snapshot.rows[0].dual, kNoValue);
  /* a snapshot of more rows than the problem has: emptied, said once */
  std::vector<std::string> said;
  store.output = [&](const std::string &t) { said.push_back(t); };
  store.snapshot.rows.push_back(store.snapshot.rows[0]);
  fetchSlpSolution(store, m.slp, 5);
  EXPECT_EQ(said, std::vector<std::string>{"Size of problem matrix has changed"});
  EXPECT_TRUE(store.snapshot.columns.empty());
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

/* ---- event 15: the stochastic module's optimizer problem, a real LP */

int countLpLog(TRNSprob, void *d) {
  ++*static_cast<int *>(d);
  return 0;
}
void keepMessage(TRNSprob, void *d, const char *text, int len, int) {
  /* each message a line of the output */
  if (text && len > 0 && *text) static_cast<std::vector<std::string> *>(d)->push_back(std::string(text, size_t(len)) + "\n");
}

TEST(StochasticEvents, TheModulesProblemBecomesTheRunsWithItsLogCallbacks) {
  const struct {
    int verbose;    /* "tsp_verbose": 1 true, 0 false, -1 not a boolean */
    bool messages;
  } cases[] = {{1, true}, {0, false}, {-1, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.verbose);
    ASSERT_EQ(TRNSinit(nullptr), 0);
    Rig r;
    TRNSprob p = nullptr;
    ASSERT_EQ(TRNScreateprob(&p), 0);
    ASSERT_EQ(TRNSreadprob(p, "/usr/share/coin/Data/Sample/afiro.mps", ""), 0);
    TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 1);
    TRNSsetintcontrol(p, TRNS_LPLOG, 1);  /* a log every iteration */
    r.cb.options.drawSimplex = true;
    r.mp.stochProblem = [&]() -> void * { return p; };
    r.mp.stochVerbose = [&] { return c.verbose; };
    /* the library's own count of LP logs and of messages, beside the IDE's */
    int logs = 0;
    std::vector<std::string> messages;
    TRNSaddcblplog(p, countLpLog, &logs, 0);
    TRNSaddcbmessage(p, keepMessage, &messages, 0);
    /* reported twice: the callbacks hang on the problem once */
    EXPECT_EQ(r.mp.stochasticEvent(15, 0), 0);
    EXPECT_EQ(r.mp.stochasticEvent(15, 0), 0);
    EXPECT_EQ(r.cb.runProblem(), p);
    EXPECT_EQ(ProgressProbe::masterProblem(r.cb), p);
    /* the module's problem goes through loading and the optimisation's start */
    r.mp.stochasticEvent(19, 0);
    r.mp.stochasticEvent(20, 0);
    int before = r.sink.simplexPoints;
    ASSERT_EQ(TRNSlpoptimize(p, "p"), 0);
    ASSERT_GT(logs, 1);
    /* one simplex point per LP log, and the stage's own log at the first */
    EXPECT_EQ(r.sink.simplexPoints - before, logs + 1);
    double obj = 0;
    TRNSgetdblattrib(p, TRNS_LPOBJVAL, &obj);
    EXPECT_NEAR(obj, -464.7531428571, 1e-6);
    /* the chart's last point is the optimum (afiro is solved by the
       primal simplex here, feasible at its last iterations) */
    ASSERT_FALSE(r.sink.simplexObjectives.empty());
    EXPECT_NEAR(r.sink.simplexObjectives.back(), obj, 1e-7 * (1 + std::fabs(obj)));
    /* with "tsp_verbose" the optimizer's messages are the run's output */
    std::vector<std::string> written;
    for (const auto &l : r.sink.lines) written.push_back(l.first);
    if (c.messages) {
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(written, messages);
    } else {
      EXPECT_TRUE(written.empty());
    }
    removeTrnsLogCallbacks(r.cb, p);
    removeTrnsMessageCallback(r.cb, p);
    TRNSdestroyprob(p);
  }
}

/* A module's problem made the run problem and never reported destroyed
   (the stochastic module reports no such event) is gone at the next run's
   start: the new run's problem takes over the views. */
TEST(StochasticEvents, TheNextRunsProblemTakesOverFromTheModulesProblem) {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  Rig r;
  int moduleProblem = 0;
  r.mp.stochProblem = [&]() -> void * { return &moduleProblem; };
  r.mp.installLogCallbacks = [](void *) {};
  r.mp.stochasticEvent(15, 0);
  ASSERT_EQ(r.cb.runProblem(), &moduleProblem);
  r.mp.clearRunState();
  r.cb.clearRunState();
  EXPECT_EQ(r.cb.runProblem(), nullptr);
  EXPECT_EQ(ProgressProbe::masterProblem(r.cb), nullptr);
  TRNSprob q = nullptr;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  ASSERT_EQ(TRNSreadprob(q, "/usr/share/coin/Data/Sample/afiro.mps", ""), 0);
  r.cb.logCallback(q, OE_CREATED);
  r.sink.sent.clear();
  r.cb.logCallback(q, OE_LOADED);
  EXPECT_EQ(r.cb.runProblem(), q);
  EXPECT_EQ(ProgressProbe::masterProblem(r.cb), q);
  EXPECT_EQ(r.sink.count(PM_RESET_RUN_VIEWS), 1);
  r.cb.logCallback(q, OE_DESTROYED);
  TRNSdestroyprob(q);
}

} // namespace
} // namespace qen
