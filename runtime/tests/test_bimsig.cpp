/*
 * The runtime's side of compiled model files beyond the plain layout: MD5
 * against Python's hashlib, coded blocks built by hand (fixed and variable
 * codes, masked tables, short and malformed blocks), byte reversal and the
 * version check of code blocks, and the extension services with a stand-in
 * signature module behind the module-manager seam: the key-block section's
 * outcomes, decryption through the "!bim" pseudo-driver, the signed region
 * fed to the module, and the failures without the module.
 */
#include <gtest/gtest.h>
#include <stdio.h>

#include <vector>

#include "streamfixture.h"
#include "vlbimsig.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Checks digests, block decoding, byte reversal and the extension services against independently
// computed or hand-built data. Small builders put together blocks and key sections byte by byte,
// and an in-memory file system feeds them to the reader. For the extension services a table of
// fake functions takes the place of the signature module, logging its calls in a shared record
// that the fixture owns. That record has to be set up before the table is installed and must
// outlive its use.
std::string hex(const unsigned char *d, int n)
{
    std::string s;
    char b[3];
    for (int i = 0; i < n; i++) {
        snprintf(b, sizeof b, "%02x", d[i]);
        s += b;
    }
    return s;
}

std::string pattern(size_t n)
{
    // The Python script below repeats this formula, so both must change together. The i / 7 term
    // keeps the bytes from repeating every 256 positions; byte 7, for example, is 917 + 1 = 918,
    // or 0x96 in the low eight bits.
    std::string s;
    for (size_t i = 0; i < n; i++)
        s += (char)((i * 131 + i / 7) & 0xFF);
    return s;
}

TEST(BimMd5, MatchesHashlib)
{
    // MD5 padding needs at least 9 bytes in a 64-byte block, so 55 bytes still fit one block and
    // 56 need a second; 119 and 120 repeat this one block later.
    const size_t lens[] = {0, 1, 3, 55, 56, 63, 64, 65, 119, 120, 128, 1000, 70001};
    std::string cmd = "python3 -c 'import hashlib\nfor n in [";
    for (size_t n : lens)
        cmd += std::to_string(n) + ",";
    cmd += "]:\n print(hashlib.md5(bytes(((i * 131 + i // 7) & 255) for i in range(n)))"
           ".hexdigest())'";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    // The script prints one digest per line in the order of lens, so each line read belongs to the
    // current length.
    for (size_t n : lens) {
        char line[64] = {};
        ASSERT_TRUE(fgets(line, sizeof line, p));
        std::string data = pattern(n);
        vlmd5 m;
        vlmd5_init(&m);
        // The data goes in as pieces of 1, 4, 13, 40, 24, 73 and so on, up to 97 bytes, so pieces
        // cross block boundaries at changing offsets. The position advances by the old step before
        // the step changes, and min trims the last piece.
        for (size_t at = 0, step = 1; at < n; at += step, step = step * 3 % 97 + 1)
            vlmd5_update(&m, data.data() + at, std::min(step, n - at));
        unsigned char d[16];
        vlmd5_final(&m, d);
        EXPECT_EQ(hex(d, 16), std::string(line, 32)) << n;
    }
    pclose(p);
}

/* ---- Coded blocks ------------------------------------------------------------ */

std::string block(int32_t count, const std::string &table, const std::string &codes)
{
    // A block is a 4-byte count, a byte holding the table size less one, the table and the codes.
    // Storing the size less one lets 256 symbols fit in a byte, so the table must not be empty. A
    // negative count marks fixed codes, a positive one variable codes; its magnitude covers
    // everything after the count, as in 1 + 2 + 1 = 4 for "ab" with one code byte.
    std::string b(4, '\0');
    memcpy(&b[0], &count, 4);
    b += (char)(table.size() - 1);
    return b + table + codes;
}

