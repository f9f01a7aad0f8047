/*
 * Block memory managers: block layout, alignment, the strict end test,
 * pieces with blocks of their own, recycling by size class and through the
 * ring of large pieces, marks and release, clearing, the content functions,
 * writing the contents to a stream, and the fatal paths (exhausted heap,
 * bad type, unknown mark, dumping an empty manager).
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "streamfixture.h"
#include "vlmem.h"
#include "vlmempages.h"
#include "vlrefcheck.h"

/* Lets the heap say no instead of aborting under AddressSanitizer, so that
 * the out-of-memory path can be reached. */
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options() {
    return "allocator_may_return_null=1:intercept_tls_get_addr=0";
}

namespace {

/* The ten list heads at the start of a recycling manager's first block, and
 * a first block holding nothing else. */
const uint32_t LIST_HEADS = (uint32_t)(VLMEM_NCLASSES * sizeof(void *));
const uint32_t LIST_BLOCK = (uint32_t)sizeof(memblk) + LIST_HEADS;

struct Manager {
    meman m;
    explicit Manager(int type, uint32_t blksize = 4096) { vlinitmeman(&m, blksize, type); }
    ~Manager() { vlclearmeman(&m); }
    char *alloc(uint32_t size, int zero = 0) { return (char *)vlallocmem(&m, size, zero); }
    void recycle(void *p, uint32_t size) { vlrecyclemem(&m, p, size); }
    char *mark() { return (char *)vlnextmemblk(&m, nullptr); }
    int blocks() const
    {
        int n = 0;
        for (memblk *b = m.first; b; b = b->next)
            n++;
        return n;
    }
};

uint32_t block_bytes(const memblk *b) { return (uint32_t)(b->end - (const char *)b); }
char *data_of(memblk *b) { return (char *)(b + 1); }

int ring_nodes(const meman &m)
{
    if (!m.ring)
        return 0;
    int n = 0;
    const memfree *p = m.ring;
    do {
        EXPECT_EQ(p->next->prev, p);
        n++;
        p = p->next;
    } while (p != m.ring && n < 1000);
    return n;
}

TEST(Memory, InitSetsBlockSizeAndFlagsOfEachType)
{
    struct Case {
        uint32_t given, blksize;
        int type;
        uint32_t flags;
    } cases[] = {
        {0, 4096, 0, 0},
        {4095, 4096, 1, VLMEM_RECYCLE},
        {5000, 5000, 2, VLMEM_RECYCLE | VLMEM_ALIGN8},
        {5001, 5008, 3, VLMEM_ALIGN8},
        {0xFFFFFFFFu, 0xFFFFFFF8u, 0, 0},
    };
    for (const Case &c : cases) {
        meman m;
        memset(&m, 0xA5, sizeof m);
        EXPECT_EQ(vlinitmeman(&m, c.given, c.type), c.type);
        EXPECT_EQ(m.blksize, c.blksize) << c.given;
        EXPECT_EQ(m.flags, c.flags);
        EXPECT_EQ(m.first, nullptr);
        EXPECT_EQ(m.current, nullptr);
        EXPECT_EQ(m.lists, nullptr);
        EXPECT_EQ(m.ring, nullptr);
        EXPECT_EQ(m.nsmall + m.nlarge, 0u);
        uint32_t room = 7;
        EXPECT_EQ(vlnextmemblk(&m, &room), nullptr);
        EXPECT_EQ(room, 0u);
        EXPECT_EQ(vlsizememan(&m), 0u);
    }
}

TEST(Memory, FirstBlockLayout)
{
    Manager plain(0);
    char *p = plain.alloc(100);
    ASSERT_NE(plain.m.first, nullptr);
    EXPECT_EQ(plain.m.first, plain.m.current);
    EXPECT_EQ(p, data_of(plain.m.first));
    EXPECT_EQ(block_bytes(plain.m.first), 4096u);
    EXPECT_EQ(plain.m.first->freepos, p + 100);
    EXPECT_EQ(plain.m.lists[0], nullptr); /* the shared empty heads */

    Manager rec(1);
    char *q = rec.alloc(100);
    EXPECT_EQ((void *)rec.m.lists, (void *)data_of(rec.m.first));
    EXPECT_EQ(q, data_of(rec.m.first) + LIST_HEADS);
    EXPECT_EQ(vlsizememan(&rec.m), 100u);
    for (int i = 0; i < VLMEM_NCLASSES; i++)
        EXPECT_EQ(rec.m.lists[i], nullptr);
}

TEST(Memory, RecyclingManagerWithSmallBlocksStartsWithListBlock)
{
    const uint32_t filling = 4096 - LIST_BLOCK; /* 4096 <= filling + LIST_BLOCK */
    Manager rec(1);
    char *p = rec.alloc(filling);
    memblk *first = rec.m.first;
    EXPECT_EQ(block_bytes(first), LIST_BLOCK);
    EXPECT_EQ(first->freepos, first->end);
    ASSERT_EQ(first->next, rec.m.current);
    EXPECT_EQ(p, data_of(rec.m.current));
    EXPECT_EQ(block_bytes(rec.m.current), 4096u);
    EXPECT_EQ(vlsizememan(&rec.m), filling);

    Manager fits(1); /* 4096 > filling - 1 + LIST_BLOCK */
    fits.alloc(filling - 1);
    EXPECT_EQ(fits.blocks(), 1);
}

TEST(Memory, AlignedManagerRoundsAndPads)
{
    Manager al(3);
    char *a = al.alloc(0);
    char *b = al.alloc(7);
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ((uintptr_t)a % 8, 0u);
    char *c = al.alloc(12); /* free position now 4 modulo 8 */
    ASSERT_EQ((uintptr_t)al.mark() % 8, 4u);
    char *d = al.alloc(12); /* not a multiple of 8: no padding */
    EXPECT_EQ(d, c + 12);
    ASSERT_EQ((uintptr_t)al.mark() % 8, 0u);
    al.alloc(4); /* 8 bytes: stays aligned */
    char *e = al.alloc(12);
    ASSERT_EQ((uintptr_t)al.mark() % 8, 4u);
    char *f = al.alloc(16);
    EXPECT_EQ(f, e + 16);
    EXPECT_EQ((uintptr_t)f % 8, 0u);

    char *h = al.alloc(13); /* an odd end: the next multiple of 8 is rounded up to */
    char *i = al.alloc(16);
    EXPECT_EQ((uintptr_t)i % 8, 0u);
    EXPECT_GE(i, h + 13);
    EXPECT_LT(i, h + 13 + 8);

    Manager plain(0); /* no alignment: a 2-byte piece stays 2 bytes */
    char *g = plain.alloc(2);
    EXPECT_EQ(plain.alloc(16), g + 2);
}

TEST(Memory, PieceEndingAtBlockEndStartsNewBlock)
{
    for (uint32_t last : {79u, 80u}) {
        Manager plain(0);
        plain.alloc(4096 - (uint32_t)sizeof(memblk) - 80);
        uint32_t room = 0;
        char *pos = (char *)vlnextmemblk(&plain.m, &room);
        ASSERT_EQ(room, 80u);
        char *p = plain.alloc(last);
        if (last < room) {
            EXPECT_EQ(p, pos);
            EXPECT_EQ(plain.blocks(), 1);
        } else {
            EXPECT_NE(p, pos);
            EXPECT_EQ(plain.blocks(), 2);
            EXPECT_EQ(p, data_of(plain.m.current));
            EXPECT_EQ(plain.m.first->freepos, pos); /* the old block keeps its room */
        }
    }
}

/* The end test compares with the room left: a piece that would run past
 * the top of the address space does not fit. */
TEST(Memory, EndTestDoesNotWrapAroundTheAddressSpace)
{
    struct Case {
        uintptr_t pos;
        uint32_t size;
        uintptr_t end;
        int fits;
    } cases[] = {
        {0xFFFFFF00u, 0x100u, 0xFFFFFFF0u, 0}, {0xFFFFFF00u, 0xEFu, 0xFFFFFFF0u, 1},
        {0xFFFFFF00u, 0xF0u, 0xFFFFFFF0u, 0},  {0xFFFFFF00u, 0xFFFFFFFFu, 0xFFFFFFF0u, 0},
        {0x1000u, 0x10u, 0x1010u, 0},          {0x1000u, 0x0Fu, 0x1010u, 1},
        {0x1014u, 0x0u, 0x1010u, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vlmem_fits(c.pos, c.size, c.end), c.fits)
            << std::hex << c.pos << " + " << c.size << " < " << c.end;

    /* A current block that lies near the top: the request gets a new block
     * instead of the memory past the old block's end. */
    memblk top = {nullptr, nullptr, (char *)(uintptr_t)0xFFFFFF00u, (char *)(uintptr_t)0xFFFFFFF0u};
    meman m;
    vlinitmeman(&m, 4096, 0);
    m.first = m.current = &top;
    char *p = (char *)vlallocmem(&m, 0x200, 1);
    EXPECT_NE((uintptr_t)p, 0xFFFFFF00u);
    ASSERT_NE(m.current, &top);
    EXPECT_EQ(p, data_of(m.current));
    EXPECT_EQ(top.freepos, (char *)(uintptr_t)0xFFFFFF00u);
    top.next->prev = nullptr; /* the new block is released; the stand-in top is no block */
    m.first = top.next;
    vlclearmeman(&m);
}

/* Blocks are carved from shared mapped regions: thousands of one-page
 * blocks take a handful of mappings, the pages of a released block stop
 * being cells although their region stays mapped, and released pages are
 * handed out again before a new region is mapped. */
TEST(Memory, BlocksShareRegionsAndReleasedPagesAreNoCells)
{
    const uint32_t start = vlmem_regioncount();
    std::vector<Manager *> mans;
    std::vector<char *> firsts;
    for (int k = 0; k < 1000; k++) {
        mans.push_back(new Manager(VLMEM_ALIGNED));
        firsts.push_back(mans.back()->alloc(64));
        mans.back()->alloc(4020); /* a second block */
    }
    /* 2000 pages: 8 regions of 256 pages, one more when a region was
     * partly used before */
    EXPECT_LE(vlmem_regioncount(), start + 9);
    for (int k = 0; k < 1000; k++) {
        memblk *b = mans[k]->m.first;
        EXPECT_EQ((uintptr_t)b % VLMEM_PAGE, 0u);
        EXPECT_TRUE(vlmem_inregion(b));
        EXPECT_TRUE(vlmem_incontents((uintptr_t)firsts[k], 64));
        EXPECT_FALSE(vlmem_incontents((uintptr_t)b, 4)) << "header words";
    }
    for (int k = 0; k < 1000; k += 2)
        vlclearmeman(&mans[k]->m);
    for (int k = 0; k < 1000; k += 2) {
        EXPECT_FALSE(vlmem_incontents((uintptr_t)firsts[k], 8)) << k;
        EXPECT_FALSE(vlmem_inregion(firsts[k]));
    }
    const uint32_t mapped = vlmem_regioncount();
    for (int k = 0; k < 1000; k += 2)
        mans[k]->alloc(64);
    EXPECT_EQ(vlmem_regioncount(), mapped) << "released pages come first";
    for (Manager *m : mans)
        delete m;
    EXPECT_LE(vlmem_regioncount(), start + 1) << "empty regions are unmapped";
}

/* A block of a few pages is one run inside a region (a cell across a page
 * end passes); a block above 256 KB is a mapping of its own. Both stop
 * being cells when they are given back. */
TEST(Memory, MultiPageAndLargeBlocks)
{
    Manager mm(VLMEM_RECYCLING_ALIGNED);
    mm.alloc(16);
    char *mid = mm.alloc(3 * 4096);
    char *big = mm.alloc(300 * 1024);
    EXPECT_TRUE(vlmem_inregion(mid));
    EXPECT_FALSE(vlmem_inregion(big));
    uintptr_t cross = ((uintptr_t)mid + 4096) & ~(uintptr_t)4095;
    EXPECT_TRUE(vlmem_incontents(cross - 4, 8));
    EXPECT_TRUE(vlmem_incontents((uintptr_t)mid + 3 * 4096 - 8, 8));
    EXPECT_TRUE(vlmem_incontents((uintptr_t)big + 300 * 1024 - 8, 8));
    memset(big, 1, 300 * 1024);
    mm.recycle(big, 300 * 1024);
    mm.recycle(mid, 3 * 4096);
    EXPECT_FALSE(vlmem_incontents((uintptr_t)mid, 8));
    EXPECT_FALSE(vlmem_incontents((uintptr_t)big, 8));
}

/* The mapping of /proc/self/smaps that holds p: its bounds and its flags
 * ("rd wr mr mw me ac ..."); flags "" when no mapping holds it. */
struct Mapping {
    uintptr_t lo = 0, hi = 0;
    std::string flags;
};

Mapping mapping_of(const void *p)
{
    Mapping m;
    FILE *f = fopen("/proc/self/smaps", "r");
    if (!f)
        return m;
    char line[512];
    int inside = 0;
    while (fgets(line, sizeof line, f)) {
        unsigned long lo, hi;
        if (sscanf(line, "%lx-%lx ", &lo, &hi) == 2) { /* a mapping's first line */
            inside = (uintptr_t)p >= lo && (uintptr_t)p < hi;
            if (inside) {
                m.lo = lo;
                m.hi = hi;
            }
            continue;
        }
        if (inside && strncmp(line, "VmFlags:", 8) == 0) {
            m.flags = line + 8;
            break;
        }
    }
    fclose(f);
    return m;
}

int asks_large_pages(const Mapping &m) { return m.flags.find(" hg") != std::string::npos; }

const uintptr_t MB = 1u << 20;

/* The resident bytes of the 1 MB slots given: the pages the kernel holds
 * for them (none where a slot is no longer mapped). The process's own
 * count would take in what the address checker writes to its shadow of
 * the pages as they are given back. */
uint64_t resident_in_slots(const std::vector<uintptr_t> &slots)
{
    const long page = sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> in(MB / page);
    uint64_t bytes = 0;
    for (uintptr_t slot : slots) {
        if (mincore((void *)(slot * MB), MB, in.data()) != 0)
            continue; /* unmapped */
        for (unsigned char c : in)
            bytes += (c & 1) ? page : 0;
    }
    return bytes;
}

const uintptr_t LARGE_PAGE = 2 * MB;

/* Once the process has its first regions, new regions come in pairs at a
 * 2 MB boundary, committed as one mapping that asks the kernel for large
 * pages (the "hg" flag, set wherever the kernel has them at all), so that
 * the kernel can back the pair with one large page. Runs of their own of
 * 2 MB or more start at a 2 MB boundary and ask the same; shorter ones do
 * not. All hold what is stored. */
TEST(Memory, LaterRegionsAndLongRunsAskForLargePages)
{
    const int kernel_has_them = access("/sys/kernel/mm/transparent_hugepage", F_OK) == 0;
    const uint32_t regions_before = vlmem_regioncount();
    std::vector<bool> committed_before(4096);
    for (uintptr_t slot = 0; slot < 4096; slot++)
        committed_before[slot] = vlmem_inarena((const void *)(slot * MB));
    std::vector<char *> runs;
    std::vector<uintptr_t> new_slots; /* regions made here, in the order made */
    for (int k = 0; k < 40; k++) { /* 10 MB in runs of 256 KB, carved from regions */
        runs.push_back((char *)vlmem_takepages(64));
        ASSERT_NE(runs.back(), nullptr);
        ASSERT_TRUE(vlmem_inregion(runs.back()));
        memset(runs.back(), k + 1, 64 * 4096);
        uintptr_t slot = (uintptr_t)runs.back() / MB;
        if (!committed_before[slot] &&
            std::find(new_slots.begin(), new_slots.end(), slot) == new_slots.end())
            new_slots.push_back(slot);
    }
    ASSERT_GE(vlmem_regioncount(), 10u);
    ASSERT_GE(new_slots.size(), 6u);
    /* The first two may be the process's first regions: those keep small
     * pages, so that a small model's memory stays small. */
    if (regions_before == 0) {
        for (size_t k = 0; k < 2; k++)
            EXPECT_FALSE(asks_large_pages(mapping_of((const void *)(new_slots[k] * MB)))) << k;
    }
    for (size_t k = 2; k < new_slots.size(); k++) {
        Mapping m = mapping_of((const void *)(new_slots[k] * MB));
        const uintptr_t extent = new_slots[k] * MB & ~(LARGE_PAGE - 1);
        EXPECT_LE(m.lo, extent) << "the region's mapping holds its whole 2 MB, region " << k;
        EXPECT_GE(m.hi, extent + LARGE_PAGE) << k;
        EXPECT_EQ(asks_large_pages(m), kernel_has_them) << k << m.flags;
    }

    struct Case {
        uint32_t pages;
        int large;
    } cases[] = {{512, 1}, {1280, 1}, {1281, 1}, {75, 0}, {300, 0}, {511, 0}};
    for (const Case &c : cases) {
        char *run = (char *)vlmem_takepages(c.pages);
        ASSERT_NE(run, nullptr) << c.pages;
        EXPECT_FALSE(vlmem_inregion(run));
        Mapping r = mapping_of(run);
        if (c.large) {
            EXPECT_EQ((uintptr_t)run % LARGE_PAGE, 0u) << c.pages;
            EXPECT_EQ(asks_large_pages(r), kernel_has_them) << c.pages << r.flags;
        } else {
            EXPECT_EQ((uintptr_t)run % MB, 0u) << c.pages;
            EXPECT_FALSE(asks_large_pages(r)) << c.pages << r.flags;
        }
        memset(run, 0x5A, (size_t)c.pages * 4096);
        EXPECT_EQ(run[(size_t)c.pages * 4096 - 1], 0x5A);
        vlmem_givepages(run, c.pages);
    }
    for (size_t k = 0; k < runs.size(); k++) {
        EXPECT_EQ(runs[k][0], (char)(k + 1)) << k;
        EXPECT_EQ(runs[k][64 * 4096 - 1], (char)(k + 1)) << k;
        vlmem_givepages(runs[k], 64);
    }
}

/* A region of a pair that becomes empty is given back alone: its memory
 * leaves the process (the resident size falls by it) while the other
 * region of the pair keeps its contents. The reference checks, which saw
 * its pages mapped before, take them for unmapped after (a number that
 * reads as an address there must not be read). */
TEST(Memory, EmptiedRegionOfPairGivesItsMemoryBack)
{
    std::vector<char *> runs;
    std::map<uintptr_t, std::vector<char *>> by_slot;
    for (int k = 0; k < 48; k++) { /* 12 MB, every page written */
        char *p = (char *)vlmem_takepages(64);
        ASSERT_NE(p, nullptr);
        memset(p, k + 1, 64 * 4096);
        runs.push_back(p);
        by_slot[(uintptr_t)p / MB].push_back(p);
    }
    /* Two regions of this test whose pair partners are this test's too and
     * stay in use. */
    std::vector<uintptr_t> emptied;
    std::set<uintptr_t> kept;
    for (const auto &s : by_slot) {
        uintptr_t twin = s.first ^ 1;
        if (emptied.size() < 2 && s.second.size() == 4 && by_slot.count(twin) &&
            by_slot[twin].size() == 4 && !kept.count(s.first)) {
            emptied.push_back(s.first);
            kept.insert(twin);
        }
    }
    ASSERT_EQ(emptied.size(), 2u);
    for (uintptr_t slot : emptied)
        EXPECT_TRUE(vlmapped(by_slot[slot][0] + 100));
    const uint32_t regions = vlmem_regioncount();
    const uint64_t before = resident_in_slots(emptied);
    for (uintptr_t slot : emptied)
        for (char *p : by_slot[slot])
            vlmem_givepages(p, 64);
    const uint32_t dropped = regions - vlmem_regioncount();
    const uint64_t after = resident_in_slots(emptied);
    EXPECT_GE(dropped, 1u) << "one empty region is kept at most";
    EXPECT_GE(before - after, (uint64_t)dropped * MB * 9 / 10)
        << "resident in the emptied slots " << before << " then " << after;
    for (uintptr_t slot : emptied)
        for (char *p : by_slot[slot]) {
            EXPECT_FALSE(vlmem_inregion(p));
            if (!vlmem_inarena(p)) { /* given back, not the one kept empty */
                EXPECT_FALSE(vlmapped(p + 100));
            }
        }
    for (size_t k = 0; k < runs.size(); k++) {
        uintptr_t slot = (uintptr_t)runs[k] / MB;
        if (slot == emptied[0] || slot == emptied[1])
            continue;
        EXPECT_EQ(runs[k][0], (char)(k + 1)) << k;
        EXPECT_EQ(runs[k][64 * 4096 - 1], (char)(k + 1)) << k;
        vlmem_givepages(runs[k], 64);
    }
}

/* Managers of different threads take and give back blocks at the same
 * time: no page is handed out twice. */
TEST(Memory, ThreadsTakeBlocksAtOnce)
{
    auto work = [](int id) {
        Manager mm(VLMEM_ALIGNED);
        std::vector<char *> pieces;
        for (int round = 0; round < 20; round++) {
            char *mark = mm.mark();
            for (int k = 0; k < 40; k++) {
                char *p = mm.alloc(k % 5 == 0 ? 9000 : 3000);
                memset(p, id, 3000);
                pieces.push_back(p);
            }
            for (char *p : pieces)
                for (int k = 0; k < 3000; k += 499)
                    if (p[k] != (char)id)
                        return false;
            pieces.clear();
            if (mark)
                vlfreemem(&mm.m, mark);
            else
                vlclearmeman(&mm.m);
        }
        return true;
    };
    bool ok[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t] { ok[t] = work(t + 1); });
    for (std::thread &t : threads)
        t.join();
    for (int t = 0; t < 4; t++)
        EXPECT_TRUE(ok[t]) << t;
}

TEST(Memory, RequestOfBlockSizeGetsBlockOfItsOwn)
{
    for (int type = 0; type < 4; type++) {
        Manager mm(type);
        mm.alloc(100);
        char *big = mm.alloc(4096);
        memblk *own = (memblk *)big - 1;
        EXPECT_EQ(own, mm.m.current);
        EXPECT_EQ(block_bytes(own), 4096u + sizeof(memblk));
        EXPECT_EQ(own->freepos, own->end);
        mm.recycle(big, 4096);
        EXPECT_EQ(mm.blocks(), 1) << type;
        EXPECT_EQ(mm.m.current, mm.m.first);
        EXPECT_EQ(mm.m.first->next, nullptr);

        /* Not the current block: unlinked from the middle of the chain. */
        char *b1 = mm.alloc(5000);
        char *b2 = mm.alloc(6000);
        mm.recycle(b1, 5000);
        EXPECT_EQ(mm.blocks(), 2);
        EXPECT_EQ(mm.m.first->next, (memblk *)b2 - 1);
        EXPECT_EQ(((memblk *)b2 - 1)->prev, mm.m.first);
    }
}

TEST(Memory, LastPieceComesBackInEveryType)
{
    for (int type = 0; type < 4; type++) {
        Manager mm(type);
        mm.alloc(24);
        char *p = mm.alloc(40);
        mm.recycle(p, 40);
        EXPECT_EQ(mm.mark(), p);
        EXPECT_EQ(mm.alloc(40), p) << type;
    }
}

TEST(Memory, AlignedRecyclingStepsBackOverPadding)
{
    Manager al(3);
    al.alloc(8);
    char *a = al.alloc(12);
    char *b = al.alloc(16); /* 4 bytes of padding before it */
    ASSERT_EQ(b, a + 16);
    al.recycle(b, 16);
    EXPECT_EQ(al.mark(), b);
    al.recycle(a, 12);
    EXPECT_EQ(al.mark(), a);
}

TEST(Memory, EmptiedBlocksAreFreed)
{
    Manager plain(0);
    char *a = plain.alloc(4000);
    char *b = plain.alloc(200); /* second block */
    ASSERT_EQ(plain.blocks(), 2);
    plain.recycle(b, 200);
    EXPECT_EQ(plain.blocks(), 1);
    EXPECT_EQ(plain.m.current, plain.m.first);
    plain.recycle(a, 4000); /* the first block: the manager is empty */
    EXPECT_EQ(plain.m.first, nullptr);
    EXPECT_EQ(plain.m.current, nullptr);
    EXPECT_EQ(plain.m.blksize, 4096u);
    plain.alloc(10);
    EXPECT_EQ(plain.blocks(), 1);
}

TEST(Memory, SmallPiecesRecycledBySizeClass)
{
    Manager rec(1);
    char *p = rec.alloc(20);
    rec.alloc(8);
    uint32_t before = rec.m.nsmall;
    rec.recycle(p, 20);
    EXPECT_EQ(rec.m.nsmall, before + 1);
    EXPECT_EQ(rec.m.lists[20 / 4 - 2], (void *)p);
    EXPECT_EQ(rec.alloc(20), p);
    EXPECT_EQ(rec.m.nsmall, before);

    /* A class serves any size of the class, last in first out. */
    char *x = rec.alloc(44), *y = rec.alloc(44);
    rec.alloc(8);
    rec.recycle(x, 44);
    rec.recycle(y, 44);
    EXPECT_EQ(rec.alloc(47), y);
    EXPECT_EQ(rec.alloc(44), x);

    /* Below 8 bytes, and in a manager that does not recycle: dropped. */
    char *s = rec.alloc(4);
    rec.alloc(8);
    rec.recycle(s, 4);
    EXPECT_EQ(rec.m.nsmall, before);
    Manager plain(3);
    char *q = plain.alloc(20);
    plain.alloc(8);
    plain.recycle(q, 20);
    EXPECT_EQ(plain.m.nsmall, 0u);
    EXPECT_NE(plain.alloc(20), q);
}

TEST(Memory, LargePiecesRecycledThroughRing)
{
    Manager rec(2);
    char *a = rec.alloc(64), *b = rec.alloc(64), *c = rec.alloc(100);
    rec.alloc(8);
    rec.recycle(a, 64);
    rec.recycle(c, 100);
    rec.recycle(b, 64);
    EXPECT_EQ(ring_nodes(rec.m), 2);
    EXPECT_EQ(rec.m.nlarge, 3u);
    EXPECT_EQ((char *)rec.m.ring, b);
    EXPECT_EQ(rec.m.ring->size, 64u);
    EXPECT_EQ((char *)rec.m.ring->chain, a);
    EXPECT_EQ(rec.alloc(64), b);
    EXPECT_EQ((char *)rec.m.ring, a); /* the chained piece took the node's place */
    EXPECT_EQ(rec.alloc(64), a);
    EXPECT_EQ(ring_nodes(rec.m), 1);
    char *cut = rec.mark();
    EXPECT_EQ(rec.alloc(96), cut); /* no exact size: cut anew */
    EXPECT_EQ(rec.alloc(100), c);
    EXPECT_EQ(rec.m.ring, nullptr);
    EXPECT_EQ(rec.m.nlarge, 0u);
}

TEST(Memory, RingKeepsOneNodePerSize)
{
    Manager rec(1, 8192);
    std::vector<char *> pieces;
    for (uint32_t size = 48; size < 48 + 4 * 20; size += 4)
        pieces.push_back(rec.alloc(size));
    rec.alloc(8);
    uint32_t size = 48;
    for (char *p : pieces) {
        rec.recycle(p, size);
        size += 4;
    }
    EXPECT_EQ(ring_nodes(rec.m), 20);
    size = 48 + 4 * 19;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it, size -= 4)
        EXPECT_EQ(rec.alloc(size), *it);
    EXPECT_EQ(rec.m.ring, nullptr);
}

