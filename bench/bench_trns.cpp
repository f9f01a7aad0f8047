/*
 * The optimizer library against the clp and cbc command lines in the same
 * run: each sample instance is read and solved through trns and by the
 * command line (whose time includes its start-up); the objectives must
 * agree. Prints both times and the ratio trns/command line (below 1 means
 * the library is faster).
 *
 * Usage: bench_trns [sample directory]
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <cmath>
#include <string>

#include "trns.h"

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

/* Runs the command line and returns the objective it prints, or NAN. */
static double run_oracle(const std::string &cmd)
{
    FILE *f = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!f)
        return NAN;
    char line[512];
    double obj = NAN;
    while (fgets(line, sizeof line, f)) {
        const char *p = strstr(line, "Objective value:");
        if (p)
            obj = atof(p + 16);
        else if ((p = strstr(line, "objective ")) && strstr(line, "Optimal"))
            obj = atof(p + 10);
    }
    pclose(f);
    return obj;
}

static double solve_trns(const std::string &file, bool mip, int *status)
{
    TRNSprob p;
    double obj = NAN;
    if (TRNScreateprob(&p))
        return obj;
    TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 0);
    if (TRNSreadprob(p, file.c_str(), "") == 0) {
        if (mip) {
            TRNSmipoptimize(p, "");
            TRNSgetintattrib(p, TRNS_MIPSTATUS, status);
            TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &obj);
        } else {
            TRNSlpoptimize(p, "");
            TRNSgetintattrib(p, TRNS_LPSTATUS, status);
            TRNSgetdblattrib(p, TRNS_LPOBJVAL, &obj);
        }
    }
    TRNSdestroyprob(p);
    return obj;
}

int main(int argc, char **argv)
{
    std::string dir = argc > 1 ? argv[1] : "/usr/share/coin/Data/Sample";
    static const struct { const char *name; bool mip; } cases[] = {
        {"afiro", false}, {"brandy", false}, {"e226", false}, {"finnis", false},
        {"nw460", false}, {"p0033", true}, {"p0201", true}, {"p0548", true},
        {"lseu", true}};
    if (TRNSinit(NULL))
        return 1;
    printf("%-8s %12s %12s %8s %16s %s\n", "instance", "trns (s)", "peer (s)", "ratio",
           "objective", "agree");
    int bad = 0;
    for (const auto &c : cases) {
        std::string file = dir + "/" + c.name + ".mps";
        int status = -1;
        double t0 = now();
        double ours = solve_trns(file, c.mip, &status);
        double t1 = now();
        double peer = run_oracle(std::string(c.mip ? "cbc " : "clp ") + file +
                                 (c.mip ? " -solve -quit" : " -dualsimplex -quit"));
        double t2 = now();
        bool agree = std::fabs(ours - peer) <= 1e-6 * std::fmax(1.0, std::fabs(peer));
        bad += !agree;
        printf("%-8s %12.4f %12.4f %8.3f %16.8g %s\n", c.name, t1 - t0, t2 - t1,
               (t1 - t0) / (t2 - t1), ours, agree ? "yes" : "NO");
    }
    TRNSfree();
    return bad ? 1 : 0;
}
