/*
 * Benchmark of the quadratic road. (1) Building the risk objective of a
 * 1000-asset portfolio (10^6 products) and exporting it as LP, against a
 * hand-written C++ generator of the same file in this run (no LP peer
 * takes quadratic objectives): wall time and peak memory, as ratios.
 * (2) Solving the 20-asset portfolio with at most five assets (a MIQP)
 * against the brute-force enumeration of five-asset subsets, each a QP
 * solved by the clp command line.
 */
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../bench_models.h"

#ifndef QUAD_DIR
// Unless the build defines QUAD_DIR, portfolio.vrl is looked for in the current directory.
#define QUAD_DIR "."
#endif

namespace {

struct data {
    // Indices are zero-based here: cov is n by n, row by row, with entry (i, j) at i * n + j. The
    // text writers add 1 to each index.
    int n;
    std::vector<double> ret, cov;
};

data make_data(int n)
{
    data d{n, std::vector<double>((size_t)n), std::vector<double>((size_t)n * (size_t)n)};
    // The fixed seed gives the same data on each run, so figures can be compared. The order of the
    // rnd() calls is part of the data: moving one changes the values drawn after it.
    uint32_t s = 12345;
    auto rnd = [&] {
        s = s * 1103515245u + 12345u;
        return (double)((s >> 8) & 0xFFFF) / 65535.0;
    };
    // Three factor loadings per asset, each within -0.3 to 0.3. The covariance is their product
    // matrix plus a positive diagonal.
    std::vector<double> b((size_t)n * 3);
    for (int i = 0; i < n; i++) {
        for (int f = 0; f < 3; f++)
            b[(size_t)i * 3 + (size_t)f] = (rnd() - 0.5) * 0.6;
        d.ret[(size_t)i] = std::round((0.02 + 0.13 * rnd()) * 1e4) / 1e4;
    }
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            double v = 0;
            for (int f = 0; f < 3; f++)
                v += b[(size_t)i * 3 + (size_t)f] * b[(size_t)j * 3 + (size_t)f];
            // Entries (i, j) and (j, i) sum the same products in the same order, so the matrix is
            // exactly symmetric. generate_lp and subset_mps rely on this when they read only one
            // triangle.
            d.cov[(size_t)i * (size_t)n + (size_t)j] = std::round(v * 1e6) / 1e6;
        }
    // The diagonal term of at least 0.01 keeps the matrix positive definite after rounding: at n =
    // 1000 the rounding errors of a row add up to at most 1000 * 5e-7 = 0.0005.
    for (int i = 0; i < n; i++)
        d.cov[(size_t)i * (size_t)n + (size_t)i] += std::round((0.01 + 0.04 * rnd()) * 1e6) / 1e6;
    return d;
}

std::string data_text(const data &d)
{
    std::ostringstream o;
    // Seventeen significant digits let a double be read back unchanged.
    o.precision(17);
    o << "RET: [";
    for (double r : d.ret)
        o << r << " ";
    o << "]\nCOV: [";
    for (int i = 0; i < d.n; i++)
        for (int j = 0; j < d.n; j++)
            o << "(" << i + 1 << " " << j + 1 << ") " << d.cov[(size_t)i * (size_t)d.n + (size_t)j] << " ";
    o << "]\n";
    return o.str();
}

/* Wall time and peak memory of a child: a program, or a function. */
struct usage {
    // Stays -1 when the fork or wait fails or a signal ends the child; otherwise it is the exit
    // code.
    int status = -1;
    double wall = 0;
    long maxrss_kb = 0;
};

// The return value of body becomes the child's exit code. _exit skips the stdio flush, so output
// still buffered by the parent isn't printed twice, and body must close its own files. wait4
// supplies the resource usage of this one child.
template <class F> usage in_child(F body)
{
    usage u;
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int st = 0;
    struct rusage ru = {};
    if (pid > 0 && wait4(pid, &st, 0, &ru) == pid) {
        u.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        u.maxrss_kb = ru.ru_maxrss;
    }
    u.wall = bench::seconds_since(t0);
    return u;
}

