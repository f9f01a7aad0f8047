/* Optimising a matrix file: the strategies' stored form, the sense read
 * from LP files (keywords only, not names), the N edit, the reading
 * options, the repair texts, the export options; runs of whole strategies
 * on real files: afiro as MPS and as .mps.gz, an infeasible LP analysed
 * and repaired, only loading, and the N best solutions of a small 0-1
 * problem against a brute force over all its assignments. */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <cmath>
#include <functional>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "export_dialog.h"
#include "matrix_fixtures.h"
#include "matrix_optimise.h"

using namespace qen;
using namespace qen_test;

namespace {

struct Recorder : MatrixRunSink {
  std::vector<std::string> status, output;
  std::vector<int> styles, started;
  int ended = 0, solutions = 0;
  std::vector<std::string> recent, boxes, waits;
  void errorBox(const std::string &t) override { boxes.push_back(t); }
  void showWait(const std::string &t) override { waits.push_back(t); }
  void closeWait() override { waits.push_back("closed"); }
  void statusMessage(const std::string &t) override { status.push_back(t); }
  void outputText(const std::string &t, int style) override {
    output.push_back(t);
    styles.push_back(style);
  }
  void runStarted(int i) override { started.push_back(i); }
  void runEnded() override { ++ended; }
  void addRecentFile(const std::string &p) override { recent.push_back(p); }
  void solutionsChanged() override { ++solutions; }
  bool said(const std::string &t) const { return std::find(status.begin(), status.end(), t) != status.end(); }
};

struct MatrixRun {
  Recorder sink;
  SnapshotStore store{trnsAccess()};
  IisData iis;
  MatrixOptimiser opt{sink, store, iis};
};

MatrixRunSettings settingsFor(const std::string &file) {
  MatrixRunSettings s;
  s.matrixFile = file;
  s.strategies[0].text = kInitialStrategyTexts[0];
  s.strategies[0].run = true;
  return s;
}

class MatrixRuns : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(TRNSinit(nullptr), 0); }
  void TearDown() override { TRNSfree(); }
  TempDir dir;
};

} // namespace

TEST(Strategies, StoredFormRoundTripAndConfirm) {
  Strategy s[kStrategies];
  for (int i = 0; i < kStrategies; ++i) s[i].text = kInitialStrategyTexts[i];
  bool checked[kStrategies] = {true, false, true, true, false};
  confirmStrategies(s, checked, true);
  std::string stored = storeStrategies(s);
  EXPECT_EQ(stored.substr(0, 2), "\x01\x07");
  EXPECT_EQ(std::count(stored.begin(), stored.end(), '\x01'), 5);
  Strategy back[kStrategies];
  EXPECT_EQ(loadStrategies(stored, back), 5);
  for (int i = 0; i < kStrategies; ++i) {
    EXPECT_EQ(back[i].text, kInitialStrategyTexts[i]);
    EXPECT_EQ(back[i].run, checked[i]);
  }
  /* without "More options..." only strategy 1 runs */
  confirmStrategies(s, checked, false);
  stored = storeStrategies(s);
  EXPECT_EQ(stored[1], '\x07');
  for (size_t k = 1, n = 0; (k = stored.find('\x01', k)) != std::string::npos; ++k, ++n)
    EXPECT_EQ(stored[k + 1], '\x05') << n;
  /* fewer stored parts leave the other editors as they were */
  Strategy partial[kStrategies];
  partial[3].text = "kept";
  EXPECT_EQ(loadStrategies(std::string("\x01\x05") + "MIPLOG=3" + "\x01\x07" + "X", partial), 2);
  EXPECT_EQ(partial[0].text, "MIPLOG=3");
  EXPECT_FALSE(partial[0].run);
  EXPECT_TRUE(partial[1].run);
  EXPECT_EQ(partial[3].text, "kept");
  /* the separator never gets into a stored text */
  Strategy bad[kStrategies];
  bad[0].text = std::string("A\x01") + "B";
  EXPECT_EQ(loadStrategies(storeStrategies(bad), partial), 5);
  EXPECT_EQ(partial[0].text, "AB");
}

