/*
 * The built-ins of decision variables and linear constraints (52-74, 165)
 * and the native-interface entries through which modules read constraints
 * (type word, term walk) and hide them. Operands lie on the evaluation
 * stack, the first operand on top; a slot operand is the address of the
 * model's 4-byte word that holds the object.
 */
#include <string.h>

#include "vllinexp.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlrefcheck.h"
#include "vltypes.h"

static inline void put_ptr(vlcell *c, void *p)
{
    memset(c, 0, sizeof *c);
    c->p = p;
}
static inline void put_int(vlcell *c, int32_t v)
{
    memset(c, 0, sizeof *c);
    c->i = v;
}
static inline void put_real(vlcell *c, double v) { c->r = v; }

static int null_ctl(TRNMcontext *ctx)
{
    vlerror(ctx, VLE_UNINITIALIZED, "ctl");
    return VLST_ERROR;
}

/* ---- Variables -------------------------------------------------------------------- */

/* 52: slot -> a new variable in an empty slot. */
int sccreatevar(TRNMcontext *ctx)
{
    void *slot = vlrefcell(ctx, ctx->top->p); /* a 4-byte reference slot */
    ctx->top--;
    if (!slot) {
        vlerror(ctx, VLE_UNINITIALIZED, "lpvar");
        return VLST_ERROR;
    }
    if (!vlrefget(slot))
        vlrefput(slot, newvar(ctx));
    return 0;
}

/* 71: variable -> one reference released. */
int scdelvar(TRNMcontext *ctx)
{
    vlmpvar *v = vlrefmpvar(ctx, ctx->top->p);
    ctx->top--;
    vardelref(ctx, v);
    return 0;
}

/* ---- Creation and release of constraints --------------------------------------------- */

/* 53: slot -> an empty constraint. */
int scsetnewctl(TRNMcontext *ctx)
{
    void *slot = vlrefcell(ctx, ctx->top->p); /* a 4-byte reference slot */
    ctx->top--;
    if (!slot)
        return null_ctl(ctx);
    if (vlrefget(slot)) {
        vlerror(ctx, VLE_GENERAL, "scsetnewctl", "Double constraint initialisation");
        return VLST_ERROR;
    }
    vlrefput(slot, newctr(ctx));
    return 0;
}

/* 54: constraint -> one reference released. */
int scdelctr(TRNMcontext *ctx)
{
    vllinctr *c = vlreflinctr(ctx, ctx->top->p);
    ctx->top--;
    ctrdelref(ctx, c);
    return 0;
}

/* A constant-only constraint that can never hold. */
static int const_infeasible(uint32_t code, double k)
{
    return code == CTR_EQ || (code == CTR_LEQ && k > 0) || (code == CTR_GEQ && k < 0);
}

/* 55: type word (top), expression -> anonymous constraint attached now. */
int scnewctr(TRNMcontext *ctx)
{
    uint32_t type = ctx->top->u;
    vllinexp *e = vlreflinexp(ctx, ctx->top[-1].p);
    ctx->top -= 2;
    if (!e)
        return 0;
    if (linexp_isconst(e)) {
        double k = linexp_const(e);
        linexp_free(ctx, e);
        if (const_infeasible(CT_CODE(type), k)) {
            vlerror(ctx, VLE_INFEASIBLE_CTR);
            return VLST_ERROR;
        }
        return 0;
    }
    vlmpproblem *pb = vlcurprob(ctx);
    if (!pb) {
        linexp_free(ctx, e);
        vlerror(ctx, VLE_GENERAL, "scnewctr", "no pb!");
        return VLST_ERROR;
    }
    uint32_t bits = type & ~(CT_PBMASK | CT_PENDING | CT_FORMMASK | CT_NORM | CT_ANON);
    vllinctr *c = ctr_alloc(ctx, bits | CT_PENDING, e, 0);
    int st = ctr_unarycheck(ctx, c, 1);
    if (st) {
        ctr_recycle(ctx, c);
        return st;
    }
    return ctr_attach(ctx, c, pb);
}

/* 56: type word (top), expression -> a pending constraint value. */
int scmakectr(TRNMcontext *ctx)
{
    uint32_t type = ctx->top->u;
    vllinexp *e = vlreflinexp(ctx, ctx->top[-1].p);
    ctx->top--;
    uint32_t bits = (type & ~(CT_PBMASK | CT_FORMMASK)) | CT_PENDING | CT_ANON | CT_NORM;
    vllinctr *c = ctr_alloc(ctx, bits, e, 1);
    linexp_normalize(ctx, e);
    put_ptr(ctx->top, c);
    if (CT_CODE(type) == 0)
        return 0;
    return ctr_unarycheck(ctx, c, 1);
}

