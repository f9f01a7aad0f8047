/* The threads of a MIP search: an unwatched search runs on the threads
 * the controls give (MIPTHREADS, else THREADS, else one): one on the
 * caller's thread, raced
 * by the same search on a thread of its own whose branch and bound runs
 * on the others, CBC's; the stop probe is called from all of them, one at
 * a time, the messages reach the caller on its own thread; a search
 * watched by node or solution callbacks runs on one thread, the caller's,
 * and ends at the same optimum. */
#include "test_paths.h"
#include "trns_test_util.h"

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

/* What the callbacks of one search saw: the search's log, how many of
 * them ran at once at most, and the threads they ran on. */
struct TrnsSeen {
  std::mutex mu;
  std::string log;
  std::atomic<int> inside{0}, most{0};
  std::set<std::thread::id> threads;
  /* one callback's stay: counted, with a pause long enough for another
     thread to come in if nothing keeps it out */
  void stay() {
    int now = ++inside;
    int m = most.load();
    while (now > m && !most.compare_exchange_weak(m, now)) {
    }
    {
      std::lock_guard<std::mutex> g(mu);
      threads.insert(std::this_thread::get_id());
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    --inside;
  }
};

static void seen_message(TRNSprob, void *data, const char *text, int len, int) {
  TrnsSeen *s = (TrnsSeen *)data;
  s->stay();
  std::lock_guard<std::mutex> g(s->mu);
  s->log.append(text, (size_t)std::max(len, 0)).append("\n");
}

static int seen_probe(TRNSprob, void *data) {
  ((TrnsSeen *)data)->stay();
  return 0;
}

static void seen_intsol(TRNSprob, void *data) { ((TrnsSeen *)data)->stay(); }

static void seen_optnode(TRNSprob, void *data, int *) { ((TrnsSeen *)data)->stay(); }

/* The threads CBC's search log reports on ("Thread k used n times"). */
static int threads_in_log(const std::string &log) {
  int n = 0;
  for (size_t at = log.find("Thread "); at != std::string::npos; at = log.find("Thread ", at + 1)) {
    int k = -1;
    char used[8] = "";
    if (sscanf(log.c_str() + at, "Thread %d %4s", &k, used) == 2 && strcmp(used, "used") == 0)
      n = std::max(n, k + 1);
  }
  return n;
}

/* The threads that call the stop probe of a search on n threads: the
 * caller's, and beside it the racer's and the n - 1 of CBC's its branch
 * and bound runs on (the racer joins once the first has searched for a
 * second: p0201's search under the address checks takes several, and
 * gives each of CBC's threads nodes). */
static size_t probing_threads(int n) { return n > 1 ? (size_t)n + 1 : 1; }

/* The processors of the calling thread's mask, which threads it starts
 * inherit; the first n of them kept for the scope of a case. */
struct TrnsAffinity {
  cpu_set_t saved;
  explicit TrnsAffinity(int n = 0) {
    CPU_ZERO(&saved);
    sched_getaffinity(0, sizeof saved, &saved);
    if (n <= 0) return;
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    for (int c = 0, kept = 0; c < CPU_SETSIZE && kept < n; ++c)
      if (CPU_ISSET(c, &saved)) CPU_SET(c, &fewer), ++kept;
    sched_setaffinity(0, sizeof fewer, &fewer);
  }
  ~TrnsAffinity() { sched_setaffinity(0, sizeof saved, &saved); }
  int count() const { return CPU_COUNT(&saved); }
};

/* The objective the cbc command line proves optimal on the file. */
static double cbc_optimum(const std::string &file) {
  std::string cmd = "cbc " + file + " -solve -quit 2>&1";
  FILE *f = popen(cmd.c_str(), "r");
  if (!f) return NAN;
  char line[512];
  double obj = NAN;
  bool optimal = false;
  while (fgets(line, sizeof line, f)) {
    optimal = optimal || strstr(line, "Optimal solution found");
    sscanf(line, "Objective value: %lf", &obj);
  }
  pclose(f);
  return optimal ? obj : NAN;
}

class TrnsMipThreads : public TrnsTest {
 protected:
  TrnsSeen seen;
  /* p0201 needs a tree of some 50 nodes: room for every thread */
  std::string file = std::string(TRNS_SAMPLES) + "p0201.mps";
  void SetUp() override {
    TrnsTest::SetUp();
    ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0) << lasterror();
    TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 1);
    ASSERT_EQ(TRNSaddcbmessage(p, seen_message, &seen, 0), 0);
  }
  void search() {
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), 7615, 1e-6);
  }
};

/* The processors the process may run on, as coreutils' nproc counts
 * them; a mask narrowed since is seen at the next read. */
TEST_F(TrnsMipThreads, CoresDetectedAreTheProcessorsOfTheMask) {
  FILE *f = popen("nproc", "r");
  ASSERT_TRUE(f);
  int nproc = 0;
  EXPECT_EQ(fscanf(f, "%d", &nproc), 1);
  pclose(f);
  EXPECT_EQ(intattr(1260), nproc);
  {
    TrnsAffinity one(1);
    EXPECT_EQ(intattr(1260), 1);
  }
  EXPECT_EQ(intattr(1260), nproc);
}