TEST(SenseDetection, OnlyTheObjectiveKeywordsCount) {
  struct Case {
    const char *text;
    int want;
  } cases[] = {{"Maximize\n obj: x\nSubject To\n c: x <= 1\nMinimize\nEnd\n", 1},
               {"\\ minimize nothing\nMAXIMIZE\n obj: x\nEnd\n", 1},
               {"min\n obj: x\nEnd\n", 0},
               {"  MAXIMUM  \n obj: x\n", 1},
               {"Minimise\n obj: maxflow + admin\n", 0},
               /* names holding "min" or "max" are no keywords */
               {"\\ no sense line\n obj: maxflow - minimum_cost\nSubject To\n max_rate: x <= 1\n", -1},
               {"Maximize\r\n obj: x\r\n", 1},
               {"", -1}};
  for (const Case &c : cases) EXPECT_EQ(detectLpSenseText(c.text), c.want) << c.text;
  TempDir d;
  EXPECT_EQ(detectLpSense(d.write("a.LP", "MAXIMIZE\n obj: x\nEnd\n")), 1);
  EXPECT_EQ(detectLpSense(d.write("a.mps", "MAXIMIZE\n")), -1);
  EXPECT_EQ(detectLpSense(d.write("b.lp", std::string("MAX\0IMIZE\n", 10))), -1);
  EXPECT_EQ(detectLpSense(d.path + "/missing.lp"), -1);
}

TEST(MatrixSettings, BestCountOptionsAndTexts) {
  struct Case {
    const char *text;
    bool valid;
  } cases[] = {{"1", false}, {"2", true}, {"50", true}, {"51", false}, {"", false}, {"7abc", true}, {"x5", false}};
  for (const Case &c : cases) EXPECT_EQ(bestCountValid(c.text), c.valid) << c.text;
  EXPECT_EQ(matrixReadOptions("data.lp.gz"), "z");
  EXPECT_EQ(matrixReadOptions("data.MPS"), "");
  EXPECT_EQ(matrixReadOptions("x.LP"), "l");
  EXPECT_EQ(repairStatusText(0), "Relaxed optimum found.");
  EXPECT_EQ(repairStatusText(5), "Numerical instability detected.");
  EXPECT_EQ(repairStatusText(9), "");
  EXPECT_EQ(exportOptions(ExportLpMax, true), "ps");
  EXPECT_EQ(exportOptions(ExportMps, false), "m");
  EXPECT_EQ(exportOptions(ExportLpMin, false), "");
  EXPECT_TRUE(isScalarLinearConstraint(0x1006));
  EXPECT_FALSE(isScalarLinearConstraint(0x2006));
  EXPECT_FALSE(isScalarLinearConstraint(0x1005));
  EXPECT_STREQ(exportDefaultExtension("m"), ".mps");
}

TEST_F(MatrixRuns, AfiroPlainAndCompressedGiveTheSameOptimum) {
  std::string gz = dir.gzip("afiro.mps.gz", slurp(QEN_SAMPLES "afiro.mps"));
  for (const std::string &file : {std::string(QEN_SAMPLES "afiro.mps"), gz}) {
    SCOPED_TRACE(file);
    MatrixRun r;
    MatrixRunResult res = r.opt.runStrategy(settingsFor(file), 0);
    EXPECT_TRUE(res.loaded);
    EXPECT_EQ(res.lpStatus, 1);
    EXPECT_TRUE(r.sink.said("-->No control parameters were changed."));
    EXPECT_EQ(r.sink.started, std::vector<int>{0});
    EXPECT_EQ(r.sink.ended, 1);
    EXPECT_EQ(r.sink.recent, std::vector<std::string>{file});
    ASSERT_EQ(r.store.snapshot.columns.size(), 32u);
    /* the summary lists the nonzero columns, colours alternating */
    auto it = std::find(r.sink.output.begin(), r.sink.output.end(), "Nonzero elements in the solution vector:");
    ASSERT_NE(it, r.sink.output.end());
    size_t at = (size_t)(it - r.sink.output.begin()) + 2, nonzero = 0;
    for (auto &c : r.store.snapshot.columns) nonzero += std::fabs(c.value) >= 1e-5;
    EXPECT_EQ(r.sink.output.size() - at, nonzero);
    EXPECT_EQ(r.sink.styles[at], 7);
    EXPECT_EQ(r.sink.styles[at + 1], 8);
  }
}

