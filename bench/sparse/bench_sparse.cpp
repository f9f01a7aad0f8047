/*
 * Building sparse matrices read from data files, against the cbc command
 * line reading the same matrices, in the same run.
 *
 * 1. Generated square instances, n x n for n = 1000, 2000, 4000, 8000 and
 *    16000, a fixed number of nonzeros per row (the diagonal and others
 *    spread by a fixed pseudo-random sequence): written as an MPS file,
 *    turned into a text data file by scripts/mps2vdat.py (not timed), then
 *    - `vorla sparse.bim DATAFILE=f BUILD=false` reads the matrix,
 *    - `vorla sparse.bim DATAFILE=f` reads it and builds one constraint
 *      per row over the row's own entries (sum(c in COLS | exists(A(r, c)))),
 *    - `vorla mpsmodel.bim DATAFILE=f` runs the generic model of examples/
 *      (rows, bounds and objective),
 *    - `cbc f.mps -quit` reads the MPS file.
 *    Start-up (the same models reading nothing) is taken off our times.
 *    Prints the times, the times per nonzero and the ratios ours / cbc (of
 *    read + build, and of the generic model); the time per nonzero must
 *    stay flat as n grows (the last line gives the growth from the smallest
 *    to the largest instance).
 * 2. The sample MPS instances (COIN-OR sample folder) through
 *    examples/mpsmodel.vrl, against cbc reading each one.
 * Every run's printed counts are checked before its time counts.
 *
 * Our programs are 32-bit and may run under qemu-i386 while cbc runs
 * natively: the ratios to cbc carry that factor; the growth does not.
 *
 * Usage: bench_sparse [repeats] [n...] [cpu]   (default 3 runs; runs over
 *        10 s are not repeated)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../bench_models.h"

#ifndef SPARSE_DIR
#define SPARSE_DIR "."
#endif
#ifndef SOURCE_DIR
#define SOURCE_DIR "."
#endif

namespace {

const int PER_ROW = 6;
const char *const kSamples = "/usr/share/coin/Data/Sample";

struct Entry {
    int row, col;
    double value;
};

/* A generated instance: its entries by column then row (MPS order). */
struct Instance {
    int n = 0;
    std::vector<Entry> entries;
    double total = 0;
};

