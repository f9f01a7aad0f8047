/* Log and message callbacks during solves, stopping by a callback's
 * answer, the stop probe, and TRNSinterrupt from another thread on a long
 * MIP search; nothing of the small searches inside a search on standard
 * output. */
#include "trns_subsearch_lp.h"
#include "trns_test_util.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

struct LogCount {
  int calls = 0;
  int stopAt = -1;   /* answer non-zero on this call */
};

static int count_log(TRNSprob, void *data) {
  LogCount *c = (LogCount *)data;
  return ++c->calls == c->stopAt;
}

TEST_F(TrnsTest, LpLogIsCalledAndCanStopTheSolve) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "brandy.mps", ""), 0);
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_LPLOG, 1), 0);
  TRNSsetintcontrol(p, TRNS_PRESOLVE, 0);
  LogCount all, stop;
  stop.stopAt = 5;
  ASSERT_EQ(TRNSaddcblplog(p, count_log, &all, 0), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
  EXPECT_GE(all.calls, intattr(TRNS_SIMPLEXITER) - 1);
  ASSERT_EQ(TRNSremovecblplog(p, nullptr, &all), 0);

  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "brandy.mps", ""), 0);
  ASSERT_EQ(TRNSaddcblplog(p, count_log, &stop, 0), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_EQ(stop.calls, 5);
  EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_UNFINISHED);
  EXPECT_EQ(intattr(TRNS_STOPSTATUS), TRNS_STOP_USER);
  EXPECT_LE(intattr(TRNS_SIMPLEXITER), 6);
}

/* The LP objective (2001) read in the LP log is the current iterate's, as
   the simplex has it: the logs of a solve change it and, where the last
   iterations are primal feasible, the last log has the optimum the solve
   ends with. (The dual simplex on afiro without presolve works with its
   artificial bounds up to its last iteration: its objective is huge
   there.) */
std::vector<double> *gLogged = nullptr;
int keep_objective(TRNSprob q, void *) {
  double v = 0;
  TRNSgetdblattrib(q, TRNS_LPOBJVAL, &v);
  gLogged->push_back(v);
  return 0;
}

TEST_F(TrnsTest, LpLogReadsTheObjectiveOfTheCurrentIterate) {
  const struct {
    const char *file;
    int presolve;
    const char *flags;
    bool lastIsOptimum;
  } cases[] = {{"brandy.mps", 0, "", true},
               {"brandy.mps", 1, "", true},
               {"afiro.mps", 1, "p", true},
               {"afiro.mps", 0, "", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.presolve) + c.flags);
    ASSERT_EQ(TRNSreadprob(p, (std::string(TRNS_SAMPLES) + c.file).c_str(), ""), 0);
    TRNSsetintcontrol(p, TRNS_LPLOG, 1);
    TRNSsetintcontrol(p, TRNS_PRESOLVE, c.presolve);
    std::vector<double> logged;
    gLogged = &logged;
    ASSERT_EQ(TRNSaddcblplog(p, keep_objective, nullptr, 0), 0);
    ASSERT_EQ(TRNSlpoptimize(p, c.flags), 0);
    ASSERT_EQ(TRNSremovecblplog(p, keep_objective, nullptr), 0);
    gLogged = nullptr;
    EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
    double opt = 0;
    TRNSgetdblattrib(p, TRNS_LPOBJVAL, &opt);
    ASSERT_GT(logged.size(), 2u);
    if (c.lastIsOptimum) { EXPECT_NEAR(logged.back(), opt, 1e-7 * (1 + std::fabs(opt))); }
    EXPECT_LT(*std::min_element(logged.begin(), logged.end()),
              *std::max_element(logged.begin(), logged.end()))
        << "the objective changed from log to log";
  }
}

TEST_F(TrnsTest, MipLogIsCalledAndCanStopTheSearch) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0201.mps", ""), 0);
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MIPLOG, 1), 0);
  LogCount stop;
  stop.stopAt = 3;
  ASSERT_EQ(TRNSaddcbgloballog(p, count_log, &stop, 0), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_EQ(stop.calls, 3);
  int st = intattr(TRNS_MIPSTATUS);
  EXPECT_TRUE(st == TRNS_MIP_SOLUTION || st == TRNS_MIP_NO_SOL_FOUND) << st;
  EXPECT_EQ(intattr(TRNS_STOPSTATUS), TRNS_STOP_USER);
}

struct Messages {
  int info = 0, errors = 0, flushes = 0;
  std::string last;
};