TEST_F(MatrixRuns, OnlyLoadingAndBadNames) {
  MatrixRun r;
  MatrixRunSettings s = settingsFor(QEN_SAMPLES "afiro.mps");
  s.kind = 2;
  EXPECT_EQ(r.opt.runStrategy(s, 0).overallStatus, "Matrix loaded.");
  EXPECT_TRUE(r.sink.output.size() <= 1u);  // the banner only: no summary
  MatrixRun bad;
  s.matrixFile = "nodot";
  bad.opt.runStrategy(s, 0);
  EXPECT_TRUE(bad.sink.said("Filename is wrong or no file was specified."));
  EXPECT_TRUE(bad.sink.started.empty());
  MatrixRun missing;
  s.matrixFile = dir.path + "/none.mps";
  s.kind = 1;
  EXPECT_FALSE(missing.opt.runStrategy(s, 0).loaded);
  EXPECT_EQ(missing.sink.ended, 1);
  MatrixRun wrong;
  s.matrixFile = QEN_SAMPLES "afiro.mps";
  s.strategies[0].text = "NOSUCHCONTROL=3";
  wrong.opt.runStrategy(s, 0);
  EXPECT_TRUE(wrong.sink.said("Error setting control parameters."));
}

TEST_F(MatrixRuns, InfeasibleLpIsAnalysedThenRepaired) {
  MatrixRun r;
  MatrixRunSettings s = settingsFor(dir.write("bad.lp", infeasibleLp()));
  s.analyze = true;
  s.repair = true;
  s.kind = 0;
  MatrixRunResult res = r.opt.runStrategy(s, 0);
  EXPECT_EQ(res.lpStatus, 2);
  auto pos = [&](const std::string &t) {
    return std::find(r.sink.status.begin(), r.sink.status.end(), t) - r.sink.status.begin();
  };
  EXPECT_LT(pos("Infeasibility analysis complete."), pos("Repairing infeasibilities..."));
  EXPECT_TRUE(r.sink.said("Relaxed optimum found."));
  ASSERT_EQ(r.iis.count(), 1);
  EXPECT_EQ(r.iis.subsets[0].rowNames, (std::vector<std::string>{"r1", "r2", "r3"}));
  EXPECT_EQ(r.sink.solutions, 1);
  /* the repaired solution violates the rows by the least total: x + y = 4
     or the limits 1 and 2 relaxed by 1 in all */
  const auto &c = r.store.snapshot.columns;
  ASSERT_EQ(c.size(), 3u);
  EXPECT_NEAR(c[0].value + c[1].value, 3.0, 1.0 + 1e-6);
}

TEST_F(MatrixRuns, NBestSolutionsEqualABruteForce) {
  /* max 5a + 4b + 3c + 2d + e with 2a + 2b + c + d + e <= 4, binaries */
  const int n = 5;
  const double w[n] = {2, 2, 1, 1, 1}, v[n] = {5, 4, 3, 2, 1};
  std::string lp = dir.write("k.lp",
                             "Maximize\n obj: 5 a + 4 b + 3 c + 2 d + e\nSubject To\n"
                             " cap: 2 a + 2 b + c + d + e <= 4\nBinaries\n a b c d e\nEnd\n");
  std::vector<double> all;
  for (int m = 0; m < (1 << n); ++m) {
    double weight = 0, value = 0;
    for (int j = 0; j < n; ++j)
      if (m >> j & 1) weight += w[j], value += v[j];
    if (weight <= 4) all.push_back(value);
  }
  std::sort(all.rbegin(), all.rend());
  for (int N : {2, 5, 9}) {
    SCOPED_TRACE(N);
    MatrixRun r;
    MatrixRunSettings s = settingsFor(lp);
    EXPECT_EQ(detectLpSense(lp), 1);
    s.sense = 1;
    s.findNBest = true;
    s.bestCount = N;
    s.writeSummary = false;
    MatrixRunResult res = r.opt.runStrategy(s, 0);
    ASSERT_EQ(res.lpStatus, 1);
    const ProblemSnapshot &snap = r.store.snapshot;
    ASSERT_EQ((int)snap.objectiveValues.size(), N);
    for (int k = 0; k < N; ++k) {
      EXPECT_DOUBLE_EQ(snap.objectiveValues[(size_t)k], all[(size_t)k]) << k;
      double value = 0, weight = 0;
      for (int j = 0; j < n; ++j) {
        double x = snap.solutions[(size_t)k][(size_t)j];
        EXPECT_TRUE(x == 0 || x == 1);
        value += v[j] * x;
        weight += w[j] * x;
      }
      EXPECT_DOUBLE_EQ(value, all[(size_t)k]);
      EXPECT_LE(weight, 4);
    }
  }
}

