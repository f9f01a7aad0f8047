/*
 * Stack helpers of the array built-ins: index tuples taken from operand
 * cells into scratch room of the call (on the C stack for the usual
 * dimension counts, on the heap beyond), and result cells.
 */
#ifndef VORLA_VLARRSTACK_H
#define VORLA_VLARRSTACK_H

#include <string.h>

#include "vlarray.h"

#define ARRTUPLE_SMALL 16

/* Room for n words (indices, or set references). */
typedef struct arrtuple {
    int32_t small[ARRTUPLE_SMALL];
    int32_t *v;
    int n;
} arrtuple;

static inline void arrtuple_init(arrtuple *t, int n)
{
    t->n = n;
    t->v = n <= ARRTUPLE_SMALL ? t->small : new int32_t[(size_t)n];
    memset(t->v, 0, (size_t)(n > 0 ? n : 0) * sizeof(int32_t));
}

static inline void arrtuple_done(arrtuple *t)
{
    if (t->v != t->small)
        delete[] t->v;
}

/* The n index cells below (and including) first: first[0] is dimension 0,
 * first[-1] dimension 1, ... */
/* Non-zero when the stack holds the n cells from first downwards (a
 * crafted model may hand over fewer than the array's dimensions). */
static inline int arr_hascells(const TRNMcontext *ctx, const vlcell *first, int64_t n)
{
    return n >= 0 && first >= ctx->base && n <= first - ctx->base;
}

static inline void arr_taketuple(arrtuple *t, const vlcell *first, int n)
{
    arrtuple_init(t, n);
    for (int k = 0; k < n; k++)
        t->v[k] = first[-k].i;
}

static inline void arr_putint(vlcell *c, int32_t v)
{
    c->r = 0;
    c->i = v;
}

static inline void arr_putref(vlcell *c, void *p)
{
    c->r = 0;
    c->p = p;
}

/* Message 72 with "array"; 11. */
int arr_noarray(TRNMcontext *ctx);
/* Built-in 23 on one array. */
void arr_reset(TRNMcontext *ctx, vlarray *a);

#endif
