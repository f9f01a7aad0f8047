/*
 * Memory for the objects of module types (native-interface slots 131 and
 * 132): zeroed, 8-byte aligned pieces in the arena that a 4-byte slot can
 * hold, reused after they are given back, safe on several threads at once;
 * C++ classes built and destroyed in it; an impossible size is fatal.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <atomic>
#include <stdexcept>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "trnm_ni.h"
#include "vldso.h"
#include "vlmem.h"

namespace {

const TRNMnitable *ni() { return vlgetnifct(); }

// An empty range (n of 0) counts as zeroed, since the loop then has nothing to look at.
bool zeroed(const void *p, size_t n)
{
    const unsigned char *b = (const unsigned char *)p;
    for (size_t i = 0; i < n; i++)
        if (b[i])
            return false;
    return true;
}

TEST(NiObj, SlotsFollowTheLastFormerEntry)
{
    // Offsets are counted in pointer sizes, so these checks hold only while the entries before
    // slot 131 take one pointer each. The size check then ties the table's end to TRNM_NI_NBSLOTS:
    // an entry added without raising that count fails here.
    EXPECT_EQ(offsetof(TRNMnitable, vlallocobj), sizeof(void *) * 131);
    EXPECT_EQ(offsetof(TRNMnitable, vlfreeobj), sizeof(void *) * 132);
    EXPECT_EQ(sizeof(TRNMnitable), sizeof(void *) * TRNM_NI_NBSLOTS);
    EXPECT_NE(ni()->vlallocobj, nullptr);
    EXPECT_NE(ni()->vlfreeobj, nullptr);
}

TEST(NiObj, ObjectsAreZeroedAlignedDisjointAndInTheArena)
{
    // Sizes such as 1, 7, 12 and 47 are not multiples of 8, so the piece after them is aligned
    // only if the allocator rounds up. Nothing is given back until all three rounds are done,
    // which leaves 33 pieces alive together.
    const size_t sizes[] = {1, 7, 8, 12, 40, 47, 48, 100, 4096, 70000, 300000};
    struct piece {
        char *p;
        size_t n;
    };
    std::vector<piece> all;
    for (int round = 0; round < 3; round++)
        for (size_t n : sizes) {
            char *p = (char *)ni()->vlallocobj(nullptr, n);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ((uintptr_t)p % 8, 0u) << n;
            EXPECT_TRUE(vlmem_inarena(p)) << n;
            // The last byte is tested as well as the first, because a large piece could begin in
            // the arena and run past its end.
            EXPECT_TRUE(vlmem_inarena(p + n - 1)) << n;
            EXPECT_TRUE(zeroed(p, n)) << n;
            /* the slot word of the object gives it back */
            uint32_t slot = 0;
            vlrefput(&slot, p);
            EXPECT_EQ(vlrefget(&slot), p);
            // The fill comes after the zero check and stays in place: a later piece that
            // overlapped this one would find non-zero bytes and fail its own check.
            memset(p, 0xA5, n);
            all.push_back({p, n});
        }
    // Two pieces are disjoint when one ends at or before the start of the other; touching pieces
    // are allowed.
    for (size_t i = 0; i < all.size(); i++)
        for (size_t j = i + 1; j < all.size(); j++)
            EXPECT_TRUE(all[i].p + all[i].n <= all[j].p || all[j].p + all[j].n <= all[i].p)
                << all[i].n << " and " << all[j].n;
    // Pieces are given back one by one while the later ones still wait for their check, so a
    // release that wrote into a living neighbour would show up as a broken pattern.
    for (const piece &x : all) {
        for (size_t k = 0; k < x.n; k++)
            ASSERT_EQ((unsigned char)x.p[k], 0xA5) << x.n;
        ni()->vlfreeobj(nullptr, x.p, x.n);
    }
}

TEST(NiObj, GivenBackPiecesAreReusedAndZeroedAgain)
{
    for (size_t n : {16u, 24u, 56u, 200u}) {
        char *a = (char *)ni()->vlallocobj(nullptr, n);
        char *keep = (char *)ni()->vlallocobj(nullptr, 8); /* a is not the last piece */
        // Without this fill the zero check on b would prove nothing, since the piece was zero when
        // first handed out.
        memset(a, 0x5A, n);
        ni()->vlfreeobj(nullptr, a, n);
        char *b = (char *)ni()->vlallocobj(nullptr, n);
        // The same address is expected because a freed piece serves the next request of its size.
        EXPECT_EQ(b, a) << n;
        EXPECT_TRUE(zeroed(b, n)) << n;
        ni()->vlfreeobj(nullptr, b, n);
        ni()->vlfreeobj(nullptr, keep, 8);
    }
    ni()->vlfreeobj(nullptr, nullptr, 16); /* nothing to give back */
}

