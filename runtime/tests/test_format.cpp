/*
 * Tests of the formatted-output engine. The engine's text is compared with
 * the C library's snprintf for every conversion they share (a generated
 * table of formats and values, on an empty buffer and on a nearly full one
 * so that the format-again path runs too); the engine's own rules (%r, inf
 * and nan, %p, %s with l, negative precisions, hand-overs, failures) are
 * tested against the texts they must give. Streams are plain records on an
 * in-memory transfer function that logs every hand-over.
 */
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fdcapture.h"
#include "vlmsg.h"
#include "vlstream.h"

namespace {

struct MemOut {
    std::string data;            /* bytes taken by the driver */
    std::vector<int> handovers;  /* size of each write call */
    int fail = 0;                /* every write fails */
};

int mem_write(TRNMcontext *, void *h, char *bytes, int count)
{
    MemOut *m = (MemOut *)h;
    m->handovers.push_back(count);
    if (m->fail)
        return 0;
    m->data.append(bytes, (size_t)count);
    return 1;
}

struct OutStream {
    MemOut m;
    vlstream *s;
    explicit OutStream(int mode = 0)
    {
        s = (vlstream *)calloc(1, sizeof(vlstream));
        s->number = 3;
        s->mode = VLF_WRITE | mode;
        s->name = "mem:out";
        s->handle = &m;
        s->rw = mem_write;
        s->line = 1;
        s->column = 1;
    }
    ~OutStream() { free(s); }
    /* What the driver took followed by what waits in the buffer. */
    std::string text() const { return m.data + std::string(VLS_DATA(s), (size_t)s->position); }
    void clear()
    {
        m.data.clear();
        m.handovers.clear();
        s->position = 0;
    }
};

int vfmt(vlstream *s, const char *realfmt, double zerotol, const char *f, va_list ap)
{
    return format_value_printf(nullptr, s, realfmt, zerotol, f, ap);
}

int fmt(vlstream *s, const char *f, ...)
{
    va_list ap;
    va_start(ap, f);
    int r = vfmt(s, "%g", 1e-13, f, ap);
    va_end(ap);
    return r;
}

int fmt_real(vlstream *s, const char *realfmt, double zerotol, const char *f, ...)
{
    va_list ap;
    va_start(ap, f);
    int r = vfmt(s, realfmt, zerotol, f, ap);
    va_end(ap);
    return r;
}

/* The engine's text of one format on an empty stream. */
template <typename... A> std::string eng(const char *f, A... args)
{
    OutStream o;
    int r = fmt(o.s, f, args...);
    std::string t = o.text();
    EXPECT_EQ(r, (int)t.size()) << f;
    return t;
}

template <typename... A> std::string libc(const char *f, A... args)
{
    char buf[8192];
    int n = snprintf(buf, sizeof buf, f, args...);
    return n < 0 ? std::string("<error>") : std::string(buf, (size_t)n);
}

/* Messages go to the error stream or, before the stream layer prints them,
 * to file descriptor 2: both are captured. */
struct Capture {
    OutStream err;
    vlstream *saved;
    Fd2Capture fd2;
    Capture()
    {
        saved = vlprocstreams.curerr;
        vlprocstreams.curerr = err.s;
    }
    std::string stop()
    {
        vlprocstreams.curerr = saved;
        std::string t = fd2.stop();
        return t + err.text();
    }
};

/* ---- The conversions shared with the C library ------------------------------- */

const char *const kFlags[] = {"", "-", "0", "+", " ", "#", "-+", "0#", "+ 0", "-0 "};
const char *const kWidths[] = {"", "1", "9", "*"};
const char *const kPrecisions[] = {"", ".", ".0", ".3", ".12", ".*"};

/* Every format of a conversion: each flag set, width and precision. */
std::vector<std::string> formats_of(char conv)
{
    std::vector<std::string> out;
    for (const char *fl : kFlags)
        for (const char *w : kWidths)
            for (const char *p : kPrecisions)
                out.push_back(std::string("%") + fl + w + p + conv);
    return out;
}

/* Runs one format through the engine at buffer position start (filled
 * with 'x') and through snprintf; the star arguments are 7 and 2. */
template <typename T> void compare_one(const std::string &f, T v, int start)
{
    int stars = 0;
    for (char c : f)
        stars += c == '*';
    std::string want = stars == 2 ? libc(f.c_str(), 7, 2, v)
                       : stars == 1 ? libc(f.c_str(), f.find(".*") != std::string::npos ? 2 : 7, v)
                                    : libc(f.c_str(), v);
    OutStream o;
    memset(VLS_DATA(o.s), 'x', (size_t)start);
    o.s->position = start;
    int r = stars == 2 ? fmt(o.s, f.c_str(), 7, 2, v)
            : stars == 1 ? fmt(o.s, f.c_str(), f.find(".*") != std::string::npos ? 2 : 7, v)
                         : fmt(o.s, f.c_str(), v);
    std::string got = o.text().substr((size_t)start);
    ASSERT_EQ(got, want) << "format " << f << " at " << start;
    ASSERT_EQ(r, (int)want.size()) << f;
}

TEST(FormatEngine, IntegerConversionsMatchTheCLibrary)
{
    const int values[] = {0, 1, -1, 42, -4711, INT_MAX, INT_MIN};
    for (char conv : std::string("diouxX"))
        for (const std::string &f : formats_of(conv))
            for (int v : values)
                for (int start : {0, 2040})
                    compare_one(f, v, start);
}

TEST(FormatEngine, RealConversionsMatchTheCLibrary)
{
    const double values[] = {0.0, -0.0, 1.0, 3.14159, -2.5e-7, 1e10, 1e300, 123456789.0,
                             5e-324, 0.5, 999999.5};
    for (char conv : std::string("eEfg"))
        for (const std::string &f : formats_of(conv))
            for (double v : values)
                for (int start : {0, 2040})
                    compare_one(f, v, start);
}

TEST(FormatEngine, ExponentsHaveAtLeastTwoDigits)
{
    EXPECT_EQ(eng("%g %e %E", 1e10, 1.5e-5, 2.0), "1e+10 1.500000e-05 2.000000E+00");
    EXPECT_EQ(eng("%r", 1e100), "1e+100");
}

TEST(FormatEngine, CharactersTextsAndPercentMatchTheCLibrary)
{
    const char *fmts[] = {"%c", "%5c", "%-5c|", "%1c", "%s", "%8s", "%-8s|", "%.2s", "%8.3s",
                          "%-8.0s|", "%.10s", "%%", "a%%b", "%3s|%-3s|%s"};
    for (const char *f : fmts) {
        if (strstr(f, "c"))
            EXPECT_EQ(eng(f, 'q'), libc(f, 'q')) << f;
        else if (strstr(f, "%3s"))
            EXPECT_EQ(eng(f, "ab", "cd", "ef"), libc(f, "ab", "cd", "ef")) << f;
        else
            EXPECT_EQ(eng(f, "hello"), libc(f, "hello")) << f;
    }
    EXPECT_EQ(eng("%5d|%-5d|%05.1f", 42, 42, 3.14159), "   42|42   |003.1");
}

/* ---- The engine's own rules ------------------------------------------------------- */

TEST(FormatEngine, RunRealUsesRealFormatAndZeroTolerance)
{
    OutStream o;
    struct {
        const char *realfmt;
        double zerotol, v;
        const char *want;
    } cases[] = {
        {"%g", 1e-13, 1e-14, "0"},     {"%g", 1e-13, 1e-12, "1e-12"},
        {"%g", 1e-13, -1e-14, "0"},    {"%g", 1e-13, 1e-13, "0"},
        {"%.3f", 1e-13, M_PI, "3.142"}, {"%10.4f", 0, 2.5, "    2.5000"},
        {"value: %e %%", 0, 1.0, "value: 1.000000e+00 %"},
        {"%g", 1e-13, INFINITY, "inf"}, {"%g", 1e-13, -INFINITY, "-inf"},
        {"%g", 1e-13, NAN, "nan"},     {"%g", 0.5, 0.25, "0"},
    };
    for (auto &c : cases) {
        o.clear();
        fmt_real(o.s, c.realfmt, c.zerotol, "%r", c.v);
        EXPECT_EQ(o.text(), c.want) << c.realfmt << " " << c.v;
    }
    /* Flags, width and precision of the specification are not used. */
    o.clear();
    fmt_real(o.s, "%.3f", 1e-13, "%-+12.1r|%*r", M_PI, 20, M_E);
    EXPECT_EQ(o.text(), "3.142|2.718");
    /* A null real format is the default one. */
    o.clear();
    fmt_real(o.s, nullptr, 1e-13, "%r", 0.125);
    EXPECT_EQ(o.text(), "0.125");
}

TEST(FormatEngine, InfinityAndNanAreBare)
{
    EXPECT_EQ(eng("[%10f]", INFINITY), "[inf]");
    EXPECT_EQ(eng("[%-+10.3e]", -INFINITY), "[-inf]");
    EXPECT_EQ(eng("[%010g]", NAN), "[nan]");
    EXPECT_EQ(eng("[%E]", -NAN), "[nan]");
    EXPECT_EQ(eng("[%*.*f]", 12, 3, INFINITY), "[inf]");
}

TEST(FormatEngine, PointersAreAlternateHexOfTheWholeAddress)
{
    EXPECT_EQ(eng("%p", (void *)nullptr), "0");
    EXPECT_EQ(eng("%p", (void *)0x1234abcd), "0x1234abcd");
    /* an address above 4 GiB (the C heap, the stack) keeps its high digits */
    EXPECT_EQ(eng("%p", (void *)0x7ffd1234abcdULL), "0x7ffd1234abcd");
    EXPECT_EQ(eng("[%16p]", (void *)0x5555deadbeefULL), "[  0x5555deadbeef]");
    EXPECT_EQ(eng("[%12p]", (void *)0xbeef), "[      0xbeef]");
    EXPECT_EQ(eng("[%-12p]", (void *)0xbeef), "[0xbeef      ]");
    EXPECT_EQ(eng("[%*p]", -8, (void *)0x10), "[0x10    ]");
    EXPECT_EQ(eng("[%+08.10p]", (void *)0xff), "[    0xff]"); /* flags, precision dropped */
}

TEST(FormatEngine, TextWidthsAndPrecisions)
{
    EXPECT_EQ(eng("[%-6s]", "ab"), "[ab    ]");
    EXPECT_EQ(eng("[%6s]", "ab"), "[    ab]");
    EXPECT_EQ(eng("[%.1s]", "ab"), "[a]");
    EXPECT_EQ(eng("[%-*s]", 6, "ab"), "[ab    ]");
    EXPECT_EQ(eng("[%*s]", -6, "ab"), "[ab    ]");
    EXPECT_EQ(eng("[%.*s]", -1, "ab"), "[]");
    EXPECT_EQ(eng("[%0+5s]", "ab"), "[   ab]"); /* padding is always spaces */
    EXPECT_EQ(eng("[%05c]", 'z'), "[    z]");
    EXPECT_EQ(eng("[%-*c]", 3, 'z'), "[z  ]");
    EXPECT_EQ(eng("[%*c]", -3, 'z'), "[z  ]");
    EXPECT_EQ(eng("[%s]", (const char *)nullptr), "[(null)]");
}

TEST(FormatEngine, LongTextsCountUtf8Characters)
{
    const char *three = "\xF0\x9F\x98\x80\xE2\x82\xAC" "a"; /* 3 characters, 8 bytes */
    EXPECT_EQ(eng("[%6ls]", three), std::string("[   ") + three + "]");
    EXPECT_EQ(eng("[%-6ls]", three), std::string("[") + three + "   ]");
    EXPECT_EQ(eng("[%6s]", three), std::string("[") + three + "]"); /* bytes without l */
    /* A precision keeps whole characters. */
    EXPECT_EQ(eng("[%.2ls]", three), "[\xF0\x9F\x98\x80\xE2\x82\xAC]");
    EXPECT_EQ(eng("[%4.1ls]", "ab\xC3\xA9"), "[   a]");
    EXPECT_EQ(eng("[%-4.3ls]", "ab\xC3\xA9z"), "[ab\xC3\xA9 ]");
    /* A stray continuation byte after ASCII counts as a character. */
    EXPECT_EQ(eng("[%3ls]", "\x80" "a"), "[ \x80" "a]");
}

TEST(FormatEngine, DifferencesFromTheCLibrary)
{
    /* A negative precision argument counts as 0, not as absent. */
    EXPECT_EQ(eng("%.*f", -1, 3.14159), "3");
    EXPECT_EQ(eng("[%.*d]", -5, 0), "[]");
    /* l changes nothing but %s. */
    EXPECT_EQ(eng("%ld %lx %lf %lc", 12, 255, 0.5, 'k'), "12 ff 0.500000 k");
    /* A fourth flag 0 is the first digit of the width. */
    EXPECT_EQ(eng("[%+++05d]", 42), "[  +42]");
    /* %% ignores its flags, width and precision but takes star arguments. */
    EXPECT_EQ(eng("%5%"), "%");
    EXPECT_EQ(eng("%*.*%%d", 5, 6, 7), "%7");
}

TEST(FormatEngine, InvalidConversionsPrintMessage79AndFail)
{
    const char *bad[] = {"%G",   "%a",   "%A",  "%n",   "%F",  "%hd", "%hhd", "%lld",
                         "%jd",  "%zd",  "%td", "%Lf",  "%q",  "ab%", "%5",   "%-+ #d",
                         "%ll"};
    for (const char *f : bad) {
        OutStream o;
        memcpy(VLS_DATA(o.s), "keep", 4);
        o.s->position = 4;
        Capture cap;
        int r = fmt(o.s, f, 1, 2, 3);
        std::string msg = cap.stop();
        EXPECT_EQ(r, -1) << f;
        EXPECT_NE(msg.find("Corrupted format for `printf'"), std::string::npos) << f << msg;
        EXPECT_EQ(o.s->position, 4) << f; /* this call's text is not kept */
    }
    /* Silent streams print nothing. */
    OutStream q(VLF_SILENT);
    Capture cap;
    EXPECT_EQ(fmt(q.s, "x%G", 1.0), -1);
    EXPECT_EQ(cap.stop(), "");
}

/* ---- Buffers and hand-overs -------------------------------------------------------- */

TEST(FormatEngine, LongTextIsHandedOverInFullBuffers)
{
    std::string big(5000, 'y');
    OutStream o;
    EXPECT_EQ(fmt(o.s, "%s", big.c_str()), 5000);
    EXPECT_EQ(o.m.handovers, (std::vector<int>{2048, 2048}));
    EXPECT_EQ(o.s->position, 904);
    EXPECT_EQ(o.text(), big);
    /* Padding crosses buffers the same way. */
    OutStream p;
    EXPECT_EQ(fmt(p.s, "%5000s|", "z"), 5001);
    EXPECT_EQ(p.m.handovers, (std::vector<int>{2048, 2048}));
    EXPECT_EQ(p.text(), std::string(4999, ' ') + "z|");
}

TEST(FormatEngine, ResultCountsOnlyThisCallsBytes)
{
    OutStream o;
    fmt(o.s, "%s", std::string(2000, 'a').c_str());
    EXPECT_EQ(fmt(o.s, "%s-%d", std::string(100, 'b').c_str(), 12345), 106);
    EXPECT_EQ(o.m.handovers, (std::vector<int>{2048}));
    EXPECT_EQ(o.text(), std::string(2000, 'a') + std::string(100, 'b') + "-12345");
}

TEST(FormatEngine, ConversionThatDoesNotFitIsFormattedAgain)
{
    OutStream o;
    memset(VLS_DATA(o.s), 'x', 2045);
    o.s->position = 2045;
    EXPECT_EQ(fmt(o.s, "%d!", 1234567), 8);
    /* The bytes before the percent sign went first, then the number. */
    EXPECT_EQ(o.m.handovers, (std::vector<int>{2045}));
    EXPECT_EQ(o.text(), std::string(2045, 'x') + "1234567!");
    /* A conversion longer than a buffer is cut after 2048 bytes. */
    OutStream w;
    EXPECT_EQ(fmt(w.s, "a%3000d", 7), 1 + 2048);
    EXPECT_EQ(w.m.handovers, (std::vector<int>{1}));
    EXPECT_EQ(w.s->position, 2048);
    EXPECT_EQ(w.text(), "a" + std::string(2048, ' '));
    /* The full buffer is handed over before the next character. */
    EXPECT_EQ(fmt(w.s, "b"), 1);
    EXPECT_EQ(w.m.handovers, (std::vector<int>{1, 2048}));
}

TEST(FormatEngine, LineFlushedStreamsGetEachLine)
{
    OutStream o(VLF_LINEFLUSH);
    EXPECT_EQ(fmt(o.s, "one\ntwo %s\n%c", "x\ny", '\n'), 13);
    EXPECT_EQ(o.m.data, "one\ntwo x\ny\n\n");
    EXPECT_EQ(o.m.handovers, (std::vector<int>{4, 6, 2, 1}));
    EXPECT_EQ(o.s->position, 0);
    /* A file stream receives nothing until a buffer is full. */
    OutStream f;
    fmt(f.s, "one\ntwo\n");
    EXPECT_TRUE(f.m.handovers.empty());
    EXPECT_EQ(flush_outbuf(nullptr, f.s), 0);
    EXPECT_EQ(f.m.data, "one\ntwo\n");
}

TEST(FormatEngine, FailuresReturnMinusOne)
{
    EXPECT_EQ(fmt(nullptr, "x"), -1);
    /* A failed hand-over ends the call at once. */
    OutStream o(VLF_ERROR | VLF_LINEFLUSH); /* error streams report nothing */
    o.m.fail = 1;
    EXPECT_EQ(fmt(o.s, "a\nb%d", 5), -1);
    EXPECT_EQ(o.m.handovers.size(), 1u);
    EXPECT_TRUE(o.s->mode & VLF_FAILED);
    /* A stream in the error state still buffers; the hand-over fails. */
    OutStream e;
    e.s->mode |= VLF_FAILED;
    EXPECT_EQ(fmt(e.s, "abc"), 3);
    EXPECT_EQ(e.s->position, 3);
    EXPECT_EQ(fmt(e.s, "%s", std::string(3000, 'q').c_str()), -1);
    EXPECT_TRUE(e.m.handovers.empty());
    /* An invalid conversion after a hand-over drops this call's text since
     * that hand-over. */
    OutStream v(VLF_SILENT);
    EXPECT_EQ(fmt(v.s, "%s%G", std::string(2100, 'k').c_str(), 1.0), -1);
    EXPECT_EQ(v.m.handovers, (std::vector<int>{2048}));
    EXPECT_EQ(v.s->position, 0);
}

/* ---- The printing entries --------------------------------------------------------------- */

TEST(FormatEngine, PrintEntriesUseTheCurrentStreams)
{
    OutStream out, err;
    vlstream *so = vlprocstreams.curout, *se = vlprocstreams.curerr;
    vlprocstreams.curout = out.s;
    vlprocstreams.curerr = err.s;
    EXPECT_EQ(vlprintf(nullptr, "%r|%d", 1e-14, 3), 3);
    EXPECT_EQ(vldispmsg(nullptr, "E:%r", 2.5), 5);
    vldispmsg_locked(nullptr, "|%s", "locked");
    vlprocstreams.curout = nullptr;
    EXPECT_EQ(vlprintf(nullptr, "lost"), -1);
    vlprocstreams.curout = so;
    vlprocstreams.curerr = se;
    EXPECT_EQ(out.text(), "0|3");
    EXPECT_EQ(err.text(), "E:2.5|locked");
}

TEST(FormatEngine, RunSettingsReachPercentR)
{
    static vlstreamhost host = {};
    host.realfmt = [](TRNMcontext *, const char **fmt, double *zerotol) {
        *fmt = "%.2f";
        *zerotol = 0.01;
    };
    const vlstreamhost *saved = vlgetstreamhost();
    vlsetstreamhost(&host);
    OutStream out;
    vlstream *so = vlprocstreams.curout;
    vlprocstreams.curout = out.s;
    int fakectx = 0;
    TRNMcontext *ctx = reinterpret_cast<TRNMcontext *>(&fakectx);
    vlprintf(ctx, "%r %r|", M_PI, 0.005);
    vlprintf(nullptr, "%r", M_PI); /* no run: "%g" and 1e-13 */
    vlprocstreams.curout = so;
    vlsetstreamhost(saved);
    EXPECT_EQ(out.text(), "3.14 0.00|3.14159");
}

} // namespace
