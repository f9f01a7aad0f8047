/* ms_tasks.cpp: the three task callbacks of a multistart run. The run
 * callback solves one job on its worker (on a queue thread), asking the
 * job callbacks before and after; the completion callback (serialised by
 * the pool lock) collects a solved job, keeps it as the winner when it
 * beats the retained one, and takes further jobs from the pool while
 * tasks are free; the free callback destroys the worker. */
#include "ms_run.h"
#include "solve/solve.h"
#include "validate/validate.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

enum { CB_MSJOBSTART = 24, CB_MSJOBEND = 25 };

typedef std::lock_guard<std::recursive_mutex> guard;

std::string job_name(slp_ms_job *t) {
  char buf[1024] = "";
  int len = 0;
  if (TRNSgetprobname(t->o, buf, sizeof buf, &len)) slp_trns_failed(t->main);
  return buf;
}

bool solved(TSLPprob p) {
  int s = slp_ia(p, MS_NLPSTATUS);
  return s == 1 || s == 2;
}

/* One job callback under the callback, stop and log locks. Answers 1 to
 * skip, 2 to stop; the status is shared by the job's two callbacks. */
int call_job_callback(slp_ms_run_context *c, slp_ms_job *t, int slot, int *status) {
  slp_callback &cb = c->main->cb[slot];
  guard a(c->callback_lock), b(c->stop_lock), l(c->log_lock);
  std::string name = job_name(t);
  int r = ((TSLPcbmsjob)cb.fn)(t->worker, cb.data, t->data, name.c_str(), status);
  if (*status == 1) {
    t->skipped = 1;
    slp_ia(t->worker, MS_NLPSTATUS) = 6;
  } else if (*status >= 2 || r != 0) {
    *status = 2;
    if (slot == CB_MSJOBSTART) c->stop = 1;   /* at once, without a message */
  }
  return r;
}

/* The job's time limit from TSLP_MULTISTART_MAXTIME; none left: stop. */
void limit_time(slp_ms_run_context *c, slp_ms_job *t) {
  guard l(c->log_lock);
  int T = slp_ic(t->worker, MS_MULTISTART_MAXTIME);
  if (T == 0) return;
  int R = std::abs(T) - c->elapsed / 1000 + 1;
  if (R <= 0) R = 0;
  int own = slp_ic(t->worker, MS_MAXTIME);
  if (own != 0 && R > std::abs(own)) R = std::abs(own);
  if (R == 0) c->stop = 1;
  else slp_ic(t->worker, MS_MAXTIME) = -R;
}

int solve_job(slp_ms_run_context *c, slp_ms_job *t, TRNSdpq timer) {
  t->worker->work_timer = timer;
  {
    guard l(c->log_lock);
    ++c->working;
  }
  slp_ms_progress_line(c);
  double t0 = slp_now();
  slp_opt(t->worker, "");
  t->solve_ms = (int)((slp_now() - t0) * 1000);
  guard l(c->log_lock);
  --c->working;
  return 0;
}

void retain(slp_ms_run_context *c, slp_ms_job *t, int *rc) {
  TSLPprob w = t->worker;
  if (c->loglevel) ts_printf(c->main, "1Job %i is retained as candidate", slp_ia(w, MS_JOBID));
  std::string name = job_name(t);
  *rc = slp_copyprob_ex(c->winner, w, name.c_str(), 0);
  c->best_status = slp_ia(w, MS_NLPSTATUS);
  c->best_iter = slp_ia(w, MS_ITER);
  c->best_obj = slp_dc(w, MS_OBJVAL);
  c->best_A = slp_dc(w, MS_VALIDATIONINDEX_A);
  c->best_R = slp_dc(w, MS_VALIDATIONINDEX_R);
  c->best_start = w->da[MS_XTIME - SLP_DA0];
  c->best_data = t->data;
  ts_printf(c->main, "1+ %s , %.2fs, %i iterations", name.c_str(),
            slp_dc(w, MS_OPTTIME) / 1000, slp_ia(w, MS_ITER));
}

