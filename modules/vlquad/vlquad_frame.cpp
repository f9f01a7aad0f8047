/*
 * The frame of `vlquad`: module globals, the init entry with the module's
 * description (no constants, the language functions, the type `qexp`,
 * seven services), the per-model context (reset service), version range,
 * minimal version, run restrictions, the matrix interface, the messages of
 * the "vlquad" domain, the operations of the type, and `vlquad_srvtab`,
 * the table of four functions through which a solver module reads the
 * terms of a quadratic objective.
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "trnnls.h"
#include "vlquad.h"

const TRNMnitable *vlquad_ni;
const void *vlquad_mx;
// Null before vlquad_init has opened the domain and again after vlquad_unload; messages then
// appear untranslated.
static msgdom *vlquad_dom;

void vlquad_msg(TRNMcontext *ctx, const char *fmt, ...)
{
    // The translated text is formatted with the arguments meant for fmt, so a translation must
    // keep the same conversions in the same order.
    const char *f = vlquad_dom ? TNLSgettext(vlquad_dom, fmt) : fmt;
    char buf[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof buf, f, args);
    va_end(args);
    // The finished text goes through "%s", so that a percent sign in it is not taken for a
    // conversion.
    if (vlquad_ni)
        vlquad_ni->dispmsg(ctx, "%s", buf);
    else
        fputs(buf, stderr);
}

/* ---- The type qexp ---------------------------------------------------------------- */

void *qexp_create(TRNMcontext *ctx, void *libctx, void *ref, int)
{
    // Given an existing object, creation only adds a reference and returns the same object, which
    // qexp_delete later gives back; terms are not duplicated here.
    if (ref) {
        ((qexp *)ref)->refcnt++;
        return ref;
    }
    return qexp_new(ctx, (vlquad_ctx *)libctx);
}

void qexp_delete(TRNMcontext *ctx, void *libctx, void *obj, int)
{
    if (obj && libctx)
        qexp_release(ctx, (vlquad_ctx *)libctx, (qexp *)obj);
}

int qexp_copy(TRNMcontext *ctx, void *libctx, void *target, void *source, int)
{
    vlquad_ctx *qc = (vlquad_ctx *)libctx;
    qexp *t = (qexp *)target;
    // Copying an object onto itself must stop here, since the clearing below would empty the
    // source as well.
    if (!t || t == source)
        return 0;
    qexp_clear(ctx, qc, t);
    return qexp_copyinto(ctx, qc, t, (const qexp *)source) ? TRNM_RT_ERROR : 0;
}

/* ---- The table for solver modules --------------------------------------------------- */

static void drop_handed(vlquad_ctx *qc)
{
    // The pointer is reset so that a second call, from the next vlquad_getterms or from the reset,
    // frees nothing twice.
    free(qc->handed);
    qc->handed = nullptr;
}

// For 3 + 2*x + x*y + y*y the result is 3, with *nlin 1 and *nprod 2; the constant is left to
// vlquad_nextterm. The array given through vars stays owned by the context and lasts until the
// next call, vlquad_free or the reset, so the caller must not free it.
static int vlquad_getterms(TRNMcontext *ctx, void *libctx, void *expr, int *nlin, int *nprod,
                           int *firstuse, void ***vars)
{
    vlquad_ctx *qc = (vlquad_ctx *)libctx;
    qexp *e = (qexp *)expr;
    drop_handed(qc);
    int np = 0;
    void **list = nullptr;
    int n = qexp_collect(ctx, qc, e, &np, vars ? &list : nullptr);
    if (n < 0)
        return -1;
    *nlin = n - np;
    *nprod = np;
    *firstuse = !e || !e->handed;
    // Set after *firstuse has been read: the first call for an expression reports 1, later ones 0.
    if (e)
        e->handed = 1;
    if (vars) {
        qc->handed = list;
        *vars = list;
    }
    return n;
}

static void vlquad_free(TRNMcontext *, void *libctx)
{
    drop_handed((vlquad_ctx *)libctx);
}

static void *next_nonzero(qterm *n)
{
    while (n && n->coef == 0)
        n = n->next;
    return n;
}

