/* trns_revise.cpp: the seven change callbacks and the hooks that fire
 * them, the names of the entry points that change a problem, the settable
 * attributes and the owner link. The "if allowed" and the deletion
 * callbacks are asked before a change and may refuse it; the others are
 * told after it.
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

static const char *const trns_fn_names[] = {
    "",              "TRNSloadlp",   "TRNSchgobj",    "TRNSchgobjsense", "TRNSchgbounds",
    "TRNSaddnames",  "TRNSaddrows",  "TRNSaddcols",   "TRNSdelrows",     "TRNSdelcols",
    "TRNSchgrowtype", "TRNSchgmcoef", "TRNSchgrhs",   "TRNSreadprob",    "TRNScopyprob",
    "TRNSrestore",   "TRNSchgcoef",  "TRNSchgrhsrange", "TRNSaddqmatrix", "TRNSdelqmatrix"};
static const int trns_fn_count = (int)(sizeof trns_fn_names / sizeof trns_fn_names[0]);

extern "C" TRNS_API int TRNScf_getfunctionname(int id, const char **name) {
  bool known = id > 0 && id < trns_fn_count;
  if (name) *name = trns_fn_names[known ? id : 0];
  return known && name ? 0 : TRNS_ERR_ARG;
}

/* A refusal: the callback's message (256 characters at most) becomes the
 * error text of the entry point. */
static int trns_revise_refused(TRNSprob p, const char *what, const char *msg) {
  if (msg[0]) return trns_fail(p, TRNS_ERR_REFUSED, "%.255s", msg);
  return trns_fail(p, TRNS_ERR_REFUSED, "%s refused by the change callback", what);
}

int trns_revise_allow(TRNSprob p, int fn) {
  if (!p->ext || !p->ext->fn[TRNS_RV_IFALLOW]) return 0;
  char msg[256] = "";
  int answer = ((TRNScbifallowchange)p->ext->fn[TRNS_RV_IFALLOW])(
      p, p->ext->data[TRNS_RV_IFALLOW], fn, msg);
  msg[255] = 0;
  if (!answer) return 0;
  const char *name = "";
  TRNScf_getfunctionname(fn, &name);
  return trns_revise_refused(p, name, msg);
}

void trns_revise_reset(TRNSprob p) {
  if (p->ext && p->ext->fn[TRNS_RV_RESET])
    ((TRNScbresetprob)p->ext->fn[TRNS_RV_RESET])(p, p->ext->data[TRNS_RV_RESET]);
}

void trns_revise_names(TRNSprob p) {
  if (p->ext && p->ext->fn[TRNS_RV_NAMES])
    ((TRNScbnameschanged)p->ext->fn[TRNS_RV_NAMES])(p, p->ext->data[TRNS_RV_NAMES]);
}

int trns_revise_added(TRNSprob p, bool rows, int count) {
  int k = rows ? TRNS_RV_ADDROWS : TRNS_RV_ADDCOLS;
  if (!p->ext || !p->ext->fn[k]) return 0;
  int rc = ((TRNScbaddrows)p->ext->fn[k])(p, p->ext->data[k], count, nullptr);
  if (!rc) return 0;
  return trns_fail(p, TRNS_ERR_REFUSED, "the change callback failed (%d) after %d %s were added",
                   rc, count, rows ? "rows" : "columns");
}

int trns_revise_deleting(TRNSprob p, bool rows, const std::vector<int> &gone) {
  int k = rows ? TRNS_RV_DELROWS : TRNS_RV_DELCOLS;
  if (!p->ext || !p->ext->fn[k]) return 0;
  char msg[256] = "";
  int answer = ((TRNScbdelrows)p->ext->fn[k])(p, p->ext->data[k], (int)gone.size(),
                                              gone.data(), msg);
  msg[255] = 0;
  if (!answer) return 0;
  return trns_revise_refused(p, rows ? "TRNSdelrows" : "TRNSdelcols", msg);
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
  if (id == 1011) {
    if (value < TRNS_MIP_NOT_LOADED || value > TRNS_MIP_UNBOUNDED)
      return trns_fail(p, TRNS_ERR_ARG, "invalid MIP status %d", value);
    if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
    p->mipstatus = value;
    return 0;
  }
  /* iterations and nodes of a solve run outside the library (the SLP
   * solve's results shown by the console), read back until the next
   * optimisation */
  if (id == 1009 || id == 1013) {
    if (value < 0) return trns_fail(p, TRNS_ERR_ARG, "invalid count %d", value);
    if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
    (id == 1009 ? p->iterations : p->nodes) = value;
    return 0;
  }
  /* the node a problem reports, named by a search that solves nodes on it */
  bool node = id == TRNS_PARENTNODE || id == TRNS_CURRENTNODE;
  if (!node && (id < TRNS_SLPCHANGED || id > TRNS_SLPVARS))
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