/* 57: slot (top), type word, expression -> the constraint of the slot set. */
int scsetctr(TRNMcontext *ctx)
{
    void *slot = vlrefcell(ctx, ctx->top->p); /* a 4-byte reference slot */
    uint32_t type = ctx->top[-1].u;
    vllinexp *e = vlreflinexp(ctx, ctx->top[-2].p);
    ctx->top -= 3;
    vllinctr *c = slot ? vlreflinctr(ctx, vlrefget(slot)) : nullptr;
    if (!c) {
        linexp_free(ctx, e);
        return null_ctl(ctx);
    }
    linexp_free(ctx, c->exp);
    c->exp = linexp_own(e);
    const uint32_t keep = CT_PENDING | CT_PBMASK;
    c->type = (c->type & keep) | (type & ~keep);
    int st = ctr_unarycheck(ctx, c, 0);
    if (st)
        return st;
    return ctr_changed(ctx, c);
}

/* 72: slot (top), other constraint -> copy of the other; the other's
 * reference is consumed. */
int scassignctr(TRNMcontext *ctx)
{
    void *slot = vlrefcell(ctx, ctx->top->p); /* a 4-byte reference slot */
    vllinctr *src = vlreflinctr(ctx, ctx->top[-1].p);
    ctx->top -= 2;
    vllinctr *c = slot ? vlreflinctr(ctx, vlrefget(slot)) : nullptr;
    if (!c) {
        ctrdelref(ctx, src);
        return null_ctl(ctx);
    }
    if (src != c)
        ctrassign_last(ctx, c, src);
    ctrdelref(ctx, src);
    return ctr_changed(ctx, c);
}

/* 58: slot (top), expression -> expression added. */
int scaddctr(TRNMcontext *ctx)
{
    void *slot = vlrefcell(ctx, ctx->top->p); /* a 4-byte reference slot */
    vllinexp *e = vlreflinexp(ctx, ctx->top[-1].p);
    ctx->top -= 2;
    vllinctr *c = slot ? vlreflinctr(ctx, vlrefget(slot)) : nullptr;
    if (!c) {
        linexp_free(ctx, e);
        return null_ctl(ctx);
    }
    c->exp = linexp_own(linexp_add(ctx, c->exp, e));
    c->type &= ~(CT_NORM | CT_FORMMASK);
    int st = ctr_unarycheck(ctx, c, 0);
    if (st)
        return st;
    return ctr_changed(ctx, c);
}

/* 73: constraint -> a pending one attached to the current problem; the
 * operand's reference is consumed. */
int scpostctr(TRNMcontext *ctx)
{
    vllinctr *c = vlreflinctr(ctx, ctx->top->p);
    ctx->top--;
    if (!c)
        return 0;
    int st = 0;
    if ((c->type & CT_PENDING) && CT_CODE(c->type) != 0 && c->exp)
        st = ctr_attach(ctx, c, vlcurprob(ctx));
    ctrdelref(ctx, c);
    return st;
}

/* ---- Reading constraints ------------------------------------------------------------------ */

/* 59: constraint -> a copy of its expression. */
int scgetctrexp(TRNMcontext *ctx)
{
    vllinctr *c = vlreflinctr(ctx, ctx->top->p);
    put_ptr(ctx->top, c ? linexp_copy(ctx, c->exp) : nullptr);
    return 0;
}

/* 74: constraint -> its expression; one reference released. */
int scctr2lin(TRNMcontext *ctx)
{
    vllinctr *c = vlreflinctr(ctx, ctx->top->p);
    vllinexp *e = nullptr;
    if (c) {
        int attached_real = !(c->type & CT_PENDING) && ctr_isreal(c);
        if (c->refcnt == 1 && !attached_real) {
            e = linexp_release(c->exp);
            c->exp = nullptr;
        } else {
            e = linexp_copy(ctx, c->exp);
        }
        ctrdelref(ctx, c);
    }
    put_ptr(ctx->top, e);
    return 0;
}

/* 60: constraint -> hidden? */
int scishidden(TRNMcontext *ctx)
{
    vllinctr *c = vlreflinctr(ctx, ctx->top->p);
    put_int(ctx->top, c && (c->type & CT_HIDDEN) ? 1 : 0);
    return 0;
}

/* 61: constraint (top), boolean. */
int scsethidden(TRNMcontext *ctx)
{
    vllinctr *c = vlreflinctr(ctx, ctx->top->p);
    int flag = ctx->top[-1].i;
    ctx->top -= 2;
    if (c)
        ctr_sethidden(ctx, c, flag);
    return 0;
}