TEST_F(MatrixRuns, SolutionPrintBesideTheFileOrItsFailureReported) {
  MatrixRun r;
  MatrixRunSettings s = settingsFor(dir.write("afiro.mps", slurp(QEN_SAMPLES "afiro.mps")));
  s.writeSolutionFile = true;
  MatrixRunResult res = r.opt.runStrategy(s, 0);
  ASSERT_EQ(res.solutionFile, dir.path + "/afiro.prt");
  /* the print and the summary each under their wait dialog */
  EXPECT_EQ(r.sink.waits, (std::vector<std::string>{"Writing solution to file...", "closed",
                                                   "Writing solution summary to screen...", "closed"}));
  EXPECT_TRUE(r.sink.boxes.empty());
  std::string text = slurp(res.solutionFile);
  EXPECT_EQ(text.substr(0, 9), "Problem: ");
  size_t lines = (size_t)std::count(text.begin(), text.end(), '\n');
  EXPECT_EQ(lines, 4u + 27u + 3u + 32u);  // name, blank, heading lines, rows, the same for columns
  EXPECT_NE(text.find("X01  80"), std::string::npos);
  /* beside a file in a folder that cannot be written: reported, no file name */
  MatrixRun ro;
  s.matrixFile = QEN_SAMPLES "afiro.mps";
  if (access("/usr/share/coin/Data/Sample", W_OK) != 0) {
    EXPECT_EQ(ro.opt.runStrategy(s, 0).solutionFile, "");
    EXPECT_TRUE(ro.sink.said("Could not write to " QEN_SAMPLES "afiro.prt"));
    EXPECT_EQ(ro.sink.boxes, std::vector<std::string>{"Could not write to " QEN_SAMPLES "afiro.prt"});
  }
}

TEST(Strategies, KeptInTheSettingsRecordFromOneStartToTheNext) {
  MatrixRunSettings s;
  for (int i = 0; i < kStrategies; ++i) s.strategies[i].text = kInitialStrategyTexts[i];
  s.strategies[2].text = "MIPLOG=3";
  s.strategies[2].run = true;
  s.algorithm = 2;
  s.sense = 1;
  s.kind = 0;
  s.writeSummary = false;
  s.writeSolutionFile = true;
  s.analyze = true;
  IDESettingsRecord r;
  r.setDefaults();
  captureMatrixChoices(s, &r);
  TempDir d;
  SettingsStore store(d.path + "/key");
  r.saveTo(store);
  ASSERT_EQ(store.save(), 0);
  SettingsStore again(d.path + "/key");
  again.load();
  IDESettingsRecord back;
  ASSERT_TRUE(back.loadFrom(again));
  MatrixRunSettings t;
  std::string stored = applyMatrixChoices(back, &t);
  EXPECT_EQ(stored, storeStrategies(s.strategies));
  EXPECT_EQ(t.algorithm, 2);
  EXPECT_EQ(t.sense, 1);
  EXPECT_EQ(t.kind, 0);
  EXPECT_FALSE(t.writeSummary);
  EXPECT_TRUE(t.writeSolutionFile);
  EXPECT_TRUE(t.analyze);
  for (int i = 0; i < kStrategies; ++i) {
    EXPECT_EQ(t.strategies[i].text, s.strategies[i].text);
    EXPECT_EQ(t.strategies[i].run, s.strategies[i].run);
  }
  /* a stored form longer than 4095 characters loses its end */
  s.strategies[4].text = std::string(5000, 'x');
  captureMatrixChoices(s, &r);
  MatrixRunSettings cut;
  EXPECT_EQ(applyMatrixChoices(r, &cut).size(), 4095u);
  EXPECT_LT(cut.strategies[4].text.size(), 5000u);
  EXPECT_EQ(cut.strategies[2].text, "MIPLOG=3");
}

