/*
 * Speed of general sets: building a set of one million integers and one of
 * one million strings (interned texts, as models hold them) element by
 * element, membership tests of as many values (half of them absent), and
 * the union and intersection of two sets of one million integers that
 * share half their elements, each measured against std::unordered_set on
 * the same values in the same order in the same run. Prints the times and
 * the ratio ours / std (below 1: ours is faster).
 *
 * Then the same kinds of work as a compiled model run by the `vorla`
 * command, stage by stage, against the equivalent C++ (std::unordered_set)
 * and against glpsol on the equivalent GMPL model (setof, union, inter,
 * `in`), each run's printed sizes and counts checked against the C++'s.
 *
 * Usage: bench_sets [repeats] [cpu]   (runs per model stage, default 3; "cpu" times
 *        the models by processor time instead of wall time)
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench_models.h"
#include "trnm_rt.h"
#include "vlmodel.h"
#include "vltypes.h"

namespace {

const uint32_t N = 1000000;

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/* A bijective mix, so that neither hash gets a regular pattern. */
int32_t value_of(uint32_t i)
{
    i ^= i >> 16;
    i *= 0x85ebca6bu;
    i ^= i >> 13;
    i *= 0xc2b2ae35u;
    i ^= i >> 16;
    return (int32_t)i;
}

void report(const char *what, double ours, double peer)
{
    printf("%-34s ours %7.3f s  std %7.3f s  ratio %.2f\n", what, ours, peer, ours / peer);
}

template <class F> double timed(F f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    return seconds_since(t0);
}

vlset *int_set(TRNMcontext *ctx, uint32_t from, uint32_t to)
{
    vlset *s = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_INT, 0, 0);
    for (uint32_t i = from; i < to; i++)
        set_lookup_int(ctx, s, value_of(i), 0);
    return s;
}

std::unordered_set<int32_t> std_int_set(uint32_t from, uint32_t to)
{
    std::unordered_set<int32_t> s;
    for (uint32_t i = from; i < to; i++)
        s.insert(value_of(i));
    return s;
}

long sink = 0;

void integers(TRNMcontext *ctx)
{
    vlset *s = nullptr;
    std::unordered_set<int32_t> ref;
    report("build 1M integers", timed([&] { s = int_set(ctx, 0, N); }),
           timed([&] { ref = std_int_set(0, N); }));
    report("membership 1M integers (half in)", timed([&] {
               for (uint32_t i = N / 2; i < N + N / 2; i++)
                   sink += set_lookup_int(ctx, s, value_of(i), 1) != nullptr;
           }),
           timed([&] {
               for (uint32_t i = N / 2; i < N + N / 2; i++)
                   sink += ref.count(value_of(i));
           }));
    vlset *a = int_set(ctx, N / 2, N + N / 2);
    std::unordered_set<int32_t> refa = std_int_set(N / 2, N + N / 2);
    vlset *b = s;
    report("union 1M + 1M (half shared)", timed([&] { set_union(ctx, &b, a); }), timed([&] {
               for (int32_t v : refa)
                   ref.insert(v);
           }));
    vlset *r = int_set(ctx, 0, N / 2);
    std::unordered_set<int32_t> refr = std_int_set(0, N / 2);
    report("intersection 1.5M * 0.5M", timed([&] { set_intersect(ctx, &b, r); }), timed([&] {
               for (auto it = ref.begin(); it != ref.end();)
                   it = refr.count(*it) ? std::next(it) : ref.erase(it);
           }));
    if (b->count != ref.size())
        printf("mismatch: %u against %zu elements\n", b->count, ref.size());
    set_release(ctx, b);
}

void strings(TRNMcontext *ctx)
{
    std::vector<std::string> texts;
    std::vector<const char *> keys;
    char buf[16];
    for (uint32_t i = 0; i < 2 * N; i++) {
        snprintf(buf, sizeof buf, "s%08x", (uint32_t)value_of(i));
        texts.push_back(buf);
    }
    double intern = timed([&] {
        for (uint32_t i = 0; i < 2 * N; i++)
            keys.push_back(vlfindword(&ctx->model->dict, texts[i].c_str(), 1)->name);
    });
    printf("%-34s %7.3f s (not counted below)\n", "interning 2M texts", intern);
    vlset *s = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_STRING, 0, 0);
    std::unordered_set<std::string> ref;
    report("build 1M strings", timed([&] {
               for (uint32_t i = 0; i < N; i++)
                   set_lookup_key(ctx, s, keys[i], 0);
           }),
           timed([&] {
               for (uint32_t i = 0; i < N; i++)
                   ref.insert(texts[i]);
           }));
    report("membership 1M strings (half in)", timed([&] {
               for (uint32_t i = N / 2; i < N + N / 2; i++)
                   sink += set_lookup_key(ctx, s, keys[i], 1) != nullptr;
           }),
           timed([&] {
               for (uint32_t i = N / 2; i < N + N / 2; i++)
                   sink += ref.count(texts[i]);
           }));
    set_release(ctx, s);
}

/* ---- The same work as a compiled model --------------------------------- */

