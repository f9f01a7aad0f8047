/*
 * Decision variables and linear constraints as values: creation, reference
 * counts and release, the serial numbers of variables with their free list,
 * and the rules that every change of a constraint follows (unary checks,
 * attachment to the current problem, marking the constraint's own problem
 * as changed). The built-ins on top of them are in vlctrbi.cpp; the value
 * code of sets, lists, arrays and records reaches them through the
 * per-kind operations installed here.
 */
#include "vllinexp.h"
#include "vlmatrix.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vltypes.h"

/* ---- The model's state ------------------------------------------------------------ */

vlmpstate *vlmp_state(TRNMmodel *m)
{
    if (!m->varstate)
        m->varstate = vlallocmem(vlmpmem(m), sizeof(vlmpstate), 1);
    return (vlmpstate *)m->varstate;
}

/* ---- Variables ------------------------------------------------------------------------ */

vlmpvar *newvar(TRNMcontext *ctx)
{
    vlmpstate *st = vlmp_state(ctx->model);
    vlmpvar *v;
    if (st->freelist) {
        vlfreevar *f = st->freelist;
        st->freelist = f->next;
        st->nfree--;
        int32_t serial = f->serial;
        v = (vlmpvar *)f;
        v->serial = serial;
        vlobj_setkind(v, VLK_MPVAR);
    } else {
        v = (vlmpvar *)vlobj_new(vlmpmem(ctx->model), sizeof(vlmpvar), VLK_MPVAR, 0);
        v->serial = st->serialcount++;
    }
    v->col = -1;
    v->refcnt = 1;
    return v;
}

void varaddref(TRNMcontext *, vlmpvar *v)
{
    if (v)
        v->refcnt++;
}

void vardelref(TRNMcontext *ctx, vlmpvar *v)
{
    if (!v || --v->refcnt > 0)
        return;
    vlmpstate *st = vlmp_state(ctx->model);
    /* No problem's column map, active or not, keeps a freed record. */
    mat_forgetvar(ctx, v);
    if (v->serial + 1 == st->serialcount) {
        st->serialcount--;
        vlobj_free(vlmpmem(ctx->model), v, sizeof(vlmpvar));
        return;
    }
    int32_t serial = v->serial;
    vlobj_setkind(v, 0); /* no variable while on the free list */
    vlfreevar *f = (vlfreevar *)v;
    f->serial = serial;
    f->next = st->freelist;
    st->freelist = f;
    st->nfree++;
}

/* ---- Constraint records ------------------------------------------------------------------ */

vllinctr *ctr_alloc(TRNMcontext *ctx, uint32_t type, vllinexp *e, int32_t refcnt)
{
    vllinctr *c = (vllinctr *)vlobj_new(vlmpmem(ctx->model), sizeof(vllinctr), VLK_LINCTR, 0);
    c->type = type;
    c->row = -1;
    c->refcnt = refcnt;
    c->exp = linexp_own(e);
    c->next = nullptr;
    return c;
}

void ctr_recycle(TRNMcontext *ctx, vllinctr *c)
{
    linexp_free(ctx, c->exp);
    vlobj_free(vlmpmem(ctx->model), c, sizeof(vllinctr));
}

vllinctr *newctr(TRNMcontext *ctx)
{
    return ctr_alloc(ctx, CT_EMPTY, nullptr, 1);
}

int ctr_isreal(const vllinctr *c)
{
    return CT_CODE(c->type) != 0 && !(c->type & (CT_PENDING | CT_HIDDEN)) &&
           (c->type & CT_FORMMASK) != CT_CONSTFORM;
}

int ctraddref(TRNMcontext *, vllinctr *c)
{
    if (!c)
        return 0;
    c->refcnt++;
    c->type &= ~CT_ANON;
    /* Stored as a value, a single-variable row stays a row. */
    if (CT_CODE(c->type) <= CTR_EQ)
        c->type &= ~CT_UNARY;
    return (int)CT_CODE(c->type);
}

void ctrnormalize(TRNMcontext *ctx, vllinctr *c)
{
    if (!c)
        return;
    linexp_normalize(ctx, c->exp);
    c->type |= CT_NORM;
}

/* Unlinks and recycles the pending records at the head of a list (those
 * that lost their contents while attached). */
static void drop_pending_head(TRNMcontext *ctx, vlmpproblem *pb)
{
    while (pb && pb->ctrs && (pb->ctrs->type & CT_PENDING) && pb->ctrs->refcnt <= 0) {
        vllinctr *c = pb->ctrs;
        pb->ctrs = c->next;
        ctr_recycle(ctx, c);
    }
}

void ctrdelref(TRNMcontext *ctx, vllinctr *c)
{
    if (!c || --c->refcnt > 0)
        return;
    c->refcnt = 0;
    if (ctr_isreal(c))
        return; /* owned by its problem */
    if (c->type & CT_PENDING) {
        ctr_recycle(ctx, c);
        return;
    }
    linexp_free(ctx, c->exp);
    c->exp = nullptr;
    c->type = CT_EMPTY;
    drop_pending_head(ctx, vlcurprob(ctx));
}

/* Its last holder lets the constraint go on purpose (an array entry
 * deleted): a real constraint leaves its problem, so that the release
 * that follows frees it instead of leaving it owned by the problem. */
void ctr_leave(TRNMcontext *ctx, vllinctr *c)
{
    if (!c || c->refcnt != 1 || !ctr_isreal(c))
        return;
    vlmpproblem *pb = vlmp_problem(ctx->model, c->type & CT_PBMASK);
    if (pb)
        pb->status |= PB_CHANGED;
    c->type &= ~CT_CODEMASK;
}

