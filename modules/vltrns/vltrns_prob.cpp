/*
 * Per-problem records of the optimizer module: the record of the current
 * problem, the set-up and release of a record's optimizer problem, the
 * create, delete and copy operations of the problem extension type
 * mpproblem.trns, the problem reset that empties a record, the host hook
 * calls and the table of functions offered to other modules.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vltrns.h"

trnsprob *vltrns_current(TRNMcontext *ctx, trnsctx *tc)
{
    if (!tc)
        return nullptr;
    trnsprob *rec = nullptr;
    if (ctx && tc->probslot >= 0 && ctx->curprobs)
        rec = (trnsprob *)ctx->curprobs[tc->probslot];
    if (!rec)
        rec = &tc->mainprob;
    if (ctx)
        rec->ctx = ctx;
    return rec;
}

void vltrns_callhook(trnsctx *tc, TRNMcontext *ctx, TRNSprob p, int event)
{
    if (tc && tc->cblog) {
        trns_hookfct f = *(trns_hookfct *)tc->cblog;
        if (f)
            f(ctx, p, tc->cblog, event);
    }
}

static void init_lock(pthread_mutex_t *m)
{
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(m, &a);
    pthread_mutexattr_destroy(&a);
}

int trnsprob_init(trnsctx *tc, trnsprob *rec, TRNMcontext *ctx)
{
    TRNSprob p = nullptr;
    int rc = TRNScreateprob(&p);
    if ((rc != 0 && rc != 32) || !p) {
        vltrns_error(ctx, TRNSMSG_I_CANNOT_CREATE);
        return 1;
    }
    init_lock(&rec->lock);
    rec->owner = tc;
    rec->ctx = ctx;
    rec->optprob = rec->activeprob = p;
    rec->lastsolve = -1;
    tc->lastoptprob = p;
    TRNSaddcbmessage(p, vltrns_msgcb, rec, 0);
    vltrns_fileaccess(rec);
    TRNSsetintcontrol(p, CTL_OUTPUTLOG, 1);
    TRNSsetintcontrol(p, CTL_KEEPSOL, 0);
    return 0;
}

/* Releases the record's optimizer state and problem; the record is zeroed. */
void trnsprob_fini(TRNMcontext *ctx, trnsprob *rec)
{
    if (!rec->owner)
        return;
    vltrns_resetprob(ctx, rec);
    vltrns_callhook(rec->owner, ctx, rec->optprob, HOOK_DELETED);
    TRNSremovecbmessage(rec->optprob, vltrns_msgcb, rec);
    TRNSdestroyprob(rec->optprob);
    pthread_mutex_destroy(&rec->lock);
    memset(rec, 0, sizeof *rec);
}

/* ---- The problem extension type ---------------------------------------------------- */

void *trnsprob_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum)
{
    trnsctx *tc = (trnsctx *)libctx;
    if (!tc)
        return nullptr;
    if (!tc->probs) {
        tc->probs = &tc->mainprob;
        tc->mainprob.prev = tc->mainprob.next = nullptr;
        vltrns_callhook(tc, ctx, tc->mainprob.optprob, HOOK_CREATED);
        return &tc->mainprob;
    }
    /* like every object of a module type, in the runtime's arena (the
     * first record is part of the module's context: the runtime keeps
     * problem extensions in full-width words only) */
    trnsprob *rec = (trnsprob *)vltrns_ni->vlallocobj(ctx, sizeof(trnsprob));
    if (trnsprob_init(tc, rec, tc->mainprob.ctx ? tc->mainprob.ctx : ctx) != 0) {
        vltrns_ni->vlfreeobj(ctx, rec, sizeof(trnsprob));
        return nullptr;
    }
    rec->enummaxsol = tc->mainprob.enummaxsol;
    rec->flags = tc->mainprob.flags;
    rec->colorder = tc->mainprob.colorder;
    rec->enumduplpol = tc->mainprob.enumduplpol;
    rec->enumstorslak = tc->mainprob.enumstorslak;
    rec->next = tc->probs;
    tc->probs->prev = rec;
    tc->probs = rec;
    vltrns_callhook(tc, ctx, rec->optprob, HOOK_CREATED);
    return rec;
}

/* The embedded first record is only released once no other record is
 * listed: releasing it earlier would leave the others unreachable and a
 * later creation would hand out a destroyed optimizer problem. */
void trnsprob_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum)
{
    trnsctx *tc = (trnsctx *)libctx;
    trnsprob *rec = (trnsprob *)obj;
    if (!tc || !rec)
        return;
    tc->lastoptprob = nullptr;
    if (rec == &tc->mainprob) {
        if (rec->prev) {
            vltrns_error_raw(ctx, TRNSMSG_INTERNAL_ERROR_MARKS);
            vltrns_resetprob(ctx, rec);
            return;
        }
        vltrns_resetprob(ctx, rec);
        tc->probs = nullptr;
        return;
    }
    if (rec->next)
        rec->next->prev = rec->prev;
    if (rec->prev)
        rec->prev->next = rec->next;
    else
        tc->probs = rec->next;
    trnsprob_fini(ctx, rec);
    vltrns_ni->vlfreeobj(ctx, rec, sizeof(trnsprob));
}

