/*
 * The writer's files read by the runtime through the "!bim" pseudo-driver:
 * every header check on deliberately broken files (with its message), both
 * byte orders, coded blocks decoded by the runtime, the digest compared at
 * close, and a file written through the pseudo-driver getting the same
 * digest as the writer's.
 */
#include <gtest/gtest.h>

#include "../../../runtime/tests/streamfixture.h"
#include "bimread.h"
#include "sample.h"
#include "vlbimsig.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Gives each test a fresh sample writer on top of the stream fixture. The base is set up first and
// taken down last, so the streams are there for as long as the driver and the writer are in use.
class BimLoad : public sf::StreamTest {
protected:
    void SetUp() override
    {
        sf::StreamTest::SetUp();
        vlregbimdriver();
        w = sample::build();
    }
    void TearDown() override
    {
        bimw_destroy(w);
        sf::StreamTest::TearDown();
    }
    bimwriter *w = nullptr;
};

// What the runtime made of one file. The -1 values stay when a step was not reached, so a file
// that could not be opened shows -1 for both hdr and close.
struct Read {
    int hdr = -1;
    bimhdrinfo h = {};
    int close = -1;
    std::string text, code, msgs;
    int extra = 0; /* bytes found after the digest */
};

/* Open a file through "!bim" and read it as the loader does: header, text
 * block, the rest raw up to the code, the code, the rest up to the digest,
 * the digest; then close. */
Read load(const std::string &bytes, int siglevel = 0)
{
    Read r;
    // The independent reader supplies the offsets of the code and the digest, which the raw reads
    // below aim for. Its result does not matter for broken files, as the runtime refuses those at
    // the header.
    br::File f;
    if (!br::parse(bytes, f) && !(f.h[14] & 1)) {
        unsigned char key[17];
        bim_maskkey(f.h[15] - f.h[3] - f.h[4], key);
        f = br::File();
        br::parse(bytes, f, key);
    }
    sf::files()["f.bim"].data = bytes;
    bimreader rd;
    bimreader_init(&rd, "tm:f.bim", siglevel, nullptr);
    char name[40];
    bimstreamname(&rd, name, sizeof name);
    // Starts before the open so that messages from the open, the header and the close all end up
    // in msgs.
    CaptureStderr();
    if (vlopenfile(nullptr, VLF_BINARY, name) < 0) {
        // The early return has to end the capture too, since a second capture cannot start while
        // one is running.
        r.msgs = GetCapturedStderr();
        return r;
    }
    r.hdr = bimreadheader(nullptr, &rd, &r.h);
    if (r.hdr >= 0) {
        // size is the length after decoding. A failed read or decode gives a short or empty
        // string, which then fails the caller's comparison.
        auto block = [&](int size) {
            std::string s((size_t)size, '\0');
            int n = (r.h.flags & BIMF_PLAIN)
                        ? vlread_bytes(nullptr, &s[0], size)
                        : vlblkdecode(nullptr, &s[0], size, rd.maskkey, rd.masklen);
            s.resize(n > 0 ? (size_t)n : 0);
            return s;
        };
        // Reads and drops the bytes up to an offset in the file. They have to pass through the
        // stream rather than be skipped, because the digest covers them.
        auto raw = [&](size_t upto) {
            int n = (int)upto - bimtell(nullptr, &rd);
            std::string s(n > 0 ? (size_t)n : 0, '\0');
            if (n > 0)
                vlread_bytes(nullptr, &s[0], n);
        };
        r.text = block(r.h.textsize);
        raw(f.codeat);
        r.code = block(r.h.codesize);
        raw(f.digestat);
        // Marks the end of the digested part, so it must be taken before the stored digest is
        // read. The close then compares against the 16 bytes put in rd.digest.
        rd.digestend = bimtell(nullptr, &rd);
        vlread_bytes(nullptr, rd.digest, 16);
        char one;
        r.extra = vlread_bytes(nullptr, &one, 1);
    }
    r.close = vlclosefile(nullptr, 0);
    r.msgs = GetCapturedStderr();
    return r;
}

// Writes the sample with chosen header words replaced. truncate is the length to keep, 0 for the
// whole file.
std::string write_with(bimwriter *w, uint32_t mask, std::vector<uint32_t> words,
                       int breaks = 0, int truncate = 0)
{
    bimwopts o = {};
    o.setmask = mask;
    // The words go to the set bits from the lowest up, so words needs one entry per bit: mask 1 <<
    // 14 with {3} puts 3 in header word 14.
    for (int i = 0, k = 0; i < 16; i++)
        if (mask & (1u << i))
            o.setwords[i] = words[(size_t)k++];
    o.breaks = breaks;
    o.truncate = truncate;
    return sample::write(w, o);
}

