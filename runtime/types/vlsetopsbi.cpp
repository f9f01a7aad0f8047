/*
 * Built-ins of the set algebra: assignment and the in-place forms on set
 * variables (30-32), union, difference and intersection of set values
 * (33-35), inclusion and equality tests (46, 47), position mapping between
 * sets (48), initialisation from values (50) and the integer hull (51).
 * The algebra itself is in vlsetops.cpp; these functions take the operands
 * from the evaluation stack, check them and leave the result in place.
 */
#include "vlbiserv.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlrefcheck.h"
#include "vltypes.h"

static vlset *set_of(const TRNMcontext *ctx, const vlcell *c) { return vlrefset(ctx, c->p); }

static vlset *set_of_var(const TRNMcontext *ctx, const vlcell *c)
{
    /* the variable is a reference slot (4 bytes, vlrefget) */
    void *var = vlrefcell(ctx, c->p);
    return var ? vlrefset(ctx, vlrefget(var)) : nullptr;
}

static int no_set(TRNMcontext *ctx)
{
    vlerror(ctx, VLE_UNINITIALIZED, "set");
    return VLST_ERROR;
}

static int refused(TRNMcontext *ctx)
{
    vlerror(ctx, VLE_FIXED_SET);
    return VLST_ERROR;
}

static void put_int(vlcell *c, int32_t v)
{
    c->r = 0;
    c->i = v;
}

/* ---- Set variables (30-32) ------------------------------------------------------------ */

int scassignset(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    vlset *s = set_of_var(ctx, t), *v = set_of(ctx, t - 1);
    ctx->top = t - 2;
    if (!s || !v)
        return no_set(ctx);
    if (!set_ismodif(s) || (set_isfixed(s) && s->count))
        return refused(ctx);
    return set_assign(ctx, s, v);
}

int scaddset(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    vlset *s = set_of_var(ctx, t), *v = set_of(ctx, t - 1);
    ctx->top = t - 2;
    if (!s || !v)
        return no_set(ctx);
    if (!set_ismodif(s))
        return refused(ctx);
    return set_varunion(ctx, s, v);
}

/* The union with a new set of n values adds, in the values' order, each
 * value that s does not hold (set_union through set_move_missing or
 * add_values_of): the lookups with insertion of set_add_values, made on s
 * directly. */
int vlset_varaddvalues(TRNMcontext *ctx, void *var, uint32_t type, int32_t n, const void *table,
                       const vlcell *cells)
{
    void *slot = vlrefcell(ctx, var);
    vlset *s = slot ? vlrefset(ctx, vlrefget(slot)) : nullptr;
    if (!s || !set_isgeneral(s) || !set_ismodif(s) || VLTY_CODE(s->type) != VLTY_CODE(type) ||
        n < 1 || !vlbi_valuesok(ctx, n, table, cells, 1, set_isreal(s) ? 8 : 4))
        return 0;
    return set_add_values(ctx, s, n, table, cells) == 0;
}

int scsubset(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    vlset *s = set_of_var(ctx, t), *v = set_of(ctx, t - 1);
    ctx->top = t - 2;
    if (!s || !v)
        return no_set(ctx);
    if (!set_ismodif(s) || set_isfixed(s))
        return refused(ctx);
    return set_vardifference(ctx, s, v);
}

/* ---- Set values (33-35) ------------------------------------------------------------------ */

typedef int (*setbinop)(TRNMcontext *ctx, vlset **b, vlset *a);

/* The operation on the two top cells: the result in the lower one. */
static int binary(TRNMcontext *ctx, setbinop op)
{
    vlcell *t = ctx->top;
    vlset *a = set_of(ctx, t);
    ctx->top = t - 1;
    if (!a || !set_of(ctx, t - 1))
        return no_set(ctx);
    vlset *b = set_of(ctx, t - 1);
    int status = op(ctx, &b, a);
    t[-1].p = b;
    return status;
}

