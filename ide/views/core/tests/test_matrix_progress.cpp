/* The progress charts of a matrix optimisation: two strategies on real
 * problems (afiro as an LP, p0201 as a MIP) each draw their own simplex
 * and MIP charts, titled with their settings and kept in the charts'
 * history under their own names; the points drawn are the optimizer's own
 * figures, and a problem's callbacks are gone once its run is over. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "chart_setups.h"
#include "matrix_progress.h"
#include "trns.h"

using namespace qen;

namespace {

struct Quiet : MatrixRunSink {
  std::vector<int> started;
  void statusMessage(const std::string &) override {}
  void outputText(const std::string &, int) override {}
  void runStarted(int i) override { started.push_back(i); }
};

struct Charts {
  Chart c[6];
  const int controls[6] = {ChartBarrier, ChartSlp1, ChartSlp2, ChartSimplex, ChartMipGap, ChartMipObjective};
  explicit Charts(RunProgress &rp) {
    for (int k = 0; k < 6; ++k) rp.attachChart(controls[k], &c[k]);
  }
  Chart &of(int control) {
    for (int k = 0; k < 6; ++k)
      if (controls[k] == control) return c[k];
    return c[0];
  }
};

int pointsOf(const Chart &c, const std::string &series) {
  for (int k = 0; k < c.data().count; ++k)
    if (const Plot *p = c.getPlot(k))
      if (p->name == series) return p->count();
  return -1;
}

double lastY(const Chart &c, const std::string &series) {
  for (int k = 0; k < c.data().count; ++k)
    if (const Plot *p = c.getPlot(k))
      if (p->name == series && p->count() > 0) return p->y(p->count() - 1);
  return NAN;
}

} // namespace

TEST(MatrixProgress, EachStrategyDrawsItsOwnChartsKeptUnderItsName) {
  struct Case { const char *file; int chart; const char *series; bool mip; double optimum; };
  const Case cases[] = {
      {"/usr/share/coin/Data/Sample/afiro.mps", ChartSimplex, "Objective", false, -464.753142857},
      {"/usr/share/coin/Data/Sample/p0201.mps", ChartMipObjective, "Best solution", true, 7615.0},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.file);
    ASSERT_EQ(TRNSinit(nullptr), 0);
    RunProgress rp;
    Charts charts(rp);
    Quiet sink;
    SnapshotStore store{trnsAccess()};
    IisData iis;
    MatrixOptimiser opt{sink, store, iis};
    MatrixProgress progress(rp, opt);
    MatrixRunSettings s;
    s.matrixFile = cs.file;
    s.kind = cs.mip ? 1 : 0;
    s.writeSummary = false;
    s.strategies[0] = {"(defaults)\r\n", true};
    s.strategies[2] = {"(primal only)\r\nDEFAULTALG=2\r\n", true};
    RunOptionValues o;  /* simplex and MIP points drawn */
    matrixProgressStarted(rp, o, s);
    std::vector<int> lastTitles;
    TRNSprob kept = nullptr;
    opt.keepProblem = [&](TRNSprob p) {
      if (kept) TRNSdestroyprob(kept);
      kept = p;
      return true;
    };
    for (int i = 0; i < kStrategies; ++i) {
      if (!s.strategies[i].run) continue;
      progress.beginStrategy(s, i);
      opt.runStrategy(s, i);
      /* this strategy's charts: titled with its settings, drawn to the optimum */
      Chart &c = charts.of(cs.chart);
      EXPECT_NE(c.data().title.find(i == 0 ? "(defaults)" : "DEFAULTALG=2"), std::string::npos) << c.data().title;
      EXPECT_GT(pointsOf(c, cs.series), 0) << i;
      EXPECT_NEAR(lastY(c, cs.series), cs.optimum, 1e-6 * std::fabs(cs.optimum)) << i;
    }
    EXPECT_EQ(sink.started, (std::vector<int>{0, 2}));
    /* the history keeps each strategy's charts under its name */
    Chart &c = charts.of(cs.chart);
    ASSERT_EQ(c.historySize(), 2u);
    EXPECT_NE(c.historyTitle(0).find("Strategy 1: " + std::string(cs.mip ? "p0201.mps" : "afiro.mps")),
              std::string::npos) << c.historyTitle(0);
    EXPECT_NE(c.historyTitle(1).find("Strategy 3: "), std::string::npos) << c.historyTitle(1);
    ASSERT_TRUE(c.selectHistory(c.historyTitle(0)));
    EXPECT_NE(c.data().title.find("(defaults)"), std::string::npos);
    EXPECT_NEAR(lastY(c, cs.series), cs.optimum, 1e-6 * std::fabs(cs.optimum));
    /* the kept problem reports nothing more: its callbacks were taken off */
    ASSERT_NE(kept, nullptr);
    int simplexBefore = rp.handled(33665), mipBefore = rp.handled(PM_MIP_POINT);
    ASSERT_EQ(TRNSlpoptimize(kept, ""), 0);
    if (cs.mip) { ASSERT_EQ(TRNSmipoptimize(kept, ""), 0); }
    EXPECT_EQ(rp.handled(33665), simplexBefore);
    EXPECT_EQ(rp.handled(PM_MIP_POINT), mipBefore);
    TRNSdestroyprob(kept);
    /* after the run, the charts of a model's run show their own titles */
    matrixProgressEnded(rp);
    EXPECT_FALSE(rp.callbacks.matrixOptimisation);
    rp.runStarted(o, "model.vrl");
    EXPECT_EQ(charts.of(cs.chart).data().title, chartSetup(cs.chart)->title);
    TRNSfree();
  }
}