TEST_F(BimLoad, HeaderChecksRefuseBrokenFiles)
{
    vlsetsslseam(nullptr); /* the signature module is not there */
    bimwopts plain = {};
    br::File f;
    // Parsed only for its correct check word, which one case below raises by one.
    br::parse(sample::write(w, plain), f);
    // The top two bits of word 1 give the file type: 0 is a model, 1 a package, and 2 and 3 are
    // refused. The truncated files keep 50 bytes, less than the 64 of the header, and 3 bytes,
    // less than the magic number.
    struct Case {
        const char *what;
        std::string bytes;
        int siglevel;
        const char *msg; /* null: refused silently */
        int refusal = -1; /* a file that ends early says so, leaving the message to the caller */
    } cases[] = {
        {"magic", write_with(w, 1u << 0, {0x12345678u}), 0, "E-80: `tm:f.bim' is not a BIM file"},
        {"type 2", write_with(w, 1u << 1, {0x80000000u}), 0, "E-81: Unknown type for file"},
        {"type 3", write_with(w, 1u << 1, {0xC0000001u}), 0, "E-81: Unknown type for file"},
        {"version 4000", write_with(w, 1u << 2, {4000}), 0,
         "Wrong file version (current:4000/required:6102) for file `tm:f.bim'"},
        {"version 7000", write_with(w, 1u << 2, {7000}), 0, "(current:7000/required:6102)"},
        {"flags 16", write_with(w, 1u << 14, {16}), 0,
         "Bim file `tm:f.bim' requiring an unsupported feature"},
        {"check word", write_with(w, 1u << 15, {f.h[15] + 1}), 0,
         "Bim file `tm:f.bim' corrupted"},
        {"short header", write_with(w, 0, {}, 0, 50), 0, nullptr, BIMHDR_SHORT},
        {"short magic", write_with(w, 0, {}, 0, 3), 0, nullptr, BIMHDR_NOMAGIC},
        {"format 5 trusted", write_with(w, 1u << 2, {5004}), 2,
         "Signature verification error (bim file not signed)"},
        {"unsigned trusted", sample::write(w, plain), 2,
         "Signature verification error (bim file not signed)"},
        {"signed, no vlssl", write_with(w, 1u << 14, {3}), 1,
         "Signature verification error (failed to load vlssl)"},
    };
    for (const Case &c : cases) {
        Read r = load(c.bytes, c.siglevel);
        EXPECT_EQ(r.hdr, c.refusal) << c.what;
        if (c.msg) {
            EXPECT_NE(r.msgs.find(c.msg), std::string::npos) << c.what << ": " << r.msgs;
        } else {
            EXPECT_EQ(r.msgs, "") << c.what;
        }
        // With a signature level, a second line must name the file as well as the reason.
        if (c.siglevel) {
            EXPECT_NE(r.msgs.find("Bim file `tm:f.bim' cannot be loaded"), std::string::npos)
                << c.what;
        }
    }
}

// An accepted header returns its format number. 6999 passes although it is newer than the current
// 6102, whereas 7000 is refused in the test above.
TEST_F(BimLoad, AcceptedHeadersReadAsWritten)
{
    Read r = load(write_with(w, 1u << 2, {6999}));
    EXPECT_EQ(r.hdr, 6999);
    r = load(write_with(w, 1u << 2, {5002}));
    EXPECT_EQ(r.hdr, 5002);
    EXPECT_EQ(r.h.flags, 1);
    bimwriter *pkg = sample::build(nullptr, 1);
    bimwopts o = {};
    r = load(sample::write(pkg, o));
    // A package is told from a model by bit 30 on top of the format number.
    EXPECT_EQ((uint32_t)r.hdr, 0x40000000u | 6102u);
    bimw_destroy(pkg);
}

