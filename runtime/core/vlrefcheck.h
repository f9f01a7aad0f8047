/*
 * The first test of a reference a built-in takes from the evaluation stack.
 * A compiled model is outside input, and a changed file can leave an
 * integer, a misaligned address or a word of text where a built-in expects
 * the reference of an object or of a variable cell. Such values are treated
 * as null, which every built-in already refuses with a run error: addresses
 * in the lowest 64 KiB (never mapped on Linux) and the highest 64 KiB of the
 * address space, and, for objects and cells, addresses that are not 4-byte
 * aligned (every object and cell the runtime makes is), and addresses the
 * process has not mapped.
 *
 * An object is never inside the model's loaded image, where a reference
 * operand of the code points (a text, a table, a global cell), so such a
 * reference is no object either (vlrefobj).
 *
 * Variable cells are never in the image's code or text (vlrefcell).
 *
 * The objects the runtime makes are pieces of its memory managers' blocks,
 * so their references lie in the span those blocks cover (vlrefobj).
 *
 * These tests are cheap and catch what a random change produces; they cannot
 * tell an object from other mapped memory. The loader's code check and the
 * checks of counts, tables and type words at their use do the rest.
 */
#ifndef VORLA_VLREFCHECK_H
#define VORLA_VLREFCHECK_H

#include <stdint.h>

#include "vlmem.h"
#include "vlmodel.h"

#define VLREF_LOWEST 0x10000u
#define VLREF_HIGHEST 0xFFFEFFFFu

/* 1 when the address lies in memory the process has mapped readable (or
 * when the mappings cannot be read), else 0 (vlrefcheck.cpp). */
int vlmapped(const void *p);

/* An object or cell reference, null when it cannot be one. */
static inline void *vlref(const void *p)
{
    uintptr_t a = (uintptr_t)p;
    return a >= VLREF_LOWEST && a <= VLREF_HIGHEST && (a & 3) == 0 && vlmapped(p) ? (void *)p
                                                                                 : nullptr;
}

/* A text reference (any alignment), null when it cannot be one. */
static inline const char *vlrefstr(const char *s)
{
    uintptr_t a = (uintptr_t)s;
    return a >= VLREF_LOWEST && a <= VLREF_HIGHEST && vlmapped(s) ? s : nullptr;
}

/* A reference to an object of a module or of the model's types, null when
 * it cannot be one: objects are never in the model's loaded image (its
 * data, code, globals and text). */
static inline void *vlrefext(const TRNMcontext *ctx, const void *p)
{
    const TRNMmodel *m = ctx ? ctx->model : nullptr;
    if (m && m->imageend && (const char *)p >= (const char *)m->data &&
        (const char *)p < m->imageend)
        return nullptr;
    return vlref(p);
}

/* A reference to an object the runtime makes (set, list, array, record,
 * linear expression, term, variable, constraint), null when it cannot be
 * one: those objects are pieces of the memory managers' blocks. */
static inline void *vlrefobj(const TRNMcontext *ctx, const void *p)
{
    uintptr_t a = (uintptr_t)p;
    if (a < __atomic_load_n(&vlmem_lowest, __ATOMIC_RELAXED) ||
        a >= __atomic_load_n(&vlmem_highest, __ATOMIC_RELAXED))
        return nullptr;
    return vlrefext(ctx, p);
}

/* A variable cell (or record field) that the code reads or writes through
 * an address, null when it cannot be one: a cell is never in the code,
 * entry table or text of the model's image (modules and hosts hand over
 * cells of their own, so cells may lie anywhere else). align is 1 for
 * bytes, else 4. */
static inline void *vlrefcell(const TRNMcontext *ctx, const void *p, uintptr_t align = 4)
{
    uintptr_t a = (uintptr_t)p;
    if (a < VLREF_LOWEST || a > VLREF_HIGHEST || (a & (align - 1)) != 0)
        return nullptr;
    const TRNMmodel *m = ctx ? ctx->model : nullptr;
    if (m && m->imageend) {
        uintptr_t code = (uintptr_t)m->code, glob = (uintptr_t)m->globals;
        uintptr_t globend = glob + (uint32_t)m->globlen, end = (uintptr_t)m->imageend;
        if ((a >= code && a < glob) || (a >= globend && a < end))
            return nullptr;
    }
    return vlmapped(p) ? (void *)p : nullptr;
}

#endif
