/*
 * Stack-like use of a memory manager that does not recycle, as the
 * interpreter makes of the run memory for its call frames: what
 * vlallocmem (without zeroing) and vlfreemem do, done inline when the
 * piece is cut from, or the mark lies inside, the current block past its
 * start; every other case takes those functions. Kept apart from vlmem.h,
 * which nearly every file includes, because only the interpreter's call
 * and return need it.
 */
#ifndef VORLA_VLMEMSTACK_H
#define VORLA_VLMEMSTACK_H

#include "vlmem.h"

static inline void *vlmem_push(meman *m, uint32_t size)
{
    memblk *b = m->current;
    if (b && !(m->flags & VLMEM_RECYCLE) && size >= 8 && size % 8 == 0) {
        char *p = b->freepos;
        uintptr_t pos = (uintptr_t)p, end = (uintptr_t)b->end;
        if ((pos % 8 == 0 || !(m->flags & VLMEM_ALIGN8)) && pos < end && size < end - pos) {
            b->freepos = p + size;
            return p;
        }
    }
    return vlallocmem(m, size, 0);
}

static inline void vlmem_pop(meman *m, void *mark)
{
    memblk *b = m->current;
    char *at = (char *)mark;
    if (b && !(m->flags & VLMEM_RECYCLE) && at > (char *)(b + 1) && at <= b->end) {
        b->freepos = at;
        m->ring = 0;
        m->nsmall = 0;
        m->nlarge = 0;
        return;
    }
    vlfreemem(m, mark);
}

#endif