static void on_message(TRNSprob, void *data, const char *text, int len, int type) {
  Messages *m = (Messages *)data;
  if (type == 4) m->errors++, m->last.assign(text, len);
  else if (type >= 1 && type <= 3) m->info++;
  else m->flushes++;
}

TEST_F(TrnsTest, MessagesReachTheMessageCallback) {
  Messages m;
  ASSERT_EQ(TRNSaddcbmessage(p, on_message, &m, 0), 0);
  TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 1);
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_GT(m.info, 0);
  EXPECT_GT(m.flushes, 0);
  EXPECT_EQ(m.errors, 0);
  EXPECT_EQ(TRNSsetintcontrol(p, 4711, 0), TRNS_ERR_CONTROL);
  EXPECT_EQ(m.errors, 1);
  EXPECT_EQ(m.last, lasterror());
  /* Silenced output keeps errors. */
  TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 0);
  int before = m.info;
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_EQ(m.info, before);
  ASSERT_EQ(TRNSremovecbmessage(p, nullptr, nullptr), 0);
  EXPECT_EQ(TRNSsetintcontrol(p, 4711, 0), TRNS_ERR_CONTROL);
  EXPECT_EQ(m.errors, 1);
}

/* The informative lines of a search, in order. */
static void keep_line(TRNSprob, void *data, const char *text, int len, int type) {
  if (type >= 1 && type <= 3) ((std::vector<std::string> *)data)->emplace_back(text, len);
}

static int keep_going(TRNSprob, void *) { return 0; }
static void note_infeasible_node(TRNSprob, void *) {}

static size_t line_with(const std::vector<std::string> &log, const std::string &part,
                        size_t from = 0) {
  for (size_t i = from; i < log.size(); ++i)
    if (log[i].find(part) != std::string::npos) return i;
  return std::string::npos;
}

/* The search's heuristics run small searches of their own, whose solvers
 * are silenced; the search's log goes on after them to its closing line,
 * on the preprocessed, the unpreprocessed and the problem's own search
 * (whose heuristics run no small search on this problem). */
TEST_F(TrnsTest, MipLogReachesTheMessageCallbackPastTheHeuristicsSearches) {
  enum Watch { NOTHING, MIP_LOG, NODES };
  struct Case {
    Watch watch;
    bool smallSearch;
  };
  for (Case c : {Case{NOTHING, true}, Case{MIP_LOG, true}, Case{NODES, false}}) {
    Watch watch = c.watch;
    SCOPED_TRACE(watch);
    TRNSprob q = nullptr;
    ASSERT_EQ(TRNScreateprob(&q), 0);
    std::vector<std::string> log;
    ASSERT_EQ(TRNSaddcbmessage(q, keep_line, &log, 0), 0);
    if (watch == MIP_LOG) { ASSERT_EQ(TRNSaddcbgloballog(q, keep_going, nullptr, 0), 0); }
    if (watch == NODES) { ASSERT_EQ(TRNSaddcbinfnode(q, note_infeasible_node, nullptr, 0), 0); }
    TRNSsetintcontrol(q, TRNS_OUTPUTLOG, 1);
    ASSERT_EQ(TRNSreadprob(q, TRNS_SAMPLES "p0033.mps", ""), 0);
    ASSERT_EQ(TRNSmipoptimize(q, ""), 0);
    double obj = 0;
    ASSERT_EQ(TRNSgetdblattrib(q, TRNS_MIPOBJVAL, &obj), 0);
    EXPECT_DOUBLE_EQ(obj, 3089);  /* the cbc command line's optimum */
    size_t mini = line_with(log, "Before mini branch and bound");
    size_t done = line_with(log, "Search completed - best objective 3089");
    ASSERT_NE(done, std::string::npos);
    if (c.smallSearch) {
      ASSERT_NE(mini, std::string::npos);
      EXPECT_LT(mini, done);
      EXPECT_LT(line_with(log, "Mini branch and bound", mini + 1), done);
    }
    /* the small searches' own closing lines stay silent */
    EXPECT_EQ(line_with(log, "Search completed", done + 1), std::string::npos);
    EXPECT_EQ(line_with(log, "Search completed"), done);
    EXPECT_EQ(TRNSdestroyprob(q), 0);
  }
}

/* Everything written on the process's standard output while f runs. */
template <class F> static std::string stdout_of(F f) {
  std::string dir = trns_tempdir(), file = dir + "/stdout";
  fflush(stdout);
  int saved = dup(1), fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  dup2(fd, 1);
  close(fd);
  f();
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  remove(file.c_str());
  rmdir(dir.c_str());
  return ss.str();
}

