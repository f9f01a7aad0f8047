/*
 * Throughput of the tokenizer's number reader against the C library in the
 * same run: a text file of about 100 MB of numbers (integers, decimals and
 * exponents, several per line) is generated in /tmp, then read once through
 * a runtime file stream with vlread_number (white space skipped with the
 * byte-level lookahead) and once with fgets and strtod. Both must find the
 * same count of numbers and nearly the same sum (the tokenizer accumulates
 * digits one by one, so the last bits may differ). Prints the times and the
 * ratio tokenizer/C library; the target is at most 1.5.
 *
 * Usage: bench_tokenize [megabytes]
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "trnnls.h"
#include "vldrivers.h"
#include "vlstream.h"
#include "vltoken.h"

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

/* Lines of eight numbers of mixed forms until the file has size bytes. */
static int generate(const char *path, long size)
{
    FILE *f = fopen(path, "wb");
    if (!f)
        return -1;
    unsigned x = 12345;
    long written = 0;
    char line[256];
    while (written < size) {
        int n = 0;
        for (int k = 0; k < 8; k++) {
            x = x * 1103515245u + 12345u;
            unsigned r = x >> 8;
            switch (k % 4) {
            case 0: n += sprintf(line + n, "%u ", r % 100000); break;
            case 1: n += sprintf(line + n, "-%u.%03u ", r % 1000, r % 997); break;
            case 2: n += sprintf(line + n, "%u.%ue%d ", r % 10, r % 10000, (int)(r % 21) - 10); break;
            default: n += sprintf(line + n, "%.6f ", (r % 1000000) / 7.0); break;
            }
        }
        line[n - 1] = '\n';
        fwrite(line, 1, (size_t)n, f);
        written += n;
    }
    return fclose(f);
}

static double run_tokenizer(const char *path, long *count, double *sum)
{
    double t0 = now();
    if (vlopenfile(nullptr, VLF_BINARY, path) < 0)
        return -1;
    long n = 0;
    double s = 0;
    for (;;) {
        int c = vlnextchar(nullptr);
        if (c == 0)
            break;
        if (VLCTYPE(c) & VLC_SPACE) {
            vlread_char(nullptr, nullptr);
            continue;
        }
        int iv;
        double rv;
        int t = vlread_number(nullptr, &iv, &rv, 0);
        if (t == VLT_INTEGER)
            s += iv;
        else if (t == VLT_REAL)
            s += rv;
        else
            break;
        n++;
    }
    closestream(nullptr, 0);
    *count = n;
    *sum = s;
    return now() - t0;
}

static double run_stdio(const char *path, long *count, double *sum)
{
    double t0 = now();
    FILE *f = fopen(path, "rb");
    if (!f)
        return -1;
    char line[4096];
    long n = 0;
    double s = 0;
    while (fgets(line, sizeof line, f)) {
        char *p = line;
        for (;;) {
            char *end;
            double v = strtod(p, &end);
            if (end == p)
                break;
            s += v;
            n++;
            p = end;
        }
    }
    fclose(f);
    *count = n;
    *sum = s;
    return now() - t0;
}

int main(int argc, char **argv)
{
    long mb = argc > 1 ? atol(argv[1]) : 100;
    char dir[] = "/tmp/bench_tokenizeXXXXXX";
    if (!mkdtemp(dir)) {
        perror("mkdtemp");
        return 1;
    }
    std::string path = std::string(dir) + "/numbers.txt";
    if (generate(path.c_str(), mb * 1000000) != 0) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    TNLSinit();
    initdrivers(vlbuiltindrivers());
    if (initstreams(nullptr) != 0) {
        fprintf(stderr, "stream state could not be set up\n");
        return 1;
    }
    long n1 = 0, n2 = 0;
    double s1 = 0, s2 = 0;
    double tt = run_tokenizer(path.c_str(), &n1, &s1);
    double ts = run_stdio(path.c_str(), &n2, &s2);
    unlink(path.c_str());
    rmdir(dir);
    closeallstreams(nullptr);
    TNLSfinish();
    if (tt < 0 || ts < 0) {
        fprintf(stderr, "cannot read the generated file\n");
        return 1;
    }
    double rel = fabs(s1 - s2) / (fabs(s2) > 0 ? fabs(s2) : 1);
    printf("%ld MB, %ld numbers: tokenizer %.3f s  fgets+strtod %.3f s  ratio %.2f "
           "(target <= 1.50)\n",
           mb, n1, tt, ts, tt / ts);
    printf("counts %s, relative difference of the sums %.2e\n",
           n1 == n2 ? "equal" : "DIFFER", rel);
    return n1 == n2 && rel < 1e-9 ? 0 : 1;
}
