/*
 * Speed of arrays: filling and summing a 1000 x 1000 dense array of reals,
 * and filling a dynamic array with one million entries scattered over an
 * index space of 10^8 tuples (10^4 x 10^4, filled in ascending order as
 * loops and data readers fill arrays) and iterating over its existing
 * entries. Every access goes through the access functions the array holds,
 * as the built-ins do; the peer is the equivalent C++ (std::vector with
 * row-major offsets, std::map keyed by the index pair) on the same values
 * in the same run. Prints the times and the ratio ours / std.
 */
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "trnm_rt.h"
#include "vlarray.h"
#include "vlmodel.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class F> double timed(F f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    return seconds_since(t0);
}

void report(const char *what, double ours, double peer)
{
    printf("%-40s ours %7.3f s  std %7.3f s  ratio %.2f\n", what, ours, peer, ours / peer);
}

void dense(TRNMcontext *ctx)
{
    const int N = 1000;
    vlset *s = set_new(ctx, VLTY_INT, 1, N);
    vlset *sets[2] = {s, s};
    vlarray *a = newarray(ctx, VLTY_REAL, 2, sets);
    std::vector<double> v;
    report("dense 1000x1000 reals: fill", timed([&] {
               int32_t t[2];
               for (t[0] = 1; t[0] <= N; t[0]++)
                   for (t[1] = 1; t[1] <= N; t[1]++)
                       *(double *)a->wref(ctx, a, t) = t[0] * 0.5 + t[1];
           }),
           timed([&] {
               v.assign((size_t)N * N, 0.0);
               for (int i = 1; i <= N; i++)
                   for (int j = 1; j <= N; j++)
                       v[(size_t)(i - 1) * N + (j - 1)] = i * 0.5 + j;
           }));
    double ours = 0, peer = 0;
    report("dense 1000x1000 reals: sum", timed([&] {
               int32_t t[2];
               double x;
               for (t[0] = 1; t[0] <= N; t[0]++)
                   for (t[1] = 1; t[1] <= N; t[1]++) {
                       a->rget(ctx, a, t, &x);
                       ours += x;
                   }
           }),
           timed([&] {
               for (int i = 1; i <= N; i++)
                   for (int j = 1; j <= N; j++)
                       peer += v[(size_t)(i - 1) * N + (j - 1)];
           }));
    if (ours != peer)
        printf("dense sums differ: %g %g\n", ours, peer);
    deldyntab(ctx, a);
    set_release(ctx, s);
}

void dynamic(TRNMcontext *ctx)
{
    const uint32_t COUNT = 1000000, SIDE = 10000;
    std::mt19937 rng(42);
    std::vector<uint32_t> keys;
    keys.reserve(COUNT + COUNT / 8);
    while (keys.size() < COUNT) {
        for (uint32_t k = 0; k < COUNT / 8; k++)
            keys.push_back(rng() % (SIDE * SIDE));
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    }
    keys.resize(COUNT);
    vlset *s1 = set_new(ctx, VLTY_MODIF | VLTY_INT, 0, 0);
    vlset *s2 = set_new(ctx, VLTY_MODIF | VLTY_INT, 0, 0);
    vlset *sets[2] = {s1, s2};
    vlarray *a = newarray(ctx, VLTY_REAL | VLARR_TREE, 2, sets);
    std::map<std::pair<int, int>, double> ref;
    report("dynamic 1M of 10^8: fill", timed([&] {
               int32_t t[2];
               for (uint32_t k : keys) {
                   t[0] = (int32_t)(k / SIDE);
                   t[1] = (int32_t)(k % SIDE);
                   *(double *)a->wref(ctx, a, t) = (double)k;
               }
           }),
           timed([&] {
               for (uint32_t k : keys)
                   ref[{(int)(k / SIDE), (int)(k % SIDE)}] = (double)k;
           }));
    double ours = 0, peer = 0;
    report("dynamic 1M of 10^8: iterate and sum", timed([&] {
               int32_t t[2];
               double x;
               if (TRNMgetfirstarrtruentry(a, t) == 0)
                   do {
                       a->rget(ctx, a, t, &x);
                       ours += x;
                   } while (arr_nexttrue(a, t) == 0);
           }),
           timed([&] {
               for (auto &kv : ref)
                   peer += kv.second;
           }));
    if (ours != peer || a->nbelt != (int32_t)COUNT)
        printf("dynamic results differ: %g %g (%d entries)\n", ours, peer, a->nbelt);
    deldyntab(ctx, a);
    set_release(ctx, s1);
    set_release(ctx, s2);
}

} // namespace

int main()
{
    if (TRNMinit() != 0)
        return 1;
    TRNMmodel *m = vlnewmodelrec();
    if (!m)
        return 1;
    static vltmpctx tmp;
    vlinittmpctx(&tmp, m);
    TRNMcontext *ctx = &tmp.ctx;
    dense(ctx);
    dynamic(ctx);
    vldonetmpctx(&tmp);
    vlfreemodelrec(m);
    TRNMfinish();
    return 0;
}
