/*
** The profiler on models whose statement counts are known: loops with
** fixed trip counts and a recursion, the table's head, rows, styles and
** order, a stop during the profiled run, and a model without statements.
*/
/* GCC 12 under the sanitizers warns of an uninitialised member inside
 * libstdc++'s <regex> automaton (a false positive in the library's code,
 * not this file's): silenced for this file alone. */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "debugfixture.h"

#include <regex>

#include "frame_output.h"
#include "profiler.h"

namespace qen {
namespace {

const char *kLoops =
    "model loops\n"                              /* 1 */
    "declarations\n"                             /* 2 */
    "  s: integer\n"                             /* 3 */
    "end-declarations\n"                         /* 4 */
    "function depth(n: integer): integer\n"      /* 5 */
    "  if n = 0 then\n"                          /* 6 */
    "    returned := 0\n"                        /* 7 */
    "  else\n"                                   /* 8 */
    "    returned := 1 + depth(n - 1)\n"         /* 9 */
    "  end-if\n"                                 /* 10 */
    "end-function\n"                             /* 11 */
    "forall(i in 1..1000) do\n"                  /* 12 */
    "  s += i\n"                                 /* 13 */
    "end-do\n"                                   /* 14 */
    "forall(i in 1..10, j in 1..7) do\n"         /* 15 */
    "  s -= 1\n"                                 /* 16 */
    "  if j = 7 then\n"                          /* 17 */
    "    s += 2\n"                               /* 18 */
    "  end-if\n"                                 /* 19 */
    "end-do\n"                                   /* 20 */
    "s += depth(20)\n"                           /* 21 */
    "writeln(s)\n"                               /* 22 */
    "end-model\n";                               /* 23 */

class RecordingOutput : public ProfilerSink {
public:
  std::vector<std::pair<std::string, int>> lines;
  int flushes = 0;
  void writeOutput(const std::string &t, int style) override { lines.push_back({t, style}); }
  void flushOutput() override { flushes++; }
};

const std::vector<std::string> kHead = {
    "", "",
    "###################################################",
    "###              Profiling results              ###",
    "###################################################",
    "Line   /   File name    /   Total time  /  Executed",
    "###################################################"};

class ProfilerTest : public ModelFixture {
protected:
  /* A profiled run on a thread of its own, the test serving the GUI calls. */
  int profile(Profiler &p) {
    std::atomic<bool> done{false};
    int status = -1, exitcode = -1;
    rc.profiling = true;
    std::thread t([&] {
      status = p.run(model, &exitcode, "");
      done = true;
    });
    EXPECT_TRUE(gui.serveUntil([&] { return done.load(); }));
    t.join();
    return status;
  }
  RunContext rc;
  GuiQueue gui;
  RecordingOutput sink;
};

TEST_F(ProfilerTest, CountsEqualTheStatementsExecuted) {
  load("loops", kLoops);
  Profiler p(rc, &sink, gui.sender());
  ASSERT_EQ(profile(p), 0);
  EXPECT_FALSE(rc.profiling);
  EXPECT_EQ(output(), "500470\n"); /* 500500 - 70 + 10 * 2 + 20 */

  /* head, then one row per statement, each in its output style */
  ASSERT_GE(sink.lines.size(), kHead.size());
  for (size_t i = 0; i < kHead.size(); ++i) {
    EXPECT_EQ(sink.lines[i].first, kHead[i]);
    EXPECT_EQ(sink.lines[i].second, i < 2 ? OutNormal : OutProfileHeader);
  }
  EXPECT_EQ(sink.flushes, 1);
  std::map<int, uint32_t> perLine;
  std::regex row(R"(LINE:([ \d]{5})\(loops\.vrl\):([ \d]{8}) msec, run ([ \d]{8}) times\.)");
  const auto &rows = p.lastTable();
  ASSERT_EQ(rows.size(), sink.lines.size() - kHead.size());
  for (size_t i = kHead.size(); i < sink.lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(sink.lines[i].first, m, row)) << sink.lines[i].first;
    EXPECT_EQ(sink.lines[i].second, OutProfileLine);
    const ProfileRow &r = rows[i - kHead.size()];
    EXPECT_EQ(std::stoi(m[1]), r.line);
    EXPECT_EQ(std::stoul(m[2]), r.msec);
    EXPECT_EQ(std::stoul(m[3]), r.count);
    perLine[r.line] += r.count;
  }
  /* the bodies run as often as their loops say; the recursion 21 times */
  std::map<int, uint32_t> want = {{13, 1000}, {16, 70}, {17, 70}, {18, 10},
                                  {6, 21},    {7, 1},   {9, 20},  {21, 1}, {22, 1}};
  for (auto &w : want) EXPECT_EQ(perLine[w.first], w.second) << "line " << w.first;
  /* every row is a statement line that ran or could run */
  for (auto &l : perLine)
    EXPECT_TRUE(want.count(l.first) || l.first == 12 || l.first == 15) << "line " << l.first;
  /* the table's order: time, then count, then index */
  for (size_t i = 1; i < rows.size(); ++i) {
    const ProfileRow &a = rows[i - 1], &b = rows[i];
    bool ordered = a.msec > b.msec || (a.msec == b.msec && a.count > b.count) ||
                   (a.msec == b.msec && a.count == b.count && a.lndx < b.lndx);
    EXPECT_TRUE(ordered) << "rows " << i - 1 << " and " << i;
  }
}

TEST_F(ProfilerTest, TimeInAStatementIsChargedToIt) {
  /* one statement that computes for a while, between two quick ones */
  load("slow", "model slow\n"
               "declarations r: real end-declarations\n"
               "r := 1\n"
               "r := sum(i in 1..3000000) sqrt(i)\n"
               "writeln(r > 0)\n"
               "end-model\n");
  Profiler p(rc, &sink, gui.sender());
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(profile(p), 0);
  auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - t0).count();
  ASSERT_EQ(p.lastTable().size(), 3u);
  const ProfileRow &top = p.lastTable().front();
  EXPECT_EQ(top.line, 4);
  EXPECT_EQ(top.count, 1u);
  uint32_t total = 0;
  for (auto &r : p.lastTable()) total += r.msec;
  EXPECT_GE(wall, 20) << "the statement was too quick to measure";
  EXPECT_GE(top.msec * 10, static_cast<uint32_t>(wall) * 8) << top.msec << " of " << wall;
  EXPECT_LE(total, static_cast<uint32_t>(wall));
}

