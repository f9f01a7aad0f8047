/*
 * Built-ins of compiled loops over the existing entries of an array and
 * of existence tests: they move the model's integer loop variables (one
 * per dimension, passed by address) from one existing entry to the next,
 * skipping the tuples without an entry; the masked forms keep some
 * dimensions fixed (mask bit k set: dimension k is free and its cell is a
 * loop variable; clear: its cell is an index value). A seek that finds
 * nothing more leaves the end value in every loop variable.
 *
 * Results replace the consumed cells: 1 or 0, truth values for 116, 117
 * and 120, end flags for 118, 119, 121 and 122. Operand order: vlarray.h.
 */
#include "vlarray.h"
#include "vlarrstack.h"
#include "vlbiserv.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlrefcheck.h"

#define ARR_ENDVALUE 2147483646

static int32_t *loopvar(const vlcell *c) { return (int32_t *)c->p; }

/* The tuple held by the loop variables of cells first, first-1, ... */
static int read_vars(TRNMcontext *ctx, arrtuple *tu, const vlcell *first, int n)
{
    arrtuple_init(tu, n);
    for (int k = 0; k < n; k++) {
        int32_t *v = loopvar(&first[-k]);
        if (!v) {
            vlerror(ctx, VLE_NULL_REF, "loop variable");
            return VLST_ERROR;
        }
        tu->v[k] = *v;
    }
    return 0;
}

static void write_vars(const vlcell *first, const int32_t *t, int n)
{
    for (int k = 0; k < n; k++)
        *loopvar(&first[-k]) = t[k];
}

/* Pops the array and its n cells and pushes the result. */
static int finish(TRNMcontext *ctx, vlcell *t, int consumed, int result, int status)
{
    ctx->top = t - (consumed - 1);
    arr_putint(ctx->top, result);
    return status;
}

/* ---- 116-119 ---------------------------------------------------------------------- */

int scexistsidx(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    vlarray *a = vlrefarray(ctx, t->p);
    if (!a)
        return arr_noarray(ctx);
    if (!arr_hascells(ctx, t - 1, a->ndim))
        return vlbi_badoperands(ctx, "existsidx");
    arrtuple tu;
    arr_taketuple(&tu, t - 1, a->ndim);
    int r = arr_exists(a, tu.v);
    arrtuple_done(&tu);
    return finish(ctx, t, a->ndim + 1, r, 0);
}

int scfirstent(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    vlarray *a = vlrefarray(ctx, t->p);
    if (!a)
        return arr_noarray(ctx);
    int n = a->ndim;
    arrtuple tu, found;
    if (read_vars(ctx, &tu, t - 1, n)) {
        arrtuple_done(&tu);
        return VLST_ERROR;
    }
    arrtuple_init(&found, n);
    for (int k = 0; k < n; k++)
        found.v[k] = tu.v[k];
    found.v[n - 1]--;
    int r = 0;
    if (arr_nexttrue(a, found.v)) {
        for (int k = 0; k < n; k++)
            found.v[k] = ARR_ENDVALUE;
        write_vars(t - 1, found.v, n);
    } else if (TRNMcmpindices(n, found.v, tu.v) == 0) {
        r = 1;
    } else {
        found.v[n - 1]--;
        write_vars(t - 1, found.v, n);
    }
    arrtuple_done(&tu);
    arrtuple_done(&found);
    return finish(ctx, t, n + 1, r, 0);
}

int scnextent(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    vlarray *a = vlrefarray(ctx, t->p);
    if (!a)
        return arr_noarray(ctx);
    int n = a->ndim;
    arrtuple tu;
    int status = read_vars(ctx, &tu, t - 1, n);
    int r = 1;
    if (!status && TRNMgetfirstarrtruentry(a, tu.v) == 0) {
        write_vars(t - 1, tu.v, n);
        r = 0;
    }
    arrtuple_done(&tu);
    return status ? status : finish(ctx, t, n + 1, r, 0);
}

int scnextent2(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    vlarray *a = vlrefarray(ctx, t->p);
    if (!a)
        return arr_noarray(ctx);
    int n = a->ndim;
    arrtuple tu;
    int status = read_vars(ctx, &tu, t - 1, n);
    int r = 1;
    if (!status && arr_nexttrue(a, tu.v) == 0) {
        write_vars(t - 1, tu.v, n);
        r = 0;
    }
    arrtuple_done(&tu);
    return status ? status : finish(ctx, t, n + 1, r, 0);
}

/* ---- 120-122: masked forms ---------------------------------------------------------- */

