/* uf_linkage.cpp: functions in shared libraries, called through the two
 * library shims of the internal-function table in the caller-clears
 * (cdecl) or callee-clears (stdcall) convention their record names; the
 * function-call context that every user function receives and its
 * accessors; the direct call of one user function; the argument tokens of
 * a function instance. */
#include "userfunc.h"

#include <vector>

#define STDCALL SLP_STDCALL
typedef void *G;

/* entry(g1, ..., gk) in either convention; with k = 0 the shim's own ten
 * arguments. */
template <class R>
static R uf_entry_call(void *e, bool cdecl_, int k, G *g, TSLPprob p, int n, int count,
                       int *ctx) {
#define UF_BOTH(ARGS, PARAMS)                                     \
  return cdecl_ ? ((R(*) PARAMS)e)ARGS : ((R(STDCALL *) PARAMS)e)ARGS
  switch (k) {
    case 1: UF_BOTH((g[0]), (G));
    case 2: UF_BOTH((g[0], g[1]), (G, G));
    case 3: UF_BOTH((g[0], g[1], g[2]), (G, G, G));
    case 4: UF_BOTH((g[0], g[1], g[2], g[3]), (G, G, G, G));
    case 5: UF_BOTH((g[0], g[1], g[2], g[3], g[4]), (G, G, G, G, G));
    case 6: UF_BOTH((g[0], g[1], g[2], g[3], g[4], g[5]), (G, G, G, G, G, G));
    default:
      UF_BOTH((p, n, g[0], g[1], g[2], g[3], g[4], g[5], count, ctx),
              (TSLPprob, int, G, G, G, G, G, G, int, int *));
  }
#undef UF_BOTH
}

template <class R>
static R uf_library_call(TSLPprob p, int n, G g1, G g2, G g3, G g4, G g5, G g6, int count,
                         int *ctx) {
  if (!p || p->tag != SLP_TAG || n < 1 || n > slp_uf_count(p)) return R();
  if (!slp_uf(p, n)[UF_ENTRY] && slp_register_userfunc(p, n)) {
    slp_setfunctionerror(p);
    return R();
  }
  int32_t *r = slp_uf(p, n);
  G g[6] = {g1, g2, g3, g4, g5, g6};
  int k = count < 0 || count > 6 ? 0 : count;
  return uf_entry_call<R>(slp_uf_ptr(p, r, UF_ENTRY), r[UF_TYPE] & UFF_CDECL, k, g, p, n, count,
                          ctx);
}

extern "C" TSLP_API double TSLPuserfunc1(TSLPprob p, int n, G g1, G g2, G g3, G g4, G g5, G g6,
                                         int count, int *ctx) {
  return uf_library_call<double>(p, n, g1, g2, g3, g4, g5, g6, count, ctx);
}

extern "C" TSLP_API void *TSLPuserfunca(TSLPprob p, int n, G g1, G g2, G g3, G g4, G g5, G g6,
                                        int count, int *ctx) {
  return uf_library_call<void *>(p, n, g1, g2, g3, g4, g5, g6, count, ctx);
}

/* ---- the context ---- */

static int slp_setuserfuncinfo(TSLPprob p, int *ctx, int i1, int i2, int i3, int i4, int i5,
                               int i6) {
  if (!ctx) return 0;
  int v[CX_SIZE] = {i2, i3, i4, i5, i6, 0, 0, i1, 0, 0, 0, 0};
  slp_ctx_setptr(v, CX_PROBLEM, p);
  memcpy(ctx, v, sizeof v);
  return 0;
}

extern "C" TSLP_API int TSLPsetuserfuncinfo(TSLPprob p, int *ctx, int i1, int i2, int i3, int i4,
                                            int i5, int i6) {
  SLP_WRAP(slp_setuserfuncinfo(p, ctx, i1, i2, i3, i4, i5, i6));
}

/* Context item k (1..8) sits at position k - 2 for items 2..8 and at
 * position 7 for item 1. */
static int uf_item_position(int item) { return item == 1 ? CX_CALLER : item - 2; }

template <class Read>
static void uf_info(Read read, int *out[8]) {
  for (int item = 1; item <= 8; ++item)
    if (out[item - 1]) *out[item - 1] = read(uf_item_position(item));
}

extern "C" TSLP_API int TSLPgetfuncinfo(const int *ctx, int *i1, int *i2, int *i3, int *i4,
                                        int *i5, int *i6, int *i7, int *i8) {
  int *out[8] = {i1, i2, i3, i4, i5, i6, i7, i8};
  if (ctx) uf_info([&](int k) { return ctx[k]; }, out);
  return 0;
}

extern "C" TSLP_API int TSLPgetfuncattrib(const int *ctx, int item, int *value) {
  if (ctx && value && item >= 1 && item <= 8) *value = ctx[uf_item_position(item)];
  return 0;
}

/* A VARIANT is 16 bytes; its data part starts at byte 8 and holds a
 * 32-bit integer or, for the problem and the object, an address. */
static int32_t uf_variant_int(const void *ctx, int k) {
  int32_t v;
  memcpy(&v, (const char *)ctx + 16 * k + 8, sizeof v);
  return v;
}
static void *uf_variant_ptr(const void *ctx, int k) {
  void *v;
  memcpy(&v, (const char *)ctx + 16 * k + 8, sizeof v);
  return v;
}

extern "C" TSLP_API int TSLPgetfuncinfoV(const void *ctx, int *i1, int *i2, int *i3, int *i4,
                                         int *i5, int *i6, int *i7, int *i8) {
  int *out[8] = {i1, i2, i3, i4, i5, i6, i7, i8};
  if (ctx) uf_info([&](int k) { return uf_variant_int(ctx, k); }, out);
  return 0;
}

