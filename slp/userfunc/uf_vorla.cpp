/* uf_vorla.cpp: functions written in the modelling language. The library
 * knows nothing of the language's runtime: its host stores the runtime's
 * context and entries in pointer attributes of the problem, and this shim
 * resolves a function's identifiers through the lookup entry on its first
 * call and calls it through the call entry that fits its argument groups.
 *
 * The entries, as this library calls them (X stands for the runtime
 * context, the function's record and the address of its argument-array
 * identifier; ctx is passed last to the plain and array entries only when
 * the extended entry is set):
 *   lookup   int (void *rt, const char *name, int32_t *id)
 *   call     double (void *g1, void *g2, X [, int *ctx])
 *   calla    double (void *g1, void *g2, void *g3, X, int32_t *retid [, int *ctx])
 *   callx    double (void *g1..g6, X, int argtype, int *ctx)
 *   delegate int (void *rt, void *entry, int delegate, const char *name,
 *                 double *result, void *g1..g6, int count, int *ctx) */
#include "userfunc.h"

typedef void *G;
typedef int (*uf_lookup)(void *, const char *, int32_t *);
typedef double (*uf_call2)(G, G, void *, int32_t *, int32_t *);
typedef double (*uf_call2c)(G, G, void *, int32_t *, int32_t *, int *);
typedef double (*uf_calla)(G, G, G, void *, int32_t *, int32_t *, int32_t *);
typedef double (*uf_callac)(G, G, G, void *, int32_t *, int32_t *, int32_t *, int *);
typedef double (*uf_callx)(G, G, G, G, G, G, void *, int32_t *, int32_t *, int, int *);
typedef int (*uf_delegate)(void *, void *, int, const char *, double *, G, G, G, G, G, G, int,
                           int *);

static void *uf_attr(TSLPprob p, int code) { return p->ptrattr[code - SLP_PA0]; }

static double uf_fail(TSLPprob p) {
  slp_setfunctionerror(p);
  return 0;
}

/* The signature code of a function's argument groups. */
static int32_t uf_signature(int argtype, bool objects) {
  static const int bit[7] = {0, 2, 4, 16, 32, 64, 8};
  int32_t code = 1;
  for (int g = 1; g <= 6; ++g)
    if ((argtype >> (3 * (g - 1))) & 7) code += bit[g];
  return code + (objects ? 384 : 128);
}

static int uf_resolve(TSLPprob p, int n) {
  int32_t *r = slp_uf(p, n);
  bool dbg = slp_debug(p);
  uf_lookup lookup = (uf_lookup)uf_attr(p, P_TRNMLOOKUP);
  void *rt = uf_attr(p, P_TRNMLIBCTX);
  if (!lookup) {
    slp_report(p, 12037, "VORLA", slp_uf_name(p, r));
    return SLP_ERR_CHECK;
  }
  const char *array = slp_uf_item_text(p, r, 2);
  if (dbg) slp_trace(p, "\nArrayName=%s", array);
  r[UF_ARGARRAY] = -1;
  int rc = lookup(rt, array, &slp_uf(p, n)[UF_ARGARRAY]);
  r = slp_uf(p, n);
  if (rc == 1) r[UF_TYPE] |= (int32_t)UFF_OBJECTARGS;
  else if (rc) return SLP_ERR_CHECK;
  if (dbg) slp_trace(p, " = %x", (unsigned)r[UF_ARGARRAY]);
  const char *name = r[UF_KIND] ? slp_uf_item_text(p, r, 0) : slp_uf_name(p, r);
  if (dbg) slp_trace(p, "\nFunction Name=%s Type=O%o", name, (unsigned)r[UF_ARGTYPE]);
  r[UF_HANDLE] = uf_signature(r[UF_ARGTYPE], r[UF_TYPE] & UFF_OBJECTARGS);
  int32_t id = r[UF_HANDLE];
  if (lookup(rt, name, &id)) {
    slp_uf(p, n)[UF_HANDLE] = 0;
    slp_report(p, 12038, name);
    return SLP_ERR_CHECK;
  }
  r = slp_uf(p, n);
  r[UF_HANDLE] = id;
  if (dbg) slp_trace(p, " = %x", (unsigned)id);
  const char *ret = slp_uf_item_text(p, r, 3);
  if (*ret) {
    if (dbg) slp_trace(p, "\nReturnArrayName=%s", ret);
    r[UF_RETARRAY] = -1;
    if (lookup(rt, ret, &slp_uf(p, n)[UF_RETARRAY])) return SLP_ERR_CHECK;
    if (dbg) slp_trace(p, " = %x", (unsigned)slp_uf(p, n)[UF_RETARRAY]);
  }
  return 0;
}

extern "C" TSLP_API double TSLPvorlafunc1(TSLPprob p, int n, G g1, G g2, G g3, G g4, G g5, G g6,
                                          int count, int *ctx) {
  if (!p || p->tag != SLP_TAG || n < 1 || n > slp_uf_count(p)) return 0;
  int32_t *r = slp_uf(p, n);
  void *rt = uf_attr(p, P_TRNMLIBCTX);
  if (r[UF_ATTR111]) {
    uf_delegate entry = (uf_delegate)uf_attr(p, P_VORLAUF_ENTRY);
    double result = 0;
    if (!entry || entry(rt, slp_uf_ptr(p, r, UF_ENTRY), r[UF_ATTR111], slp_uf_name(p, r), &result,
                        g1, g2, g3, g4, g5, g6, count, ctx))
      return uf_fail(p);
    return result;
  }
  if (r[UF_HANDLE] == 0 && uf_resolve(p, n)) return uf_fail(p);
  r = slp_uf(p, n);
  int32_t *argid = &r[UF_ARGARRAY], *retid = &r[UF_RETARRAY];
  void *callx = uf_attr(p, P_TRNMFUNCTIONCALLX);
  void *call = uf_attr(p, P_TRNMFUNCTIONCALL), *calla = uf_attr(p, P_TRNMFUNCTIONCALLA);
  if (r[UF_TYPE] & UFF_OBJECTARGS) {
    if (!callx) return uf_fail(p);
    return ((uf_callx)callx)(g1, g2, g3, g4, g5, g6, rt, r, argid, r[UF_ARGTYPE], ctx);
  }
  bool withctx = callx != nullptr;
  switch (count) {
    case 0: case 2: {
      if (!call) return uf_fail(p);
      G a = count ? g1 : nullptr, b = count ? g2 : nullptr;
      return withctx ? ((uf_call2c)call)(a, b, rt, r, argid, ctx) : ((uf_call2)call)(a, b, rt, r, argid);
    }
    case 3: case 4: {
      if (!calla) return uf_fail(p);
      G c = count == 3 ? g3 : g4;
      return withctx ? ((uf_callac)calla)(g1, g2, c, rt, r, argid, retid, ctx)
                     : ((uf_calla)calla)(g1, g2, c, rt, r, argid, retid);
    }
  }
  return uf_fail(p);
}