int trnsprob_copy(TRNMcontext *ctx, void *libctx, void *dst, void *src, int flags)
{
    trnsctx *tc = (trnsctx *)libctx;
    trnsprob *d = (trnsprob *)dst;
    trnsprob *s = (trnsprob *)src;
    if (!tc || !d)
        return 0;
    if (d->threads != 0) {
        vltrns_error(ctx, TRNSMSG_OPTIMIZER_ALREADY_RUNNING);
        return 1;
    }
    vltrns_callhook(tc, ctx, d->optprob, HOOK_COPIED);
    int k = flags & 0x1F000;
    if (k < 0x2000)
        vltrns_resetprob(ctx, d);
    if (k == 0x1000 || !s || s == d)
        return 0;
    /* logical constraints are the only state copied between records */
    return vltrns_copylogctrs(ctx, d, s);
}

/* ---- Problem reset -------------------------------------------------------------------- */

const char *vltrns_defprobname(TRNMcontext *ctx, trnsprob *rec)
{
    uintptr_t dir = 0;
    if (!ctx || !vltrns_ni || vltrns_ni->vlgetctrlpar(ctx, 8, &dir) != 0 || !dir)
        dir = (uintptr_t) "/tmp";
    char buf[1100];
    snprintf(buf, sizeof buf, "%s/trns_%lx", (const char *)dir,
             (unsigned long)(uintptr_t)rec->activeprob);
    return vltrns_ni ? vltrns_ni->vldictword(ctx, buf) : nullptr;
}

static void remove_tempfiles(TRNMcontext *ctx, const char *name)
{
    static const char *const exts[] = {".glb", ".ctp", ".sol"};
    if (!ctx || !name || !vltrns_ni)
        return;
    char buf[1100];
    for (const char *ext : exts) {
        snprintf(buf, sizeof buf, "%s%s", name, ext);
        vltrns_ni->vlfremove(ctx, buf);
    }
}

void vltrns_loadempty(TRNMcontext *ctx, trnsprob *rec)
{
    TRNSprob p = rec->activeprob;
    int log = 1;
    TRNSgetintcontrol(p, CTL_OUTPUTLOG, &log);
    TRNSsetintcontrol(p, CTL_EXTRACOLS, 0);
    TRNSsetintcontrol(p, CTL_EXTRAROWS, 0);
    TRNSsetintcontrol(p, CTL_EXTRAELEMS, 0);
    TRNSsetintcontrol(p, CTL_OUTPUTLOG, 0);
    if (!rec->probname && ctx)
        rec->probname = vltrns_defprobname(ctx, rec);
    static const int start0[1] = {0};
    TRNSloadlp(p, rec->probname ? rec->probname : "", 0, 0, nullptr, nullptr, nullptr, nullptr,
               start0, nullptr, nullptr, nullptr, nullptr, nullptr);
    TRNSsetintcontrol(p, CTL_OUTPUTLOG, log);
    TRNSsetdefaultcontrol(p, CTL_EXTRACOLS);
    TRNSsetdefaultcontrol(p, CTL_EXTRAROWS);
    TRNSsetdefaultcontrol(p, CTL_EXTRAELEMS);
}

void vltrns_resetprob(TRNMcontext *ctx, trnsprob *rec)
{
    if (!rec->owner)
        return;
    trnsprob_flushmsgs(rec);
    remove_tempfiles(ctx, rec->probname);
    vltrns_detachlogctrs(ctx, rec);
    vltrns_cleardecls(ctx, rec);
    vltrns_clearsol(ctx, rec);
    vltrns_loadempty(ctx, rec);
}

/* ---- The table offered to other modules ---------------------------------------------- */

static void srv_setprobflag(TRNMcontext *ctx, void *libctx, int on)
{
    trnsprob *rec = vltrns_current(ctx, (trnsctx *)libctx);
    if (!rec)
        return;
    if (on)
        rec->flags |= PF_VERBOSE;
    else
        rec->flags &= ~(uint32_t)PF_VERBOSE;
}

static int is_listed(trnsctx *tc, trnsprob *rec)
{
    for (trnsprob *r = tc->probs; r; r = r->next)
        if (r == rec)
            return 1;
    return 0;
}

static TRNSprob srv_getoptprob(TRNMcontext *ctx, void *libctx, void *which)
{
    trnsctx *tc = (trnsctx *)libctx;
    if (!tc)
        return nullptr;
    if (which == (void *)0) {
        trnsprob *rec = vltrns_current(ctx, tc);
        return rec ? rec->optprob : nullptr;
    }
    if (which == (void *)1)
        return tc->lastoptprob;
    trnsprob *rec = (trnsprob *)which;
    return is_listed(tc, rec) ? rec->optprob : nullptr;
}

void *vltrns_srvtab[6] = {
    (void *)vltrns_setcallbacks, (void *)vltrns_refreshstatus, (void *)vltrns_switchcallbacks,
    (void *)srv_setprobflag,  (void *)srv_getoptprob,    (void *)vltrns_getsolentry,
};