namespace {

/* max 5a + 4b + 3c + 2d + e, one knapsack row: 0-1 problem of the
   directives and solution file runs */
const char *knapsackLp() {
  return "Maximize\n obj: 5 a + 4 b + 3 c + 2 d + e\nSubject To\n"
         " cap: 2 a + 2 b + c + d + e <= 4\nBinaries\n a b c d e\nEnd\n";
}

} // namespace

TEST_F(MatrixRuns, DirectivesAndSolutionFilesAreReadBesideTheMatrix) {
  std::string lp = dir.write("k.lp", knapsackLp());
  /* the files the optimizer wrote for the same problem, read back */
  std::string dirText = " PR a                  7\n UP b\n";
  dir.write("k.dir", dirText);
  dir.write("k.slx", "NAME k\nC a 1\nC b 0\nC c 1\nC d 1\nC e 0\nENDATA\n");
  MatrixRun r;
  MatrixRunSettings s = settingsFor(lp);
  s.sense = 1;
  s.loadDirectives = true;
  s.loadSolution = true;
  std::string written;
  r.opt.keepProblem = [&](TRNSprob p) {
    /* the directives the problem holds are those of the file */
    std::string out = dir.path + "/back.dir";
    EXPECT_EQ(TRNSwritedirs(p, out.c_str()), 0);
    written = slurp(out);
    return false;
  };
  MatrixRunResult res = r.opt.runStrategy(s, 0);
  EXPECT_EQ(res.lpStatus, 1);
  EXPECT_TRUE(r.sink.said("Reading directives file"));
  EXPECT_TRUE(r.sink.said("Reading solution file"));
  EXPECT_FALSE(r.sink.said("Error reading directives file"));
  EXPECT_FALSE(r.sink.said("Error reading solution file"));
  EXPECT_NE(written.find(" PR a"), std::string::npos) << written;
  EXPECT_NE(written.find(" 7\n"), std::string::npos) << written;
  EXPECT_NE(written.find(" UP b\n"), std::string::npos) << written;
  /* the global search still finds the optimum, 10 (a, c, d or b, c, d ...) */
  double obj = 0;
  const auto &cols = r.store.snapshot.columns;
  const double v[] = {5, 4, 3, 2, 1};
  ASSERT_EQ(cols.size(), 5u);
  for (size_t j = 0; j < 5; ++j) obj += v[j] * cols[j].value;
  EXPECT_DOUBLE_EQ(obj, 10.0);
  EXPECT_EQ(r.sink.styles[std::find(r.sink.output.begin(), r.sink.output.end(), "Reading directives file") -
                          r.sink.output.begin()],
            10);

  /* a missing or broken file ends the strategy with the library's reason */
  struct Case { const char *dirFile, *slxFile, *said; };
  const Case cases[] = {
      {nullptr, "NAME k\nC a 1\nENDATA\n", "Error reading directives file"},
      {" PR nosuch 3\n", "NAME k\nENDATA\n", "Error reading directives file"},
      {" PR a 3\n", nullptr, "Error reading solution file"},
      {" PR a 3\n", "NAME k\nC nosuch 1\nENDATA\n", "Error reading solution file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.said);
    std::remove((dir.path + "/k.dir").c_str());
    std::remove((dir.path + "/k.slx").c_str());
    if (c.dirFile) dir.write("k.dir", c.dirFile);
    if (c.slxFile) dir.write("k.slx", c.slxFile);
    MatrixRun bad;
    bad.opt.runStrategy(s, 0);
    ASSERT_TRUE(bad.sink.said(c.said));
    auto at = std::find(bad.sink.status.begin(), bad.sink.status.end(), c.said);
    ASSERT_NE(at + 1, bad.sink.status.end());
    EXPECT_FALSE(at[1].empty());  // the library's error text follows
    EXPECT_EQ(bad.sink.status.back(), at[1]);
    EXPECT_EQ(bad.sink.ended, 1);
    EXPECT_EQ(bad.sink.solutions, 0);
  }
}

namespace {

/* hands the running problem to another thread that stops it, as the stop
   command does; the problem is never touched after it was given back */
struct StoppingSink : Recorder {
  std::mutex m;
  TRNSprob current = nullptr;
  std::atomic<int> seen{0};
  void currentProblem(TRNSprob p) override {
    std::lock_guard<std::mutex> g(m);
    current = p;
    if (p) ++seen;
  }
  bool interrupt() {
    std::lock_guard<std::mutex> g(m);
    return current && TRNSinterrupt(current, 9) == 0;
  }
};

/* a market split problem (5 rows of 40 binaries with coefficients in
   0..99, each row's right-hand side half its sum, the deviations
   minimised): its relaxation is 0 at once, the search for an integer point
   runs through a very large tree */
std::string marketSplitLp(int rows, int cols) {
  unsigned long long seed = 12345;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return (int)((seed >> 33) % 100);
  };
  std::string t = "Minimize\n obj:";
  for (int i = 1; i <= rows; ++i) t += " + s" + std::to_string(i) + " + t" + std::to_string(i);
  t += "\nSubject To\n";
  for (int i = 1; i <= rows; ++i) {
    int sum = 0;
    t += " r" + std::to_string(i) + ":";
    for (int j = 1; j <= cols; ++j) {
      int a = next();
      sum += a;
      t += " + " + std::to_string(a) + " x" + std::to_string(j);
    }
    t += " + s" + std::to_string(i) + " - t" + std::to_string(i) + " = " + std::to_string(sum / 2) + "\n";
  }
  t += "Binaries\n";
  for (int j = 1; j <= cols; ++j) t += " x" + std::to_string(j);
  return t + "\nEnd\n";
}

} // namespace