usage run_quiet(const std::vector<std::string> &argv)
{
    return in_child([&] {
        // The pointers refer to the strings of argv, which stay alive until execv replaces the
        // process.
        std::vector<char *> a;
        for (const std::string &s : argv)
            a.push_back((char *)s.c_str());
        a.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        execv(a[0], a.data());
        // Reached only when execv fails; the parent then sees status 127.
        return 127;
    });
}

/* The LP file the model writes, written directly: the rows, then the
 * objective's products in the key order of the model's expression (the
 * variables' creation order). */
int generate_lp(const data &d, const std::string &path)
{
    FILE *f = fopen(path.c_str(), "w");
    if (!f)
        return 1;
    int n = d.n;
    fprintf(f, "Minimize\n [ ");
    size_t count = 2;
    for (int i = 0; i < n; i++)
        for (int j = i; j < n; j++) {
            /* the coefficient of w(i)w(j) in w'Cw, doubled inside [ ] / 2 */
            double c = d.cov[(size_t)i * (size_t)n + (size_t)j];
            // Off the diagonal, (i, j) and (j, i) merge into one term of 2c, and the division by 2
            // after the bracket doubles it again. With c = 0.03 the term is 0.12, against 0.06 on
            // the diagonal.
            double v = i == j ? 2 * c : 4 * c;
            if (count > 75) {
                fputc('\n', f);
                count = 0;
            }
            char t[96];
            // The first term gets no sign; nothing is lost, as a diagonal entry is positive.
            int k = i == j ? snprintf(t, sizeof t, "%s%g w(%d)^2", i || j ? (v < 0 ? " - " : " + ") : "", std::fabs(v), i + 1)
                           : snprintf(t, sizeof t, "%s%g w(%d) * w(%d)", v < 0 ? " - " : " + ", std::fabs(v), i + 1, j + 1);
            fputs(t, f);
            count += (size_t)k;
        }
    fprintf(f, " ] / 2\n\nSubject To\n_R1: ");
    for (int i = 0; i < n; i++)
        fprintf(f, "%sw(%d)", i ? " + " : "", i + 1);
    fprintf(f, " = 1\n_R2: ");
    for (int i = 0; i < n; i++)
        fprintf(f, "%s%g w(%d)", i ? " + " : "", d.ret[(size_t)i], i + 1);
    fprintf(f, " >= 0.09\n\nEnd\n");
    // Buffered data may reach the disk only at fclose, so its result decides success.
    return fclose(f) != 0;
}

std::string subset_mps(const data &d, const std::vector<int> &use)
{
    std::ostringstream o;
    o.precision(17);
    o << "NAME P\nROWS\n N  RISK\n E  BUDGET\n G  RETURN\nCOLUMNS\n";
    for (int i : use)
        o << "    a" << i + 1 << "  BUDGET  1\n    a" << i + 1 << "  RETURN  " << d.ret[(size_t)i] << "\n";
    o << "RHS\n    RHS  BUDGET  1\n    RHS  RETURN  0.09\nQUADOBJ\n";
    // QUADOBJ takes one triangle of Q in 1/2 x'Qx, hence the factor 2 with no further doubling off
    // the diagonal. The indices in use ascend, so b >= a stays in one triangle.
    for (size_t a = 0; a < use.size(); a++)
        for (size_t b = a; b < use.size(); b++)
            o << "    a" << use[a] + 1 << "  a" << use[b] + 1 << "  "
              << 2 * d.cov[(size_t)use[a] * (size_t)d.n + (size_t)use[b]] << "\n";
    o << "ENDATA\n";
    return o.str();
}

