// Tests of the built-in codecs' contract: the listed invalid, truncated and
// unmappable cases in replacing, strict and partial modes, output-full
// stops, resumption from the returned cursors, feeding input in pieces, and
// the well-formed UTF-8 table against a bit-level reference.
#include "codec_fixture.h"

#include <gtest/gtest.h>

using namespace codecfix;

enum { D = 0, E = 1 }; /* decode into UTF-8, encode from UTF-8 */
// The rows spell these flags briefly: M says more input may follow, S refuses instead of
// replacing, and F0 sets neither. In the result column 0 is a finished conversion, 1 an unfinished
// sequence left for later under M, 2 a full output and 3 a refusal under S.
enum { F0 = 0, S = TNLS_CODEC_STRICT, M = TNLS_CODEC_MORE, SM = S | M };

// One call and its whole outcome. The id indexes nls_builtin, so the rows depend on the order that
// TableNames pins down.
struct edgecase {
    int id, dir, flags;
    // Both strings are hex. The output is compared as text with what hex() returns, so its digits
    // must be upper case.
    const char *in, *out;
    // used counts the input bytes consumed. After a result other than 0 it is the offset where the
    // unconverted character starts, so 41E08041 under S gives 1.
    int result, used;
    int room; /* output room, -1 for plenty */
};

