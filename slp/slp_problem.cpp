/* slp_problem.cpp: the SLP problem object: creation on a host's optimizer
 * problem, destruction, reset and copy; the validity check that begins
 * nearly every operation; synchronising row and column counts with the
 * optimizer problem; the change guard that takes the seven change
 * callbacks off the optimizer problem while the library edits it itself;
 * profiler sections, the status word and the last error. */
#include "slp_internal.h"
#include "slp_revise.h"
#include "trns_pool.h"
#include "knitrolink/knitro_api.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#define SLP_STATE_AUGMENTED 1u
#define SLP_STATE_SYNCED 4u
#define SLP_STATE_PRESOLVED 0x20000000u

/* The problems that exist. A handle is looked up here before any of its
 * memory is read: a destroyed problem's memory may already belong to
 * something else (and the compiler may drop the store that clears the
 * tag of memory about to be freed). */
static std::mutex g_live_lock;
static std::unordered_set<const void *> *g_live;

static void slp_live_add(TSLPprob p) {
  std::lock_guard<std::mutex> l(g_live_lock);
  if (!g_live) g_live = new std::unordered_set<const void *>();
  g_live->insert(p);
}
static void slp_live_remove(TSLPprob p) {
  std::lock_guard<std::mutex> l(g_live_lock);
  if (g_live) g_live->erase(p);
}
bool slp_handle_ok(TSLPprob p) {
  std::lock_guard<std::mutex> l(g_live_lock);
  return p && g_live && g_live->count(p) && p->tag == SLP_TAG;
}

int slp_wrap_check(TSLPprob p) {
  if (!p) {
    slp_report(nullptr, 12003);
    return SLP_ERR_CHECK;
  }
  if (!slp_handle_ok(p)) {
    slp_report(nullptr, 12004);   /* reads nothing of the handle */
    return SLP_ERR_CHECK;
  }
  return 0;
}

int slp_check_problem(TSLPprob p) {
  if (!slp_handle_ok(p)) return 8;
  if (!slp_initialised()) {
    slp_report(p, 12084);
    return 279;
  }
  return 0;
}

/* An atomic add: the tree threads of a mixed-integer search count their
 * failures in the searched problem at the same time. */
void slp_trns_failed(TSLPprob p) {
  __atomic_fetch_add(&p->ia[TSLP_ERRORTRAP - SLP_IA0], 1, __ATOMIC_RELAXED);
}
int slp_trns(TSLPprob p, int rc) {
  if (rc) slp_trns_failed(p);
  return rc;
}

void slp_profile_start(TSLPprob p, int section, int level) {
  if (p->trns && p->ic[TSLP_PROFILE - SLP_IC0] >= level)
    slp_trns(p, TRNSprofiler_start((TRNSprob)p->trns, section, level));
}
void slp_profile_stop(TSLPprob p, int section, int level) {
  if (p->trns && p->ic[TSLP_PROFILE - SLP_IC0] >= level)
    slp_trns(p, TRNSprofiler_stop((TRNSprob)p->trns, section, level));
}

void slp_profile_in(TSLPprob p, int level, const char *name) {
  if (p->trns && p->ic[TSLP_PROFILE - SLP_IC0] >= level)
    slp_trns(p, TRNSprofiler_startnamed((TRNSprob)p->trns, name, level));
}
void slp_profile_out(TSLPprob p, int level, const char *name) {
  if (p->trns && p->ic[TSLP_PROFILE - SLP_IC0] >= level)
    slp_trns(p, TRNSprofiler_stopnamed((TRNSprob)p->trns, name, level));
}

int slp_ncols(TSLPprob p) { return (int)p->dims[D_COLS].used; }
int slp_nrows(TSLPprob p) { return (int)p->dims[D_ROWS].used; }

static unsigned &slp_state(TSLPprob p) { return (unsigned &)p->ia[TSLP_STATE - SLP_IA0]; }