/* ---- Rules of change ------------------------------------------------------------------------ */

int ctr_unarycheck(TRNMcontext *ctx, vllinctr *c, int bound)
{
    uint32_t code = CT_CODE(c->type);
    if (code >= CTR_CONT) {
        if (linexp_isunary(ctx, c->exp)) {
            c->type |= CT_UNARY | CT_NORM;
        } else if (linexp_isconst(c->exp)) {
            c->type |= CT_CONSTFORM | CT_NORM;
        } else {
            c->type |= CT_NORM;
            vlerror(ctx, VLE_UNARY_CTR);
            return VLST_ERROR;
        }
    } else if (bound && code != CTR_FREE && code <= CTR_EQ) {
        if (linexp_isunary(ctx, c->exp))
            c->type |= CT_UNARY | CT_NORM;
    }
    return 0;
}

static void record_location(TRNMcontext *ctx, vllinctr *c)
{
    TRNMmodel *m = ctx->model;
    if (!(ctx->flags & VLCTX_RECLOC) || ctx->lndx <= 0)
        return;
    if (!m->namemap)
        m->namemap = vlhmnewctx(ctx, 0);
    if (m->namemap)
        vlhmset(m->namemap, vlrefenc(c), (uintptr_t)ctx->lndx, VLHM_INSERT);
}

int ctr_attach(TRNMcontext *ctx, vllinctr *c, vlmpproblem *pb)
{
    if (!pb) {
        vlerror(ctx, VLE_GENERAL, "linctr", "no pb!");
        return VLST_ERROR;
    }
    c->type = (c->type & ~(CT_PENDING | CT_PBMASK)) | ((uint32_t)pb->number & CT_PBMASK);
    c->next = pb->ctrs;
    pb->ctrs = c;
    if (!(c->type & CT_HIDDEN))
        pb->status |= PB_CHANGED;
    record_location(ctx, c);
    return 0;
}

int ctr_changed(TRNMcontext *ctx, vllinctr *c)
{
    if (!(c->type & CT_PENDING)) {
        vlmpproblem *pb = vlmp_problem(ctx->model, c->type & CT_PBMASK);
        if (pb && !(c->type & CT_HIDDEN))
            pb->status |= PB_CHANGED;
        return 0;
    }
    if (CT_CODE(c->type) != 0)
        return ctr_attach(ctx, c, vlcurprob(ctx));
    vlmpproblem *cur = vlcurprob(ctx);
    if (cur && cur->objective == c)
        cur->status |= PB_OBJCHANGED;
    return 0;
}

void ctr_sethidden(TRNMcontext *ctx, vllinctr *c, int flag)
{
    uint32_t old = c->type;
    if (flag)
        c->type |= CT_HIDDEN;
    else
        c->type &= ~CT_HIDDEN;
    if (c->type == old || CT_CODE(c->type) == 0)
        return;
    if (!(c->type & CT_PENDING)) {
        vlmpproblem *pb = vlmp_problem(ctx->model, c->type & CT_PBMASK);
        if (pb)
            pb->status |= PB_CHANGED;
    }
}

void ctrassign(TRNMcontext *ctx, vllinctr *dst, const vllinctr *src)
{
    linexp_free(ctx, dst->exp);
    if (!src) {
        dst->exp = nullptr;
        dst->type &= ~(CT_COPYBITS);
        return;
    }
    dst->exp = linexp_own(linexp_copy(ctx, src->exp));
    dst->type = (dst->type & ~CT_COPYBITS) | (src->type & CT_COPYBITS);
}

void ctrassign_last(TRNMcontext *ctx, vllinctr *dst, vllinctr *src)
{
    if (!src || src->refcnt != 1 || ctr_isreal(src)) {
        ctrassign(ctx, dst, src);
        return;
    }
    /* ctrdelref would free the expression right after the copy */
    linexp_free(ctx, dst->exp);
    dst->exp = src->exp;
    src->exp = nullptr;
    dst->type = (dst->type & ~CT_COPYBITS) | (src->type & CT_COPYBITS);
}

/* ---- Operations by type word -------------------------------------------------------------- */

static void kind_varaddref(TRNMcontext *ctx, uint32_t, void *obj) { varaddref(ctx, (vlmpvar *)obj); }
static void kind_vardelref(TRNMcontext *ctx, uint32_t, void *obj)
{
    if (ctx && ctx->model)
        vardelref(ctx, (vlmpvar *)obj);
}
static void *kind_newvar(TRNMcontext *ctx, uint32_t) { return ctx && ctx->model ? newvar(ctx) : nullptr; }
static void kind_ctraddref(TRNMcontext *ctx, uint32_t, void *obj) { ctraddref(ctx, (vllinctr *)obj); }
static void kind_ctrdelref(TRNMcontext *ctx, uint32_t, void *obj)
{
    if (ctx && ctx->model)
        ctrdelref(ctx, (vllinctr *)obj);
}
static void *kind_newctr(TRNMcontext *ctx, uint32_t) { return ctx && ctx->model ? newctr(ctx) : nullptr; }

static const vlobjkindops k_varops = {kind_varaddref, kind_vardelref, kind_newvar};
static const vlobjkindops k_ctrops = {kind_ctraddref, kind_ctrdelref, kind_newctr};

void vlvarctr_install(void)
{
    vlsetobjkindops(VLOK_MPVAR, &k_varops);
    vlsetobjkindops(VLOK_LINCTR, &k_ctrops);
}

__attribute__((constructor)) static void install_varctr(void)
{
    vlvarctr_install();
}
