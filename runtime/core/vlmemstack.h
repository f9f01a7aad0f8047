/*
 * Stack-like use of a memory manager that does not recycle, as the
 * interpreter makes of the run memory for its call frames: what
 * vlallocmem (without zeroing) and vlfreemem do, done inline when the
 * piece is cut from, or the mark lies inside, the current block past its
 * start; the functions say whether they did it, and the caller takes
 * vlallocmem or vlfreemem for every other case (after saving what those
 * may observe). Kept apart from vlmem.h, which nearly every file includes,
 * because only the interpreter's call and return need it.
 */
#ifndef VORLA_VLMEMSTACK_H
#define VORLA_VLMEMSTACK_H

#include "vlmem.h"

/* A piece of size bytes, a multiple of 8 (a frame's cells); null when it
 * does not come from the current block past its free position, for
 * vlallocmem to cut it. */
static inline void *vlmem_trypush(meman *m, uint32_t size)
{
    memblk *b = m->current;
    if (!b || (m->flags & VLMEM_RECYCLE))
        return nullptr;
    char *p = b->freepos;
    uintptr_t pos = (uintptr_t)p, end = (uintptr_t)b->end;
    if ((pos % 8 != 0 && (m->flags & VLMEM_ALIGN8)) || pos >= end || size >= end - pos)
        return nullptr;
    b->freepos = p + size;
    return p;
}

/* 1 when the mark lies inside the current block past its start: the
 * block's free position goes back to it. A manager that does not recycle
 * keeps no recycled pieces that the mark could leave behind. */
static inline int vlmem_trypop(meman *m, void *mark)
{
    memblk *b = m->current;
    char *at = (char *)mark;
    if (!b || (m->flags & VLMEM_RECYCLE) || at <= (char *)(b + 1) || at > b->end)
        return 0;
    b->freepos = at;
    return 1;
}

#endif