int slp_sync_dimensions(TSLPprob p) {
  if (slp_state(p) & SLP_STATE_SYNCED) return 0;
  TSLPProbLock(p);
  int rc = slp_check_problem(p);
  if (!rc && !(slp_state(p) & SLP_STATE_SYNCED) && p->trns) {
    slp_profile_start(p, 260, 4);
    int cols = 0, rows = 0;
    slp_trns(p, TRNSgetintattrib((TRNSprob)p->trns, TRNS_COLS, &cols));
    slp_trns(p, TRNSgetintattrib((TRNSprob)p->trns, TRNS_ROWS, &rows));
    p->dims[D_COLS].used = 0;
    p->dims[D_ROWS].used = 0;
    rc = slp_grow_to(p, D_COLS, (unsigned)cols + 2);
    if (!rc) rc = slp_grow_to(p, D_ROWS, (unsigned)rows + 2);
    if (!rc) {
      p->dims[D_COLS].used = (unsigned)cols;
      p->dims[D_ROWS].used = (unsigned)rows;
      /* the user's counts are the optimizer problem's until construction
       * augments it; afterwards they stay the user's problem */
      if (!(slp_state(p) & SLP_STATE_AUGMENTED)) {
        slp_ia(p, TSLP_MODELCOLS) = slp_ia(p, TSLP_ORIGINALCOLS) = cols;
        slp_ia(p, TSLP_MODELROWS) = slp_ia(p, TSLP_ORIGINALROWS) = rows;
      }
      slp_state(p) |= SLP_STATE_SYNCED;
    }
    slp_profile_stop(p, 260, 4);
  }
  TSLPProbUnlock(p);
  return rc;
}

static bool slp_tracing(TSLPprob p) { return p->ic[TSLP_TRACE_TRNS - SLP_IC0] && p->trns; }

void slp_guard_remove(TSLPprob p) {
  int was = p->guard--;
  if (was == 1 && slp_tracing(p)) slp_register_change_callbacks(p, false);
  if (!slp_tracing(p)) p->guard = 0;
}

void slp_begin_change(TSLPprob p) {
  slp_sync_dimensions(p);
  slp_guard_remove(p);
}

void slp_end_change(TSLPprob p) {
  int was = p->guard++;
  if (was == 0 && slp_tracing(p)) slp_register_change_callbacks(p, true);
  if (!slp_tracing(p)) p->guard = 0;
}

void slp_register_change_callbacks(TSLPprob p, bool on) {
  TRNSprob o = (TRNSprob)p->trns;
  void *d = on ? p : nullptr;
  slp_trns(p, TRNSsetcbrevisemodule_ifallowchange(o, on ? slp_revise_allow_change_cb : nullptr, d));
  slp_trns(p, TRNSsetcbrevisemodule_addcols(o, on ? slp_revise_cols_added_cb : nullptr, d));
  slp_trns(p, TRNSsetcbrevisemodule_addrows(o, on ? slp_revise_rows_added_cb : nullptr, d));
  slp_trns(p, TRNSsetcbrevisemodule_delcols(o, on ? slp_revise_cols_deleted_cb : nullptr, d));
  slp_trns(p, TRNSsetcbrevisemodule_delrows(o, on ? slp_revise_rows_deleted_cb : nullptr, d));
  slp_trns(p, TRNSsetcbrevisemodule_resetprob(o, on ? slp_revise_resetprob_cb : nullptr, d));
  slp_trns(p, TRNSsetcbrevisemodule_nameschanged(o, on ? slp_revise_names_changed_cb : nullptr, d));
}

/* "NN.NN.NN" (maybe after a quote) or our "31.1.0": major, minor, patch. */
static bool slp_trns_version_ok(TSLPprob p) {
  char v[64] = "";
  if (slp_trns(p, TRNSgetversion(v))) return false;
  const char *s = v[0] == '"' ? v + 1 : v;
  int a = 0, b = 0, c = 0;
  if (sscanf(s, "%d.%d.%d", &a, &b, &c) < 2) return false;
  return a * 10000 + b * 100 + c >= 300100;
}

static void slp_fill_powers(TSLPprob p) {
  /* the powers of two come from ldexp where a caller needs them */
  (void)p;
}

/* Frees what creation made before a failure: the object leaves no trace. */
static void slp_free_object(TSLPprob p) {
  if (p->memlist) slp_free_arrays(p, nullptr);
  slp_formulas_destroy(p);
  if (p->trns) TRNSsetTSLPproblem((TRNSprob)p->trns, nullptr);
  slp_uf_free_addresses(p);
  delete p->family;
  delete p->problock;
  slp_live_remove(p);
  p->tag = 0;
  free(p);
}

