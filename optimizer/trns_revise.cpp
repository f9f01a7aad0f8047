/* trns_revise.cpp: the seven change callbacks and the hooks that fire
 * them, the settable attributes and the owner link. The "if allowed"
 * callback is asked before every change; the others are told after it.
 * Callbacks are called with the problem's state consistent, so they may
 * read the problem (but not change it). */
#include "trns_ext.h"

#include <new>

TrnsExt *trns_ext(TRNSprob p) {
  if (!p->ext) p->ext = new TrnsExt();
  return p->ext;
}

void trns_ext_drop(TRNSprob p) {
  delete p->ext;
  p->ext = nullptr;
}

int trns_revise_allow(TRNSprob p, int change) {
  if (!p->ext || !p->ext->fn[TRNS_RV_IFALLOW]) return 0;
  int allow = 1;
  ((TRNScbifallowchange)p->ext->fn[TRNS_RV_IFALLOW])(p, p->ext->data[TRNS_RV_IFALLOW],
                                                     change, &allow);
  if (allow) return 0;
  return trns_fail(p, TRNS_ERR_REFUSED, "change %d refused by the change callback", change);
}

void trns_revise_reset(TRNSprob p) {
  if (p->ext && p->ext->fn[TRNS_RV_RESET])
    ((TRNScbresetprob)p->ext->fn[TRNS_RV_RESET])(p, p->ext->data[TRNS_RV_RESET]);
}

void trns_revise_names(TRNSprob p, int type, int first, int last) {
  if (p->ext && p->ext->fn[TRNS_RV_NAMES])
    ((TRNScbnameschanged)p->ext->fn[TRNS_RV_NAMES])(p, p->ext->data[TRNS_RV_NAMES], type,
                                                    first, last);
}

void trns_revise_added(TRNSprob p, bool rows, int first, int count) {
  int k = rows ? TRNS_RV_ADDROWS : TRNS_RV_ADDCOLS;
  if (p->ext && p->ext->fn[k])
    ((TRNScbaddrows)p->ext->fn[k])(p, p->ext->data[k], first, count);
}

void trns_revise_deleted(TRNSprob p, bool rows, const std::vector<int> &gone) {
  int k = rows ? TRNS_RV_DELROWS : TRNS_RV_DELCOLS;
  if (p->ext && p->ext->fn[k])
    ((TRNScbdelrows)p->ext->fn[k])(p, p->ext->data[k], (int)gone.size(), gone.data());
}

static int trns_revise_set(TRNSprob p, int kind, void *fn, void *data) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    TrnsExt *e = trns_ext(p);
    e->fn[kind] = fn;
    e->data[kind] = fn ? data : nullptr;
    return 0;
  });
}

#define TRNS_REVISE_SETTER(suffix, kind, type)                                        \
  extern "C" TRNS_API int TRNSsetcbrevisemodule_##suffix(TRNSprob p, type f, void *d) { \
    return trns_revise_set(p, kind, (void *)f, d);                                    \
  }
TRNS_REVISE_SETTER(ifallowchange, TRNS_RV_IFALLOW, TRNScbifallowchange)
TRNS_REVISE_SETTER(addrows, TRNS_RV_ADDROWS, TRNScbaddrows)
TRNS_REVISE_SETTER(addcols, TRNS_RV_ADDCOLS, TRNScbaddcols)
TRNS_REVISE_SETTER(delrows, TRNS_RV_DELROWS, TRNScbdelrows)
TRNS_REVISE_SETTER(delcols, TRNS_RV_DELCOLS, TRNScbdelcols)
TRNS_REVISE_SETTER(resetprob, TRNS_RV_RESET, TRNScbresetprob)
TRNS_REVISE_SETTER(nameschanged, TRNS_RV_NAMES, TRNScbnameschanged)

extern "C" TRNS_API int TRNSgetcbmessage(TRNSprob p, TRNScbmessage *f, void **data) {
  TRNS_CHECK(p);
  const std::vector<TrnsCallback> &v = p->cbs[TRNS_CBK_MESSAGE];
  if (f) *f = v.empty() ? nullptr : (TRNScbmessage)v[0].fn;
  if (data) *data = v.empty() ? nullptr : v[0].data;
  return 0;
}

bool trns_attr_override(TRNSprob p, int id, int *v) {
  if (!p->ext) return false;
  auto it = p->ext->intattrs.find(id);
  if (it == p->ext->intattrs.end()) return false;
  *v = it->second;
  return true;
}

extern "C" TRNS_API int TRNSsetintattrib(TRNSprob p, int id, int value) {
  TRNS_CHECK(p);
  if (id == 1010) return trns_set_lpstatus(p, value);
  if (id != TRNS_SLPCHANGED)
    return trns_fail(p, TRNS_ERR_TYPE, "attribute %d cannot be set", id);
  return trns_guard(p, [&] {
    trns_ext(p)->intattrs[id] = value;
    return 0;
  });
}

extern "C" TRNS_API int TRNSsetTSLPproblem(TRNSprob p, void *owner) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    trns_ext(p)->owner = owner;
    return 0;
  });
}

extern "C" TRNS_API int TRNSgetTSLPproblem(TRNSprob p, void **owner) {
  TRNS_CHECK(p);
  if (!owner) return trns_fail(p, TRNS_ERR_ARG, "null result pointer");
  *owner = p->ext ? p->ext->owner : nullptr;
  return 0;
}
