/* The task queue: every scheduled task runs once, then completes and is
 * released, completions in schedule order on the waiting thread, tasks
 * scheduled from completions, runs spread over several threads at once,
 * the first error returned by the wait with the later tasks still
 * released, and the refusals (bad handles, waits from inside). */
#include "trns_test_util.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Task {
  explicit Task(int n) : id(n) {}
  int id;
  int runs = 0;
  int runRc = 0;
  std::thread::id runThread;
};

struct Log {
  std::mutex mu;
  std::vector<int> completed, released;
  std::set<std::thread::id> runThreads;
  std::thread::id completionThread;
  bool completionOffThread = false;
  std::atomic<int> running{0}, mostRunning{0};
  int spawnUpTo = 0;       /* completions schedule tasks until this id */
  int nextId = 0;
  TRNSdpq q = nullptr;
  std::vector<Task *> all;
  int failCompletionOf = -1;
  int advanceRc = -1;
};

int run_task(TRNSprob, TRNSdpq q, void *task, void *context) {
  Task *t = (Task *)task;
  Log *log = (Log *)context;
  int now = ++log->running;
  for (int was = log->mostRunning; now > was && !log->mostRunning.compare_exchange_weak(was, now);) {
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20 + 7 * (t->id % 3)));
  log->running--;
  t->runs++;
  t->runThread = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> g(log->mu);
    log->runThreads.insert(t->runThread);
    log->advanceRc = TRNS_dpq_advancetimer(q, 1);
  }
  return t->runRc;
}

Task *new_task(Log *log) {
  Task *t = new Task(log->nextId++);
  log->all.push_back(t);
  return t;
}

int complete_task(TRNSprob, void *task, void *context) {
  Task *t = (Task *)task;
  Log *log = (Log *)context;
  if (std::this_thread::get_id() != log->completionThread) log->completionOffThread = true;
  log->completed.push_back(t->id);
  EXPECT_EQ(t->runs, 1);
  if (log->nextId <= log->spawnUpTo) {
    EXPECT_EQ(TRNS_dpq_scheduletask(log->q, new_task(log)), 0);
  }
  return t->id == log->failCompletionOf ? 77 : 0;
}

Log *g_log = nullptr;

int release_task(TRNSprob, void *task) {
  g_log->released.push_back(((Task *)task)->id);
  return 0;
}

class TrnsDpqTest : public TrnsTest {
 protected:
  Log log;
  void SetUp() override {
    TrnsTest::SetUp();
    g_log = &log;
    log.completionThread = std::this_thread::get_id();
    ASSERT_EQ(TRNS_dpq_create(p, &log.q, run_task, complete_task, release_task), 0);
    ASSERT_NE(log.q, nullptr);
  }
  void TearDown() override {
    if (log.q) {
      EXPECT_EQ(TRNS_dpq_destroy(log.q), 0);
    }
    for (Task *t : log.all) delete t;
    TrnsTest::TearDown();
  }
  std::vector<int> ids(int n) {
    std::vector<int> v;
    for (int k = 0; k < n; ++k) v.push_back(k);
    return v;
  }
};

TEST_F(TrnsDpqTest, EveryTaskRunsOnceAndCompletesInScheduleOrderOnTheWaitingThread) {
  ASSERT_EQ(TRNS_dpq_start(log.q, 8, 4, &log), 0);
  for (int k = 0; k < 12; ++k) ASSERT_EQ(TRNS_dpq_scheduletask(log.q, new_task(&log)), 0);
  EXPECT_EQ(TRNS_dpq_wait(log.q), 0);
  EXPECT_EQ(log.completed, ids(12));
  EXPECT_EQ(log.released, ids(12));
  EXPECT_FALSE(log.completionOffThread);
  EXPECT_GT(log.mostRunning.load(), 1);  /* the runs overlapped */
  EXPECT_LE(log.mostRunning.load(), 4);
  EXPECT_EQ(log.runThreads.count(std::this_thread::get_id()), 0u);
  EXPECT_EQ(log.advanceRc, 0);
}