int slp_createprob(TSLPprob *out, TSLPtrnsprob *trns) {
  *out = nullptr;
  TSLPprob p = (TSLPprob)calloc(1, sizeof(tslp_prob_s));
  if (!p) {
    slp_report(nullptr, 12005);
    return -1;
  }
  p->family = new (std::nothrow) std::recursive_mutex();
  p->problock = new (std::nothrow) std::recursive_mutex();
  if (!p->family || !p->problock) {
    delete p->family;
    delete p->problock;
    free(p);
    slp_report(nullptr, 12005);
    return -1;
  }
  memcpy(p->release, "31.01.02", 8);
  p->version[0] = p->version[1] = 30.01;
  p->tag = SLP_TAG;
  p->self = p;
  p->mip_incumbent_mark = -1;
  slp_live_add(p);
  p->trns = trns ? *trns : nullptr;
  p->console = stdout;
  if (p->trns && slp_trns(p, TRNSsetTSLPproblem((TRNSprob)p->trns, p))) { /* counted */ }
  int rc = slp_check_problem(p);
  if (!rc && p->trns) {
    int ver = 0;
    slp_trns(p, TRNSgetintcontrol((TRNSprob)p->trns, TRNS_VERSION, &ver));
    if (ver < 3001 || !slp_trns_version_ok(p)) {
      slp_report(p, 12191, 3001);
      rc = 352;
    }
  }
  if (!rc) {
    p->ic[TSLP_CONTROL - SLP_IC0] = 1;
    rc = slp_setdefaults_core(p);
  }
  if (!rc) rc = slp_init_memory_list(p);
  if (!rc) rc = slp_strtable(p);
  if (!rc && slp_formulas_create(p)) {
    slp_report(p, 12005);
    rc = -1;
  }
  if (!rc) rc = LoadIF(p);
  if (rc) {
    slp_free_object(p);
    return rc;
  }
  slp_fill_powers(p);
  p->ic[TSLP_TRACE_TRNS - SLP_IC0] = 1;
  slp_start_clock(p);
  slp_state(p) &= ~SLP_STATE_SYNCED;
  if (p->trns) rc = slp_sync_dimensions(p);
  if (rc) {
    slp_free_object(p);
    return rc;
  }
  p->guard = 1;
  if (slp_tracing(p)) slp_register_change_callbacks(p, true);
  else p->guard = 0;
  *out = p;
  return 0;
}

extern "C" TSLP_API int TSLPcreateprob(TSLPprob *p, TSLPtrnsprob *trnsprob) {
  if (!p) return SLP_ERR_CHECK;
  int rc = slp_createprob(p, trnsprob);
  if (*p) slp_fold_errors(*p);
  return rc;
}

/* The solution pool and the fixed LP copy that solves leave behind. */
static void slp_drop_solution_pool(TSLPprob p) {
  void *&pool = p->ptrattr[TSLP_SOLUTIONPOOL - SLP_PA0];
  if (pool) TRNS_msp_destroy((TRNSmsp)pool);
  pool = nullptr;
  if (p->mip_fixed_copy) {
    if (p->ptrattr[TSLP_MIPPROBLEM - SLP_PA0] == p->mip_fixed_copy)
      p->ptrattr[TSLP_MIPPROBLEM - SLP_PA0] = nullptr;
    TRNSdestroyprob((TRNSprob)p->mip_fixed_copy);
    p->mip_fixed_copy = nullptr;
  }
}

int slp_destroyprob(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_callback &d = p->cb[15];
  if (d.fn) ((TSLPcbvoid)d.fn)(p, d.data);
  slp_drop_solution_pool(p);
  slp_minlp_release(p);
  slp_knitro_unload(p);
  slp_userfunc_destroyed(p);
  if (p->nml) {
    TRNS_nml_destroy(p->nml);
    p->nml = nullptr;
  }
  slp_callback &m = p->cb[9];
  slp_lock_messages();
  if (p->console && m.fn) ((TSLPcbmessage)m.fn)(p, m.data, "", 0, -1);
  slp_close_log(p);
  slp_unlock_messages();
  delete p->family;
  p->family = nullptr;
  slp_presolve_drop_saved(p);
  slp_free_arrays(p, nullptr);
  slp_free_graph(p);
  slp_formulas_destroy(p);
  if (p->trns) {
    TRNScbmessage f = nullptr;
    void *data = nullptr;
    TRNSgetcbmessage((TRNSprob)p->trns, &f, &data);
    if (f == slp_forward_optimizer_message && data == p)
      TRNSremovecbmessage((TRNSprob)p->trns, f, data);
    TRNSsetTSLPproblem((TRNSprob)p->trns, nullptr);
    slp_guard_remove(p);
  }
  slp_live_remove(p);
  p->tag = 0;
  delete p->problock;
  free(p);
  return 0;
}

