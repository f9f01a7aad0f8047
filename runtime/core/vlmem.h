/*
 * Block memory managers. A manager (meman) keeps a chain of large blocks
 * of whole pages (vlmempages.h) and cuts pieces from the last one in order.
 * Pieces carry no header: the caller remembers each piece's size. Memory is
 * given back either as a whole (clear), back to a mark taken earlier (stack
 * order), or, in a recycling manager, piece by piece: small pieces (8 to 47
 * bytes) go to ten lists by size class, larger ones to a ring of free sizes,
 * and the next request of that size takes them again.
 *
 * The layouts below take the target's natural form (8-byte pointers on
 * x86-64); the modules use the managers directly. Running out of arena
 * memory is fatal for the process ("Not enough memory"). Aligned managers
 * put every piece whose size is a multiple of 8 on an 8-byte boundary; the
 * others cut back to back (runtime/README.md: where C structs with pointers
 * may come from).
 *
 * Every block lies in the arena, the part of the address space below
 * 4 GiB that the runtime reserves for itself (vlmempages.cpp). A reference
 * kept in a 4-byte slot (of the model's image, an array, a record, a set, a
 * list, a table) is the offset of its object in the arena: vlrefenc makes
 * it and vlrefdec gives the address back. A pointer that cannot be kept in
 * 4 bytes stops the process with an internal error instead of being cut
 * short; builds with VORLA_CHECK_REFS also stop it when the pointer lies
 * below 4 GiB but outside the committed arena.
 */
#ifndef VORLA_VLMEM_H
#define VORLA_VLMEM_H

#include <stdint.h>

#include "rt_export.h"

typedef struct TRNMcontext TRNMcontext;

/* ---- 4-byte references ------------------------------------------------- */
/* 1 when p lies in a committed part of the arena (vlmempages.cpp). */
VL_API int vlmem_inarena(const void *p);
/* Stops the process: a pointer outside the arena was to be kept in 4 bytes. */
VL_API void vlrefenc_fault(const void *p);

/* The 4-byte slot word of a pointer into the arena (null gives 0). */
static inline uint32_t vlrefenc(const void *p)
{
#ifdef VORLA_CHECK_REFS
    if (p && !vlmem_inarena(p))
        vlrefenc_fault(p);
#else
    if (__builtin_expect((uintptr_t)p >> 32 != 0, 0))
        vlrefenc_fault(p);
#endif
    return (uint32_t)(uintptr_t)p;
}

/* 1 when p may be kept in a 4-byte slot: null or a pointer into the arena.
 * Values a model hands over in cells (a crafted model's integer or real
 * where a text or an object belongs) are checked with it where they enter
 * a value that keeps them for a later store into a slot. */
static inline int vlref_keepable(const void *p) { return !p || vlmem_inarena(p); }

/* The pointer a 4-byte slot word stands for (0 gives null). A word from a
 * compiled model may stand for no object: the reference checks of
 * vlrefcheck.h still decide what it may be used as. */
static inline void *vlrefdec(uint32_t w) { return (void *)(uintptr_t)w; }

/* The pointer kept in the 4-byte slot at slot, and a pointer stored there. */
static inline void *vlrefget(const void *slot)
{
    uint32_t w;
    __builtin_memcpy(&w, slot, 4);
    return vlrefdec(w);
}
static inline void vlrefput(void *slot, const void *p)
{
    uint32_t w = vlrefenc(p);
    __builtin_memcpy(slot, &w, 4);
}

/* Header of a block; the data area follows it. */
typedef struct memblk {
    struct memblk *prev; /* previous block, null for the first */
    struct memblk *next; /* next block, null for the current one */
    char *freepos;       /* first unused byte of the data area */
    char *end;           /* one past the last byte of the block */
} memblk;

/* A free piece of 48 bytes or more: one ring node per distinct size, with a
 * chain of further pieces of the same size hanging below it. Pieces are only
 * 4-aligned in managers without VLMEM_ALIGN8, so the node is laid out with
 * 4-byte alignment (its pointers are read unaligned). */
typedef struct __attribute__((packed, aligned(4))) memfree {
    uint32_t size;
    struct memfree *chain; /* next free piece of this size */
    struct memfree *prev;  /* ring neighbours */
    struct memfree *next;
} memfree;

typedef struct meman {
    memblk *first;    /* first block; null when empty */
    memblk *current;  /* last block, pieces are cut from it; null when empty */
    void **lists;     /* ten size-class list heads */
    memfree *ring;    /* current node of the ring of large free pieces */
    uint32_t blksize; /* at least 4096, a multiple of 8 */
    uint32_t flags;   /* VLMEM_ALIGN8 | VLMEM_RECYCLE */
    uint32_t nsmall;  /* pieces held in the size-class lists */
    uint32_t nlarge;  /* pieces held in the ring and its chains */
} meman;

