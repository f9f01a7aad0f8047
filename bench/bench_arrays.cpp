/*
 * Speed of arrays: filling and summing a 1000 x 1000 dense array of reals,
 * and filling a dynamic array with one million entries scattered over an
 * index space of 10^8 tuples (10^4 x 10^4, filled in ascending order as
 * loops and data readers fill arrays) and iterating over its existing
 * entries. Every access goes through the access functions the array holds,
 * as the built-ins do; the peer is the equivalent C++ (std::vector with
 * row-major offsets, std::map keyed by the index pair) on the same values
 * in the same run. Prints the times and the ratio ours / std.
 *
 * Then the same work as a compiled model run by the `vorla` command, stage
 * by stage, against the equivalent C++ and against glpsol on the
 * equivalent GMPL model (a parameter computed by an expression over the
 * dense index space, a parameter over a sparse set of index pairs, sums in
 * a printf). Every run's printed values are checked against the C++'s.
 *
 * Usage: bench_arrays [repeats] [cpu]   (runs per model stage, default 3; "cpu" times
 *        the models by processor time instead of wall time)
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_models.h"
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

/* ---- The same work as a compiled model --------------------------------- */

const int32_t SPARSE_N = 1000000, SPARSE_P = 99999989, SPARSE_SIDE = 10000;

/* The scattered index of entry i (1..SPARSE_N): (i * 2039) mod P, P a prime
 * below 10^8, is one-to-one there and stays within 32-bit integers. */
int32_t sparse_key(int32_t i)
{
    return (int32_t)(((int64_t)i * 2039) % SPARSE_P);
}

std::string real_text(double v)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

/* The stages of the model and, in *std_times, the C++ peer of each. */
bench::Models array_models(std::vector<double> *std_times)
{
    const int n = 1000;
    bench::Models m;
    m.vrl_head = "model ArrayBench\n"
                 "  declarations\n"
                 "    R = 1..1000\n"
                 "    a: array(R, R) of real\n"
                 "    I, J: set of integer\n"
                 "    D: dynamic array(I, J) of real\n"
                 "    s, t: real\n"
                 "    k, cnt: integer\n"
                 "  end-declarations\n"
                 "  setparam(\"realfmt\", \"%.1f\")\n";
    m.vrl_tail = "end-model\n";
    m.gmpl_head = "set R := 1..1000;\n";
    m.gmpl_tail = "end;\n";
    std::vector<double> v;
    std::map<std::pair<int, int>, double> d;
    double s = 0, t = 0;
    size_t cnt = 0;
    std_times->clear();
    std_times->push_back(timed([&] {
        v.assign((size_t)n * n, 0.0);
        for (int i = 1; i <= n; i++)
            for (int j = 1; j <= n; j++)
                v[(size_t)(i - 1) * n + (j - 1)] = i * 0.5 + j;
    }));
    m.stages.push_back({"dense 1000x1000 reals: fill",
                        "  forall(i in R, j in R) a(i, j) := i * 0.5 + j\n"
                        "  writeln(\"corner \", a(1000, 1000))\n",
                        "param a{i in R, j in R} := i * 0.5 + j;\n"
                        "check{i in R, j in R}: a[i, j] > 0;\n"
                        "printf \"corner %.1f\\n\", a[1000, 1000];\n",
                        "corner " + real_text(v.back()) + "\n"});
    std_times->push_back(timed([&] {
        for (int i = 1; i <= n; i++)
            for (int j = 1; j <= n; j++)
                s += v[(size_t)(i - 1) * n + (j - 1)];
    }));
    m.stages.push_back({"dense 1000x1000 reals: sum",
                        "  s := sum(i in R, j in R) a(i, j)\n"
                        "  writeln(\"dense \", s)\n",
                        "printf \"dense %.1f\\n\", sum{i in R, j in R} a[i, j];\n",
                        "dense " + real_text(s) + "\n"});
    std_times->push_back(timed([&] {
        for (int32_t i = 1; i <= SPARSE_N; i++) {
            int32_t k = sparse_key(i);
            d[{k / SPARSE_SIDE, k % SPARSE_SIDE}] = (double)k;
        }
    }));
    int32_t last = sparse_key(SPARSE_N);
    m.stages.push_back(
        {"dynamic 1M of 10^8: fill",
         "  forall(i in 1..1000000) do\n"
         "    k := (i * 2039) mod 99999989\n"
         "    D(k div 10000, k mod 10000) := k\n"
         "  end-do\n"
         "  writeln(\"last \", D(k div 10000, k mod 10000))\n",
         "set E := setof{i in 1..1000000}\n"
         "  (((i * 2039) mod 99999989) div 10000, ((i * 2039) mod 99999989) mod 10000);\n"
         "param D{(r, c) in E} := r * 10000 + c;\n"
         "check{(r, c) in E}: D[r, c] > 0;\n"
         "param kl := (1000000 * 2039) mod 99999989;\n"
         "printf \"last %.1f\\n\", D[kl div 10000, kl mod 10000];\n",
         "last " + real_text(d.at({last / SPARSE_SIDE, last % SPARSE_SIDE})) + "\n"});
    std_times->push_back(timed([&] {
        for (auto &kv : d) {
            t += kv.second;
            cnt++;
        }
    }));
    m.stages.push_back({"dynamic 1M of 10^8: iterate and sum",
                        "  forall(r in I, c in J | exists(D(r, c))) do\n"
                        "    t += D(r, c)\n"
                        "    cnt += 1\n"
                        "  end-do\n"
                        "  writeln(\"sparse \", cnt, \" \", t)\n",
                        "printf \"sparse %d %.1f\\n\", card(E), sum{(r, c) in E} D[r, c];\n",
                        "sparse " + std::to_string(cnt) + " " + real_text(t) + "\n"});
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    bench::Options opt = bench::parse_options(argc, argv);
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
    std::vector<double> std_times;
    bench::Models models = array_models(&std_times);
    return bench::compare_models("bench_arrays", models, std_times, opt) != 0;
}