// A null cursor starts the walk: it yields the constant in *coef and returns the first term's
// cursor. Each later call yields the term at the cursor and returns the following one, so the last
// term arrives together with a null result. Cursors are node addresses, so the expression must not
// change during a walk.
static void *vlquad_nextterm(TRNMcontext *ctx, void *libctx, void *expr, void *cursor,
                             void **v1, void **v2, double *coef)
{
    qexp *e = (qexp *)expr;
    if (!cursor) {
        *v1 = *v2 = nullptr;
        *coef = 0;
        if (!e || !e->head)
            return nullptr;
        qexp_normalise(ctx, (vlquad_ctx *)libctx, e);
        qterm *first = e->head;
        // In a normalised run the constant can only be the head, because its key (null, null)
        // sorts before all others.
        if (!first->v1 && !first->v2) {
            *coef = first->coef;
            return next_nonzero(first->next);
        }
        return next_nonzero(first);
    }
    qterm *n = (qterm *)cursor;
    *v1 = n->v1;
    *v2 = n->v2;
    *coef = n->coef;
    return next_nonzero(n->next);
}

static double vlquad_eval(TRNMcontext *ctx, void *libctx, void *expr)
{
    return qexp_value(ctx, (vlquad_ctx *)libctx, (qexp *)expr);
}

// The entries are untyped and found by position, so their order is part of the interface.
static void *srvtab[] = {(void *)vlquad_getterms, (void *)vlquad_free, (void *)vlquad_nextterm,
                         (void *)vlquad_eval};

/* ---- Services ------------------------------------------------------------------------ */

static void *vlquad_reset(TRNMcontext *ctx, void *libctx, int)
{
    // Without a context the service makes one; the zeroed memory means no free cells, no blocks
    // and no array handed out.
    if (!libctx) {
        vlquad_ctx *qc = (vlquad_ctx *)calloc(1, sizeof(vlquad_ctx));
        if (!qc)
            vlquad_msg(ctx, QMSG_NOMEM);
        return qc;
    }
    vlquad_ctx *qc = (vlquad_ctx *)libctx;
    // The array and the blocks are reached through the context, so they go before it.
    drop_handed(qc);
    vlquad_freeblocks(qc);
    free(qc);
    return nullptr;
}

static int vlquad_chkver(int version)
{
    // Zero accepts: 1002005 lies in the range and passes, 1003000 gives 1.
    return version < 1002000 || version > VLQUAD_VERSION ? 1 : 0;
}

static void vlquad_unload(void)
{
    TNLSclosemsgdom(vlquad_dom);
    vlquad_dom = nullptr;
}

static int vlquad_setmatif(TRNMmatrixgetter getter, void *user)
{
    // Without a getter vlquad_mx keeps its value, null at first, which the export code checks
    // before using it.
    return getter ? getter(user, 0, 0, (void **)&vlquad_mx) : 0;
}

static int vlquad_setrestr(int)
{
    return 0;
}

static void vlquad_minver(int kind, int, int *version)
{
    // The requirement is only ever raised: 1001000 becomes 1002000, while 1002005 stays.
    if (kind == 0 && *version < 1002000)
        *version = 1002000;
}

static TRNMdsotyp types[] = {
    {"qexp", 1, TRNM_DTYP_RFCNT, qexp_create, qexp_delete, nullptr, nullptr, qexp_copy, nullptr},
};

static TRNMdsoserv services[] = {
    {TRNM_SRV_RESET, (void *)vlquad_reset},
    {TRNM_SRV_VERCHECK, (void *)vlquad_chkver},
    {TRNM_SRV_ONUNLOAD, (void *)vlquad_unload},
    {TRNM_SRV_MODTABLE, (void *)srvtab},
    {TRNM_SRV_MATRIXIF, (void *)vlquad_setmatif},
    {TRNM_SRV_RESTRICT, (void *)vlquad_setrestr},
    {TRNM_SRV_MINVERSION, (void *)vlquad_minver},
};

// The function count and table are defined in another source file, so vlquad_init fills them in
// before handing out the address.
static TRNMdsointer interf = {
    0, nullptr, 0, nullptr, 1, types, (int32_t)(sizeof services / sizeof services[0]), services,
};

DSO_INIT vlquad_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **desc)
{
    // Stored before anything else, since the module reaches the runtime through this pointer.
    vlquad_ni = nifct;
    interf.nbfct = vlquad_nbfcts;
    interf.fcts = vlquad_fcts;
    *interver = VLQUAD_NIVERSION;
    *libver = VLQUAD_VERSION;
    *desc = &interf;
    vlquad_dom = TNLSopenmsgdom("vlquad", nifct && nifct->TRNMgetlocaledir
                                              ? nifct->TRNMgetlocaledir() : nullptr);
    return 0;
}