extern "C" TSLP_API int TSLPdestroyprob(TSLPprob p) {
  if (int rc = slp_wrap_check(p)) return rc;
  return slp_destroyprob(p);
}

static bool slp_kept(const int *keep, int d) {
  for (const int *k = keep; k && *k; ++k)
    if (*k == d) return true;
  return false;
}

int slp_resetprob_checked(TSLPprob p, const int *keep) {
  if (int rc = slp_check_problem(p)) return rc;
  /* what the presolve kept belongs to the problem being cleared: its saved
   * copy would be restored over the next problem by a postsolve, and its
   * moved transfer row would give a column of the next problem a value */
  slp_presolve_drop_saved(p);
  slp_minlp_drop_secondary(p);
  /* the bound reduction's trees describe the problem being cleared */
  slp_free_graph(p);
  if (!slp_kept(keep, D_UF)) slp_userfunc_release(p);
  if (!keep) {
    slp_free_arrays(p, nullptr);
    slp_formulas_clear(p, true, true, true);
    if (int rc = slp_init_memory_list(p)) return rc;
    int rc = slp_strtable(p);
    if (!rc) rc = LoadIF(p);
    slp_ia(p, TSLP_MODELCOLS) = slp_ia(p, TSLP_ORIGINALCOLS) = 0;
    slp_ia(p, TSLP_MODELROWS) = slp_ia(p, TSLP_ORIGINALROWS) = 0;
    slp_ia(p, TSLP_PRESOLVESTATE) = 0;
    return rc;
  }
  for (int d = 1; d < SLP_NDIMS; ++d) {
    if (slp_kept(keep, d)) continue;
    if (int rc = slp_free_arrays(p, &p->dims[d])) return rc;
    if (d == D_FORMHASH) slp_ia(p, TSLP_USEDFORMULAHASH) = 0;
  }
  slp_formulas_clear(p, !slp_kept(keep, D_TOKEN), !slp_kept(keep, D_FORMULA),
                     !slp_kept(keep, D_FORMHASH));
  slp_ia(p, TSLP_MODELCOLS) = slp_ia(p, TSLP_ORIGINALCOLS) = slp_ncols(p);
  slp_ia(p, TSLP_MODELROWS) = slp_ia(p, TSLP_ORIGINALROWS) = slp_nrows(p);
  slp_ia(p, TSLP_PRESOLVESTATE) = 0;
  for (int d : {D_TOKEN, D_XVITEM})
    if (p->dims[d].used == 0) {
      p->dims[d].used = 1;
      if (int rc = slp_grow(p, &p->dims[d])) return rc;
    }
  if (p->dims[D_STRING].used == 0) {
    if (int rc = slp_grow_to(p, D_STRING, 64)) return rc;
    p->dims[D_STRING].used = 1;
  }
  if (p->dims[D_TOLS].used == 0) {
    p->dims[D_TOLS].used = 1;
    if (int rc = slp_grow(p, &p->dims[D_TOLS])) return rc;
  }
  p->dims[D_CVAR].step = (unsigned)std::max(0, slp_ic(p, TSLP_EXTRACVS));
  p->dims[D_XV].step = (unsigned)std::max(0, slp_ic(p, TSLP_EXTRAXVS));
  p->dims[D_XVITEM].step = (unsigned)std::max(0, slp_ic(p, TSLP_EXTRAXVITEMS));
  p->dims[D_UF].step = (unsigned)std::max(0, slp_ic(p, TSLP_EXTRAUFS));
  slp_state(p) &= ~SLP_STATE_SYNCED;
  if (!slp_kept(keep, D_IF)) return LoadIF(p);
  return 0;
}

int slp_empty_for_read(TSLPprob p) {
  static const int keep[] = {D_STRING, D_IF, 0};
  TSLPresetattributes(p);
  slp_ia(p, TSLP_STATE) = 0;
  slp_ia(p, TSLP_PRESOLVESTATE) = 0;
  return slp_resetprob_checked(p, keep);
}

extern "C" TSLP_API int TSLPresetprob(TSLPprob p, const int *keep) {
  if (int rc = slp_wrap_check(p)) return rc;
  int rc = slp_resetprob_checked(p, keep);
  slp_fold_errors(p);
  return rc;
}