typedef struct masked {
    vlarray *a;
    uint32_t mask; /* free dimensions, below the dimension count */
    int high;      /* the highest free dimension */
    vlcell *first; /* the cell of dimension 0 */
    arrtuple tu;
} masked;

static int is_free(const masked *m, int k) { return k < 32 && (m->mask >> k) & 1u; }

/* Reads mask and array and builds the tuple (fixed components from their
 * operands, free ones from their variables): 0, or 11 after a message. */
static int masked_open(TRNMcontext *ctx, masked *m, const char *name)
{
    vlcell *t = ctx->top;
    uint32_t mask = t->u;
    m->a = vlrefarray(ctx, t[-1].p);
    m->tu.v = nullptr;
    if (!mask) {
        vlerror(ctx, VLE_GENERAL, name, "no mask!?");
        return VLST_ERROR;
    }
    if (!m->a)
        return arr_noarray(ctx);
    int n = m->a->ndim;
    m->mask = n < 32 ? mask & ((1u << n) - 1u) : mask;
    if (!m->mask) {
        vlerror(ctx, VLE_GENERAL, name, "no mask!?");
        return VLST_ERROR;
    }
    m->high = 31 - __builtin_clz(m->mask);
    m->first = t - 2;
    arrtuple_init(&m->tu, n);
    for (int k = 0; k < n; k++) {
        const vlcell *c = &m->first[-k];
        if (!is_free(m, k)) {
            m->tu.v[k] = c->i;
        } else if (!loopvar(c)) {
            vlerror(ctx, VLE_NULL_REF, "loop variable");
            return VLST_ERROR;
        } else {
            m->tu.v[k] = *loopvar(c);
        }
    }
    return 0;
}

static void masked_store(const masked *m, const int32_t *t)
{
    for (int k = 0; k < m->a->ndim; k++)
        if (is_free(m, k))
            *loopvar(&m->first[-k]) = t[k];
}

static int masked_close(TRNMcontext *ctx, masked *m, int status, int result)
{
    vlcell *t = ctx->top;
    int n = m->a ? m->a->ndim : 0;
    if (m->tu.v)
        arrtuple_done(&m->tu);
    if (status)
        return status;
    return finish(ctx, t, n + 2, result, 0);
}

int exists2m(TRNMcontext *ctx)
{
    masked m;
    int status = masked_open(ctx, &m, "exists2m");
    if (status)
        return masked_close(ctx, &m, status, 0);
    int n = m.a->ndim, r = 0;
    arrtuple found;
    arrtuple_init(&found, n);
    for (int k = 0; k < n; k++)
        found.v[k] = m.tu.v[k];
    found.v[m.high]--;
    if (arr_nextmasked(m.a, found.v, (int)m.mask, nullptr)) {
        for (int k = 0; k < n; k++)
            found.v[k] = ARR_ENDVALUE;
        masked_store(&m, found.v);
    } else if (TRNMcmpindices(n, found.v, m.tu.v) == 0) {
        r = 1;
    } else {
        found.v[m.high]--;
        masked_store(&m, found.v);
    }
    arrtuple_done(&found);
    return masked_close(ctx, &m, 0, r);
}

int firstentm(TRNMcontext *ctx)
{
    masked m;
    int status = masked_open(ctx, &m, "firstentm");
    if (status)
        return masked_close(ctx, &m, status, 1);
    vlarray *a = m.a;
    if (a->nbelt <= 0 || arr_product(a) == 0)
        return masked_close(ctx, &m, 0, 1);
    for (int k = 0; k < a->ndim; k++) {
        const vlset *s = arr_set(a, k);
        if (is_free(&m, k))
            m.tu.v[k] = s->first;
        else if (!set_hasindex(s, m.tu.v[k]))
            return masked_close(ctx, &m, 0, 1);
    }
    m.tu.v[m.high]--;
    if (arr_nextmasked(a, m.tu.v, (int)m.mask, nullptr))
        return masked_close(ctx, &m, 0, 1);
    masked_store(&m, m.tu.v);
    return masked_close(ctx, &m, 0, 0);
}

int nextentm(TRNMcontext *ctx)
{
    masked m;
    int status = masked_open(ctx, &m, "nextentm");
    if (status)
        return masked_close(ctx, &m, status, 1);
    if (arr_nextmasked(m.a, m.tu.v, (int)m.mask, nullptr))
        return masked_close(ctx, &m, 0, 1);
    masked_store(&m, m.tu.v);
    return masked_close(ctx, &m, 0, 0);
}
