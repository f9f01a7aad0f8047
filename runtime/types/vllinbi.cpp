/*
 * The built-ins that build linear expressions (4 to 13): constant terms,
 * terms c*x, their products, negations and sums, and the sums, products and
 * negations of whole expressions. Operands lie on the run's evaluation
 * stack, the first operand on top; each built-in consumes its operands
 * (terms and expressions are values with single ownership) and leaves its
 * result in their place.
 */
#include <string.h>

#include "vllinexp.h"
#include "vlopcodes.h"
#include "vlrefcheck.h"

static inline void put_ptr(vlcell *c, void *p)
{
    memset(c, 0, sizeof *c);
    c->p = p;
}

/* 4: real r -> constant term r (null for 0). */
int sclinconst(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    double r = t->r;
    put_ptr(t, r == 0 ? nullptr : term_new(ctx, nullptr, r));
    return 0;
}

/* 5: variable v (top), real c -> term c*v. */
int sclinterm(TRNMcontext *ctx)
{
    vlmpvar *v = vlrefmpvar(ctx, ctx->top->p);
    double c = ctx->top[-1].r;
    ctx->top--;
    put_ptr(ctx->top, !v || c == 0 ? nullptr : term_new(ctx, v, c));
    return 0;
}

/* 6: term t (top), real c -> t*c. */
int scmultterm(TRNMcontext *ctx)
{
    vlterm *t = vlrefterm(ctx, ctx->top->p);
    double c = ctx->top[-1].r;
    ctx->top--;
    if (t) {
        t->coef *= c;
        if (t->coef == 0) { /* a factor 0, or underflow */
            term_free(ctx, t);
            t = nullptr;
        }
    }
    put_ptr(ctx->top, t);
    return 0;
}

/* 7: term t (top), expression e -> e + t. */
int scaddtermlin(TRNMcontext *ctx)
{
    vlterm *t = vlrefterm(ctx, ctx->top->p);
    vllinexp *e = vlreflinexp(ctx, ctx->top[-1].p);
    ctx->top--;
    put_ptr(ctx->top, linexp_addterm(ctx, e, t));
    return 0;
}

/* 8: term t -> -t, in place. */
int scnegterm(TRNMcontext *ctx)
{
    vlterm *t = vlrefterm(ctx, ctx->top->p);
    if (t)
        t->coef = -t->coef;
    return 0;
}

/* 9: term t -> one-term expression. */
int scterm2lin(TRNMcontext *ctx)
{
    vlterm *t = vlrefterm(ctx, ctx->top->p);
    put_ptr(ctx->top, linexp_fromterm(ctx, t));
    return 0;
}

/* 10: term a (top), term b -> a + b as an expression. */
int scaddterms(TRNMcontext *ctx)
{
    vlterm *a = vlrefterm(ctx, ctx->top->p);
    vlterm *b = vlrefterm(ctx, ctx->top[-1].p);
    ctx->top--;
    if (a == b) /* one term twice (a crafted model's copy of the cell) */
        b = nullptr;
    put_ptr(ctx->top, linexp_addterm(ctx, linexp_fromterm(ctx, b), a));
    return 0;
}

/* 11: expression e (top), real c -> e*c, in place. */
int scmultlin(TRNMcontext *ctx)
{
    vllinexp *e = vlreflinexp(ctx, ctx->top->p);
    double c = ctx->top[-1].r;
    ctx->top--;
    put_ptr(ctx->top, linexp_scale(ctx, e, c));
    return 0;
}

/* 12: expression b (top), expression a -> a + b in a's cell. */
int scaddlin(TRNMcontext *ctx)
{
    vllinexp *b = vlreflinexp(ctx, ctx->top->p);
    vllinexp *a = vlreflinexp(ctx, ctx->top[-1].p);
    ctx->top--;
    if (a == b) /* one expression twice (a crafted model's copy of the cell) */
        b = nullptr;
    put_ptr(ctx->top, linexp_add(ctx, a, b));
    return 0;
}

/* 13: expression e -> -e, in place. */
int scneglin(TRNMcontext *ctx)
{
    vllinexp *e = vlreflinexp(ctx, ctx->top->p);
    if (e)
        for (vlterm *t = e->first; t; t = t->next)
            t->coef = -t->coef;
    return 0;
}
