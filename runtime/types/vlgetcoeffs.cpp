/*
 * Built-in 164: the coefficients of a constraint written into an array of
 * reals indexed by a set of decision variables. It lives apart from the
 * other constraint built-ins because it is the one that writes arrays:
 * entries are reached through the array's own access functions, and
 * existing entries of sparse arrays through its tree walk, so that missing
 * entries are only created where a coefficient is stored.
 */
#include "vlarray.h"
#include "vllinexp.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlrefcheck.h"

/* The index of a variable in a set of variables (its position), or 0. */
static int32_t var_index(TRNMcontext *ctx, vlset *s, vlmpvar *v, int add)
{
    vlsetnode *n = set_lookup_key(ctx, s, v, !add);
    return n ? n->pos : 0;
}

static int store(TRNMcontext *ctx, vlarray *a, int32_t i, double x)
{
    void *p = a->wref(ctx, a, &i);
    if (!p)
        return VLST_ERROR;
    *(double *)p = x;
    return 0;
}

static int zero_value(void *, const int32_t *, void *value)
{
    *(double *)value = 0;
    return 0;
}

/* Sets to 0 the entries of the variables of s found in the index set, or
 * every existing entry without s. */
static int clear_entries(TRNMcontext *ctx, vlarray *a, vlset *s)
{
    vlset *idx = arr_set(a, 0);
    int sparse = arr_istree(a);
    if (!s || s->count == 0) {
        if (sparse) {
            arr_walktree(a, zero_value, nullptr);
            return 0;
        }
        for (uint32_t p = 1; p <= idx->count; p++)
            if (store(ctx, a, (int32_t)p, 0))
                return VLST_ERROR;
        return 0;
    }
    for (uint32_t p = 1; p <= s->count; p++) {
        vlmpvar *v = nullptr;
        vlgetelsetval(ctx, s, (int)p, &v);
        int32_t i = v ? var_index(ctx, idx, v, 0) : 0;
        if (!i)
            continue;
        if (sparse) {
            double *d = (double *)arr_findentry(a, &i);
            if (d)
                *d = 0;
        } else if (store(ctx, a, i, 0)) {
            return VLST_ERROR;
        }
    }
    return 0;
}

/* 164: constraint (top), array, set of variables or null. */
int scgetcoeffs(TRNMcontext *ctx)
{
    vllinctr *c = vlreflinctr(ctx, ctx->top->p);
    vlarray *a = vlrefarray(ctx, ctx->top[-1].p);
    vlset *s = vlrefset(ctx, ctx->top[-2].p);
    ctx->top -= 3;
    if (!a) {
        vlerror(ctx, VLE_UNINITIALIZED, "array");
        return VLST_ERROR;
    }
    vlset *idx = a->ndim == 1 ? arr_set(a, 0) : nullptr;
    if (!idx || arr_code(a) != VLTY_REAL || VLTY_CODE(idx->type) != VLTY_MPVAR ||
        (s && VLTY_CODE(s->type) != VLTY_MPVAR)) {
        vlerror(ctx, VLE_WRONG_TYPE, "getcoeffs");
        return VLST_ERROR;
    }
    if (clear_entries(ctx, a, s))
        return VLST_ERROR;
    if (!c || !c->exp)
        return 0;
    linexp_normalize(ctx, c->exp);
    int all = !s;
    for (vlterm *t = c->exp->first; t; t = t->next) {
        if (!t->var || (!all && !set_lookup_key(ctx, s, t->var, 1)))
            continue;
        int32_t i = var_index(ctx, idx, t->var, 1);
        if (!i || store(ctx, a, i, t->coef))
            return VLST_ERROR;
    }
    return 0;
}
