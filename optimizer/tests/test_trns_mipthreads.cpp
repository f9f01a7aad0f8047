/* The threads of a MIP search: an unwatched search runs on the threads
 * the controls give (MIPTHREADS, else THREADS, else one): one on the
 * caller's thread, raced
 * by the same search on a thread of its own whose branch and bound runs
 * on the others, CBC's; the stop probe is called from all of them, one at
 * a time, the messages reach the caller on its own thread; a search
 * watched by node or solution callbacks runs on one thread, the caller's,
 * and ends at the same optimum.
 * The racer joins a search once its branch and bound has run for a
 * second, so every search here that looks at threads lasts past that:
 * p0201's, lseu's (whose tree runs for about two seconds in the
 * address-checked build, and whose racer's threads join it soonest, about
 * half a second after the racer starts), fixnet6's, and bell5's, whose
 * tree runs far longer and which the probe stops. */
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
 * second, and gives each of CBC's threads nodes). */
static size_t probing_threads(int n) { return n > 1 ? (size_t)n + 1 : 1; }

/* A stop probe that records the threads calling it (TrnsSeen) and stops
 * the search once the threads a search on n threads calls it from have
 * all called it, the last of them a while ago, and the search has run
 * past the racer's start: a thread more than those would have called it
 * by then. A search on one thread is stopped so after that start alone. */
struct TrnsThreadsSeenStop {
  using Clock = std::chrono::steady_clock;
  /* past the racer's start (a second of branch and bound after a root
     that takes bell5 a few hundredths) with room for its first event */
  static constexpr double settle = 1.5;
  /* after the last thread counted: CBC's threads start together and each
     takes a node within milliseconds of the others */
  static constexpr double grace = 0.3;
  TrnsSeen seen;
  size_t counted = 1;
  Clock::time_point start = Clock::now(), complete = Clock::time_point::max();
  explicit TrnsThreadsSeenStop(int n) : counted(probing_threads(n)) {}
  static int probe(TRNSprob, void *data) {
    TrnsThreadsSeenStop *w = (TrnsThreadsSeenStop *)data;
    w->seen.stay();
    Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> g(w->seen.mu);
    if (w->seen.threads.size() < w->counted) return 0;
    if (w->complete == Clock::time_point::max()) w->complete = now;
    return now - w->start >= std::chrono::duration<double>(settle) &&
           now - w->complete >= std::chrono::duration<double>(grace);
  }
};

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

/* bell5, whose tree of tens of thousands of nodes runs for a long while,
 * and its published optimum */
static std::string bell5() { return std::string(VORLA_SOURCE_DIR) + "/optimizer/tests/data/bell5.mps.gz"; }
static const double bell5_optimum = 8966406.49152;

/* lseu, whose tree of some 30 nodes outlasts the racer's start and whose
 * racer gives CBC's threads nodes soonest, and its optimum */
static const std::string lseu = std::string(TRNS_SAMPLES) + "lseu.mps";
static const double lseu_optimum = 1120;

class TrnsMipThreads : public TrnsTest {
 protected:
  TrnsSeen seen;
  /* p0201's tree of some 50 nodes gives every thread nodes, and the race
     is decided soon after CBC's threads have joined it: a race that goes
     on long enough sees CBC make threads of its tree anew */
  std::string file = std::string(TRNS_SAMPLES) + "p0201.mps";
  double optimum = 7615;
  void SetUp() override {
    TrnsTest::SetUp();
    ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0) << lasterror();
    TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 1);
    ASSERT_EQ(TRNSaddcbmessage(p, seen_message, &seen, 0), 0);
  }
  /* the problem of the file with the optimum given, for the searches after */
  void use(const std::string &f, double opt) {
    ASSERT_EQ(TRNSreadprob(p, f.c_str(), ""), 0) << lasterror();
    optimum = opt;
  }
  void search() {
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), optimum, 1e-6);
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
 * two processors). Each search is stopped by its probe once the threads
 * counted have called it (TrnsThreadsSeenStop): it reports the stop, and
 * the point it holds is no better than the optimum. Each runs bell5,
 * whose tree never ends before the stop (lseu's, raced, ended before:
 * its racer, starting from the preprocessed model, proves it sooner). */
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
    ASSERT_EQ(TRNSreadprob(p, bell5().c_str(), ""), 0) << lasterror();
    TrnsAffinity mask(c.cores);
    if (c.cores) {
      ASSERT_EQ(intattr(1260), c.cores);
    }
    TRNSsetintcontrol(p, 8079, c.mipthreads);
    TRNSsetintcontrol(p, 8278, c.threads);
    TrnsThreadsSeenStop watch(c.used);
    ASSERT_EQ(TRNSsetstopprobe(p, TrnsThreadsSeenStop::probe, &watch), 0);
    seen.threads.clear();
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    /* the threads of the probe's calls and of the messages */
    std::set<std::thread::id> threads = watch.seen.threads;
    threads.insert(seen.threads.begin(), seen.threads.end());
    EXPECT_EQ(threads.size(), probing_threads(c.used));
    EXPECT_EQ(intattr(TRNS_STOPSTATUS), TRNS_STOP_USER) << "the search ended before its probe stopped it";
    int st = intattr(TRNS_MIPSTATUS);
    EXPECT_TRUE(st == TRNS_MIP_SOLUTION || st == TRNS_MIP_NO_SOL_FOUND) << st;
    if (st == TRNS_MIP_SOLUTION) {
      EXPECT_GE(dblattr(TRNS_MIPOBJVAL), bell5_optimum - 1e-6);
    }
  }
}

