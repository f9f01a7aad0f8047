/*
 * The interpreter's short way to an entry of a dense array: the array
 * built-ins 16 (entry address) and 18 (entry value) on an array whose
 * storage is one dense block and whose indices all lie in their sets give
 * the entry's address here, without the call of the built-in. Everything
 * else (a tree, an index outside its set, a reference that is no object, a
 * short stack) gives null, and the interpreter takes the built-in itself,
 * which reports it. The reference passes the same test the built-ins make:
 * a live object of the array kind (vlrefarray). arr_fastentry2 is the same
 * for a two-dimensional array whose indices the interpreter holds itself.
 */
#ifndef VORLA_VLARRFAST_H
#define VORLA_VLARRFAST_H

#include <stdint.h>

#include "vlarray.h"
#include "vlrefcheck.h"

/* An index inside a range set of count indices from first. */
static inline int arr_inset(const vlset *s, int32_t i)
{
    return (uint64_t)((int64_t)i - (int64_t)s->first) < (uint64_t)s->count;
}

/* The offset of entry (i0, i1) of a two-dimensional dense array, 1 when
 * both indices lie in their sets, else 0. */
static inline int arr_offset2(const vlarray *a, int32_t i0, int32_t i1, uint32_t *off)
{
    const vlset *s0 = a->sets.many[0], *s1 = a->sets.many[1];
    if (!arr_inset(s0, i0) || !arr_inset(s1, i1))
        return 0;
    *off = ((uint32_t)i0 - (uint32_t)s0->first) * s1->count + ((uint32_t)i1 - (uint32_t)s1->first);
    return 1;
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
    uint32_t off;
    if (n == 1) {
        off = (uint32_t)top[-1].i - (uint32_t)a->sets.one->first;
        if (!arr_inset(a->sets.one, top[-1].i))
            return nullptr;
    } else if (n == 2) {
        if (!arr_offset2(a, top[-1].i, top[-2].i, &off))
            return nullptr;
    } else {
        off = 0;
        for (int k = 0; k < n; k++) {
            const vlset *s = a->sets.many[k];
            int32_t i = top[-1 - k].i;
            if (!arr_inset(s, i))
                return nullptr;
            off = off * s->count + (uint32_t)((int64_t)i - s->first);
        }
    }
    *code = arr_code(a);
    *ndim = n;
    return (char *)a->root + (size_t)off * arr_elsize(*code);
}

/* The entry (i0, i1) of the array ref when it is a two-dimensional dense
 * array with both indices in their sets: its address, its element code in
 * *code; else null. */
static inline void *arr_fastentry2(const TRNMcontext *ctx, const void *ref, int32_t i0, int32_t i1,
                                   uint32_t *code)
{
    const vlarray *a = vlrefarray(ctx, ref);
    uint32_t off;
    if (!a || a->rget != arr_denseget || !a->root || a->ndim != 2 || !arr_offset2(a, i0, i1, &off))
        return nullptr;
    *code = arr_code(a);
    return (char *)a->root + (size_t)off * arr_elsize(*code);
}

#endif