#define VLMEM_ALIGN8 0x1
#define VLMEM_RECYCLE 0x2

/* Manager types given to vlinitmeman. */
#define VLMEM_PLAIN 0
#define VLMEM_RECYCLING 1
#define VLMEM_RECYCLING_ALIGNED 2
#define VLMEM_ALIGNED 3

#define VLMEM_DEFBLKSIZE 4096
#define VLMEM_NCLASSES 10

/* The runtime's own process-wide manager (initialised at start-up). */
VL_DATA meman vlintdefs;

/* Empties the record and sets block size and flags; returns the type. */
VL_API int vlinitmeman(meman *m, uint32_t blksize, int type);
/* A piece of at least size bytes, zero-filled when zero is non-zero. Never
 * null: running out of memory ends the process. */
VL_API void *vlallocmem(meman *m, uint32_t size, int zero);
/* Gives back a piece allocated with this size. */
VL_API void vlrecyclemem(meman *m, void *addr, uint32_t size);
/* Releases everything allocated after mark (a vlnextmemblk result; null,
 * the mark of an empty manager, releases everything). */
VL_API void vlfreemem(meman *m, void *mark);
/* Frees every block; block size and flags stay. Returns 0. */
VL_API int vlclearmeman(meman *m);
/* Moves a piece from source to target; returns its new address. */
VL_API void *vlchgmeman(meman *target, meman *source, void *addr, uint32_t size);
/* The current free position (a mark) and, in room, the bytes left in the
 * current block; null and 0 for an empty manager. */
VL_API void *vlnextmemblk(meman *m, uint32_t *room);
/* Offset of an address of the current block within the manager's contents
 * as laid out by vlcopymeman. */
VL_API uint32_t vlemoffset(meman *m, const void *addr);
/* Copies at most n bytes of the contents into buffer; returns the count. */
VL_API uint32_t vlcopymeman(meman *m, void *buffer, uint32_t n);
/* The number of bytes of contents (what vlcopymeman would copy). */
VL_API uint32_t vlsizememan(meman *m);
/* Writes the contents to the run's current output stream, one write per
 * block; 0, or -1 when a write fails. */
VL_API int vldumpmeman(TRNMcontext *ctx, meman *m);

/* The lowest address and one past the highest of every block any manager
 * has made in this process (never narrowed): a value outside cannot be a
 * piece of a manager. */
extern uintptr_t vlmem_lowest, vlmem_highest;

/* One byte per page of the arena and the spill zone: what the page is to the
 * memory managers (vlmem.cpp). Blocks are whole pages of their own. The
 * table is mapped when the library is loaded, before any block is made. */
#define VLMEM_PAGE 4096u
#define VLMEM_NPAGES (1u << 24) /* 64 GiB: the arena and the spill zone */
enum { VLMEM_PAGE_IN = 1, VLMEM_PAGE_FIRST = 2, VLMEM_PAGE_LISTS = 3 };
extern unsigned char *vlmem_pages;

/* The bytes of a block's first page before its contents: the header, and
 * the list heads in the first block of a recycling manager. */
static inline uintptr_t vlmem_headbytes(unsigned char part)
{
    return part == VLMEM_PAGE_LISTS ? sizeof(memblk) + sizeof(void *) * VLMEM_NCLASSES
                                    : sizeof(memblk);
}

/* 1 when the width bytes at a lie in the contents of blocks of the memory
 * managers, none of them in a block's header words or list heads: where
 * every cell the runtime makes for a model lies (its image, frames and
 * values). */
static inline int vlmem_incontents(uintptr_t a, uintptr_t width)
{
    uintptr_t first = a / VLMEM_PAGE, last = (a + width - 1) / VLMEM_PAGE;
    if (last >= VLMEM_NPAGES || last < first)
        return 0;
    unsigned char v = __atomic_load_n(&vlmem_pages[first], __ATOMIC_RELAXED);
    if (v == 0 || (v >= VLMEM_PAGE_FIRST && (a % VLMEM_PAGE) < vlmem_headbytes(v)))
        return 0;
    /* a cell across a page end: the next page continues the same block */
    return last == first ||
           __atomic_load_n(&vlmem_pages[last], __ATOMIC_RELAXED) == VLMEM_PAGE_IN;
}

/* First byte of a block's contents: after the header, and in the first block
 * of a recycling manager after the ten list heads as well. */
char *vlmem_datastart(const meman *m, const memblk *b);
/* Whether a piece of size bytes at pos ends strictly before end (the test
 * that decides whether a piece is cut from the current block). */
int vlmem_fits(uintptr_t pos, uint32_t size, uintptr_t end);

#endif