/* On the racer's and CBC's threads the messages and the stop probe still
 * reach the caller one at a time; the search's log is that of one search,
 * closing line last. */
TEST_F(TrnsMipThreads, CallbacksOfAParallelSearchRunOneAtATime) {
  ASSERT_EQ(TRNSsetstopprobe(p, seen_probe, &seen), 0);
  TRNSsetintcontrol(p, 8278, 4);
  search();
  /* at least the threads of a race on four called the probe (so calls
     could have overlapped): CBC starts a fresh set of threads for its tree
     once a race runs several seconds past the racer's start, as a loaded
     machine makes it, and those are counted too */
  EXPECT_GE(seen.threads.size(), probing_threads(4));
  EXPECT_EQ(seen.most.load(), 1);
  size_t completed = seen.log.find("Search completed");
  ASSERT_NE(completed, std::string::npos) << seen.log;
  EXPECT_EQ(seen.log.find("Search completed", completed + 1), std::string::npos) << seen.log;
}

/* A search that node or solution callbacks watch runs on one thread, the
 * caller's, whatever threads the controls ask for, and ends at the
 * optimum of the unwatched parallel search. */
TEST_F(TrnsMipThreads, AWatchedSearchRunsOnTheCallersThread) {
  use(lseu, lseu_optimum);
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
 * say so (lseu's and fixnet6's race: their trees outlast the racer's
 * start; p0548's and p0033's end first; pp08a's racer, on CBC's threads,
 * walks some 900 nodes against the one-thread search's 4787 and ends
 * first on four processors, its end put on the driver's model); an
 * interrupt from another thread stops one, which then never reports
 * optimality. */
TEST_F(TrnsMipThreads, ParallelSearchesEndAtTheOptimumOrStop) {
  TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 0);
  TRNSsetintcontrol(p, 8278, 4);
  for (const std::string &f : {lseu, std::string(TRNS_SAMPLES) + "p0548.mps",
                               std::string(TRNS_SAMPLES) + "p0033.mps",
                               std::string(VORLA_SOURCE_DIR) + "/optimizer/tests/data/fixnet6.mps.gz",
                               std::string(VORLA_SOURCE_DIR) + "/optimizer/tests/data/pp08a.mps.gz"}) {
    SCOPED_TRACE(f);
    ASSERT_EQ(TRNSreadprob(p, f.c_str(), ""), 0) << lasterror();
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    double optimum = cbc_optimum(f);
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), optimum, 1e-6 * std::max(1.0, std::fabs(optimum)));
  }
  /* the interrupt comes once the probe has seen some hundred events of
     the search's threads: the tree is under way */
  ASSERT_EQ(TRNSreadprob(p, bell5().c_str(), ""), 0) << lasterror();
  struct Watch {
    std::atomic<int> events{0};
    std::atomic<bool> over{false};
  } w;
  ASSERT_EQ(TRNSsetstopprobe(p, [](TRNSprob, void *d) { return ++((Watch *)d)->events, 0; }, &w), 0);
  std::thread stopper([&] {
    while (w.events.load() < 500 && !w.over.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
