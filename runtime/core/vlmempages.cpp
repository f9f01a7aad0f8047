/*
 * Pages for the memory managers' blocks, all of them in the arena: the
 * part of the address space below 4 GiB, reserved when the first block is
 * taken. Every reference the runtime keeps in a 4-byte slot (the model's
 * image, its texts and values, objects of modules) points into the arena,
 * so the slot holds the address itself and decoding is a widening (see
 * vlrefenc and vlrefdec in vlmem.h); the page map and the region table
 * keep their sizes.
 *
 * Blocks must be page-aligned whole pages (the page map of vlmem.h tells by
 * one lookup whether an address is a cell of a block), but an aligned heap
 * allocation leaves about a page unused around each block, and a mapping
 * per block may exhaust the kernel's limit of mappings in a large model. So
 * runs of up to OWN_PAGES pages are carved from regions of 1 MB, at 1 MB
 * slots of the arena, with one bit per page: set while the page belongs to
 * a block. A region that becomes empty is given back, except one kept for
 * the next blocks so that a manager opening and closing a block at a
 * boundary does not commit and decommit each time. Longer runs take slots
 * of their own.
 *
 * The processor's large page is 2 MB, two slots. A model that builds
 * millions of small objects takes one page fault per 4 KB of small pages,
 * and the faults' fixed cost, not the zeroing, is most of the kernel's
 * share of such a run. So once the process has SMALL_REGIONS regions, new
 * regions are committed two at a time, at a pair of slots starting at a
 * 2 MB boundary, as one range that asks the kernel for large pages
 * (madvise): its first touch is then one fault for both regions. The
 * second region of the pair is the empty region kept for the next blocks.
 * Runs of their own of 2 MB or more start at a 2 MB boundary and ask for
 * large pages too. The first regions keep small pages, so a small model's
 * memory stays as it was; where the kernel offers no large pages (or has
 * none free) nothing changes. A region given back is decommitted alone,
 * as before: the kernel splits the large page and the region's half of it
 * leaves the process.
 *
 * Runs of their own may also lie in the spill zone above 4 GiB (up to
 * 64 GiB): once the arena's free slots run low, long runs go there and
 * leave the arena's last SPILL_RESERVE slots to the regions, which hold the
 * objects that 4-byte slots refer to. A spilled run holds bulk data (the
 * values of a large array); a reference into it cannot be kept in 4 bytes
 * and stops the run as the arena's end ("Not enough memory", vlmem.cpp).
 * Under AddressSanitizer, whose shadow lies above 2 GiB, there is no spill
 * zone.
 *
 * One lock guards the regions: managers of different owners take blocks
 * from several threads.
 */
#include "vlmempages.h"
#include "vlrefcheck.h"

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>

#define PAGE 4096u
#define REGION_SHIFT 20
#define REGION_BYTES (1u << REGION_SHIFT)
#define REGION_PAGES (REGION_BYTES / PAGE)
#define REGION_WORDS (REGION_PAGES / 32)
#define NREGIONS (1u << (32 - REGION_SHIFT)) /* slots below 4 GiB */
/* Runs longer than this (256 KB) take slots of their own. */
#define OWN_PAGES 64u
/* The slots of one large page (2 MB), and the regions of a process that
 * keep small pages. */
#define LARGE_SLOTS 2u
#define SMALL_REGIONS 2u

#ifndef __has_feature
#define __has_feature(x) 0
#endif
/* The arena's slots: the first (null and the lowest addresses) and the last
 * (the top 64 KiB are never a reference, vlrefcheck.h) stay out. Under
 * AddressSanitizer the shadow memory begins at 2 GiB - 32 KiB. */
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
#define FIRST_SLOT 1u
#define END_SLOT 0x7FFu
#define SPILL_END_SLOT SPILL_FIRST_SLOT
#else
#define FIRST_SLOT 1u
#define END_SLOT (NREGIONS - 1u)
#define SPILL_END_SLOT (64u << 10) /* 64 GiB */
#endif
#define SPILL_FIRST_SLOT NREGIONS /* 4 GiB */
#define SPILL_RESERVE 512u        /* arena slots kept for regions once runs spill */

typedef struct region {
    char *base;
    uint32_t used[REGION_WORDS]; /* one bit per page, set while in a block */
    uint32_t nfree;
    struct region *prev, *next; /* the regions with free pages */
} region;

/* What each 1 MB slot below 64 GiB is to the arena and the spill zone. */
enum { SLOT_OUTSIDE = 0, SLOT_FREE, SLOT_REGION, SLOT_RUN };