static int slp_copy_arrays(TSLPprob d, TSLPprob s) {
  for (int k = 1; k < SLP_NDIMS; ++k) {
    TSLPdim &dd = d->dims[k], &sd = s->dims[k];
    dd.used = dd.capacity = 0;
    dd.need = sd.capacity;
    dd.step = sd.step;
    if (sd.capacity) {
      bool any = false;
      for (int a = 0; a < A_COUNT; ++a) any |= slp_array_defs[a].dim == k;
      if (any)
        if (int rc = slp_grow(d, &dd)) return rc;
    }
    dd.used = sd.used;
  }
  for (int a = 0; a < A_COUNT; ++a) {
    const slp_array_def &def = slp_array_defs[a];
    size_t n = (size_t)s->dims[def.dim].used + 1;
    if (n > s->dims[def.dim].capacity) n = s->dims[def.dim].capacity;
    if (d->arr[a] && s->arr[a] && s->dims[def.dim].used)
      memcpy(d->arr[a], s->arr[a], n * (size_t)def.itemsize);
  }
  return 0;
}

/* The optimizer's copy carried S's message forwarding into D's optimizer
 * problem: D's messages must reach D. */
static void slp_retarget_forwarding(TSLPprob d, TSLPprob s) {
  if (!d->trns) return;
  TRNScbmessage f = nullptr;
  void *data = nullptr;
  TRNSgetcbmessage((TRNSprob)d->trns, &f, &data);
  if (f == slp_forward_optimizer_message && data == s)
    TRNSremovecbmessage((TRNSprob)d->trns, f, data);
  if ((d->cb[9].fn || d->logfile) && !(slp_ic(d, TSLP_CONTROL) & (1 | 64)))
    slp_trns(d, TRNSsetcbmessage((TRNSprob)d->trns, slp_forward_optimizer_message, d));
}

/* The record of an objective transfer row that the presolve moved into
 * the objective describes the copied rows and columns: D's solves give
 * the transfer column its value from it as S's do. */
static void slp_copy_moved_transfer(TSLPprob d, TSLPprob s) {
  d->moved_transfer_row = s->moved_transfer_row;
  d->moved_transfer_col = s->moved_transfer_col;
  d->moved_transfer_formula = s->moved_transfer_formula;
  d->moved_transfer_coef = s->moved_transfer_coef;
  d->moved_transfer_rhs = s->moved_transfer_rhs;
}

/* presolve/presolve_copy.cpp: a copy's destination loses its saved copy
 * (and with it its presolved mark) and its eliminations' maps; then it
 * receives copies of the source's */
void slp_presolve_discard_for_copy(TSLPprob d);
int slp_presolve_copy_for_copy(TSLPprob d, TSLPprob s);

/* Mode bits: 1 D keeps its controls, 2 D keeps its callbacks, 4 the
 * presolve's saved copies are left alone (D's not discarded, S's not
 * copied), as the postsolve needs when it copies the saved copy back. */