double enumerate(const data &d, const std::string &clp, const std::string &dir)
{
    std::vector<bool> pick((size_t)d.n, false);
    // Starting with the five true values in front, the last arrangement in sorted order,
    // prev_permutation visits each subset once: 15504 for 20 assets. d.n must be at least 5.
    // Smaller portfolios are covered too, since a weight may be 0.
    std::fill(pick.begin(), pick.begin() + 5, true);
    std::vector<std::string> files;
    int k = 0;
    do {
        std::vector<int> use;
        for (int i = 0; i < d.n; i++)
            if (pick[(size_t)i])
                use.push_back(i);
        std::string f = dir + "/s" + std::to_string(k++) + ".mps";
        bench::write_file(f, subset_mps(d, use));
        files.push_back(f);
    } while (std::prev_permutation(pick.begin(), pick.end()));
    double best = INFINITY;
    // One clp process solves up to 400 files, which spreads its start-up cost and bounds the
    // command line: 15504 files take 39 runs, the last with 304.
    for (size_t s = 0; s < files.size(); s += 400) {
        std::vector<std::string> argv = {clp};
        for (size_t j = s; j < std::min(files.size(), s + 400); j++) {
            argv.push_back("-import");
            argv.push_back(files[j]);
            argv.push_back("-barrier");
        }
        std::string out, err;
        bench::run_program(argv, &out, &err);
        std::istringstream in(out);
        std::string line;
        // 18 is the length of the prefix, so atof starts at the number. A subset without such a
        // line leaves best alone; if none has one, the result is INFINITY.
        while (std::getline(in, line))
            if (line.compare(0, 18, "Optimal objective ") == 0)
                best = std::min(best, atof(line.c_str() + 18));
    }
    for (const std::string &f : files)
        unlink(f.c_str());
    return best;
}

} // namespace

int main()
{
    std::string bin = bench::own_dir(), vorla = bin + "/vorla";
    std::string model = std::string(QUAD_DIR) + "/portfolio.vrl";
    std::string dir = bench::make_scratch("bench_quad_");
    if (!bench::is_executable(vorla) || dir.empty()) {
        printf("bench_quadratic: no vorla command beside the benchmark; skipped\n");
        return 0;
    }
    /* (1) the 1000-asset objective exported as LP */
    data big = make_data(1000);
    std::string bigdat = dir + "/big.dat", ours = dir + "/ours.lp", peer = dir + "/peer.lp";
    bench::write_file(bigdat, data_text(big));
    usage u1 = run_quiet({vorla, model, "DATA=" + bigdat, "NA=1000", "EXPORT=" + ours});
    // The generator runs in a child so that its peak memory is measured apart from this process.
    usage u2 = in_child([&] { return generate_lp(big, peer); });
    printf("portfolio objective, 1000 assets, 10^6 products, built and exported as LP\n");
    bench::report_line("  wall time", u1.status == 0 ? u1.wall : -1, "C++", u2.wall);
    printf("  peak memory: ours %ld kB, C++ generator %ld kB, ratio %.2f\n", u1.maxrss_kb,
           u2.maxrss_kb, u2.maxrss_kb > 0 ? (double)u1.maxrss_kb / (double)u2.maxrss_kb : 0.0);
    fflush(stdout);
    /* (2) the 20-asset MIQP against the enumeration of subsets */
    data small = make_data(20);
    std::string smalldat = dir + "/small.dat";
    bench::write_file(smalldat, data_text(small));
    std::string out, err;
    auto t0 = std::chrono::steady_clock::now();
    int st = bench::run_program({vorla, model, "DATA=" + smalldat, "MAXN=5"}, &out, &err);
    double tours = bench::seconds_since(t0);
    std::string clp = bench::find_on_path("clp");
    // Without clp these values remain, and the enumeration is printed as nan.
    double tenum = -1, best = NAN;
    if (!clp.empty()) {
        t0 = std::chrono::steady_clock::now();
        best = enumerate(small, clp, dir);
        tenum = bench::seconds_since(t0);
    }
    // 11 is the length of the label; the value runs to the end of that line.
    size_t at = out.find("objective: ");
    printf("portfolio of at most 5 of 20 assets (MIQP): ours %s, enumeration %.10g\n",
           at == std::string::npos ? "failed" : out.substr(at + 11, out.find('\n', at) - at - 11).c_str(),
           best);
    bench::report_line("  solve", st == 0 ? tours : -1, "enum", tenum);
    for (const char *f : {"/big.dat", "/ours.lp", "/peer.lp", "/small.dat"})
        unlink((dir + f).c_str());
    // rmdir removes only an empty directory, so the files must go first.
    rmdir(dir.c_str());
    return 0;
}
