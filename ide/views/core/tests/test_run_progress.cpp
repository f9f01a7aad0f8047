/*
 * The run pane's progress views tied to the optimizer: a real search of
 * the optimizer library reports through the same callbacks the IDE
 * registers; the messages reach a "GUI" thread of the test, which draws
 * the progress charts; the branch-and-bound tree and the statistics end
 * with the optimizer's own figures. At every hand-over to the GUI thread
 * the tree locks are free (no send or pause under them).
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "chart_setups.h"
#include "fake_optimizer.h"
#include "run_progress.h"
#include "trns.h"

using namespace qen;

namespace {

/* A GUI thread: runs what the callbacks hand over, one at a time, while
   the sender waits. */
class GuiThread {
public:
  GuiThread() : t_([this] { loop(); }) {}
  ~GuiThread() {
    {
      std::lock_guard<std::mutex> g(m_);
      quit_ = true;
    }
    cv_.notify_all();
    t_.join();
  }
  void run(const std::function<void()> &f) {
    std::unique_lock<std::mutex> g(m_);
    bool done = false;
    q_.push_back([&] {
      f();
      std::lock_guard<std::mutex> h(m_);
      done = true;
    });
    cv_.notify_all();
    cv_.wait(g, [&] { return done; });
  }
  std::thread::id id() const { return t_.get_id(); }

private:
  void loop() {
    std::unique_lock<std::mutex> g(m_);
    for (;;) {
      cv_.wait(g, [&] { return quit_ || !q_.empty(); });
      if (q_.empty()) return;
      auto f = std::move(q_.front());
      q_.pop_front();
      g.unlock();
      f();
      cv_.notify_all();
      g.lock();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> q_;
  bool quit_ = false;
  std::thread t_;
};

struct Views : ProgressViewsSink {
  int charts = 0, stats = 0;
  void repaintChart(int) override { ++charts; }
  void repaintStats() override { ++stats; }
};

int seriesCount(Chart &c, const std::string &name) {
  for (int k = 0; k < c.data().count; ++k)
    if (c.getPlot(k)->name == name) return c.getPlot(k)->count();
  return -1;
}

/* the optimizer's messages of failures (type 4: errors) */
void onMessage(TRNSprob, void *data, const char *text, int len, int type) {
  if (type >= 3 && text) static_cast<std::vector<std::string> *>(data)->emplace_back(text, static_cast<size_t>(len));
}

struct Solve {
  const char *file;
  double optimum;
};

} // namespace

TEST(RunProgress, AFailedReadForAViewIsAnOutputLineOfStyleOne) {
  qen_test::FakeAccess access;
  RunProgress p(access);
  std::vector<std::pair<std::string, int>> lines;
  p.outputLine = [&](const std::string &t, int style) { lines.emplace_back(t, style); };
  qen_test::FakeProblem f = qen_test::smallProblem();
  p.snapshots.captureProblem(&f, 0);
  f.ints[1017] = 2;
  f.ints[1011] = 4;
  f.dbls[2003] = 17.5;
  f.failMipSol = true;
  p.snapshots.fetchSolution(&f, true, nullptr, nullptr);
  EXPECT_EQ(lines, (std::vector<std::pair<std::string, int>>{{"Unexpected failure in TRNSgetmipsol", 1}}));
}

TEST(RunProgress, NodeReportsCarryWhatTheTreeNeeds) {
  TreeNodeRecord b;
  b.type = 0, b.parent = 1, b.node = 2, b.entity = "x(3)", b.bound = 0.5, b.firstBranch = 1, b.estimate = 7;
  b.values[0] = 10, b.values[1] = 9, b.values[2] = 12;
  NodeReport r = nodeReport(b, &b);
  EXPECT_EQ(r.problem, &b);
  EXPECT_EQ(r.type, kNodeOpen);
  EXPECT_EQ(r.label, "x(3)");
  EXPECT_EQ(r.firstBranch, 1);
  EXPECT_EQ(r.branchingValue, 0.5);
  EXPECT_EQ(r.gap, -12345678);
  EXPECT_EQ(r.estimatedDegradation, 7);
  EXPECT_EQ(r.relaxedObjective, 10);
  EXPECT_EQ(r.bestBound, 9);
  EXPECT_EQ(r.bestSolution, 12);
  TreeNodeRecord s;
  s.type = 1, s.parent = 2, s.node = 5, s.solutions = 3, s.entity = "ignored", s.firstBranch = 0;
  s.values[3] = 0.25;
  r = nodeReport(s, nullptr);
  EXPECT_EQ(r.type, kNodeSolution);
  EXPECT_EQ(r.label, "");
  EXPECT_EQ(r.firstBranch, -1);
  EXPECT_EQ(r.solutionNumber, 3);
  EXPECT_EQ(r.gap, 0.25);
  EXPECT_EQ(r.estimatedDegradation, 1e40);
}

TEST(RunProgress, ChartsAreSetUpAsTheTableSays) {
  RunProgress rp;
  Chart charts[6];
  int controls[6] = {ChartBarrier, ChartSlp1, ChartSlp2, ChartSimplex, ChartMipGap, ChartMipObjective};
  for (int k = 0; k < 6; ++k) rp.attachChart(controls[k], &charts[k]);
  charts[4].addPlot("old", 1, 0);
  rp.setupCharts();
  for (int k = 0; k < 6; ++k) {
    const ChartSetup *s = chartSetup(controls[k]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(charts[k].data().title, s->title);
    ASSERT_EQ(charts[k].data().count, static_cast<int>(s->series.size())) << s->title;
    for (size_t i = 0; i < s->series.size(); ++i) {
      const Plot *p = charts[k].getPlot(static_cast<int>(i));
      EXPECT_EQ(p->name, s->series[i].name);
      EXPECT_EQ(p->flags, s->series[i].flags);
      EXPECT_EQ(p->valueKind, s->series[i].valueKind);
      EXPECT_EQ(p->label, s->series[i].label);
      EXPECT_EQ(p->colour, static_cast<uint32_t>(s->series[i].colour));
    }
    EXPECT_EQ(charts[k].data().ranges[RangeBottomX].label, "Time");
    EXPECT_EQ(charts[k].data().ranges[RangeRightY].shown, s->rightY.empty() ? 0 : 1);
  }
}

/* Real searches: the library's callbacks drive the views through a GUI
   thread; the tree holds every node the search reported, linked below
   its parent, and the statistics are the optimizer's figures. */
TEST(RunProgress, RealSearchFillsTheChartsTheTreeAndTheStatistics) {
  const Solve solves[] = {{"/usr/share/coin/Data/Sample/p0201.mps", 7615.0},
                          {"/usr/share/coin/Data/Sample/lseu.mps", 1120.0}};
  for (const Solve &sv : solves) {
    SCOPED_TRACE(sv.file);
    ASSERT_EQ(TRNSinit(nullptr), 0);
    TRNSprob p = nullptr;
    ASSERT_EQ(TRNScreateprob(&p), 0);
    GuiThread gui;
    RunProgress rp;
    Views views;
    rp.setViews(&views);
    Chart charts[6];
    int controls[6] = {ChartBarrier, ChartSlp1, ChartSlp2, ChartSimplex, ChartMipGap, ChartMipObjective};
    for (int k = 0; k < 6; ++k) rp.attachChart(controls[k], &charts[k]);
    int handovers = 0, treeLockedAtGui = 0, offGui = 0;
    rp.toGui = [&](const std::function<void()> &f) {
      ++handovers;
      /* F8: neither tree lock is held by the sender */
      if (!rp.callbacks.treeLock().try_lock()) ++treeLockedAtGui;
      else rp.callbacks.treeLock().unlock();
      bool free = rp.tree.withStore([](NodeStore &) { return true; });
      (void)free;
      gui.run([&] {
        if (std::this_thread::get_id() != gui.id()) ++offGui;
        f();
      });
    };
    RunOptionValues opts;  /* the defaults: simplex, MIP and tree drawn */
    rp.runStarted(opts, "facility.vrl");
    rp.logCallback(p, OE_CREATED);
    ASSERT_EQ(TRNSreadprob(p, sv.file, ""), 0);
    std::vector<std::string> errors;
    TRNSaddcbmessage(p, onMessage, &errors, 0);
    rp.logCallback(p, OE_LOADED);
    rp.logCallback(p, OE_OPT_START);
    rp.logCallback(p, OE_MATRIX_READY);
    rp.logCallback(p, OE_GLOBAL_START);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
    rp.logCallback(p, OE_OPT_FINISHED);

    double best = 0, bound = 0;
    int nodes = 0, active = 0, solutions = 0;
    TRNSgetdblattrib(p, 2003, &best);
    TRNSgetdblattrib(p, 2004, &bound);
    TRNSgetintattrib(p, 1013, &nodes);   /* nodes solved */
    TRNSgetintattrib(p, 1015, &active);
    TRNSgetintattrib(p, 1017, &solutions);
    EXPECT_NEAR(best, sv.optimum, 1e-6);
    EXPECT_EQ(rp.status.bestSolution, best);
    EXPECT_EQ(rp.status.bestBound, bound);
    EXPECT_EQ(rp.status.activeNodes, active);
    EXPECT_EQ(rp.status.globalStatus, "Solution is optimal.");
    EXPECT_GT(nodes, 1);
    /* the callbacks ask for nothing the optimizer does not know: each such
       question would write an error line into the run's output */
    for (const std::string &e : errors) ADD_FAILURE() << "optimizer error: " << e;
    EXPECT_GT(handovers, 0);
    EXPECT_EQ(treeLockedAtGui, 0);
    EXPECT_EQ(offGui, 0);
    /* the tree: every reported node placed, each one below its parent */
    rp.tree.withStore([&](NodeStore &s) {
      EXPECT_EQ(s.pendingCount(), 0u);
      EXPECT_GT(s.storedCount(), 1);
      /* the tree knows the search's solutions and its best one, whose node
         it marks */
      EXPECT_EQ(s.numberOfSolutions, solutions);
      EXPECT_NEAR(s.bestSolutionValue, best, 1e-6);
      /* at least every node solved is in the tree; none beyond the highest number */
      EXPECT_GE(s.storedCount(), nodes);
      EXPECT_LE(s.storedCount(), s.highestNumber());
      int linked = 0;
      for (int n = 2; n <= s.highestNumber(); ++n)
        if (s.stored(n)) {
          const NodeRecord &r = s.record(n);
          EXPECT_TRUE(s.stored(r.parent)) << n;
          if (r.parent > 0 && (s.record(r.parent).downChild == n || s.record(r.parent).upChild == n)) ++linked;
        }
      /* every node but the root hangs below its parent (the way taken first
         comes with each branch) */
      EXPECT_EQ(linked, s.storedCount() - 1);
      EXPECT_EQ(s.numberOfSolutions >= 0, true);
      return 0;
    });
    /* the charts: the gap and the solutions drawn, the last gap the optimizer's */
    Chart &gap = charts[4], &obj = charts[5];
    EXPECT_GT(seriesCount(gap, "Gap"), 0);
    EXPECT_EQ(seriesCount(gap, "Integer solution"), rp.handled(33664));
    EXPECT_GT(rp.handled(33664), 0);
    EXPECT_GT(seriesCount(obj, "Best bound"), 0);
    Plot *bestLine = obj.getPlot(0);
    ASSERT_EQ(bestLine->name, "Best solution");
    ASSERT_GT(bestLine->count(), 0);
    /* the best-solution line follows the solutions, never the missing 0 */
    EXPECT_EQ(bestLine->y(bestLine->count() - 1), best);
    for (int i = 0; i < bestLine->count(); ++i) EXPECT_GE(bestLine->y(i), best - 1e-6) << i;
    EXPECT_GT(seriesCount(charts[3], "Objective"), 0);
    /* the MIP charts were saved at the end of the search */
    EXPECT_EQ(gap.historySize(), 1u);
    EXPECT_EQ(obj.historySize(), 1u);
    removeTrnsCallbacks(rp.callbacks, p);
    rp.logCallback(p, OE_DESTROYED);
    TRNSdestroyprob(p);
    TRNSfree();
  }
}

/* Watching a search keeps its optimum. (Not always its tree: the
   preprocessing of these samples removes columns, so a search watched in
   the problem's numbering runs without it and walks another tree.) */
TEST(RunProgress, WatchingASearchKeepsItsOptimum) {
  for (const char *file : {"/usr/share/coin/Data/Sample/p0201.mps", "/usr/share/coin/Data/Sample/lseu.mps"}) {
    SCOPED_TRACE(file);
    int nodes[2] = {0, 0};
    double best[2] = {0, 0};
    for (int watched = 0; watched < 2; ++watched) {
      ASSERT_EQ(TRNSinit(nullptr), 0);
      TRNSprob p = nullptr;
      ASSERT_EQ(TRNScreateprob(&p), 0);
      RunProgress rp;
      RunOptionValues opts;
      rp.runStarted(opts, "m.vrl");
      if (watched) rp.logCallback(p, OE_CREATED);
      ASSERT_EQ(TRNSreadprob(p, file, ""), 0);
      if (watched) {
        rp.logCallback(p, OE_LOADED);
        rp.logCallback(p, OE_OPT_START);
        rp.logCallback(p, OE_MATRIX_READY);
        rp.logCallback(p, OE_GLOBAL_START);
      }
      ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
      if (watched) rp.logCallback(p, OE_OPT_FINISHED);
      TRNSgetintattrib(p, 1013, &nodes[watched]);
      TRNSgetdblattrib(p, 2003, &best[watched]);
      if (watched) {
        removeTrnsCallbacks(rp.callbacks, p);
        rp.logCallback(p, OE_DESTROYED);
      }
      TRNSdestroyprob(p);
      TRNSfree();
    }
    EXPECT_GT(nodes[0], 0);
    EXPECT_GT(nodes[1], 0);
    EXPECT_NEAR(best[1], best[0], 1e-9 * std::max(1.0, std::fabs(best[0])));
  }
}
