/*
 * Built-ins of set values: the constructor, copy, release, clearing,
 * finalisation, bounds and size, lookup of an element's position (with
 * insertion into modifiable sets, or find-only), membership, the element
 * at a position and the modifiable test; and the operations of the
 * model's named set types that the loader installs in the type table.
 *
 * Operands are cells of the evaluation stack, the first on top; a built-in
 * replaces the cells it consumes by its result. A variable address cell
 * holds the address of the model's cell that holds the set. Queries leave
 * their set operand's reference alone.
 */
#include <string.h>

#include "vlbiserv.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlrefcheck.h"
#include "vltypes.h"

static vlset *set_of(const TRNMcontext *ctx, const vlcell *c) { return vlrefset(ctx, c->p); }

static int no_set(TRNMcontext *ctx)
{
    vlerror(ctx, VLE_UNINITIALIZED, "set");
    return VLST_ERROR;
}

static void put_int(vlcell *c, int32_t v)
{
    c->r = 0;
    c->i = v;
}

static void put_ref(vlcell *c, void *p)
{
    c->r = 0;
    c->p = p;
}

/* ---- Constructor (26) ----------------------------------------------------------- */

/* Form 5: a constant general set of n values (cells: n, table, values). */
static int new_constant_general(TRNMcontext *ctx, uint32_t type)
{
    vlcell *t = ctx->top;
    int32_t n = t[-1].i;
    vlset *s = set_newgeneral(ctx, type | VLTY_MODIF);
    vlcell *result = t - 1;
    int status = 0;
    if (n != 0) {
        const void *table = t[-2].p;
        int64_t count = n < 0 ? -(int64_t)n : n;
        if (!vlbi_valuesok(ctx, n, table, t - 3, 1, VLTY_CODE(type) == VLTY_REAL ? 8 : 4)) {
            set_release(ctx, s);
            ctx->top = t - 1;
            put_ref(ctx->top, nullptr);
            return vlbi_badoperands(ctx, "newset");
        }
        result = table ? t - 2 : t - 2 - count;
        status = set_add_values(ctx, s, n, table, t - 3);
        if (status == 0 && s->count > 1)
            set_finalize(ctx, s);
    }
    s->type &= ~VLTY_MODIF;
    if (status) {
        set_release(ctx, s);
        s = nullptr;
    }
    ctx->top = result;
    put_ref(result, s);
    return status;
}

int scnewset(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    uint32_t type = t->u;
    if (t->i != -1 && (type & VLTY_GENERAL) && !vlvalidcode(ctx, VLTY_CODE(type)))
        return vlbi_badoperands(ctx, "newset");
    if (t->i == -1) {
        vlset *s = set_of(ctx, t - 1);
        ctx->top = t - 1;
        if (!s)
            return no_set(ctx);
        set_addref(s);
        return 0;
    }
    if (!(type & (VLTY_MODIF | VLTY_GENERAL))) {
        int32_t lower = t[-1].i, upper = t[-2].i;
        ctx->top = t - 2;
        vlset *s = set_new(ctx, type, lower, upper);
        put_ref(ctx->top, s);
        return s ? 0 : VLST_ERROR;
    }
    if (!(type & VLTY_GENERAL)) {
        vlset *s = set_new(ctx, type, 0, 0);
        put_ref(t, s);
        return s ? 0 : VLST_ERROR;
    }
    if (type & VLTY_MODIF) {
        put_ref(t, set_newgeneral(ctx, type));
        return 0;
    }
    return new_constant_general(ctx, type);
}

/* ---- Copy, release, clearing, finalisation (27-29, 36) ----------------------------- */

int sccopyset(TRNMcontext *ctx)
{
    vlset *s = set_of(ctx, ctx->top);
    if (!s)
        return no_set(ctx);
    put_ref(ctx->top, set_copy(ctx, s));
    return 0;
}

int scdelset(TRNMcontext *ctx)
{
    vlset *s = set_of(ctx, ctx->top);
    ctx->top--;
    set_release(ctx, s);
    return 0;
}

int scclearset(TRNMcontext *ctx)
{
    void *var = vlrefcell(ctx, ctx->top->p); /* a reference slot */
    vlset *s = var ? vlrefset(ctx, vlrefget(var)) : nullptr;
    ctx->top--;
    if (!s)
        return no_set(ctx);
    if (!set_ismodif(s) || set_isfixed(s)) {
        vlerror(ctx, VLE_FIXED_SET);
        return VLST_ERROR;
    }
    set_clear(ctx, s);
    return 0;
}

