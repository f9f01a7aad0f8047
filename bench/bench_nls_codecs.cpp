/*
 * Throughput of the text library's built-in codecs against glibc iconv on
 * the same data in the same run: UTF-8 into UTF-16LE and ISO-8859-1 into
 * UTF-8, each on text that is mostly ASCII and on text dense in non-ASCII
 * characters; also UTF-16LE into UTF-8 and the checked UTF-8 copy. Prints MB/s of input for both and the ratio ours/iconv
 * (above 1 means faster than iconv). Outputs are compared once so that the
 * race is between equal results.
 */
#include "nls_internal.h"

#include <iconv.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static void put_utf8(std::string &b, unsigned cp)
{
    if (cp < 0x80) {
        b += (char)cp;
    } else if (cp < 0x800) {
        b += (char)(0xC0 | cp >> 6);
        b += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        b += (char)(0xE0 | cp >> 12);
        b += (char)(0x80 | ((cp >> 6) & 0x3F));
        b += (char)(0x80 | (cp & 0x3F));
    } else {
        b += (char)(0xF0 | cp >> 18);
        b += (char)(0x80 | ((cp >> 12) & 0x3F));
        b += (char)(0x80 | ((cp >> 6) & 0x3F));
        b += (char)(0x80 | (cp & 0x3F));
    }
}

static unsigned seed = 2024;
static unsigned rnd(unsigned n)
{
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
}

/* About size bytes of words separated by blanks and line ends. A word is
 * foreign with probability foreign/100; each letter of a foreign word is
 * drawn from base..base+span with probability letter/100, else a-z. */
static std::string make_utf8(size_t size, int foreign, int letter, unsigned base, unsigned span)
{
    std::string t;
    while (t.size() < size) {
        int len = 2 + rnd(8);
        bool wide = (int)rnd(100) < foreign;
        for (int i = 0; i < len; i++)
            put_utf8(t, wide && (int)rnd(100) < letter ? base + rnd(span) : 'a' + rnd(26));
        t += rnd(12) ? ' ' : '\n';
    }
    return t;
}

/* Words of a-z where each letter is accented with probability
 * accents/100. */
static std::string make_latin1(size_t size, int accents)
{
    std::string t;
    while (t.size() < size) {
        int len = 2 + rnd(8);
        for (int i = 0; i < len; i++)
            t += (char)((int)rnd(100) < accents ? 0xC0 + rnd(64) : 'a' + rnd(26));
        t += ' ';
    }
    return t;
}

typedef struct result {
    double seconds;
    std::string out;
} result;

static result run_ours(int id, bool encode, const std::string &in, int reps)
{
    std::vector<char> buf(in.size() * 4 + 16);
    nlscodec codec = encode ? nls_builtin[id].encode : nls_builtin[id].decode;
    result r;
    r.seconds = 1e30;
    for (int pass = 0; pass < 3; pass++) {
        double t0 = now();
        char *d = buf.data();
        for (int k = 0; k < reps; k++) {
            const char *s = in.data();
            d = buf.data();
            codec(0, &s, in.data() + in.size(), &d, buf.data() + buf.size(), 0);
        }
        double t = now() - t0;
        if (t < r.seconds) r.seconds = t;
        r.out.assign(buf.data(), d);
    }
    return r;
}

static result run_iconv(const char *from, const char *to, const std::string &in, int reps)
{
    std::vector<char> buf(in.size() * 4 + 16);
    std::vector<char> src(in.begin(), in.end());
    iconv_t cd = iconv_open(to, from);
    result r;
    r.seconds = 1e30;
    if (cd == (iconv_t)-1) return r;
    for (int pass = 0; pass < 3; pass++) {
        double t0 = now();
        char *d = buf.data();
        for (int k = 0; k < reps; k++) {
            char *s = src.data();
            size_t sl = src.size(), dl = buf.size();
            d = buf.data();
            iconv(cd, NULL, NULL, NULL, NULL);
            iconv(cd, &s, &sl, &d, &dl);
        }
        double t = now() - t0;
        if (t < r.seconds) r.seconds = t;
        r.out.assign(buf.data(), d);
    }
    iconv_close(cd);
    return r;
}

static void race(const char *label, int id, bool encode, const char *from, const char *to,
                 const std::string &in, int reps)
{
    result ours = run_ours(id, encode, in, reps);
    result ref = run_iconv(from, to, in, reps);
    double mb = in.size() * (double)reps / 1e6;
    printf("%-34s ours %8.1f MB/s  iconv %8.1f MB/s  ratio %5.2f%s\n", label, mb / ours.seconds,
           mb / ref.seconds, ref.seconds / ours.seconds,
           ours.out == ref.out ? "" : "  (outputs differ!)");
}

int main(void)
{
    const size_t size = 4 << 20;
    std::string european = make_utf8(size, 30, 20, 0xC0, 0x180);
    std::string cyrillic = make_utf8(size, 95, 100, 0x410, 0x40);
    std::string cjk = make_utf8(size, 95, 100, 0x4E00, 0x5000);
    std::string mixed = make_utf8(size, 90, 50, 0x410, 0x40);
    std::string latin_text = make_latin1(size, 5);
    std::string latin_dense = make_latin1(size, 30);
    printf("data: %.1f MB per text, best of 3 passes of 10 conversions\n", size / 1e6);
    race("UTF-8 -> UTF-16LE (European)", 1, true, "UTF-8", "UTF-16LE", european, 10);
    race("UTF-8 -> UTF-16LE (Cyrillic)", 1, true, "UTF-8", "UTF-16LE", cyrillic, 10);
    race("UTF-8 -> UTF-16LE (CJK)", 1, true, "UTF-8", "UTF-16LE", cjk, 10);
    race("UTF-8 -> UTF-16LE (random mix)", 1, true, "UTF-8", "UTF-16LE", mixed, 10);
    result wide = run_ours(1, true, cyrillic, 1);
    race("UTF-16LE -> UTF-8 (Cyrillic)", 1, false, "UTF-16LE", "UTF-8", wide.out, 10);
    race("UTF-8 -> UTF-8 checked (European)", 0, false, "UTF-8", "UTF-8", european, 10);
    race("ISO-8859-1 -> UTF-8 (5% accents)", 7, false, "ISO-8859-1", "UTF-8", latin_text, 10);
    race("ISO-8859-1 -> UTF-8 (30% accents)", 7, false, "ISO-8859-1", "UTF-8", latin_dense, 10);
    return 0;
}