TEST(Memory, ReleaseToMarkFreesLaterBlocksAndForgetsRecycled)
{
    Manager rec(2);
    rec.alloc(100);
    char *small = rec.alloc(20);
    char *large = rec.alloc(64);
    rec.alloc(8);
    char *mark = rec.mark();
    rec.recycle(small, 20);
    rec.recycle(large, 64);
    for (int i = 0; i < 3; i++)
        rec.alloc(4000);
    ASSERT_EQ(rec.blocks(), 4);
    vlfreemem(&rec.m, mark);
    EXPECT_EQ(rec.blocks(), 1);
    EXPECT_EQ(rec.m.current, rec.m.first);
    EXPECT_EQ(rec.m.first->freepos, mark);
    EXPECT_EQ(rec.m.nsmall, 0u);
    EXPECT_EQ(rec.m.nlarge, 0u);
    EXPECT_EQ(rec.m.ring, nullptr);
    for (int i = 0; i < VLMEM_NCLASSES; i++)
        EXPECT_EQ(rec.m.lists[i], nullptr);
    EXPECT_EQ(rec.alloc(16), mark);
}

TEST(Memory, ReleaseToStartOfBlock)
{
    Manager plain(0);
    plain.alloc(4000);
    char *second = plain.alloc(200);
    plain.alloc(300);
    vlfreemem(&plain.m, second); /* the start of the second block's data */
    EXPECT_EQ(plain.blocks(), 1);
    EXPECT_EQ(plain.m.first->next, nullptr);

    Manager one(1);
    char *mark = one.mark(); /* empty manager: null */
    EXPECT_EQ(mark, nullptr);
    one.alloc(50);
    vlfreemem(&one.m, mark);
    EXPECT_EQ(one.m.first, nullptr);

    Manager rec(1);
    rec.alloc(8);
    vlfreemem(&rec.m, rec.m.first->freepos - 8); /* right after the list heads */
    EXPECT_EQ(rec.m.first, nullptr);
    EXPECT_EQ(rec.m.lists, nullptr);
}