std::string decode(const std::string &b, int expected, const unsigned char *key = nullptr,
                   int *result = nullptr)
{
    std::string out((size_t)expected + 1, '\0');
    // A failed decode yields an empty string, so callers that need to tell failure from no output
    // pass result and look for -1.
    int n = bimblkdecode_mem((const unsigned char *)b.data(), (int)b.size(), &out[0],
                             expected, key, key ? BIM_MASKLEN : 0);
    if (result)
        *result = n;
    out.resize(n > 0 ? (size_t)n : 0);
    return out;
}

unsigned char bitrev(unsigned v)
{
    unsigned r = 0;
    // Bit i moves to place 7 - i, so 0x01 becomes 0x80. The decoder takes bits from the low end of
    // each byte, so a code sent most significant bit first has to be stored reversed.
    for (int i = 0; i < 8; i++)
        r |= ((v >> i) & 1) << (7 - i);
    return (unsigned char)r;
}

TEST(BimCodedBlock, FixedAndVariableCodes)
{
    /* two symbols, fixed: 1-bit codes, "abba" = bits 0 1 1 0 */
    EXPECT_EQ(decode(block(-4, "ab", "\x06"), 4), "abba");
    /* 256 symbols, fixed: 8-bit codes, first bit most significant */
    std::string table, codes;
    for (int i = 0; i < 256; i++) {
        table += (char)i;
        // The codes run from 255 down to 0, so the output is the table backwards and each of its
        // 256 entries is used once.
        codes += (char)bitrev((unsigned)(255 - i));
    }
    std::string expect;
    for (int i = 255; i >= 0; i--)
        expect += (char)i;
    EXPECT_EQ(decode(block(-(1 + 256 + 256), table, codes), 256), expect);
    /* variable: x = 1, y = 0 1 0, z = 0 1 1; "xyzx" = 1 010 011 1 */
    EXPECT_EQ(decode(block(5, "xyz", "\xE5"), 4), "xyzx");
    /* stops at the expected size, and when the bits run out */
    EXPECT_EQ(decode(block(5, "xyz", "\xE5"), 2), "xy");
    EXPECT_EQ(decode(block(5, "xyz", "\xE5"), 9).substr(0, 4), "xyzx");
}

TEST(BimCodedBlock, MaskedTableAndMalformedBlocks)
{
    unsigned char key[BIM_MASKLEN];
    bim_maskkey(0x12345678u, key);
    std::string t = "ab";
    // Only the two table bytes are masked, from the start of the key; the code byte is passed as
    // it is.
    t[0] = (char)(t[0] ^ key[0]);
    t[1] = (char)(t[1] ^ key[1]);
    EXPECT_EQ(decode(block(-4, t, "\x06"), 4, key), "abba");
    int r = 0;
    // The smallest count covers the size byte, one symbol and one code byte, which makes 3.
    decode(block(2, "a", ""), 1, nullptr, &r);
    EXPECT_EQ(r, -1) << "count magnitude below 3";
    decode(block(-2, "a", ""), 1, nullptr, &r);
    EXPECT_EQ(r, -1);
    // Six bytes hold the count, the size byte and one of the two symbols.
    std::string cut = block(-4, "ab", "\x06").substr(0, 6);
    decode(cut, 4, nullptr, &r);
    EXPECT_EQ(r, -1) << "table cut short";
    /* a code no table holds ends decoding */
    EXPECT_EQ(decode(block(5, "xy", "\x0D"), 4), "x");
}

class BimStream : public sf::StreamTest {
protected:
    void SetUp() override
    {
        sf::StreamTest::SetUp();
        vlregbimdriver();
    }
};

TEST_F(BimStream, OnlyAnnouncedRecordsOpen)
{
    sf::files()["a.bim"].data = "data";
    bimreader rd;
    bimreader_init(&rd, "tm:a.bim", 0, nullptr);
    char name[40], forged[40];
    // The name has the right form and the address of a real record, but the record has not been
    // announced through bimstreamname, so opening it must fail.
    snprintf(forged, sizeof forged, "!bim:%#lx", (unsigned long)(uintptr_t)&rd);
    CaptureStderr();
    EXPECT_LT(vlopenfile(nullptr, VLF_BINARY, forged), 0);
    EXPECT_LT(vlopenfile(nullptr, VLF_BINARY, "!bim:0x1234"), 0);
    EXPECT_LT(vlopenfile(nullptr, VLF_BINARY, "!bim:zz"), 0);
    GetCapturedStderr();
    // bimstreamname both writes the name and announces the record. The open uses the announcement
    // up, which is why the same name fails further down.
    ASSERT_GE(vlopenfile(nullptr, VLF_BINARY, bimstreamname(&rd, name, 40)), 0);
    vlclosefile(nullptr, 0);
    CaptureStderr();
    EXPECT_LT(vlopenfile(nullptr, VLF_BINARY, name), 0) << "one open per announcement";
    GetCapturedStderr();
}

