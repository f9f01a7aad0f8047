/*
 * Hash maps: bucket counts and growth, the four modes of vlhmset, vlhmfind's
 * insertion, dumping in bucket order (bucket values computed independently
 * in Python), the memories that hold table and entries, deletion, and a
 * random run against std::unordered_map.
 */
#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "vlhash.h"

namespace {

// Checks the hash map against worked-out results and against std::unordered_map. Mem owns one
// memory, from vlinitmeman to vlclearmeman, and a map takes its record, its bucket table and its
// entries from there, so the Mem has to be declared before the map and outlive it. Apart from the
// deletion and random tests, the tests leave their maps to be released with the memory. They read
// the map's fields as well as its results, so a change to the layout of vlhashmap or to its growth
// rule shows up here.
struct Mem {
    meman m;
    explicit Mem(int type = VLMEM_RECYCLING) { vlinitmeman(&m, 4096, type); }
    ~Mem() { vlclearmeman(&m); }
};

TEST(HashMap, BucketCounts)
{
    // The size asked for is rounded up to a power of two, at least 16 and at most 2^29: 17 gives
    // 32, 1000 gives 1024.
    struct Case {
        uint32_t size, buckets;
    } cases[] = {{0, 16}, {16, 16}, {17, 32}, {1000, 1024}, {0xFFFFFFFFu, 0x20000000u}};
    for (const Case &c : cases) {
        Mem mem;
        vlhashmap *map = vlhmnew(&mem.m, c.size);
        EXPECT_EQ(map->nbuckets, c.buckets) << c.size;
        // Creation reserves no table, so even the case with 2^29 buckets costs just the record.
        EXPECT_EQ(map->buckets, nullptr);
        EXPECT_EQ(map->nentries, 0u);
        EXPECT_EQ(map->tabmem, &mem.m);
        EXPECT_EQ(map->entmem, &mem.m);
    }
}

TEST(HashMap, ModesOfSet)
{
    Mem mem;
    vlhashmap *map = vlhmnew(&mem.m, 0);
    EXPECT_EQ(vlhmset(map, 5, 77, VLHM_REMOVE), 0u);
    EXPECT_EQ(map->buckets, nullptr); /* a removal makes no table */
    // VLHM_REPLACE changes a present key and adds none, so it returns 0 here, yet unlike the
    // removal it does create the table.
    EXPECT_EQ(vlhmset(map, 5, 50, VLHM_REPLACE), 0u);
    EXPECT_EQ(map->nentries, 0u);
    ASSERT_NE(map->buckets, nullptr);
    EXPECT_EQ(vlhmget(map, 5), 0u);

    EXPECT_EQ(vlhmset(map, 5, 51, VLHM_SET), 51u);
    EXPECT_EQ(vlhmset(map, 5, 52, VLHM_INSERT), 51u); /* present: unchanged */
    EXPECT_EQ(vlhmget(map, 5), 51u);
    EXPECT_EQ(vlhmset(map, 6, 60, VLHM_INSERT), 60u);
    EXPECT_EQ(vlhmset(map, 5, 53, VLHM_REPLACE), 53u);
    EXPECT_EQ(vlhmset(map, 5, 54, VLHM_SET), 54u);
    EXPECT_EQ(map->nentries, 2u);
    // A removal ignores the value passed in and returns the one it took out, 54; the second
    // removal finds nothing and returns 0.
    EXPECT_EQ(vlhmset(map, 5, 0, VLHM_REMOVE), 54u);
    EXPECT_EQ(vlhmset(map, 5, 0, VLHM_REMOVE), 0u);
    EXPECT_EQ(map->nentries, 1u);
    EXPECT_EQ(vlhmget(map, 6), 60u);
    EXPECT_EQ(vlhmget(map, 5), 0u);
}

TEST(HashMap, FindInsertsUnlessLookingUp)
{
    Mem mem;
    vlhashmap *map = vlhmnew(&mem.m, 0);
    EXPECT_EQ(vlhmget(map, 9), 0u); /* empty map */
    // VLHM_REPLACE is the pure lookup of vlhmfind: null for an absent key and no table made.
    EXPECT_EQ(vlhmfind(map, 9, VLHM_REPLACE), nullptr);
    EXPECT_EQ(map->buckets, nullptr);
    uintptr_t *cell = vlhmfind(map, 9, VLHM_SET);
    ASSERT_NE(cell, nullptr);
    // A new cell starts at 0, the same value vlhmget gives for an absent key; the caller stores
    // through the pointer.
    EXPECT_EQ(*cell, 0u);
    *cell = 1234;
    EXPECT_EQ(vlhmget(map, 9), 1234u);
    EXPECT_EQ(vlhmfind(map, 9, VLHM_REPLACE), cell);
    EXPECT_EQ(vlhmfind(map, 9, VLHM_INSERT), cell);
    EXPECT_EQ(vlhmfind(map, 10, VLHM_REPLACE), nullptr);
    EXPECT_NE(vlhmfind(map, 10, VLHM_REMOVE), nullptr); /* any other mode inserts */
    EXPECT_EQ(map->nentries, 2u);
}

TEST(HashMap, GrowsOnSeventeenthEntry)
{
    Mem mem;
    vlhashmap *map = vlhmnew(&mem.m, 16);
    for (uint32_t k = 0; k < 16; k++)
        vlhmset(map, k * 1000, k + 1, VLHM_SET);
    EXPECT_EQ(map->nbuckets, 16u);
    // Sixteen entries still fit sixteen buckets; the next one doubles the table, and the old keys
    // must be found again in their new buckets.
    vlhmset(map, 16 * 1000, 17, VLHM_SET);
    EXPECT_EQ(map->nbuckets, 32u);
    EXPECT_EQ(map->nentries, 17u);
    for (uint32_t k = 0; k <= 16; k++)
        EXPECT_EQ(vlhmget(map, k * 1000), k + 1);
}

TEST(HashMap, DumpGoesBucketByBucket)
{
    /* Buckets of 16 (Python): 0 -> 3, 1 -> 6, 17 -> 3, 0xFFFFFFFF -> 8. */
    Mem mem;
    vlhashmap *map = vlhmnew(&mem.m, 0);
    vlhmset(map, 0xFFFFFFFFu, 4, VLHM_SET);
    vlhmset(map, 1, 2, VLHM_SET);
    vlhmset(map, 0, 1, VLHM_SET);
    vlhmset(map, 17, 3, VLHM_SET); /* same bucket as 0, in front of it */
    vlhmset(map, 2, 5, VLHM_SET);
    uint32_t keys[5];
    uintptr_t values[5];
    EXPECT_EQ(vlhmdump(map, keys, values, 5), 5u);
    std::vector<uint32_t> order(keys, keys + 5);
    auto pos = [&](uint32_t k) { return std::find(order.begin(), order.end(), k) - order.begin(); };
    // New entries go to the head of their chain, so 17, set after 0, comes directly before it. No
    // position is checked for key 2.
    EXPECT_EQ(pos(17) + 1, pos(0));
    EXPECT_LT(pos(0), pos(1));
    EXPECT_LT(pos(1), pos(0xFFFFFFFFu));
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(values[i], vlhmget(map, keys[i]));

    uint32_t two[2] = {0, 0};
    // The result is the number of entries in the map, 5, even when there is room for two; the
    // arrays get the first two, and either may be null.
    EXPECT_EQ(vlhmdump(map, two, nullptr, 2), 5u);
    EXPECT_EQ(two[0], keys[0]);
    EXPECT_EQ(two[1], keys[1]);
    EXPECT_EQ(vlhmdump(map, nullptr, nullptr, 0), 5u);

    vlhashmap *empty = vlhmnew(&mem.m, 0);
    EXPECT_EQ(vlhmdump(empty, two, nullptr, 2), 0u);
}

TEST(HashMap, TableAndEntriesInTheirOwnMemories)
{
    Mem table, entries;
    vlhashmap *map = vlhm_newin(&table.m, &entries.m, 0);
    EXPECT_EQ(vlsizememan(&table.m), 0u);
    EXPECT_EQ(vlsizememan(&entries.m), sizeof(vlhashmap));
    vlhmset(map, 1, 1, VLHM_SET);
    EXPECT_EQ(vlsizememan(&table.m), 16 * sizeof(vlhmentry *));
    EXPECT_EQ(vlsizememan(&entries.m), sizeof(vlhashmap) + sizeof(vlhmentry));
    for (uint32_t k = 2; k <= 17; k++)
        vlhmset(map, k, k, VLHM_SET);
    EXPECT_EQ(vlsizememan(&entries.m), sizeof(vlhashmap) + 17 * sizeof(vlhmentry));
    EXPECT_EQ(map->nbuckets, 32u);
}

TEST(HashMap, DeleteGivesEverythingBack)
{
    Mem mem;
    EXPECT_EQ(vlhmdel(nullptr), -1);
    vlhmnew(&mem.m, 0); /* keeps later pieces off the block's end */
    vlhashmap *map = vlhmnew(&mem.m, 0);
    for (uint32_t k = 0; k < 40; k++)
        vlhmset(map, k, k, VLHM_SET);
    // A further map behind the entries, so that the last pieces of the deleted map do not end the
    // block either.
    vlhmnew(&mem.m, 0);
    EXPECT_EQ(vlhmdel(map), 0);
    EXPECT_EQ(mem.m.nsmall, 41u); /* 40 entries and the record */
    // Forty entries pass two growth steps, at the 17th and the 33rd, each giving back the smaller
    // array; the deletion adds the array of 64.
    EXPECT_EQ(mem.m.nlarge, 3u);  /* the bucket arrays of 16, 32 and 64 heads */
    EXPECT_EQ(vlhmnew(&mem.m, 0), map); /* the record comes back */
}

TEST(HashMap, RandomUseMatchesUnorderedMap)
{
    for (int type : {VLMEM_PLAIN, VLMEM_RECYCLING}) {
        Mem mem(type);
        vlhashmap *map = vlhmnew(&mem.m, 0);
        std::unordered_map<uint32_t, uintptr_t> ref;
        std::mt19937 rng(99 + type);
        for (int step = 0; step < 30000; step++) {
            // The multiplier is odd, so the product modulo 2^32 keeps the 4000 possible keys
            // distinct while spreading them over the 32-bit range.
            uint32_t key = rng() % 4000 * 2654435761u;
            // Values start at 1, which leaves 0 to mean "absent" without doubt.
            uintptr_t value = rng() % 1000 + 1;
            int mode = (int)(rng() % 4);
            // Looked up before the reference changes: the removal needs the old value before its
            // erase, and the set branch, whose insertion may invalidate the iterator, does not use
            // it.
            auto it = ref.find(key);
            uintptr_t expect;
            if (mode == VLHM_SET) {
                ref[key] = value;
                expect = value;
            } else if (mode == VLHM_REMOVE) {
                expect = it == ref.end() ? 0 : it->second;
                ref.erase(key);
            } else if (mode == VLHM_INSERT) {
                expect = it == ref.end() ? (ref[key] = value) : it->second;
            } else {
                expect = it == ref.end() ? 0 : (it->second = value);
            }
            ASSERT_EQ(vlhmset(map, key, value, mode), expect) << step;
            ASSERT_EQ(map->nentries, ref.size());
        }
        std::vector<uint32_t> keys(ref.size());
        std::vector<uintptr_t> values(ref.size());
        ASSERT_EQ(vlhmdump(map, keys.data(), values.data(), (uint32_t)keys.size()), ref.size());
        for (size_t i = 0; i < keys.size(); i++)
            ASSERT_EQ(ref.at(keys[i]), values[i]);
        EXPECT_EQ(vlhmdel(map), 0);
    }
}

} // namespace
