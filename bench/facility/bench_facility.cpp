/*
 * The MIP search against the cbc command line on the same problems, in the
 * same run:
 * 1. Capacitated facility location (facility.vrl, 20 x 1000 and 35 x 175
 *    sites x customers, fixed data sequence): `vorla facility.vrl` writes
 *    the problem as an LP file for the peers (not timed), then builds it
 *    and solves it through vltrns without writing it; `cbc FILE.lp solve`
 *    reads and solves that file.
 * 2. The sample MIPs (p0033, p0201, lseu, p0548 from the COIN-OR sample
 *    directory): read and searched through the optimizer library, and by
 *    `cbc FILE.mps solve`; then once more by the library with a MIP log
 *    callback registered ("watched": the search keeps the problem's own
 *    columns and so runs without preprocessing).
 * Prints wall times, node counts and the ratios ours / cbc (below 1: fewer
 * nodes or less time): "ratio" of the wall times, then of the processor
 * times and of the nodes. The optima must agree: when they differ, or a
 * program gives none, the line says so and the exit status is 1.
 *
 * Each file is also solved by facility_cbc, the cbc command line's driver
 * built into this build (beside this program) on the same CBC libraries as
 * ours, and that ratio is printed on a second line ("same target"). All
 * three programs are native x86-64 code. The node ratio is the
 * machine-independent measure: a different tree is a different amount of
 * work, whatever the code costs.
 *
 * Usage: bench_facility [sample directory] [facility | 20x1000 | 35x175 | samples | all] [repeats]
 *   (the second word runs only that half, or only that facility instance;
 *   "all" both halves and both instances; by default both halves with
 *   20 x 1000 only, as 35 x 175 takes over a minute and a half per
 *   program. With repeats N, each file is solved N times by ours and by
 *   facility_cbc at the same time, so that both see the
 *   same load, each on one of the first two processors of the set this
 *   program may use (`taskset -c A,B bench_facility ...` chooses them),
 *   changing places every round; then by the native cbc. The run of least
 *   processor time of each counts. On a shared machine a single run's
 *   time depends on what else runs beside it.)
 */
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "../bench_models.h"
#include "trns.h"

#ifndef FACILITY_DIR
#define FACILITY_DIR "."
#endif

namespace {

struct Result {
    bool ok = false;
    double obj = NAN, wall = 0, cpu = 0; /* cpu: processor time, user + system */
    long nodes = -1;
};

double number_after(const std::string &text, const char *key)
{
    size_t at = text.find(key);
    return at == std::string::npos ? NAN : atof(text.c_str() + at + strlen(key));
}

Result run_cbc(const std::string &cbc, const std::string &file)
{
    Result r;
    std::string out, err;
    auto t0 = std::chrono::steady_clock::now();
    int st = bench::run_program({cbc, file, "solve"}, &out, &err, &r.cpu);
    r.wall = bench::seconds_since(t0);
    r.obj = number_after(out, "Objective value:");
    double nodes = number_after(out, "Enumerated nodes:");
    r.nodes = std::isnan(nodes) ? -1 : (long)nodes;
    r.ok = st == 0 && !std::isnan(r.obj) && r.nodes >= 0;
    return r;
}

Result run_vorla(const std::string &vorla, int nf, int nc, const std::string &lp, bool solve = true)
{
    Result r;
    std::string out, err;
    auto t0 = std::chrono::steady_clock::now();
    int st = bench::run_program({vorla, std::string(FACILITY_DIR) + "/facility.vrl",
                                 "NF=" + std::to_string(nf), "NC=" + std::to_string(nc),
                                 "LPFILE=" + lp, solve ? "SOLVE=true" : "SOLVE=false"},
                                &out, &err, &r.cpu);
    if (!solve) {
        r.ok = st == 0;
        return r;
    }
    r.wall = bench::seconds_since(t0);
    r.obj = number_after(out, "optimum ");
    double nodes = number_after(out, " nodes ");
    r.nodes = std::isnan(nodes) ? -1 : (long)nodes;
    r.ok = st == 0 && !std::isnan(r.obj) && out.find("status 2") != std::string::npos;
    if (!r.ok)
        printf("  vorla failed (status %d): %s%s\n", st, out.c_str(), err.c_str());
    return r;
}

/* Processor time of this process so far. */
double own_cpu()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

int count_log(TRNSprob, void *data)
{
    ++*(int *)data;
    return 0;
}

/* watched: with a MIP log callback registered, which makes the search keep
 * the problem's own columns (the driver without preprocessing). */
Result run_trns(const std::string &file, bool watched)
{
    Result r;
    TRNSprob p;
    if (TRNScreateprob(&p))
        return r;
    TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 0);
    int calls = 0;
    if (watched)
        TRNSaddcbgloballog(p, count_log, &calls, 0);
    auto t0 = std::chrono::steady_clock::now();
    double cpu0 = own_cpu();
    int status = 0, nodes = 0;
    if (TRNSreadprob(p, file.c_str(), "") == 0 && TRNSmipoptimize(p, "") == 0) {
        TRNSgetintattrib(p, TRNS_MIPSTATUS, &status);
        TRNSgetintattrib(p, TRNS_NODES, &nodes);
        TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &r.obj);
        r.ok = status == TRNS_MIP_OPTIMAL;
        r.nodes = nodes;
    }
    r.wall = bench::seconds_since(t0);
    r.cpu = own_cpu() - cpu0;
    TRNSdestroyprob(p);
    return r;
}