/* A range of slots with its own search position and count of free slots. */
typedef struct zone {
    uint32_t first, end, next_fit, nfree;
    int reserved;
} zone;

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static region *at_slot[NREGIONS]; /* the region committed at each slot */
static unsigned char slot_kind[SPILL_END_SLOT > NREGIONS ? SPILL_END_SLOT : NREGIONS];
static zone arena = {FIRST_SLOT, END_SLOT, FIRST_SLOT, 0, 0};
static zone spill = {SPILL_FIRST_SLOT, SPILL_END_SLOT, SPILL_FIRST_SLOT, 0, 0};
static region *with_room;              /* list of regions with a free page */
static uint32_t nregions, nempty;

/* A child of fork() may take blocks while another thread of the parent
 * held the lock: the lock is held across fork and released on both sides. */
static void fork_prepare(void) { pthread_mutex_lock(&lock); }
static void fork_release(void) { pthread_mutex_unlock(&lock); }
__attribute__((constructor)) static void register_fork_handlers(void)
{
    pthread_atfork(fork_prepare, fork_release, fork_release);
}

static uintptr_t slot_of(const void *p) { return (uintptr_t)p >> REGION_SHIFT; }
static char *slot_addr(uint32_t slot) { return (char *)((uintptr_t)slot << REGION_SHIFT); }

#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer) || \
    __has_feature(leak_sanitizer)
#include <sanitizer/lsan_interface.h>
/* The leak checker scans no memory mapped by hand: the blocks in the zone
 * (its readable parts, as they are committed) hold pointers to malloc'ed
 * memory too, so the zone is one of its roots. */
static void scan_for_leaks(uint32_t first, uint32_t end)
{
    __lsan_register_root_region(slot_addr(first), (size_t)(end - first) << REGION_SHIFT);
}
#else
static void scan_for_leaks(uint32_t, uint32_t) {}
#endif

/* ---- The arena ------------------------------------------------------------ */

/* Address space of the slots [first, end) as reserved, inaccessible,
 * uncharged memory; 1 when the kernel gave exactly those addresses. */
static int reserve_at(uint32_t first, uint32_t end)
{
    size_t bytes = (size_t)(end - first) << REGION_SHIFT;
    void *want = slot_addr(first);
    void *p = mmap(want, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == want)
        return 1;
    if (p != MAP_FAILED)
        munmap(p, bytes);
    return 0;
}

/* Reserves a zone: all its slots at once, or each slot that nothing else
 * of the process (a program loaded low, a tool's own mappings) holds. */
static void reserve_zone(zone *z)
{
    z->reserved = 1;
    if (z->first >= z->end)
        return;
    int whole = reserve_at(z->first, z->end);
    if (!whole && z == &spill)
        return; /* the spill zone is taken whole or not at all */
    scan_for_leaks(z->first, z->end);
    for (uint32_t k = z->first; k < z->end; k++) {
        if (whole || reserve_at(k, k + 1)) {
            __atomic_store_n(&slot_kind[k], (unsigned char)SLOT_FREE, __ATOMIC_RELAXED);
            z->nfree++;
        }
    }
}

/* n consecutive free slots of z, the first a multiple of align, marked as
 * kind, or 0 when it has none. */
static uint32_t take_slots(zone *z, uint32_t n, unsigned char kind, uint32_t align)
{
    if (!z->reserved)
        reserve_zone(z);
    if (n > z->nfree)
        return 0;
    for (int pass = 0; pass < 2; pass++) {
        uint32_t from = pass == 0 ? z->next_fit : z->first;
        uint32_t run = 0;
        for (uint32_t k = from; k < z->end; k++) {
            run = slot_kind[k] == SLOT_FREE ? run + 1 : 0;
            if (run >= n && (k + 1 - n) % align == 0) {
                uint32_t first = k + 1 - n;
                for (uint32_t j = first; j <= k; j++)
                    __atomic_store_n(&slot_kind[j], kind, __ATOMIC_RELAXED);
                z->next_fit = k + 1;
                z->nfree -= n;
                return first;
            }
        }
    }
    return 0;
}

static void give_slots(uint32_t first, uint32_t n)
{
    zone *z = first >= spill.first ? &spill : &arena;
    for (uint32_t k = first; k < first + n; k++)
        __atomic_store_n(&slot_kind[k], (unsigned char)SLOT_FREE, __ATOMIC_RELAXED);
    z->nfree += n;
    if (first < z->next_fit)
        z->next_fit = first;
}

/* Makes bytes at p (inside reserved slots) readable, writable and zero;
 * 0 when the system has no memory left for them. With large, the kernel is
 * asked to back each whole 2 MB of them with one large page; the range
 * then joins a committed neighbour that asked the same into one mapping. */
