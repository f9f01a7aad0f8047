#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "fake_optimizer.h"
#include "opt_progress.h"
#include "trns.h"
#include "progress_probe.h"

using namespace qen;
using qen_test::FakeAccess;
using qen_test::FakeProblem;

namespace {

/* Records what the callbacks ask of the windows, and whether the tree lock
   was free at every send and pause (tried from another thread, as the GUI
   thread would). */
class RecordingSink : public ProgressSink {
public:
  ProgressCallbacks *cb = nullptr;
  std::vector<std::string> events;
  std::vector<int> sent;
  std::vector<TreeNodeRecord> nodes;
  int pauses = 0, mipPoints = 0, simplexPoints = 0, solutions = 0, barrierPoints = 0;
  int treeLockedAtGui = 0;
  int64_t clock = 1000;

  void checkTreeLock() {
    if (!cb) return;
    bool got = false;
    std::thread t([&] {
      got = cb->treeLock().try_lock();
      if (got) cb->treeLock().unlock();
    });
    t.join();
    if (!got) ++treeLockedAtGui;
  }
  void send(int message, intptr_t wparam) override {
    checkTreeLock();
    sent.push_back(message);
    events.push_back("send " + std::to_string(message) + (wparam ? "+" : ""));
  }
  void pause() override {
    checkTreeLock();
    ++pauses;
    events.push_back("pause");
  }
  void simplexPoint(int it, double) override {
    ++simplexPoints;
    events.push_back("simplex " + std::to_string(it));
  }
  void barrierPoint(int, double, double) override { ++barrierPoints; }
  struct MipPoint {
    int hasSolution;
    double last, best;
  };
  std::vector<MipPoint> mips;
  void mipPoint(int has, int, double, double last, double best, double) override {
    ++mipPoints;
    mips.push_back({has, last, best});
  }
  void integerSolution(int, double, double, double, double) override { ++solutions; }
  void treeNode(const TreeNodeRecord &n) override {
    nodes.push_back(n);
    if (std::this_thread::get_id() != mainThread) ++offThreadNodes;
  }
  std::thread::id mainThread = std::this_thread::get_id();
  int offThreadNodes = 0;
  void resetTree(int) override { events.push_back("reset tree"); }
  void output(const std::string &text, int style) override {
    std::lock_guard<std::mutex> g(outputLock);
    outputs.push_back(std::to_string(style) + ":" + text);
  }
  std::mutex outputLock;
  std::vector<std::string> outputs;
  int64_t nowMs() override { return clock += 5; }
  int count(int message) const {
    int n = 0;
    for (int m : sent) n += m == message;
    return n;
  }
};

struct Rig {
  FakeAccess access;
  RecordingSink sink;
  OptStatus status;
  SnapshotStore snaps{access};
  ProgressCallbacks cb{access, sink, status, snaps};
  Rig() { sink.cb = &cb; }
};

FakeProblem mipProblem() {
  FakeProblem f = qen_test::smallProblem();
  f.ints[1032] = 2;      /* entities */
  f.ints[1004] = 0;
  f.ints[1005] = 0;
  f.ints[1006] = 4;
  f.ints[1009] = 0;
  f.ints[1010] = 1;
  f.ints[1011] = 3;
  f.ints[1017] = 0;
  f.ints[1014] = 1;
  f.ints[1015] = 1;
  f.ints[1027] = 0;
  f.ints[1248] = 1;
  f.dbls[2001] = 3.5;
  f.dbls[2003] = 1e40;
  f.dbls[2004] = 3.5;
  f.controls[8011] = 1;
  return f;
}

std::vector<int> stagesOf(const std::vector<std::pair<void *, int>> &done, void *m) {
  std::vector<int> s;
  for (auto &d : done)
    if (d.first == m) s.push_back(d.second);
  return s;
}

} // namespace

/* The life of one MIP solved with a worker copy: every stage once, in
   order, for the master; the worker's callbacks never restart them. */
