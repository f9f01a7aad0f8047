/*
 * The access functions an array holds in pairs (write, read) and swaps as
 * its storage changes: dynamic (level tree, widening modifiable range
 * sets on writes), first access (chooses the storage at the first read or
 * write: dense when no set is open and the product fits, else the level
 * tree) and dense (one offset computation). The pair of the
 * initialisation mode lives with that mode in vlarrinit.cpp.
 *
 * A write returns the address of the entry's value, making the entry when
 * it is missing; a read copies the value (8 bytes for reals, the stored
 * byte sign-extended for booleans, 4 bytes otherwise) and never makes an
 * entry: a missing entry reads as its type's default.
 */
#include <string.h>

#include "vlarray.h"
#include "vlmsg.h"
#include "vlopcodes.h"

static void *out_of_range(TRNMcontext *ctx)
{
    vlerror(ctx, VLE_INDEX_RANGE);
    return nullptr;
}

/* Copies an entry's value (null: the default) to out: 8 bytes for reals,
 * a pointer for strings and objects, else 4 bytes. */
static void read_value(uint32_t code, const void *value, void *out)
{
    if (code == VLTY_REAL) {
        double d = 0.0;
        if (value)
            memcpy(&d, value, 8);
        memcpy(out, &d, 8);
        return;
    }
    if (code == VLTY_STRING || arr_isobjcode(code)) {
        void *p = value ? arr_obj(value) : nullptr; /* a 4-byte reference slot */
        memcpy(out, &p, sizeof p);
        return;
    }
    int32_t w = 0;
    if (value && code == VLTY_BOOL)
        w = (int32_t)(signed char)*(const unsigned char *)value;
    else if (value)
        memcpy(&w, value, 4);
    memcpy(out, &w, 4);
}

int arr_widen(TRNMcontext *ctx, vlarray *a, const int32_t *t)
{
    for (int k = 0; k < a->ndim; k++) {
        vlset *s = arr_set(a, k);
        if (set_hasindex(s, t[k]))
            continue;
        if (!set_ismodif(s) || set_isgeneral(s)) {
            vlerror(ctx, VLE_INDEX_RANGE);
            return VLST_ERROR;
        }
        if (set_range_include(ctx, s, t[k]) != 0)
            return VLST_ERROR;
    }
    return 0;
}

/* ---- Dynamic pair ------------------------------------------------------------- */

void *arr_dynref(TRNMcontext *ctx, vlarray *a, const int32_t *t)
{
    if (arr_widen(ctx, a, t))
        return nullptr;
    return arr_getentry(ctx, a, t);
}

int gettabval_dyn(TRNMcontext *ctx, vlarray *a, const int32_t *t, void *out)
{
    for (int k = 0; k < a->ndim; k++) {
        const vlset *s = arr_set(a, k);
        if (!set_ismodif(s) && !set_hasindex(s, t[k])) {
            vlerror(ctx, VLE_INDEX_RANGE);
            return VLST_ERROR;
        }
    }
    read_value(arr_code(a), arr_findentry(a, t), out);
    return 0;
}

/* ---- Dense pair ------------------------------------------------------------------ */

/* The element of a tuple, null when an index lies outside its set (one
 * pass: range checks and the row-major offset together). */
static void *dense_slot(const vlarray *a, const int32_t *t)
{
    uint32_t off = 0;
    for (int k = 0; k < a->ndim; k++) {
        const vlset *s = arr_set(a, k);
        uint32_t pos = (uint32_t)((int64_t)t[k] - s->first);
        if ((int64_t)t[k] < s->first || pos >= s->count)
            return nullptr;
        off = off * s->count + pos;
    }
    if (!a->root)
        return nullptr;
    return (char *)a->root + (size_t)off * arr_elsize(arr_code(a));
}

void *arr_denseref(TRNMcontext *ctx, vlarray *a, const int32_t *t)
{
    void *slot = dense_slot(a, t);
    return slot ? slot : out_of_range(ctx);
}

int arr_denseget(TRNMcontext *ctx, vlarray *a, const int32_t *t, void *out)
{
    void *slot = dense_slot(a, t);
    if (!slot) {
        vlerror(ctx, VLE_INDEX_RANGE);
        return VLST_ERROR;
    }
    read_value(arr_code(a), slot, out);
    return 0;
}

/* ---- First-access pair ------------------------------------------------------------ */

static int has_open_set(const vlarray *a)
{
    for (int k = 0; k < a->ndim; k++)
        if (set_ismodif(arr_set(a, k)))
            return 1;
    return 0;
}

/* Chooses the storage; the pair to hand over to (dynamic or dense), or -1
 * when a block or an object cannot be made. */
static int choose_at_first(TRNMcontext *ctx, vlarray *a)
{
    arr_setpair(a, VLARR_PAIR_DYN);
    if (has_open_set(a) || !arr_isfirst(a))
        return VLARR_PAIR_DYN;
    int64_t p = arr_product(a);
    if (p <= 0)
        return VLARR_PAIR_DYN;
    if (a->root)
        return arr_todense(ctx, a) ? -1 : VLARR_PAIR_DENSE;
    void *block = arr_newblock(ctx, vlgenmem(ctx->model), a->type, (uint32_t)p);
    if (!block)
        return -1;
    a->root = block;
    a->nbelt = (int32_t)p;
    a->blockmem = VLARR_MEM_MODEL;
    a->type &= ~(VLARR_KIND | VLARR_LOCALBIT);
    arr_setpair(a, VLARR_PAIR_DENSE);
    return VLARR_PAIR_DENSE;
}

void *arr_firstref(TRNMcontext *ctx, vlarray *a, const int32_t *t)
{
    if (!ctx)
        return nullptr;
    int pair = choose_at_first(ctx, a);
    if (pair < 0)
        return nullptr;
    return pair == VLARR_PAIR_DENSE ? arr_denseref(ctx, a, t) : arr_dynref(ctx, a, t);
}

int arr_firstget(TRNMcontext *ctx, vlarray *a, const int32_t *t, void *out)
{
    if (!ctx)
        return gettabval_dyn(ctx, a, t, out);
    int pair = choose_at_first(ctx, a);
    if (pair < 0)
        return 1;
    return pair == VLARR_PAIR_DENSE ? arr_denseget(ctx, a, t, out)
                                    : gettabval_dyn(ctx, a, t, out);
}