/* The small searches CBC runs inside a search (here from its root) make
 * message handlers of their own, which print on standard output: none of
 * their lines may get there, with the log asked for or not, and the
 * search's own log still comes through the callback, closing line last. */
TEST_F(TrnsTest, SmallSearchesInsideASearchPrintNothing) {
  std::string dir = trns_tempdir(), lp = dir + "/sub.lp";
  {
    std::ofstream(lp) << k_subsearch_lp;
  }
  for (int outputlog : {1, 0}) {
    SCOPED_TRACE(outputlog);
    TRNSprob q = nullptr;
    ASSERT_EQ(TRNScreateprob(&q), 0);
    std::vector<std::string> log;
    ASSERT_EQ(TRNSaddcbmessage(q, keep_line, &log, 0), 0);
    TRNSsetintcontrol(q, TRNS_OUTPUTLOG, outputlog);
    ASSERT_EQ(TRNSreadprob(q, lp.c_str(), ""), 0);
    int rc = -1;
    std::string out = stdout_of([&] { rc = TRNSmipoptimize(q, ""); });
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(out, "");
    double obj = 0;
    ASSERT_EQ(TRNSgetdblattrib(q, TRNS_MIPOBJVAL, &obj), 0);
    EXPECT_DOUBLE_EQ(obj, 648);  /* the cbc command line's optimum */
    if (outputlog) {
      size_t done = line_with(log, "Search completed - best objective");
      ASSERT_NE(done, std::string::npos);
      EXPECT_EQ(line_with(log, "Search completed", done + 1), std::string::npos);
      EXPECT_EQ(line_with(log, "Search completed"), done);
      EXPECT_EQ(line_with(log, "Cbc0"), std::string::npos);
    } else {
      EXPECT_TRUE(log.empty()) << log.front();
    }
    EXPECT_EQ(TRNSdestroyprob(q), 0);
  }
  remove(lp.c_str());
  rmdir(dir.c_str());
}

/* Silenced output keeps a search silent, before and after a logged one. */
TEST_F(TrnsTest, SilencedOutputKeepsTheMipSearchSilent) {
  std::vector<std::string> log;
  ASSERT_EQ(TRNSaddcbmessage(p, keep_line, &log, 0), 0);
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_TRUE(log.empty()) << log.front();
  TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 1);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_NE(line_with(log, "Search completed"), std::string::npos);
  TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 0);
  log.clear();
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_TRUE(log.empty()) << log.front();
}

/* A market-split instance: few equality rows over binaries, which branch
 * and bound takes very long to settle. */
static void load_market_split(TRNSprob p, int rows, int cols, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int> start{0}, idx;
  std::vector<double> val, rhs(rows, 0), obj(cols, 0), ub(cols, 1);
  std::vector<char> type(rows, 'E');
  for (int j = 0; j < cols; ++j) {
    for (int r = 0; r < rows; ++r) {
      double a = rng() % 100;
      idx.push_back(r);
      val.push_back(a);
      rhs[r] += a / 2;
    }
    start.push_back((int)idx.size());
  }
  for (double &b : rhs) b = std::floor(b);
  std::vector<char> et(cols, 'B');
  std::vector<int> ec(cols);
  for (int j = 0; j < cols; ++j) ec[j] = j;
  ASSERT_EQ(TRNSloadglobal(p, "split", cols, rows, type.data(), rhs.data(), nullptr,
                           obj.data(), start.data(), nullptr, idx.data(), val.data(),
                           nullptr, ub.data(), cols, 0, et.data(), ec.data(), nullptr,
                           nullptr, nullptr, nullptr, nullptr), 0);
}

static int note_running(TRNSprob, void *data) {
  ((std::atomic<int> *)data)->store(1);
  return 0;
}

