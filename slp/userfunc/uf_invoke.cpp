/* uf_invoke.cpp: every call that the function-call driver makes into code
 * outside the evaluator goes through one of the two invokers here, which
 * hold the problem lock around the call unless the problem allows
 * thread-safe user functions, and which pick the argument shape the callee
 * takes. Registration loads a library function's library and resolves its
 * entry by name. */
#include "userfunc.h"

#include "slp_util.h"

#include <cstdarg>
#include <dlfcn.h>

bool slp_debug(TSLPprob p) { return slp_ic(p, C_DEBUG) == 1; }

/* Debug tracing: the text goes out as a plain message of type 1. */
void slp_trace(TSLPprob p, const char *fmt, ...) {
  char buf[512];
  buf[0] = '1';
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf + 1, sizeof buf - 1, fmt, ap);
  va_end(ap);
  ts_printf(p, "%s", buf);
}

/* The problem's own lock, made with the problem; a problem without one
 * (made before the lock existed) runs unlocked. */
void slp_lock_problem(TSLPprob p) {
  if (p && p->problock) p->problock->lock();
}
void slp_unlock_problem(TSLPprob p) {
  if (p && p->problock) p->problock->unlock();
}

typedef void *G;
template <class R>
static R slp_call_shape(TSLPprob p, int ngroups, int n, int gcount, void *entry, G *g, int *ctx) {
  switch (ngroups) {
    case 0: return ((R(*)(TSLPprob, int))entry)(p, n);
    case 1: return ((R(*)(TSLPprob, int, G))entry)(p, n, g[0]);
    case 2: return ((R(*)(TSLPprob, int, G, G))entry)(p, n, g[0], g[1]);
    case 3: return ((R(*)(TSLPprob, int, G, G, G))entry)(p, n, g[0], g[1], g[2]);
    case 4: return ((R(*)(TSLPprob, int, G, G, G, G))entry)(p, n, g[0], g[1], g[2], g[3]);
    case 5:
      return ((R(*)(TSLPprob, int, G, G, G, G, G))entry)(p, n, g[0], g[1], g[2], g[3], g[4]);
    case 6:
      return ((R(*)(TSLPprob, int, G, G, G, G, G, G))entry)(p, n, g[0], g[1], g[2], g[3], g[4],
                                                            g[5]);
    default:
      return ((R(*)(TSLPprob, int, G, G, G, G, G, G, int, int *))entry)(
          p, n, g[0], g[1], g[2], g[3], g[4], g[5], gcount, ctx);
  }
}

template <class R>
static R slp_invoke(TSLPprob p, int ngroups, int n, int gcount, void *entry, G *groups,
                    int *status, int *ctx) {
  int threadsafe = slp_ic(p, C_THREADSAFEUSERFUNC);
  if (slp_ic(p, TSLP_LOG) > 5) ts_printf(p, "1    -Initiating function call");
  if (!threadsafe) slp_lock_problem(p);
  R r = R();
  G none[6] = {};
  if (ngroups > 7 || ngroups < 0 || !entry) {
    *status = SLP_ERR_CHECK;
  } else {
    *status = 0;
    r = slp_call_shape<R>(p, ngroups, n, gcount, entry, groups ? groups : none, ctx);
  }
  if (!threadsafe) slp_unlock_problem(p);
  return r;
}

double slp_invoke_userfunc(TSLPprob p, int ngroups, int n, int gcount, void *entry, G *groups,
                           int *status, int *ctx) {
  return slp_invoke<double>(p, ngroups, n, gcount, entry, groups, status, ctx);
}

intptr_t slp_invoke_userfunc_array(TSLPprob p, int ngroups, int n, int gcount, void *entry,
                                   G *groups, int *status, int *ctx) {
  return (intptr_t)slp_invoke<void *>(p, ngroups, n, gcount, entry, groups, status, ctx);
}

int slp_register_userfunc(TSLPprob p, int n) {
  bool dbg = slp_debug(p);
  if (dbg) slp_trace(p, "\nRegister user func %d", n);
  if (int rc = slp_check_problem(p)) return rc;
  if (n < 1 || n > slp_uf_count(p)) {
    slp_report(p, 12015, "TSLPgetuserfunc", "User Function", n);
    return SLP_ERR_CHECK;
  }
  int32_t *r = slp_uf(p, n);
  if (!r[UF_HANDLE] && !r[UF_ENTRY]) {
    if (dbg) slp_trace(p, "\n Not yet registered");
    const char *lib = slp_uf_item_text(p, r, 1);
    /* a function without a library item names nothing to load */
    void *h = *lib ? slpf::slp_load_library(lib) : nullptr;
    if (!h) {
      if (dbg) slp_trace(p, " failed to load library");
      slp_report(p, 12037, lib, slp_uf_name(p, r));
      return SLP_ERR_CHECK;
    }
    if (int rc = slp_uf_setptr(p, r, UF_HANDLE, h)) {
      dlclose(h);
      return rc;
    }
  }
  if (dbg) slp_trace(p, " library handle = %p", slp_uf_ptr(p, r, UF_HANDLE));
  if (!r[UF_ENTRY]) {
    if (dbg) slp_trace(p, " function not yet loaded");
    const char *entry = slp_uf_item_text(p, r, 0);
    if (*entry) {
      if (dbg) slp_trace(p, " loading Param=%s", entry);
    } else {
      entry = slp_uf_name(p, r);
      if (dbg) slp_trace(p, " loading Name=%s", entry);
    }
    void *e = slpf::slp_get_proc(slp_uf_ptr(p, r, UF_HANDLE), entry);
    if (!e) {
      if (dbg) slp_trace(p, " failed to load function");
      slp_report(p, 12038, slp_uf_name(p, r));
      return SLP_ERR_CHECK;
    }
    if (int rc = slp_uf_setptr(p, r, UF_ENTRY, e)) return rc;
    if (dbg) slp_trace(p, " function address = %p", e);
  }
  return 0;
}

extern "C" TSLP_API int TSLPregisteruserfunc(TSLPprob p, int n) {
  SLP_WRAP(slp_register_userfunc(p, n));
}
