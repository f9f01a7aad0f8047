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
 * The objects the runtime makes carry a hidden kind word (vlobjhdr.h): a
 * built-in that works on one kind takes only a live object of that kind
 * (vlrefkind and its forms per kind), so neither an object of another kind
 * nor other mapped memory passes. The loader's code check and the checks
 * of counts, tables and type words at their use do the rest.
 *
 * Cells are stored to only where memory is mapped writable, never in a
 * header word of an object, or inside an object other than a record or a
 * list node's value (vlrefcell), and the code's store instructions never
 * store into the running thread's stack (vlonstack): an address forged
 * into a live object or into the frames of C code does not pass as a cell.
 */
#ifndef VORLA_VLREFCHECK_H
#define VORLA_VLREFCHECK_H

#include <stdint.h>

#include "vlmem.h"
#include "vlmodel.h"
#include "vlobjhdr.h"

typedef struct vlset vlset;
typedef struct vllist vllist;
typedef struct vlarray vlarray;
typedef struct vlmpvar vlmpvar;
typedef struct vllinctr vllinctr;
typedef struct vllinexp vllinexp;
typedef struct vlterm vlterm;

#define VLREF_LOWEST 0x10000u
/* The highest address of user space: texts, cells and the objects of hosts
 * and modules may lie anywhere in it (the runtime's own objects only in the
 * arena, which vlrefobj and vlrefkind check). */
#define VLREF_HIGHEST ((uintptr_t)0x00007FFFFFFFEFFFull)

/* 1 when the address lies in memory the process has mapped readable (or
 * when the mappings cannot be read), else 0 (vlrefcheck.cpp). */
int vlmapped(const void *p);
/* 1 when it lies in memory mapped writable (or the mappings cannot be
 * read), else 0: the cells the code stores to. */
int vlwritable(const void *p);
/* 1 when it lies in the static data (initialised or zeroed) of the program
 * or of a library it loaded, else 0: never a cell of a model. */
int vlstaticdata(const void *p);
/* Tells the checks that a library was loaded or unloaded: the mappings and
 * static data are read again at the next check. */
void vlmaps_changed(void);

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

/* An object of one kind (VLK_*, vlobjhdr.h) the runtime makes, null when
 * the reference is none: a reference of the memory managers' span (outside
 * the model's image) whose header lies in their blocks and holds the kind
 * word. The
 * last object found of each kind is taken again with one compare (the
 * array built-ins check the same array on every access). */
static inline void *vlrefkind_nocache(const TRNMcontext *ctx, const void *p, uint32_t kind)
{
    uintptr_t a = (uintptr_t)p;
    if (a < __atomic_load_n(&vlmem_lowest, __ATOMIC_RELAXED) + VLOBJ_HDR ||
        a >= __atomic_load_n(&vlmem_highest, __ATOMIC_RELAXED) || (a & 3) != 0)
        return nullptr;
    const TRNMmodel *m = ctx ? ctx->model : nullptr;
    if (m && m->imageend && (const char *)p >= (const char *)m->data &&
        (const char *)p < m->imageend)
        return nullptr;
    /* objects are pieces of the memory managers' blocks (vlobjhdr.h): the
     * page map tells that the header is there, without asking the mappings */
    const uint32_t *h = vlobj_hdr(p);
    return vlmem_incontents((uintptr_t)h, VLOBJ_HDR) && h[0] == kind ? (void *)p : nullptr;
}

/* Inlined: the built-ins run it on every operand, mostly finding the last
 * object checked. */
static inline __attribute__((always_inline)) void *vlrefkind(const TRNMcontext *ctx,
                                                             const void *p, uint32_t kind)
{
    const void **last = &vlobj_lastok[VLK_SLOT(kind)];
    if (p && p == __atomic_load_n(last, __ATOMIC_RELAXED))
        return (void *)p;
    void *r = vlrefkind_nocache(ctx, p, kind);
    if (r)
        __atomic_store_n(last, (const void *)r, __ATOMIC_RELAXED);
    return r;
}

