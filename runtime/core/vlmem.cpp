/*
 * Block memory managers: pieces cut in order from a chain of heap blocks,
 * released as a whole or back to a mark, and in recycling managers given
 * back by size and handed out again. See vlmem.h for the layouts.
 *
 * A recycling manager keeps its ten size-class list heads in its first
 * block, right after the block header; managers that do not recycle point
 * at one shared array of null heads, so the allocation path needs no test.
 */
#include "vlmem.h"
#include "vlobjhdr.h"

#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include "vlmempages.h"
#include "vlmsg.h"

static_assert(sizeof(memblk) == 4 * sizeof(void *), "block header: four pointers");
static_assert(sizeof(meman) == 4 * sizeof(void *) + 16, "meman: four pointers, four words");
static_assert(alignof(memfree) == 4 && sizeof(memfree) <= 48, "ring node: fits the smallest large piece at any 4-aligned place");

meman vlintdefs;

#define HDRBYTES ((uint32_t)sizeof(memblk)) /* a block's header */

#define LISTBYTES ((uint32_t)(VLMEM_NCLASSES * sizeof(void *))) /* the ten list heads */
#define LISTBLOCK ((uint32_t)sizeof(memblk) + LISTBYTES)  /* a first block holding only them */
/* Larger requests could not be measured in 32 bits with their header. */
#define MAXREQUEST (UINT32_MAX - 64)

/* Read only: the list heads of every manager that does not recycle. */
static void *no_lists[VLMEM_NCLASSES];

[[noreturn]] static void out_of_memory(void)
{
    vlerror(nullptr, VLE_NOMEM);
    abort(); /* not reached: the message is fatal */
}

[[noreturn]] static void internal_error(const char *routine, const char *reason)
{
    vlerror(nullptr, VLE_INTERNAL, routine, reason);
    abort();
}

static int aligned(const meman *m) { return (m->flags & VLMEM_ALIGN8) != 0; }

/* The link word of a free piece of a size-class list: the piece may be only
 * 4-aligned, so the pointer is copied, not loaded. */
static inline void *list_link(const void *piece)
{
    void *next;
    memcpy(&next, piece, sizeof next);
    return next;
}
static inline void set_list_link(void *piece, void *next) { memcpy(piece, &next, sizeof next); }
static int recycling(const meman *m) { return (m->flags & VLMEM_RECYCLE) != 0; }

char *vlmem_datastart(const meman *m, const memblk *b)
{
    char *start = (char *)(b + 1);
    if (b == m->first && recycling(m))
        start += LISTBYTES;
    return start;
}

uintptr_t vlmem_lowest = UINTPTR_MAX;
uintptr_t vlmem_highest;

/* The span of every block ever made grows to take in [lo, hi). */
static void widen_span(uintptr_t lo, uintptr_t hi)
{
    uintptr_t seen = __atomic_load_n(&vlmem_lowest, __ATOMIC_RELAXED);
    while (lo < seen && !__atomic_compare_exchange_n(&vlmem_lowest, &seen, lo, 1,
                                                     __ATOMIC_RELAXED, __ATOMIC_RELAXED))
        ;
    seen = __atomic_load_n(&vlmem_highest, __ATOMIC_RELAXED);
    while (hi > seen && !__atomic_compare_exchange_n(&vlmem_highest, &seen, hi, 1,
                                                     __ATOMIC_RELAXED, __ATOMIC_RELAXED))
        ;
}

/* The pages of the blocks: every block is whole pages of its own (its
 * allocation rounded up to pages and page-aligned), so that one byte per
 * page of the 32-bit address space tells whether an address lies in a
 * block, and in which part: VLMEM_PAGE_IN for a page of a block,
 * VLMEM_PAGE_FIRST for a block's first page (the four header words),
 * VLMEM_PAGE_LISTS for the first page of a recycling manager's first block
 * (the header and the ten list heads).
 *
 * The table is a mapping of its own rather than a static array: its 16 MB
 * hold no pointer, yet a leak checker reads every static array of a
 * program when it ends, which for this one alone touched 4096 pages at
 * every exit of every program of the runtime. A mapping's pages are made
 * only when a block's pages are first marked. */
