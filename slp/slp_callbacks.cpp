/* slp_callbacks.cpp: the 28 callback slots of a problem, their setters
 * and getters, the by-reference adapters for callers that cannot take
 * scalars by value, copying callbacks between problems, and interrupts
 * (which stop a working copy's whole family, and may come from any
 * thread while a solve runs). */
#include "slp_internal.h"

enum { CB_ITEREND = 1, CB_ITERSTART, CB_ITERVAR, CB_ITERVARF, CB_CASCSTART, CB_CASCVAR,
       CB_CASCEND, CB_SLPEND, CB_MESSAGE, CB_MESSAGEF, CB_SLPSTART, CB_PRENODE, CB_SLPNODE,
       CB_CASCVARF, CB_DESTROY, CB_INTSOL, CB_OPTNODE, CB_INTERRUPT, CB_CONSTRUCT,
       CB_FORMULA, CB_DRCOL, CB_CASCVARFAIL, CB_ITERSOL, CB_MSJOBSTART, CB_MSJOBEND,
       CB_MSWINNER, CB_COEFEVALERROR };

static int slp_forwarding(TSLPprob p) {
  if (!p->trns || (slp_ic(p, TSLP_CONTROL) & (1 | 64))) return 0;
  return slp_trns(p, TRNSsetcbmessage((TRNSprob)p->trns, slp_forward_optimizer_message, p));
}

static int slp_setcb(TSLPprob p, int slot, void *f, void *data) {
  if (int rc = slp_check_problem(p)) return rc;
  if (slot < 0 || slot >= SLP_NSLOTS) return 0;
  slp_lock_messages();  /* the message path reads slot 9 under this lock */
  p->cb[slot].fn = f;
  p->cb[slot].data = data;
  slp_unlock_messages();
  if (slot == CB_MESSAGE && f) return slp_forwarding(p);
  return 0;
}

/* The adapters in the main slots call the user's function of the
 * companion slot with the scalars passed by address. */
static void slp_message_adapter(TSLPprob p, void *, const char *text, int len, int type) {
  slp_callback &c = p->cb[CB_MESSAGEF];
  if (c.fn) ((TSLPcbmessageF)c.fn)(p, c.data, text, &len, &type);
}
static int slp_itervar_adapter(TSLPprob p, void *, int col) {
  slp_callback &c = p->cb[CB_ITERVARF];
  return c.fn ? ((TSLPcbcolF)c.fn)(p, c.data, &col) : 0;
}
static int slp_cascvar_adapter(TSLPprob p, void *, int col) {
  slp_callback &c = p->cb[CB_CASCVARF];
  return c.fn ? ((TSLPcbcolF)c.fn)(p, c.data, &col) : 0;
}

static int slp_setcbF(TSLPprob p, int main, int companion, void *adapter, void *f, void *data) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_lock_messages();
  p->cb[companion].fn = f;
  p->cb[companion].data = data;
  p->cb[main].fn = adapter;
  p->cb[main].data = p;
  slp_unlock_messages();
  return main == CB_MESSAGE ? slp_forwarding(p) : 0;
}

#define SLP_SETTER(name, slot, type)                                     \
  extern "C" TSLP_API int TSLPsetcb##name(TSLPprob p, type f, void *data) { \
    SLP_WRAP(slp_setcb(p, slot, (void *)f, data));                       \
  }
SLP_SETTER(iterend, CB_ITEREND, TSLPcbvoid)
SLP_SETTER(iterstart, CB_ITERSTART, TSLPcbvoid)
SLP_SETTER(itervar, CB_ITERVAR, TSLPcbcol)
SLP_SETTER(cascadestart, CB_CASCSTART, TSLPcbvoid)
SLP_SETTER(cascadevar, CB_CASCVAR, TSLPcbcol)
SLP_SETTER(cascadeend, CB_CASCEND, TSLPcbvoid)
SLP_SETTER(slpend, CB_SLPEND, TSLPcbvoid)
SLP_SETTER(message, CB_MESSAGE, TSLPcbmessage)
SLP_SETTER(slpstart, CB_SLPSTART, TSLPcbvoid)
SLP_SETTER(prenode, CB_PRENODE, TSLPcbnode)
SLP_SETTER(slpnode, CB_SLPNODE, TSLPcbnode)
SLP_SETTER(destroy, CB_DESTROY, TSLPcbvoid)
SLP_SETTER(intsol, CB_INTSOL, TSLPcbvoid)
SLP_SETTER(optnode, CB_OPTNODE, TSLPcbnode)
SLP_SETTER(interrupt, CB_INTERRUPT, TSLPcbvoid)
SLP_SETTER(construct, CB_CONSTRUCT, TSLPcbvoid)
SLP_SETTER(formula, CB_FORMULA, TSLPcbformula)
SLP_SETTER(drcol, CB_DRCOL, TSLPcbdrcol)
SLP_SETTER(cascadevarfail, CB_CASCVARFAIL, TSLPcbcol)
SLP_SETTER(itersol, CB_ITERSOL, TSLPcbvoid)
SLP_SETTER(msjobstart, CB_MSJOBSTART, TSLPcbmsjob)
SLP_SETTER(msjobend, CB_MSJOBEND, TSLPcbmsjob)
SLP_SETTER(mswinner, CB_MSWINNER, TSLPcbmswinner)
SLP_SETTER(coefevalerror, CB_COEFEVALERROR, TSLPcbcoefevalerror)

