/*
 * Enumeration of arrays: the tuples of the full index product, the
 * existing (true) entries in ascending tuple order, the masked search in
 * which some dimensions keep their values, the existence test, and the
 * public functions and native-interface entries built on them.
 *
 * Every search is one ceiling search: the smallest existing tuple after
 * (or from) a given tuple whose fixed dimensions keep their values. In a
 * level tree it descends along the tuple and, where the tuple's index is
 * missing at a level, goes on with the next larger index that the level
 * offers: the next node of a sparse list, the next non-null slot of a
 * vector, the next position of a row. Tuples built by callers (seeks,
 * masked searches from first positions) thus find every entry, whatever
 * the kind of the levels they cross.
 */
#include "vlarray.h"
#include "vlarrstack.h"
#include "vlmsg.h"
#include "vlopcodes.h"

enum { SEEK_AFTER = 0, SEEK_FROM = 1, SEEK_LOWEST = 2 };

/* Dimensions past 31 have no mask bit: free only in unmasked searches. */
static int is_free(uint32_t mask, int k)
{
    return k >= 32 ? mask == 0xFFFFFFFFu : (mask >> k) & 1u;
}

/* Arrays whose storage holds no readable tree or block. */
static int in_init_mode(const vlarray *a) { return arr_haspair(a, VLARR_PAIR_INIT); }

/* ---- Dense storage -------------------------------------------------------------- */

/* Free dimensions from k on to their first positions; fixed ones must lie
 * in their sets. */
static int dense_lowest(const vlarray *a, int32_t *t, int k, uint32_t mask)
{
    for (; k < a->ndim; k++) {
        const vlset *s = arr_set(a, k);
        if (is_free(mask, k)) {
            if (!s->count)
                return 1;
            t[k] = s->first;
        } else if (!set_hasindex(s, t[k])) {
            return 1;
        }
    }
    return 0;
}

static int dense_seek(const vlarray *a, int32_t *t, int k, uint32_t mask, int mode)
{
    if (k == a->ndim)
        return mode == SEEK_AFTER;
    const vlset *s = arr_set(a, k);
    if (!is_free(mask, k)) {
        if (!set_hasindex(s, t[k]))
            return 1;
        return dense_seek(a, t, k + 1, mask, mode);
    }
    if (!s->count || t[k] > set_last(s))
        return 1;
    if (t[k] < s->first)
        return dense_lowest(a, t, k, mask);
    if (dense_seek(a, t, k + 1, mask, mode) == 0)
        return 0;
    if (t[k] == set_last(s))
        return 1;
    t[k]++;
    return dense_lowest(a, t, k + 1, mask);
}

/* ---- Level tree --------------------------------------------------------------------- */

typedef struct seekstate {
    const vlarray *a;
    int32_t *t;
    uint32_t mask;
} seekstate;

static int tree_seek(seekstate *ss, uintptr_t w, int k, int mode);

/* The subtree below the value or child word at slot, for index i. */
static int descend(seekstate *ss, void *slot, int k, int mode)
{
    if (k == ss->a->ndim - 1)
        return mode == SEEK_AFTER;
    return tree_seek(ss, *(uintptr_t *)slot, k + 1, mode);
}

/* The exact index t[k] at a fixed dimension. */
static int seek_fixed(seekstate *ss, uintptr_t w, int k, int mode)
{
    const vlarray *a = ss->a;
    int32_t i = ss->t[k];
    void *slot;
    if (lw_islist(w)) {
        slot = list_find(lw_list(w), i, node_off(a, k));
    } else if (!set_hasindex(arr_set(a, k), i)) {
        slot = nullptr;
    } else {
        slot = (uintptr_t *)w + (i - arr_set(a, k)->first);
    }
    return slot ? descend(ss, slot, k, mode) : 1;
}

/* Tries candidate index i (slot its value or child word) at a free
 * dimension: the tuple's own index goes on with the caller's mode, a
 * larger one takes the lowest entry below it. 0 when the search ends. */
static int try_candidate(seekstate *ss, void *slot, int k, int32_t i, int mode)
{
    if (mode != SEEK_LOWEST && i == ss->t[k])
        return descend(ss, slot, k, mode);
    ss->t[k] = i;
    if (k == ss->a->ndim - 1)
        return 0;
    return tree_seek(ss, *(uintptr_t *)slot, k + 1, SEEK_LOWEST);
}

static int seek_list(seekstate *ss, vlarrlist *l, int k, int mode)
{
    int off = node_off(ss->a, k);
    void *n = mode == SEEK_LOWEST ? l->head : list_ceiling(l, ss->t[k], off);
    for (; n; n = *node_next(n, off)) {
        l->cursor = n;
        if (try_candidate(ss, n, k, *node_idx(n, off), mode) == 0)
            return 0;
    }
    return 1;
}

static int seek_vector(seekstate *ss, uintptr_t w, int k, int mode)
{
    const vlarray *a = ss->a;
    const vlset *s = arr_set(a, k);
    int last = k == a->ndim - 1;
    int32_t from = ss->t[k];
    uint32_t p = 0;
    if (mode != SEEK_LOWEST && from > s->first) {
        if ((int64_t)from - s->first >= s->count)
            return 1;
        p = (uint32_t)(from - s->first);
    }
    uint32_t es = arr_elsize(arr_code(a));
    for (; p < s->count; p++) {
        int32_t i = s->first + (int32_t)p;
        void *slot = last ? (void *)((char *)w + (size_t)p * es) : (void *)((uintptr_t *)w + p);
        if (!last && !*(uintptr_t *)slot)
            continue;
        if (try_candidate(ss, slot, k, i, mode) == 0)
            return 0;
    }
    return 1;
}

