/* ms_run.h: the state of one multistart run, shared by the run and its
 * task callbacks. The context lives on the stack of slp_ms_run and is the
 * queue's context; each task carries one job's worker copy. Four locks:
 * callback, stop and log lock (entered in that order), and the pool lock,
 * never held together with the other three. */
#ifndef SLP_MS_RUN_H
#define SLP_MS_RUN_H

#include "multistart.h"

#include <atomic>
#include <mutex>

struct slp_ms_run_context {
  TSLPprob main = nullptr;
  TRNSprob winner_o = nullptr;       /* the winner's optimizer problem */
  TSLPprob winner = nullptr;         /* receives a copy of each retained job */
  int pooled = 0;                    /* tasks created and not yet collected */
  int deterministic = 0;
  int threads = 0, tasks = 0;
  int working = 0;                   /* jobs being solved at this moment */
  std::recursive_mutex stop_lock, log_lock, pool_lock, callback_lock;
  TRNSdpq queue = nullptr;
  int start_s = 0, start_ms = 0;
  int elapsed = 0;                   /* milliseconds, updated at each progress line */
  int loglevel = 0;                  /* TSLP_MULTISTART_LOG */
  int started = 0;                   /* jobs taken from the pool */
  std::atomic<int> stop{0};          /* start no further job */
  double sense = 1;
  int best_status = 0;               /* NLP status of the retained job, 0 while none */
  double best_obj = 0, best_A = 0, best_R = 0, best_start = 0;
  int best_iter = 0;
  void *best_data = nullptr;
  int seed_counter = 0;
};

struct slp_ms_job {
  TSLPprob main = nullptr;
  TRNSprob o = nullptr;              /* the worker's optimizer problem */
  TSLPprob worker = nullptr;         /* null in the first task of a run */
  void *data = nullptr;              /* from the job's start entry */
  int solve_ms = 0;
  int skipped = 0;                   /* a job callback answered 1 */
};

/* ms_tasks.cpp: the task callbacks given to the queue */
int slp_ms_job_run_task(TRNSprob, TRNSdpq timer, void *task, void *context);
int slp_ms_job_next_task(TRNSprob, void *task, void *context);
int slp_ms_job_free_task(TRNSprob, void *task);
/* a task record of the run (12005 and null when memory runs out) */
slp_ms_job *slp_ms_new_task(slp_ms_run_context *c);
void slp_ms_progress_line(slp_ms_run_context *c);

/* ms_take.cpp: one job taken from the pool onto a new worker */
int slp_ms_take_job(slp_ms_run_context *c, slp_ms_job *t);
/* true when the pool holds a job (settings left on top without a job
 * start are dropped first) */
bool slp_ms_pool_has_job(TSLPprob p);

/* ms_compare.cpp: does the collected job replace the retained one? */
bool slp_ms_job_wins(const slp_ms_run_context *c, TSLPprob job);

#endif
