/* trns_dpq.cpp: the task queue on a thread pool. Tasks are the caller's
 * pointers. Pool threads take scheduled tasks in schedule order and run
 * them; the thread inside TRNS_dpq_wait completes and releases them one
 * at a time, in schedule order, as soon as the oldest one has run. So
 * completions never run at once, never on a pool thread, and their order
 * (hence everything a completion decides) does not depend on the timing
 * of the pool threads. A completion may schedule further tasks; the wait
 * returns when no task is left. Handles are checked against the set of
 * live queues. */
#include "trns_internal.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

const int k_max_threads = 32;

struct dpq_item {
  void *task;
  bool ran = false;
  int rc = 0;
  double work = 0;
};

}  // namespace

struct trns_dpq_s {
  TRNSprob p;
  TRNSdpqrun run;
  TRNSdpqcomplete complete;
  TRNSdpqrelease release;
  void *context = nullptr;
  std::mutex mu;
  std::condition_variable workCv;   /* pool threads wait for tasks */
  std::condition_variable doneCv;   /* the waiter waits for runs to end */
  std::deque<dpq_item *> pending;   /* scheduled, not yet taken by a thread */
  std::deque<dpq_item *> order;     /* scheduled, not yet completed */
  std::vector<std::thread> threads;
  bool started = false, stopping = false, waiting = false;
  int firstError = 0;
  double work = 0;
};

namespace {

std::mutex g_live_mu;
std::set<TRNSdpq> g_live;

bool live(TRNSdpq q) {
  std::lock_guard<std::mutex> g(g_live_mu);
  return q && g_live.count(q) != 0;
}

/* The task running on this thread, and its queue. */
thread_local dpq_item *t_item = nullptr;
thread_local TRNSdpq t_queue = nullptr;

int fail(TRNSdpq q, int code, const char *text) {
  return trns_fail(trns_live(q->p) ? q->p : nullptr, code, "task queue: %s", text);
}

void note_error(TRNSdpq q, int rc) {
  if (rc && !q->firstError) q->firstError = rc;
}

void pool_thread(TRNSdpq q) {
  std::unique_lock<std::mutex> lk(q->mu);
  for (;;) {
    q->workCv.wait(lk, [q] { return q->stopping || !q->pending.empty(); });
    if (q->pending.empty()) return; /* stopping and nothing left */
    dpq_item *it = q->pending.front();
    q->pending.pop_front();
    lk.unlock();
    t_item = it, t_queue = q;
    int rc;
    try {
      rc = q->run(q->p, q, it->task, q->context);
    } catch (...) {
      rc = TRNS_ERR_SOLVER;
    }
    t_item = nullptr, t_queue = nullptr;
    lk.lock();
    it->rc = rc;
    it->ran = true;
    q->doneCv.notify_all();
  }
}

/* Completes and releases tasks in schedule order until none is left.
 * Called with the lock held. */
void drain(TRNSdpq q, std::unique_lock<std::mutex> &lk) {
  while (!q->order.empty()) {
    dpq_item *it = q->order.front();
    if (!it->ran) {
      q->doneCv.wait(lk);
      continue;
    }
    q->order.pop_front();
    note_error(q, it->rc);
    lk.unlock();
    int rc;
    try {
      rc = q->complete ? q->complete(q->p, it->task, q->context) : 0;
    } catch (...) {
      rc = TRNS_ERR_SOLVER;
    }
    try {
      if (q->release) q->release(q->p, it->task);
    } catch (...) {
    }
    delete it;
    lk.lock();
    note_error(q, rc);
  }
}

void stop_threads(TRNSdpq q) {
  {
    std::lock_guard<std::mutex> g(q->mu);
    q->stopping = true;
  }
  q->workCv.notify_all();
  for (std::thread &t : q->threads) t.join();
  q->threads.clear();
}

}  // namespace