TEST_F(BimLoad, BothByteOrdersAndBlockFormsRoundTrip)
{
    bimwopts base = {};
    br::File ref;
    br::parse(sample::write(w, base), ref);
    // The reference code is in the byte order of the host, taken from the independent reader.
    std::string hostcode((const char *)ref.code.data(), 4 * ref.code.size());
    for (int order : {BIMW_ORDER_LITTLE, BIMW_ORDER_BIG})
        for (int form = 0; form < 4; form++) {
            bimwopts o = {};
            o.byteorder = order;
            // Forms 0 to 3 are plain, plain masked, coded with variable codes, and coded with
            // fixed codes and masked.
            o.coded = form >= 2;
            o.fixedcodes = form == 3;
            o.masked = form == 1 || form == 3;
            Read r = load(sample::write(w, o));
            SCOPED_TRACE(std::to_string(order) + "/" + std::to_string(form));
            ASSERT_EQ(r.hdr, 6102) << r.msgs;
            EXPECT_EQ(r.h.swapped, order == BIMW_ORDER_BIG);
            // Day 20000 and 45296789 ms give 1728000000 + 45296 = 1728045296 seconds; the division
            // drops the last 789 ms.
            EXPECT_EQ(r.h.ctime, (int64_t)sample::kDay * 86400 + sample::kMs / 1000);
            EXPECT_EQ(r.h.version, (int32_t)BIM_MKVERSION(1, 2, 3));
            EXPECT_EQ(r.h.ntypes, 2);
            EXPECT_EQ(r.h.nprobtypes, 1);
            EXPECT_EQ(r.h.globbytes, 16);
            EXPECT_EQ(r.text, ref.text);
            // The runtime hands over code words in the order of the file, so they are turned round
            // in place before the comparison. Text needs no such step.
            if (r.h.swapped) {
                EXPECT_EQ(vlrevcdblk(&r.code[0], (int)r.code.size()), 0);
            }
            EXPECT_EQ(r.code, hostcode);
            EXPECT_EQ(r.close, 0) << "digest";
            EXPECT_EQ(r.msgs, "");
        }
}

TEST_F(BimLoad, DigestAndTrailer)
{
    // A wrong digest does not stop the reading: the header is accepted and only the close reports
    // it.
    Read r = load(write_with(w, 0, {}, BIMW_BREAK_DIGEST));
    EXPECT_EQ(r.hdr, 6102);
    EXPECT_NE(r.close, 0);
    r = load(write_with(w, 0, {}, BIMW_BREAK_TRAILING));
    EXPECT_EQ(r.close, 0);
    // The extra byte lies beyond the digest and does not disturb the comparison; the caller has to
    // look for it.
    EXPECT_EQ(r.extra, 1);
    /* masking changes the digest: a masked file with the flag cleared (and
     * the check word recomputed) fails */
    bimwopts m = {};
    m.masked = 1;
    std::string b = sample::write(w, m);
    uint32_t flags = 1, check;
    memcpy(&check, &b[60], 4);
    // The flags go from 9 to 1, so the sum in the check word drops by 8. Without this the header
    // would be refused and the digest never compared. Bytes 56 and 60 are header words 14 and 15.
    check -= 8;
    memcpy(&b[56], &flags, 4);
    memcpy(&b[60], &check, 4);
    r = load(b);
    EXPECT_EQ(r.hdr, 6102);
    EXPECT_NE(r.close, 0);
}

TEST_F(BimLoad, WritingThroughThePseudoDriverAppendsTheSameDigest)
{
    for (int masked = 0; masked < 2; masked++) {
        bimwopts o = {};
        o.masked = masked;
        o.byteorder = masked ? BIMW_ORDER_BIG : BIMW_ORDER_LITTLE;
        std::string file = sample::write(w, o);
        br::File f;
        br::parse(file, f);
        bimreader rd;
        bimreader_init(&rd, "tm:out.bim", 0, nullptr);
        // The milliseconds choose the row that goes into the digest, so they must be those of the
        // file being copied.
        rd.compms = f.h[4];
        int32_t seed = (int32_t)(f.h[15] - f.h[3] - f.h[4]);
        ASSERT_EQ(vlbim_extn(nullptr, &rd, BIMX_DERIVEKEY, nullptr, 0, &seed, nullptr), 0);
        // The key is derived in both rounds; the length decides whether it enters the digest, and
        // 0 leaves it out.
        rd.masklen = masked ? BIM_MASKLEN : 0;
        char name[40];
        ASSERT_GE(vlopenfile(nullptr, VLF_BINARY | VLF_WRITE, bimstreamname(&rd, name, 40)), 0);
        // Everything except the 16 bytes of the digest, which the close has to add for the stored
        // file to equal the original.
        ASSERT_EQ(vlwrite_bytes(nullptr, file.data(), (int)file.size() - 16), 0);
        EXPECT_EQ(vlclosefile(nullptr, VLF_WRITE), 0);
        EXPECT_EQ(sf::files()["out.bim"].data, file) << masked;
    }
}

} // namespace