// C2B7 is U+00B7 in UTF-8. E0 needs a second byte of at least A0, so in E08041 the 80 cannot
// continue it and each of the two bytes gets its own dot. In E180 the 80 does continue E1, so the
// cut pair is one subpart and gives one dot. For UTF-16, 3DD800DE reads as D83D DE00, which is
// 10000 + (3D << 10) + 200 = U+1F600, all in hex.
static const edgecase edgecases[] = {
    /* UTF-8 codec: maximal subparts, each one U+00B7 */
    {0, D, F0, "E08041", "C2B7C2B741", 0, 3, -1},
    {0, E, F0, "E08041", "C2B7C2B741", 0, 3, -1},
    {0, D, S, "41E08041", "41", 3, 1, -1},
    {0, D, F0, "F4908080", "C2B7C2B7C2B7C2B7", 0, 4, -1},
    {0, D, M, "E180", "", 1, 0, -1},
    {0, D, F0, "E180", "C2B7", 0, 2, -1},
    {0, D, S, "E180", "", 3, 0, -1},
    {0, D, SM, "E180", "", 1, 0, -1},
    {0, D, M, "41C2", "41", 1, 1, -1},
    {0, D, F0, "F09080", "C2B7", 0, 3, -1},
    {0, D, F0, "F0908041", "C2B741", 0, 4, -1},
    {0, D, F0, "EDA080", "C2B7C2B7C2B7", 0, 3, -1},     /* surrogate */
    {0, D, F0, "C0AF", "C2B7C2B7", 0, 2, -1},           /* overlong */
    {0, D, F0, "F5808080", "C2B7C2B7C2B7C2B7", 0, 4, -1},
    {0, D, M, "C0", "", 1, 0, -1},          /* classic table: C0 announces one */
    {0, D, M, "F8888080", "", 1, 0, -1},    /* F8 announces four */
    {0, D, M, "FC80", "C2B7C2B7", 0, 2, -1}, /* five: never incomplete */
    {0, D, M, "80", "C2B7", 0, 1, -1},
    {0, D, F0, "F09F9880", "F09F9880", 0, 4, -1},
    {0, D, F0, "41F09F9880", "41", 2, 1, 4}, /* one byte too small */
    {0, D, F0, "41E08041", "41C2B7", 2, 2, 4},
    {0, D, S, "E080", "", 3, 0, 0},          /* strict wins over full */
    /* UTF-16 decoders */
    {1, D, M, "3DD8", "", 1, 0, -1},
    {1, D, F0, "3DD8", "C2B7", 0, 2, -1},
    {1, D, S, "3DD8", "", 3, 0, -1},
    {1, D, F0, "3DD84100", "C2B741", 0, 4, -1},
    {1, D, S, "3DD84100", "", 3, 0, -1},
    {1, D, M, "3DD84100", "C2B741", 0, 4, -1},
    {1, D, F0, "00DC4100", "C2B741", 0, 4, -1},
    {1, D, F0, "3DD800DE", "F09F9880", 0, 4, -1},
    {1, D, F0, "3DD800DE", "", 2, 0, 3},
    {1, D, M, "410042", "41", 1, 2, -1},
    {1, D, F0, "410042", "41C2B7", 0, 3, -1},
    {1, D, S, "410042", "41", 3, 2, -1},
    {1, D, M, "3DD842", "", 1, 0, -1},
    {1, D, F0, "3DD842", "C2B7C2B7", 0, 3, -1},
    {1, D, F0, "00000000", "0000", 0, 4, -1},
    {2, D, F0, "D83DDE000041", "F09F988041", 0, 6, -1},
    {2, D, F0, "DC00D83D", "C2B7C2B7", 0, 4, -1},
    {2, D, M, "D83D", "", 1, 0, -1},
    /* UTF-32 decoders */
    {3, D, F0, "00001100", "C2B7", 0, 4, -1},
    {3, D, S, "00001100", "", 3, 0, -1},
    {3, D, F0, "FFFF1000", "F48FBFBF", 0, 4, -1},
    {3, D, F0, "00D80000", "C2B7", 0, 4, -1},
    {3, D, F0, "FFFFFFFF41000000", "C2B741", 0, 8, -1},
    {3, D, M, "410000004200", "41", 1, 4, -1},
    {3, D, F0, "410000004200", "41C2B7", 0, 6, -1},
    {3, D, S, "410000004200", "41", 3, 4, -1},
    {4, D, F0, "0001F600", "F09F9880", 0, 4, -1},
    {4, D, F0, "00110000", "C2B7", 0, 4, -1},
    /* UTF-16 / UTF-32 encoders */
    {1, E, F0, "F09F9880", "3DD800DE", 0, 4, -1},
    {1, E, F0, "E08041", "3F003F004100", 0, 3, -1},
    {1, E, S, "41E08041", "4100", 3, 1, -1},
    {1, E, M, "41E180", "4100", 1, 1, -1},
    {1, E, F0, "41E180", "41003F00", 0, 3, -1},
    {1, E, F0, "41F09F9880", "4100", 2, 1, 5}, /* the pair needs four */
    {1, E, F0, "4142", "4100", 2, 1, 3},       /* end rounded to whole units */
    {2, E, F0, "F09F9880C3A9", "D83DDE0000E9", 0, 6, -1},
    {3, E, F0, "F48FBFBF", "FFFF1000", 0, 4, -1},
    {4, E, F0, "EDA080", "0000003F0000003F0000003F", 0, 3, -1},
    {4, E, F0, "4142", "00000041", 2, 1, 7},
    /* US-ASCII */
    {6, D, F0, "41E9", "41C2B7", 0, 2, -1},
    {6, D, S, "41E9", "41", 3, 1, -1},
    {6, E, F0, "C3A97F", "3F7F", 0, 3, -1},
    {6, E, S, "C3A9", "", 3, 0, -1},
    {6, E, M, "41C3", "41", 1, 1, -1},
    {6, E, F0, "FF", "3F", 0, 1, -1},
    /* ISO8859-1 */
    {7, D, S, "E9FF80", "C3A9C3BFC280", 0, 3, -1},
    {7, E, F0, "C3A9E282ACC480", "E93F3F", 0, 7, -1},
    {7, E, S, "C3A9E282AC", "E9", 3, 2, -1},
    {7, D, F0, "41E9", "41", 2, 1, 2},
    /* ISO8859-15 */
    {8, D, F0, "A4A6A8B4B8BCBDBE", "E282ACC5A0C5A1C5BDC5BEC592C593C5B8", 0, 8, -1},
    {8, E, F0, "E282AC", "A4", 0, 3, -1},
    {8, E, F0, "C2A4C2A6C2BE", "3F3F3F", 0, 6, -1},
    {8, E, S, "C2A4", "", 3, 0, -1},
    {8, E, F0, "C2A5C2BF", "A5BF", 0, 4, -1},
    /* CP1252 */
    {9, D, F0, "80", "E282AC", 0, 1, -1},
    {9, D, F0, "818D8F909D", "C2B7C2B7C2B7C2B7C2B7", 0, 5, -1},
    {9, D, S, "4181", "41", 3, 1, -1},
    {9, D, F0, "9F99", "C5B8E284A2", 0, 2, -1},
    {9, D, F0, "4180", "41", 2, 1, 3},
    {9, E, F0, "C281", "3F", 0, 2, -1},
    {9, E, S, "C281", "", 3, 0, -1},
    {9, E, F0, "E284A2E282ACC5B8C2A0", "99809FA0", 0, 10, -1},
    /* RAW: plain copy, flags ignored */
    {5, D, SM, "C328FFE180", "C328FFE180", 0, 5, -1},
    {5, E, S, "C328FF", "C328FF", 0, 3, -1},
    {5, D, F0, "C328FF", "C328", 2, 2, 2},
};