TEST(NiObj, ThreadsAllocateAndFreeAtOnce)
{
    const int nthreads = 6, rounds = 3000;
    std::atomic<int> bad{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < nthreads; t++)
        ts.emplace_back([t, &bad] {
            std::vector<std::pair<unsigned char *, size_t>> mine;
            for (int r = 0; r < rounds; r++) {
                // Sizes run from 8 to 127: for thread 0, round 17 gives 8 + 119 = 127 and round 0
                // gives 8.
                size_t n = 8 + (size_t)((r * 7 + t * 13) % 120);
                unsigned char *p = (unsigned char *)ni()->vlallocobj(nullptr, n);
                if (!vlmem_inarena(p) || !zeroed(p, n))
                    bad++;
                // The fill values 1 to 6 differ by thread and are never 0, so both a foreign write
                // and a stray zeroing are noticed.
                memset(p, t + 1, n);
                mine.push_back({p, n});
                // One release for three allocations lets the list grow: of 3000 pieces 1000 are
                // freed here and 2000 by the loop at the end.
                if (r % 3 == 2) { /* give back an older one */
                    // old refers into the vector, so the piece is checked and freed before erase
                    // makes the reference invalid.
                    auto &old = mine[mine.size() / 2];
                    for (size_t k = 0; k < old.second; k++)
                        if (old.first[k] != (unsigned char)(t + 1)) {
                            bad++;
                            break;
                        }
                    ni()->vlfreeobj(nullptr, old.first, old.second);
                    mine.erase(mine.begin() + (long)(mine.size() / 2));
                }
            }
            for (auto &x : mine) {
                for (size_t k = 0; k < x.second; k++)
                    if (x.first[k] != (unsigned char)(t + 1)) {
                        bad++;
                        break;
                    }
                ni()->vlfreeobj(nullptr, x.first, x.second);
            }
        });
    for (auto &t : ts)
        t.join();
    // Workers only count failures; the verdict is read after every join, when no thread can still
    // change it.
    EXPECT_EQ(bad.load(), 0);
}

int g_built, g_destroyed;

// The string and vector members own memory of their own, so this class needs real construction and
// destruction, not just zeroed bytes.
struct Holder {
    std::string name;
    std::vector<int> values;
    int plain;
    Holder() : name("none"), plain(0) { g_built++; }
    Holder(const std::string &n, int v) : name(n), values(3, v), plain(v) { g_built++; }
    ~Holder() { g_destroyed++; }
};

struct Refusing {
    Refusing() { throw std::runtime_error("refused"); }
};

TEST(NiObj, ClassesAreBuiltAndDestroyedInPlace)
{
    g_built = g_destroyed = 0;
    Holder *a = TRNMnewobj<Holder>(ni(), nullptr);
    Holder *b = TRNMnewobj<Holder>(ni(), nullptr, std::string(100, 'x'), 7);
    EXPECT_TRUE(vlmem_inarena(a));
    EXPECT_TRUE(vlmem_inarena(b));
    EXPECT_EQ(a->name, "none");
    EXPECT_EQ(b->name, std::string(100, 'x'));
    EXPECT_EQ(b->values, std::vector<int>(3, 7));
    EXPECT_EQ(b->plain, 7);
    EXPECT_EQ(g_built, 2);
    TRNMdelobj(ni(), nullptr, a);
    TRNMdelobj(ni(), nullptr, b);
    // The type is spelt out because it cannot be deduced from nullptr. No destructor may run for
    // it: the count below stays at 2.
    TRNMdelobj<Holder>(ni(), nullptr, nullptr);
    EXPECT_EQ(g_destroyed, 2);
    /* a constructor that throws gives its memory back */
    void *probe = ni()->vlallocobj(nullptr, sizeof(Refusing));
    // Giving the probe back makes its piece the next one for this size. The throwing constructor
    // takes it; if it were not returned, the allocation after that would get another address.
    ni()->vlfreeobj(nullptr, probe, sizeof(Refusing));
    EXPECT_THROW(TRNMnewobj<Refusing>(ni(), nullptr), std::runtime_error);
    void *again = ni()->vlallocobj(nullptr, sizeof(Refusing));
    EXPECT_EQ(again, probe);
    ni()->vlfreeobj(nullptr, again, sizeof(Refusing));
}

TEST(NiObjDeath, ImpossibleSizeIsFatal)
{
    // The size is 2 to the power 33, which would become 0 if cut to 32 bits. The call runs in a
    // child process, so its exit with code 4 does not end the test program.
    EXPECT_EXIT(ni()->vlallocobj(nullptr, (size_t)1 << 33), ::testing::ExitedWithCode(4),
                "Not enough memory");
    // This size fits in 32 bits but lies 16 below their limit, so rounding it up or adding to it
    // in 32-bit arithmetic could wrap to a small number.
    EXPECT_EXIT(ni()->vlallocobj(nullptr, 0xFFFFFFF0u), ::testing::ExitedWithCode(4),
                "Not enough memory");
}

} // namespace