TEST(Memory, ClearEmptiesAndKeepsSettings)
{
    Manager rec(2, 10000);
    for (int i = 0; i < 10; i++)
        rec.alloc(3000);
    EXPECT_EQ(vlclearmeman(&rec.m), 0);
    EXPECT_EQ(rec.m.first, nullptr);
    EXPECT_EQ(rec.m.lists, nullptr);
    EXPECT_EQ(rec.m.blksize, 10000u);
    EXPECT_EQ(rec.m.flags, (uint32_t)(VLMEM_RECYCLE | VLMEM_ALIGN8));
    char *p = rec.alloc(24, 1);
    EXPECT_EQ(p, data_of(rec.m.first) + LIST_HEADS);
    EXPECT_EQ(vlclearmeman(&rec.m), 0);
    EXPECT_EQ(vlclearmeman(&rec.m), 0); /* clearing an empty manager */
}

TEST(Memory, ZeroFillAndMovingBetweenManagers)
{
    Manager src(1), dst(0);
    char *junk = src.alloc(64);
    memset(junk, 0x5A, 64);
    src.alloc(8);
    src.recycle(junk, 64);
    char *z = src.alloc(64, 1);
    ASSERT_EQ(z, junk);
    for (int i = 16; i < 64; i++) /* past the ring words too */
        ASSERT_EQ(z[i], 0);
    for (int i = 0; i < 16; i++)
        ASSERT_EQ(z[i], 0);

    strcpy(z, "moved text");
    src.alloc(8);
    char *moved = (char *)vlchgmeman(&dst.m, &src.m, z, 64);
    EXPECT_STREQ(moved, "moved text");
    EXPECT_EQ(moved, data_of(dst.m.first));
    EXPECT_EQ(src.m.nlarge, 1u);
    EXPECT_EQ((char *)src.m.ring, z);
}