TEST_F(BimStream, BlockDecodeFromAStream)
{
    std::string b = block(5, "xyz", "\xE5") + "tail";
    ASSERT_GE(open_in("c", b), 0);
    char out[8] = {};
    // The block takes 9 bytes, 4 for the count and 5 after it. Decoding must consume exactly
    // these, or the read of "tail" below would start at the wrong place.
    EXPECT_EQ(vlblkdecode(nullptr, out, 4, nullptr, 0), 4);
    EXPECT_STREQ(out, "xyzx");
    char rest[5] = {};
    EXPECT_EQ(vlread_bytes(nullptr, rest, 4), 4);
    EXPECT_STREQ(rest, "tail");
    vlclosefile(nullptr, 0);
    // Five bytes hold only the count and the size byte, so the table is missing.
    ASSERT_GE(open_in("d", b.substr(0, 5)), 0);
    EXPECT_EQ(vlblkdecode(nullptr, out, 4, nullptr, 0), -1);
    vlclosefile(nullptr, 0);
}

/* ---- Code blocks ------------------------------------------------------------------ */

uint32_t sw(uint32_t v) { return bim_swap32(v); }

TEST(BimCodeBlock, ReverseEveryForm)
{
    double real = 3.25;
    uint32_t rw[2];
    memcpy(rw, &real, 8);
    std::vector<uint32_t> host = {0x202, 7,                 /* immediate */
                                  0x12D, 0x45,              /* reference */
                                  0x337, rw[0], rw[1],      /* real */
                                  0xAC | 1u << 16, 0x64636261, /* bytes: as is */
                                  0xAE | 1u << 16, 0x01020304, /* words */
                                  0xAF | 2u << 16, rw[0], rw[1], /* reals */
                                  0x38 | 0x10A00,           /* type operation */
                                  0x8};
    // Byte reversal of a real also exchanges its two words, hence rw[1] before rw[0]. Inline data
    // has its word count in the high 16 bits: one word for the bytes and the integer, two for the
    // real.
    std::vector<uint32_t> file = {sw(0x202), sw(7), sw(0x12D), sw(0x45), sw(0x337),
                                  sw(rw[1]), sw(rw[0]), sw(0xAC | 1u << 16), 0x64636261,
                                  sw(0xAE | 1u << 16), sw(0x01020304),
                                  sw(0xAF | 2u << 16), sw(rw[1]), sw(rw[0]),
                                  sw(0x38 | 0x10A00), sw(0x8)};
    EXPECT_EQ(vlrevcdblk(file.data(), (int)file.size() * 4), 0);
    EXPECT_EQ(file, host);
    std::vector<uint32_t> raw = {sw(0xAD | 1u << 16), 0};
    EXPECT_EQ(vlrevcdblk(raw.data(), 8), 1) << "inline data of type 1";
    // The instruction needs two words for its real and the block has one, so reversal must stop
    // with 1 instead of reading on.
    std::vector<uint32_t> past = {sw(0x337), 0};
    EXPECT_EQ(vlrevcdblk(past.data(), 8), 1) << "real past the end";
}

