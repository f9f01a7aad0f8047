/* ms_pool.cpp: the multistart job pool. Entries are appended to the
 * MSstack array (1-based); a job is its settings followed by its job-start
 * entry, whose name goes to the problem's job name list at the position
 * TSLP_MSJOBS. The exports hold the problem lock for all their work; the
 * entry appenders take no lock, their callers hold it. */
#include "multistart.h"
#include "userfunc/userfunc.h"

#include <cstdio>

namespace {

const int D_MSSTACK = 46;

TSLPdim &pool_dim(TSLPprob p) { return p->dims[D_MSSTACK]; }

int ensure_name_list(TSLPprob p) {
  if (p->nml) return 0;
  return slp_trns(p, TRNS_nml_create(&p->nml));
}

int ensure_room(TSLPprob p) {
  TSLPdim &d = pool_dim(p);
  if (d.used * 1.5 + 100 <= (double)d.capacity && p->arr[A_MSSTACK]) return 0;
  d.need = 2 * d.used + 100;
  return slp_grow(p, &d) ? SLP_ERR_CHECK : 0;
}

int name_job_start(TSLPprob p, slp_ms_item *entry, const char *name) {
  int &jobs = slp_ia(p, MS_MSJOBS);
  char buf[1024];
  if (name) snprintf(buf, sizeof buf, "%s (#%i)", name, jobs + 1);
  else snprintf(buf, sizeof buf, "Job #%i", jobs + 1);
  if (int rc = slp_trns(p, TRNS_nml_addnames(p->nml, buf, jobs, jobs))) return rc;
  entry->index = jobs++;
  return 0;
}

int append(TSLPprob p, slp_ms_item *entry, const char *name) {
  if (int rc = ensure_name_list(p)) return rc;
  if (int rc = ensure_room(p)) return rc;
  if (entry->kind == MS_JOB_START)
    if (int rc = name_job_start(p, entry, name)) return rc;
  TSLPdim &d = pool_dim(p);
  slp_ms_items(p)[++d.used] = *entry;
  return 0;
}

slp_ms_item setting(int kind, int index) {
  slp_ms_item e{};
  e.kind = kind;
  e.index = index;
  return e;
}

int bad_column(TSLPprob p) {
  ts_printf(p, "4Incorrect column index in 'TSLPmsaddjob'");
  return SLP_ERR_CHECK;
}

}  // namespace

slp_ms_item *slp_ms_items(TSLPprob p) { return slp_items<slp_ms_item>(p, A_MSSTACK); }
int slp_ms_used(TSLPprob p) { return p->arr[A_MSSTACK] ? (int)pool_dim(p).used : 0; }

int slp_ms_addcontrol(TSLPprob p, slp_ms_item *entry, const char *name) {
  return append(p, entry, name);
}

int slp_ms_add_custom_items(TSLPprob p, const slp_ms_settings &s) {
  slp_sync_dimensions(p);
  int nc = slp_ncols(p);
  for (int i = 0; i < s.nivs; ++i) {
    int col = s.cols[i] + 1;
    if (col < 1 || col > nc) return bad_column(p);
    slp_ms_item e = setting(MS_INITIAL_VALUE, col);
    e.value.dvalue = s.values[i];
    if (int rc = append(p, &e, nullptr)) return rc;
  }
  for (int i = 0; i < s.nint; ++i) {
    slp_ms_item e = setting(MS_INT_CONTROL, s.icodes[i]);
    e.value.ivalue = s.ivalues[i];
    if (int rc = append(p, &e, nullptr)) return rc;
  }
  for (int i = 0; i < s.ndbl; ++i) {
    slp_ms_item e = setting(MS_DBL_CONTROL, s.dcodes[i]);
    e.value.dvalue = s.dvalues[i];
    if (int rc = append(p, &e, nullptr)) return rc;
  }
  return 0;
}

static bool settings_complete(const slp_ms_settings &s) {
  return (s.nivs <= 0 || (s.cols && s.values)) && (s.nint <= 0 || (s.icodes && s.ivalues)) &&
         (s.ndbl <= 0 || (s.dcodes && s.dvalues));
}

int slp_msaddjob(TSLPprob p, const char *description, const slp_ms_settings &s, void *data) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!settings_complete(s)) {
    ts_printf(p, "4Tarnel-SLP error: TSLPmsaddjob: missing array");
    return SLP_ERR_CHECK;
  }
  slp_lock_problem(p);
  int rc = slp_ms_add_custom_items(p, s);
  if (!rc) {
    slp_ms_item e = setting(MS_JOB_START, 0);
    e.value.data = data;
    rc = append(p, &e, description);
  }
  slp_unlock_problem(p);
  return rc;
}

void slp_ms_empty_pool(TSLPprob p) {
  if (p->arr[A_MSSTACK]) pool_dim(p).used = 0;
  slp_ia(p, MS_MSJOBS) = 0;
  if (p->nml && TRNS_nml_destroy(p->nml)) slp_trns_failed(p);
  p->nml = nullptr;
}

int slp_msclear(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_lock_problem(p);
  slp_ms_empty_pool(p);
  slp_unlock_problem(p);
  return 0;
}

int slp_ms_job_count(TSLPprob p) { return slp_ia(p, MS_MSJOBS); }

int slp_ms_console_addcontrol(TSLPprob p, const char *desc, int code, int isint, int ivalue,
                              double dvalue) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_ms_item e = setting(code == 0 ? MS_JOB_START : isint ? MS_INT_CONTROL : MS_DBL_CONTROL, code);
  if (code == 0) e.value.data = nullptr;
  else if (isint) e.value.ivalue = ivalue;
  else e.value.dvalue = dvalue;
  return slp_ms_addcontrol(p, &e, code == 0 ? desc : nullptr);
}

extern "C" TSLP_API int TSLPmsaddjob(TSLPprob p, const char *description, int nivs,
                                     const int *cols, const double *values, int nint,
                                     const int *icodes, const int *ivalues, int ndbl,
                                     const int *dcodes, const double *dvalues, void *data) {
  slp_ms_settings s{nivs, cols, values, nint, icodes, ivalues, ndbl, dcodes, dvalues};
  SLP_WRAP(slp_msaddjob(p, description, s, data));
}

extern "C" TSLP_API int TSLPmsclear(TSLPprob p) { SLP_WRAP(slp_msclear(p)); }