static int tree_seek(seekstate *ss, uintptr_t w, int k, int mode)
{
    if (!w)
        return 1;
    if (!is_free(ss->mask, k))
        return seek_fixed(ss, w, k, mode == SEEK_LOWEST ? SEEK_LOWEST : mode);
    if (lw_islist(w))
        return seek_list(ss, lw_list(w), k, mode);
    return seek_vector(ss, w, k, mode);
}

/* ---- Searches ------------------------------------------------------------------------ */

static int seek_mode(vlarray *a, int32_t *t, uint32_t mask, int mode)
{
    if (in_init_mode(a) || a->nbelt <= 0)
        return 1;
    if (arr_isdense(a)) {
        if (mode == SEEK_LOWEST)
            return dense_lowest(a, t, 0, mask);
        return dense_seek(a, t, 0, mask, mode);
    }
    seekstate ss = {a, t, mask};
    return tree_seek(&ss, (uintptr_t)a->root, 0, mode);
}

int arr_seek(vlarray *a, int32_t *t, uint32_t freemask, int inclusive)
{
    return seek_mode(a, t, freemask, inclusive ? SEEK_FROM : SEEK_AFTER);
}

int arr_nexttrue(vlarray *a, int32_t *t)
{
    return seek_mode(a, t, 0xFFFFFFFFu, SEEK_AFTER);
}

int arr_nextmasked(vlarray *a, int32_t *t, int mask, const int *)
{
    return seek_mode(a, t, (uint32_t)mask, SEEK_AFTER);
}

int arr_exists(vlarray *a, const int32_t *t)
{
    if (in_init_mode(a))
        return 0;
    if (arr_isdense(a)) {
        if (!a->root)
            return 0;
        for (int k = 0; k < a->ndim; k++)
            if (!set_hasindex(arr_set(a, k), t[k]))
                return 0;
        return 1;
    }
    return arr_findentry(a, t) != nullptr;
}

/* ---- Public functions -------------------------------------------------------------------- */

TRNM_API int TRNMgetarrval(void *array, int *indices, void *value)
{
    vlarray *a = (vlarray *)array;
    if (!a || !value || !indices)
        return arr_noarray(nullptr);
    return a->rget(nullptr, a, (const int32_t *)indices, value);
}

TRNM_API int TRNMgetarrsets(void *array, void **sets)
{
    vlarray *a = (vlarray *)array;
    if (!a || !sets)
        return 1;
    for (int k = 0; k < a->ndim; k++)
        sets[k] = arr_set(a, k);
    return 0;
}

TRNM_API int TRNMgetfirstarrentry(void *array, int *indices)
{
    vlarray *a = (vlarray *)array;
    if (!a || !indices)
        return 1;
    int r = 0;
    for (int k = 0; k < a->ndim; k++) {
        indices[k] = arr_set(a, k)->first;
        if (!arr_set(a, k)->count)
            r = 1;
    }
    return r;
}

TRNM_API int TRNMgetlastarrentry(void *array, int *indices)
{
    vlarray *a = (vlarray *)array;
    if (!a || !indices)
        return 1;
    int r = 0;
    for (int k = 0; k < a->ndim; k++) {
        const vlset *s = arr_set(a, k);
        indices[k] = s->count ? set_last(s) : s->first;
        if (!s->count)
            r = 1;
    }
    return r;
}

TRNM_API int TRNMgetnextarrentry(void *array, int *indices)
{
    vlarray *a = (vlarray *)array;
    if (!a || !indices)
        return 1;
    for (int k = a->ndim - 1; k >= 0; k--) {
        const vlset *s = arr_set(a, k);
        if (s->count && indices[k] >= s->first && indices[k] < set_last(s)) {
            indices[k]++;
            return 0;
        }
        indices[k] = s->first;
    }
    return 1;
}

TRNM_API int TRNMgetfirstarrtruentry(void *array, int *indices)
{
    vlarray *a = (vlarray *)array;
    if (!a || !indices)
        return 1;
    return seek_mode(a, (int32_t *)indices, 0xFFFFFFFFu, SEEK_LOWEST);
}

TRNM_API int TRNMgetnextarrtruentry(void *array, int *indices)
{
    vlarray *a = (vlarray *)array;
    if (!a || !indices)
        return 1;
    return arr_nexttrue(a, (int32_t *)indices);
}

TRNM_API int TRNMcmpindices(int n, int *a, int *b)
{
    for (int k = 0; k < n; k++)
        if (a[k] != b[k])
            return a[k] < b[k] ? -1 : 1;
    return 0;
}

TRNM_API int TRNMchkarrind(void *array, int *indices)
{
    vlarray *a = (vlarray *)array;
    if (!a || !indices)
        return 1;
    for (int k = 0; k < a->ndim; k++) {
        const vlset *s = arr_set(a, k);
        if (!set_ismodif(s) && !set_hasindex(s, indices[k]))
            return 1;
    }
    return 0;
}
