// Code-page codecs against glibc iconv and bytes computed with Python's
// codecs: single-byte tables, double-byte and GB18030 sequences, cut
// sequences at the end of the input, strict and full-output results.
#include <gtest/gtest.h>
#include <errno.h>
#include <iconv.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "nls_internal.h"
#include "started_fixture.h"
#include "plat_codepage.h"

namespace {

class CodePage : public NlsStarted {};

// One conversion's outcome, with out cut to the bytes really written and consumed counted from the
// start of the input.
struct CodecRun {
    int result;
    std::string out;
    size_t consumed;
};

// Converts from the code page to UTF-8. A small room makes the output run full on purpose.
CodecRun decode(int id, const std::string &in, int flags, size_t room = 256)
{
    std::string buf(room, '\0');
    const char *i = in.data();
    char *o = &buf[0];
    // Both cursors are passed by address and moved by the call. Their distances from the buffer
    // starts give the written and consumed counts below.
    int r = TNLSconvbuffrom(id, &i, in.data() + in.size(), &o, &buf[0] + room, flags);
    return {r, buf.substr(0, o - &buf[0]), (size_t)(i - in.data())};
}

CodecRun encode(int id, const std::string &in, int flags, size_t room = 256)
{
    std::string buf(room, '\0');
    const char *i = in.data();
    char *o = &buf[0];
    // The same cursor scheme in the other direction: the input is UTF-8 and the output is in the
    // code page.
    int r = TNLSconvbufto(id, &i, in.data() + in.size(), &o, &buf[0] + room, flags);
    return {r, buf.substr(0, o - &buf[0]), (size_t)(i - in.data())};
}

// The UTF-8 form of one byte by iconv, or "" when iconv refuses it alone.
std::string iconv_byte(const char *charset, unsigned char b)
{
    iconv_t cd = iconv_open("UTF-8", charset);
    EXPECT_NE((iconv_t)-1, cd) << charset;
    char in = (char)b, out[8];
    char *ip = &in, *op = out;
    size_t il = 1, ol = sizeof out;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    // The call without input flushes what the converter holds back. The CP1258 decoder keeps a
    // base letter in case a tone mark follows, so without the flush such a byte would yield
    // nothing and look refused.
    if (r != (size_t)-1) r = iconv(cd, NULL, NULL, &op, &ol);
    iconv_close(cd);
    return r == (size_t)-1 ? std::string() : std::string(out, op - out);
}

TEST_F(CodePage, SingleBytePagesDecodeEveryByteAsIconvDoes)
{
    // The first name is looked up in the library and the second in iconv, since the two do not
    // always agree, as with CP850 and IBM850.
    const char *pages[][2] = {{"CP850", "IBM850"},   {"KOI8-R", "KOI8-R"},
                              {"IBM037", "IBM037"},  {"CP1251", "CP1251"},
                              {"CP874", "CP874"},    {"CP1258", "CP1258"}};
    for (auto &p : pages) {
        int id = TNLSgetencid(p[0]);
        // Ids 0 to 9 belong to the built-in codecs, so a code page must get 10 or more.
        ASSERT_GE(id, 10) << p[0];
        // Byte 0 is left out because the code-page decoders treat it as invalid while iconv
        // decodes it. ZeroAndInvalidBytesBecomeMiddleDots covers it.
        for (int b = 1; b < 256; b++) {
            std::string want = iconv_byte(p[1], (unsigned char)b);
            bool valid = !want.empty();
            if (!valid) want = "\xc2\xb7";
            CodecRun r = decode(id, std::string(1, (char)b), 0);
            EXPECT_EQ(0, r.result);
            EXPECT_EQ(want, r.out) << p[0] << " byte " << b;
            if (valid) {
                // Every byte that stands for a character encodes back to itself.
                CodecRun back = encode(id, r.out, TNLS_CODEC_STRICT);
                EXPECT_EQ(0, back.result) << p[0] << " byte " << b;
                EXPECT_EQ(std::string(1, (char)b), back.out) << p[0] << " byte " << b;
            }
        }
    }
}

TEST_F(CodePage, KnownTextsMatchPythonCodecs)
{
    struct {
        // Some literals below are split, as in "\x9f" "e", because a hex escape would otherwise
        // take the following e as another digit. The strings end at their first zero byte, so no
        // case can contain one.
        const char *enc, *utf8, *bytes;
    } cases[] = {
        {"CP850", "Gr\xc3\xbc\xc3\x9f" "e \xc2\xbd", "Gr\x81\xe1" "e \xab"},
        {"KOI8-R", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82",
         "\xf0\xd2\xc9\xd7\xc5\xd4"},
        {"SHIFT_JIS", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xef\xbd\xb6\xef\xbe\x85",
         "\x93\xfa\x96\x7b\x8c\xea\xb6\xc5"},
        {"GB18030", "\xe4\xb8\xad\xe6\x96\x87\xe2\x82\xac\xf0\x9f\x98\x80",
         "\xd6\xd0\xce\xc4\xa2\xe3\x94\x39\xfc\x36"},
        {"GB18030", "\xc2\x80", "\x81\x30\x81\x30"},
        {"EUC-JP", "\xe6\x97\xa5\xe6\x9c\xac", "\xc6\xfc\xcb\xdc"},
        {"IBM037", "Hi!", "\xc8\x89\x5a"},
    };
    for (auto &c : cases) {
        int id = TNLSgetencid(c.enc);
        ASSERT_GE(id, 10) << c.enc;
        // Strict mode in both directions means that no replacement can slip into either
        // comparison. The GB18030 text needs two-byte and four-byte forms: U+20AC is A2E3, and
        // U+1F600 is 9439FC36.
        CodecRun e = encode(id, c.utf8, TNLS_CODEC_STRICT);
        EXPECT_EQ(0, e.result) << c.enc;
        EXPECT_EQ(c.bytes, e.out) << c.enc;
        CodecRun d = decode(id, c.bytes, TNLS_CODEC_STRICT);
        EXPECT_EQ(0, d.result) << c.enc;
        EXPECT_EQ(c.utf8, d.out) << c.enc;
    }
}

// What iconv does with the byte alone: 0 decodes it, 1 waits for more (a
// lead byte), 2 refuses it.
int iconv_alone(const char *charset, unsigned char b)
{
    iconv_t cd = iconv_open("UTF-16LE", charset);
    char in = (char)b, out[8];
    char *ip = &in, *op = out;
    size_t il = 1, ol = sizeof out;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    // errno is saved before iconv_close, which may change it. EINVAL is iconv's sign for an
    // incomplete sequence at the end of the input.
    int e = errno;
    iconv_close(cd);
    return r != (size_t)-1 ? 0 : e == EINVAL ? 1 : 2;
}

// The lead-byte tables are the published ones. They must never take a byte
// that is a character alone, and must hold every byte after which iconv waits
// for a second byte, except where iconv waits for sequences that these code
// pages do not have (three-byte EUC forms) or for bytes that start none.
TEST_F(CodePage, LeadBytesOfDoubleBytePagesAgreeWithIconv)
{
    struct {
        unsigned cp;
        // Bytes for which iconv waits although the table does not list them as leads. An empty
        // string allows no exception for that code page.
        const char *waits_not_lead;
    } pages[] = {{932, ""},           {936, ""},           {949, ""},
                 {950, ""},           {1361, ""},          {20932, "\x8f\xa0"},
                 {51932, "\x8f\xa0"}, {20936, "\x8e\x8f"}, {51936, "\x8e\x8f"},
                 {20949, "\xff"},     {51949, "\xff"}};
    for (auto &p : pages) {
        plat_cpinfo info;
        ASSERT_EQ(0, plat_cp_info(p.cp, &info)) << p.cp;
        ASSERT_EQ(2, info.maxcharsize);
        for (int b = 0x80; b < 0x100; b++) {
            bool lead = false;
            // leadbytes holds inclusive pairs of low and high ends, so range r lies at 2r and 2r +
            // 1. One match in any range makes b a lead byte.
            for (int r = 0; r < info.nranges; r++)
                lead |= b >= info.leadbytes[2 * r] && b <= info.leadbytes[2 * r + 1];
            int alone = iconv_alone(plat_cp_charset(p.cp), (unsigned char)b);
            if (lead) {
                // A listed lead may be one that iconv refuses outright. Only a byte that iconv
                // decodes alone must not be listed.
                EXPECT_NE(0, alone) << p.cp << " byte " << b;
            } else if (alone == 1) {
                // strchr also matches the terminating zero, but b starts at 0x80, so a hit is
                // always a listed exception.
                EXPECT_NE(nullptr, strchr(p.waits_not_lead, b)) << p.cp << " byte " << b;
            }
        }
    }
}

TEST_F(CodePage, ZeroAndInvalidBytesBecomeMiddleDots)
{
    int id = TNLSgetencid("CP850");
    // The explicit length keeps the zero byte and the b after it in the input. The decoder must
    // replace the zero with a dot and go on.
    CodecRun r = decode(id, std::string("a\0b", 3), 0);
    EXPECT_EQ(0, r.result);
    EXPECT_EQ("a\xc2\xb7" "b", r.out);
    r = decode(id, std::string("a\0b", 3), TNLS_CODEC_STRICT);
    EXPECT_EQ(TNLS_CODEC_INVALID, r.result);
    // Strict mode stops in front of the zero byte, with only the a consumed.
    EXPECT_EQ(1u, r.consumed);
    // 0x80 is not a character of GB18030, nor 0xFF.
    int gb = TNLSgetencid("GB18030");
    EXPECT_EQ("\xc2\xb7x\xc2\xb7", decode(gb, "\x80x\xff", 0).out);
}

TEST_F(CodePage, CutSequencesAtTheEndOfTheInput)
{
    int sjis = TNLSgetencid("CP932");
    int gb = TNLSgetencid("GB18030");
    // The same bytes are run under different flags. For "a\x93", TNLS_CODEC_MORE leaves the lead
    // byte waiting and strict mode refuses it, both with 1 byte consumed. Without flags it becomes
    // a dot and 2 bytes are consumed. Three bytes of a four-byte GB18030 sequence likewise give
    // one dot, not three.
    struct {
        int id;
        const char *in;
        int flags, result;
        const char *out;
        size_t consumed;
    } cases[] = {
        {sjis, "a\x93", TNLS_CODEC_MORE, TNLS_CODEC_INCOMPLETE, "a", 1},
        {sjis, "a\x93", TNLS_CODEC_STRICT, TNLS_CODEC_INVALID, "a", 1},
        {sjis, "a\x93", 0, TNLS_CODEC_DONE, "a\xc2\xb7", 2},
        {gb, "\x81", TNLS_CODEC_MORE, TNLS_CODEC_INCOMPLETE, "", 0},
        {gb, "\x94\x39\xfc", TNLS_CODEC_MORE, TNLS_CODEC_INCOMPLETE, "", 0},
        {gb, "\x94\x39\xfc", 0, TNLS_CODEC_DONE, "\xc2\xb7", 3},
        // A lead byte followed by a byte that makes no character: both go.
        {sjis, "\x81\x20z", 0, TNLS_CODEC_DONE, "\xc2\xb7z", 3},
        {sjis, "\x81\x20z", TNLS_CODEC_STRICT, TNLS_CODEC_INVALID, "", 0},
    };
    for (auto &c : cases) {
        CodecRun r = decode(c.id, c.in, c.flags);
        EXPECT_EQ(c.result, r.result) << c.in;
        EXPECT_EQ(c.out, r.out) << c.in;
        EXPECT_EQ(c.consumed, r.consumed) << c.in;
    }
}

TEST_F(CodePage, UnmappableCharactersAndInvalidUtf8WhenEncoding)
{
    int id = TNLSgetencid("CP850");
    CodecRun r = encode(id, "a\xe2\x82\xac" "b", 0); // the euro sign is not in 850
    EXPECT_EQ(0, r.result);
    EXPECT_EQ("a?b", r.out);
    r = encode(id, "a\xe2\x82\xac" "b", TNLS_CODEC_STRICT);
    EXPECT_EQ(TNLS_CODEC_INVALID, r.result);
    // What precedes the refused character is still delivered, and the consumed count points at the
    // euro sign.
    EXPECT_EQ("a", r.out);
    EXPECT_EQ(1u, r.consumed);
    // Each maximal ill-formed subpart is one question mark.
    EXPECT_EQ("?" "?" "x", encode(id, "\xe0\x80x", 0).out);
    // F4 allows a second byte of at most 8F, so 90 does not continue it and each of the four bytes
    // is a subpart of its own.
    EXPECT_EQ("????", encode(id, "\xf4\x90\x80\x80", 0).out);
    // E1 80 could still become a character, so under TNLS_CODEC_MORE it stays in the input even
    // though the target is a single-byte page.
    r = encode(id, "a\xe1\x80", TNLS_CODEC_MORE);
    EXPECT_EQ(TNLS_CODEC_INCOMPLETE, r.result);
    EXPECT_EQ(1u, r.consumed);
    // EBCDIC writes its own question mark for what it lacks.
    int ebcdic = TNLSgetencid("IBM037");
    EXPECT_EQ("\xc1\x6f", encode(ebcdic, "A\xe2\x82\xac", 0).out);
}

TEST_F(CodePage, FullOutputStopsBeforeTheCharacter)
{
    int gb = TNLSgetencid("GB18030");
    // Four bytes for U+1F600 do not fit in three.
    CodecRun r = encode(gb, "a\xf0\x9f\x98\x80", 0, 4);
    EXPECT_EQ(TNLS_CODEC_FULL, r.result);
    EXPECT_EQ("a", r.out);
    EXPECT_EQ(1u, r.consumed);
    // The limit is the same when decoding, since U+1F600 also takes four bytes in UTF-8. No part
    // of the character may be written.
    r = decode(gb, "a\x94\x39\xfc\x36", 0, 4);
    EXPECT_EQ(TNLS_CODEC_FULL, r.result);
    EXPECT_EQ("a", r.out);
    EXPECT_EQ(1u, r.consumed);
    int koi = TNLSgetencid("KOI8-R");
    // Each Cyrillic letter takes two bytes in UTF-8. The first fits in the room of 3, and the
    // second finds one byte left.
    r = decode(koi, "\xf0\xd2", 0, 3);
    EXPECT_EQ(TNLS_CODEC_FULL, r.result);
    EXPECT_EQ(1u, r.consumed);
}

TEST_F(CodePage, CodePageInfoAndLocaleCodePage)
{
    plat_cpinfo info;
    ASSERT_EQ(0, plat_cp_info(932, &info));
    EXPECT_EQ(2, info.maxcharsize);
    // Two ranges fill four entries, so index 0 is the low end of the first and index 3 the high
    // end of the second.
    ASSERT_EQ(2, info.nranges);
    EXPECT_EQ(0x81, info.leadbytes[0]);
    EXPECT_EQ(0xFC, info.leadbytes[3]);
    ASSERT_EQ(0, plat_cp_info(54936, &info));
    EXPECT_EQ(4, info.maxcharsize);
    // 720 stands for a code page that is not supported, which the function reports with -1.
    EXPECT_EQ(-1, plat_cp_info(720, &info));
    // An ASCII or unknown character set falls back to 65001, as does a locale name without one,
    // such as C.
    struct {
        const char *locale;
        unsigned cp;
    } cases[] = {
        {"C", 65001},           {"en_US.UTF-8", 65001},    {"en_US.utf8", 65001},
        {"de_DE.ISO-8859-1", 28591}, {"pl_PL.ISO-8859-2", 28592}, {"ru_RU.KOI8-R", 20866},
        {"ja_JP.SJIS", 932},    {"en_US.CP1252", 1252},    {"zh_CN.GB18030", 54936},
        {"x.ANSI_X3.4-1968", 65001}, {"x.NOSUCHSET", 65001},
    };
    for (auto &c : cases) {
        // The locale is changed between calls in one process, so plat_locale_codepage must follow
        // the current environment and not keep its first answer.
        setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(c.cp, plat_locale_codepage()) << c.locale;
    }
    // Code page 0 is the locale's.
    setenv("LC_ALL", "ru_RU.KOI8-R", 1);
    char16_t w[4];
    // Byte F0 is U+041F in KOI8-R, the first letter of the Russian text tested above, so the
    // result shows that the locale's page was really used.
    ASSERT_EQ(1, plat_cp_to_wide(0, PLAT_MB_ERR_INVALID, "\xf0", 1, w, 4));
    EXPECT_EQ(0x41F, w[0]);
}

TEST_F(CodePage, WideConversionsReportDefaultsAndShortBuffers)
{
    const char16_t euro[] = {0x20AC, 'a'};
    char out[8];
    int used = 0;
    // Code page 850 has no euro sign, so a default character is written in its place. Both
    // characters still give one byte each, and used becomes 1 to report the substitution.
    EXPECT_EQ(2, plat_cp_from_wide(850, PLAT_WC_NO_BEST_FIT, euro, 2, out, 8, &used));
    EXPECT_EQ(1, used);
    EXPECT_EQ(PLAT_CP_ENOSPACE, plat_cp_from_wide(850, 0, euro, 2, out, 1, &used));
    // The two characters would need only 4 bytes in UTF-8, so the refusal is not a matter of room.
    EXPECT_EQ(PLAT_CP_EINVAL, plat_cp_from_wide(65001, 0, euro, 2, out, 8, &used));
    char16_t w[2];
    EXPECT_EQ(PLAT_CP_EINVAL, plat_cp_to_wide(932, PLAT_MB_ERR_INVALID, "\x81\x20", 2, w, 2));
    // Without the error flag the same two bytes give two units, the first being U+FFFD. The codec
    // differs here: it consumes both bytes for a single dot.
    EXPECT_EQ(2, plat_cp_to_wide(932, 0, "\x81\x20", 2, w, 2));
    EXPECT_EQ(0xFFFD, w[0]);
    // Three characters need three units and w has two, so the shortage is reported as an error and
    // not as a shorter count.
    EXPECT_EQ(PLAT_CP_ENOSPACE, plat_cp_to_wide(850, 0, "abc", 3, w, 2));
}

} // namespace