uint32_t next_random(uint32_t *state)
{
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

/* Row i holds column i and PER_ROW - 1 other distinct columns; values are
 * multiples of 1/4, exact in binary and in text. */
Instance generate(int n)
{
    Instance in;
    in.n = n;
    uint32_t state = 12345u + (uint32_t)n;
    for (int i = 0; i < n; i++) {
        std::vector<int> cols = {i};
        while ((int)cols.size() < std::min(PER_ROW, n)) {
            int c = (int)(next_random(&state) % (uint32_t)n);
            if (std::find(cols.begin(), cols.end(), c) == cols.end())
                cols.push_back(c);
        }
        for (int c : cols) {
            double v = (double)(1 + next_random(&state) % 40) / 4;
            in.entries.push_back({i, c, v});
            in.total += v;
        }
    }
    std::sort(in.entries.begin(), in.entries.end(), [](const Entry &a, const Entry &b) {
        return a.col != b.col ? a.col < b.col : a.row < b.row;
    });
    return in;
}

std::string number(double v)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

/* Fixed-form MPS: rows R1..Rn (L, right-hand side 10), columns C1..Cn,
 * objective 1 on every column. */
std::string mps_text(const Instance &in)
{
    std::string s = "NAME          SP" + std::to_string(in.n) + "\nROWS\n N  OBJ\n";
    for (int i = 0; i < in.n; i++)
        s += " L  R" + std::to_string(i + 1) + "\n";
    s += "COLUMNS\n";
    char buf[128];
    int col = -1;
    for (const Entry &e : in.entries) {
        std::string cname = "C" + std::to_string(e.col + 1);
        if (e.col != col) {
            col = e.col;
            snprintf(buf, sizeof buf, "    %-8s  %-8s  %12s\n", cname.c_str(), "OBJ", "1");
            s += buf;
        }
        std::string rname = "R" + std::to_string(e.row + 1);
        snprintf(buf, sizeof buf, "    %-8s  %-8s  %12s\n", cname.c_str(), rname.c_str(),
                 number(e.value).c_str());
        s += buf;
    }
    s += "RHS\n";
    for (int i = 0; i < in.n; i++) {
        snprintf(buf, sizeof buf, "    %-8s  R%-7d  %12s\n", "RHS", i + 1, "10");
        s += buf;
    }
    s += "ENDATA\n";
    return s;
}

struct Tools {
    std::string vorla, cbc, python, dir, sparse_bim, mps_bim;
    bench::Options opt;
};

bool compile(const Tools &t, const std::string &src, const std::string &bim)
{
    std::string out, err;
    int st = bench::run_program({t.vorla, "-c", src, "-o", bim}, &out, &err);
    if (st != 0)
        printf("%s does not compile (status %d)\n%s%s", src.c_str(), st, out.c_str(), err.c_str());
    return st == 0;
}

bool convert(const Tools &t, const std::string &mps, const std::string &dat)
{
    std::string out, err;
    int st = bench::run_program(
        {t.python, std::string(SOURCE_DIR) + "/scripts/mps2vdat.py", mps, dat}, &out, &err);
    return st == 0;
}

/* Best time of a run whose standard output must contain want. */
double timed(const Tools &t, const char *label, const std::vector<std::string> &argv,
             const std::string &want)
{
    double best = -1;
    for (int k = 0; k < t.opt.repeats; k++) {
        std::string out, err;
        double cpu = 0;
        auto t0 = std::chrono::steady_clock::now();
        int st = bench::run_program(argv, &out, &err, &cpu);
        double s = t.opt.cpu ? cpu : bench::seconds_since(t0);
        if (st != 0 || out.find(want) == std::string::npos) {
            printf("%s: RESULT MISMATCH (status %d), expected \"%s\"\n%s%s", label, st,
                   want.c_str(), out.c_str(), err.c_str());
            return -1;
        }
        if (best < 0 || s < best)
            best = s;
        if (s > bench::LONG_RUN)
            break;
    }
    return best;
}

double less(double total, double base) { return total > base ? total - base : 0.0; }

double ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

std::string cbc_count(long rows, long cols, long nz)
{
    return "has " + std::to_string(rows) + " rows, " + std::to_string(cols) + " columns and " +
           std::to_string(nz) + " elements";
}

struct Times {
    double read = -1, build = -1, generic = -1, cbc = -1;
};

/* One generated size: 0, or 1 when a run failed. */
int measure_size(const Tools &t, int n, double base_sparse, double base_mps, Times *tm)
{
    Instance in = generate(n);
    std::string mps = t.dir + "/sp" + std::to_string(n) + ".mps";
    std::string dat = t.dir + "/sp" + std::to_string(n) + ".dat";
    if (bench::write_file(mps, mps_text(in)) || !convert(t, mps, dat)) {
        printf("n = %d: cannot write or convert the instance\n", n);
        return 1;
    }
    long nz = (long)in.entries.size();
    char total[64];
    snprintf(total, sizeof total, "%.3f", in.total);
    std::string entries = "entries " + std::to_string(nz);
    std::string built = entries + " terms " + std::to_string(nz) + " total " + total;
    std::string generic = "SP" + std::to_string(n) + ": " + std::to_string(n) + " rows, " +
                          std::to_string(n) + " columns";
    double r = timed(t, "read", {t.vorla, t.sparse_bim, "DATAFILE=" + dat, "BUILD=false"},
                     entries + " terms 0");
    double b = timed(t, "build", {t.vorla, t.sparse_bim, "DATAFILE=" + dat}, built);
    double g = timed(t, "mpsmodel", {t.vorla, t.mps_bim, "DATAFILE=" + dat}, generic);
    double c = t.cbc.empty() ? -1 : timed(t, "cbc", {t.cbc, mps, "-quit"}, cbc_count(n, n, nz));
    unlink(mps.c_str());
    unlink(dat.c_str());
    if (r < 0 || b < 0 || g < 0)
        return 1;
    tm->read = less(r, base_sparse);
    tm->build = less(b, r);
    tm->generic = less(g, base_mps);
    tm->cbc = c;
    double us = 1e6 / (double)nz;
    printf("%6d x %-6d %7ld nz  read %7.3f s  build %7.3f s  (read + build %6.2f us/nz)"
           "  mpsmodel %7.3f s (%6.2f us/nz)",
           n, n, nz, tm->read, tm->build, (tm->read + tm->build) * us, tm->generic,
           tm->generic * us);
    if (c >= 0)
        printf("  cbc %6.3f s (%6.2f us/nz)  to cbc: read + build %5.1f, mpsmodel %5.1f", c,
               c * us, ratio(tm->read + tm->build, c), ratio(tm->generic, c));
    printf("\n");
    return 0;
}

/* The sample instances the converter takes, through the generic model. */
void measure_samples(const Tools &t, double base_mps)
{
    printf("sample instances through examples/mpsmodel.vrl against cbc reading the MPS file"
           " (start-up of mpsmodel %.3f s):\n",
           base_mps);
    std::vector<std::string> names;
    FILE *ls = popen((std::string("ls ") + kSamples + "/*.mps 2>/dev/null").c_str(), "r");
    char line[4096];
    while (ls && fgets(line, sizeof line, ls)) {
        std::string p = line;
        if (!p.empty() && p.back() == '\n')
            p.pop_back();
        names.push_back(p);
    }
    if (ls)
        pclose(ls);
    for (const std::string &mps : names) {
        std::string base = mps.substr(mps.rfind('/') + 1);
        base = base.substr(0, base.size() - 4);
        std::string dat = t.dir + "/" + base + ".dat";
        if (!convert(t, mps, dat)) {
            unlink(dat.c_str());
            continue; /* a form the converter does not read */
        }
        double g = timed(t, base.c_str(), {t.vorla, t.mps_bim, "DATAFILE=" + dat}, " columns");
        double c = -1;
        if (!t.cbc.empty())
            c = timed(t, "cbc", {t.cbc, mps, "-quit"}, " elements");
        unlink(dat.c_str());
        if (g < 0)
            continue;
        printf("  %-14s mpsmodel %7.3f s whole run, %7.3f s start-up off", base.c_str(), g,
               less(g, base_mps));
        if (c >= 0)
            printf("  cbc %6.3f s  ratio of whole runs %5.1f", c, ratio(g, c));
        printf("\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    Tools t;
    std::vector<int> sizes;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "cpu") == 0)
            t.opt.cpu = true;
        else if (atoi(argv[i]) > 0 && i == 1)
            t.opt.repeats = atoi(argv[i]);
        else if (atoi(argv[i]) > 0)
            sizes.push_back(atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {1000, 2000, 4000, 8000, 16000};
    t.vorla = bench::own_dir() + "/vorla";
    t.python = bench::find_on_path("python3");
    if (!bench::is_executable(t.vorla) || t.python.empty()) {
        printf("sparse matrices: skipped (no vorla command beside this program, or no python3)\n");
        return 0;
    }
    t.cbc = bench::find_on_path("cbc");
    t.dir = bench::make_scratch("bench_sparse");
    if (t.dir.empty()) {
        printf("sparse matrices: cannot make a scratch directory\n");
        return 1;
    }
    t.sparse_bim = t.dir + "/sparse.bim";
    t.mps_bim = t.dir + "/mpsmodel.bim";
    int rc = 1;
    if (compile(t, std::string(SPARSE_DIR) + "/sparse.vrl", t.sparse_bim) &&
        compile(t, std::string(SOURCE_DIR) + "/examples/mpsmodel.vrl", t.mps_bim)) {
        double base_sparse = timed(t, "start-up", {t.vorla, t.sparse_bim}, "");
        double base_mps = timed(t, "start-up", {t.vorla, t.mps_bim}, "no instance");
        printf("sparse matrices from data files, %d nonzeros per row (%s time, best of %d,"
               " start-up off: %.3f s)%s\n",
               PER_ROW, t.opt.cpu ? "processor" : "wall", t.opt.repeats, base_sparse,
               t.cbc.empty() ? "; cbc not found" : "");
        std::vector<Times> all;
        rc = 0;
        for (int n : sizes) {
            Times tm;
            if (measure_size(t, n, base_sparse, base_mps, &tm) != 0) {
                rc = 1;
                break;
            }
            all.push_back(tm);
        }
        if (!rc && all.size() > 1) {
            double nz0 = (double)sizes.front() * PER_ROW, nz1 = (double)sizes.back() * PER_ROW;
            double first = all.front().read + all.front().build;
            double last = all.back().read + all.back().build;
            printf("growth of the time per nonzero from %d to %d: read + build %.2f, mpsmodel"
                   " %.2f (1.00 is linear)\n",
                   sizes.front(), sizes.back(), ratio(last / nz1, first / nz0),
                   ratio(all.back().generic / nz1, all.front().generic / nz0));
        }
        if (!rc)
            measure_samples(t, base_mps);
    }
    unlink(t.sparse_bim.c_str());
    unlink(t.mps_bim.c_str());
    rmdir(t.dir.c_str());
    return rc;
}