TEST(Memory, ContentsAreCopiedBlockByBlock)
{
    for (int type : {0, 1}) {
        Manager mm(type);
        std::vector<char> expect;
        for (int i = 0; i < 5; i++) {
            uint32_t size = 1500 + 4 * i;
            char *p = mm.alloc(size);
            memset(p, 'a' + i, size);
            expect.insert(expect.end(), size, (char)('a' + i));
        }
        ASSERT_GT(mm.blocks(), 1);
        ASSERT_EQ(vlsizememan(&mm.m), expect.size());
        std::vector<char> got(expect.size() + 10, 0);
        EXPECT_EQ(vlcopymeman(&mm.m, got.data(), (uint32_t)got.size()), expect.size());
        got.resize(expect.size());
        EXPECT_EQ(got, expect) << type;
        char part[100];
        EXPECT_EQ(vlcopymeman(&mm.m, part, 100), 100u);
        EXPECT_EQ(memcmp(part, expect.data(), 100), 0);

        /* An address of the current block: its offset in the copy. */
        char *p = mm.alloc(12);
        memcpy(p, "offset-probe", 12);
        uint32_t off = vlemoffset(&mm.m, p);
        std::vector<char> all(vlsizememan(&mm.m));
        vlcopymeman(&mm.m, all.data(), (uint32_t)all.size());
        ASSERT_LE(off + 12, all.size());
        EXPECT_EQ(memcmp(all.data() + off, "offset-probe", 12), 0) << type;
    }
    Manager empty(0);
    char buf[4];
    EXPECT_EQ(vlcopymeman(&empty.m, buf, 4), 0u);
}

