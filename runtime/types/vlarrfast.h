/*
 * The interpreter's short way to an entry of a dense array: the array
 * built-ins 16 (entry address) and 18 (entry value) on an array whose
 * storage is one dense block and whose indices all lie in their sets give
 * the entry's address here, without the call of the built-in. Everything
 * else (a tree, an index outside its set, a reference that is no object, a
 * short stack) gives null, and the interpreter takes the built-in itself,
 * which reports it. The reference passes the same test the built-ins make:
 * a live object of the array kind (vlrefarray).
 *
 * An array of one or two dimensions is read into a view once (arrview),
 * and its entries are found from the view, each index still checked
 * against its set, for as long as no code but the interpreter's loop runs:
 * only the built-ins, module functions and the debugger resize, rebuild or
 * free an array, and the interpreter drops its view before any of them.
 */
#ifndef VORLA_VLARRFAST_H
#define VORLA_VLARRFAST_H

#include <stdint.h>

#include "vlarray.h"
#include "vlrefcheck.h"

/* An index among count indices from first, and inside a range set. */
static inline int arr_inrange(int32_t first, uint32_t count, int32_t i)
{
    return (uint64_t)((int64_t)i - (int64_t)first) < (uint64_t)count;
}
static inline int arr_inset(const vlset *s, int32_t i) { return arr_inrange(s->first, s->count, i); }

/* What the entry of a dense array of one or two dimensions is found by,
 * read once from the array: its storage, element code and size, and the
 * first index and count of each dimension's range set. ref is the array's
 * reference, null when the view holds none. */
typedef struct arrview {
    const void *ref;
    char *root;
    uint32_t code, elsize;
    int ndim;
    int32_t first[2];
    uint32_t count[2];
} arrview;

/* The view of the array at p when it is a dense array of one or two
 * dimensions (view->ref is p), else view->ref is null. 1 when p is a dense
 * array (of any number of dimensions), else 0. */
static inline int arr_takeview(const TRNMcontext *ctx, const void *p, arrview *view)
{
    const vlarray *a = vlrefarray(ctx, p);
    view->ref = nullptr;
    if (!a || a->rget != arr_denseget || !a->root)
        return 0;
    if (a->ndim < 1 || a->ndim > 2)
        return 1;
    const vlset *const *sets = a->ndim == 1 ? &a->sets.one : a->sets.many;
    for (int k = 0; k < a->ndim; k++) {
        view->first[k] = sets[k]->first;
        view->count[k] = sets[k]->count;
    }
    view->root = (char *)a->root;
    view->code = arr_code(a);
    view->elsize = arr_elsize(view->code);
    view->ndim = a->ndim;
    view->ref = p;
    return 1;
}

/* The entry of the viewed array at the indices below top (dimension 0
 * first), null when one lies outside its set or the stack holds too few. */
static inline void *arr_viewentry(const TRNMcontext *ctx, const arrview *view, const vlcell *top)
{
    if (view->ndim > top - 1 - ctx->base)
        return nullptr;
    int32_t i0 = top[-1].i;
    if (!arr_inrange(view->first[0], view->count[0], i0))
        return nullptr;
    uint32_t off = (uint32_t)i0 - (uint32_t)view->first[0];
    if (view->ndim == 2) {
        int32_t i1 = top[-2].i;
        if (!arr_inrange(view->first[1], view->count[1], i1))
            return nullptr;
        off = off * view->count[1] + ((uint32_t)i1 - (uint32_t)view->first[1]);
    }
    return view->root + (size_t)off * view->elsize;
}

/* The array at top (indices below it, dimension 0 first) when it is dense
 * with every index in its set: the entry's address, its element code in
 * *code and the number of dimensions in *ndim; else null. */
static inline void *arr_fastentry(const TRNMcontext *ctx, const vlcell *top, uint32_t *code,
                                  int *ndim)
{
    const vlarray *a = vlrefarray(ctx, top->p);
    if (!a || a->rget != arr_denseget || !a->root)
        return nullptr;
    int n = a->ndim;
    if (n < 1 || n > top - 1 - ctx->base)
        return nullptr;
    uint32_t off = 0;
    for (int k = 0; k < n; k++) {
        const vlset *s = n == 1 ? a->sets.one : a->sets.many[k];
        int32_t i = top[-1 - k].i;
        if (!arr_inset(s, i))
            return nullptr;
        off = off * s->count + (uint32_t)((int64_t)i - s->first);
    }
    *code = arr_code(a);
    *ndim = n;
    return (char *)a->root + (size_t)off * arr_elsize(*code);
}

#endif