/* The values of both models: (i * 1021) mod 2000003 is one-to-one on
 * 0..2000002 and stays within 32-bit integers for i below 2 * 10^6. */
int32_t model_value(int32_t i)
{
    return (int32_t)(((int64_t)i * 1021) % 2000003);
}

std::string line(const char *label, long a)
{
    return std::string(label) + " " + std::to_string(a) + "\n";
}

/* The stages of the model and, in *std_times, the C++ peer of each. */
bench::Models set_models(std::vector<double> *std_times)
{
    const int32_t n = (int32_t)N, lo = n / 2, hi = n + n / 2;
    bench::Models m;
    m.vrl_head = "model SetBench\n"
                 "  declarations\n"
                 "    N = 1000000\n"
                 "    A, B, C, D: set of integer\n"
                 "    SA: set of string\n"
                 "    hits, shits: integer\n"
                 "  end-declarations\n";
    m.vrl_tail = "end-model\n";
    m.gmpl_head = "param N := 1000000;\n";
    m.gmpl_tail = "end;\n";
    std::unordered_set<int32_t> a, b, c, d;
    std::unordered_set<std::string> sa;
    long hits = 0, shits = 0;
    std_times->clear();
    std_times->push_back(timed([&] {
        for (int32_t i = 0; i < n; i++)
            a.insert(model_value(i));
        for (int32_t i = lo; i < hi; i++)
            b.insert(model_value(i));
    }));
    m.stages.push_back(
        {"build 2 x 1M integers",
         "  forall(i in 0..N-1) A += {(i * 1021) mod 2000003}\n"
         "  forall(i in N div 2..N + N div 2 - 1) B += {(i * 1021) mod 2000003}\n"
         "  writeln(\"sizes \", getsize(A), \" \", getsize(B))\n",
         "set A := setof{i in 0..N-1} (i * 1021) mod 2000003;\n"
         "set B := setof{i in N div 2..N + N div 2 - 1} (i * 1021) mod 2000003;\n"
         "printf \"sizes %d %d\\n\", card(A), card(B);\n",
         "sizes " + std::to_string(a.size()) + " " + std::to_string(b.size()) + "\n"});
    std_times->push_back(timed([&] {
        for (int32_t i = lo; i < hi; i++)
            hits += (long)a.count(model_value(i));
    }));
    m.stages.push_back(
        {"membership 1M integers (half in)",
         "  hits := sum(i in N div 2..N + N div 2 - 1 | (i * 1021) mod 2000003 in A) 1\n"
         "  writeln(\"hits \", hits)\n",
         "printf \"hits %d\\n\", sum{i in N div 2..N + N div 2 - 1:\n"
         "  (i * 1021) mod 2000003 in A} 1;\n",
         line("hits", hits)});
    std_times->push_back(timed([&] {
        c = a;
        c.insert(b.begin(), b.end());
    }));
    m.stages.push_back({"union 1M + 1M (half shared)",
                        "  C := A union B\n"
                        "  writeln(\"union \", getsize(C))\n",
                        "set C := A union B;\n"
                        "printf \"union %d\\n\", card(C);\n",
                        line("union", (long)c.size())});
    std_times->push_back(timed([&] {
        for (int32_t v : a)
            if (b.count(v))
                d.insert(v);
    }));
    m.stages.push_back({"intersection 1M * 1M (half shared)",
                        "  D := A inter B\n"
                        "  writeln(\"inter \", getsize(D))\n",
                        "set D := A inter B;\n"
                        "printf \"inter %d\\n\", card(D);\n",
                        line("inter", (long)d.size())});
    std_times->push_back(timed([&] {
        for (int32_t i = 0; i < n; i++)
            sa.insert("s" + std::to_string(i));
    }));
    m.stages.push_back({"build 1M strings",
                        "  forall(i in 0..N-1) SA += {\"s\" + i}\n"
                        "  writeln(\"strings \", getsize(SA))\n",
                        "set SA := setof{i in 0..N-1} \"s\" & i;\n"
                        "printf \"strings %d\\n\", card(SA);\n",
                        line("strings", (long)sa.size())});
    std_times->push_back(timed([&] {
        for (int32_t i = lo; i < hi; i++)
            shits += (long)sa.count("s" + std::to_string(i));
    }));
    m.stages.push_back({"membership 1M strings (half in)",
                        "  shits := sum(i in N div 2..N + N div 2 - 1 | \"s\" + i in SA) 1\n"
                        "  writeln(\"shits \", shits)\n",
                        "printf \"shits %d\\n\", sum{i in N div 2..N + N div 2 - 1:\n"
                        "  (\"s\" & i) in SA} 1;\n",
                        line("shits", shits)});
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
    integers(ctx);
    strings(ctx);
    vldonetmpctx(&tmp);
    vlfreemodelrec(m);
    TRNMfinish();
    std::vector<double> std_times;
    bench::Models models = set_models(&std_times);
    if (bench::compare_models("bench_sets", models, std_times, opt) != 0)
        return 1;
    return sink == 42 ? 2 : 0;
}