static inline vlset *vlrefset(const TRNMcontext *ctx, const void *p)
{
    return (vlset *)vlrefkind(ctx, p, VLK_SET);
}
static inline vllist *vlreflist(const TRNMcontext *ctx, const void *p)
{
    return (vllist *)vlrefkind(ctx, p, VLK_LIST);
}
static inline vlarray *vlrefarray(const TRNMcontext *ctx, const void *p)
{
    return (vlarray *)vlrefkind(ctx, p, VLK_ARRAY);
}
static inline vlmpvar *vlrefmpvar(const TRNMcontext *ctx, const void *p)
{
    return (vlmpvar *)vlrefkind(ctx, p, VLK_MPVAR);
}
static inline vllinctr *vlreflinctr(const TRNMcontext *ctx, const void *p)
{
    return (vllinctr *)vlrefkind(ctx, p, VLK_LINCTR);
}
static inline vllinexp *vlreflinexp(const TRNMcontext *ctx, const void *p)
{
    return (vllinexp *)vlrefkind(ctx, p, VLK_LINEXP);
}
static inline vlterm *vlrefterm(const TRNMcontext *ctx, const void *p)
{
    return (vlterm *)vlrefkind(ctx, p, VLK_TERM);
}

/* A reference to an object of a module's type, null when it cannot be
 * one: outside the model's image (vlrefext) and no object the runtime
 * made (a set handed over where a module's object is expected). */
static inline void *vlrefmod(const TRNMcontext *ctx, const void *p)
{
    if (!vlrefext(ctx, p))
        return nullptr;
    uintptr_t a = (uintptr_t)p;
    if (a >= __atomic_load_n(&vlmem_lowest, __ATOMIC_RELAXED) + VLOBJ_HDR &&
        a < __atomic_load_n(&vlmem_highest, __ATOMIC_RELAXED) && vlmapped(vlobj_hdr(p)) &&
        vlobj_iskindword(vlobj_kind(p)))
        return nullptr;
    return (void *)p;
}

/* 1 when the width bytes at a cannot be a cell of the code: they lie in a
 * header word of an object the runtime made, or in an object other than a
 * record (whose fields are cells) or the value of a list node
 * (vlrefcheck.cpp). */
int vlcellforbidden(uintptr_t a, uintptr_t width);

/* 1 when the width bytes at a touch the calling thread's stack: the frames
 * of C code (return addresses, saved registers, the interpreter's state).
 * The code's own stores never go there; hosts and modules that call
 * built-ins may hand over cells of their own frames. */
int vlonstack(uintptr_t a, uintptr_t width);

/* A variable cell (or record field) that the code reads or writes through
 * an address, null when it cannot be one: a cell is never in the code,
 * entry table or text of the model's image (modules and hosts hand over
 * cells of their own, so cells may lie anywhere else). align is 1 for
 * bytes, else 4; width the bytes read or written (8 for reals: the last
 * of them must be mapped as well). */
static inline void *vlrefcell(const TRNMcontext *ctx, const void *p, uintptr_t align = 4,
                              uintptr_t width = 4)
{
    uintptr_t a = (uintptr_t)p;
    if (a < VLREF_LOWEST || a > VLREF_HIGHEST || (a & (align - 1)) != 0)
        return nullptr;
    const TRNMmodel *m = ctx ? ctx->model : nullptr;
    int inglobals = 0;
    if (m && m->imageend) {
        uintptr_t code = (uintptr_t)m->code, glob = (uintptr_t)m->globals;
        uintptr_t globend = glob + (uint32_t)m->globlen, end = (uintptr_t)m->imageend;
        if ((a >= code && a < glob) || (a >= globend && a < end))
            return nullptr;
        inglobals = a >= glob && a + width <= globend;
    }
    /* The contents of the memory managers' blocks are writable heap
     * memory: the mappings need not be asked. */
    int inblocks = vlmem_incontents(a, width);
    /* The global data area of the model's image, one piece of a block, is
     * the model's own cells: no object lies in it. */
    if (inglobals && inblocks)
        return (void *)p;
    /* A built-in the code called takes only cells of the memory managers'
     * blocks, where the runtime makes every cell of a model: not the C
     * stack (the frames of the code that runs the model), nor other heap
     * memory (the C library's and the host's). Hosts and modules that
     * call built-ins themselves hand over cells of their own. */
    if (!inblocks && ctx && (ctx->flags & VLCTX_CODECALL))
        return nullptr;
    int crosses = (a & 0xFFF) + width > 0x1000;
    if (!inblocks && (!vlwritable(p) || (crosses && !vlwritable((const char *)p + width - 1))))
        return nullptr;
    /* The static data of the program and its libraries holds their locks,
     * lists and tables, never a model's cell. */
    if (!inblocks &&
        (vlstaticdata(p) || (crosses && vlstaticdata((const char *)p + width - 1))))
        return nullptr;
    /* Nor is a cell among the own words of an object (vlrefcheck.cpp): a
     * write there would change them, a read take them for a value. */
    if (vlcellforbidden(a, width))
        return nullptr;
    return (void *)p;
}

#endif