TEST_F(BimStream, VersionCheckOfCode)
{
    // Cases come mostly in pairs on either side of a limit: 176 with parameter 17 gives 2, with 16
    // gives 0. In the pair starting with 17 and 16 the second instruction is the same, so the
    // result depends on the word before it.
    struct Case {
        std::vector<uint32_t> code;
        int result;
    } cases[] = {
        {{176 | 17u << 16}, 2},   {{176 | 16u << 16}, 0}, {{179 | 20u << 16}, 2},
        {{24 | 177u << 16}, 2},   {{27 | 176u << 16}, 0}, {{32 | 34u << 16}, 2},
        {{32 | 33u << 16}, 0},    {{17, 32 | 17u << 16}, 2}, {{16, 32 | 17u << 16}, 0},
        {{0x235, 176 | 17u << 16}, 0}, /* an operand, not an instruction */
    };
    for (const Case &c : cases) {
        CaptureStderr();
        int r = vlchkcdblk(nullptr, c.code.data(), (int)c.code.size() * 4, "m.bim", 6103);
        std::string msgs = GetCapturedStderr();
        EXPECT_EQ(r, c.result) << c.code.back();
        if (r) {
            EXPECT_NE(msgs.find("Wrong file version (current:6103/required:6102) for file "
                                "`m.bim'"),
                      std::string::npos)
                << msgs;
        }
    }
}

/* ---- Stand-in signature module -------------------------------------------------------- */

struct Fake {
    // Each logged number is the slot, plus 100 times the mode and 1000 times the kind for the
    // opening calls: 1113 is slot 13 with mode 1 and kind 1. Feeding and transforming are not
    // logged.
    std::vector<int> calls;
    std::string fed;           /* bytes given to the signature check */
    int ownkey = 0, decode = 0, source = 0; /* answers of slots 16, 17, 18 */
    unsigned char id[16];
    int opened = 0, closed = 0;
    int verify_answer = 1;
    int no_table = 0;
};
// The module functions get no pointer to the test, so they reach its record through this global.
Fake *fake;
int fake_handle;

void *f_opensig(TRNMcontext *, int mode, void *, uint32_t, const char **)
{
    fake->calls.push_back(10 + 100 * mode);
    return &fake_handle;
}
int f_feed(TRNMcontext *, void *, const void *p, int n)
{
    // The pieces are joined, so tests see which bytes were fed and in what order, but not how they
    // were split.
    fake->fed.append((const char *)p, (size_t)n);
    return 0;
}
int f_finishsig(TRNMcontext *, void *, void *, int, const char *vtext, const char **)
{
    fake->calls.push_back(12);
    return fake->verify_answer;
}
void *f_opencipher(TRNMcontext *, int mode, void *, int kind, uint32_t, const char **)
{
    fake->calls.push_back(13 + 100 * mode + 1000 * kind);
    return &fake_handle;
}
int f_transform(TRNMcontext *, void *, void *p, int n)
{
    for (int i = 0; i < n; i++)
        ((unsigned char *)p)[i] ^= 0x5A;
    return 0;
}
int f_ownkey(TRNMcontext *, void *, const char *dectext, unsigned char *id, const char **)
{
    fake->calls.push_back(16);
    // The text must be the one the tests pass to vlstrbimdec. The id copied out below is compared
    // with the first 16 bytes of each key chunk; a nonzero answer means that there is no key.
    EXPECT_STREQ(dectext, "dec");
    memcpy(id, fake->id, 16);
    return fake->ownkey;
}
int f_decodekey(TRNMcontext *, void *, void *, int, uint32_t, const char **err)
{
    fake->calls.push_back(17);
    return fake->decode;
}
int f_keysource(TRNMcontext *, void *, const char *src, uint32_t, const char **err)
{
    fake->calls.push_back(18);
    *err = "no key in source";
    return fake->source;
}
int f_closecipher(TRNMcontext *, void *, int flag, const char **)
{
    fake->calls.push_back(19);
    return 0;
}

void *fake_table[VLSSL_NSLOTS];

