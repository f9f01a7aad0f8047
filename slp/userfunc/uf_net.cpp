/* uf_net.cpp: functions of the .NET linkage. The library does not host
 * .NET: every call goes to the bridge library TSLPnet, found by name the
 * first time a problem needs it; without it the calls fail with the
 * bridge's load error. The bridge reports its own errors back through
 * TSLPnetsetmessage and keeps its class objects in the function records,
 * which a reset or destruction hands back to it. The record's handle word
 * is 32 bits: what the bridge keeps there is its own identifier of the
 * class object, not an address. */
#include "userfunc.h"

typedef void *G;
typedef double(SLP_STDCALL * uf_net1)(TSLPprob, int, G, G, G, G, G, G, int, int *,
                                                   int32_t *);
typedef void *(SLP_STDCALL * uf_neta)(TSLPprob, int, G, G, G, G, G, G, int, int *,
                                                   int32_t *);
typedef void(SLP_STDCALL * uf_netfree)(TSLPprob, int32_t *);
typedef int(SLP_STDCALL * uf_netview)(TSLPprob, int);

static bool uf_net_ready(TSLPprob p) { return p->dotnet || slp_load_netlinkage(p) == 0; }

extern "C" TSLP_API double TSLPNETfunc1(TSLPprob p, int n, G g1, G g2, G g3, G g4, G g5, G g6,
                                        int count, int *ctx) {
  if (!p || p->tag != SLP_TAG) return 0;
  uf_net1 f = uf_net_ready(p) ? (uf_net1)slp_netlinkage_entry("TSLPNetFunc1") : nullptr;
  if (!f || n < 1 || n > slp_uf_count(p)) {
    slp_setfunctionerror(p);
    return 0;
  }
  return f(p, n, g1, g2, g3, g4, g5, g6, count, ctx, slp_uf(p, n));
}

extern "C" TSLP_API void *TSLPNETfunca(TSLPprob p, int n, G g1, G g2, G g3, G g4, G g5, G g6,
                                       int count, int *ctx) {
  if (!p || p->tag != SLP_TAG) return nullptr;
  uf_neta f = uf_net_ready(p) ? (uf_neta)slp_netlinkage_entry("TSLPNetFunca") : nullptr;
  if (!f || n < 1 || n > slp_uf_count(p)) {
    slp_setfunctionerror(p);
    return nullptr;
  }
  return f(p, n, g1, g2, g3, g4, g5, g6, count, ctx, slp_uf(p, n));
}

extern "C" TSLP_API int TSLPnetsetmessage(TSLPprob p, int n, int msg, int arg) {
  char name[1024] = "";
  if (n >= 1 && n <= slp_uf_count(p))
    snprintf(name, sizeof name, "%s", slp_uf_item_text(p, slp_uf(p, n), 0));
  slp_report(p, msg, name, arg);
  slp_setfunctionerror(p);
  return 0;
}

extern "C" TSLP_API int TSLPnetfuncview(TSLPprob p, int n) {
  if (!p || p->tag != SLP_TAG) return SLP_ERR_CHECK;
  if (!p->dotnet)
    if (int rc = slp_load_netlinkage(p)) return rc;
  uf_netview f = (uf_netview)slp_netlinkage_entry("TSLPNetFuncView");
  return f ? f(p, n) : SLP_ERR_CHECK;
}

int slp_release_net_objects(TSLPprob p) {
  if (!p->dotnet) return 0;
  uf_netfree f = (uf_netfree)slp_netlinkage_entry("TSLPUnAllocNetFuncClass");
  for (int i = 1; f && i <= slp_uf_count(p); ++i) {
    int32_t *r = slp_uf(p, i);
    if ((r[UF_TYPE] & 7) != UFL_NET || !r[UF_HANDLE]) continue;
    if (slp_debug(p)) slp_trace(p, "\nFree class %x", (unsigned)r[UF_HANDLE]);
    f(p, r);
  }
  p->dotnet = 0;
  return 0;
}