TEST(OptProgress, StageOrderOncePerMasterProblem) {
  Rig r;
  r.cb.options.drawMip = r.cb.options.drawTree = r.cb.options.drawSimplex = true;
  FakeProblem f = mipProblem();
  EXPECT_EQ(r.cb.logCallback(&f, OE_CREATED), 0);
  r.cb.logCallback(&f, OE_LOADED);
  EXPECT_EQ(r.cb.runProblem(), &f);
  EXPECT_EQ(ProgressProbe::stageOf(r.cb, &f), 0);
  r.cb.logCallback(&f, OE_OPT_START);
  r.cb.logCallback(&f, OE_MATRIX_READY);
  EXPECT_EQ(ProgressProbe::stageOf(r.cb, &f), 3);
  for (int it = 0; it < 3; ++it) {
    f.ints[1009] = it;
    r.cb.onSimplexLog(&f);
  }
  EXPECT_EQ(ProgressProbe::stageOf(r.cb, &f), 4);
  /* the first node's branch moves through the LP's end and the search's start */
  r.cb.onChangeBranch(&f, 0, 0, 1.0);
  EXPECT_EQ(ProgressProbe::stageOf(r.cb, &f), 8);
  /* a worker copy of the search */
  FakeProblem w = f;
  r.cb.onMipThreadCreate(&f, &w);
  EXPECT_EQ(r.cb.masterOf(&w), &f);
  w.ints[1248] = 2;
  w.ints[1027] = 1;
  r.cb.onNodeCutoff(&w, 2);
  r.cb.onInfeasibleNode(&w);
  r.cb.onSimplexLog(&w);
  r.cb.onNodeLpSolved(&w);
  r.cb.onMipThreadDestroy(&f, &w);
  f.ints[1011] = 6;
  f.ints[1017] = 1;
  f.dbls[2003] = 4.0;
  r.cb.logCallback(&f, OE_GLOBAL_START);  /* already past: nothing again */
  r.cb.logCallback(&f, OE_OPT_FINISHED);
  auto done = ProgressProbe::stagesDone(r.cb);
  EXPECT_EQ(stagesOf(done, &f), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_TRUE(stagesOf(done, &w).empty());
  EXPECT_EQ(done.size(), 10u);
  /* each stage's messages once */
  EXPECT_EQ(r.sink.count(PM_RESET_RUN_VIEWS), 1);
  EXPECT_EQ(r.sink.count(PM_SETUP_PROGRESS), 2);   /* optimisation start, matrix ready */
  EXPECT_EQ(r.sink.count(PM_SOLUTION_SNAPSHOT), 1);
  EXPECT_EQ(r.sink.count(PM_RESET_BB_TREE), 1);
  EXPECT_EQ(r.sink.count(PM_SAVE_PROGRESS), 2);     /* LP charts, MIP charts */
  EXPECT_EQ(r.sink.count(PM_MIP_POINT), 1);         /* the closing point */
  EXPECT_EQ(r.status.globalStatus, "Solution is optimal.");
  EXPECT_EQ(r.status.overallStatus, "Finished global search.");
  EXPECT_EQ(r.status.globalDone, 1);
  EXPECT_EQ(r.status.globalActive, 0);
  EXPECT_TRUE(r.cb.treeOptionsAvailable);
  EXPECT_TRUE(r.cb.highlightAvailable);
  EXPECT_EQ(r.cb.outputStyle, 0);
  /* the nodes of master and worker: branch, cut off, cut off (LP status 1: infeasible 3) */
  ASSERT_EQ(r.sink.nodes.size(), 3u);
  EXPECT_EQ(r.sink.nodes[0].type, 0);
  EXPECT_EQ(r.sink.nodes[0].parent, 0);
  EXPECT_EQ(r.sink.nodes[0].entity, "x(1)");
  EXPECT_EQ(r.sink.nodes[1].type, 2);
  EXPECT_EQ(r.sink.nodes[1].parent, 1);
  EXPECT_EQ(r.sink.nodes[2].type, 3);
  EXPECT_EQ(r.sink.treeLockedAtGui, 0);
  /* destroyed: the run problem is let go and the snapshot emptied */
  r.cb.logCallback(&f, OE_DESTROYED);
  EXPECT_EQ(r.cb.runProblem(), nullptr);
  EXPECT_TRUE(r.snaps.snapshot.columns.empty());
}

TEST(OptProgress, ASecondProblemTakesOverOnlyOnceTheFirstHasFinished) {
  struct { int firstStage; bool takesOver; } cases[] = {{3, false}, {4, false}, {5, true},
                                                        {8, false}, {9, true}};
  for (auto &c : cases) {
    Rig r;
    FakeProblem a = mipProblem(), b = mipProblem();
    r.cb.logCallback(&a, OE_CREATED);
    r.cb.logCallback(&a, OE_LOADED);
    r.cb.progressStages(&a, c.firstStage);
    r.cb.logCallback(&b, OE_CREATED);
    /* b is made master problem once a lets go of it */
    r.cb.logCallback(&a, OE_DESTROYED);
    r.cb.logCallback(&b, OE_LOADED);
    EXPECT_EQ(r.cb.runProblem(), &b) << c.firstStage;
  }
  /* while the first one's master problem stays, the second does not take over */
  for (auto &c : cases) {
    Rig r;
    FakeProblem a = mipProblem(), b = mipProblem(), m = mipProblem();
    r.cb.logCallback(&m, OE_CREATED);    /* the master problem of the run */
    r.cb.logCallback(&a, OE_LOADED);     /* the run's problem differs from it */
    ASSERT_EQ(r.cb.runProblem(), &a);
    r.cb.progressStages(&a, c.firstStage);
    int resets = r.sink.count(PM_RESET_RUN_VIEWS);
    r.cb.logCallback(&b, OE_LOADED);
    EXPECT_EQ(r.cb.runProblem(), c.takesOver ? &b : &a) << c.firstStage;
    EXPECT_EQ(r.sink.count(PM_RESET_RUN_VIEWS), resets + (c.takesOver ? 1 : 0));
    /* a problem that is not the run's changes nothing */
    FakeProblem other = mipProblem();
    size_t before = r.sink.events.size();
    r.cb.onSimplexLog(&other);
    r.cb.onIntegerSolution(&other);
    r.cb.onNodeCutoff(&other, 1);
    EXPECT_EQ(r.sink.events.size(), before);
  }
}

TEST(OptProgress, BranchLabelsAndNodeTypes) {
  Rig r;
  r.cb.options.drawTree = true;
  FakeProblem f = mipProblem();
  r.cb.logCallback(&f, OE_LOADED);
  struct { int entity, type; const char *label; } labels[] = {
      {-1, 0, "an internal entity"}, {1, 3, "a set"}, {2, 1, "y"}, {0, 0, "x(1)"}};
  for (auto &l : labels) r.cb.onChangeBranch(&f, l.entity, l.type, 2.0);
  ASSERT_EQ(r.sink.nodes.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(r.sink.nodes[i].entity, labels[i].label);
  struct { int lpStatus, type; } infeasible[] = {{3, 2}, {6, 2}, {2, 3}, {1, 3}};
  for (auto &c : infeasible) {
    f.ints[1010] = c.lpStatus;
    r.cb.onInfeasibleNode(&f);
    EXPECT_EQ(r.sink.nodes.back().type, c.type) << c.lpStatus;
  }
  EXPECT_EQ(r.sink.nodes.back().values[0], 0.0);  /* infeasible: zeros */
}

TEST(OptProgress, NeverSendsOrPausesWhileHoldingTheTreeLock) {
  Rig r;
  r.cb.options.drawTree = r.cb.options.drawMip = r.cb.options.pauseMip = true;
  FakeProblem f = mipProblem();
  r.cb.logCallback(&f, OE_LOADED);
  for (int n = 1; n <= 5; ++n) {
    f.ints[1248] = n;
    f.ints[1027] = n / 2;
    r.cb.onChangeBranch(&f, 0, 0, 1.0);
    r.cb.onIntegerSolution(&f);
  }
  EXPECT_GE(r.sink.pauses, 5);
  EXPECT_GT(r.sink.sent.size(), 5u);
  EXPECT_EQ(r.sink.treeLockedAtGui, 0);
}

TEST(OptProgress, AllDrawingAndPausingOffUpdatesOnlyStatisticsAndSolutions) {
  Rig r;
  FakeProblem f = mipProblem();
  r.cb.logCallback(&f, OE_LOADED);
  r.cb.logCallback(&f, OE_OPT_START);
  r.cb.logCallback(&f, OE_MATRIX_READY);
  for (int it = 0; it < 4; ++it) {
    f.ints[1009] = it;
    r.cb.onSimplexLog(&f);
  }
  r.cb.logCallback(&f, OE_LP_FINISHED);
  r.cb.logCallback(&f, OE_GLOBAL_START);
  f.ints[1248] = 3; f.ints[1027] = 1; f.ints[1017] = 1; f.dbls[2003] = 4;
  r.cb.onIntegerSolution(&f);
  r.cb.onNodeCutoff(&f, 4);
  r.cb.onGlobalLog(&f);
  r.cb.onCutLog(&f);
  EXPECT_EQ(r.sink.pauses, 0);
  EXPECT_EQ(r.sink.mipPoints + r.sink.simplexPoints + r.sink.solutions, 0);
  EXPECT_TRUE(r.sink.nodes.empty());
  EXPECT_EQ(r.status.rows, 2);
  EXPECT_EQ(r.status.columns, 3);
  EXPECT_EQ(r.status.entities, 2);
  EXPECT_EQ(r.status.presolveOn, 1);
  EXPECT_EQ(r.status.currentNode, 3);
  EXPECT_EQ(r.status.lpStatus, "LP Optimal");
  EXPECT_EQ(r.status.overallStatus, "Performing global search...");
  EXPECT_GE(r.sink.count(PM_SOLUTIONS_CHANGED), 2);
  EXPECT_EQ(r.snaps.snapshot.columns[1].value, 2);  /* the solution was fetched */
}

TEST(OptProgress, PausesWhereTheOptionsAsk) {
  struct { bool ProgressOptions::*flag; int pauses; } cases[] = {
      /* simplex: the stage-4 log and the log itself; MIP: the global log
         and the status after the branch */
      {&ProgressOptions::pauseSimplex, 2}, {&ProgressOptions::pauseBarrier, 1},
      {&ProgressOptions::pauseMip, 2}};
  for (auto &c : cases) {
    Rig r;
    r.cb.options.*c.flag = true;
    FakeProblem f = mipProblem();
    f.ints[5001] = 1;
    r.cb.logCallback(&f, OE_LOADED);
    f.ints[1009] = 1;
    r.cb.onSimplexLog(&f);   /* the LP log at stage 4 and this one */
    r.cb.onBarrierLog(&f);
    r.cb.onGlobalLog(&f);
    r.cb.onChangeBranch(&f, 0, 0, 0);
    EXPECT_EQ(r.sink.pauses, c.pauses);
  }
}

TEST(OptProgress, MatrixCopiesForTheMatrixViews) {
  Rig r;
  r.cb.options.showMatrix = r.cb.options.showPresolvedMatrix = true;
  FakeProblem f = mipProblem();
  f.cols[2].entries.push_back({0, 0.05});
  r.cb.logCallback(&f, OE_LOADED);
  r.cb.logCallback(&f, OE_OPT_START);
  r.cb.logCallback(&f, OE_MATRIX_READY);
  EXPECT_EQ(r.status.overallStatus, "Presolving...");
  r.cb.onPresolve(&f);
  r.cb.onPresolve(&f);                 /* once per optimisation */
  EXPECT_EQ(r.access.copies, 2);
  ASSERT_NE(r.cb.problemCopy, nullptr);
  ASSERT_NE(r.cb.presolvedCopy, nullptr);
  EXPECT_EQ(r.cb.matrixStats[0].computed, 1);
  EXPECT_EQ(r.cb.matrixStats[1].computed, 1);
  EXPECT_EQ(r.cb.matrixStats[0].coefDecades[18], 2);   /* y's two 0.05 */
  EXPECT_EQ(r.status.presolvedKnown, 1);
  EXPECT_EQ(r.status.overallStatus, "Presolved matrix ready to examine.");
  EXPECT_EQ(r.sink.count(PM_MATRIX_PROBLEM), 2);      /* 0, then the copy */
  EXPECT_EQ(r.sink.count(PM_MATRIX_PRESOLVED), 2);
  EXPECT_EQ(ProgressProbe::stageOf(r.cb, &f), 4);
}

/* The snapshot the callbacks take when an optimisation starts: a model's
   problem (its rows newest first, as the model loads them) listed and
   drawn in the order its rows were made; a matrix optimisation's problem
   in its file's order. */
TEST(OptProgress, TheSnapshotOrdersAModelsRowsAsMadeAndAFilesAsRead) {
  struct Case {
    bool matrixOptimisation;
    bool newestFirst;
    std::vector<int> rowOrder;
  } cases[] = {{false, true, {1, 0}}, {true, false, {0, 1}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.matrixOptimisation ? "matrix optimisation" : "model run");
    Rig r;
    r.cb.matrixOptimisation = c.matrixOptimisation;
    FakeProblem f = mipProblem();
    r.cb.logCallback(&f, OE_LOADED);
    r.cb.logCallback(&f, OE_OPT_START);
    EXPECT_EQ(r.snaps.snapshot.rowsNewestFirst, c.newestFirst);
    EXPECT_EQ(r.snaps.snapshot.rowOrder, c.rowOrder);
  }
}

/* A branch's last node value is the optimizer's 2009; the MIP chart's best
   solution so far is its 2006, and the best solution (2003) only where
   2006 cannot be read. */
TEST(OptProgress, NodeValuesComeFromTheOptimizer) {
  for (bool readable : {true, false}) {
    Rig r;
    r.cb.options.drawTree = r.cb.options.drawMip = true;
    FakeProblem f = mipProblem();
    f.ints[1017] = 1;
    f.dbls[2003] = 14;
    f.dbls[2009] = 0.75;
    if (readable) f.dbls[2006] = 12;
    r.cb.logCallback(&f, OE_LOADED);
    r.cb.onChangeBranch(&f, 0, 0, 2.0);
    ASSERT_EQ(r.sink.nodes.size(), 1u);
    EXPECT_EQ(r.sink.nodes[0].values[3], 0.75);
    ASSERT_FALSE(r.sink.mips.empty());
    EXPECT_EQ(r.sink.mips.back().last, 14);
    EXPECT_EQ(r.sink.mips.back().best, readable ? 12 : 14);
  }
}

/* The presolve callback reaches the LP log stage: the LP algorithm (1047)
   chooses the simplex or the barrier page there and is what the
   statistics page shows. */
TEST(OptProgress, PresolveStageShowsThePageOfTheAlgorithm) {
  struct Case {
    int algorithm, page;
    const char *text;
  } cases[] = {{0, 1, "Simplex primal"}, {1, 1, "Simplex dual"}, {2, 2, "Barrier"},
               {3, 1, "Simplex primal"}, {4, 1, "Simplex dual"}, {5, 2, "Barrier"}};
  for (const Case &c : cases) {
    Rig r;
    FakeProblem f = mipProblem();
    f.ints[1047] = c.algorithm;
    f.ints[5001] = 0;
    f.ints[5005] = 0;
    r.cb.logCallback(&f, OE_LOADED);
    r.cb.logCallback(&f, OE_OPT_START);
    r.cb.logCallback(&f, OE_MATRIX_READY);
    EXPECT_EQ(ProgressProbe::stageOf(r.cb, &f), 3);
    r.cb.onPresolve(&f);
    EXPECT_EQ(ProgressProbe::stageOf(r.cb, &f), 4) << c.algorithm;
    EXPECT_EQ(r.status.lpPage, c.page) << c.algorithm;
    EXPECT_EQ(r.status.algorithm, c.algorithm);
    EXPECT_EQ(algorithmText(r.status.algorithm), c.text);
  }
}

namespace {
/* Called before the progress callbacks' own LP log (higher priority): was
   the LP log stage already reached when the first LP log came? */
struct FirstLpLog {
  ProgressCallbacks *cb = nullptr;
  void *problem = nullptr;
  int calls = 0;
  bool stageFourBefore = false;
};
int firstLpLog(TRNSprob, void *d) {
  FirstLpLog *f = static_cast<FirstLpLog *>(d);
  if (f->calls++ == 0)
    for (auto &s : ProgressProbe::stagesDone(*f->cb))
      if (s.first == f->problem && s.second == 4) f->stageFourBefore = true;
  return 0;
}
} // namespace

/* One real solve: the optimizer library calls the same callbacks on a
   small MIP; at the end the statistics equal the optimizer's own figures
   and the snapshot holds its solution. The presolve callback reaches the
   LP log stage before the first LP log; the algorithm, the best objective
   so far and the branch estimate are the optimizer's. */
TEST(OptProgress, RealSolveOfASmallMip) {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  TRNSprob p = nullptr;
  ASSERT_EQ(TRNScreateprob(&p), 0);
  RecordingSink sink;
  OptStatus status;
  SnapshotStore snaps(trnsAccess());
  ProgressCallbacks cb(trnsAccess(), sink, status, snaps);
  sink.cb = &cb;
  cb.options.drawMip = cb.options.drawTree = cb.options.drawSimplex = true;
  cb.registerCallbacks = [&cb](void *q) { registerTrnsCallbacks(cb, q); };
  cb.logCallback(p, OE_CREATED);
  ASSERT_EQ(TRNSreadprob(p, "/usr/share/coin/Data/Sample/p0033.mps", ""), 0);
  FirstLpLog first;
  first.cb = &cb;
  first.problem = p;
  ASSERT_EQ(TRNSsetintcontrol(p, 8009, 1), 0);  /* an LP log at every iteration */
  ASSERT_EQ(TRNSaddcblplog(p, firstLpLog, &first, 1), 0);
  cb.logCallback(p, OE_LOADED);
  cb.logCallback(p, OE_OPT_START);
  cb.logCallback(p, OE_MATRIX_READY);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  cb.logCallback(p, OE_OPT_FINISHED);
  auto done = ProgressProbe::stagesDone(cb);
  EXPECT_EQ(stagesOf(done, p), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_GT(first.calls, 0);
  EXPECT_TRUE(first.stageFourBefore);
  EXPECT_EQ(status.presolvedKnown, 1);
  /* p0033 presolved: 15 of its 16 rows, 32 of its 33 columns (the clp
     command line's "Presolve 15 (-1) rows, 32 (-1) columns") */
  EXPECT_EQ(status.presolvedRows, 15);
  EXPECT_EQ(status.presolvedColumns, 32);
  /* the root LP: dual simplex, as the optimizer says */
  int alg = -1;
  TRNSgetintattrib(p, 1047, &alg);
  EXPECT_EQ(alg, 1);
  EXPECT_EQ(status.algorithm, 1);
  EXPECT_EQ(algorithmText(status.algorithm), "Simplex dual");
  /* the best so far is the incumbent, "none" before the first */
  ASSERT_FALSE(sink.mips.empty());
  int withSolution = 0;
  for (auto &m : sink.mips) {
    if (m.hasSolution) {
      ++withSolution;
      EXPECT_NEAR(m.best, m.last, 1e-9);
    } else {
      EXPECT_EQ(m.best, 1e40);
    }
  }
  EXPECT_GT(withSolution, 0);
  TRNSremovecblplog(p, firstLpLog, &first);
  int ints[][2] = {{1124, 0}, {1214, 0}, {1006, 0}, {1032, 0}, {1015, 0}, {1017, 0}};
  for (auto &a : ints) TRNSgetintattrib(p, a[0], &a[1]);
  double best = 0, bound = 0;
  TRNSgetdblattrib(p, 2003, &best);
  TRNSgetdblattrib(p, 2004, &bound);
  EXPECT_EQ(status.rows, ints[0][1]);
  EXPECT_EQ(status.columns, ints[1][1]);
  EXPECT_EQ(status.nonzeros, ints[2][1]);
  EXPECT_EQ(status.entities, ints[3][1]);
  EXPECT_EQ(status.activeNodes, ints[4][1]);
  EXPECT_EQ(status.bestSolution, best);
  EXPECT_EQ(status.bestBound, bound);
  EXPECT_NEAR(best, 3089.0, 1e-6);
  EXPECT_GT(ints[5][1], 0);
  EXPECT_EQ(status.globalStatus, "Solution is optimal.");
  EXPECT_EQ(status.globalDone, 1);
  EXPECT_GT(sink.simplexPoints, 0);
  EXPECT_GT(sink.solutions, 0);
  EXPECT_FALSE(sink.nodes.empty());
  EXPECT_EQ(sink.treeLockedAtGui, 0);
  /* the snapshot's solution is the optimizer's */
  ASSERT_EQ(snaps.snapshot.columns.size(), static_cast<size_t>(ints[1][1]));
  std::vector<double> x(snaps.snapshot.columns.size()), slack(snaps.snapshot.rows.size());
  ASSERT_EQ(TRNSgetmipsol(p, x.data(), slack.data()), 0);
  for (size_t j = 0; j < x.size(); ++j) EXPECT_EQ(snaps.snapshot.columns[j].value, x[j]) << j;
  ASSERT_EQ(snaps.snapshot.objectiveValues.size(), 1u);
  EXPECT_EQ(snaps.snapshot.objectiveValues[0], best);
  /* a branch carries the estimate the optimizer holds for it (on lseu:
     p0033's search, preprocessed as the cbc command line's, needs none) */
  sink.nodes.clear();
  ASSERT_EQ(TRNSreadprob(p, "/usr/share/coin/Data/Sample/lseu.mps", ""), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  int branches = 0;
  for (auto &n : sink.nodes)
    if (n.type == 0) {
      ++branches;
      EXPECT_EQ(n.values[3], n.estimate) << n.node;
    }
  EXPECT_GT(branches, 0);
  removeTrnsCallbacks(cb, p);
  cb.logCallback(p, OE_DESTROYED);
  TRNSdestroyprob(p);
  TRNSfree();
}

/* A real LP whose presolve turns a singleton row into a bound, moves a
   fixed column into the right-hand side and the objective constant and
   drops an empty row: the presolved figures and the presolved copy the
   matrix views draw are that form, not the loaded problem, and so are its
   scaling statistics (right-hand sides up to 1 instead of 5, costs up to
   1 instead of the fixed column's 3). */
TEST(OptProgress, RealPresolvedCopyIsThePresolvedProblem) {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  TRNSprob p = nullptr;
  ASSERT_EQ(TRNScreateprob(&p), 0);
  TRNSsetintcontrol(p, 8035, 0);
  {
    RecordingSink sink;
    OptStatus status;
    SnapshotStore snaps(trnsAccess());
    ProgressCallbacks cb(trnsAccess(), sink, status, snaps);
    sink.cb = &cb;
    cb.options.showMatrix = cb.options.showPresolvedMatrix = true;
    cb.registerCallbacks = [&cb](void *q) { registerTrnsCallbacks(cb, q); };
    cb.logCallback(p, OE_CREATED);
    /* columns y1 y2 y3 f (fixed at 2); rows ra rb rc, s: y1 <= 4, e: empty */
    char type[] = {'G', 'G', 'G', 'L', 'L'};
    double rhs[] = {3, 1, 1, 4, 5}, obj[] = {1, 1, 1, 3};
    double lb[] = {0, 0, 0, 2}, ub[] = {10, 10, 10, 2};
    int start[] = {0, 4, 7, 10, 11};
    int index[] = {0, 1, 2, 3, 0, 1, 2, 0, 1, 2, 0};
    double value[] = {1, 1, -1, 1, 1, -1, 1, -1, 1, 1, 1};
    ASSERT_EQ(TRNSloadlp(p, "small", 4, 5, type, rhs, nullptr, obj, start, nullptr, index,
                         value, lb, ub),
              0);
    cb.logCallback(p, OE_LOADED);
    cb.logCallback(p, OE_OPT_START);
    cb.logCallback(p, OE_MATRIX_READY);
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
    cb.logCallback(p, OE_OPT_FINISHED);
    double objective = 0;
    TRNSgetdblattrib(p, 2001, &objective);
    EXPECT_NEAR(objective, 9.0, 1e-9);
    EXPECT_EQ(status.rows, 5);
    EXPECT_EQ(status.columns, 4);
    EXPECT_EQ(status.nonzeros, 11);
    EXPECT_EQ(status.presolvedKnown, 1);
    EXPECT_EQ(status.presolvedRows, 3);
    EXPECT_EQ(status.presolvedColumns, 3);
    EXPECT_EQ(status.presolvedNonzeros, 9);
    ASSERT_NE(cb.problemCopy, nullptr);
    ASSERT_NE(cb.presolvedCopy, nullptr);
    int sizes[2][2] = {};
    void *copies[2] = {cb.problemCopy, cb.presolvedCopy};
    for (int k = 0; k < 2; ++k) {
      TRNSgetintattrib(static_cast<TRNSprob>(copies[k]), 1001, &sizes[k][0]);
      TRNSgetintattrib(static_cast<TRNSprob>(copies[k]), 1018, &sizes[k][1]);
    }
    EXPECT_EQ(sizes[0][0], 5);
    EXPECT_EQ(sizes[0][1], 4);
    EXPECT_EQ(sizes[1][0], 3);
    EXPECT_EQ(sizes[1][1], 3);
    ASSERT_EQ(cb.matrixStats[0].computed, 1);
    ASSERT_EQ(cb.matrixStats[1].computed, 1);
    EXPECT_EQ(cb.matrixStats[0].maxRhs, 5);
    EXPECT_EQ(cb.matrixStats[1].maxRhs, 1);
    EXPECT_EQ(cb.matrixStats[0].maxObj, 3);
    EXPECT_EQ(cb.matrixStats[1].maxObj, 1);
    removeTrnsCallbacks(cb, p);
    cb.logCallback(p, OE_DESTROYED);
  }
  TRNSdestroyprob(p);
  TRNSfree();
}

namespace {
int libraryNodeSolve(TRNSprob, void *, int *, int *, double *, double *, double *, double *) {
  return 0;  /* the library solves the node itself */
}
/* the MIPLOG control of every worker that solved a node */
struct WorkerControls {
  std::mutex lock;
  std::map<TRNSprob, int> mipLog;
};
int recordingNodeSolve(TRNSprob p, void *data, int *, int *, double *, double *, double *, double *) {
  auto *w = static_cast<WorkerControls *>(data);
  int v = 0;
  TRNSgetintcontrol(p, 8028, &v);
  std::lock_guard<std::mutex> g(w->lock);
  w->mipLog[p] = v;
  return 0;
}
} // namespace

/* The library's own branch and bound on two worker copies: their
   callbacks run on the workers' threads and count for the master. */
TEST(OptProgress, RealSearchOnWorkerCopiesKeepsTheMastersStages) {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  TRNSprob p = nullptr;
  ASSERT_EQ(TRNScreateprob(&p), 0);
  RecordingSink sink;
  OptStatus status;
  SnapshotStore snaps(trnsAccess());
  ProgressCallbacks cb(trnsAccess(), sink, status, snaps);
  sink.cb = &cb;
  cb.options.drawTree = cb.options.drawMip = true;
  cb.registerCallbacks = [&cb](void *q) { registerTrnsCallbacks(cb, q); };
  cb.logCallback(p, OE_CREATED);
  ASSERT_EQ(TRNSreadprob(p, "/usr/share/coin/Data/Sample/p0033.mps", ""), 0);
  ASSERT_EQ(TRNSsetintcontrol(p, 8079, 2), 0);
  ASSERT_EQ(TRNSsetcbsolvenode(p, libraryNodeSolve, nullptr), 0);
  cb.logCallback(p, OE_LOADED);
  cb.logCallback(p, OE_OPT_START);
  cb.logCallback(p, OE_MATRIX_READY);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  cb.logCallback(p, OE_OPT_FINISHED);
  auto done = ProgressProbe::stagesDone(cb);
  EXPECT_EQ(stagesOf(done, p), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(done.size(), 10u);   /* no stage of a worker copy */
  EXPECT_FALSE(sink.nodes.empty());
  EXPECT_GT(sink.offThreadNodes, 0);  /* nodes came from the workers' threads */
  double best = 0;
  TRNSgetdblattrib(p, 2003, &best);
  EXPECT_NEAR(best, 3089.0, 1e-6);
  EXPECT_EQ(status.bestSolution, best);
  EXPECT_EQ(status.globalStatus, "Solution is optimal.");
  removeTrnsCallbacks(cb, p);
  cb.logCallback(p, OE_DESTROYED);
  TRNSdestroyprob(p);
  TRNSfree();
}

/* A matrix optimisation's global search on two worker threads: each worker
   takes the controls of the strategy text of its number when that begins
   with "THREADSETTINGS", and says so in the output; a model run's workers
   keep the master's controls. */
TEST(OptProgress, WorkerThreadsTakeTheirThreadSettingsInAMatrixOptimisation) {
  for (bool matrix : {true, false}) {
    ASSERT_EQ(TRNSinit(nullptr), 0);
    TRNSprob p = nullptr;
    ASSERT_EQ(TRNScreateprob(&p), 0);
    RecordingSink sink;
    OptStatus status;
    SnapshotStore snaps(trnsAccess());
    ProgressCallbacks cb(trnsAccess(), sink, status, snaps);
    sink.cb = &cb;
    cb.matrixOptimisation = matrix;
    cb.threadSettings = {"MIPLOG=1", "THREADSETTINGS: MIPLOG=-7", "threadsettings\r\nMIPLOG=-9", "", ""};
    cb.registerCallbacks = [&cb](void *q) { registerTrnsCallbacks(cb, q); };
    cb.logCallback(p, OE_CREATED);
    ASSERT_EQ(TRNSreadprob(p, "/usr/share/coin/Data/Sample/p0033.mps", ""), 0);
    ASSERT_EQ(TRNSsetintcontrol(p, 8079, 2), 0);
    ASSERT_EQ(TRNSsetintcontrol(p, 8028, 0), 0);
    WorkerControls workers;
    ASSERT_EQ(TRNSsetcbsolvenode(p, recordingNodeSolve, &workers), 0);
    cb.logCallback(p, OE_LOADED);
    cb.logCallback(p, OE_OPT_START);
    cb.logCallback(p, OE_MATRIX_READY);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
    cb.logCallback(p, OE_OPT_FINISHED);
    std::multiset<int> logs;
    for (auto &w : workers.mipLog) logs.insert(w.second);
    std::vector<std::string> created;
    for (const std::string &o : sink.outputs)
      if (o == "2:Thread created\n") created.push_back(o);
    /* a worker that solved no node of so small a search is not seen */
    ASSERT_FALSE(logs.empty());
    for (int v : logs) {
      if (matrix) EXPECT_TRUE(v == -7 || v == -9) << v;
      else EXPECT_EQ(v, 0);
    }
    EXPECT_EQ(created.size(), matrix ? 2u : 0u) << ::testing::PrintToString(sink.outputs);
    removeTrnsCallbacks(cb, p);
    cb.logCallback(p, OE_DESTROYED);
    TRNSdestroyprob(p);
    TRNSfree();
  }
}
