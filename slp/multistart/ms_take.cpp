/* ms_take.cpp: a job taken from the pool onto a new worker copy. The
 * worker is a copy of the main problem with an empty pool, its own seed
 * and job number, named after the job; the job's settings are applied to
 * it from the top of the stack down to the next job start. */
#include "ms_run.h"
#include "userfunc/userfunc.h"

#include <cstdio>

const char *slp_param_name(int code, int *type);   /* slp_registry.cpp */

namespace {

// Leaves the task with both problems or with neither, so that slp_ms_job_free_task can release it
// in either case. Both failures are returned as SLP_ERR_CHECK.
int make_worker(slp_ms_run_context *c, slp_ms_job *t) {
  TSLPprob m = c->main;
  slp_lock_family(m);
  int rc = TRNScreateprob(&t->o);
  if (rc) {
    t->o = nullptr;
  } else if (slp_createprob(&t->worker, &t->o)) {
    t->worker = nullptr;
    TRNSdestroyprob(t->o);
    t->o = nullptr;
    rc = SLP_ERR_CHECK;
  }
  slp_unlock_family(m);
  return rc ? SLP_ERR_CHECK : 0;
}

void prepare_worker(slp_ms_run_context *c, slp_ms_job *t) {
  TSLPprob w = t->worker, m = c->main;
  // The counter is raised under the pool lock that the completion callback holds, so each worker
  // gets a seed of its own.
  slp_ic(w, MS_MULTISTART_SEED) = ++c->seed_counter;
  // schedule raises started before the job is taken, so the numbers begin at 1.
  slp_ia(w, MS_JOBID) = c->started;
  slp_ms_empty_pool(w);
  w->parent = m;
  w->da[MS_XTIME - SLP_DA0] = 0;
  // Below level 2 both the worker's own log and its optimizer's output are turned off.
  if (slp_ic(m, MS_MULTISTART_LOG) < 2) {
    slp_ic(w, MS_LOG) = -1;
    slp_trns(m, TRNSsetintcontrol(t->o, MS_TRNS_OUTPUTLOG, 0));
  }
}

void apply_initial_value(slp_ms_run_context *c, slp_ms_job *t, const slp_ms_item &e) {
  TSLPprob m = c->main;
  bool talk = c->loglevel > 2;
  // Columns count from 1. A bad index drops only this entry; the job still runs with the rest.
  if (e.index < 1 || e.index > slp_ncols(m)) {
    ts_printf(m, "1Incorrect column index %i in multi-start", e.index);
    return;
  }
  int var = slp_items<slp_col>(m, A_COLS)[e.index].var;
  // A column without a variable record has no initial value to set.
  if (var < 1) {
    if (talk) ts_printfbit(m, "1%s is linear (IV ignored), ", slp_colname(m, e.index));
    return;
  }
  slp_var &v = slp_items<slp_var>(t->worker, A_VARS)[var];
  v.iv = e.value.dvalue;
  v.flags |= 0x4;
  if (talk) ts_printfbit(m, "1%s = %f, ", slp_colname(m, e.index), e.value.dvalue);
}

void apply_setting(slp_ms_run_context *c, slp_ms_job *t, const slp_ms_item &e) {
  TSLPprob m = c->main;
  bool talk = c->loglevel > 2;
  // An entry of another kind is passed over without a message.
  switch (e.kind) {
    case MS_INT_CONTROL:
      slp_setintcontrol(t->worker, e.index, e.value.ivalue);
      if (talk) ts_printfbit(m, "1%s = %i, ", slp_param_name(e.index, nullptr), e.value.ivalue);
      break;
    case MS_DBL_CONTROL:
      TSLPsetdblcontrol(t->worker, e.index, e.value.dvalue);
      if (talk) ts_printfbit(m, "1%s = %f, ", slp_param_name(e.index, nullptr), e.value.dvalue);
      break;
    case MS_INITIAL_VALUE:
      apply_initial_value(c, t, e);
      break;
  }
}

/* Under the main problem's lock: the job start on top, then its settings. */
void take_entries(slp_ms_run_context *c, slp_ms_job *t) {
  TSLPprob m = c->main;
  slp_ms_item *items = slp_ms_items(m);
  // A reference, so lowering d.used below removes the entries from the main problem's pool itself.
  TSLPdim &d = m->dims[46];
  // The top entry must be a job start, which slp_ms_pool_has_job has seen to. With A, start1, B,
  // C, start2 in the pool, start2 is removed, C and then B are applied, and A and start1 remain.
  // The job added last is thus taken first.
  slp_ms_item start = items[d.used--];
  t->data = start.value.data;
  char name[1024] = "";
  int len = 0;
  if (!m->nml || slp_trns(m, TRNS_nml_getnames(m->nml, 0, name, sizeof name, &len, start.index,
                                               start.index)))
    name[0] = 0;
  slp_trns(m, TRNSsetprobname(t->o, name));
  bool talk = c->loglevel > 2;
  int jobid = slp_ia(t->worker, MS_JOBID);
  // Another start directly below, or an empty pool, means that this job has no settings.
  if (d.used == 0 || items[d.used].kind == MS_JOB_START) {
    if (talk) ts_printf(m, "1Job %i is using defaults", jobid);
  } else {
    if (talk) ts_printf(m, "1Job %i settings:", jobid);
    while (d.used > 0 && items[d.used].kind != MS_JOB_START) apply_setting(c, t, items[d.used--]);
    if (talk) ts_printf(m, "1");
  }
  // Counts jobs, not entries, so it drops by one however many settings were removed.
  slp_ia(m, MS_MSJOBS)--;
}

}  // namespace

// Not a pure query: it can shorten the pool, and take_entries relies on that.
bool slp_ms_pool_has_job(TSLPprob p) {
  slp_lock_problem(p);
  slp_ms_item *items = slp_ms_items(p);
  TSLPdim &d = p->dims[46];
  while (items && d.used > 0 && items[d.used].kind != MS_JOB_START) --d.used;
  bool any = items && d.used > 0;
  slp_unlock_problem(p);
  return any;
}

// The order matters: the copy comes first, since it would overwrite what is set on the worker, and
// the job's entries follow the general preparation. On an error the caller frees t along with its
// worker.
int slp_ms_take_job(slp_ms_run_context *c, slp_ms_job *t) {
  if (int rc = make_worker(c, t)) return rc;
  if (int rc = slp_copyprob_ex(t->worker, c->main, "MS_worker", 0)) return rc;
  prepare_worker(c, t);
  slp_lock_problem(c->main);
  take_entries(c, t);
  slp_unlock_problem(c->main);
  // Several workers run side by side, so each gets one thread. Set after the job's entries, this
  // also overrides a thread count given there.
  slp_trns(c->main, TRNSsetintcontrol(t->o, MS_TRNS_THREADS, 1));
  slp_ic(t->worker, MS_THREADS) = 1;
  return 0;
}