TEST_F(TrnsDpqTest, CompletionsScheduleFurtherTasksUntilNoneIsLeft) {
  log.spawnUpTo = 9;  /* one seed task, each completion adds the next */
  ASSERT_EQ(TRNS_dpq_start(log.q, 2, 2, &log), 0);
  ASSERT_EQ(TRNS_dpq_scheduletask(log.q, new_task(&log)), 0);
  EXPECT_EQ(TRNS_dpq_wait(log.q), 0);
  EXPECT_EQ(log.completed, ids(10));
  EXPECT_EQ(log.released, ids(10));
  /* the queue can be used again after a wait */
  log.spawnUpTo = 0;
  ASSERT_EQ(TRNS_dpq_scheduletask(log.q, new_task(&log)), 0);
  EXPECT_EQ(TRNS_dpq_wait(log.q), 0);
  EXPECT_EQ(log.completed.size(), 11u);
}

TEST_F(TrnsDpqTest, TheFirstErrorIsReturnedAndLaterTasksStillComplete) {
  ASSERT_EQ(TRNS_dpq_start(log.q, 4, 3, &log), 0);
  for (int k = 0; k < 6; ++k) {
    Task *t = new_task(&log);
    if (k == 2) t->runRc = 55;
    ASSERT_EQ(TRNS_dpq_scheduletask(log.q, t), 0);
  }
  log.failCompletionOf = 4;
  EXPECT_EQ(TRNS_dpq_wait(log.q), 55);
  EXPECT_EQ(log.completed, ids(6));
  EXPECT_EQ(log.released, ids(6));
  /* the error is reported once */
  EXPECT_EQ(TRNS_dpq_wait(log.q), 0);
}

int waits_inside(TRNSprob, TRNSdpq q, void *, void *) { return TRNS_dpq_wait(q); }

TEST_F(TrnsDpqTest, RefusalsAndTasksReleasedByDestroy) {
  TRNSdpq bad = (TRNSdpq)&log;
  EXPECT_EQ(TRNS_dpq_scheduletask(bad, nullptr), TRNS_ERR_HANDLE);
  EXPECT_EQ(TRNS_dpq_wait(nullptr), TRNS_ERR_HANDLE);
  EXPECT_EQ(TRNS_dpq_destroy(bad), TRNS_ERR_HANDLE);
  EXPECT_EQ(TRNS_dpq_start(log.q, 1, 0, &log), TRNS_ERR_ARG);
  EXPECT_EQ(TRNS_dpq_start(log.q, 1, 33, &log), TRNS_ERR_ARG);
  EXPECT_EQ(TRNS_dpq_advancetimer(log.q, -1), TRNS_ERR_ARG);
  TRNSdpq none = nullptr;
  EXPECT_EQ(TRNS_dpq_create(p, &none, nullptr, nullptr, nullptr), TRNS_ERR_ARG);
  /* scheduled but never started: the wait refuses, destroy releases */
  ASSERT_EQ(TRNS_dpq_scheduletask(log.q, new_task(&log)), 0);
  EXPECT_EQ(TRNS_dpq_wait(log.q), TRNS_ERR_ARG);
  EXPECT_EQ(TRNS_dpq_destroy(log.q), 0);
  log.q = nullptr;
  EXPECT_EQ(log.released, ids(1));
  EXPECT_TRUE(log.completed.empty());
  /* a wait from inside a task is refused, not a deadlock */
  TRNSdpq q2 = nullptr;
  ASSERT_EQ(TRNS_dpq_create(p, &q2, waits_inside, nullptr, nullptr), 0);
  ASSERT_EQ(TRNS_dpq_start(q2, 1, 1, nullptr), 0);
  Task t(0);
  ASSERT_EQ(TRNS_dpq_scheduletask(q2, &t), 0);
  EXPECT_EQ(TRNS_dpq_wait(q2), TRNS_ERR_BUSY);
  EXPECT_EQ(TRNS_dpq_destroy(q2), 0);
}

}  // namespace