/* Random allocations and recycling against a record of the live pieces:
 * every live piece keeps its contents, so no two pieces ever overlap. */
TEST(Memory, RandomUseKeepsPiecesApart)
{
    for (int type = 0; type < 4; type++) {
        Manager mm(type, 4096);
        std::mt19937 rng(1234 + type);
        std::map<char *, uint32_t> live;
        auto fill = [](char *p, uint32_t size) {
            for (uint32_t i = 0; i < size; i++)
                p[i] = (char)((uintptr_t)p + i * 7);
        };
        auto intact = [](char *p, uint32_t size) {
            for (uint32_t i = 0; i < size; i++)
                if (p[i] != (char)((uintptr_t)p + i * 7))
                    return false;
            return true;
        };
        for (int step = 0; step < 20000; step++) {
            if (live.empty() || rng() % 3 != 0) {
                uint32_t size = rng() % 8 == 0 ? 4 * (rng() % 1200) : 4 * (rng() % 30);
                char *p = mm.alloc(size);
                fill(p, size);
                live[p] = size;
            } else {
                auto it = live.begin();
                std::advance(it, rng() % live.size());
                ASSERT_TRUE(intact(it->first, it->second));
                mm.recycle(it->first, it->second);
                live.erase(it);
            }
        }
        for (auto &piece : live)
            ASSERT_TRUE(intact(piece.first, piece.second)) << type;
    }
}

