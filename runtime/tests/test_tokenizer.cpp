/*
 * Tests of the tokenizer, the character-class table and the per-thread
 * text buffer. Each reader runs on an in-memory input stream made current
 * on the process-wide stream state; cases that depend on where the buffer
 * ends run again with the driver delivering 1, 2 or 3 bytes per read, so
 * that every refill point and the put-back of a full stop into the
 * pushback byte are crossed. Numbers are accumulated digit by digit, so the
 * expected values are computed that way, not with strtod.
 */
#include <ctype.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "fdcapture.h"
#include "vldico.h"
#include "vldyntext.h"
#include "vlstream.h"
#include "vltoken.h"

namespace {

// The handle behind an input stream. pos moves forward and never passes the end of data; the bytes
// from pos on have not been delivered yet.
struct MemIn {
    std::string data;
    size_t pos = 0;
    int chunk = 0; /* at most this many bytes per read; 0: a whole block */
};

// Delivers the smallest of three amounts: the bytes left, the room in buf and the chunk limit. For
// "x_1." with chunk 3 the reads give 3, 1 and then 0 bytes, and 0 is the end of the input.
int mem_read(TRNMcontext *, void *h, char *buf, int size)
{
    MemIn *m = (MemIn *)h;
    size_t n = m->data.size() - m->pos;
    if (n > (size_t)size)
        n = (size_t)size;
    if (m->chunk && n > (size_t)m->chunk)
        n = (size_t)m->chunk;
    memcpy(buf, m->data.data() + m->pos, n);
    m->pos += n;
    return (int)n;
}

// The handle is a std::string that collects the output. The result is 1 whatever the number of
// bytes.
int mem_write(TRNMcontext *, void *h, char *bytes, int count)
{
    ((std::string *)h)->append(bytes, (size_t)count);
    return 1;
}

/* An input stream on data, current input of the process-wide state. */
struct InStream {
    // The stream's handle points to this member, so an InStream must stay where it was built and
    // must not be copied.
    MemIn m;
    vlstream *s;
    // The input that was current before. Locals are destroyed in reverse order, so several
    // InStreams in one test restore each other correctly.
    vlstream *saved;
    explicit InStream(const std::string &data, int chunk = 0, int mode = 0)
    {
        m.data = data;
        m.chunk = chunk;
        // Zeroed memory gives an empty buffer, with position equal to count, so the first
        // character asked for leads to a call of mem_read. The column starts at 0 in the same way.
        s = (vlstream *)calloc(1, sizeof(vlstream));
        s->number = 3;
        s->mode = mode;
        s->name = "mem:in";
        s->handle = &m;
        s->rw = mem_read;
        s->line = 1;
        saved = vlprocstreams.curin;
        vlprocstreams.curin = s;
    }
    ~InStream()
    {
        vlprocstreams.curin = saved;
        free(s);
    }
    /* The bytes not consumed yet (the pushback byte when in use). */
    std::string rest() const
    {
        std::string r;
        // After a put-back at the start of a block position is -1, and the copy then begins with
        // the byte in front of the block. With count 2 that makes three bytes.
        if (s->position < s->count)
            r.assign(VLS_DATA(s) + s->position, (size_t)(s->count - s->position));
        // Bytes the driver has not delivered follow those still in the buffer, so the result does
        // not depend on the chunk size.
        return r + m.data.substr(m.pos);
    }
};

/* Messages go to the error stream or, before the stream layer prints them,
 * to file descriptor 2: both are captured. */
struct Capture {
    std::string errtext;
    vlstream *err;
    vlstream *saved;
    Fd2Capture fd2;
    // Puts an error stream writing to errtext in place of the current one. stop() has to be called
    // once for every Capture: it restores the old stream, returns the messages and frees this one.
    Capture()
    {
        err = (vlstream *)calloc(1, sizeof(vlstream));
        err->mode = VLF_WRITE | VLF_ERROR;
        err->name = "mem:err";
        err->handle = &errtext;
        err->rw = mem_write;
        saved = vlprocstreams.curerr;
        vlprocstreams.curerr = err;
    }
    std::string stop()
    {
        vlprocstreams.curerr = saved;
        std::string t = fd2.stop();
        // Messages may still lie in the stream's buffer, so its first position bytes are added to
        // what mem_write has received.
        t += errtext + std::string(VLS_DATA(err), (size_t)err->position);
        free(err);
        return t;
    }
};

// Every test gets an empty dictionary of its own, so entries made by one reader test cannot be
// found by another.
class Tokenizer : public ::testing::Test {
protected:
    dico d;
    void SetUp() override { vlnewdico(&d, 0); }
    void TearDown() override { vldeldico(&d); }
    // A missing entry and an entry without a name both read as the empty text, which lets the
    // cases with an empty string compare plainly.
    static std::string name_of(const htentry *e) { return e && e->name ? e->name : ""; }
};

const int kChunks[] = {0, 1, 2, 3};

/* ---- Character classes ------------------------------------------------------------ */

TEST(CharClasses, TableMatchesTheCLocaleAndTheListedValues)
{
    // The is...() functions may return any nonzero value and the masks give single bits, so both
    // sides are reduced to 0 or 1 before they are compared.
    for (int c = 0; c < 128; c++) {
        int v = VLCTYPE(c);
        EXPECT_EQ(!!(v & VLC_ALPHA), !!isalpha(c)) << c;
        EXPECT_EQ(!!(v & VLC_DIGIT), !!isdigit(c)) << c;
        EXPECT_EQ(!!(v & VLC_XDIGIT), !!isxdigit(c)) << c;
        EXPECT_EQ(!!(v & VLC_SPACE), !!isspace(c)) << c;
        EXPECT_EQ(!!(v & VLC_ALNUM), !!isalnum(c)) << c;
        // The two quotes and the backslash are printable in C but do not carry this class.
        EXPECT_EQ(!!(v & VLC_PRINT), isprint(c) && !strchr("\"'\\", c)) << c;
        // strchr also finds the terminator, so without the test of c the character 0 would count
        // as one of the listed signs.
        EXPECT_EQ(!!(v & VLC_WORD), isalnum(c) || (c && strchr("+-._", c))) << c;
    }
    // 'G' and 'A' differ by 0x04, the bit that marks a hexadecimal digit.
    EXPECT_EQ(VLCTYPE('G'), 0x71);
    EXPECT_EQ(VLCTYPE('z'), 0x71);
    EXPECT_EQ(VLCTYPE('A'), 0x75);
    EXPECT_EQ(VLCTYPE('f'), 0x75);
    EXPECT_EQ(VLCTYPE('7'), 0x76);
    EXPECT_EQ(VLCTYPE(' '), 0x28);
    EXPECT_EQ(VLCTYPE('\r'), 0x08);
    EXPECT_EQ(VLCTYPE('_'), 0x60);
    EXPECT_EQ(VLCTYPE('~'), 0x20);
    for (int c = 0x80; c <= 0xFE; c++)
        EXPECT_EQ(VLCTYPE(c), 0x20) << c;
    // The entry depends on the value, not on the byte: 0xFF as an int has no class, while the same
    // byte as a signed character is -1 and has 0x20.
    EXPECT_EQ(VLCTYPE(0xFF), 0);
    EXPECT_EQ(VLCTYPE(0x7F), 0);
    /* Signed characters: the exported address is the entry of -128. */
    for (int c = -128; c < 0; c++)
        EXPECT_EQ(VLCTYPE(c), 0x20) << c;
    // The array itself starts at -128, so the entry of a character c is at index 128 + c.
    EXPECT_EQ(vlctype[0], 0x20);
    EXPECT_EQ(vlctype[128 + 'G'], 0x71);
    // Where char is signed this is -23, elsewhere 233; both entries must agree.
    EXPECT_EQ(VLCTYPE((char)0xE9), 0x20);
}

/* ---- Identifiers ------------------------------------------------------------------ */

TEST_F(Tokenizer, IdentifierStopsOnTheFirstOtherCharacter)
{
    for (int chunk : kChunks) {
        InStream in("x_1.", chunk);
        htentry *e = nullptr;
        EXPECT_EQ(vlread_ident(nullptr, &d, &e, 1), VLT_IDENT);
        EXPECT_EQ(name_of(e), "x_1");
        EXPECT_EQ(e->level, 1);
        // The character that ends the identifier is left for the next reader and is not counted in
        // the column.
        EXPECT_EQ(in.rest(), ".");
        EXPECT_EQ(in.s->column, 3);
    }
    // Bytes above 127 do not belong to an identifier, so both bytes of the accent stay unread.
    InStream u("_ab\xC3\xA9");
    htentry *e = nullptr;
    EXPECT_EQ(vlread_ident(nullptr, &d, &e, 1), VLT_IDENT);
    EXPECT_EQ(name_of(e), "_ab");
    EXPECT_EQ(u.rest(), "\xC3\xA9");
}

TEST_F(Tokenizer, LongIdentifiersAreReadWhole)
{
    // 511, 512 and 600 lie around a 512-byte limit, and 5000 needs several steps of growth. The
    // longest also arrives 7 bytes at a time, so growing and refilling happen together.
    for (int len : {511, 512, 600, 5000}) {
        std::string id(len, 'k');
        id[len / 2] = '9';
        InStream in(id + " tail", len == 5000 ? 7 : 0);
        htentry *e = nullptr;
        ASSERT_EQ(vlread_ident(nullptr, &d, &e, 1), VLT_IDENT);
        EXPECT_EQ(name_of(e), id);
        EXPECT_EQ(in.rest(), " tail");
        EXPECT_EQ(in.s->column, len);
    }
}

TEST_F(Tokenizer, KeywordEntriesGiveTheirCode)
{
    // The table ends with an entry that has no name. It is static because the reader hands out the
    // address of the entry itself, as the comparison with &keywords[0] shows.
    static htentry keywords[] = {{"forall", VLLEV_KEYWORD, 301, 0, nullptr, nullptr},
                                 {nullptr, 0, 0, 0, nullptr, nullptr}};
    vlapp_dico_kf(&d, keywords, nullptr, nullptr);
    InStream in("forall(");
    htentry *e = nullptr;
    // A keyword returns the code stored in its entry, here 301, in place of VLT_IDENT.
    EXPECT_EQ(vlread_ident(nullptr, &d, &e, 1), 301);
    EXPECT_EQ(e, &keywords[0]);
    vldel_dico_kf(&d);
}

TEST_F(Tokenizer, IdentifierFailures)
{
    // The last row would be a good identifier at an ordinary level; it fails because of the lookup
    // level. The others fail on their first character or on the end of the input.
    struct {
        const char *input, *message;
        int level;
    } cases[] = {
        {"1abc", "Identifier expected", 1},
        {"\xC3\xA9t\xC3\xA9", "Identifier expected", 1},
        {"", "Identifier expected", 1},
        {"absent", "General error in `read_ident' (Use of CKLEV where not expected)",
         VLLEV_LOOKUP},
    };
    for (auto &c : cases) {
        InStream in(c.input);
        htentry *e = nullptr;
        // Made after the input stream, so that it holds messages of the read alone. e must still
        // be null after a failure.
        Capture cap;
        EXPECT_EQ(vlread_ident(nullptr, &d, &e, c.level), VLT_NOTOKEN) << c.input;
        std::string msg = cap.stop();
        EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
        EXPECT_EQ(e, nullptr);
    }
    /* Silent streams print nothing. */
    InStream q("#", 0, VLF_SILENT);
    htentry *e = nullptr;
    Capture cap;
    // Silence concerns the message only: the read still fails with VLT_NOTOKEN.
    EXPECT_EQ(vlread_ident(nullptr, &d, &e, 1), VLT_NOTOKEN);
    EXPECT_EQ(cap.stop(), "");
}

TEST_F(Tokenizer, InPlaceLevelCopiesTheText)
{
    InStream in("word ");
    htentry *e = nullptr;
    ASSERT_EQ(vlread_ident(nullptr, &d, &e, VLLEV_INPLACE), VLT_IDENT);
    // VLLEV_INPLACE is a request to the reader and is not what the entry keeps as its level.
    EXPECT_EQ(e->level, 0);
    // This word is as long as the first. If e pointed into the reader's buffer, its name would now
    // read "zzzz".
    InStream other("zzzz ");
    htentry *f = nullptr;
    ASSERT_EQ(vlread_ident(nullptr, &d, &f, 0), VLT_IDENT);
    EXPECT_EQ(name_of(e), "word"); /* not the reader's reused buffer */
}

/* ---- Strings ------------------------------------------------------------------------ */

struct StringCase {
    const char *input;
    std::string text;
    const char *rest;
};

TEST_F(Tokenizer, QuotedStringsAndEscapes)
{
    // These are C literals, so a doubled backslash is one for the reader. In single quotes a
    // backslash is an ordinary character; in double quotes it starts an escape. An octal escape
    // takes up to three digits: \1012 is \101, the letter A, followed by 2. \351 is 233 and is
    // stored as the two UTF-8 bytes of that character. A doubled quote does not stand for a quote:
    // the string ends at the first one.
    const StringCase cases[] = {
        {"'D:\\temp' x", "D:\\temp", " x"},
        {"\"D:\\temp\"", "D:\temp", ""},
        {"\"\\351\"", "\xC3\xA9", ""},
        {"\"\\101\\1012\\7x\\0011\"", "AA2\x07x\x01" "1", ""},
        {"\"\\a\\b\\f\\n\\r\\t\\v\\\\\\\"\\'\\8\\9\\q\"", "\a\b\f\n\r\t\v\\\"'89q", ""},
        {"\"\\u20AC\\u00e9x\"", "\xE2\x82\xAC\xC3\xA9x", ""},
        {"\"\\u41z\"", "Az", ""}, /* fewer than four digits */
        {"\"\\u00411\"", "A1", ""},
        {"'it''s'", "it", "'s'"},
        {"\"a'b\" c", "a'b", " c"},
        {"'a\r\nb'", "a\nb", ""},
        {"\"a\r\nb\"", "a\nb", ""},
        {"''", "", ""},
        {"'\xE2\x82\xAC'", "\xE2\x82\xAC", ""},
    };
    for (const StringCase &c : cases)
        for (int chunk : kChunks) {
            InStream in(c.input, chunk);
            htentry *e = nullptr;
            ASSERT_EQ(vlread_string(nullptr, &d, &e, 1), VLT_STRING) << c.input;
            EXPECT_EQ(name_of(e), c.text) << c.input << " chunk " << chunk;
            EXPECT_EQ(in.rest(), c.rest) << c.input;
        }
}

TEST_F(Tokenizer, LineFeedsInsideStringsCountLines)
{
    InStream in("'one\ntwo\r\nthree' ");
    htentry *e = nullptr;
    ASSERT_EQ(vlread_string(nullptr, &d, &e, 1), VLT_STRING);
    EXPECT_EQ(in.s->line, 3);
    EXPECT_EQ(in.s->column, 6); /* three and the closing quote */
}

TEST_F(Tokenizer, StringFailures)
{
    // \400 is 256, more than the largest octal value of a byte. A character 0 would end the stored
    // text early, and D800 is half of a surrogate pair, not a character. For the unfinished 'abc
    // the quote and three letters make column 4. The last input ends just behind a line feed, at
    // column 0, so the message names the line before it and no column.
    struct {
        const char *input, *message;
    } cases[] = {
        {"\"\\400\"", "Invalid character"},
        {"\"\\0 \"", "Invalid character"},
        {"\"\\u0000\"", "Invalid character"},
        {"\"\\uD800\"", "Invalid character"},
        {"\"\\uzz\"", "Invalid character"},
        {"'abc", " at (1,4) of `mem:in': Unfinished string"},
        {"\"ab\\", "Unfinished string"},
        {"'a\n", " at line 1 of `mem:in': Unfinished string"},
    };
    for (auto &c : cases) {
        InStream in(c.input);
        htentry *e = nullptr;
        Capture cap;
        EXPECT_EQ(vlread_string(nullptr, &d, &e, 1), VLT_NOTOKEN) << c.input;
        std::string msg = cap.stop();
        EXPECT_NE(msg.find(c.message), std::string::npos) << c.input << ": " << msg;
    }
}

TEST_F(Tokenizer, BareWords)
{
    // A text that does not begin with a quote runs up to the next white space, and quotes and
    // backslashes inside it are ordinary characters. Leading blanks are not skipped: " x" gives an
    // empty word, which still counts as a string, and leaves the input as it was.
    const StringCase cases[] = {
        {"abc def", "abc", " def"},
        {"a'b\"c\\d\te", "a'b\"c\\d", "\te"},
        {"3.5e2,x\n", "3.5e2,x", "\n"},
        {"w\r\n", "w", "\r\n"},
        {"", "", ""},
        {" x", "", " x"},
    };
    for (const StringCase &c : cases)
        for (int chunk : kChunks) {
            InStream in(c.input, chunk);
            htentry *e = nullptr;
            ASSERT_EQ(vlread_string(nullptr, &d, &e, 1), VLT_STRING) << c.input;
            EXPECT_EQ(name_of(e), c.text) << c.input;
            EXPECT_EQ(in.rest(), c.rest) << c.input;
        }
    /* Columns count characters, not continuation bytes. */
    InStream u("h\xC3\xA9llo\xE2\x82\xAC ");
    htentry *e = nullptr;
    vlread_string(nullptr, &d, &e, 1);
    EXPECT_EQ(u.rest(), " ");
    // The word has nine bytes but six characters: two of the characters take two and three bytes.
    EXPECT_EQ(u.s->column, 6);
    /* A long word goes through the thread's buffer. */
    std::string big(3000, 'b');
    // Five bytes per read make 600 refills while the word is being collected.
    InStream l(big + " ", 5);
    vlread_string(nullptr, &d, &e, 1);
    EXPECT_EQ(name_of(e), big);
    /* Lookup level: an absent text gives a null entry, still 293. */
    InStream a("nowhere ");
    // The address is merely something other than null, so that the null found afterwards must have
    // been stored by the reader. It is not followed.
    e = (htentry *)&d;
    EXPECT_EQ(vlread_string(nullptr, &d, &e, VLLEV_LOOKUP), VLT_STRING);
    EXPECT_EQ(e, nullptr);
}

/* ---- Numbers -------------------------------------------------------------------------- */

struct NumberCase {
    const char *input;
    int result;
    int ival;    /* expected integer (291, or the flag of 258) */
    double rval; /* expected real for 292 */
    const char *rest;
};

/* The value of digits before and after a full stop as the reader builds
 * it: accumulated digit by digit in double precision. */
double digitwise(const char *intpart, const char *frac)
{
    // For "12" and "34" v becomes 12, f becomes 34 and d becomes 100, and the result is 12 +
    // 34/100. The fraction is divided once, at the end; another order of the steps could round
    // differently in the last bit, and the tests compare exactly.
    double v = 0, f = 0, d = 1;
    for (const char *p = intpart; *p; p++)
        v = 10 * v + (*p - '0');
    for (const char *p = frac; *p; p++) {
        f = 10 * f + (*p - '0');
        d *= 10;
    }
    return v + f / d;
}

TEST_F(Tokenizer, NumbersTable)
{
    // An integer that does not fit an int becomes a real and sets the integer to 0: 2147483648
    // does, -2147483648 still fits. Reals written with a full stop or an exponent leave the
    // integer alone. A full stop followed by another one or by a letter is not part of the number,
    // so "1..5" is the integer 1 with "..5" left, while "3. " is the real 3. Of "infinity" three
    // letters are taken.
    const NumberCase cases[] = {
        {"42 ", 291, 42, 0, " "},
        {"2147483648 ", 292, 0, 2147483648.0, " "},
        {"-2147483648", 291, INT_MIN, 0, ""},
        {"2147483647", 291, INT_MAX, 0, ""},
        {"-2147483649", 292, 0, -2147483649.0, ""},
        {"+7;", 291, 7, 0, ";"},
        {"007", 291, 7, 0, ""},
        {"1..5", 291, 1, 0, "..5"},
        {"1.e3", 291, 1, 0, ".e3"},
        {"12abc", 291, 12, 0, "abc"},
        {"3. ", 292, -1, 3.0, " "},
        {"3.", 292, -1, 3.0, ""},
        {".5", 292, -1, 0.5, ""},
        {"-.5x", 292, -1, -0.5, "x"},
        {"12.34,", 292, -1, digitwise("12", "34"), ","},
        {"0.1234567890123456789", 292, -1, digitwise("0", "1234567890123456789"), ""},
        {"99999999999999999999", 292, 0, digitwise("99999999999999999999", ""), ""},
        {"1e5", 292, -1, 1e5, ""},
        {"1E+2", 292, -1, 100.0, ""},
        {"2.5e-3x", 292, -1, 2.5 * pow(10.0, -3), "x"},
        {"-4e2", 292, -1, -400.0, ""},
        {"-INF", 292, 0, -INFINITY, ""},
        {"inf", 292, 0, INFINITY, ""},
        {"+Inf)", 292, 0, INFINITY, ")"},
        {"infinity", 292, 0, INFINITY, "inity"},
        {"0e999", 292, -1, 0.0, ""}, /* zero, not zero times an infinite power */
        {"1e-999", 292, -1, 0.0, ""},
    };
    for (const NumberCase &c : cases)
        for (int chunk : kChunks) {
            InStream in(c.input, chunk);
            // Both start at -1, so the checks below can tell a stored 0 from a variable left
            // alone.
            int iv = -1;
            double rv = -1;
            ASSERT_EQ(vlread_number(nullptr, &iv, &rv, 0), c.result) << c.input;
            if (c.result == 291) {
                EXPECT_EQ(iv, c.ival) << c.input;
                // An integer result also clears the real.
                EXPECT_EQ(rv, 0) << c.input;
            } else {
                EXPECT_EQ(rv, c.rval) << c.input << " chunk " << chunk;
                EXPECT_EQ(iv, c.ival) << c.input; /* -1: left untouched */
            }
            EXPECT_EQ(in.rest(), c.rest) << c.input << " chunk " << chunk;
        }
}

TEST_F(Tokenizer, NotANumber)
{
    for (const char *nan_text : {"NaN", "nan", "-nAn "}) {
        InStream in(nan_text);
        int iv = -1;
        double rv = 0;
        EXPECT_EQ(vlread_number(nullptr, &iv, &rv, 0), VLT_REAL);
        // NaN is not equal to itself, so the value has to be tested with isnan.
        EXPECT_TRUE(isnan(rv));
        EXPECT_FALSE(signbit(rv)); /* the sign is dropped */
        EXPECT_EQ(iv, 0);
    }
}

TEST_F(Tokenizer, NumberFailures)
{
    // 1 followed by 400 zeros is 1e400, beyond the largest double. It is static so that the
    // pointer kept in the table stays valid.
    static const std::string huge_digits = "1" + std::string(400, '0');
    // ival is 1 when the failure was a lone full stop, which is put back, and 0 otherwise. Signs
    // and letters already read are not put back: "-.x" leaves ".x" and "inx" leaves "x". With
    // quiet set, the out-of-range real is silent as well as the full stop, but "abc" still gives
    // its message.
    struct {
        const char *input;
        int quiet, ival;
        const char *message, *rest;
    } cases[] = {
        {"1e ", 0, 0, "Digit expected for constant exponent", " "},
        {"1e+x", 0, 0, "Digit expected for constant exponent", "x"},
        {"abc", 0, 0, "Number expected", "abc"},
        {"abc", 1, 0, "Number expected", "abc"}, /* quiet is for the full stop only */
        {"inx", 0, 0, "Number expected", "x"},
        {"+", 0, 0, "Number expected", ""},
        {". ", 0, 1, "Number expected", ". "},
        {". ", 1, 1, nullptr, ". "},
        {"..", 1, 1, nullptr, ".."},
        {"-.x", 0, 1, "Number expected", ".x"},
        /* digits beyond the largest real are no number (only inf is) */
        {"1e999", 0, 0, "real number out of range", ""},
        {"-1e400 x", 0, 0, "real number out of range", " x"},
        {"1e999", 1, 0, nullptr, ""},
        {huge_digits.c_str(), 0, 0, "real number out of range", ""},
    };
    for (auto &c : cases)
        for (int chunk : kChunks) {
            InStream in(c.input, chunk);
            // -7 is not an expected value in any row, so the flag found afterwards was written by
            // the reader.
            int iv = -7;
            double rv = -7;
            Capture cap;
            EXPECT_EQ(vlread_number(nullptr, &iv, &rv, c.quiet), VLT_NOTOKEN) << c.input;
            std::string msg = cap.stop();
            EXPECT_EQ(iv, c.ival) << c.input;
            if (c.message)
                EXPECT_NE(msg.find(c.message), std::string::npos) << c.input << msg;
            else
                EXPECT_EQ(msg, "") << c.input;
            EXPECT_EQ(in.rest(), c.rest) << c.input << " chunk " << chunk;
        }
    /* The real is cleared when a letter or full stop follows the lone one. */
    InStream in(".x");
    int iv = 0;
    double rv = 5;
    vlread_number(nullptr, &iv, &rv, 1);
    EXPECT_EQ(rv, 0);
    /* The put-back full stop is read again by the next reader. */
    EXPECT_EQ(vlnextchar(nullptr), '.');
    int code = 0;
    EXPECT_EQ(vlread_symbol(nullptr, &code), '.');
    // Putting the full stop back also took its column back; otherwise reading it again would make
    // this 2.
    EXPECT_EQ(in.s->column, 1);
}

TEST_F(Tokenizer, FullStopPutBackAcrossARefill)
{
    /* The full stop ends a block: it is put back into the pushback byte. */
    std::string data(2046, ' ');
    // The 2046 blanks and these two characters fill 2048 bytes. What follows the full stop can be
    // seen only after the next block has been loaded, when the full stop is no longer in the
    // buffer.
    data += "7.";
    data += ".5";
    InStream in(data);
    int code;
    // Takes the blanks one symbol at a time, so that the number reader starts right at the 7.
    for (int i = 0; i < 2046; i++)
        vlread_symbol(nullptr, &code);
    int iv = 0;
    double rv = 0;
    EXPECT_EQ(vlread_number(nullptr, &iv, &rv, 0), VLT_INTEGER);
    EXPECT_EQ(iv, 7);
    // -1 is the pushback byte in front of the block: the full stop lies there and ".5" behind it.
    EXPECT_EQ(in.s->position, -1);
    EXPECT_EQ(in.rest(), "..5");
    // The first full stop comes from the pushback byte and the second from the start of the new
    // block. The 5 left over must then read as an integer, not as .5.
    EXPECT_EQ(vlread_symbol(nullptr, &code), '.');
    EXPECT_EQ(vlread_symbol(nullptr, &code), '.');
    EXPECT_EQ(vlread_number(nullptr, &iv, &rv, 0), VLT_INTEGER);
    EXPECT_EQ(iv, 5);
}

/* ---- Symbols ------------------------------------------------------------------------------ */

TEST_F(Tokenizer, SymbolsTable)
{
    // For signs and one-byte characters result and code are the same. For some wider characters
    // the result is 999 and the code holds the character: E2 82 AC gives 2*4096 + 2*64 + 44 =
    // 8364. A sequence that is cut short or continued wrongly gives '?', and the end of the input
    // gives 0. With ">>" the second sign stays unread, as the two do not form one symbol.
    struct {
        const char *input;
        int result, code;
        const char *rest;
    } cases[] = {
        {":=", 283, 283, ""},      {"::x", 288, 288, "x"},   {":x", ':', ':', "x"},
        {"<>", 273, 273, ""},      {"<=", 272, 272, ""},     {"< ", '<', '<', " "},
        {">=", 270, 270, ""},      {">>", '>', '>', ">"},    {"==", 271, 271, ""},
        {"=", '=', '=', ""},       {"+=", 284, 284, ""},     {"++", '+', '+', "+"},
        {"-=1", 285, 285, "1"},    {"\n", 259, 259, ""},     {"\r\nx", 259, 259, "x"},
        {"", 0, 0, ""},            {"\xC2\xB0" "c", 176, 176, "c"},
        {"\xC3\xA9", 999, 233, ""}, {"\xE2\x82\xAC", 999, 8364, ""},
        {"\xF0\x9F\x98\x80!", 999, 0x1F600, "!"},
        {"\xC3" "A", '?', '?', ""}, /* the following byte is taken untested */
        {"\xE2\x82", '?', '?', ""}, {"\x80x", 128, 128, "x"},
        {"\xBF", 191, 191, ""},    {"#", '#', '#', ""},
    };
    for (auto &c : cases)
        for (int chunk : kChunks) {
            InStream in(c.input, chunk);
            int code = -1;
            EXPECT_EQ(vlread_symbol(nullptr, &code), c.result) << c.input;
            EXPECT_EQ(code, c.code) << c.input;
            EXPECT_EQ(in.rest(), c.rest) << c.input << " chunk " << chunk;
        }
    InStream nl("\nab");
    int code;
    vlread_symbol(nullptr, &code);
    // A line feed moves to the next line and sets the column back to 0.
    EXPECT_EQ(nl.s->line, 2);
    EXPECT_EQ(nl.s->column, 0);
    InStream wide("\xE2\x82\xAC:");
    vlread_symbol(nullptr, &code);
    EXPECT_EQ(wide.s->column, 1); /* one column per character */
}

TEST_F(Tokenizer, SkipLineLeavesTheLineFeed)
{
    // A CR before the line feed is skipped and counted, hence column 4 in the second row. Input
    // without a line feed is consumed to its end.
    struct {
        const char *input, *rest;
        int column;
    } cases[] = {
        {"abc\ndef", "\ndef", 3},
        {"abc\r\ndef", "\ndef", 4},
        {"\nx", "\nx", 0},
        {"no end", "", 6},
        {"", "", 0},
    };
    for (auto &c : cases)
        for (int chunk : kChunks) {
            InStream in(c.input, chunk);
            vlskipline(nullptr);
            EXPECT_EQ(in.rest(), c.rest) << c.input;
            EXPECT_EQ(in.s->column, c.column) << c.input;
        }
    // Longer than several blocks, so the skipping has to go on through a number of refills.
    std::string longline(10000, 'z');
    InStream in(longline + "\nnext");
    vlskipline(nullptr);
    EXPECT_EQ(in.rest(), "\nnext");
}

/* ---- Locations ------------------------------------------------------------------------------ */

TEST_F(Tokenizer, ErrorLocations)
{
    {
        InStream in("1\nabc");
        int code, iv;
        double rv;
        vlread_symbol(nullptr, &code);
        vlread_symbol(nullptr, &code);
        Capture cap;
        vlread_number(nullptr, &iv, &rv, 0);
        EXPECT_NE(cap.stop().find("E-27 at line 1 of `mem:in': Number expected."),
                  std::string::npos);
    }
    {
        InStream in("\n\n  ab");
        int code, iv;
        double rv;
        for (int i = 0; i < 4; i++)
            vlread_symbol(nullptr, &code);
        Capture cap;
        vlread_number(nullptr, &iv, &rv, 0);
        EXPECT_NE(cap.stop().find("E-27 at (3,2) of `mem:in': Number expected."),
                  std::string::npos);
    }
}

/* ---- Per-thread text buffer ------------------------------------------------------------------ */

TEST(DynText, GrowsInStepsOf2048AndKeepsTheText)
{
    char local[512];
    strcpy(local, "kept text");
    char *text = local;
    // On entry size is how much of the old text has to be carried over: nine characters and the
    // terminator.
    int size = 10;
    // The usable size is a multiple of 2048 less 5: 2043, 4091, 6139. The smallest one that is
    // enough is returned and also stored in size.
    EXPECT_EQ(vlgetdyntext(600, &text, &size), 2043);
    EXPECT_EQ(size, 2043);
    EXPECT_NE(text, local);
    EXPECT_EQ(std::string(text, 9), "kept text");
    // Fills the block to its last usable byte, 9 + 2034 = 2043, so that a copy falling short would
    // show at index 2042.
    memset(text + 9, 'x', 2034);
    size = 2043;
    // Asking for exactly the present size already moves on to the next step.
    EXPECT_EQ(vlgetdyntext(2043, &text, &size), 4091);
    EXPECT_EQ(std::string(text, 9), "kept text");
    EXPECT_EQ(text[2042], 'x');
    /* Asking for less keeps the block. */
    char *before = text;
    size = 4091;
    EXPECT_EQ(vlgetdyntext(100, &text, &size), 4091);
    EXPECT_EQ(text, before);
    vlresetdyntext();
    /* Other threads have buffers of their own, freed when they end. */
    std::thread t([] {
        // With no text and size 0 there is nothing to carry over, and 5000 bytes need three steps.
        char *p = nullptr;
        int n = 0;
        EXPECT_EQ(vlgetdyntext(5000, &p, &n), 6139);
        // The byte at the returned size may be written too, which leaves room for a terminator.
        p[6139] = 0;
    });
    // A std::thread must be joined before it is destroyed, and the expectations inside it have to
    // finish within this test.
    t.join();
}

} // namespace