TEST(ProfilerOrder, MoreTimeThenMoreRunsThenModelOrder) {
  struct Case {
    std::vector<uint32_t> times, counts;
    std::vector<int> want;
  } cases[] = {
      {{5, 9, 1}, {1, 1, 1}, {1, 0, 2}},
      {{3, 3, 3}, {2, 7, 2}, {1, 0, 2}},
      {{0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 2, 3}},
      {{0, 2, 2, 0}, {4, 1, 1, 9}, {1, 2, 3, 0}},
      {{}, {}, {}},
  };
  for (const Case &c : cases) EXPECT_EQ(Profiler::tableOrder(c.times, c.counts), c.want);
}

TEST_F(ProfilerTest, StopDuringTheRunEndsIt) {
  load("endless", "model endless\n"
                  "declarations k: integer end-declarations\n"
                  "repeat\n"
                  "  k += 1\n"
                  "until k < 0\n"
                  "end-model\n");
  /* the Stop command's action, and the runtime's stop request */
  for (int how = 0; how < 2; ++how) {
    SCOPED_TRACE(how ? "stop request" : "stop action");
    Profiler p(rc, &sink, gui.sender());
    std::atomic<bool> done{false};
    int status = -1, exitcode = -1;
    rc.profiling = true;
    std::thread t([&] {
      status = p.run(model, &exitcode, "");
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done);
    if (how == 0) p.stopRequested();
    else TRNMstoprunmod(model);
    EXPECT_TRUE(gui.serveUntil([&] { return done.load(); }, 5000));
    t.join();
    EXPECT_NE(status, 0);
    /* the table of what ran is still written */
    ASSERT_FALSE(p.lastTable().empty());
    EXPECT_GT(p.lastTable().front().count, 1u);
  }
}

TEST_F(ProfilerTest, WithoutDebugInformationNothingIsCounted) {
  load("loops", kLoops, "");
  Profiler p(rc, &sink, gui.sender());
  ASSERT_EQ(profile(p), 0);
  EXPECT_EQ(output(), "500470\n");
  ASSERT_FALSE(p.lastTable().empty()); /* the line table is there */
  for (auto &r : p.lastTable()) EXPECT_EQ(r.count, 0u) << "line " << r.line;
}

TEST_F(ProfilerTest, AModelWithoutStatements) {
  load("empty", "model empty\nend-model\n");
  Profiler p(rc, &sink, gui.sender());
  ASSERT_EQ(TRNMdbg_getnblndx(model), 0);
  ASSERT_EQ(profile(p), 0);
  std::vector<std::pair<std::string, int>> want;
  for (size_t i = 0; i < kHead.size(); ++i)
    want.push_back({kHead[i], i < 2 ? OutNormal : OutProfileHeader});
  want.push_back({"Could not allocate memory for profiling results", OutError});
  EXPECT_EQ(sink.lines, want);
}

} // namespace
} // namespace qen