const vlsslseam *fake_seam()
{
    // Entries are placed by slot constant, so their order here does not matter, but each
    // function's signature has to match its slot because the cast hides a mismatch from the
    // compiler.
    fake_table[VLSSL_OPENSIG] = (void *)f_opensig;
    fake_table[VLSSL_FEED] = (void *)f_feed;
    fake_table[VLSSL_FINISHSIG] = (void *)f_finishsig;
    fake_table[VLSSL_OPENCIPHER] = (void *)f_opencipher;
    fake_table[VLSSL_TRANSFORM] = (void *)f_transform;
    fake_table[VLSSL_OWNKEY] = (void *)f_ownkey;
    fake_table[VLSSL_DECODEKEY] = (void *)f_decodekey;
    fake_table[VLSSL_KEYSOURCE] = (void *)f_keysource;
    fake_table[VLSSL_CLOSECIPHER] = (void *)f_closecipher;
    static const vlsslseam s = {
        [](TRNMcontext *, const char *name) -> void * {
            EXPECT_STREQ(name, "vlssl");
            fake->opened++;
            return &fake_handle;
        },
        [](TRNMcontext *, void *) { return fake->no_table ? (void **)nullptr : fake_table; },
        [](TRNMcontext *, void *) { fake->closed++; },
    };
    return &s;
}

class BimExtn : public BimStream {
protected:
    void SetUp() override
    {
        BimStream::SetUp();
        // The record is connected before the table is installed, since the table's functions use
        // it at once. Tests reset it by assigning to f, which leaves this pointer valid.
        fake = &f;
        memset(f.id, 0x11, 16);
        vlsetsslseam(fake_seam());
    }
    void TearDown() override
    {
        // The table is removed first, so nothing can reach the record after the fixture is gone.
        vlsetsslseam(nullptr);
        BimStream::TearDown();
    }
    /* Open "!bim" on a test file holding bytes. */
    int open_bim(const std::string &bytes)
    {
        sf::files()["k.bim"].data = bytes;
        bimreader_init(&rd, "tm:k.bim", 0, nullptr);
        int32_t seed = 77;
        // The mask key is derived before opening, from the same seed as in keysection; with
        // different seeds the chunks would unmask to other bytes and no id would match.
        vlbim_extn(nullptr, &rd, BIMX_DERIVEKEY, nullptr, 0, &seed, nullptr);
        char name[40];
        return vlopenfile(nullptr, VLF_BINARY, bimstreamname(&rd, name, 40));
    }
    /* A chunk masked as the file holds it (continuing the key cycle). */
    std::string chunk(bimreader *mask, const std::string &data, int kind = 0)
    {
        std::string c = data;
        // The position in the key cycle lives in mask, so chunks have to be built in file order
        // with one reader.
        bimunmask(&c[0], (int)c.size(), mask);
        // The header is not masked. It holds the length in its low bits and the kind above them,
        // so with kind 0x1000 the data must be shorter than 4096 bytes.
        uint16_t h = (uint16_t)(data.size() | (unsigned)kind);
        return std::string((const char *)&h, 2) + c;
    }
    std::string keysection(const std::vector<std::string> &chunks, uint16_t end,
                           const std::string &payload)
    {
        bimreader m;
        bimreader_init(&m, "", 0, nullptr);
        int32_t seed = 77;
        vlbim_extn(nullptr, &m, BIMX_DERIVEKEY, nullptr, 0, &seed, nullptr);
        std::string s;
        // Only the first chunk carries 0x1000, since s is empty only then.
        for (const std::string &c : chunks)
            s += chunk(&m, c, s.empty() ? 0x1000 : 0);
        s += std::string((const char *)&end, 2);
        // The length tells the reader where the encrypted part ends; "after" follows it as plain
        // text.
        uint32_t len = (uint32_t)payload.size();
        s += std::string((const char *)&len, 4);
        std::string enc = payload;
        for (char &ch : enc)
            ch = (char)(ch ^ 0x5A);
        return s + enc + "after";
    }
    Fake f;
    bimreader rd;
};

