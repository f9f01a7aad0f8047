/* ms_run.cpp: the multistart run. Every job of the pool is solved on a
 * worker copy as a task of the optimizer's task queue, several at a time;
 * the best job is kept in the winner copy and installed in the main
 * problem at the end, or the failure statuses are set when no job found a
 * solution. The pool is empty afterwards on every path. */
#include "ms_run.h"
#include "solve/solve.h"
#include "userfunc/userfunc.h"

#include <algorithm>

int slp_unconstruct(TSLPprob p);   /* steps/ */

namespace {

enum { CB_MSWINNER = 26 };

// The first positive setting wins, the multistart one before the general one. The cap of 8 applies
// only to the detected cores: 16 cores give 8 threads, but a control set to 16 gives 16.
int thread_count(TSLPprob p) {
  if (slp_ic(p, MS_MULTISTART_THREADS) > 0) return slp_ic(p, MS_MULTISTART_THREADS);
  if (slp_ic(p, MS_THREADS) > 0) return slp_ic(p, MS_THREADS);
  int cores = 1;
  if (slp_trns(p, TRNSgetintattrib((TRNSprob)p->trns, MS_TRNS_CORES, &cores)) || cores < 1)
    cores = 1;
  return std::min(cores, 8);
}

// Above 1 the control is a factor, below 0 an absolute number. With 4 threads, 3 gives 12 tasks,
// -5 gives 5, and both 0 and 1 give 8.
int task_count(TSLPprob p, int threads) {
  int k = slp_ic(p, MS_MULTISTART_POOLSIZE);
  if (k > 1) return k * threads;
  if (k < 0) return -k;
  return 2 * threads;
}

void announce(slp_ms_run_context &c) {
  TSLPprob p = c.main;
  ts_printf(p, "1%i jobs in the multi-start pool", slp_ia(p, MS_MSJOBS));
  if (c.deterministic)
    ts_printf(p, "1Starting deterministic multistart using %i threads and %i parallel tasks",
              c.threads, c.tasks);
  else
    ts_printf(p, "1Starting opportunistic multistart using %i threads and %i parallel tasks",
              c.threads, c.tasks);
  ts_printf(p, "1");
  ts_printf(p, "1      NetObj     ValidationA   ValidationR  Work Pooled Left");
}

/* Steps 3 to 8: the queue, the winner copy, the tasks. */
int run_queue(slp_ms_run_context &c) {
  TSLPprob p = c.main;
  if (int rc = slp_trns(p, TRNS_dpq_create((TRNSprob)p->trns, &c.queue, slp_ms_job_run_task,
                                           slp_ms_job_next_task, slp_ms_job_free_task)))
    return rc;
  if (!c.queue) return -1;
  c.threads = thread_count(p);
  c.tasks = task_count(p, c.threads);
  c.deterministic = slp_ic(p, MS_DETERMINISTIC);
  // Workers take this value after raising it, so with a seed of 10 the first job runs with 11. The
  // main problem's seed is not changed by this.
  c.seed_counter = slp_ic(p, MS_MULTISTART_SEED);
  announce(c);
  // The callbacks receive &c, so the thread and task counts must be in place before the queue
  // starts.
  int rc = slp_trns(p, TRNS_dpq_start(c.queue, c.tasks, c.threads, &c));
  if (!rc) rc = slp_trns(p, TRNScreateprob(&c.winner_o));
  // Keeps clean_up from destroying a problem that was never created.
  if (rc) c.winner_o = nullptr;
  if (!rc && slp_createprob(&c.winner, &c.winner_o)) {
    c.winner = nullptr;
    rc = SLP_ERR_CHECK;
  }
  if (!rc) {
    std::lock_guard<std::recursive_mutex> g(c.pool_lock);
    // This task has no worker, so running it does nothing. Its completion callback then takes jobs
    // from the pool until the tasks are used up, which sets the whole run going.
    slp_ms_job *first = slp_ms_new_task(&c);
    if (!first) rc = -1;
    else if ((rc = slp_trns(p, TRNS_dpq_scheduletask(c.queue, first))))
      slp_ms_job_free_task(nullptr, first);
  }
  // Done after a failure too, so that no task still uses the queue or the context when the queue
  // is destroyed. The earliest error is the one returned.
  int wrc = TRNS_dpq_wait(c.queue);
  if (!rc) rc = wrc;
  TRNS_dpq_destroy(c.queue);
  c.queue = nullptr;
  return rc;
}

void print_winner_log(TSLPprob w) {
  ts_printf(w, "1");
  int iters = slp_ia(w, MS_ITER);
  if (!iters) return;
  ts_printf(w, "1Winner's solve summary log");
  slp_print_iterlog_header(w);
  const slp_iterlog_entry *log = slp_items<slp_iterlog_entry>(w, A_ITERLOG);
  // Log entries count from 1, and the loop is skipped when there is no log array.
  for (int k = 1; log && k <= iters; ++k) slp_print_iterlog_line(w, log, k);
  ts_printf(w, "1");
}

/* Step 9: the retained job installed in the main problem. */
int install_winner(slp_ms_run_context &c, int log, int *left) {
  TSLPprob p = c.main, w = c.winner;
  // The winner is a copy of a worker, which prepare_worker may have silenced with -1; the reports
  // below need the main problem's level.
  slp_ic(w, MS_LOG) = slp_ic(p, MS_LOG);
  if (slp_ic(p, MS_LOG) >= 0 && slp_ia(p, MS_SOLVERSELECTED) == 0) print_winner_log(w);
  slp_final_report(w, (uint32_t)slp_ia(w, MS_STATUS));
  char name[1024] = "";
  int len = 0;
  if (TRNSgetprobname(c.winner_o, name, sizeof name, &len)) slp_trns_failed(p);
  int answer = 0;
  slp_callback &cb = p->cb[CB_MSWINNER];
  if (cb.fn) answer = ((TSLPcbmswinner)cb.fn)(w, cb.data, c.best_data, name);
  *left = slp_ms_used(p);
  if (int rc = slp_copyprob_ex(p, w, name, answer ? 4 : 6)) return rc;
  // A first value only: finish replaces it with 6 when the run was stopped or jobs are left.
  slp_ia(p, MS_MSSTATUS) = slp_ia(w, MS_NLPSTATUS);
  // Put back after the copy to the level that slp_ms_run read on entry.
  slp_ic(p, MS_LOG) = log;
  return 0;
}

/* Step 10: no job found a solution. */
void no_winner(TSLPprob p) {
  TRNSprob o = (TRNSprob)p->trns;
  slp_ia(p, MS_STATUS) = 4;
  slp_ia(p, MS_KEEPBESTITER) = 0;
  slp_ia(p, MS_NLPSTATUS) = 4;
  slp_trns(p, TRNSsetintattrib(o, MS_TRNS_LPSTATUS, 2));
  // Stays 0 if the query fails, and the MIP status is then left alone.
  int entities = 0;
  slp_trns(p, TRNSgetintattrib(o, MS_TRNS_ENTITIES, &entities));
  if (entities) slp_trns(p, TRNSsetintattrib(o, MS_TRNS_MIPSTATUS, 5));
  slp_ia(p, MS_MSSTATUS) = 3;
}

int finish(slp_ms_run_context &c, int log) {
  TSLPprob p = c.main;
  int left = 0;
  // Zero means that no job was retained, since retain stores only the statuses 1 and 2 that pass
  // solved.
  if (c.best_status) {
    if (int rc = install_winner(c, log, &left)) return rc;
  } else {
    no_winner(p);
  }
  if (c.stop || left > 0) slp_ia(p, MS_MSSTATUS) = 6;
  if (c.started >= slp_ic(p, MS_MULTISTART_MAXSOLVES) && left > 0)
    ts_printf(p, "1Multistart run terminated");
  return 0;
}

// Runs after success and failure alike, so each handle is tested first. The winner goes before the
// optimizer problem it was created on.
void clean_up(slp_ms_run_context &c) {
  if (c.winner) slp_destroyprob(c.winner);
  if (c.winner_o) slp_trns(c.main, TRNSdestroyprob(c.winner_o));
  c.winner = nullptr, c.winner_o = nullptr;
  slp_lock_problem(c.main);
  slp_ms_empty_pool(c.main);
  slp_unlock_problem(c.main);
}

}  // namespace

int slp_ms_run(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  int log = slp_ic(p, MS_LOG);
  int rc = slp_postsolve(p);
  if (!rc && (slp_ia(p, MS_STATE) & 1)) rc = slp_unconstruct(p);
  // On the stack although queue threads use it: run_queue waits for the queue and destroys it
  // before returning.
  slp_ms_run_context c;
  c.main = p;
  if (!rc) {
    slp_gettime(&c.start_s, &c.start_ms);
    c.sense = slp_dc(p, MS_OBJSENSE);
    c.loglevel = slp_ic(p, MS_MULTISTART_LOG);
    rc = run_queue(c);
  }
  // Skipped after an error, so neither a winner nor the failure statuses are written to the main
  // problem then.
  if (!rc) rc = finish(c, log);
  clean_up(c);
  return rc;
}
