/*
 * The writer's files read back by an independent reader: every part of the
 * sample program in both byte orders, plain and coded (variable and fixed
 * codes), masked or not; the digest checked by Python's hashlib, which also
 * derives the masking key on its own from the header.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bimread.h"
#include "sample.h"

namespace {

// One combination of writer options; name also becomes part of the test's name.
struct Variant {
    const char *name;
    int order, coded, fixed, masked;
};

const Variant kVariants[] = {
    {"little plain", BIMW_ORDER_LITTLE, 0, 0, 0},
    {"big plain", BIMW_ORDER_BIG, 0, 0, 0},
    {"little masked", BIMW_ORDER_LITTLE, 0, 0, 1},
    {"big coded", BIMW_ORDER_BIG, 1, 0, 0},
    {"little coded fixed masked", BIMW_ORDER_LITTLE, 1, 1, 1},
    {"big coded masked", BIMW_ORDER_BIG, 1, 0, 1},
};

bimwopts opts_of(const Variant &v)
{
    bimwopts o = {};
    o.byteorder = v.order;
    o.coded = v.coded;
    o.fixedcodes = v.fixed;
    o.masked = v.masked;
    return o;
}

/* The masking key of a file, from its parsed header. */
void key_of(const br::File &f, unsigned char key[17])
{
    // The check word is a sum that includes words 3 and 4, day and milliseconds, so taking them
    // off gives a seed that does not depend on the time of compilation. The subtraction wraps
    // modulo 2^32, as the Python check does with its mask.
    bim_maskkey(f.h[15] - f.h[3] - f.h[4], key);
}

// Parses in two passes, because the key comes from the header of the very file it unlocks. The
// first pass has no key; if it fails on a file whose flag bit 0 (plain blocks) is clear, the
// header it read gives the key for the second.
br::File parse_ok(const std::string &bytes)
{
    br::File f;
    bool ok = br::parse(bytes, f); /* a coded masked file needs the key */
    if (!ok && !(f.h[14] & 1)) {
        unsigned char key[17];
        key_of(f, key);
        // Drops what the failed pass left behind, its error text included, which the callers test.
        f = br::File();
        ok = br::parse(bytes, f, key);
    }
    EXPECT_TRUE(ok) << f.error;
    return f;
}

// Counts whole texts only, not matches inside longer ones.
size_t count_of(const std::string &block, const std::string &text)
{
    size_t n = 0, at = 0;
    // The zero bytes on both sides force a whole match, and the one put before the block lets its
    // first text match as well. Stepping on by one byte lets neighbours share a zero: "demo" twice
    // in a row is found at 0 and at 5.
    std::string t = std::string(1, '\0') + text + std::string(1, '\0');
    std::string b = std::string(1, '\0') + block;
    while ((at = b.find(t, at)) != std::string::npos) {
        n++;
        at++;
    }
    return n;
}

/* Python recomputes the digest: 0 when it matches the stored one. The file
 * goes to a directory of the check's own, removed afterwards. */