/* MIPTHREADS above 0 decides, else THREADS above 0, else one thread,
 * whatever the detected cores (here the calling thread's mask narrowed to
 * two processors); one thread shows no thread of CBC's in the log. The
 * optimum is the same each time. */
TEST_F(TrnsMipThreads, TheControlsGiveTheSearchItsThreads) {
  TrnsAffinity all;
  ASSERT_GE(all.count(), 2) << "the cases narrow the processors to two";
  struct Case {
    int mipthreads, threads, cores, used;
  } cases[] = {
      {-1, 3, 0, 3}, {2, 3, 0, 2}, {1, 3, 0, 1}, {-1, -1, 2, 1}, {0, 0, 2, 1}, {-1, 1, 2, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "MIPTHREADS " << c.mipthreads << ", THREADS " << c.threads
                                      << ", cores " << c.cores);
    TrnsAffinity mask(c.cores);
    if (c.cores) {
      ASSERT_EQ(intattr(1260), c.cores);
    }
    TRNSsetintcontrol(p, 8079, c.mipthreads);
    TRNSsetintcontrol(p, 8278, c.threads);
    ASSERT_EQ(TRNSsetstopprobe(p, seen_probe, &seen), 0);
    seen.threads.clear();
    search();
    EXPECT_EQ(seen.threads.size(), probing_threads(c.used));
  }
}

/* On the racer's and CBC's threads the messages and the stop probe still
 * reach the caller one at a time; the search's log is that of one search,
 * closing line last. */
TEST_F(TrnsMipThreads, CallbacksOfAParallelSearchRunOneAtATime) {
  ASSERT_EQ(TRNSsetstopprobe(p, seen_probe, &seen), 0);
  TRNSsetintcontrol(p, 8278, 4);
  search();
  EXPECT_EQ(seen.threads.size(), probing_threads(4));
  EXPECT_EQ(seen.most.load(), 1);
  size_t completed = seen.log.find("Search completed");
  ASSERT_NE(completed, std::string::npos) << seen.log;
  EXPECT_EQ(seen.log.find("Search completed", completed + 1), std::string::npos) << seen.log;
}

/* A search that node or solution callbacks watch runs on one thread, the
 * caller's, whatever threads the controls ask for, and ends at the
 * optimum of the unwatched parallel search. */
TEST_F(TrnsMipThreads, AWatchedSearchRunsOnTheCallersThread) {
  TRNSsetintcontrol(p, 8278, 4);
  search();
  double parallel = dblattr(TRNS_MIPOBJVAL);
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind ? "optnode" : "intsol");
    TrnsSeen watched;
    if (kind) ASSERT_EQ(TRNSaddcboptnode(p, seen_optnode, &watched, 0), 0);
    else ASSERT_EQ(TRNSaddcbintsol(p, seen_intsol, &watched, 0), 0);
    seen.log.clear();
    seen.threads.clear();
    search();
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), parallel, 1e-9);
    EXPECT_EQ(threads_in_log(seen.log), 0) << seen.log;
    ASSERT_FALSE(watched.threads.empty());
    EXPECT_EQ(watched.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(seen.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    if (kind) TRNSremovecboptnode(p, seen_optnode, &watched);
    else TRNSremovecbintsol(p, seen_intsol, &watched);
  }
}

/* Parallel searches end at the optimum the cbc command line proves, and
 * say so; an interrupt from another thread stops one, which then never
 * reports optimality. */
TEST_F(TrnsMipThreads, ParallelSearchesEndAtTheOptimumOrStop) {
  TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 0);
  TRNSsetintcontrol(p, 8278, 4);
  std::string data = std::string(VORLA_SOURCE_DIR) + "/optimizer/tests/data/";
  for (const std::string &f : {std::string(TRNS_SAMPLES) + "lseu.mps",
                               std::string(TRNS_SAMPLES) + "p0548.mps",
                               std::string(TRNS_SAMPLES) + "p0033.mps", file}) {
    SCOPED_TRACE(f);
    ASSERT_EQ(TRNSreadprob(p, f.c_str(), ""), 0) << lasterror();
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    double optimum = cbc_optimum(f);
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), optimum, 1e-6 * std::max(1.0, std::fabs(optimum)));
  }
  /* the interrupt comes once the probe has seen some hundred events of
     the search's threads: the tree is under way */
  ASSERT_EQ(TRNSreadprob(p, (data + "bell5.mps.gz").c_str(), ""), 0) << lasterror();
  struct Watch {
    std::atomic<int> events{0};
    std::atomic<bool> over{false};
  } w;
  ASSERT_EQ(TRNSsetstopprobe(p, [](TRNSprob, void *d) { return ++((Watch *)d)->events, 0; }, &w), 0);
  std::thread stopper([&] {
    while (w.events.load() < 500 && !w.over.load()) std::this_thread::yield();
    TRNSinterrupt(p, TRNS_STOP_USER);
  });
  EXPECT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
  w.over = true;
  stopper.join();
  ASSERT_GE(w.events.load(), 500) << "the search ended before the interrupt";
  int st = intattr(TRNS_MIPSTATUS);
  EXPECT_TRUE(st == TRNS_MIP_SOLUTION || st == TRNS_MIP_NO_SOL_FOUND) << st;
  EXPECT_EQ(intattr(TRNS_STOPSTATUS), TRNS_STOP_USER);
}
