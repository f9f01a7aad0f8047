/*
 * Throughput of the formatted-output engine against the C library's
 * fprintf in the same run: 10 million reals written to a file in /tmp,
 * once through a runtime file stream (the engine formatting in place in
 * the stream buffer, the file driver writing 2048-byte blocks) and once
 * with fprintf on a stdio FILE. Two formats: the engine's own %r (run real
 * format "%g") against "%g", and "%10.4f". The two files must be equal;
 * the program prints the time of each and the ratio engine/fprintf (below
 * 1 means the engine is faster).
 *
 * Usage: bench_format [count]
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "trnnls.h"
#include "vldrivers.h"
#include "vlstream.h"

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static double value_of(long i)
{
    return (double)(i % 100000) * 0.37 - 1234.5 + 1.0 / (double)(i + 1);
}

static std::string read_file(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

/* Writes count reals through a runtime file stream; the seconds taken, or
 * a negative value when the stream cannot be opened. */
static double run_engine(const std::string &path, const char *engfmt, long count)
{
    std::string name = path;
    double t0 = now();
    if (vlopenfile(nullptr, VLF_WRITE | VLF_BINARY, name.c_str()) < 0)
        return -1;
    for (long i = 0; i < count; i++)
        vlprintf(nullptr, engfmt, value_of(i));
    vlclosefile(nullptr, VLF_WRITE);
    return now() - t0;
}

static double run_stdio(const std::string &path, const char *cfmt, long count)
{
    double t0 = now();
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return -1;
    for (long i = 0; i < count; i++)
        fprintf(f, cfmt, value_of(i));
    fclose(f);
    return now() - t0;
}

int main(int argc, char **argv)
{
    long count = argc > 1 ? atol(argv[1]) : 10000000;
    char dir[] = "/tmp/bench_formatXXXXXX";
    if (!mkdtemp(dir)) {
        perror("mkdtemp");
        return 1;
    }
    TNLSinit();
    initdrivers(vlbuiltindrivers());
    if (initstreams(nullptr) != 0) {
        fprintf(stderr, "stream state could not be set up\n");
        return 1;
    }
    std::string ours = std::string(dir) + "/engine.txt";
    std::string theirs = std::string(dir) + "/stdio.txt";
    struct {
        const char *engfmt, *cfmt;
    } cases[] = {{"%r\n", "%g\n"}, {"%10.4f\n", "%10.4f\n"}};
    int status = 0;
    printf("%ld reals per format, file stream vs fprintf\n", count);
    for (auto &c : cases) {
        double te = run_engine(ours, c.engfmt, count);
        double ts = run_stdio(theirs, c.cfmt, count);
        if (te < 0 || ts < 0) {
            fprintf(stderr, "cannot write into %s\n", dir);
            status = 1;
            break;
        }
        std::string a = read_file(ours), b = read_file(theirs);
        const char *same = a == b ? "equal output" : "OUTPUT DIFFERS";
        if (a != b)
            status = 1;
        std::string shown(c.engfmt, strlen(c.engfmt) - 1);
        printf("%-8s engine %6.3f s  fprintf %6.3f s  ratio %.2f  (%.1f MB, %s)\n",
               shown.c_str(), te, ts, te / ts, a.size() / 1e6, same);
        unlink(ours.c_str());
        unlink(theirs.c_str());
    }
    rmdir(dir);
    closeallstreams(nullptr);
    TNLSfinish();
    return status;
}