int python_digest_check(const std::string &bytes)
{
    char tmpl[] = "/tmp/bimwXXXXXX";
    if (!mkdtemp(tmpl))
        return -1;
    const std::string dir = tmpl;
    std::string path = dir + "/f.bim";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Python opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    std::string rows;
    for (int r = 0; r < 8; r++)
        for (int i = 0; i < 8; i++) {
            char hx[3];
            snprintf(hx, sizeof hx, "%02x", bim_digestrows[r][i]);
            rows += hx;
        }
    char cmd[2048];
    // The script stands in single quotes for the shell and so may use only double quotes itself.
    // It hashes all but the last 16 bytes, then for a masked file the 17 key bytes (the MD5 of the
    // seed and the seed's first byte), then one 8-byte row chosen by the low three bits of the
    // milliseconds. For the sample that is row 5, bytes 40 to 47.
    snprintf(cmd, sizeof cmd,
             "python3 -c '\n"
             "import hashlib, struct, sys\n"
             "b = open(sys.argv[1], \"rb\").read()\n"
             "o = \"<\" if b[:4] == bytes.fromhex(\"1fc55b65\") else \">\"\n"
             "h = struct.unpack(o + \"16I\", b[:64])\n"
             "m = hashlib.md5(b[:-16])\n"
             "check = (sum(h[1:15]) + %u) & 0xffffffff\n"
             "assert check == h[15]\n"
             "seed = (h[15] - h[3] - h[4]) & 0xffffffff\n"
             "if h[14] & 8:\n"
             "    s = struct.pack(\"<I\", seed)\n"
             "    m.update(hashlib.md5(s).digest() + s[:1])\n"
             "rows = bytes.fromhex(sys.argv[2])\n"
             "m.update(rows[8 * (h[4] & 7):8 * (h[4] & 7) + 8])\n"
             "sys.exit(0 if m.digest() == b[-16:] else 1)\n"
             "' %s %s",
             BIM_CHECK_CONSTANT, path.c_str(), rows.c_str());
    int rc = system(cmd);
    // With an error code, a failed removal does not throw and leaves the result of the check as it
    // is.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}

class WriterFile : public ::testing::TestWithParam<Variant> {};

TEST_P(WriterFile, ReadsBackEveryPart)
{
    // The references are final as soon as the sample is built, so they can be compared with what
    // is found in the written file.
    sample::Refs r;
    bimwriter *w = sample::build(&r);
    std::string bytes = sample::write(w, opts_of(GetParam()));
    ASSERT_FALSE(bytes.empty()) << bimw_error(w);
    br::File f = parse_ok(bytes);
    ASSERT_TRUE(f.error.empty());
    const Variant &v = GetParam();
    EXPECT_EQ(f.swapped, v.order == BIMW_ORDER_BIG);
    EXPECT_EQ(f.h[1], BIM_MKVERSION(1, 2, 3));
    EXPECT_EQ(f.h[2], 6102u);
    EXPECT_EQ(f.h[3], sample::kDay);
    EXPECT_EQ(f.h[4], sample::kMs);
    EXPECT_EQ(f.h[13], 2u | 1u << 16);
    // Bit 0 says the blocks are plain, so coding clears it; bit 3 says masked. A plain masked file
    // has 9, a coded masked one 8.
    EXPECT_EQ(f.h[14], (v.coded ? 0u : 1u) | (v.masked ? 8u : 0u));

    /* texts: the lead three first, each further text once */
    EXPECT_EQ(f.text.compare(0, 29, std::string("demo\0vrlc 1.0\0a user comment\0", 29)), 0);
    // Added twice by the sample but stored once.
    EXPECT_EQ(count_of(f.text, "hello"), 1u);
    EXPECT_EQ(count_of(f.text, "demo"), 2u);
    EXPECT_EQ(br::text_at(f, r.hello), "hello");

    /* data: sections in order, reals aligned, refs resolved */
    ASSERT_GE(f.sects.size(), 3u);
    EXPECT_EQ(f.sects[0].words, std::vector<uint32_t>(sample::kWords, sample::kWords + 3));
    EXPECT_EQ(f.sects[1].kind, 2u);
    EXPECT_EQ(f.sects[1].reals, std::vector<double>(sample::kReals, sample::kReals + 2));
    // The three words end at 12, and the reals move up to the next multiple of 8, which is 16; the
    // low bit marks a data reference.
    EXPECT_EQ(r.reals, 16u | 1u);
    ASSERT_EQ(f.sects[2].words.size(), 3u);
    EXPECT_EQ(f.sects[2].words[0], r.hello);
    // The label was still unplaced when this reference was stored, so the writer has to fill in
    // the address later. It stands before word 21 of the code, at byte 84.
    EXPECT_EQ(f.sects[2].words[2], bim_coderef(4 * 21)); /* label "end" */
    // Three words padded to 16, two reals to 32, three references to 44, then 56 bytes of
    // requirement, library type and debug tables.
    EXPECT_EQ(f.h[7] % 8, 4u);                           /* 100 bytes */
    EXPECT_EQ(f.h[10], 16u);
    EXPECT_EQ(f.h[11], 1u);
    EXPECT_EQ(r.cell, 0x80000003u);

    /* code: every form converted back to the same words */
    const uint32_t *c = f.code.data();
    ASSERT_EQ(f.code.size(), 22u);
    // The opcode is in the low byte and the operand form in the next one: 2 for an immediate value
    // here, 1 for the reference in 0x12D.
    EXPECT_EQ(c[0], 0x202u);
    EXPECT_EQ(c[2], 0x12Du);
    EXPECT_EQ(c[3], r.g1);
    EXPECT_EQ((int32_t)c[5], -7);
    double d;
    memcpy(&d, c + 7, 8);
    EXPECT_EQ(d, 3.25);
    EXPECT_EQ(c[10], bim_coderef(4 * 21));
    EXPECT_EQ(c[11], 174u | 2u << 16);
    EXPECT_EQ(c[12], sample::kInlineWords[0]);
    memcpy(&d, c + 15, 8);
    EXPECT_EQ(d, sample::kInlineReal);
    EXPECT_EQ(c[21], 8u);
    // Compares eight bytes, so the byte that pads the seven letters to two words must be zero.
    EXPECT_EQ(memcmp(c + 18, "abcdefg", 8), 0);

    /* symbols: every system entry first, then the others in order */
    ASSERT_EQ(f.syms.size(), 16u);
    // "!extra" was added last but closes the system group. "!zoumai" is a subroutine and keeps its
    // place among the ordinary symbols despite its '!'.
    const char *order[] = {"!nbreq", "!reqlib", "!libver", "!libtyp", "!dbg_lifis",
                           "!dbg_adrs", "!dbg_files", "!dbg_blks", "!extra", "N",
                           "R", "S", "x", "!zoumai", "T", "rec"};
    for (size_t i = 0; i < 16; i++)
        EXPECT_EQ(f.syms[i].name, order[i]) << i;
    EXPECT_EQ(br::find(f, "N")->words[0], 42u);
    EXPECT_EQ(br::find(f, "R")->real, 0.125);
    // The main label is at offset 0, so only the code tag 2 is left of its reference.
    EXPECT_EQ(br::find(f, "!zoumai")->words, (std::vector<uint32_t>{2, 0, 0}));
    EXPECT_EQ(br::find(f, "!dbg_blks")->words[1], 12u);
    EXPECT_EQ(br::find(f, "rec")->words.size(), 3u);
    EXPECT_EQ(f.sigword, 0u);
    EXPECT_EQ(python_digest_check(bytes), 0);
    bimw_destroy(w);
}

INSTANTIATE_TEST_SUITE_P(Variants, WriterFile, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant> &i) {
                             // Test names may not contain blanks, so "big coded" becomes
                             // "big_coded".
                             std::string n = i.param.name;
                             for (char &ch : n)
                                 if (ch == ' ')
                                     ch = '_';
                             return n;
                         });

