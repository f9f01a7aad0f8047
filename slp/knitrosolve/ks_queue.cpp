/* ks_queue.cpp: the task queue of the parallel passes: every scheduled
 * task runs on a thread of its own; waiting joins them all. The
 * optimizer library has no task queue of its own yet. */
#include "knitrosolve.h"

#include <thread>

struct ks_queue {
  int (*run)(void *task, void *shared);
  void *shared;
  std::vector<std::thread> running;
};

namespace {

ks_queue *queue_create(int (*run)(void *, void *), void *shared, int) {
  return new (std::nothrow) ks_queue{run, shared, {}};
}

int queue_schedule(ks_queue *q, void *task) {
  if (!q) return 1;
  try {
    q->running.emplace_back([q, task] { q->run(task, q->shared); });
  } catch (...) {
    return 1;
  }
  return 0;
}

int queue_wait(ks_queue *q) {
  if (!q) return 1;
  for (std::thread &t : q->running) t.join();
  q->running.clear();
  return 0;
}

int queue_destroy(ks_queue *q) {
  if (!q) return 0;
  queue_wait(q);
  delete q;
  return 0;
}

}  // namespace

ks_queue_ops ks_default_queue = {queue_create, queue_schedule, queue_wait, queue_destroy};