class MemoryDump : public sf::StreamTest {};

TEST_F(MemoryDump, WritesContentsBlockByBlock)
{
    Manager rec(2);
    for (int i = 0; i < 6; i++)
        memset(rec.alloc(1800), 'p' + i, 1800);
    ASSERT_GT(rec.blocks(), 2);
    std::vector<char> expect(vlsizememan(&rec.m));
    vlcopymeman(&rec.m, expect.data(), (uint32_t)expect.size());

    ASSERT_EQ(vlopenfile(nullptr, VLF_WRITE | VLF_BINARY, "tm:dump"), 3);
    EXPECT_EQ(vldumpmeman(nullptr, &rec.m), 0);
    EXPECT_EQ(vlwrite_flush(nullptr), 0);
    EXPECT_EQ(sf::files()["dump"].data, std::string(expect.begin(), expect.end()));
    vlclosefile(nullptr, VLF_WRITE);
    EXPECT_EQ(vldumpmeman(nullptr, &rec.m), -1); /* no output stream */

    ASSERT_EQ(vlopenfile(nullptr, VLF_WRITE | VLF_BINARY, "tm:bad"), 3);
    sf::files()["bad"].writefail = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(vldumpmeman(nullptr, &rec.m), -1);
    testing::internal::GetCapturedStderr();
    vlclosefile(nullptr, VLF_WRITE);
}