extern "C" TSLP_API int TSLPsetcbmessageF(TSLPprob p, TSLPcbmessageF f, void *data) {
  SLP_WRAP(slp_setcbF(p, CB_MESSAGE, CB_MESSAGEF, (void *)slp_message_adapter, (void *)f, data));
}
extern "C" TSLP_API int TSLPsetcbitervarF(TSLPprob p, TSLPcbcolF f, void *data) {
  SLP_WRAP(slp_setcbF(p, CB_ITERVAR, CB_ITERVARF, (void *)slp_itervar_adapter, (void *)f, data));
}
extern "C" TSLP_API int TSLPsetcbcascadevarF(TSLPprob p, TSLPcbcolF f, void *data) {
  SLP_WRAP(slp_setcbF(p, CB_CASCVAR, CB_CASCVARF, (void *)slp_cascvar_adapter, (void *)f, data));
}

extern "C" TSLP_API int TSLPsetcbxxx(TSLPprob p, void *f, void *data, int slot) {
  SLP_WRAP(slot > 27 ? slp_check_problem(p) : slp_setcb(p, slot, f, data));
}

static int slp_getcb(TSLPprob p, int slot, TSLPcbvoid *f, void **data) {
  if (int rc = slp_check_problem(p)) return rc;
  if (f) *f = (TSLPcbvoid)p->cb[slot].fn;
  if (data) *data = p->cb[slot].data;
  return 0;
}
extern "C" TSLP_API int TSLPgetcbiterend(TSLPprob p, TSLPcbvoid *f, void **data) {
  SLP_WRAP(slp_getcb(p, CB_ITEREND, f, data));
}
extern "C" TSLP_API int TSLPgetcbdestroy(TSLPprob p, TSLPcbvoid *f, void **data) {
  SLP_WRAP(slp_getcb(p, CB_DESTROY, f, data));
}
extern "C" TSLP_API int TSLPgetcbintsol(TSLPprob p, TSLPcbvoid *f, void **data) {
  SLP_WRAP(slp_getcb(p, CB_INTSOL, f, data));
}

static int slp_copycallbacks(TSLPprob d, TSLPprob s) {
  if (int rc = slp_check_problem(d)) return rc;
  if (!s) {
    slp_lock_messages();
    for (slp_callback &c : d->cb) c = {nullptr, nullptr};
    slp_unlock_messages();
    return 0;
  }
  if (int rc = slp_check_problem(s)) return rc;
  if (d->self == s->self) {
    slp_report(d, 12025, "TSLPcopycallbacks");
    return SLP_ERR_CHECK;
  }
  slp_lock_messages();
  for (int k = 0; k < SLP_NSLOTS; ++k) {
    d->cb[k] = s->cb[k];
    /* an adapter's data is its own problem */
    if ((k == CB_MESSAGE || k == CB_ITERVAR || k == CB_CASCVAR) && s->cb[k].data == s) d->cb[k].data = d;
  }
  slp_share_log(d, s);
  slp_unlock_messages();
  if (!(slp_ic(s, TSLP_CONTROL) & (1 | 4)) && d->trns && s->trns) {
    int rc = slp_trns(d, TRNScopycallbacks((TRNSprob)d->trns, (TRNSprob)s->trns));
    /* the optimizer's forwarding must reach the destination, not the source */
    if (!rc && d->cb[CB_MESSAGE].fn) slp_forwarding(d);
    return rc;
  }
  return 0;
}

extern "C" TSLP_API int TSLPcopycallbacks(TSLPprob dest, TSLPprob src) {
  if (src && slp_wrap_check(src)) return SLP_ERR_CHECK;
  TSLPprob p = dest;
  SLP_WRAP(slp_copycallbacks(dest, src));
}

static int slp_interrupt(TSLPprob p, int code) {
  int rc = 0;
  for (TSLPprob q = p; q; q = q->parent) {
    if (int c = slp_check_problem(q)) return c;
    slp_lock_global();
    slp_ia(q, TSLP_INTERRUPT) = code;
    slp_unlock_global();
    rc = q->trns ? slp_trns(q, TRNSinterrupt((TRNSprob)q->trns, code)) : 0;
  }
  return rc;
}

extern "C" TSLP_API int TSLPinterrupt(TSLPprob p, int code) { SLP_WRAP(slp_interrupt(p, code)); }

/* The interrupt is taken over under the global lock, so that one caller
 * records it; its message is given after the lock is released, since the
 * message callback may call into the library from other threads and the
 * message lock must never be taken inside the global one (a thread that
 * prints and interrupts takes them the other way round). */
int slp_checkinterrupt(TSLPprob p) {
  if (slp_check_problem(p)) return 0;
  int status = 0;
  if (p->trns) slp_trns(p, TRNSgetintattrib((TRNSprob)p->trns, TRNS_STOPSTATUS, &status));
  slp_lock_global();
  bool taken = slp_ia(p, TSLP_INTERRUPT) == 0 && status == 2;
  if (taken) {
    slp_ia(p, TSLP_INTERRUPT) = 2;
    if (!slp_ia(p, TSLP_STOPSTATUS)) slp_ia(p, TSLP_STOPSTATUS) = 2;
  }
  int code = slp_ia(p, TSLP_INTERRUPT);
  slp_unlock_global();
  if (taken) slp_report(p, 12140, 2);
  return code;
}

extern "C" TSLP_API int TSLPcheckinterrupt(TSLPprob p) {
  if (!slp_handle_ok(p)) return 0;   /* "no interrupt" also for a bad handle */
  int rc = slp_checkinterrupt(p);
  slp_fold_errors(p);
  return rc;
}