/* A model's problem stays alive while its model is loaded, and a model run
   leaves it the run's problem; a matrix optimisation started afterwards
   reports to the views all the same: the statistics reach the search's
   end, and its tree is stored. */
TEST(MatrixProgress, AfterAModelRunTheStrategysProblemIsTheRunsOwn) {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  RunProgress rp;
  TRNSprob model = nullptr;
  ASSERT_EQ(TRNScreateprob(&model), 0);
  ASSERT_EQ(TRNSreadprob(model, "/usr/share/coin/Data/Sample/afiro.mps", ""), 0);
  for (int e : {OE_CREATED, OE_LOADED, OE_OPT_START, OE_MATRIX_READY, OE_LP_FINISHED, OE_OPT_FINISHED})
    rp.logCallback(model, e);
  Quiet sink;
  SnapshotStore store{trnsAccess()};
  IisData iis;
  MatrixOptimiser opt{sink, store, iis};
  MatrixProgress progress(rp, opt);
  MatrixRunSettings s;
  s.matrixFile = "/usr/share/coin/Data/Sample/p0201.mps";
  s.kind = 1;
  s.writeSummary = false;
  s.strategies[0] = {"", true};
  RunOptionValues o;
  matrixProgressStarted(rp, o, s);
  progress.beginStrategy(s, 0);
  opt.runStrategy(s, 0);
  EXPECT_EQ(rp.status.lpStatus, "LP Optimal");
  EXPECT_EQ(rp.status.globalStatus, "Solution is optimal.");
  EXPECT_EQ(rp.status.overallStatus, "Finished global search.");
  EXPECT_NEAR(rp.status.bestSolution, 7615.0, 1e-6);
  int stored = rp.tree.withStore([](NodeStore &n) { return n.storedCount(); });
  EXPECT_GT(stored, 0);
  matrixProgressEnded(rp);
  TRNSdestroyprob(model);
  TRNSfree();
}

TEST(MatrixProgress, StrategyChartNames) {
  EXPECT_EQ(strategyChartName(0, "/data/afiro.mps"), "Strategy 1: afiro.mps");
  EXPECT_EQ(strategyChartName(4, "k.lp"), "Strategy 5: k.lp");
}

/* The Solutions caption follows how the last matrix optimisation was
   started; a model's run after it keeps it. */
TEST(MatrixProgress, TheSolutionsCaptionFollowsTheLastMatrixOptimisation) {
  RunProgress rp;
  MatrixResults shown;
  rp.results = &shown;
  MatrixRunSettings s;
  s.matrixFile = "p0201.mps";
  RunOptionValues o;
  for (bool nBest : {true, false}) {
    s.findNBest = nBest;
    matrixProgressStarted(rp, o, s);
    matrixProgressEnded(rp);
    rp.runStarted(o, "model.vrl");
    EXPECT_EQ(shown.nBestSolutions, nBest);
  }
}

/* The status bar while a matrix file is read: "Loading <file>...", then the
   optimisation's stages; a model's run says nothing there. */