TEST(Codecs, EdgeCases)
{
    for (const edgecase &c : edgecases) {
        bytes in = unhex(c.in);
        // Four output bytes for each input byte cover the widest growth, one ASCII byte becoming a
        // UTF-32 unit. The 8 leaves slack for very short input.
        run r = call(c.id, c.dir == E, in, c.flags, c.room < 0 ? in.size() * 4 + 8 : c.room);
        // All rows share one loop, so the trace is what tells which of them failed.
        SCOPED_TRACE(std::string(nls_builtin[c.id].name) + (c.dir == E ? " encode " : " decode ") +
                     c.in + " flags " + std::to_string(c.flags));
        EXPECT_EQ(hex(r.out), c.out);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.used, (size_t)c.used);
        EXPECT_TRUE(r.guard_ok);
    }
}

TEST(Codecs, TableNames)
{
    // The position in this list is the codec's id. The literal ids in the other tests, such as 6
    // to 9 for the single-byte encodings, rely on it.
    static const char *names[] = {"UTF-8",    "UTF-16LE", "UTF-16BE",  "UTF-32LE",   "UTF-32BE",
                                  "RAW",      "US-ASCII", "ISO8859-1", "ISO8859-15", "CP1252"};
    // The bound comes from the library while names holds ten entries, so a codec added to the
    // table needs its name added here too.
    for (int id = 0; id < NLS_BUILTIN_COUNT; id++) {
        EXPECT_STREQ(nls_builtin[id].name, names[id]);
        EXPECT_TRUE(nls_builtin[id].decode && nls_builtin[id].encode);
        // With no state attached to a built-in codec, the bytes of an unfinished character have to
        // be kept by the caller, as PiecewiseInputMatchesWhole does with its pending buffer.
        EXPECT_EQ(nls_builtin[id].state, nullptr);
    }
}

/* A text with characters of every UTF-8 length, and one that each
 * single-byte encoding can represent. */
static bytes mixed_utf8(int id)
{
    bytes t;
    // The UTF-8 lengths here are 1, 2, 2, 3, 3, 4, 4 and 1 bytes, so U+10FFFF, the highest scalar
    // value, is also covered.
    static const unsigned wide[] = {'a', 0xE9, 0x3B1, 0x20AC, 0x4E2D, 0x1F600, 0x10FFFF, '!'};
    // The final 0 makes the zero byte an ordinary character of the text, which is why lengths and
    // not terminators must delimit it.
    static const unsigned ascii[] = {'a', '~', 0x7F, '0', 0};
    static const unsigned latin[] = {'a', 0xE9, 0xFF, 'z', 0xA0, '!'};
    // U+20AC and U+0178 take the place of Latin-1 characters in this encoding, at A4 and BE, so
    // they reach the entries that differ from ISO8859-1.
    static const unsigned latin9[] = {'a', 0xE9, 0x20AC, 0x0178, 'z', '!'};
    static const unsigned cp1252[] = {'a', 0xE9, 0x20AC, 0x2122, 0x0178, '!'};
    // The wide set stays in force for ids 0 to 5, which are the Unicode encodings and the plain
    // copy. The other ids need a set they can represent, or the round trip through their encoder
    // would lose characters.
    const unsigned *set = wide;
    int n = 8;
    // n must be the number of entries in the chosen set, since the loop below has no other bound.
    if (id == 6) set = ascii, n = 5;
    if (id == 7) set = latin, n = 6;
    if (id == 8) set = latin9, n = 6;
    if (id == 9) set = cp1252, n = 6;
    for (int rep = 0; rep < 3; rep++) {
        for (int i = 0; i < n; i++) put_utf8(t, set[i]);
        // The run follows the second of three repetitions, so a converter has to enter it from
        // mixed text and leave it into mixed text again. Being ASCII, it is representable in every
        // codec.
        if (rep == 1) t += "an ASCII run longer than one vector block";
    }
    return t;
}

/* For every output room from 0 up: result 2 with whole characters written
 * (resuming from the cursors completes the conversion exactly), or 0 once
 * everything fits; nothing written past the output cursor. */