/* 62: constraint -> type code. */
int scgetctrtype(TRNMcontext *ctx)
{
    vllinctr *c = vlreflinctr(ctx, ctx->top->p);
    put_int(ctx->top, c ? (int32_t)CT_CODE(c->type) : 0);
    return 0;
}

/* 63: constraint (top), code. */
int scsetctrtype(TRNMcontext *ctx)
{
    vllinctr *c = vlreflinctr(ctx, ctx->top->p);
    int32_t code = ctx->top[-1].i;
    ctx->top -= 2;
    if (code < 0 || code > CTR_SEMI || code == CTR_RANGE) {
        vlerror(ctx, VLE_WRONG_TYPE, "constraint");
        return VLST_ERROR;
    }
    if (!c)
        return null_ctl(ctx);
    if ((int32_t)CT_CODE(c->type) == code)
        return 0;
    c->type = (c->type & ~(CT_CODEMASK | CT_FORM1)) | ((uint32_t)code << 16);
    /* A bound form stays a bound only on a single-variable expression. */
    if ((c->type & CT_UNARY) && !linexp_isunary(ctx, c->exp))
        c->type &= ~CT_UNARY;
    int st = ctr_unarycheck(ctx, c, 0);
    if (st)
        return st;
    return ctr_changed(ctx, c);
}

/* 64: constraint (top), variable -> coefficient. */
int scgetcoeff(TRNMcontext *ctx)
{
    vllinctr *c = vlreflinctr(ctx, ctx->top->p);
    vlmpvar *v = vlrefmpvar(ctx, ctx->top[-1].p);
    ctx->top--;
    put_real(ctx->top, c && v ? linexp_getcoef(ctx, c->exp, v) : 0.0);
    return 0;
}

/* 65: constraint -> constant term. */
int scgetctrconst(TRNMcontext *ctx)
{
    vllinctr *c = vlreflinctr(ctx, ctx->top->p);
    put_real(ctx->top, c ? linexp_const(c->exp) : 0.0);
    return 0;
}

/* ---- Changing coefficients ------------------------------------------------------------------ */

/* 66: constraint (top), variable, real. */
int scsetcoeff(TRNMcontext *ctx)
{
    vllinctr *c = vlreflinctr(ctx, ctx->top->p);
    vlmpvar *v = vlrefmpvar(ctx, ctx->top[-1].p);
    double x = ctx->top[-2].r;
    ctx->top -= 3;
    if (!c)
        return null_ctl(ctx);
    if (!v || !linexp_setcoef(ctx, &c->exp, v, x))
        return 0;
    c->type &= ~(CT_NORM | CT_FORMMASK);
    int st = ctr_unarycheck(ctx, c, 0);
    if (st)
        return st;
    return ctr_changed(ctx, c);
}

/* 67: constraint (top), real: the constant term. */
int scsetctrconst(TRNMcontext *ctx)
{
    vllinctr *c = vlreflinctr(ctx, ctx->top->p);
    double x = ctx->top[-1].r;
    ctx->top -= 2;
    if (!c)
        return null_ctl(ctx);
    if (!linexp_setcoef(ctx, &c->exp, nullptr, x))
        return 0;
    vlmpproblem *cur = vlcurprob(ctx);
    if (((c->type & CT_HIDDEN) || CT_CODE(c->type) == 0) && cur && cur->objective == c) {
        cur->status |= PB_OBJCHANGED;
        return 0;
    }
    return ctr_changed(ctx, c);
}

/* ---- Variables of a constraint ------------------------------------------------------------------ */

/* 68: constraint (top), set of variables -> the set holds the expression's
 * variables. */
int getvars(TRNMcontext *ctx)
{
    if (ctx->top >= ctx->limit)
        return VLST_NOROOM;
    vllinctr *c = vlreflinctr(ctx, ctx->top->p);
    vlset *s = vlrefset(ctx, ctx->top[-1].p);
    ctx->top -= 2;
    if (!s) {
        vlerror(ctx, VLE_UNINITIALIZED, "set");
        return VLST_ERROR;
    }
    if (VLTY_CODE(s->type) != VLTY_MPVAR || !set_isgeneral(s)) {
        vlerror(ctx, VLE_WRONG_TYPE, "getvars");
        return VLST_ERROR;
    }
    if (!set_ismodif(s) || set_isfixed(s)) {
        vlerror(ctx, VLE_FIXED_SET);
        return VLST_ERROR;
    }
    set_clear(ctx, s);
    if (!c || !c->exp)
        return 0;
    linexp_normalize(ctx, c->exp);
    for (vlterm *t = c->exp->first; t; t = t->next)
        if (t->var)
            set_lookup_key(ctx, s, t->var, 0);
    return 0;
}