TEST(WriterFile, BrokenDigestIsSeenByPython)
{
    bimwriter *w = sample::build();
    bimwopts o = {};
    o.breaks = BIMW_BREAK_DIGEST;
    EXPECT_NE(python_digest_check(sample::write(w, o)), 0);
    bimw_destroy(w);
}

// Format 5003 ends without a digest, 5004 with one of 16 bytes and nothing after it. Coded blocks
// are refused for this format.
TEST(WriterFile, FormatFiveHeaderAndTrailer)
{
    bimwriter *w = sample::build();
    bimwopts o = {};
    o.format = 5003;
    br::File f = parse_ok(sample::write(w, o));
    EXPECT_EQ(f.h[2], 5003u);
    EXPECT_TRUE(f.digest.empty());
    o.format = 5004;
    std::string b = sample::write(w, o);
    f = parse_ok(b);
    EXPECT_EQ(f.digest.size(), 16u);
    EXPECT_EQ(b.size(), f.digestat + 16);
    o.coded = 1;
    EXPECT_TRUE(sample::write(w, o).empty());
    bimw_destroy(w);
}

// Covers both ends of the alphabet: a single symbol repeated nine times, and all 256 byte values
// once each, zero included.
TEST(WriterFile, CodedBlocksOfOneAndAllSymbols)
{
    for (int fixed = 0; fixed < 2; fixed++) {
        std::string all;
        for (int i = 0; i < 256; i++)
            all += (char)i;
        for (const std::string &src : {std::string(9, 'a'), all}) {
            unsigned char *p = nullptr;
            size_t n = 0;
            ASSERT_EQ(bimw_codeblock((const unsigned char *)src.data(), (int)src.size(),
                                     fixed, nullptr, &p, &n), 0);
            std::string blk((const char *)p, n);
            free(p);
            br::Cursor c(blk);
            EXPECT_EQ(br::decode_block(c, src.size(), nullptr), src);
            // The decoder must use up the block exactly, or whatever follows it in a file would be
            // read from the wrong place.
            EXPECT_EQ(c.pos, blk.size());
            int32_t count;
            memcpy(&count, blk.data(), 4);
            // The sign of the leading count tells the two forms apart: negative means fixed codes.
            EXPECT_EQ(count < 0, fixed == 1);
            if (fixed && src.size() == 256) {
                // 517 bytes in all: with 256 symbols a fixed code needs 8 bits, so the coded part
                // is as long as the source.
                EXPECT_EQ(blk.size(), 4u + 1 + 256 + 256); /* 8-bit codes */
            }
        }
    }
}

} // namespace