int scsetunion(TRNMcontext *ctx) { return binary(ctx, set_union); }
int scsetdiff(TRNMcontext *ctx) { return binary(ctx, set_difference); }

int scsetinter(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    if (t[-1].i == 1) {
        /* the start of an intersection over several sets */
        ctx->top = t - 1;
        if (!set_of(ctx, t))
            return no_set(ctx);
        t[-1].p = t->p;
        return 0;
    }
    return binary(ctx, set_intersect);
}

/* ---- Tests (46, 47) ---------------------------------------------------------------------- */

int scsetincl(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    int answer = 0;
    ctx->top = t - 1;
    int status = set_includes(ctx, set_of(ctx, t - 1), set_of(ctx, t), &answer);
    if (status == 0)
        put_int(t - 1, answer);
    return status;
}

int scseteq(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    int answer = 0;
    ctx->top = t - 1;
    int status = set_equal(ctx, set_of(ctx, t), set_of(ctx, t - 1), &answer);
    if (status == 0)
        put_int(t - 1, answer);
    return status;
}

/* ---- Position mapping (48) ------------------------------------------------------------- */

/* The position in target a of source b's element at position p. */
static int map_position(TRNMcontext *ctx, vlset *a, vlset *b, int32_t p, int32_t *out)
{
    if (!a || !b)
        return no_set(ctx);
    if (VLTY_CODE(a->type) != VLTY_CODE(b->type)) {
        vlerror(ctx, VLE_SET_TYPES, "<=>");
        return VLST_ERROR;
    }
    if (b->count == 0 || p < b->first || p > set_last(b)) {
        vlerror(ctx, VLE_INDEX_RANGE);
        return VLST_ERROR;
    }
    if (a == b) {
        *out = p;
        return 0;
    }
    vlcell v;
    if (set_isgeneral(b))
        set_nodevalue(b, set_nodeat(ctx, b, p), &v);
    else
        put_int(&v, p);
    if (!set_isgeneral(a)) {
        *out = v.i;
        return 0;
    }
    vlsetnode *n = set_lookup_cell(ctx, a, &v, !set_ismodif(a));
    *out = n ? n->pos : -1;
    return 0;
}

int scsetmapidx(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    int32_t pos = -1;
    ctx->top = t - 2;
    int status = map_position(ctx, set_of(ctx, t), set_of(ctx, t - 1), t[-2].i, &pos);
    if (status == 0)
        put_int(t - 2, pos);
    return status;
}

/* ---- Initialisation (50) and hull (51) ----------------------------------------------------- */

int scsetinit(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    vlset *s = set_of_var(ctx, t);
    int32_t n = t[-1].i;
    const void *table = t[-2].p;
    int64_t count = n < 0 ? -(int64_t)n : n;
    if (!vlbi_valuesok(ctx, n, table, t - 3, 1, s && set_isreal(s) ? 8 : 4))
        return vlbi_badoperands(ctx, "setinit");
    ctx->top = table ? t - 3 : t - 3 - count;
    return set_add_values(ctx, s, n, table, t - 3);
}

int scsethull(TRNMcontext *ctx)
{
    vlset *s = set_of(ctx, ctx->top);
    if (!s)
        return no_set(ctx);
    if (VLTY_CODE(s->type) != VLTY_INT) {
        vlerror(ctx, VLE_SET_TYPES, "..");
        return VLST_ERROR;
    }
    int32_t lo = s->first, hi = set_last(s);
    if (set_isgeneral(s) && s->count) {
        const vlsetnode *n = s->cursor;
        lo = hi = (int32_t)n->word;
        for (uint32_t i = 0; i < s->count; i++, n = n->next) {
            int32_t v = (int32_t)n->word;
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
    }
    if (s->count && !set_countfits(lo, hi))
        return set_toolarge(ctx);
    uint32_t count = s->count ? (uint32_t)((int64_t)hi - lo + 1) : 0;
    ctx->top->r = 0;
    ctx->top->p = set_newrange(ctx, VLTY_MODIF | VLTY_INT, lo, count);
    return 0;
}