extern "C" TSLP_API int TSLPgetfuncobjectV(const void *vctx, int code, void **object) {
  int ctx[CX_SIZE] = {};
  for (int k = 0; vctx && k < CX_PROBLEM; ++k) ctx[k] = uf_variant_int(vctx, k);
  if (vctx) {
    slp_ctx_setptr(ctx, CX_PROBLEM, uf_variant_ptr(vctx, CX_PROBLEM));
    slp_ctx_setptr(ctx, CX_OBJECT, uf_variant_ptr(vctx, CX_OBJECT));
  }
  return TSLPgetfuncobject(ctx, code, object);
}

/* ---- the direct call ---- */

static bool uf_refused(const int *ctx, const double *values, const double *deltas,
                       const char *innames, const char *retnames) {
  return (ctx[CX_NARGS] && !values) || (ctx[CX_DELTAS] > 0 && !deltas) ||
         (ctx[CX_NINNAMES] && !innames) || (ctx[CX_NRETNAMES] && !retnames);
}

static double slp_calluserfunc(TSLPprob p, int n, double *values, int *ctx, char *innames,
                               char *retnames, double *deltas, double *results) {
  if (n < 1 || n > slp_uf_count(p)) {
    slp_report(p, 12015, "TSLPcalluserfunc", "User Function", n);
    return 0;
  }
  int32_t *r = slp_uf(p, n);
  bool multi = (r[UF_TYPE] | r[UF_ARGTYPE]) & UF_MULTI;
  int at = r[UF_ARGTYPE];
  int kinds[7];
  for (int g = 1; g <= 6; ++g) kinds[g] = (at >> (3 * (g - 1))) & 7;
  if (ctx) ctx[CX_FUNC] = n;
  bool bad = ctx ? uf_refused(ctx, values, deltas, innames, retnames) : kinds[5] != 0;
  if (bad) {
    slp_setfunctionerror(p);
    slp_report(p, 12146, slp_uf_name(p, r));
    return 0;
  }
  G from[7] = {nullptr, values, ctx, innames, retnames, deltas, results};
  G groups[6] = {};
  int count = 0;
  bool results_passed = false;
  for (int g = 1; g <= 6; ++g) {
    if (!kinds[g]) continue;
    groups[count++] = from[g];
    if (g == 4 || g == 5) multi = true;
    if (g == 6 && results) results_passed = true;
  }
  static const int single[8] = {0, 1, 6, 7, 47, 2, 8, 10};
  static const int multirow[8] = {0, 3, 4, 5, 48, 2, 9, 11};
  int link = r[UF_TYPE] & 7;
  bool array = multi && !results_passed && link != UFL_VORLA;
  int row = array ? multirow[link] : single[link];
  void *shim = row ? slp_shim_entry(p, row) : nullptr;
  if (!shim) {
    /* a function without a linkage has nothing to call */
    slp_report(p, 12038, slp_uf_name(p, r));
    slp_setfunctionerror(p);
    return 0;
  }
  typedef double (*S1)(TSLPprob, int, G, G, G, G, G, G, int, int *);
  typedef const double *(*SA)(TSLPprob, int, G, G, G, G, G, G, int, int *);
  G *g = groups;
  if (array) {
    const double *a = ((SA)shim)(p, n, g[0], g[1], g[2], g[3], g[4], g[5], count, ctx);
    if (!a) return 0;
    if (results) {
      int m = ctx ? (std::max(0, ctx[CX_DELTAS]) + 1) * (ctx[CX_NRET] ? ctx[CX_NRET] : 1) : 1;
      memmove(results, a, sizeof(double) * (size_t)m);
    }
    return a[0];
  }
  double v = ((S1)shim)(p, n, g[0], g[1], g[2], g[3], g[4], g[5], count, ctx);
  if (results && !results_passed) results[0] = v;
  return v;
}

extern "C" TSLP_API double TSLPcalluserfunc(TSLPprob p, int n, double *values, int *ctx,
                                            char *innames, char *retnames, double *deltas,
                                            double *results) {
  if (slp_wrap_check(p)) return 32.0;
  double v = slp_calluserfunc(p, n, values, ctx, innames, retnames, deltas, results);
  slp_fold_errors(p);
  return v;
}

/* ---- function instances ---- */

static int slp_getfunctioninstance(TSLPprob p, int n, int *func, int size, int *count,
                                   int *types, double *values) {
  slp_func_instance *x = slp_instance(p, n);
  if (!x) {
    /* an error, so of the error type */
    ts_printf(p, "4Wrong function instance number");
    return 1;
  }
  if (func) *func = x->func;
  const std::vector<slp_token> &t = slp_formula_store_of(p).tokens;
  int used = (int)t.size(), k = 0;
  for (int i = x->first + 1; i < x->last && i < used && k < size - 1; ++i) {
    if (t[i].type == 0) break;
    if (types) types[k] = t[i].type;
    if (values)
      values[k] = t[i].type == TK_CONST ? t[i].v.d : (double)(unsigned)t[i].v.w.index;
    ++k;
  }
  if (count) *count = k;
  if (k < size - 1) {
    if (types) types[k] = 0;
    if (values) values[k] = 0;
  }
  return 0;
}

extern "C" TSLP_API int TSLPgetfunctioninstance(TSLPprob p, int n, int *func, int size,
                                                int *count, int *types, double *values) {
  SLP_WRAP(slp_getfunctioninstance(p, n, func, size, count, types, values));
}