int scfinalizeset(TRNMcontext *ctx)
{
    vlset *s = set_of(ctx, ctx->top);
    ctx->top--;
    if (!s)
        return no_set(ctx);
    set_finalize(ctx, s);
    return 0;
}

/* ---- Bounds and size (37-39, 123, 174) ------------------------------------------------ */

static int bound(TRNMcontext *ctx, int last)
{
    vlset *s = set_of(ctx, ctx->top);
    if (!s)
        return no_set(ctx);
    if (s->count == 0) {
        vlerror(ctx, VLE_EMPTY_SET);
        return VLST_ERROR;
    }
    put_int(ctx->top, last ? set_last(s) : s->first);
    return 0;
}

int scrangefirst(TRNMcontext *ctx) { return bound(ctx, 0); }
int scrangelast(TRNMcontext *ctx) { return bound(ctx, 1); }

int scrangebounds(TRNMcontext *ctx)
{
    if (vlbi_noroom(ctx))
        return VLST_NOROOM;
    vlset *s = set_of(ctx, ctx->top);
    if (!s)
        return no_set(ctx);
    put_int(ctx->top, set_last(s));
    put_int(++ctx->top, s->first);
    return 0;
}

int scsetsize(TRNMcontext *ctx)
{
    vlset *s = set_of(ctx, ctx->top);
    if (!s)
        return no_set(ctx);
    put_int(ctx->top, (int32_t)s->count);
    return 0;
}

int scsetismod(TRNMcontext *ctx)
{
    vlset *s = set_of(ctx, ctx->top);
    if (!s)
        return no_set(ctx);
    put_int(ctx->top, set_ismodif(s) ? 1 : 0);
    return 0;
}

/* ---- Positions of values (40-42, 161-163) ------------------------------------------------ */

enum { KEY_INT, KEY_REAL, KEY_REF };

/* Whether a key may be looked up (and, when add is set, added) in a
 * general set without harm to memory. The compiler passes integers,
 * decision variables, constraints and objects of types as words (the
 * integer form), texts and booleans in the text form, reals as reals; a
 * crafted model may pass any form to any set. Refused: a real key in a set
 * that is not of reals (its nodes have no room for one); an added word in
 * a set of texts that is no text, or in a set of objects that is no live
 * object of the element type (it would be read, counted and released as
 * one later). Looking up a word never reads through it. */
static inline __attribute__((always_inline)) int key_fits(TRNMcontext *ctx, const vlset *s,
                                                        int kind, const vlcell *v, int add)
{
    uint32_t code = VLTY_CODE(s->type);
    if ((kind == KEY_REAL) != (code == VLTY_REAL))
        return kind != KEY_REAL;
    if (kind == KEY_REAL || !add || !v->p)
        return 1;
    if (code == VLTY_STRING) /* kept in a 4-byte slot: a text of the arena */
        return vlrefstr(v->s) != nullptr && vlmem_inarena(v->s);
    if (!set_keyisobj(code))
        return 1;
    uint32_t objkind = vlkindoftype(ctx, code);
    return (objkind ? vlrefkind(ctx, v->p, objkind) : vlrefmod(ctx, v->p)) != nullptr &&
           vlmem_inarena(v->p);
}

/* The position of the value in the cell below the set, adding it when
 * allowed: the position, or -1 when absent. */
static int position_of(TRNMcontext *ctx, int kind, int findonly)
{
    vlset *s = set_of(ctx, ctx->top);
    vlcell *v = ctx->top - 1;
    ctx->top = v;
    if (!s)
        return no_set(ctx);
    if (!set_isgeneral(s)) {
        if (kind != KEY_INT)
            put_int(v, -1);
        return 0; /* an integer is its own position */
    }
    int add = !findonly && set_ismodif(s);
    if (!key_fits(ctx, s, kind, v, add))
        return vlbi_badoperands(ctx, "setindex");
    vlsetnode *n;
    if (kind == KEY_INT)
        n = set_lookup_int(ctx, s, v->i, !add);
    else if (kind == KEY_REAL)
        n = set_lookup_real(ctx, s, v->r, !add);
    else
        n = set_lookup_key(ctx, s, v->p, !add);
    put_int(v, n ? n->pos : -1);
    return 0;
}