/* The run of least processor time of one program on one file. */
void keep_best(Result &best, const Result &r)
{
    if (r.ok && (!best.ok || r.cpu < best.cpu))
        best = r;
}

int g_repeats = 1;

/* The first two processors this process may run on (taskset chooses
 * them), or none when it has fewer. */
std::vector<int> pair_processors()
{
    std::vector<int> cpus;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return cpus;
    for (int c = 0; c < CPU_SETSIZE && cpus.size() < 2; ++c)
        if (CPU_ISSET(c, &set))
            cpus.push_back(c);
    if (cpus.size() < 2)
        cpus.clear();
    return cpus;
}

/* Pins the calling thread (and the programs it starts) to one processor,
 * or gives it the whole set again. */
void pin_thread(int cpu, const cpu_set_t &all)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, cpu < 0 ? &all : &one);
}

/* One round of ours and the peer. Without repeats one after the other;
 * with repeats `ours` here and `peer` on a thread of its own at the same
 * time, each pinned to one of two processors, changing places from one
 * round to the next, so that over the repeats both run on both (on a
 * shared machine the same work takes up to a third longer on
 * one processor than on another). */
template <class Ours, class Peer> void run_pair(Ours ours, Peer peer, int round)
{
    if (g_repeats == 1) {
        ours();
        peer();
        return;
    }
    static const std::vector<int> cpus = pair_processors();
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    int mine = -1, theirs = -1;
    if (!cpus.empty()) {
        mine = cpus[round % 2];
        theirs = cpus[(round + 1) % 2];
    }
    std::thread t([&] {
        pin_thread(theirs, all);
        peer();
    });
    pin_thread(mine, all);
    ours();
    t.join();
    pin_thread(-1, all);
}

/* Node ratio with a node-free search counted as one node on either side. */
double node_ratio(long ours, long theirs)
{
    return (double)std::max(ours, 1L) / (double)std::max(theirs, 1L);
}

bool same_optimum(const Result &a, const Result &b)
{
    return std::fabs(a.obj - b.obj) <= 1e-6 * std::max(1.0, std::fabs(b.obj));
}

/* Set when a program failed or two optima differ: the exit status is then 1. */
bool g_failed = false;

/* One line per peer: the native cbc command, and the driver built for our
 * target (facility_cbc) when it ran; wall and processor-time ratios (the
 * latter steadier on a busy machine). */
void report_peer(const char *name, const char *peer, const Result &ours, const Result &cbc)
{
    printf("  %-8s ours %8.2f s (cpu %8.2f) %6ld nodes | %-11s %8.2f s (cpu %8.2f) %6ld nodes"
           " | ratio %6.2f cpu %6.2f nodes %5.2f%s\n",
           name, ours.wall, ours.cpu, ours.nodes, peer, cbc.wall, cbc.cpu, cbc.nodes,
           ours.wall / std::max(cbc.wall, 1e-3), ours.cpu / std::max(cbc.cpu, 1e-3),
           node_ratio(ours.nodes, cbc.nodes), same_optimum(ours, cbc) ? "" : "  OPTIMA DIFFER");
    if (!same_optimum(ours, cbc))
        g_failed = true;
}

void report(const char *name, const Result &ours, const Result &cbc, const Result &own)
{
    report_peer(name, "cbc", ours, cbc);
    if (own.ok)
        report_peer("", "same target", ours, own);
}