/* Step 1 and 2 of the completion: a solved job compared and maybe kept. */
int collect(slp_ms_run_context *c, slp_ms_job *t) {
  if (!t->worker) return 0;
  --c->pooled;
  if (t->skipped || !solved(t->worker)) return 0;
  slp_validate(t->worker);
  int rc = 0;
  if (slp_ms_job_wins(c, t->worker)) retain(c, t, &rc);
  return rc;
}

bool may_start(slp_ms_run_context *c, int free) {
  int max = slp_ic(c->main, MS_MULTISTART_MAXSOLVES);
  return free > 0 && (max <= 0 || c->started < max) && slp_ms_pool_has_job(c->main);
}

/* Step 3 of the completion: jobs taken while tasks are free. */
int schedule(slp_ms_run_context *c) {
  for (int free = c->tasks - c->pooled; !c->stop && may_start(c, free); --free) {
    ++c->started;
    slp_ms_job *t = slp_ms_new_task(c);
    if (!t) return -1;
    ++c->pooled;
    if (int rc = slp_ms_take_job(c, t)) {
      --c->pooled;
      slp_ms_job_free_task(nullptr, t);
      return rc;
    }
    if (int rc = TRNS_dpq_scheduletask(c->queue, t)) return slp_trns(c->main, rc);
  }
  return 0;
}

}  // namespace

slp_ms_job *slp_ms_new_task(slp_ms_run_context *c) {
  slp_ms_job *t = new (std::nothrow) slp_ms_job;
  if (!t) {
    slp_report(c->main, 12005);
    return nullptr;
  }
  t->main = c->main;
  return t;
}

void slp_ms_progress_line(slp_ms_run_context *c) {
  char text[3][20];
  {
    guard g(c->pool_lock);
    bool have = c->winner && solved(c->winner);
    double v[3] = {c->best_obj, c->best_A, c->best_R};
    for (int k = 0; k < 3; ++k) {
      if (have) slpf::slp_format_double(v[k], text[k], sizeof text[k], 0);
      else snprintf(text[k], sizeof text[k], "%12s", "");
    }
  }
  guard l(c->log_lock);
  int s = 0, ms = 0;
  slp_gettime(&s, &ms);
  c->elapsed = (s - c->start_s) * 1000 + ms - c->start_ms;
  ts_printf(c->main, "1  %s  %s  %s  %3i %3i  %6i  %.2fs", text[0], text[1], text[2], c->working,
            c->pooled, slp_ia(c->main, MS_MSJOBS), c->elapsed / 1000.0);
}

int slp_ms_job_run_task(TRNSprob, TRNSdpq timer, void *task, void *context) {
  slp_ms_run_context *c = (slp_ms_run_context *)context;
  slp_ms_job *t = (slp_ms_job *)task;
  if (!t->worker) {
    t->solve_ms = 0;
    return 0;
  }
  int status = 0;
  bool go = true;
  if (c->main->cb[CB_MSJOBSTART].fn) {
    int r = call_job_callback(c, t, CB_MSJOBSTART, &status);
    go = status == 0 && r == 0;
  }
  if (go) {
    limit_time(c, t);
    go = !c->stop;
  }
  if (go) {
    solve_job(c, t, timer);
    if (c->main->cb[CB_MSJOBEND].fn) call_job_callback(c, t, CB_MSJOBEND, &status);
  }
  guard s(c->stop_lock);
  if (status >= 2 && !c->stop) {
    {
      guard l(c->log_lock);
      ts_printf(c->main, "1Multistart terminated from callback");
    }
    c->stop = 1;
  }
  return 0;
}

int slp_ms_job_next_task(TRNSprob, void *task, void *context) {
  slp_ms_run_context *c = (slp_ms_run_context *)context;
  int rc = 0;
  {
    guard g(c->pool_lock);
    rc = collect(c, (slp_ms_job *)task);
    if (!rc) rc = schedule(c);
  }
  slp_ms_progress_line(c);
  return rc;
}

int slp_ms_job_free_task(TRNSprob, void *task) {
  slp_ms_job *t = (slp_ms_job *)task;
  if (t->worker) {
    if (slp_destroyprob(t->worker)) return 0;
    t->worker = nullptr;
  }
  if (t->o && TRNSdestroyprob(t->o)) {
    slp_trns_failed(t->main);
    return 0;
  }
  delete t;
  return 0;
}