unsigned char *vlmem_pages;

/* Runs when the library is loaded, before the constructors of its own and
 * of the programs and modules that use it, which may already make blocks. */
__attribute__((constructor(101))) static void map_page_table(void)
{
    void *p = mmap(nullptr, VLMEM_NPAGES, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        out_of_memory();
    vlmem_pages = (unsigned char *)p;
}

static uint32_t block_pages(uint32_t bytes)
{
    return (uint32_t)(((uint64_t)bytes + VLMEM_PAGE - 1) / VLMEM_PAGE);
}

static void mark_pages(memblk *b, uint32_t bytes, unsigned char first)
{
    uintptr_t page = (uintptr_t)b / VLMEM_PAGE;
    uint32_t n = block_pages(bytes);
    if (page + n > VLMEM_NPAGES)
        return; /* beyond the map (a wider address space): never a cell */
    __atomic_store_n(&vlmem_pages[page], first, __ATOMIC_RELAXED);
    for (uint32_t k = 1; k < n; k++)
        __atomic_store_n(&vlmem_pages[page + k], (unsigned char)VLMEM_PAGE_IN, __ATOMIC_RELAXED);
}

/* Frees a block and forgets its pages. */
static void drop_block(memblk *b)
{
    uintptr_t page = (uintptr_t)b / VLMEM_PAGE;
    uint32_t n = block_pages((uint32_t)(b->end - (char *)b));
    for (uint32_t k = 0; k < n && page + k < VLMEM_NPAGES; k++)
        __atomic_store_n(&vlmem_pages[page + k], (unsigned char)0, __ATOMIC_RELAXED);
    vlmem_givepages(b, n);
}

/* Blocks are runs of whole pages (vlmempages.cpp): page-aligned without
 * the waste an aligned heap allocation leaves around each block. */
static memblk *new_block(uint32_t bytes)
{
    memblk *b = (memblk *)vlmem_takepages(block_pages(bytes));
    if (!b)
        out_of_memory();
    mark_pages(b, bytes, VLMEM_PAGE_FIRST);
    widen_span((uintptr_t)b, (uintptr_t)b + bytes);
    b->prev = nullptr;
    b->next = nullptr;
    b->freepos = (char *)(b + 1);
    b->end = (char *)b + bytes;
    return b;
}

static uint32_t own_block_bytes(const meman *m, uint32_t size)
{
    return m->blksize > size + HDRBYTES ? m->blksize : size + HDRBYTES;
}

/* Forgets every block pointer and every recycled piece. */
static void set_empty(meman *m)
{
    m->first = nullptr;
    m->current = nullptr;
    m->lists = nullptr;
    m->ring = nullptr;
    m->nsmall = 0;
    m->nlarge = 0;
}

static void forget_recycled(meman *m)
{
    if (recycling(m) && m->lists)
        memset(m->lists, 0, LISTBYTES);
    m->ring = nullptr;
    m->nsmall = 0;
    m->nlarge = 0;
}

/* A manager that recycles starts with its list heads in its first block. */
static memblk *start_recycling(meman *m, uint32_t bytes)
{
    memblk *b = new_block(bytes);
    if ((uintptr_t)b / VLMEM_PAGE < VLMEM_NPAGES)
        __atomic_store_n(&vlmem_pages[(uintptr_t)b / VLMEM_PAGE], (unsigned char)VLMEM_PAGE_LISTS,
                         __ATOMIC_RELAXED);
    m->first = m->current = b;
    m->lists = (void **)(b + 1);
    memset(m->lists, 0, LISTBYTES);
    b->freepos += LISTBYTES;
    return b;
}

/* ---- The ring of large free pieces ------------------------------------ */

/* Free pieces keep their links in their own bytes, which a crafted model
 * may have stored into through a stale reference: a link is followed only
 * when it names a piece in the contents of the managers' blocks, and a
 * list or ring found broken is forgotten (its pieces stay unused until the
 * manager is released), so that no allocation hands out other memory. */
static inline __attribute__((always_inline)) int piece_ok(const void *p, uint32_t width)
{
    return p && vlmem_incontents((uintptr_t)p, width);
}

static void forget_ring(meman *m)
{
    m->ring = nullptr;
    m->nlarge = 0;
}

/* The node of this size, or, when there is none, the node at which a walk
 * from the current node stopped (the one before the current node); null
 * when the ring was broken (it is forgotten). */
static memfree *ring_walk(meman *m, uint32_t size)
{
    memfree *start = m->ring, *p = start;
    if (!piece_ok(start, sizeof(memfree)) || !piece_ok(start->prev, sizeof(memfree))) {
        forget_ring(m);
        return nullptr;
    }
    /* at most one node per counted piece */
    for (uint32_t steps = 0; p->size != size && p != start->prev; steps++) {
        p = p->next;
        if (steps > m->nlarge || !piece_ok(p, sizeof(memfree))) {
            forget_ring(m);
            return nullptr;
        }
    }
    if (!piece_ok(p->next, sizeof(memfree)) || !piece_ok(p->prev, sizeof(memfree)) ||
        (p->chain && !piece_ok(p->chain, sizeof(memfree)))) {
        forget_ring(m);
        return nullptr;
    }
    return p;
}

/* Puts piece in node's place in the ring. */
static void ring_replace(memfree *node, memfree *piece)
{
    if (node->next == node) {
        piece->prev = piece->next = piece;
        return;
    }
    piece->prev = node->prev;
    piece->next = node->next;
    node->prev->next = piece;
    node->next->prev = piece;
}

static __attribute__((noinline)) void *ring_take(meman *m, uint32_t size)
{
    memfree *node = ring_walk(m, size);
    if (!node || node->size != size)
        return nullptr;
    if (node->chain) {
        ring_replace(node, node->chain);
        m->ring = node->chain;
    } else if (node->next == node) {
        m->ring = nullptr;
    } else {
        node->prev->next = node->next;
        node->next->prev = node->prev;
        m->ring = node->next;
    }
    m->nlarge--;
    return node;
}

static void ring_put(meman *m, void *addr, uint32_t size)
{
    memfree *piece = (memfree *)addr;
    piece->size = size;
    piece->chain = nullptr;
    memfree *node = m->ring ? ring_walk(m, size) : nullptr;
    if (!node) {
        piece->prev = piece->next = piece;
    } else if (node->size == size) {
        ring_replace(node, piece);
        piece->chain = node;
    } else {
        piece->next = node;
        piece->prev = node->prev;
        node->prev->next = piece;
        node->prev = piece;
    }
    m->ring = piece;
    m->nlarge++;
}

/* ---- Allocation -------------------------------------------------------- */

/* The first piece of an empty manager, or null when a recycling manager only
 * got its block of list heads and the piece must come from a block of its
 * own. */
static __attribute__((noinline)) void *first_piece(meman *m, uint32_t size)
{
    if (recycling(m)) {
        if (m->blksize <= size + LISTBLOCK) {
            memblk *b = start_recycling(m, LISTBLOCK);
            (void)b; /* full from the start */
            return nullptr;
        }
        memblk *b = start_recycling(m, m->blksize);
        char *p = b->freepos;
        b->freepos += size;
        return p;
    }
    memblk *b = new_block(own_block_bytes(m, size));
    m->first = m->current = b;
    m->lists = no_lists;
    char *p = b->freepos;
    b->freepos += size;
    return p;
}

static inline __attribute__((always_inline)) void *take_recycled(meman *m,
                                                                 uint32_t size)
{
    if (size >= 8 && size <= 47) {
        void **list = &m->lists[size / 4 - 2];
        void *p = *list;
        if (p && !piece_ok(p, size)) {
            *list = nullptr; /* broken: forgotten */
            p = nullptr;
        }
        if (p) {
            *list = list_link(p);
            m->nsmall--;
            return p;
        }
    }
    if (m->ring && size > 40 && size < m->blksize)
        return ring_take(m, size);
    return nullptr;
}

static inline int fits(uintptr_t pos, uint32_t size, uintptr_t end)
{
    /* pos + size could wrap around the top of the address space: compare
     * with the room left instead. */
    return pos < end && size < end - pos;
}

int vlmem_fits(uintptr_t pos, uint32_t size, uintptr_t end) { return fits(pos, size, end); }

/* The piece at the start of a new block linked after the current one. */
static __attribute__((noinline)) void *piece_of_new_block(meman *m, uint32_t size)
{
    memblk *b = m->current;
    memblk *nb = new_block(own_block_bytes(m, size));
    nb->prev = b;
    b->next = nb;
    m->current = nb;
    char *p = nb->freepos;
    nb->freepos += size;
    return p;
}

static inline void *cut_piece(meman *m, uint32_t size)
{
    memblk *b = m->current;
    char *p = b->freepos;
    if (aligned(m) && size % 8 == 0)
        p = (char *)(((uintptr_t)p + 7) & ~(uintptr_t)7);
    if (fits((uintptr_t)p, size, (uintptr_t)b->end)) {
        b->freepos = p + size;
        return p;
    }
    return piece_of_new_block(m, size);
}

static inline void *allocate(meman *m, uint32_t size)
{
    if (aligned(m) && size < 8)
        size = 8;
    if (size > MAXREQUEST)
        out_of_memory();
    if (!m->current) {
        void *p = first_piece(m, size);
        if (p)
            return p;
    }
    void *p = take_recycled(m, size);
    return p ? p : cut_piece(m, size);
}

VL_API void *vlallocmem(meman *m, uint32_t size, int zero)
{
    void *p = allocate(m, size);
    if (zero)
        memset(p, 0, size);
    return p;
}

/* ---- Giving back ------------------------------------------------------- */

/* The current block became empty: free it. */
static void drop_current(meman *m)
{
    memblk *b = m->current;
    memblk *prev = b->prev;
    drop_block(b);
    if (!prev) {
        set_empty(m);
        return;
    }
    prev->next = nullptr;
    m->current = prev;
}

/* A piece that fills a block of its own: unlink that block and free it. */
static void drop_own_block(meman *m, void *addr)
{
    memblk *b = (memblk *)addr - 1;
    if (b->prev)
        b->prev->next = b->next;
    else
        m->first = b->next;
    if (b->next)
        b->next->prev = b->prev;
    else
        m->current = b->prev;
    drop_block(b);
    if (!m->first)
        set_empty(m);
}

VL_API void vlrecyclemem(meman *m, void *addr, uint32_t size)
{
    if (!addr || !m->current)
        return;
    if (aligned(m) && size < 8)
        size = 8;
    char *a = (char *)addr;
    memblk *b = m->current;
    if (b->freepos == a + size || (aligned(m) && b->freepos == a + size + 4)) {
        b->freepos = a;
        if (a == vlmem_datastart(m, b))
            drop_current(m);
        return;
    }
    if (size >= m->blksize) {
        drop_own_block(m, addr);
        return;
    }
    if (!recycling(m) || size < 8)
        return; /* left unused until the manager is released */
    if (size <= 47) {
        void **list = &m->lists[size / 4 - 2];
        set_list_link(addr, *list);
        *list = addr;
        m->nsmall++;
        return;
    }
    ring_put(m, addr, size);
}

static int in_block(const memblk *b, const void *mark)
{
    return (uintptr_t)b <= (uintptr_t)mark && (uintptr_t)mark <= (uintptr_t)b->end;
}

static void free_blocks_after(meman *m, memblk *keep)
{
    memblk *b = m->current;
    while (b != keep) {
        memblk *prev = b->prev;
        drop_block(b);
        b = prev;
    }
    if (keep)
        keep->next = nullptr;
    m->current = keep;
}

/* The last objects the reference checks found of each kind
 * (vlobjhdr.h): forgotten whenever memory is given back in bulk, so that
 * no address of a freed block passes them. */
const void *vlobj_lastok[8];

static void forget_checked(void)
{
    for (int k = 0; k < 8; k++)
        __atomic_store_n(&vlobj_lastok[k], (const void *)nullptr, __ATOMIC_RELAXED);
}

VL_API void vlfreemem(meman *m, void *mark)
{
    forget_checked();
    if (!mark) {
        /* The mark of an empty manager: nothing lies before it. */
        vlclearmeman(m);
        return;
    }
    memblk *b = m->current;
    while (b && !in_block(b, mark))
        b = b->prev;
    if (!b)
        internal_error("freemem", "address not found");
    free_blocks_after(m, b);
    if ((uintptr_t)mark <= (uintptr_t)vlmem_datastart(m, b)) {
        memblk *prev = b->prev;
        if (!prev) {
            drop_block(b);
            set_empty(m);
            return;
        }
        drop_block(b);
        prev->next = nullptr;
        m->current = prev;
    } else {
        b->freepos = (char *)mark;
    }
    forget_recycled(m);
}

VL_API int vlclearmeman(meman *m)
{
    forget_checked();
    memblk *b = m->first;
    while (b) {
        memblk *next = b->next;
        drop_block(b);
        b = next;
    }
    set_empty(m);
    return 0;
}

/* ---- Set-up and inspection --------------------------------------------- */

VL_API int vlinitmeman(meman *m, uint32_t blksize, int type)
{
    static const uint32_t type_flags[4] = {0, VLMEM_RECYCLE, VLMEM_RECYCLE | VLMEM_ALIGN8,
                                           VLMEM_ALIGN8};
    if (type < 0 || type > 3)
        internal_error("initmem", "wrong manager type");
    memset(m, 0, sizeof *m);
    if (blksize < VLMEM_DEFBLKSIZE)
        blksize = VLMEM_DEFBLKSIZE;
    else if (blksize > UINT32_MAX - 7)
        blksize = UINT32_MAX - 7;
    else
        blksize = (blksize + 7) & ~7u;
    m->blksize = blksize;
    m->flags = type_flags[type];
    return type;
}

VL_API void *vlchgmeman(meman *target, meman *source, void *addr, uint32_t size)
{
    if (!addr)
        return nullptr;
    void *p = allocate(target, size);
    memcpy(p, addr, size);
    vlrecyclemem(source, addr, size);
    return p;
}

VL_API void *vlnextmemblk(meman *m, uint32_t *room)
{
    memblk *b = m->current;
    if (room)
        *room = b ? (uint32_t)(b->end - b->freepos) : 0;
    return b ? b->freepos : nullptr;
}

static uint32_t used_bytes(const meman *m, const memblk *b)
{
    return (uint32_t)(b->freepos - vlmem_datastart(m, b));
}

VL_API uint32_t vlemoffset(meman *m, const void *addr)
{
    if (!m->current)
        return 0;
    uint32_t offset = (uint32_t)((const char *)addr - vlmem_datastart(m, m->current));
    for (memblk *b = m->first; b && b != m->current; b = b->next)
        offset += used_bytes(m, b);
    return offset;
}

VL_API uint32_t vlcopymeman(meman *m, void *buffer, uint32_t n)
{
    uint32_t done = 0;
    for (memblk *b = m->first; b && done < n; b = b->next) {
        uint32_t len = used_bytes(m, b);
        if (len > n - done)
            len = n - done;
        memcpy((char *)buffer + done, vlmem_datastart(m, b), len);
        done += len;
    }
    return done;
}

VL_API uint32_t vlsizememan(meman *m)
{
    uint32_t total = 0;
    for (memblk *b = m->first; b; b = b->next)
        total += used_bytes(m, b);
    return total;
}

void vlrefenc_fault(const void *p)
{
    if (vlmem_inspill(p))
        out_of_memory(); /* the arena is full: bulk data spilled above it */
    internal_error("vlrefenc", "a reference outside the arena");
}