/* The facility-location family: vorla writes each instance as an LP file
 * for the peers (not timed), then builds and solves it without writing it,
 * as a modeller runs the model; both cbc commands solve that LP file. */
void run_facility(const std::string &vorla, const std::string &cbc, const std::string &owncbc,
                  const std::string &only)
{
    std::string scratch = bench::make_scratch("bench_facility_");
    printf("facility location, vorla facility.vrl (build, solve) against cbc on its LP file:\n");
    const int sizes[][2] = {{20, 1000}, {35, 175}};
    for (const auto &s : sizes) {
        const std::string size = std::to_string(s[0]) + "x" + std::to_string(s[1]);
        if (only.find('x') != std::string::npos && only != size)
            continue;
        /* 35 x 175 searches 7327 nodes, over a minute and a half per
         * program: run when asked for, not by default. */
        if (only.empty() && s[0] == 35)
            continue;
        const std::string lp = scratch + "/facility_" + size + ".lp";
        Result ours, theirs, own;
        if (run_vorla(vorla, s[0], s[1], lp, false).ok) {
            for (int k = 0; k < g_repeats; ++k) {
                Result a, b;
                run_pair([&] { a = run_vorla(vorla, s[0], s[1], ""); },
                         [&] { if (!owncbc.empty()) b = run_cbc(owncbc, lp); }, k);
                keep_best(ours, a);
                keep_best(own, b);
                keep_best(theirs, run_cbc(cbc, lp));
            }
        }
        remove(lp.c_str());
        char name[32];
        snprintf(name, sizeof name, "%d x %d", s[0], s[1]);
        if (ours.ok && theirs.ok) {
            report(name, ours, theirs, own);
        } else {
            printf("  %-8s FAILED: %s gave no optimum\n", name, ours.ok ? "cbc" : "vorla");
            g_failed = true;
        }
    }
    rmdir(scratch.c_str());
}

/* The sample MIPs: read and searched in this process through the library,
 * and by both cbc commands. */
void run_samples(const std::string &samples, const std::string &cbc, const std::string &owncbc)
{
    printf("sample MIPs, the optimizer library against cbc on the MPS file:\n");
    TRNSinit(nullptr);
    for (const char *name : {"p0033", "p0201", "lseu", "p0548"}) {
        std::string file = samples + "/" + name + ".mps";
        if (!bench::is_executable(file) && access(file.c_str(), R_OK) != 0)
            continue;
        Result ours, theirs, own, watched;
        for (int k = 0; k < g_repeats; ++k) {
            Result a, b;
            run_pair([&] { a = run_trns(file, false); },
                     [&] { if (!owncbc.empty()) b = run_cbc(owncbc, file); }, k);
            keep_best(ours, a);
            keep_best(own, b);
            keep_best(theirs, run_cbc(cbc, file));
            keep_best(watched, run_trns(file, true));
        }
        if (ours.ok && theirs.ok) {
            report(name, ours, theirs, own);
        } else {
            printf("  %-8s FAILED: %s gave no optimum\n", name, ours.ok ? "cbc" : "the library");
            g_failed = true;
        }
        if (watched.ok && own.ok)
            report_peer("watched", "same target", watched, own);
    }
    TRNSfree();
}

} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);  /* each line as it is measured */
    std::string samples = argc > 1 ? argv[1] : "/usr/share/coin/Data/Sample";
    std::string only = argc > 2 ? argv[2] : "";
    g_repeats = argc > 3 ? std::max(1, atoi(argv[3])) : 1;
    std::string vorla = bench::own_dir() + "/vorla";
    std::string cbc = bench::find_on_path("cbc");
    std::string owncbc = bench::own_dir() + "/facility_cbc";
    if (!bench::is_executable(owncbc))
        owncbc.clear();
    if (cbc.empty() || !bench::is_executable(vorla)) {
        printf("bench_facility: skipped (%s)\n", cbc.empty() ? "no cbc on PATH" : "no vorla beside this program");
        return 0;
    }
    printf("execution: native (ours, facility_cbc and the cbc command line: x86-64)\n");
    if (g_repeats > 1)
        printf("each file %d times, ours and the same target at the same time; the run of least "
               "processor time counts\n", g_repeats);
    const bool one_instance = only.find('x') != std::string::npos;
    if (only != "samples")
        run_facility(vorla, cbc, owncbc, only);
    if (only != "facility" && !one_instance)
        run_samples(samples, cbc, owncbc);
    return g_failed ? 1 : 0;
}
