/*
 * Hash maps: chained buckets of 12-byte entries, the bucket array made on
 * first insertion and doubled when the entries reach the bucket count. The
 * bucket of a key uses the mixing steps of the dictionary hash on one word.
 */
#include "vlhash.h"

#include <string.h>

#include "vldico.h"

// With 8-byte pointers the 4-byte key is padded to a full word, so an entry takes 24 bytes.
static_assert(sizeof(vlhmentry) == 3 * sizeof(void *), "entry: key, value, next");
static_assert(sizeof(vlhashmap) == 3 * sizeof(void *) + 8, "map record: two managers, counts, buckets");

#define MINBUCKETS 16u
/* Larger arrays could not be measured in 32 bits. */
#define MAXBUCKETS 0x20000000u

// The mask replaces a modulo and works only because nbuckets is a power of two: with 16 buckets it
// keeps the low four bits.
static uint32_t bucket_index(uint32_t key, uint32_t nbuckets)
{
    return vldico_mix(0, key) & (nbuckets - 1);
}

// Rounds size up to a power of two, so 100 gives 128 and 0 gives 16. The bucket array itself waits
// for make_buckets.
vlhashmap *vlhm_newin(meman *tabmem, meman *entmem, uint32_t size)
{
    vlhashmap *map = (vlhashmap *)vlallocmem(entmem, sizeof(vlhashmap), 1);
    map->tabmem = tabmem;
    map->entmem = entmem;
    uint32_t n = MINBUCKETS;
    // The second test ends the doubling for huge sizes; without it n would wrap to 0 and the loop
    // would never finish.
    while (n < size && n < MAXBUCKETS)
        n *= 2;
    map->nbuckets = n;
    return map;
}

VL_API vlhashmap *vlhmnew(meman *mem, uint32_t size)
{
    return vlhm_newin(mem, mem, size);
}

VL_API int vlhmdel(vlhashmap *map)
{
    if (!map)
        return -1;
    if (map->buckets) {
        for (uint32_t i = 0; i < map->nbuckets; i++) {
            vlhmentry *e = map->buckets[i];
            while (e) {
                // Read before the entry is recycled, since its memory belongs to the manager
                // afterwards.
                vlhmentry *next = e->next;
                vlrecyclemem(map->entmem, e, sizeof *e);
                e = next;
            }
        }
        vlrecyclemem(map->tabmem, map->buckets, map->nbuckets * (uint32_t)sizeof(vlhmentry *));
    }
    vlrecyclemem(map->entmem, map, sizeof *map);
    return 0;
}

static void make_buckets(vlhashmap *map)
{
    map->buckets = (vlhmentry **)vlallocmem(map->tabmem, map->nbuckets * (uint32_t)sizeof(vlhmentry *), 1);
}

// Relinks the existing entries instead of copying them, so value addresses handed out by vlhmfind
// stay valid. At the maximum size it does nothing, and the chains simply get longer.
static void grow(vlhashmap *map)
{
    uint32_t n = map->nbuckets * 2;
    if (n > MAXBUCKETS)
        return;
    vlhmentry **buckets = (vlhmentry **)vlallocmem(map->tabmem, n * (uint32_t)sizeof(vlhmentry *), 1);
    for (uint32_t i = 0; i < map->nbuckets; i++) {
        vlhmentry *e = map->buckets[i];
        while (e) {
            vlhmentry *next = e->next;
            vlhmentry **head = &buckets[bucket_index(e->key, n)];
            // Pushing at the front can reverse the order of entries within a bucket, so vlhmdump
            // may list them differently after growth.
            e->next = *head;
            *head = e;
            e = next;
        }
    }
    vlrecyclemem(map->tabmem, map->buckets, map->nbuckets * (uint32_t)sizeof(vlhmentry *));
    map->buckets = buckets;
    map->nbuckets = n;
}

/* The link that points at the key's entry, or at the end of its bucket. */
static vlhmentry **find_link(vlhashmap *map, uint32_t key)
{
    vlhmentry **pp = &map->buckets[bucket_index(key, map->nbuckets)];
    while (*pp && (*pp)->key != key)
        pp = &(*pp)->next;
    return pp;
}

// Does not look for the key: callers must have found it absent and made the bucket array, or a
// duplicate would hide the older entry.
static vlhmentry *insert(vlhashmap *map, uint32_t key, uintptr_t value)
{
    // Must come before the head is computed, because growing replaces the array and the mask. The
    // 17th entry in 16 buckets doubles them to 32 first.
    if (map->nentries >= map->nbuckets)
        grow(map);
    vlhmentry *e = (vlhmentry *)vlallocmem(map->entmem, sizeof *e, 0);
    vlhmentry **head = &map->buckets[bucket_index(key, map->nbuckets)];
    e->key = key;
    e->value = value;
    e->next = *head;
    *head = e;
    map->nentries++;
    return e;
}

// A result of 0 means either an absent key or a stored 0.
static uintptr_t remove_key(vlhashmap *map, uint32_t key)
{
    if (!map->buckets)
        return 0;
    vlhmentry **link = find_link(map, key);
    vlhmentry *e = *link;
    if (!e)
        return 0;
    uintptr_t old = e->value;
    *link = e->next;
    vlrecyclemem(map->entmem, e, sizeof *e);
    map->nentries--;
    return old;
}

// VLHM_INSERT on a present key returns the value already there, not the one passed in. A mode
// other than the three tested here acts as VLHM_SET.
VL_API uintptr_t vlhmset(vlhashmap *map, uint32_t key, uintptr_t value, int mode)
{
    if (mode == VLHM_REMOVE)
        return remove_key(map, key);
    if (!map->buckets)
        make_buckets(map);
    vlhmentry *e = *find_link(map, key);
    if (e) {
        if (mode == VLHM_INSERT)
            return e->value;
        e->value = value;
        return value;
    }
    if (mode == VLHM_REPLACE)
        return 0;
    insert(map, key, value);
    return value;
}

// The cell can be read and written directly until the key is removed or the map deleted.
VL_API uintptr_t *vlhmfind(vlhashmap *map, uint32_t key, int mode)
{
    if (mode == VLHM_REPLACE && !map->buckets)
        return nullptr;
    if (!map->buckets)
        make_buckets(map);
    vlhmentry *e = *find_link(map, key);
    if (e)
        return &e->value;
    if (mode == VLHM_REPLACE)
        return nullptr;
    return &insert(map, key, 0)->value;
}

VL_API uintptr_t vlhmget(vlhashmap *map, uint32_t key)
{
    if (!map->buckets || !map->nentries)
        return 0;
    vlhmentry *e = *find_link(map, key);
    return e ? e->value : 0;
}

// Entries come in bucket order, not insertion order. The result is the full count even when n is
// smaller, so a call with n = 0 just asks how large the arrays must be.
VL_API uint32_t vlhmdump(vlhashmap *map, uint32_t *keys, uintptr_t *values, uint32_t n)
{
    if (!map->buckets || !map->nentries)
        return 0;
    uint32_t done = 0;
    for (uint32_t i = 0; i < map->nbuckets && done < n; i++)
        for (vlhmentry *e = map->buckets[i]; e && done < n; e = e->next, done++) {
            if (keys)
                keys[done] = e->key;
            if (values)
                values[done] = e->value;
        }
    return map->nentries;
}