TEST(MatrixProgress, TheStatusBarSaysWhichFileIsLoading) {
  struct Said : ProgressViewsSink {
    std::vector<std::string> texts;
    void statusMessage(const std::string &t) override { texts.push_back(t); }
  };
  const std::string file = "/usr/share/coin/Data/Sample/afiro.mps";
  ASSERT_EQ(TRNSinit(nullptr), 0);
  RunProgress rp;
  Said said;
  rp.setViews(&said);
  Quiet sink;
  SnapshotStore store{trnsAccess()};
  IisData iis;
  MatrixOptimiser opt{sink, store, iis};
  MatrixProgress progress(rp, opt);
  MatrixRunSettings s;
  s.matrixFile = file;
  s.kind = 0;
  s.writeSummary = false;
  s.strategies[0] = {"(defaults)\r\n", true};
  RunOptionValues o;
  matrixProgressStarted(rp, o, s);
  progress.beginStrategy(s, 0);
  opt.runStrategy(s, 0);
  matrixProgressEnded(rp);
  ASSERT_FALSE(said.texts.empty());
  EXPECT_EQ(said.texts[0], "Loading " + file + "...");
  EXPECT_NE(std::find(said.texts.begin(), said.texts.end(), "Finished LP relaxation."), said.texts.end())
      << ::testing::PrintToString(said.texts);

  /* a model's problem: no status message */
  said.texts.clear();
  TRNSprob model = nullptr;
  ASSERT_EQ(TRNScreateprob(&model), 0);
  ASSERT_EQ(TRNSreadprob(model, file.c_str(), ""), 0);
  for (int e : {OE_CREATED, OE_LOADED, OE_OPT_START, OE_MATRIX_READY, OE_LP_FINISHED, OE_OPT_FINISHED})
    rp.logCallback(model, e);
  EXPECT_TRUE(said.texts.empty()) << ::testing::PrintToString(said.texts);
  rp.logCallback(model, OE_DESTROYED);
  TRNSdestroyprob(model);
  TRNSfree();
}

/* The repair of an infeasible problem: while it runs (between its events 3
   and 4) the callbacks know whether it repairs a global search's problem
   with global entities; before and after, they do not. */
TEST(MatrixProgress, TheRepairSaysWhetherItRepairsAMip) {
  const std::string dir = ::testing::TempDir() + "qen_repair_mip_" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  struct Case { const char *text; int kind; std::vector<bool> seen; };
  const Case cases[] = {
      /* an integer problem searched globally: the repair's pair is true */
      {"Minimize\n obj: x + 2 y\nSubject To\n r1: x + y >= 4\nBounds\n x <= 1\n y <= 2\nGenerals\n x y\nEnd\n", 1,
       {false, false, true, true}},
      /* the same problem as an LP, and an LP searched "globally" */
      {"Minimize\n obj: x + 2 y\nSubject To\n r1: x + y >= 4\nBounds\n x <= 1\n y <= 2\nGenerals\n x y\nEnd\n", 0,
       {false, false, false, false}},
      {"Minimize\n obj: x + 2 y\nSubject To\n r1: x + y >= 4\nBounds\n x <= 1\n y <= 2\nEnd\n", 1,
       {false, false, false, false}},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(n);
    std::string file = dir + "/bad" + std::to_string(n++) + ".lp";
    {
      FILE *f = std::fopen(file.c_str(), "wx");
      ASSERT_NE(f, nullptr);
      std::fputs(c.text, f);
      std::fclose(f);
    }
    ASSERT_EQ(TRNSinit(nullptr), 0);
    RunProgress rp;
    Quiet sink;
    SnapshotStore store{trnsAccess()};
    IisData iis;
    MatrixOptimiser opt{sink, store, iis};
    MatrixProgress progress(rp, opt);
    std::vector<bool> seen;
    auto inner = opt.notify;
    opt.notify = [&](TRNSprob p, int e) {
      if (e == 3 || e == 4) seen.push_back(rp.callbacks.repairIsMip);
      return inner(p, e);
    };
    MatrixRunSettings s;
    s.matrixFile = file;
    s.kind = c.kind;
    s.repair = true;
    s.writeSummary = false;
    s.strategies[0] = {"(defaults)\r\n", true};
    RunOptionValues o;
    matrixProgressStarted(rp, o, s);
    progress.beginStrategy(s, 0);
    MatrixRunResult r = opt.runStrategy(s, 0);
    matrixProgressEnded(rp);
    EXPECT_EQ(r.lpStatus, 2);
    EXPECT_EQ(seen, c.seen);
    EXPECT_FALSE(rp.callbacks.repairIsMip);
    TRNSfree();
    ::unlink(file.c_str());
  }
  ::rmdir(dir.c_str());
}
