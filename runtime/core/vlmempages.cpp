/*
 * Pages for the memory managers' blocks. Blocks must be page-aligned whole
 * pages (the page map of vlmem.h tells by one lookup whether an address is
 * a cell of a block), but an aligned heap allocation leaves about a page
 * unused around each block, and a mapping per block may exhaust the
 * kernel's limit of mappings in a large model. So runs of up to
 * OWN_PAGES pages are carved from regions of 1 MB, mapped at 1 MB
 * boundaries (the region of a page is its address shifted down), with one
 * bit per page: set while the page belongs to a block. A region that
 * becomes empty is unmapped, except one kept for the next blocks so that a
 * manager opening and closing a block at a boundary does not map and unmap
 * each time. Longer runs are mappings of their own.
 *
 * One lock guards the regions: managers of different owners take blocks
 * from several threads.
 */
#include "vlmempages.h"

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
#define NREGIONS (1u << (32 - REGION_SHIFT)) /* slots of the address space */
/* Runs longer than this (256 KB) are mappings of their own. */
#define OWN_PAGES 64u

typedef struct region {
    char *base;
    uint32_t used[REGION_WORDS]; /* one bit per page, set while in a block */
    uint32_t nfree;
    struct region *prev, *next; /* the regions with free pages */
} region;

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static region *at_slot[NREGIONS]; /* the region mapped at each 1 MB slot */
static region *with_room;         /* list of regions with a free page */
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

/* ---- Mappings ---------------------------------------------------------- */

/* bytes of fresh pages, or null; never a mapping that reaches the top of
 * the address space (its end would wrap to 0). An emulator may hand out
 * such a mapping first: it is kept unused and the next one is taken. */
static char *map_pages(size_t bytes)
{
    for (int tries = 0; tries < 2; tries++) {
        void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
        if ((uintptr_t)p <= UINTPTR_MAX - (uintptr_t)bytes)
            return (char *)p;
    }
    return nullptr;
}

/* A region's worth of pages at a 1 MB boundary: twice the size is mapped
 * and the ends outside the boundary are unmapped again. */
static char *map_region(void)
{
    size_t span = 2 * (size_t)REGION_BYTES;
    char *p = map_pages(span);
    if (!p)
        return nullptr;
    uintptr_t lead = (REGION_BYTES - (uintptr_t)p % REGION_BYTES) % REGION_BYTES;
    size_t tail = span - lead - REGION_BYTES;
    if (lead)
        munmap(p, lead);
    if (tail)
        munmap(p + lead + REGION_BYTES, tail);
    return p + lead;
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

static region *new_region(void)
{
    region *r = (region *)calloc(1, sizeof *r);
    if (!r)
        return nullptr;
    r->base = map_region();
    if (!r->base) {
        free(r);
        return nullptr;
    }
    r->nfree = REGION_PAGES;
    at_slot[slot_of(r->base)] = r;
    link_room(r);
    nregions++;
    nempty++;
    return r;
}

static void drop_region(region *r)
{
    unlink_room(r);
    at_slot[slot_of(r->base)] = nullptr;
    munmap(r->base, REGION_BYTES);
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
    if (npages > OWN_PAGES) {
        uint64_t bytes = (uint64_t)npages * PAGE;
        /* no object larger than the largest pointer difference, as malloc */
        return bytes <= (uint64_t)PTRDIFF_MAX ? map_pages((size_t)bytes) : nullptr;
    }
    pthread_mutex_lock(&lock);
    void *p = take_from_regions(npages);
    pthread_mutex_unlock(&lock);
    return p;
}

void vlmem_givepages(void *run, uint32_t npages)
{
    if (!run || npages == 0)
        return;
    if (npages > OWN_PAGES) {
        munmap(run, (size_t)npages * PAGE);
        return;
    }
    pthread_mutex_lock(&lock);
    region *r = at_slot[slot_of(run)];
    if (r)
        give_to_region(r, run, npages);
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
    pthread_mutex_lock(&lock);
    region *r = at_slot[slot_of(p)];
    int in = r && page_used(r, (uint32_t)(((const char *)p - r->base) / PAGE));
    pthread_mutex_unlock(&lock);
    return in;
}