int scindexint(TRNMcontext *ctx) { return position_of(ctx, KEY_INT, 0); }
int scindexreal(TRNMcontext *ctx) { return position_of(ctx, KEY_REAL, 0); }
int scindexstr(TRNMcontext *ctx) { return position_of(ctx, KEY_REF, 0); }
int scfindint(TRNMcontext *ctx) { return position_of(ctx, KEY_INT, 1); }
int scfindreal(TRNMcontext *ctx) { return position_of(ctx, KEY_REAL, 1); }
int scfindstr(TRNMcontext *ctx) { return position_of(ctx, KEY_REF, 1); }

/* ---- Membership (43-45) ---------------------------------------------------------------- */

static int member(TRNMcontext *ctx, int kind)
{
    vlcell *v = ctx->top;
    vlcell *sc = v - 1;
    vlset *s = set_of(ctx, sc);
    ctx->top = sc;
    if (!s)
        return no_set(ctx);
    if (set_isgeneral(s) && !key_fits(ctx, s, kind, v, 0))
        return vlbi_badoperands(ctx, "setmember");
    int in;
    if (!set_isgeneral(s))
        in = kind == KEY_INT && s->count && v->i >= s->first && v->i <= set_last(s);
    else if (kind == KEY_INT)
        in = set_lookup_int(ctx, s, v->i, 1) != nullptr;
    else if (kind == KEY_REAL)
        in = set_lookup_real(ctx, s, v->r, 1) != nullptr;
    else
        in = set_lookup_key(ctx, s, v->p, 1) != nullptr;
    put_int(sc, in);
    return 0;
}

int scinint(TRNMcontext *ctx) { return member(ctx, KEY_INT); }
int scinreal(TRNMcontext *ctx) { return member(ctx, KEY_REAL); }
int scinstr(TRNMcontext *ctx) { return member(ctx, KEY_REF); }

/* ---- Element at a position (49) ----------------------------------------------------------- */

int scsetelt(TRNMcontext *ctx)
{
    vlset *s = set_of(ctx, ctx->top);
    vlcell *pc = ctx->top - 1;
    ctx->top = pc;
    if (!s)
        return no_set(ctx);
    int32_t p = pc->i;
    if (s->count == 0 || p < s->first || p > set_last(s)) {
        vlerror(ctx, VLE_INDEX_RANGE);
        return VLST_ERROR;
    }
    if (set_isgeneral(s))
        set_nodevalue(s, set_nodeat(ctx, s, p), pc);
    else
        put_int(pc, p);
    return 0;
}

/* ---- Operations of the model's set types ------------------------------------------------- */

void *settype_create(TRNMcontext *ctx, void *, void *obj, int index)
{
    if (obj)
        return set_addref((vlset *)obj);
    TRNMmodel *m = ctx ? ctx->model : nullptr;
    if (!m || !m->typetable || index < 0 || index >= m->nbtypes)
        return nullptr;
    uint32_t type = vltypeentries(m)[index].typeword & 0x60FFFu;
    if (type & VLTY_GENERAL)
        return set_newgeneral(ctx, type);
    if (VLTY_CODE(type) != VLTY_INT) {
        vlerror(ctx, VLE_SET_TYPES, "..");
        return nullptr;
    }
    if (type & VLTY_MODIF)
        return set_newrange(ctx, type, 0, 0);
    return set_newrange(ctx, type, 0, 1);
}

void settype_delete(TRNMcontext *ctx, void *, void *obj, int)
{
    set_release(ctx, (vlset *)obj);
}

int settype_copy(TRNMcontext *ctx, void *, void *target, void *source, int)
{
    vlset *t = (vlset *)target, *s = (vlset *)source;
    if (!t)
        return 1;
    if (!s) {
        set_clear(ctx, t);
        return 0;
    }
    return set_assign(ctx, t, set_copy(ctx, s)) ? 1 : 0;
}

int settype_compare(TRNMcontext *ctx, void *, void *a, void *b, int flags)
{
    uint32_t op = VLTY_STRUCT(flags);
    if (op != VLTY_OP_EQ && op != VLTY_OP_NE)
        return VLTY_CMPFAIL;
    int equal;
    if (set_equal(ctx, (vlset *)a, (vlset *)b, &equal))
        return VLTY_CMPFAIL;
    return op == VLTY_OP_EQ ? equal : !equal;
}
