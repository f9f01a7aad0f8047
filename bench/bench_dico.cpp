/*
 * Interning and lookup speed: ten million distinct names entered in a
 * growing dictionary and then looked up in another order, and as many
 * integer keys stored in and read from a hash map, each measured against
 * std::unordered_map on the same keys in the same order in the same run.
 * The integer keys come in two kinds: an arithmetic progression (i times an
 * odd constant), on which the standard library's identity hash sees a
 * regular pattern, and scrambled keys (a bijective mix of i), where neither
 * hash has that help. Prints the times and the ratio ours / std (below 1:
 * ours is faster).
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "vldico.h"
#include "vlhash.h"

namespace {

const uint32_t N = 10000000;
const uint32_t NAMELEN = 10; /* "v%08x" and its terminator */
const uint32_t LOOKUP_STRIDE = 7919; /* prime, coprime with N: a permutation */

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

uint32_t key_of(uint32_t i) { return i * 2654435761u; }
uint32_t scrambled_key(uint32_t i)
{
    i ^= i >> 16;
    i *= 0x85ebca6bu;
    i ^= i >> 13;
    i *= 0xc2b2ae35u;
    i ^= i >> 16;
    return i;
}
typedef uint32_t (*keyfct)(uint32_t);
uint32_t lookup_index(uint32_t i) { return (uint32_t)((uint64_t)i * LOOKUP_STRIDE % N); }

struct Times {
    double insert, lookup;
};

void report(const char *what, Times ours, Times peer)
{
    printf("%-28s insert %7.3f s  std %7.3f s  ratio %.2f\n", what, ours.insert, peer.insert,
           ours.insert / peer.insert);
    printf("%-28s lookup %7.3f s  std %7.3f s  ratio %.2f\n", what, ours.lookup, peer.lookup,
           ours.lookup / peer.lookup);
}

Times bench_dico(const char *names, uint64_t *check)
{
    dico d;
    vlnewdico(&d, 0);
    Times t;
    auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < N; i++)
        vlfindword(&d, names + (size_t)i * NAMELEN, 0)->value = (intptr_t)i;
    t.insert = seconds_since(start);
    start = std::chrono::steady_clock::now();
    uint64_t sum = 0;
    for (uint32_t i = 0; i < N; i++)
        sum += (uint32_t)vlfindword(&d, names + (size_t)lookup_index(i) * NAMELEN, VLLEV_LOOKUP)->value;
    t.lookup = seconds_since(start);
    *check = sum;
    vldeldico(&d);
    return t;
}

Times bench_std_names(const char *names, uint64_t *check)
{
    Times t;
    auto *map = new std::unordered_map<std::string, uint32_t>;
    auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < N; i++)
        map->emplace(names + (size_t)i * NAMELEN, i);
    t.insert = seconds_since(start);
    start = std::chrono::steady_clock::now();
    uint64_t sum = 0;
    for (uint32_t i = 0; i < N; i++)
        sum += map->find(names + (size_t)lookup_index(i) * NAMELEN)->second;
    t.lookup = seconds_since(start);
    *check = sum;
    delete map;
    return t;
}

Times bench_hashmap(keyfct key_of, uint64_t *check)
{
    meman mem;
    vlinitmeman(&mem, 0, VLMEM_RECYCLING);
    vlhashmap *map = vlhmnew(&mem, 0);
    Times t;
    auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < N; i++)
        vlhmset(map, key_of(i), i, VLHM_SET);
    t.insert = seconds_since(start);
    start = std::chrono::steady_clock::now();
    uint64_t sum = 0;
    for (uint32_t i = 0; i < N; i++)
        sum += vlhmget(map, key_of(lookup_index(i)));
    t.lookup = seconds_since(start);
    *check = sum;
    vlclearmeman(&mem);
    return t;
}

Times bench_std_keys(keyfct key_of, uint64_t *check)
{
    Times t;
    auto *map = new std::unordered_map<uint32_t, uintptr_t>;
    auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < N; i++)
        (*map)[key_of(i)] = i;
    t.insert = seconds_since(start);
    start = std::chrono::steady_clock::now();
    uint64_t sum = 0;
    for (uint32_t i = 0; i < N; i++)
        sum += map->find(key_of(lookup_index(i)))->second;
    t.lookup = seconds_since(start);
    *check = sum;
    delete map;
    return t;
}

} // namespace

int main()
{
    char *names = (char *)malloc((size_t)N * NAMELEN);
    if (!names) {
        fprintf(stderr, "bench_dico: not enough memory for the names\n");
        return 1;
    }
    for (uint32_t i = 0; i < N; i++)
        snprintf(names + (size_t)i * NAMELEN, NAMELEN, "v%08x", key_of(i));

    uint64_t ours = 0, peer = 0;
    printf("%u names / keys\n", N);
    Times d = bench_dico(names, &ours);
    Times s = bench_std_names(names, &peer);
    if (ours != peer)
        fprintf(stderr, "bench_dico: dictionary lookups disagree\n");
    report("dictionary", d, s);
    free(names);

    struct {
        const char *what;
        keyfct key;
    } kinds[] = {{"hash map, progression keys", key_of}, {"hash map, scrambled keys", scrambled_key}};
    for (auto &kind : kinds) {
        Times h = bench_hashmap(kind.key, &ours);
        Times k = bench_std_keys(kind.key, &peer);
        if (ours != peer)
            fprintf(stderr, "bench_dico: hash map lookups disagree\n");
        report(kind.what, h, k);
    }
    return 0;
}