extern "C" TRNS_API int TRNS_dpq_create(TRNSprob p, TRNSdpq *q, TRNSdpqrun run,
                                        TRNSdpqcomplete complete, TRNSdpqrelease release) {
  TRNS_CHECK(p);
  if (!q) return trns_fail(p, TRNS_ERR_ARG, "null queue pointer");
  *q = nullptr;
  if (!run) return trns_fail(p, TRNS_ERR_ARG, "task queue: null run callback");
  return trns_guard(p, [&] {
    std::unique_ptr<trns_dpq_s> made(new trns_dpq_s());
    made->p = p, made->run = run, made->complete = complete, made->release = release;
    std::lock_guard<std::mutex> g(g_live_mu);
    g_live.insert(made.get());
    *q = made.release();
    return 0;
  });
}

extern "C" TRNS_API int TRNS_dpq_start(TRNSdpq q, int tasks, int threads, void *context) {
  if (!live(q)) return trns_fail(nullptr, TRNS_ERR_HANDLE, "invalid task queue handle");
  if (threads < 1 || threads > k_max_threads || tasks < 0)
    return fail(q, TRNS_ERR_ARG, "threads must be 1 to 32, tasks not negative");
  std::lock_guard<std::mutex> g(q->mu);
  if (q->started) return fail(q, TRNS_ERR_BUSY, "already started");
  q->context = context;
  try {
    for (int k = 0; k < threads; ++k) q->threads.emplace_back(pool_thread, q);
  } catch (...) {
    if (q->threads.empty()) return fail(q, TRNS_ERR_NOMEM, "no thread can be started");
  }
  q->started = true;
  return 0;
}

extern "C" TRNS_API int TRNS_dpq_scheduletask(TRNSdpq q, void *task) {
  if (!live(q)) return trns_fail(nullptr, TRNS_ERR_HANDLE, "invalid task queue handle");
  std::lock_guard<std::mutex> g(q->mu);
  if (q->stopping) return fail(q, TRNS_ERR_BUSY, "queue is being destroyed");
  try {
    std::unique_ptr<dpq_item> it(new dpq_item());
    it->task = task;
    q->order.push_back(it.get());
    try {
      q->pending.push_back(it.get());
    } catch (...) {
      q->order.pop_back();
      throw;
    }
    it.release();
  } catch (...) {
    return fail(q, TRNS_ERR_NOMEM, "out of memory");
  }
  q->workCv.notify_one();
  return 0;
}

extern "C" TRNS_API int TRNS_dpq_wait(TRNSdpq q) {
  if (!live(q)) return trns_fail(nullptr, TRNS_ERR_HANDLE, "invalid task queue handle");
  if (t_queue == q) return fail(q, TRNS_ERR_BUSY, "wait called from one of its own tasks");
  std::unique_lock<std::mutex> lk(q->mu);
  if (q->waiting) return fail(q, TRNS_ERR_BUSY, "wait called inside a wait");
  if (!q->started && !q->order.empty()) return fail(q, TRNS_ERR_ARG, "queue not started");
  q->waiting = true;
  drain(q, lk);
  q->waiting = false;
  int rc = q->firstError;
  q->firstError = 0;
  return rc;
}

extern "C" TRNS_API int TRNS_dpq_destroy(TRNSdpq q) {
  if (!live(q)) return trns_fail(nullptr, TRNS_ERR_HANDLE, "invalid task queue handle");
  if (t_queue == q) return fail(q, TRNS_ERR_BUSY, "destroy called from one of its own tasks");
  {
    std::unique_lock<std::mutex> lk(q->mu);
    if (q->waiting) return fail(q, TRNS_ERR_BUSY, "destroy called inside a wait");
    if (q->started) drain(q, lk);
  }
  stop_threads(q);
  /* tasks scheduled on a queue that never started are released unrun */
  for (dpq_item *it : q->order) {
    if (q->release) q->release(q->p, it->task);
    delete it;
  }
  {
    std::lock_guard<std::mutex> g(g_live_mu);
    g_live.erase(q);
  }
  delete q;
  return 0;
}

extern "C" TRNS_API int TRNS_dpq_advancetimer(TRNSdpq q, double work) {
  if (!live(q)) return trns_fail(nullptr, TRNS_ERR_HANDLE, "invalid task queue handle");
  if (!(work >= 0)) return fail(q, TRNS_ERR_ARG, "work must not be negative");
  std::lock_guard<std::mutex> g(q->mu);
  if (t_queue == q && t_item) t_item->work += work;
  q->work += work;
  return 0;
}