int slp_copyprob_ex(TSLPprob d, TSLPprob s, const char *name, int mode) {
  if (int rc = slp_check_problem(d)) return rc;
  if (int rc = slp_check_problem(s)) return rc;
  if (d->self == s->self) {
    slp_report(d, 12025, "TSLPcopyprob");
    return SLP_ERR_CHECK;
  }
  slp_profile_start(s, 67, 4);
  slp_begin_change(d);
  slp_userfunc_release(d);
  /* D's bound reduction trees describe what D held before: the next use
   * builds them from the copy */
  slp_free_graph(d);
  int rc = slp_clear_arrays(d, nullptr);
  if (!(mode & 4)) slp_presolve_discard_for_copy(d);
  if (!rc && !(s->ic[TSLP_CONTROL - SLP_IC0] & (1 | 8)) && d->trns && s->trns)
    rc = slp_trns(d, TRNScopyprob((TRNSprob)d->trns, (TRNSprob)s->trns, name));
  if (!rc) rc = slp_copy_arrays(d, s);
  if (!rc) rc = slp_formulas_copy(d, s);
  if (!rc) slp_userfunc_copied(d, s);
  if (!rc && s->nml) {
    if (!d->nml) rc = slp_trns(d, TRNS_nml_create(&d->nml));
    if (!rc) rc = slp_trns(d, TRNS_nml_copynames(d->nml, s->nml));
  }
  if (!rc) {
    d->ptrattr[12603 - SLP_PA0] = s->ptrattr[12603 - SLP_PA0];
    d->ptrattr[12614 - SLP_PA0] = s->ptrattr[12614 - SLP_PA0];
    int balance = slp_ia(d, TSLP_MEMORY_BALANCE);
    int hooked = slp_ia(d, 12071);  /* the solver library binding is the problem's own */
    memcpy(d->ia, s->ia, sizeof d->ia);
    slp_ia(d, TSLP_MEMORY_BALANCE) = balance;
    slp_ia(d, 12071) = hooked;
    memcpy(d->sa, s->sa, sizeof d->sa);
    memcpy(d->da, s->da, sizeof d->da);
    slp_copy_moved_transfer(d, s);
    if (!(mode & 1)) {
      memcpy(d->ic, s->ic, sizeof d->ic);
      memcpy(d->mc, s->mc, sizeof d->mc);
      memcpy(d->sc, s->sc, sizeof d->sc);
      memcpy(d->dc, s->dc, sizeof d->dc);
      memcpy(d->wtol, s->wtol, sizeof d->wtol);
    } else {
      for (int c : {12146, 12147, 12153, 12167, 12168, 12179})
        slp_dc(d, c) = slp_dc(s, c);
    }
    if (!(mode & 2)) {
      memcpy(d->cb, s->cb, sizeof d->cb);
      for (int k : {3, 6, 9})  /* an adapter's data is its own problem */
        if (d->cb[k].data == s) d->cb[k].data = d;
    }
    slp_retarget_forwarding(d, s);
  }
  if (!rc && !(mode & 4)) rc = slp_presolve_copy_for_copy(d, s);
  /* the shape of D's optimizer problem may have changed with the copy */
  slp_state(d) &= ~SLP_STATE_SYNCED;
  slp_end_change(d);
  slp_profile_stop(s, 67, 4);
  return rc;
}

extern "C" TSLP_API int TSLPcopyprob(TSLPprob dest, TSLPprob src, const char *name) {
  if (int rc = slp_wrap_check(dest)) return rc;
  if (int rc = slp_wrap_check(src)) return rc;
  int rc = slp_copyprob_ex(dest, src, name, 0);
  slp_fold_errors(dest);
  return rc;
}

extern "C" TSLP_API int TSLPreleaseTRNS(TSLPprob p) {
  if (int rc = slp_wrap_check(p)) return rc;
  slp_guard_remove(p);
  if (p->trns) TRNSsetTSLPproblem((TRNSprob)p->trns, nullptr);
  p->trns = nullptr;
  return 0;
}

extern "C" TSLP_API int TSLPsetprobstatus(TSLPprob p, int value) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_ia(p, TSLP_STATE) = value;
  return 0;
}

extern "C" TSLP_API int TSLPgetprobstatus(TSLPprob p, int *value) {
  if (int rc = slp_check_problem(p)) return rc;
  if (value) *value = slp_ia(p, TSLP_STATE);
  return 0;
}

static int slp_getlasterror(TSLPprob p, int *code, char *text) {
  if (int rc = slp_check_problem(p)) return rc;
  if (p->lasterrno[0] || !p->trns) {
    if (code) *code = p->lasterrno[0];
    if (text) snprintf(text, 1024, "%s", p->lasterr[0] ? p->lasterr + 1 : "");
    return 0;
  }
  int c = 0;
  int rc = slp_trns(p, TRNSgetintattrib((TRNSprob)p->trns, TRNS_ERRORCODE, &c));
  if (code) *code = c;
  if (text) {
    text[0] = 0;
    if (c) rc = slp_trns(p, TRNSgetlasterror((TRNSprob)p->trns, text, 1024));
  }
  return rc;
}

extern "C" TSLP_API int TSLPgetlasterror(TSLPprob p, int *code, char *text) {
  SLP_WRAP(slp_getlasterror(p, code, text));
}

const char *slp_colname(TSLPprob p, int n) {
  const char *s = nullptr;
  if (p->trns) slp_trns(p, TRNSgetnamepointer((TRNSprob)p->trns, 2, &s, n - 1));
  return s ? s : "";
}
const char *slp_rowname(TSLPprob p, int n) {
  const char *s = nullptr;
  if (p->trns) slp_trns(p, TRNSgetnamepointer((TRNSprob)p->trns, 1, &s, n - 1));
  return s ? s : "";
}
