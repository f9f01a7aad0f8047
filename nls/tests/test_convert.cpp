// Whole-text, buffer and single-character conversions, the program path and
// the process arguments with wildcard expansion.
#include <gtest/gtest.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "nls_internal.h"
#include "started_fixture.h"

namespace {

// Fixture for the conversion tests, which run on a started library. The whole-text functions
// return a pointer into one buffer that belongs to the calling thread, so a result counts only
// until the next conversion; tests that need it longer copy it first.
class Convert : public NlsStarted {};

// The explicit length keeps zero bytes inside the text, which wide encodings are full of; n must
// not be negative, as it is cast to size_t.
std::string bytes(const char *p, int n) { return std::string(p, (size_t)n); }

TEST_F(Convert, Utf8IntoUtf8IsACopyAndBackValidates)
{
    // E0 needs a second byte of at least A0, so E0 and 80 are two separate errors, and FF is a
    // third. Converting to UTF-8 passes all of them through; converting from UTF-8 turns each into
    // U+00B7 (C2 B7), giving 1+2+2+1+2 = 8 bytes.
    const char bad[] = "a\xe0\x80z\xff";
    int len = -1;
    char *r = TNLSconvstrto(TNLS_ENC_UTF8, bad, -1, &len);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(std::string(bad), bytes(r, len));
    // The result ends in four zero bytes whatever the encoding, enough for a UTF-32 terminator;
    // len does not count them.
    EXPECT_EQ(0, memcmp(r + len, "\0\0\0\0", 4));
    r = TNLSconvstrfrom(TNLS_ENC_UTF8, bad, -1, &len);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ("a\xc2\xb7\xc2\xb7z\xc2\xb7", bytes(r, len));
    EXPECT_EQ(0, r[len]);
}

TEST_F(Convert, EmptyAndOneLetterTexts)
{
    int len = -1;
    char *empty = TNLSconvstrto(TNLS_ENC_UTF16LE, "", -1, &len);
    EXPECT_EQ(0, len);
    EXPECT_EQ(0, memcmp(empty, "\0\0\0\0", 4));
    // A null text counts as empty even with a length of 5, and a length of 0 hides "abc". Both
    // give the same pointer as before because the thread's buffer is reused.
    EXPECT_EQ(empty, TNLSconvstrto(TNLS_ENC_UTF16LE, nullptr, 5, &len));
    EXPECT_EQ(empty, TNLSconvstrfrom(TNLS_ENC_UTF32LE, "abc", 0, &len));
    char *r = TNLSconvstrto(TNLS_ENC_UTF16LE, "A", -1, &len);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(2, len);
    // Two bytes for the letter, then the four zero bytes of the terminator.
    EXPECT_EQ(0, memcmp(r, "A\0\0\0\0\0", 6));
    r = TNLSconvstrto(TNLS_ENC_UTF32BE, "A", 1, &len);
    EXPECT_EQ(4, len);
    EXPECT_EQ(0, memcmp(r, "\0\0\0A\0\0\0\0", 8));
}

TEST_F(Convert, TerminatedInputEndsAtAZeroUnitOfItsSize)
{
    // With length -1 the end is the first zero unit, here two bytes wide, so "cd" is not reached.
    const char16_t wide[] = u"ab\0cd";
    int len = -1;
    char *r = TNLSconvstrfrom(TNLS_ENC_WCHAR, (const char *)wide, -1, &len);
    EXPECT_EQ("ab", bytes(r, len));
    // A zero byte inside a unit does not end the text.
    const char be[] = "\0A\0B\0\0";
    // The scan steps by whole units: 00 41, 00 42, then 00 00 ends it. A bytewise search would
    // stop at once.
    r = TNLSconvstrfrom(TNLS_ENC_UTF16BE, be, -1, &len);
    EXPECT_EQ("AB", bytes(r, len));
    const char32_t wide32[] = U"x\u00e9\0y";
    r = TNLSconvstrfrom(TNLS_ENC_UTF32, (const char *)wide32, -1, &len);
    EXPECT_EQ("x\xc3\xa9", bytes(r, len));
}

TEST_F(Convert, LongTextsGrowTheBufferAndReplaceTheEarlierResult)
{
    std::string text;
    // Every seventh character is "z", so the text has 100 one-byte and 600 two-byte characters:
    // 1300 bytes of UTF-8, and 700 units or 1400 bytes of UTF-16.
    for (int i = 0; i < 700; i++) text += (i % 7) ? "\xc3\xa9" : "z";
    int len;
    char *first = TNLSconvstrto(TNLS_ENC_UTF16LE, "short", -1, &len);
    ASSERT_NE(nullptr, first);
    char *r = TNLSconvstrto(TNLS_ENC_UTF16LE, text.c_str(), -1, &len);
    ASSERT_NE(nullptr, r);
    ASSERT_EQ(1400, len);
    for (int i = 0; i < 700; i++) {
        char16_t u;
        // Copied out because r is a plain byte pointer with no promise of alignment for char16_t.
        memcpy(&u, r + 2 * i, 2);
        ASSERT_EQ((i % 7) ? 0xE9 : 'z', u) << i;
    }
    // 1400 bytes of text plus the four of the terminator.
    EXPECT_GE(nls_getbuf()->size, 1404);
    // The next conversion writes into the buffer r points to, so its bytes are kept in a string of
    // their own.
    std::string wide(r, 1400);
    char *back = TNLSconvstrfrom(TNLS_ENC_UTF16LE, wide.data(), 1400, &len);
    EXPECT_EQ(text, bytes(back, len));
    // The thread's previous result as input: converted from a copy, though
    // the result overwrites and moves the buffer.
    r = TNLSconvstrto(TNLS_ENC_UTF32LE, back, len, &len);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(2800, len);
    back = TNLSconvstrfrom(TNLS_ENC_UTF32LE, r, len, &len);
    EXPECT_EQ(text, bytes(back, len));
    // An exact fit of the codec output still gets its terminator.
    std::string fill(nls_getbuf()->size, 'q');
    // One byte per "q" makes the output exactly as long as the buffer was, so the terminator fits
    // only if the buffer grows once more.
    r = TNLSconvstrto(TNLS_ENC_ASCII, fill.c_str(), (int)fill.size(), &len);
    EXPECT_EQ((int)fill.size(), len);
    EXPECT_EQ(0, memcmp(r + len, "\0\0\0\0", 4));
}

TEST_F(Convert, InvalidIdsFail)
{
    // Starts at a value other than 0 to show that a failing call sets the length itself.
    int len = 9;
    EXPECT_EQ(nullptr, TNLSconvstrto(-6, "a", -1, &len));
    EXPECT_EQ(0, len);
    // Ids run from 0 to enccount - 1, so enccount is the first one past the table.
    EXPECT_EQ(nullptr, TNLSconvstrfrom(nls_state.enccount, "a", -1, &len));
    const char *in = "a";
    char out[4], *o = out;
    EXPECT_EQ(TNLS_CODEC_INVALID, TNLSconvbufto(77, &in, in + 1, &o, out + 4, 0));
    EXPECT_EQ(TNLS_CODEC_INVALID, TNLSconvbuffrom(-9, &in, in + 1, &o, out + 4, 0));
}

TEST_F(Convert, BufferConversionsRunTheCodecOnce)
{
    const char *text = "\xc3\xa9t\xc3\xa9";
    const char *in = text;
    char out[3], *o = out;
    // "é" fits in Latin-1 one byte each; room for three bytes takes all.
    EXPECT_EQ(TNLS_CODEC_DONE, TNLSconvbufto(TNLS_ENC_LATIN1, &in, text + 5, &o, out + 3, 0));
    EXPECT_EQ(std::string("\xe9t\xe9"), std::string(out, o - out));
    in = out;
    char u8[4], *p = u8;
    // "é" and "t" take three of the four bytes. The last "é" needs two, so the codec stops before
    // it with two input bytes used and writes no half character.
    EXPECT_EQ(TNLS_CODEC_FULL, TNLSconvbuffrom(TNLS_ENC_LATIN1, &in, out + 3, &p, u8 + 4, 0));
    EXPECT_EQ(2, in - out);
    EXPECT_EQ("\xc3\xa9t", std::string(u8, p - u8));
}

TEST_F(Convert, Utf8ToCode)
{
    // On bad input the code is -1 and the advance covers the bytes that could still begin a
    // character: C3 41 gives 1 because 41 cannot follow, while the cut-off E1 80 gives 2. Only
    // empty input advances by 0, so a decoding loop has to test for the end itself.
    struct {
        const char *in;
        int len, code, advance;
    } cases[] = {
        {"\xc3\xa9", 2, 233, 2},        {"\xc3\x41", 2, -1, 1},
        {"", 0, -1, 0},                 {"A", 1, 65, 1},
        {"\xe0\xa0\x80", 3, 0x800, 3},  {"\xe0\x80\x80", 3, -1, 1},
        {"\xe1\x80", 2, -1, 2},         {"\xed\xa0\x80", 3, -1, 1},
        {"\xf4\x8f\xbf\xbf", 4, 0x10FFFF, 4}, {"\xf4\x90\x80\x80", 4, -1, 1},
        {"\xf0\x9f\x98", 3, -1, 3},     {"\x80", 1, -1, 1},
        {"\xc3", 1, -1, 1},
    };
    for (auto &c : cases) {
        const char *cur = c.in;
        EXPECT_EQ(c.code, TNLSutf8tocode(&cur, c.in + c.len)) << c.in;
        EXPECT_EQ(c.advance, cur - c.in) << c.in;
    }
}

TEST_F(Convert, CodeToUtf8)
{
    // Surrogates, values above 10FFFF and negative ones give length 0.
    struct {
        int code;
        const char *out;
    } cases[] = {
        {0x41, "A"},         {0x7F, "\x7f"},         {0x80, "\xc2\x80"},
        {0x7FF, "\xdf\xbf"}, {0xFFFF, "\xef\xbf\xbf"}, {0x10000, "\xf0\x90\x80\x80"},
        {0x10FFFF, "\xf4\x8f\xbf\xbf"}, {0x110000, ""}, {0xD800, ""},
        {0xDFFF, ""},        {-1, ""},
    };
    for (auto &c : cases) {
        // The filler shows that a refused code leaves the output untouched. No terminator is
        // written, so the string below is built from n.
        char out[4] = {'x', 'x', 'x', 'x'};
        int n = TNLScodetoutf8(c.code, out);
        EXPECT_EQ(std::string(c.out), std::string(out, n)) << c.code;
        if (n == 0) {
            EXPECT_EQ('x', out[0]);
        }
    }
    char nul[4];
    // Code 0 is a valid character of one zero byte, which the return value 1 tells apart from a
    // refusal.
    EXPECT_EQ(1, TNLScodetoutf8(0, nul));
    EXPECT_EQ(0, nul[0]);
}

TEST_F(Convert, ProgramPath)
{
    const char *path = TNLSprogpath("none");
    ASSERT_NE(nullptr, path);
    std::string p(path);
    EXPECT_EQ('/', p[0]);
    /* the program as started, whichever test program holds this case */
    EXPECT_EQ(p.substr(p.rfind('/') + 1), program_invocation_short_name) << p;
}

// Adds a scratch directory whose "sub" folder holds known files for the patterns to match.
class Argv : public Convert {
protected:
    char dir[64];
    void SetUp() override
    {
        Convert::SetUp();
        // mkdtemp replaces the X's in place, so the template has to sit in a writable array.
        strcpy(dir, "/tmp/nlsargvXXXXXX");
        ASSERT_NE(nullptr, mkdtemp(dir));
        ASSERT_EQ(0, mkdir((std::string(dir) + "/sub").c_str(), 0700));
        for (const char *f : {"a1.txt", "a2.txt", "a3.txt", "b.dat", "\xc3\xa9t\xc3\xa9.dat"}) {
            FILE *fp = fopen((std::string(dir) + "/sub/" + f).c_str(), "w");
            ASSERT_NE(nullptr, fp);
            fclose(fp);
        }
    }
    void TearDown() override
    {
        std::string cmd = std::string("rm -rf '") + dir + "'";
        ASSERT_EQ(0, system(cmd.c_str()));
        Convert::TearDown();
    }
};

// The caller owns the strings and releases each with free(). The vector has no null at its end;
// the count goes to TNLSconvargv separately.
std::vector<char16_t *> wide_args(const std::vector<std::string> &args)
{
    std::vector<char16_t *> w;
    for (auto &a : args) w.push_back(plat_u16from8(a.c_str()));
    return w;
}

TEST_F(Argv, PatternsExpandIntoTheirMatchesWithTheDirectoryPrefix)
{
    std::string sub = std::string(dir) + "/sub/";
    // Six arguments become nine: "a?.txt" gives three files, "zz*" matches nothing and stays as
    // written, "*.dat" gives two, and "b*" gives b.dat again, since duplicates across patterns are
    // kept.
    std::vector<char16_t *> w =
        wide_args({"prog", sub + "a?.txt", sub + "zz*", "pl\xc3\xa4in", sub + "*.dat", sub + "b*"});
    // Holds the number of wide arguments going in and the number of expanded ones coming out.
    int argc = (int)w.size();
    int uses = nls_state.usecount;
    char **argv = TNLSconvargv(&argc, w.data());
    ASSERT_NE(nullptr, argv);
    // A successful call holds one use of the library until TNLSfreeargv gives it back.
    EXPECT_EQ(uses + 1, nls_state.usecount);
    std::vector<std::string> want = {"prog",      sub + "a1.txt", sub + "a2.txt",
                                     sub + "a3.txt", sub + "zz*", "pl\xc3\xa4in",
                                     sub + "b.dat", sub + "\xc3\xa9t\xc3\xa9.dat", sub + "b.dat"};
    ASSERT_EQ((int)want.size(), argc);
    for (int i = 0; i < argc; i++) EXPECT_EQ(want[i], argv[i]) << i;
    EXPECT_EQ(nullptr, argv[argc]);
    TNLSfreeargv(argv);
    EXPECT_EQ(uses, nls_state.usecount);
    for (auto p : w) free(p);
}

TEST_F(Argv, BeginsAUseOfItsOwn)
{
    // Drops the fixture's only use, so TNLSconvargv has to start the library itself.
    TNLSfinish();
    ASSERT_EQ(0, nls_state.usecount);
    std::vector<char16_t *> w = wide_args({"prog", "x"});
    int argc = 2;
    char **argv = TNLSconvargv(&argc, w.data());
    ASSERT_NE(nullptr, argv);
    EXPECT_EQ(1, nls_state.usecount);
    EXPECT_STREQ("x", argv[1]);
    TNLSfreeargv(argv);
    EXPECT_EQ(0, nls_state.usecount);
    TNLSfreeargv(nullptr);
    EXPECT_EQ(0, nls_state.usecount);
    for (auto p : w) free(p);
    // Restores the one use the test began with.
    ASSERT_EQ(0, TNLSinit());
}

} // namespace
