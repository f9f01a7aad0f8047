/* uf_automation.cpp: user functions of the spreadsheet (XLS, XLF), Visual
 * Basic and COM linkages, and the automation layer beneath them. They rest
 * on component automation services that this platform does not have, so
 * the entries stay and take the failure paths of those services: OLE
 * initialisation is refused, no automation server can be created, and
 * every such call sets the function-error flag, which the call driver turns
 * into an evaluation error. A host that initialised automation itself may
 * still say so (state 2). */
#include "userfunc.h"

#include <map>
#include <mutex>

/* Results of automation calls that cannot happen here. */
#define UF_E_NOTIMPL 0x80004001u          /* the interface is not implemented */
#define UF_E_CLASSNOTREG 0x80040154u      /* the class is not registered */

/* The OLE state of each problem: 0 not initialised, 1 by the library (never
 * here), 2 by the host. A copy of a problem starts with 0. */
static std::mutex uf_ole_lock;
static std::map<TSLPprob, int> uf_ole_states;

static int uf_ole_state(TSLPprob p) {
  std::lock_guard<std::mutex> l(uf_ole_lock);
  auto it = uf_ole_states.find(p);
  return it == uf_ole_states.end() ? 0 : it->second;
}
static void uf_set_ole_state(TSLPprob p, int s) {
  std::lock_guard<std::mutex> l(uf_ole_lock);
  if (s) uf_ole_states[p] = s;
  else uf_ole_states.erase(p);
}

static int uf_grow_block(TSLPprob p) {
  const unsigned block = 4 + 4 + 4 + 16 * 16 + 17 * 4 + 17 * 4 + 16 * 2;
  return slp_grow_to(p, 26, block);
}

/* OleInitialize has nothing to initialise on this platform. */
static int uf_ole_init(TSLPprob p) {
  slp_report(p, 12040, UF_E_NOTIMPL);
  return SLP_ERR_CHECK;
}

extern "C" TSLP_API int TSLPinitOLE(TSLPprob p, int host) {
  if (!p || p->tag != SLP_TAG) return 8;
  if (int rc = uf_grow_block(p)) return rc;
  if (uf_ole_state(p)) return 0;
  if (host) {
    uf_set_ole_state(p, 2);
    return 0;
  }
  return uf_ole_init(p);
}

void slp_ole_uninit(TSLPprob p) {
  if (uf_ole_state(p) != 2) uf_set_ole_state(p, 0);
}

int slp_start_excel(TSLPprob p) {
  if (int rc = uf_grow_block(p)) return rc;
  if (uf_ole_state(p) == 0) return uf_ole_init(p);
  /* no spreadsheet application is registered as an automation server */
  slp_report(p, 12041, UF_E_CLASSNOTREG);
  return SLP_ERR_CHECK;
}

int slp_release_excel(TSLPprob) { return 0; }

extern "C" TSLP_API int TSLPreleaseExcel(TSLPprob p) { return slp_release_excel(p); }

/* Forgets a problem that goes away, so that a later problem at the same
 * address starts with state 0. */
void slp_ole_forget(TSLPprob p) { uf_set_ole_state(p, 0); }

typedef void *G;

/* The results buffer "XLdouble", grown for m results. */
static double *uf_results(TSLPprob p, int m) {
  if (slp_grow_to(p, D_XLDOUBLE, (unsigned)std::max(1, m) + 3)) return nullptr;
  double *r = (double *)p->arr[A_XLDOUBLE];
  for (int i = 0; i < m; ++i) r[i] = 0;
  return r;
}

static bool uf_check_number(TSLPprob p, int n, const char *what) {
  if (n >= 1 && n <= slp_uf_count(p)) return true;
  slp_report(p, 12015, what, "User Function", n);
  slp_setfunctionerror(p);
  return false;
}

enum { K_MACRO = 0, K_COM = 1, K_VB = 2 };

static double *uf_sheet_call(TSLPprob p, int n) {
  if (!p || p->tag != SLP_TAG || !uf_check_number(p, n, "Excel")) return nullptr;
  double *r = uf_results(p, 1);
  if (!r || slp_start_excel(p)) {
    slp_setfunctionerror(p);
    return nullptr;
  }
  return r;
}

static double *uf_macro_call(TSLPprob p, int n, int kind) {
  if (!p || p->tag != SLP_TAG || !uf_check_number(p, n, "Excel/COM/VB")) return nullptr;
  double *r = uf_results(p, 1);
  int rc = r ? 0 : SLP_ERR_CHECK;
  if (!rc && kind == K_MACRO) {
    rc = slp_start_excel(p);
  } else if (!rc && kind == K_COM) {
    rc = uf_grow_block(p);
    if (!rc && uf_ole_state(p) == 0) rc = uf_ole_init(p);
    if (!rc) {
      slp_report(p, 12041, UF_E_CLASSNOTREG);
      rc = SLP_ERR_CHECK;
    }
  } else if (!rc) {
    /* a VB entry takes automation arrays, which do not exist here */
    slp_report(p, 12038, slp_uf_name(p, slp_uf(p, n)));
    rc = SLP_ERR_CHECK;
  }
  if (rc) {
    slp_setfunctionerror(p);
    slp_uf(p, n)[UF_HANDLE] = kind == K_VB ? slp_uf(p, n)[UF_HANDLE] : 0;
    return nullptr;
  }
  return r;
}

static double uf_first(const double *r) { return r ? r[0] : 0; }

#define UF_SHIM_ARGS TSLPprob p, int n, G, G, G, G, G, G, int, int *
extern "C" {
TSLP_API double TSLPexcelfunc1(UF_SHIM_ARGS) { return uf_first(uf_sheet_call(p, n)); }
TSLP_API void *TSLPexcelfunca(UF_SHIM_ARGS) { return uf_sheet_call(p, n); }
TSLP_API double TSLPexcelmacro1(UF_SHIM_ARGS) { return uf_first(uf_macro_call(p, n, K_MACRO)); }
TSLP_API void *TSLPexcelmacro(UF_SHIM_ARGS) { return uf_macro_call(p, n, K_MACRO); }
TSLP_API double TSLPVBfunc1(UF_SHIM_ARGS) { return uf_first(uf_macro_call(p, n, K_VB)); }
TSLP_API void *TSLPVBfunca(UF_SHIM_ARGS) { return uf_macro_call(p, n, K_VB); }
TSLP_API double TSLPCOMfunc1(UF_SHIM_ARGS) { return uf_first(uf_macro_call(p, n, K_COM)); }
TSLP_API void *TSLPCOMfunca(UF_SHIM_ARGS) { return uf_macro_call(p, n, K_COM); }
}