TEST_F(TrnsTest, InterruptFromAnotherThreadStopsALongMip) {
  load_market_split(p, 4, 30, 7);
  TRNSsetintcontrol(p, TRNS_MIPLOG, 1);
  std::atomic<int> running{0};
  ASSERT_EQ(TRNSaddcbgloballog(p, note_running, &running, 0), 0);
  std::thread stopper([&] {
    for (int k = 0; k < 2000 && !running.load(); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    TRNSinterrupt(p, TRNS_STOP_CTRLC);
  });
  auto t0 = std::chrono::steady_clock::now();
  int rc = TRNSmipoptimize(p, "");
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  stopper.join();
  ASSERT_EQ(rc, 0);
  EXPECT_TRUE(running.load());
  int st = intattr(TRNS_MIPSTATUS);
  EXPECT_TRUE(st == TRNS_MIP_SOLUTION || st == TRNS_MIP_NO_SOL_FOUND) << st;
  EXPECT_EQ(intattr(TRNS_STOPSTATUS), TRNS_STOP_CTRLC);
  EXPECT_LT(secs, 10.0);
}

/* The stop probe is called during a MIP search without making it a watched
 * one: the search runs as without any callback (same nodes, same optimum),
 * and the probe's non-zero answer stops it as a log callback's does. */
TEST_F(TrnsTest, StopProbeKeepsTheSearchAndCanStopIt) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  ASSERT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  int nodes = intattr(TRNS_NODES);
  double obj = 0;
  TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &obj);
  LogCount probe;
  ASSERT_EQ(TRNSsetstopprobe(p, count_log, &probe), 0);
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_GT(probe.calls, 0);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_EQ(intattr(TRNS_NODES), nodes);
  double again = 0;
  TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &again);
  EXPECT_NEAR(again, obj, 1e-6);

  load_market_split(p, 4, 30, 7);
  LogCount stop;
  stop.stopAt = 50;
  ASSERT_EQ(TRNSsetstopprobe(p, count_log, &stop), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_EQ(stop.calls, 50);
  int st = intattr(TRNS_MIPSTATUS);
  EXPECT_TRUE(st == TRNS_MIP_SOLUTION || st == TRNS_MIP_NO_SOL_FOUND) << st;
  EXPECT_EQ(intattr(TRNS_STOPSTATUS), TRNS_STOP_USER);
  ASSERT_EQ(TRNSsetstopprobe(p, nullptr, nullptr), 0);
}

static void on_mipthread(TRNSprob, void *data, TRNSprob) { ++*(int *)data; }
static void on_destroymt(TRNSprob, void *data) { ++*(int *)data; }
static void on_bariteration(TRNSprob, void *data, int *) { ++*(int *)data; }

/* Handlers of worker threads and barrier iterations, never called by a
 * serial MIP search, leave it unwatched: it runs preprocessed as without
 * them (same nodes), not as on the problem itself (PRESOLVE 0, other
 * nodes on this instance). */
TEST_F(TrnsTest, WorkerAndBarrierHandlersKeepTheSearchPreprocessed) {
  auto nodes = [&](int presolve) {
    EXPECT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
    TRNSsetintcontrol(p, TRNS_PRESOLVE, presolve);
    EXPECT_EQ(TRNSmipoptimize(p, ""), 0);
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    return intattr(TRNS_NODES);
  };
  int pre = nodes(1), plain = nodes(0);
  int calls = 0;
  ASSERT_EQ(TRNSaddcbmipthread(p, on_mipthread, &calls, 0), 0);
  ASSERT_EQ(TRNSaddcbdestroymt(p, on_destroymt, &calls, 0), 0);
  ASSERT_EQ(TRNSaddcbbariteration(p, on_bariteration, &calls, 0), 0);
  EXPECT_EQ(nodes(1), pre);
  EXPECT_NE(pre, plain);
  EXPECT_EQ(calls, 0);
}

TEST_F(TrnsTest, CallbackRegistrationOrderAndRemoval) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "afiro.mps", ""), 0);
  TRNSsetintcontrol(p, TRNS_LPLOG, 1);
  LogCount a, b;
  ASSERT_EQ(TRNSaddcblplog(p, count_log, &a, 0), 0);
  ASSERT_EQ(TRNSaddcblplog(p, count_log, &b, 5), 0);
  EXPECT_EQ(TRNSaddcblplog(p, nullptr, &b, 5), TRNS_ERR_ARG);
  ASSERT_EQ(TRNSremovecblplog(p, nullptr, &a), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_EQ(a.calls, 0);
  EXPECT_GT(b.calls, 0);
  ASSERT_EQ(TRNSsetcblplog(p, nullptr, nullptr), 0);
  int before = b.calls;
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "afiro.mps", ""), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_EQ(b.calls, before);
}

TEST_F(TrnsTest, CutLogIsCalledDuringCutRoundsAndCanStop) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  LogCount all;
  ASSERT_EQ(TRNSaddcbcutlog(p, count_log, &all, 0), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_GT(all.calls, 0);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  ASSERT_EQ(TRNSremovecbcutlog(p, count_log, &all), 0);
  LogCount stop;
  stop.stopAt = 1;
  ASSERT_EQ(TRNSaddcbcutlog(p, count_log, &stop, 0), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_EQ(stop.calls, 1);
  EXPECT_NE(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_EQ(intattr(TRNS_STOPSTATUS), TRNS_STOP_USER);
}
