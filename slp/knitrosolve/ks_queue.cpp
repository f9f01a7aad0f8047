/* ks_queue.cpp: the task queue of the parallel passes, on the optimizer's
 * task queue (TRNS_dpq_*): the queue's pool threads run the tasks, the
 * wait drains them. The tasks belong to the pass (nothing is released
 * here) and what a task answers is not looked at, as the pass reads its
 * results from the cache the tasks fill. */
#include "knitrosolve.h"

struct ks_queue {
  int (*run)(void *task, void *shared);
  void *shared;
  TRNSdpq dpq = nullptr;
};

namespace {

int run_task(TRNSprob, TRNSdpq, void *task, void *context) {
  ks_queue *q = (ks_queue *)context;
  q->run(task, q->shared);
  return 0;
}

int queue_destroy(ks_queue *q) {
  if (!q) return 0;
  int rc = q->dpq ? TRNS_dpq_destroy(q->dpq) : 0;
  delete q;
  return rc;
}

ks_queue *queue_create(TRNSprob o, int (*run)(void *, void *), void *shared, int threads) {
  ks_queue *q = new (std::nothrow) ks_queue{run, shared};
  if (!q) return nullptr;
  if (TRNS_dpq_create(o, &q->dpq, run_task, nullptr, nullptr) ||
      TRNS_dpq_start(q->dpq, threads, threads, q)) {
    queue_destroy(q);
    return nullptr;
  }
  return q;
}

int queue_schedule(ks_queue *q, void *task) { return q ? TRNS_dpq_scheduletask(q->dpq, task) : 1; }

int queue_wait(ks_queue *q) { return q ? TRNS_dpq_wait(q->dpq) : 1; }

}  // namespace

ks_queue_ops ks_default_queue = {queue_create, queue_schedule, queue_wait, queue_destroy};