/* 69: constraint -> number of variable terms. */
int scgetnbterms(TRNMcontext *ctx)
{
    vllinctr *c = vlreflinctr(ctx, ctx->top->p);
    put_int(ctx->top, c ? linexp_nbterms(c->exp) : 0);
    return 0;
}

/* ---- Special ordered sets ------------------------------------------------------------------------- */

#define SOS_DEFWEIGHT 1e-250

/* The SOS expression of a set of variables, weighted by ref's coefficients. */
static vllinexp *sos_expression(TRNMcontext *ctx, vlset *s, vllinctr *ref)
{
    vllinexp *e = nullptr;
    for (uint32_t p = 1; p <= s->count; p++) {
        vlmpvar *v = nullptr;
        vlgetelsetval(ctx, s, (int)p, &v);
        if (!v)
            continue;
        double w = ref ? linexp_getcoef(ctx, ref->exp, v) : 0;
        if (w == 0)
            w = SOS_DEFWEIGHT;
        e = linexp_addterm(ctx, e, term_new(ctx, v, w));
    }
    return e;
}

/* 70: flags (top), [target slot], set of variables, reference or null. */
int scmakesos(TRNMcontext *ctx)
{
    int flags = ctx->top->i;
    int assign = (flags & 2) != 0;
    void *slot = assign ? vlrefcell(ctx, ctx->top[-1].p) : nullptr;
    vlcell *rest = ctx->top - (assign ? 2 : 1);
    vlset *s = vlrefset(ctx, rest->p);
    vllinctr *ref = vlreflinctr(ctx, rest[-1].p);
    ctx->top = rest - 2;
    if (!s) {
        vlerror(ctx, VLE_UNINITIALIZED, "set");
        return VLST_ERROR;
    }
    if (VLTY_CODE(s->type) != VLTY_MPVAR) {
        vlerror(ctx, VLE_WRONG_TYPE, "makesos");
        return VLST_ERROR;
    }
    uint32_t type = (uint32_t)((flags & 1) ? CTR_SOS2 : CTR_SOS1) << 16;
    vllinexp *e = sos_expression(ctx, s, ref);
    /* Hand over to the bodies of 57 and 55 on the stack. */
    put_ptr(++ctx->top, e);
    put_int(++ctx->top, (int32_t)type);
    if (!assign)
        return scnewctr(ctx);
    put_ptr(++ctx->top, slot);
    return scsetctr(ctx);
}

/* 165: constraint (top), location. */
int scsetctrloc(TRNMcontext *ctx)
{
    vllinctr *c = vlreflinctr(ctx, ctx->top->p);
    uint32_t loc = ctx->top[-1].u; /* a line index or a text's 4-byte reference */
    ctx->top -= 2;
    TRNMmodel *m = ctx->model;
    if (!c)
        return 0;
    if (loc == 0) {
        if (m->namemap)
            vlhmset(m->namemap, vlrefenc(c), 0, VLHM_REMOVE);
        return 0;
    }
    if (!m->namemap)
        m->namemap = vlhmnewctx(ctx, 0);
    if (m->namemap)
        vlhmset(m->namemap, vlrefenc(c), (uintptr_t)loc, VLHM_SET);
    return 0;
}

/* ---- Native interface --------------------------------------------------------------------------------- */

int vlgetctrtype(void *ctr)
{
    return ctr ? (int)((vllinctr *)ctr)->type : 0;
}

void *vlnextctrterm(TRNMcontext *ctx, void *ctr, void *cursor, void **var, double *coef)
{
    vllinctr *c = (vllinctr *)ctr;
    if (!c) {
        *var = nullptr;
        *coef = 0;
        return nullptr;
    }
    if (!cursor) {
        ctrnormalize(ctx, c);
        vlterm *t = c->exp ? c->exp->first : nullptr;
        *var = nullptr;
        *coef = t && !t->var ? t->coef : 0;
        if (t && !t->var)
            t = t->next;
        return t;
    }
    vlterm *t = (vlterm *)cursor;
    *var = t->var;
    *coef = t->coef;
    return t->next;
}

int vlsethidden(TRNMcontext *ctx, void *ctr, int flag)
{
    if (ctr)
        ctr_sethidden(ctx, (vllinctr *)ctr, flag);
    return 0;
}