using MemoryDeath = ::testing::Test;

TEST(MemoryDeath, ExhaustedHeapIsFatal)
{
    Manager plain(0);
    EXPECT_EXIT(plain.alloc(0xFFFFFFF0u), ::testing::ExitedWithCode(4),
                "Vorla: E-4: Not enough memory\\.");
    /* Below the largest request, but more than the arena (the low 4 GiB
     * less its first and last 1 MB slots) can ever hold with the header. */
    EXPECT_EXIT(plain.alloc(0xFFE00000u), ::testing::ExitedWithCode(4), "Fatal error");
}

TEST(MemoryDeath, BadTypeAndUnknownMarkAreInternalErrors)
{
    meman m;
    EXPECT_EXIT(vlinitmeman(&m, 4096, 4), ::testing::ExitedWithCode(1),
                "Internal error in `initmem' \\(wrong manager type\\)");
    Manager plain(0);
    plain.alloc(10);
    static char elsewhere[16];
    EXPECT_EXIT(vlfreemem(&plain.m, elsewhere), ::testing::ExitedWithCode(1),
                "Internal error in `freemem' \\(address not found\\)");
    Manager empty(1);
    EXPECT_EXIT(vldumpmeman(nullptr, &empty.m), ::testing::ExitedWithCode(1),
                "Internal error in `dumpmeman' \\(Trying to save an empty memory block\\)");
}

} // namespace