static int commit(char *p, size_t bytes, int large)
{
    if (mmap(p, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        p)
        return 0;
#ifdef MADV_HUGEPAGE
    if (large)
        madvise(p, bytes, MADV_HUGEPAGE); /* advice only: small pages where it fails */
#else
    (void)large;
#endif
    return 1;
}

/* Gives the pages back to the system and keeps the addresses reserved.
 * The reference checks keep a table of the readable mappings and trust an
 * address found in it: the table is read again at their next check, or an
 * address of these pages (a number a crafted model hands over as a
 * reference) would be read after they became unreadable. */
static void decommit(char *p, size_t bytes)
{
    mmap(p, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
    vlmaps_changed();
}

/* The slots a run of npages pages takes. */
static uint32_t run_slots(uint32_t npages)
{
    return (uint32_t)(((uint64_t)npages * PAGE + REGION_BYTES - 1) >> REGION_SHIFT);
}

/* nslots free slots for a run, the first a multiple of align: in the arena
 * while it keeps SPILL_RESERVE free slots beside them, else in the spill
 * zone, else in what the arena has left; 0 when none has room. */
static uint32_t run_place(uint32_t nslots, uint32_t align)
{
    uint32_t first = 0;
    if (arena.nfree >= nslots + SPILL_RESERVE)
        first = take_slots(&arena, nslots, SLOT_RUN, align);
    if (!first)
        first = take_slots(&spill, nslots, SLOT_RUN, align);
    if (!first)
        first = take_slots(&arena, nslots, SLOT_RUN, align);
    return first;
}

/* npages of slots of their own: the run's first page, or null. A run of a
 * large page or more starts at a large page's boundary where there is
 * room for that, and asks for large pages. */
static char *take_run(uint32_t npages)
{
    uint32_t nslots = run_slots(npages);
    int large = (uint64_t)npages * PAGE >= (uint64_t)LARGE_SLOTS * REGION_BYTES;
    if (!arena.reserved)
        reserve_zone(&arena);
    uint32_t first = large ? run_place(nslots, LARGE_SLOTS) : 0;
    if (!first)
        first = run_place(nslots, 1);
    if (!first)
        return nullptr;
    char *p = slot_addr(first);
    if (!commit(p, (size_t)npages * PAGE, large)) {
        decommit(p, (size_t)npages * PAGE);
        give_slots(first, nslots);
        return nullptr;
    }
    return p;
}

static void give_run(char *p, uint32_t npages)
{
    uint32_t nslots = run_slots(npages);
    decommit(p, (size_t)npages * PAGE);
    give_slots((uint32_t)slot_of(p), nslots);
}

/* n regions' worth of committed pages at slots of their own (n is 1, or
 * LARGE_SLOTS for a pair at a large page's boundary), or null. */
static char *map_regions(uint32_t n, int large)
{
    uint32_t slot = take_slots(&arena, n, SLOT_REGION, n);
    if (!slot)
        return nullptr;
    char *p = slot_addr(slot);
    if (!commit(p, (size_t)n * REGION_BYTES, large)) {
        decommit(p, (size_t)n * REGION_BYTES);
        give_slots(slot, n);
        return nullptr;
    }
    return p;
}

static void unmap_region(char *base)
{
    decommit(base, REGION_BYTES);
    give_slots((uint32_t)slot_of(base), 1);
}

/* ---- Regions ----------------------------------------------------------- */

static void link_room(region *r)
{
    r->prev = nullptr;
    r->next = with_room;
    if (with_room)
        with_room->prev = r;
    with_room = r;
}

static void unlink_room(region *r)
{
    if (r->prev)
        r->prev->next = r->next;
    else
        with_room = r->next;
    if (r->next)
        r->next->prev = r->prev;
    r->prev = r->next = nullptr;
}

static void add_region(region *r, char *base)
{
    r->base = base;
    r->nfree = REGION_PAGES;
    at_slot[slot_of(base)] = r;
    link_room(r);
    nregions++;
    nempty++;
}

/* An empty region for the next blocks, or null. It is called when no
 * region has room, so no empty region is kept: once the process has its
 * small regions, a pair of them is made, the second kept empty. Where the
 * arena has no free pair at a large page's boundary (or the second
 * region's record cannot be had), one region is made. */
static region *new_region(void)
{
    region *r = (region *)calloc(1, sizeof *r);
    if (!r)
        return nullptr;
    int large = nregions >= SMALL_REGIONS;
    region *twin = large ? (region *)calloc(1, sizeof *twin) : nullptr;
    char *base = twin ? map_regions(LARGE_SLOTS, 1) : nullptr;
    if (base) {
        add_region(twin, base + REGION_BYTES);
    } else {
        free(twin);
        base = map_regions(1, large);
    }
    if (!base) {
        free(r);
        return nullptr;
    }
    add_region(r, base);
    return r;
}

static void drop_region(region *r)
{
    unlink_room(r);
    at_slot[slot_of(r->base)] = nullptr;
    unmap_region(r->base);
    free(r);
    nregions--;
    nempty--;
}

static int page_used(const region *r, uint32_t k) { return (r->used[k / 32] >> (k % 32)) & 1u; }

/* The first page of a run of n free pages in r, or REGION_PAGES. */
static uint32_t find_run(const region *r, uint32_t n)
{
    uint32_t run = 0;
    for (uint32_t k = 0; k < REGION_PAGES;) {
        if (run == 0 && k % 32 == 0 && r->used[k / 32] == UINT32_MAX) {
            k += 32; /* a word of used pages */
            continue;
        }
        if (page_used(r, k)) {
            run = 0;
        } else if (++run == n) {
            return k + 1 - n;
        }
        k++;
    }
    return REGION_PAGES;
}

static void set_pages(region *r, uint32_t first, uint32_t n, int used)
{
    for (uint32_t k = first; k < first + n; k++) {
        if (used)
            r->used[k / 32] |= 1u << (k % 32);
        else
            r->used[k / 32] &= ~(1u << (k % 32));
    }
}

static void *carve(region *r, uint32_t first, uint32_t n)
{
    if (r->nfree == REGION_PAGES)
        nempty--;
    set_pages(r, first, n, 1);
    r->nfree -= n;
    if (r->nfree == 0)
        unlink_room(r);
    return r->base + (size_t)first * PAGE;
}

static void *take_from_regions(uint32_t n)
{
    for (region *r = with_room; r; r = r->next) {
        if (r->nfree < n)
            continue;
        uint32_t first = find_run(r, n);
        if (first < REGION_PAGES)
            return carve(r, first, n);
    }
    region *r = new_region();
    return r ? carve(r, 0, n) : nullptr;
}

static void give_to_region(region *r, const void *run, uint32_t n)
{
    uint32_t first = (uint32_t)(((const char *)run - r->base) / PAGE);
    if (r->nfree == 0)
        link_room(r);
    set_pages(r, first, n, 0);
    r->nfree += n;
    if (r->nfree < REGION_PAGES)
        return;
    nempty++;
    if (nempty > 1)
        drop_region(r); /* one empty region is enough to keep */
}

/* ---- The interface ----------------------------------------------------- */

void *vlmem_takepages(uint32_t npages)
{
    if (npages == 0)
        return nullptr;
    pthread_mutex_lock(&lock);
    void *p = npages > OWN_PAGES ? take_run(npages) : take_from_regions(npages);
    pthread_mutex_unlock(&lock);
    return p;
}

void vlmem_givepages(void *run, uint32_t npages)
{
    if (!run || npages == 0)
        return;
    pthread_mutex_lock(&lock);
    if (npages > OWN_PAGES) {
        give_run((char *)run, npages);
    } else {
        region *r = at_slot[slot_of(run)];
        if (r)
            give_to_region(r, run, npages);
    }
    pthread_mutex_unlock(&lock);
}

uint32_t vlmem_regioncount(void)
{
    pthread_mutex_lock(&lock);
    uint32_t n = nregions;
    pthread_mutex_unlock(&lock);
    return n;
}

int vlmem_inregion(const void *p)
{
    if ((uintptr_t)p >> 32)
        return 0;
    pthread_mutex_lock(&lock);
    region *r = at_slot[slot_of(p)];
    int in = r && page_used(r, (uint32_t)(((const char *)p - r->base) / PAGE));
    pthread_mutex_unlock(&lock);
    return in;
}

int vlmem_inarena(const void *p)
{
    uintptr_t slot = (uintptr_t)p >> REGION_SHIFT;
    return slot >= FIRST_SLOT && slot < END_SLOT &&
           __atomic_load_n(&slot_kind[slot], __ATOMIC_RELAXED) >= SLOT_REGION;
}

int vlmem_inspill(const void *p)
{
    uintptr_t slot = (uintptr_t)p >> REGION_SHIFT;
    return slot >= SPILL_FIRST_SLOT && slot < SPILL_END_SLOT &&
           __atomic_load_n(&slot_kind[slot], __ATOMIC_RELAXED) == SLOT_RUN;
}