TEST(Codecs, OutputFullStopsBeforeCharacterAndResumes)
{
    for (int id = 0; id < NLS_BUILTIN_COUNT; id++) {
        for (int dir = D; dir <= E; dir++) {
            bytes utf8 = mixed_utf8(id);
            // The decoder's input is made by the same codec's encoder, so this test checks
            // stopping and resuming. Whether the bytes themselves are right is left to the tables
            // and to the outside references.
            bytes in = dir == E ? utf8 : convert(id, true, utf8);
            bytes whole = convert(id, dir == E, in);
            for (size_t room = 0; room <= whole.size(); room++) {
                SCOPED_TRACE(std::string(nls_builtin[id].name) + " dir " + std::to_string(dir) +
                             " room " + std::to_string(room));
                run r = call(id, dir == E, in, 0, room);
                ASSERT_TRUE(r.guard_ok);
                ASSERT_LE(r.out.size(), room);
                // Exactly enough room must be enough: a codec that demanded spare bytes for its
                // last character would report a full output here.
                if (room == whole.size()) {
                    EXPECT_EQ(r.result, TNLS_CODEC_DONE);
                    EXPECT_EQ(r.out, whole);
                    continue;
                }
                // The text is well formed and flags are 0, so with any smaller room a full output
                // is the only proper ending.
                ASSERT_EQ(r.result, TNLS_CODEC_FULL);
                // The rest starts at the consumed count. Encoding "a" and U+00E9 to UTF-16LE with
                // room 3 writes 6100 and consumes 1, and the second call then begins at C3A9.
                run rest = call(id, dir == E, in.substr(r.used), 0, whole.size());
                ASSERT_EQ(rest.result, TNLS_CODEC_DONE);
                ASSERT_EQ(r.out + rest.out, whole);
                /* stopped only because the next character did not fit */
                run one = call(id, dir == E, in.substr(r.used), 0, room - r.out.size());
                // The room left over is offered again and must take nothing. With room 2 for "a"
                // and U+00E9 in UTF-8, one byte remains and the next character needs two. Any
                // output here would mean the first call had stopped too early.
                EXPECT_EQ(one.out.size(), 0u);
            }
        }
    }
}

/* Input fed in pieces under TNLS_CODEC_MORE, carrying what is left over,
 * converts exactly as in one call; this holds for ill-formed input too. */
TEST(Codecs, PiecewiseInputMatchesWhole)
{
    // The strings put truncated, overlong, surrogate and out-of-range sequences next to each
    // other, so piece borders fall inside them and between them.
    static const char *bad_utf8[] = {"41E08041C2", "F4908080E180", "F09F98ED9F80EDA080C0AFF8888080FC8041",
                                     "E1E180F0F09F9880"};
    // The first string is in little-endian order and the second in big-endian order with an odd
    // length of 9 bytes. Both go to all four UTF-16 and UTF-32 decoders, where the wrong byte
    // order or width is just more ill-formed input.
    static const char *bad_utf16[] = {"3DD841003DD800DE00DC3DD8", "D83DDE00DC00D83D00"};
    for (int id = 0; id < NLS_BUILTIN_COUNT; id++) {
        for (int dir = D; dir <= E; dir++) {
            std::vector<bytes> inputs;
            bytes utf8 = mixed_utf8(id);
            inputs.push_back(dir == E ? utf8 : convert(id, true, utf8));
            // Every encoder reads UTF-8, and so does the decoder of id 0, so these are the
            // directions that get the ill-formed UTF-8.
            if (dir == E || id == 0)
                for (const char *h : bad_utf8) inputs.push_back(unhex(h));
            if (dir == D && id >= 1 && id <= 4)
                for (const char *h : bad_utf16) inputs.push_back(unhex(h));
            for (const bytes &in : inputs) {
                bytes whole = convert(id, dir == E, in);
                // Pieces of 1 to 4 bytes can split a four-byte character at each of its inner
                // borders, and 5 is longer than any character.
                for (size_t piece = 1; piece <= 5; piece++) {
                    SCOPED_TRACE(std::string(nls_builtin[id].name) + " dir " +
                                 std::to_string(dir) + " " + hex(in) + " piece " +
                                 std::to_string(piece));
                    bytes out, pending;
                    for (size_t at = 0; at < in.size(); at += piece) {
                        pending += in.substr(at, piece);
                        run r = call(id, dir == E, pending, TNLS_CODEC_MORE, pending.size() * 4 + 8);
                        // The room is ample and S is not set, so neither a full output nor a
                        // refusal may occur.
                        ASSERT_TRUE(r.result == TNLS_CODEC_DONE || r.result == TNLS_CODEC_INCOMPLETE);
                        // The bound is reached by F8888080: F8 announces four more bytes, so with
                        // three of them present all 4 bytes wait.
                        ASSERT_LE(pending.size() - r.used, 4u);
                        out += r.out;
                        // Only consumed bytes are dropped. The unfinished head stays in front and
                        // is offered again together with the next piece.
                        pending.erase(0, r.used);
                    }
                    // Without M nothing can wait any longer, so a cut sequence at the very end
                    // becomes its replacement, as in the single call. An empty pending must simply
                    // finish.
                    run last = call(id, dir == E, pending, 0, pending.size() * 4 + 8);
                    EXPECT_EQ(last.result, TNLS_CODEC_DONE);
                    EXPECT_EQ(hex(out + last.out), hex(whole));
                }
            }
        }
    }
}