TEST_F(MatrixRuns, StopDuringAMatrixRunStopsIt) {
  std::string lp = dir.write("split.lp", marketSplitLp(5, 40));
  StoppingSink sink;
  SnapshotStore store{trnsAccess()};
  IisData iis;
  MatrixOptimiser opt{sink, store, iis};
  MatrixRunSettings s = settingsFor(lp);
  s.strategies[0].text = "MAXTIME=120";
  int stopStatus = -1, mipStatus = -1;
  opt.keepProblem = [&](TRNSprob p) {
    TRNSgetintattrib(p, TRNS_STOPSTATUS, &stopStatus);
    TRNSgetintattrib(p, TRNS_MIPSTATUS, &mipStatus);
    return false;
  };
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    /* the stop comes once the first strategy's search is under way */
    while (!done && sink.seen == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    sink.interrupt();
  });
  auto t0 = std::chrono::steady_clock::now();
  MatrixRunResult res = opt.runStrategy(s, 0);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  done = true;
  stopper.join();
  EXPECT_EQ(res.lpStatus, 1);
  EXPECT_EQ(stopStatus, TRNS_STOP_USER);
  EXPECT_NE(mipStatus, TRNS_MIP_OPTIMAL);
  /* left alone, the search runs for more than 20 s in this build */
  EXPECT_LT(secs, 15.0);
  EXPECT_EQ(sink.ended, 1);
  EXPECT_EQ(sink.started, (std::vector<int>{0}));
}

/* An exception escaping a strategy ends the run inside the trap (the later
   strategy does not run); in the IDE's debug mode there is no trap and the
   exception reaches the caller. */
TEST_F(MatrixRuns, ExceptionsAreTrappedExceptInTheDebugMode) {
  struct Throws : Recorder {
    void runStarted(int i) override {
      Recorder::runStarted(i);
      throw std::runtime_error("from the optimizer");
    }
  };
  MatrixRunSettings s = settingsFor(QEN_SAMPLES "afiro.mps");
  s.strategies[1].text = kInitialStrategyTexts[1];
  s.strategies[1].run = true;
  for (bool trap : {true, false}) {
    SCOPED_TRACE(trap);
    Throws sink;
    SnapshotStore store{trnsAccess()};
    IisData iis;
    MatrixOptimiser opt{sink, store, iis};
    opt.trapExceptions = trap;
    bool failed = false;
    if (trap) {
      opt.runAllTrapped(s, &failed);
      EXPECT_TRUE(failed);
    } else {
      EXPECT_THROW(opt.runAllTrapped(s, &failed), std::runtime_error);
    }
    EXPECT_EQ(sink.started, std::vector<int>{0});
  }
}