TEST_F(BimExtn, MatchingChunkStartsDecryption)
{
    // The first chunk has a foreign id and must be skipped; the second starts with the id the
    // module reports. The calls below show a single slot 17, so just the matching chunk is
    // decoded.
    std::string other(20, '\x22'), mine = std::string(16, '\x11') + "keydata";
    ASSERT_GE(open_bim(keysection({other, mine}, 0x8000, "secret text")), 0);
    char work[4096];
    CaptureStderr();
    EXPECT_EQ(vlstrbimdec(nullptr, 0, &rd, "src", "dec", work), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    char buf[17] = {};
    // The 16 bytes are 11 encrypted and 5 plain, so one read spans the end of the encrypted
    // region.
    EXPECT_EQ(vlread_bytes(nullptr, buf, 16), 16);
    EXPECT_STREQ(buf, "secret textafter") << "region decrypted, then plain";
    EXPECT_EQ(f.calls, (std::vector<int>{1113, 16, 17})) << "kind 1 from the first header";
    EXPECT_EQ(vlclosefile(nullptr, 0), 1) << "no digest stored";
    EXPECT_EQ(f.calls.back(), 19);
    EXPECT_EQ(f.opened, 1);
    EXPECT_EQ(f.closed, 1);
}

TEST_F(BimExtn, KeySectionFailures)
{
    // The end header decides what follows a chunk that does not work out: with 0x8000 the section
    // fails, with 0x4000 the key source is asked and its own message is reported if it fails too.
    struct Case {
        int ownkey, decode, source;
        uint16_t end;
        const char *msg;
    } cases[] = {
        {0, 1, 0, 0x8000, "encryption key could not be decoded with provided private key"},
        {1, 1, 0, 0x8000, "private key not found"},
        {0, 1, 1, 0x4000, "no key in source"},
    };
    for (const Case &c : cases) {
        f = Fake();
        // The reset clears the id, so it is set again to match the chunk; the decode answer would
        // not be reached otherwise.
        memset(f.id, 0x11, 16);
        f.ownkey = c.ownkey;
        f.decode = c.decode;
        f.source = c.source;
        ASSERT_GE(open_bim(keysection({std::string(16, '\x11') + "k"}, c.end, "x")), 0);
        char work[4096];
        CaptureStderr();
        EXPECT_EQ(vlstrbimdec(nullptr, 0, &rd, "src", "dec", work), -1);
        std::string msgs = GetCapturedStderr();
        EXPECT_NE(msgs.find(std::string("Decryption error (") + c.msg + ")"), std::string::npos)
            << msgs;
        vlclosefile(nullptr, 0);
    }
    /* a key source is used when no chunk fits and the end header allows it */
    f = Fake();
    f.ownkey = 1;
    ASSERT_GE(open_bim(keysection({std::string(16, '\x11')}, 0x4000, "abc")), 0);
    char work[4096];
    EXPECT_EQ(vlstrbimdec(nullptr, 0, &rd, "src", "dec", work), 0);
    char buf[4] = {};
    EXPECT_EQ(vlread_bytes(nullptr, buf, 3), 3);
    EXPECT_STREQ(buf, "abc");
    vlclosefile(nullptr, 0);
}

TEST_F(BimExtn, SignedRegionIsFedOnce)
{
    std::string data = pattern(5000);
    ASSERT_GE(open_bim(data), 0);
    char buf[5000];
    // These 100 bytes are read before the check is opened and must not be part of the signed
    // region.
    ASSERT_EQ(vlread_bytes(nullptr, buf, 100), 100);
    ASSERT_EQ(vlbim_extn(nullptr, &rd, BIMX_OPENVERIFY, nullptr, 0, nullptr, nullptr), 0);
    ASSERT_EQ(vlread_bytes(nullptr, buf, 4000), 4000);
    // The current position, 100 + 4000, becomes the end of the region. The 900 bytes read
    // afterwards must not be fed.
    rd.signend = bimtell(nullptr, &rd);
    EXPECT_EQ(rd.signend, 4100);
    int32_t answer = 0;
    EXPECT_EQ(vlbim_extn(nullptr, &rd, BIMX_VERIFY, buf, 10, &answer, nullptr), 0);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(f.fed, data.substr(100, 4000));
    ASSERT_EQ(vlread_bytes(nullptr, buf, 900), 900);
    EXPECT_EQ(f.fed.size(), 4000u);
    vlclosefile(nullptr, 0);
    EXPECT_EQ(f.opened, f.closed);
}

TEST_F(BimExtn, WritingSignsAndEncrypts)
{
    bimreader_init(&rd, "tm:w.bim", 0, nullptr);
    char name[40];
    ASSERT_GE(vlopenfile(nullptr, VLF_BINARY | VLF_WRITE, bimstreamname(&rd, name, 40)), 0);
    ASSERT_EQ(vlwrite_bytes(nullptr, "head", 4), 0);
    ASSERT_EQ(vlbim_extn(nullptr, &rd, BIMX_OPENSIGN, nullptr, 0, nullptr, nullptr), 0);
    ASSERT_EQ(vlbim_extn(nullptr, &rd, BIMX_OPENENCRYPT, nullptr, 0, nullptr, nullptr), 0);
    // The cipher applies to the next 3 bytes only, so "abc" is encrypted and "def" is written as
    // it is.
    ASSERT_EQ(vlbim_extn(nullptr, &rd, BIMX_STARTDECRYPT, nullptr, 3, nullptr, nullptr), 0);
    ASSERT_EQ(vlwrite_bytes(nullptr, "abcdef", 6), 0);
    int32_t answer = 0;
    EXPECT_EQ(vlbim_extn(nullptr, &rd, BIMX_FINISHSIGN, nullptr, 0, &answer, nullptr), 0);
    EXPECT_EQ(answer, 1);
    // The signature covers the bytes before encryption, and "head" is left out because it was
    // written before signing was opened.
    EXPECT_EQ(f.fed, "abcdef") << "bytes written after the opening";
    EXPECT_EQ(vlbim_extn(nullptr, &rd, BIMX_CLOSEENCRYPT, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(vlclosefile(nullptr, VLF_WRITE), 0);
    std::string out = sf::files()["w.bim"].data;
    // Closing the file appends a 16-byte digest to the 10 bytes written.
    ASSERT_EQ(out.size(), 10u + 16u);
    EXPECT_EQ(out.substr(0, 4), "head");
    // With the fake cipher 'a' is 0x61 ^ 0x5A = 0x3B, and likewise 0x38 and 0x39 for the next two.
    EXPECT_EQ(out.substr(4, 3), std::string("\x3b\x38\x39", 3)) << "abc through the cipher";
    EXPECT_EQ(out.substr(7, 3), "def");
    vlmd5 m;
    vlmd5_init(&m);
    vlmd5_update(&m, "headabcdef", 10);
    unsigned char d[16];
    bim_digest_finish(&m, 0, rd.maskkey, 0, d);
    EXPECT_EQ(out.substr(10), std::string((const char *)d, 16)) << "digest of the plain bytes";
    // Signing and encrypting each open the module for themselves, and each has to close it.
    EXPECT_EQ(f.opened, 2);
    EXPECT_EQ(f.closed, 2);
}

TEST_F(BimExtn, FailuresWithoutTheModule)
{
    const char *err = nullptr;
    vlsetsslseam(nullptr);
    bimreader_init(&rd, "x", 0, nullptr);
    EXPECT_EQ(vlbim_extn(nullptr, &rd, BIMX_OPENSIGN, nullptr, 0, nullptr, &err), 1);
    EXPECT_STREQ(err, "failed to load vlssl");
    vlsetsslseam(fake_seam());
    // Opening now succeeds but the function table is null; the caller gets the same message as
    // when the module cannot be opened.
    f.no_table = 1;
    EXPECT_EQ(vlbim_extn(nullptr, &rd, BIMX_OPENDECRYPT, nullptr, 0, nullptr, &err), 1);
    EXPECT_STREQ(err, "failed to load vlssl");
    EXPECT_EQ(f.opened, f.closed) << "the module is closed again";
    CaptureStderr();
    // An unknown operation number is reported on stderr and also returned as an error text.
    EXPECT_EQ(vlbim_extn(nullptr, &rd, 99, nullptr, 0, nullptr, &err), 1);
    EXPECT_NE(GetCapturedStderr().find("General error in `bimextn' (what?)"), std::string::npos);
    EXPECT_STREQ(err, "internal error");
}

} // namespace