/* Bit-level reference of well-formed UTF-8: the shortest form of a scalar
 * value (no surrogates, at most U+10FFFF). */
static bool reference_valid(const unsigned char *b, int n)
{
    // p moves from one character start to the next, and an n of 0 skips the loop and counts as
    // valid.
    for (int p = 0; p < n;) {
        unsigned c = b[p];
        // The leading bits give the length: 110 means 2, 1110 means 3 and 11110 means 4.
        // Continuation bytes and F8 to FF match none of them and get 0.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || p + len > n) return false;
        // The shift leaves just the payload bits of the lead byte: 1F for length 2, 0F for 3 and
        // 07 for 4.
        unsigned cp = len == 1 ? c : c & (0x7F >> len);
        for (int i = 1; i < len; i++) {
            if ((b[p + i] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits. For E2 82 AC, cp goes from 2 to 82 and then to
            // 20AC, in hex.
            cp = cp << 6 | (b[p + i] & 0x3F);
        }
        // Indexed by length, this is the smallest value that needs that many bytes. C0 AF decodes
        // to 2F, below 80, and is refused as overlong.
        static const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += len;
    }
    return true;
}

TEST(Codecs, WellFormedTableMatchesReference)
{
    unsigned char b[4];
    int bad = 0;
    // v runs through all 16,777,216 three-byte strings, with its top byte first in the buffer.
    for (unsigned v = 0; v < 0x1000000; v++) {
        b[0] = (unsigned char)(v >> 16), b[1] = (unsigned char)(v >> 8), b[2] = (unsigned char)v;
        for (int n = 1; n <= 3; n++) {
            // The shorter prefixes are tested only when the bytes after them are zero, so each
            // one-byte and two-byte string is checked once and not again for every tail.
            if (n < 3 && (v & ((n == 1 ? 0xFFFF : 0xFF)))) continue;
            // The counter sits behind the comparison, so it counts every mismatch while only the
            // first five are printed. The comparison with a bool cast to int also requires the
            // function to return exactly 1 or 0.
            if (nls_utf8_valid((const char *)b, n) != (int)reference_valid(b, n) && bad++ < 5)
                ADD_FAILURE() << "bytes " << hex(bytes((char *)b, n));
        }
    }
    // For third and fourth bytes only membership in 80 to BF matters, so values on both sides of
    // its ends stand in for all 256. That keeps the four-byte pass at 16 * 256 * 64 strings.
    static const unsigned char tails[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0xBF, 0xC0, 0xFF};
    for (unsigned lead = 0xF0; lead <= 0xFF; lead++)
        for (unsigned second = 0; second < 256; second++)
            for (unsigned char third : tails)
                for (unsigned char fourth : tails) {
                    b[0] = lead, b[1] = second, b[2] = third, b[3] = fourth;
                    if (nls_utf8_valid((const char *)b, 4) != (int)reference_valid(b, 4) && bad++ < 5)
                        ADD_FAILURE() << "bytes " << hex(bytes((char *)b, 4));
                }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(nls_utf8_valid("", 0), 1);
    /* classic lead-byte table */
    EXPECT_EQ(nls_utf8_trail[0x7F], 0);
    EXPECT_EQ(nls_utf8_trail[0xBF], 0);
    // The table tells how many bytes a lead announces, not whether it is valid. C0 never starts a
    // well-formed character, yet it announces one byte, which is why a lone C0 under M is reported
    // as incomplete.
    EXPECT_EQ(nls_utf8_trail[0xC0], 1);
    EXPECT_EQ(nls_utf8_trail[0xEF], 2);
    EXPECT_EQ(nls_utf8_trail[0xF7], 3);
    EXPECT_EQ(nls_utf8_trail[0xFB], 4);
    EXPECT_EQ(nls_utf8_trail[0xFF], 5);
}
