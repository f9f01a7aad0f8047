/*
 * Tests of the conversion streams over in-memory channels: a sink that
 * collects written bytes (and can fail), a source that delivers bytes in
 * chunks of a chosen size (one byte per call splits every character) and can
 * fail at a chosen position. glibc's iconv is the oracle for the bytes of
 * each encoding.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "nls_internal.h"

namespace {

// Runs conversion streams from both ends: a writer turns UTF-8 into encoded bytes that land in a
// Sink, a reader turns the bytes of a Source into UTF-8. The Sink or Source is bound to the stream
// as its handle at opening, while the context is handed over again at each read, write and close
// and must reach the channel function unchanged. Tests compare the bytes, the return codes, the
// state and the offset, which counts the stream's input bytes: UTF-8 when writing, encoded bytes
// when reading. Each stream must be closed before its test ends, because the fixture compares the
// library's use count.
int g_ctx; /* the context every channel call must receive */

struct Sink {
    std::string bytes;
    std::vector<int> chunks;
    int fail = 0; /* 1: every write fails */
};

// Returns 1 for success and 0 for failure. A failing write records nothing, so bytes and chunks
// show only what the channel accepted. The check on count also makes a test fail if the library
// calls the channel with nothing to write.
int sink_write(void *ctx, void *handle, void *bytes, int count)
{
    EXPECT_EQ(ctx, &g_ctx);
    Sink *k = static_cast<Sink *>(handle);
    EXPECT_GT(count, 0);
    if (k->fail)
        return 0;
    k->bytes.append(static_cast<char *>(bytes), count);
    k->chunks.push_back(count);
    return 1;
}

struct Source {
    std::string bytes;
    size_t pos = 0;
    int chunk = 0;           /* most bytes per call; 0: as many as asked */
    long failat = -1;        /* at this position the channel fails */
    int failcode = -1;
    int calls = 0;
};

// Returns the number of bytes delivered, 0 once the bytes are used up, or failcode when pos has
// reached failat. The failure test comes before the end test, so a failat equal to the text's
// length gives an error where a 0 would otherwise come.
int source_read(void *ctx, void *handle, void *buf, int room)
{
    EXPECT_EQ(ctx, &g_ctx);
    Source *src = static_cast<Source *>(handle);
    src->calls++;
    EXPECT_GT(room, 0);
    if (src->failat >= 0 && src->pos >= (size_t)src->failat)
        return src->failcode;
    size_t n = src->bytes.size() - src->pos;
    if (src->chunk > 0 && n > (size_t)src->chunk)
        n = src->chunk;
    if (n > (size_t)room)
        n = room;
    // Shortens the delivery so that the bytes before failat still arrive and the failure comes
    // with the next call: with 10 bytes left at pos 0 and failat 4, n drops from 10 to 4.
    if (src->failat >= 0 && src->pos + n > (size_t)src->failat)
        n = src->failat - src->pos;
    memcpy(buf, src->bytes.data() + src->pos, n);
    src->pos += n;
    return (int)n;
}

// Converts the whole text in one call. Encoding names with a fixed byte order, such as UTF-16LE,
// make iconv write no mark, so callers open their stream with TNLS_CONV_NOBOM or put the mark in
// front of the expected bytes themselves.
std::string iconv_bytes(const char *to, const char *from, const std::string &in)
{
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, (iconv_t)-1) << to << " from " << from;
    // Four output bytes per input byte cover the widest growth used here, ASCII to UTF-32. iconv
    // lowers ol by what it writes, so the final resize cuts off exactly the unused end.
    std::string out(in.size() * 4 + 16, '\0');
    char *ip = const_cast<char *>(in.data()), *op = &out[0];
    size_t il = in.size(), ol = out.size();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    EXPECT_NE(r, (size_t)-1) << to;
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

// Puts a space after each byte, the last one too, which is why the expected strings end in a
// space. The loop variable is unsigned so that bytes from 80 up print as two digits; b then holds
// two digits, the space and the terminator.
std::string hex(const std::string &s)
{
    std::string h;
    char b[4];
    for (unsigned char c : s) {
        snprintf(b, sizeof b, "%02X ", c);
        h += b;
    }
    return h;
}

/* Every read until the end or an error; *last gets the final result. */
std::string read_all(nlsconv *s, int room, int *last = nullptr)
{
    std::string text;
    std::vector<char> buf(room);
    int r;
    while ((r = TNLSconvread(&g_ctx, s, buf.data(), room)) > 0)
        text.append(buf.data(), r);
    if (last)
        *last = r;
    return text;
}

// Makes a single read. An end and an error both give an empty string, so a caller that has to tell
// them apart must look at *result.
std::string read_once(nlsconv *s, int room, int *result)
{
    std::vector<char> buf(room);
    *result = TNLSconvread(&g_ctx, s, buf.data(), room);
    return std::string(buf.data(), *result > 0 ? *result : 0);
}

/* A text with one-, two-, three- and four-byte characters. */
const std::string kMixed = "Aé€\xF0\x9F\x98\x80z\xE4\xB8\xAD";
/* Texts for multi-byte code pages. */
const std::string kJapanese = "id=\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xEF\xBD\xB6\xE3\x83\x86\xE3\x82\xAD";
// The emoji lies outside the basic plane and takes four bytes in GB18030, next to the two-byte
// Chinese characters and the one-byte letters.
const std::string kChinese = "x\xE4\xB8\xAD\xE6\x96\x87\xE2\x82\xAC\xF0\x9F\x98\x80y";
/* Characters that ISO8859-15 and CP1252 both hold. */
const std::string kLatin = "caf\xC3\xA9 \xE2\x82\xAC 5 \xC5\x93uvre";

class ConvStream : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(TNLSinit(), 0);
        // Taken after TNLSinit, so it includes the fixture's own use. Comparing with this value
        // instead of a fixed 1 keeps the check right if the count did not start at 0.
        uses = nls_state.usecount;
    }
    void TearDown() override
    {
        // Must come before TNLSfinish, while the fixture's use is still counted. A larger count
        // means that a stream was left open or that its close did not return its use.
        EXPECT_EQ(nls_state.usecount, uses) << "a stream kept its use";
        TNLSfinish();
    }
    nlsconv *writer(int enc, int flags, Sink *k)
    {
        return TNLSopenconv(enc, flags | TNLS_CONV_WRITE, sink_write, k);
    }
    // Without TNLS_CONV_WRITE in the flags the stream is opened for reading.
    nlsconv *reader(int enc, int flags, Source *src)
    {
        return TNLSopenconv(enc, flags, source_read, src);
    }
    int uses = 0;
};

/* ---- Opening and queries --------------------------------------------- */

TEST_F(ConvStream, OpenRejectsBadArgumentsAndKeepsUsesBalanced)
{
    Sink k;
    EXPECT_EQ(TNLSopenconv(999, TNLS_CONV_WRITE, sink_write, &k), nullptr);
    EXPECT_EQ(TNLSopenconv(-6, 0, sink_write, &k), nullptr);
    EXPECT_EQ(TNLSopenconv(0, 0, nullptr, &k), nullptr);
    // The three refused openings must leave no use behind; otherwise the library could not stop
    // with its last real user.
    EXPECT_EQ(nls_state.usecount, uses);

    nlsconv *s = writer(TNLS_ENC_UTF16, 0, &k);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(nls_state.usecount, uses + 1);
    int state = -1;
    EXPECT_EQ(TNLSgetenc(s, &state), TNLS_ENC_UTF16LE); /* special id resolved */
    EXPECT_EQ(state, 0);
    EXPECT_EQ(TNLSgetfd(s), &k);
    EXPECT_EQ(TNLSsetenc(s, 77), -1);
    // The refused id above must not harm the stream: a valid change still works, and a special id
    // is resolved here just as it is at opening.
    EXPECT_EQ(TNLSsetenc(s, TNLS_ENC_UTF32), 0);
    EXPECT_EQ(TNLSgetenc(s, nullptr), TNLS_ENC_UTF32LE);
    EXPECT_EQ(TNLScloseconv(&g_ctx, s), 0);
    EXPECT_EQ(k.bytes, "") << "closed without a write: not even a mark";
}

TEST_F(ConvStream, StreamKeepsLibraryStartedAfterCallerFinishes)
{
    // If this was the only use, the library is now stopped and the opening below has to start it
    // again on its own.
    TNLSfinish(); /* the fixture's use */
    Source src;
    src.bytes = "x";
    nlsconv *s = reader(TNLS_ENC_UTF8, 0, &src);
    ASSERT_NE(s, nullptr);
    EXPECT_GT(nls_state.usecount, 0);
    EXPECT_EQ(read_all(s, 16), "x");
    EXPECT_EQ(TNLScloseconv(&g_ctx, s), 0);
    // One less than the fixture noted: the close returned the stream's use, and the fixture's use
    // was given up above.
    EXPECT_EQ(nls_state.usecount, uses - 1);
    // Takes the fixture's use again, since TearDown compares the count with uses and then finishes
    // once.
    ASSERT_EQ(TNLSinit(), 0);
}

/* ---- Writing ---------------------------------------------------------- */

TEST_F(ConvStream, WriteMarks)
{
    // The state after the writes is 2 in the rows where a mark went out and 1 where none did.
    // NOBOM wins when both flags are set, and UTF8BOM has no effect on LATIN1 or RAW. Two separate
    // writes show that the mark comes once, in front of the first.
    struct Case {
        int enc, flags, state;
        const char *expect;
    } cases[] = {
        {TNLS_ENC_UTF16LE, 0, 2, "FF FE 41 00 42 00 "},
        {TNLS_ENC_UTF16BE, 0, 2, "FE FF 00 41 00 42 "},
        {TNLS_ENC_UTF32LE, 0, 2, "FF FE 00 00 41 00 00 00 42 00 00 00 "},
        {TNLS_ENC_UTF32BE, 0, 2, "00 00 FE FF 00 00 00 41 00 00 00 42 "},
        {TNLS_ENC_UTF8, 0, 1, "41 42 "},
        {TNLS_ENC_UTF8, TNLS_CONV_UTF8BOM, 2, "EF BB BF 41 42 "},
        {TNLS_ENC_UTF16LE, TNLS_CONV_NOBOM, 1, "41 00 42 00 "},
        {TNLS_ENC_UTF8, TNLS_CONV_NOBOM | TNLS_CONV_UTF8BOM, 1, "41 42 "},
        {TNLS_ENC_LATIN1, TNLS_CONV_UTF8BOM, 1, "41 42 "},
        {TNLS_ENC_RAW, TNLS_CONV_UTF8BOM, 1, "41 42 "},
    };
    for (const Case &c : cases) {
        Sink k;
        nlsconv *s = writer(c.enc, c.flags, &k);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "A", 1), 1);
        EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "B", 1), 1);
        int state;
        TNLSgetenc(s, &state);
        EXPECT_EQ(state, c.state) << c.enc << "/" << c.flags;
        EXPECT_EQ(TNLScloseconv(&g_ctx, s), 0);
        EXPECT_EQ(hex(k.bytes), c.expect) << c.enc << "/" << c.flags;
    }
}

TEST_F(ConvStream, FirstWriteOfLengthZeroWritesTheMark)
{
    Sink k;
    nlsconv *s = writer(TNLS_ENC_UTF16BE, 0, &k);
    // A null text is accepted together with length 0. The call still counts as the first write, so
    // the mark goes out, and the empty write after it adds nothing.
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, nullptr, 0), 1);
    EXPECT_EQ(hex(k.bytes), "FE FF ");
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "", 0), 1);
    EXPECT_EQ(TNLScloseconv(&g_ctx, s), 0);
    EXPECT_EQ(hex(k.bytes), "FE FF ");
}

/* Every encoding, the text cut into pieces of every size from 1 byte, gives
 * what iconv gives for the whole text; pieces end inside characters. */
TEST_F(ConvStream, WriteInPiecesMatchesIconv)
{
    struct Case {
        int enc;
        const char *name;
        const std::string *text;
    } cases[] = {
        {TNLS_ENC_UTF8, "UTF-8", &kMixed},         {TNLS_ENC_UTF16LE, "UTF-16LE", &kMixed},
        {TNLS_ENC_UTF16BE, "UTF-16BE", &kMixed},   {TNLS_ENC_UTF32LE, "UTF-32LE", &kMixed},
        {TNLS_ENC_UTF32BE, "UTF-32BE", &kMixed},   {TNLS_ENC_LATIN9, "ISO-8859-15", &kLatin},
        {TNLS_ENC_CP1252, "CP1252", &kLatin},
        {TNLSgetencid("CP932"), "CP932", &kJapanese},
        {TNLSgetencid("GB18030"), "GB18030", &kChinese},
    };
    for (const Case &c : cases) {
        // Stops here if the library gave no id for a code page name, before a stream is opened
        // with a negative id.
        ASSERT_GE(c.enc, 0) << c.name;
        std::string expect = iconv_bytes(c.name, "UTF-8", *c.text);
        // Piece 1 cuts every multi-byte character at each of its bytes; the largest piece is the
        // whole text in one write.
        for (size_t piece = 1; piece <= c.text->size(); piece++) {
            Sink k;
            // Strict mode makes this harder: a character cut off at the end of a piece must be
            // held back and not reported as an error.
            nlsconv *s = writer(c.enc, TNLS_CONV_NOBOM | TNLS_CONV_STRICT, &k);
            for (size_t at = 0; at < c.text->size(); at += piece) {
                size_t n = std::min(piece, c.text->size() - at);
                ASSERT_EQ(TNLSconvwrite(&g_ctx, s, c.text->data() + at, (int)n), 1)
                    << c.name << " piece " << piece << " at " << at;
            }
            // The offset counts UTF-8 bytes taken in, not bytes written. After the last piece
            // nothing is pending, so it equals the length of the text whatever the encoding.
            EXPECT_EQ(TNLSgetoffset(s), c.text->size());
            EXPECT_EQ(TNLScloseconv(&g_ctx, s), 0);
            EXPECT_EQ(hex(k.bytes), hex(expect)) << c.name << " piece " << piece;
        }
    }
}

TEST_F(ConvStream, LongWriteGoesOutInChunksOfAtMost2048Bytes)
{
    // The 1500 characters mix one, two and four UTF-8 bytes, so cuts in the input fall at changing
    // places. In UTF-32 they take 6000 bytes, and with the 4-byte mark 6004, which needs at least
    // three writes of 2048 bytes.
    std::string text;
    for (int i = 0; i < 1500; i++)
        text += (i % 7 == 0) ? "\xF0\x9F\x98\x80" : (i % 3 ? "\xC3\xA9" : "q");
    Sink k;
    nlsconv *s = writer(TNLS_ENC_UTF32BE, 0, &k);
    ASSERT_EQ(TNLSconvwrite(&g_ctx, s, text.data(), (int)text.size()), 1);
    EXPECT_EQ(TNLScloseconv(&g_ctx, s), 0);
    EXPECT_EQ(k.bytes, std::string("\0\0\xFE\xFF", 4) + iconv_bytes("UTF-32BE", "UTF-8", text));
    ASSERT_GT(k.chunks.size(), 2u);
    for (int n : k.chunks)
        EXPECT_LE(n, 2048);
}

TEST_F(ConvStream, SplitCharacterIsWrittenOnceWhenComplete)
{
    // Pending bytes are left out of the offset: after E2 82 it is still 0, and AC completes the
    // euro sign and moves it to 3 at once.
    Sink k;
    nlsconv *s = writer(TNLS_ENC_UTF16LE, TNLS_CONV_NOBOM, &k);
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "\xE2\x82", 2), 1);
    EXPECT_EQ(k.bytes, "") << "nothing before the character is complete";
    EXPECT_EQ(TNLSgetoffset(s), 0u);
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "\xAC", 1), 1);
    EXPECT_EQ(hex(k.bytes), "AC 20 ");
    EXPECT_EQ(TNLSgetoffset(s), 3u);
    /* A pending lead followed by a byte that cannot continue it: the lead is
     * replaced, the byte kept. */
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "\xE0", 1), 1);
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "AB", 2), 1);
    EXPECT_EQ(hex(k.bytes), "AC 20 3F 00 41 00 42 00 ");
    EXPECT_EQ(TNLScloseconv(&g_ctx, s), 0);
}

/* The pending lead is invalid and the bytes that completed it start another
 * incomplete character: the rest of the text must still be converted. */
TEST_F(ConvStream, InvalidPendingLeadDoesNotDropTheText)
{
    // F0 announces four bytes. The F0 written first is pending when the text arrives, and "A"
    // cannot continue it, so it becomes "?" and the "A" stays. The same happens for each following
    // pair. Of the 3002 bytes written, the last two wait for more input, so the offset is 3000,
    // and the close turns them into the final "?A".
    std::string text = "A";
    std::string expect = "?A";
    for (int i = 0; i < 1500; i++) {
        text += "\xF0" "A";
        expect += "?A";
    }
    Sink k;
    nlsconv *s = writer(TNLS_ENC_LATIN1, TNLS_CONV_NOBOM, &k);
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "\xF0", 1), 1);
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, text.data(), (int)text.size()), 1);
    EXPECT_EQ(TNLSgetoffset(s), text.size() - 1) << "the last F0 A is pending";
    EXPECT_EQ(TNLScloseconv(&g_ctx, s), 0);
    EXPECT_EQ(k.bytes, expect);

    Sink k2;
    s = writer(TNLS_ENC_UTF16BE, TNLS_CONV_NOBOM, &k2);
    // Three bytes are pending here. X completes the group of four, but E1 cannot follow F0, nor E1
    // follow E1, nor X or Y follow E1 as needed. Each lead is replaced on its own, and X, Y and Z
    // must all survive.
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "\xF0\xE1\xE1", 3), 1);
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "XYZ", 3), 1);
    EXPECT_EQ(TNLScloseconv(&g_ctx, s), 0);
    EXPECT_EQ(hex(k2.bytes), "00 3F 00 3F 00 3F 00 58 00 59 00 5A ");
}

TEST_F(ConvStream, PendingBytesAtFlushOrCloseBecomeOneReplacement)
{
    for (int strict = 0; strict <= 1; strict++) {
        Sink k;
        // The loop variable goes straight into the flags, so this relies on TNLS_CONV_STRICT
        // having the value 1.
        nlsconv *s = writer(TNLS_ENC_UTF16LE, TNLS_CONV_NOBOM | strict, &k);
        EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "a\xE2\x82", 3), 1);
        // An empty write acts as a flush. In lenient mode the two pending bytes become one "?" and
        // the offset goes from 1 to 3. In strict mode the flush fails, the offset stays at 1, and
        // the close reports the failure again with 1.
        EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "", 0), strict ? -1 : 1);
        EXPECT_EQ(hex(k.bytes), strict ? "61 00 " : "61 00 3F 00 ");
        EXPECT_EQ(TNLSgetoffset(s), strict ? 1u : 3u);
        EXPECT_EQ(TNLScloseconv(&g_ctx, s), strict ? 1 : 0);

        Sink k2;
        s = writer(TNLS_ENC_UTF8, strict, &k2);
        EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "\xF0\x9F\x98", 3), 1);
        EXPECT_EQ(TNLScloseconv(&g_ctx, s), strict ? 1 : 0);
        // For UTF-8 output the replacement is C2 B7, the middle dot, and not the "?" used for the
        // other encodings here.
        EXPECT_EQ(hex(k2.bytes), strict ? "" : "C2 B7 ");
    }
}

TEST_F(ConvStream, StrictWriteStopsAtTheBadCharacter)
{
    // The offset is the position of the first character that cannot be converted. The euro sign is
    // valid UTF-8 but not in LATIN1, so it counts as one bad character and gives one "?". ED A0 80
    // encodes a surrogate, which UTF-8 forbids, and its three bytes are replaced one by one. The
    // literal is split after AC because the "c" would otherwise be read as part of the hex escape.
    struct Case {
        int enc;
        std::string text;
        unsigned offset;
        const char *written, *lenient;
    } cases[] = {
        {TNLS_ENC_UTF8, "0123456789\xFFmore", 10, "30 31 32 33 34 35 36 37 38 39 ",
         "30 31 32 33 34 35 36 37 38 39 C2 B7 6D 6F 72 65 "},
        {TNLS_ENC_LATIN1, "ab\xE2\x82\xAC" "c", 2, "61 62 ", "61 62 3F 63 "},
        {TNLS_ENC_ASCII, "\xC3\xA9", 0, "", "3F "},
        {TNLS_ENC_UTF16BE, "x\xED\xA0\x80", 1, "00 78 ", "00 78 00 3F 00 3F 00 3F "},
    };
    for (const Case &c : cases) {
        Sink k;
        nlsconv *s = writer(c.enc, TNLS_CONV_STRICT | TNLS_CONV_NOBOM, &k);
        EXPECT_EQ(TNLSconvwrite(&g_ctx, s, c.text.data(), (int)c.text.size()), -1) << c.enc;
        EXPECT_EQ(TNLSgetoffset(s), c.offset) << c.enc;
        // What stood before the bad character has already reached the channel when the write
        // returns -1.
        EXPECT_EQ(hex(k.bytes), c.written) << c.enc;
        TNLScloseconv(&g_ctx, s);

        Sink k2;
        s = writer(c.enc, TNLS_CONV_NOBOM, &k2);
        EXPECT_EQ(TNLSconvwrite(&g_ctx, s, c.text.data(), (int)c.text.size()), 1) << c.enc;
        EXPECT_EQ(TNLScloseconv(&g_ctx, s), 0);
        EXPECT_EQ(hex(k2.bytes), c.lenient) << c.enc;
    }
}

TEST_F(ConvStream, WriteChannelFailure)
{
    Sink k;
    k.fail = 1;
    nlsconv *s = writer(TNLS_ENC_UTF16LE, 0, &k);
    // A failing channel gives 0, which keeps it apart from the -1 for text that cannot be
    // converted.
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "abc", 3), 0);
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "\xC3", 1), 1) << "kept pending, nothing to write";
    EXPECT_EQ(TNLScloseconv(&g_ctx, s), 1) << "the final flush fails";

    nlsconv *r = writer(TNLS_ENC_RAW, 0, &k);
    EXPECT_EQ(TNLSconvwrite(&g_ctx, r, "abc", 3), 0);
    // Nothing was accepted, so the offset does not move. A RAW stream holds no pending bytes
    // either, so its close has nothing to flush and succeeds although the sink still fails.
    EXPECT_EQ(TNLSgetoffset(r), 0u);
    EXPECT_EQ(TNLScloseconv(&g_ctx, r), 0);
}

TEST_F(ConvStream, RawWritePassesBytesUnchanged)
{
    Sink k;
    nlsconv *s = writer(TNLS_ENC_RAW, TNLS_CONV_STRICT, &k);
    // Six bytes that are not valid UTF-8. Strict mode has no say here, because RAW converts
    // nothing.
    std::string bad = "\xFF\xFE\xC3(\xE0\x80";
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, bad.data(), (int)bad.size()), 1);
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "", 0), 1) << "no channel call for nothing";
    EXPECT_EQ(k.chunks.size(), 1u);
    EXPECT_EQ(TNLSgetoffset(s), bad.size());
    EXPECT_EQ(TNLScloseconv(&g_ctx, s), 0);
    EXPECT_EQ(k.bytes, bad);
}

TEST_F(ConvStream, WriteEncodingChangesMidStream)
{
    Sink k;
    // Traced through the changes: é gives E9 in LATIN1 and E9 00 in UTF-16LE; the euro sign, begun
    // under UTF-16LE and completed under CP1252, gives 80; then C3 waits until RAW is set and goes
    // out ahead of A9 and "!".
    nlsconv *s = writer(TNLS_ENC_LATIN1, 0, &k);
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "\xC3\xA9", 2), 1);
    EXPECT_EQ(TNLSsetenc(s, TNLS_ENC_UTF16LE), 0);
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "\xC3\xA9", 2), 1);
    /* A split character survives a change: the pending bytes are UTF-8. */
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "\xE2\x82", 2), 1);
    EXPECT_EQ(TNLSsetenc(s, TNLS_ENC_CP1252), 0);
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "\xAC", 1), 1);
    /* Into RAW with a pending lead: the bytes go out in their order. */
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "\xC3", 1), 1);
    EXPECT_EQ(TNLSsetenc(s, TNLS_ENC_RAW), 0);
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "\xA9!", 2), 1);
    EXPECT_EQ(TNLScloseconv(&g_ctx, s), 0);
    EXPECT_EQ(hex(k.bytes), "E9 E9 00 80 C3 A9 21 ") << "no mark after the first write";

    Sink k2;
    s = writer(TNLS_ENC_UTF16LE, 0, &k2);
    // The encoding at the first write decides about the mark. That write is RAW here, so going
    // back to UTF-16LE later must not put FF FE in the middle of the output.
    EXPECT_EQ(TNLSsetenc(s, TNLS_ENC_RAW), 0);
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "a", 1), 1);
    EXPECT_EQ(TNLSsetenc(s, TNLS_ENC_UTF16LE), 0);
    EXPECT_EQ(TNLSconvwrite(&g_ctx, s, "b", 1), 1);
    EXPECT_EQ(TNLScloseconv(&g_ctx, s), 0);
    EXPECT_EQ(hex(k2.bytes), "61 62 00 ") << "a mark only at the start";
}

/* ---- Reading ---------------------------------------------------------- */

TEST_F(ConvStream, ReadMarks)
{
    // encafter holds plain ids, such as 0 for UTF-8 and 1 for UTF-16LE. A skipped mark counts in
    // the offset: FF FE and two UTF-16 characters give 6. FF FE 00 00 also begins like a UTF-16LE
    // mark, so the longer one must win. FE FF followed by two zero bytes is not taken as a mark,
    // and the stream stays in UTF-8. LATIN1 and RAW streams keep even a genuine mark as data.
    struct Case {
        int enc, flags, chunk;
        std::string bytes, text;
        int encafter, state;
        unsigned offset;
    } cases[] = {
        {TNLS_ENC_UTF8, 0, 0, std::string("\xFF\xFE" "A\0B\0", 6), "AB", 1, 2, 6},
        {TNLS_ENC_UTF16LE, 0, 0, "\xEF\xBB\xBF" "A", "A", 0, 2, 4},
        {TNLS_ENC_UTF32BE, 0, 0, std::string("\xFE\xFF\0A", 4), "A", 2, 2, 4},
        {TNLS_ENC_UTF8, 0, 0, std::string("\xFF\xFE\0\0A\0\0\0", 8), "A", 3, 2, 8},
        {TNLS_ENC_UTF16BE, 0, 0, std::string("\0\0\xFE\xFF\0\0\0A", 8), "A", 4, 2, 8},
        /* the first channel read holds only the mark: still not the end */
        {TNLS_ENC_UTF8, 0, 4, std::string("\0\0\xFE\xFF\0\0\0A", 8), "A", 4, 2, 8},
        {TNLS_ENC_LATIN1, 0, 0, "\xEF\xBB\xBF" "A", "\xC3\xAF\xC2\xBB\xC2\xBF" "A", 7, 1, 4},
        {TNLS_ENC_UTF16LE, 0, 0, "\xFF\xFE", "\xEF\xBB\xBF", 1, 1, 2},
        {TNLS_ENC_UTF8, 0, 0, std::string("\xFE\xFF\0\0", 4), std::string("\xC2\xB7\xC2\xB7\0\0", 6), 0, 1, 4},
        {TNLS_ENC_UTF8, TNLS_CONV_NOBOM, 0, "\xEF\xBB\xBF" "A", "\xEF\xBB\xBF" "A", 0, 1, 4},
        /* reads of fewer than 4 bytes are not looked at */
        {TNLS_ENC_UTF8, 0, 1, "\xEF\xBB\xBF" "A", "\xEF\xBB\xBF" "A", 0, 1, 4},
        {TNLS_ENC_RAW, 0, 0, "\xFF\xFE" "A", "\xFF\xFE" "A", 5, 1, 3},
    };
    for (const Case &c : cases) {
        Source src;
        src.bytes = c.bytes;
        src.chunk = c.chunk;
        nlsconv *s = reader(c.enc, c.flags, &src);
        ASSERT_NE(s, nullptr);
        int r, last, state;
        // The first read is made apart from the rest so that the state is seen right after the
        // decision about the mark.
        std::string text = read_once(s, 64, &r);
        TNLSgetenc(s, &state);
        EXPECT_EQ(state, c.state) << hex(c.bytes);
        text += read_all(s, 64, &last);
        EXPECT_EQ(hex(text), hex(c.text)) << hex(c.bytes);
        EXPECT_EQ(last, 0);
        EXPECT_EQ(TNLSgetenc(s, nullptr), c.encafter) << hex(c.bytes);
        EXPECT_EQ(TNLSgetoffset(s), c.offset) << hex(c.bytes);
        TNLScloseconv(&g_ctx, s);
    }
}

TEST_F(ConvStream, MarkStateBeforeTheEnd)
{
    Source src;
    // In the big-endian order given at opening, 41 00 would be U+4100. Getting "A" proves that the
    // mark changed the encoding.
    src.bytes = std::string("\xFF\xFE" "A\0", 4);
    nlsconv *s = reader(TNLS_ENC_UTF16BE, 0, &src);
    int state = -1, r;
    TNLSgetenc(s, &state);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(read_once(s, 16, &r), "A");
    TNLSgetenc(s, &state);
    EXPECT_EQ(state, 2);
    TNLScloseconv(&g_ctx, s);
}

/* Bytes made by iconv read back to the original through every chunk size of
 * the channel and several caller rooms, with characters across the 2048-byte
 * boundary of the stream's buffer. */
TEST_F(ConvStream, ReadInPiecesMatchesIconv)
{
    // In UTF-8 the euro sign takes bytes 2047 to 2049, so a buffer filled with the first 2048
    // bytes ends after the first byte of the sign.
    std::string longtext = std::string(2047, 'a') + "\xE2\x82\xAC" + std::string(1021, 'b') +
                           "\xF0\x9F\x98\x80" + kMixed;
    /* in UTF-16 the surrogate pair straddles the first 2048 bytes */
    std::string longtext16 = std::string(1023, 'a') + "\xF0\x9F\x98\x80" + std::string(1500, 'c');
    struct Case {
        int enc;
        const char *name;
        const std::string *text;
    } cases[] = {
        {TNLS_ENC_UTF8, "UTF-8", &longtext},       {TNLS_ENC_UTF16LE, "UTF-16LE", &longtext},
        {TNLS_ENC_UTF16BE, "UTF-16BE", &longtext}, {TNLS_ENC_UTF32LE, "UTF-32LE", &longtext},
        {TNLS_ENC_UTF32BE, "UTF-32BE", &longtext}, {TNLS_ENC_LATIN9, "ISO-8859-15", &kLatin},
        {TNLS_ENC_CP1252, "CP1252", &kLatin},      {TNLS_ENC_UTF16LE, "UTF-16LE", &kMixed},
        {TNLS_ENC_UTF16LE, "UTF-16LE", &longtext16}, {TNLS_ENC_UTF16BE, "UTF-16BE", &longtext16},
        {TNLSgetencid("CP932"), "CP932", &kJapanese},
        {TNLSgetencid("GB18030"), "GB18030", &kChinese},
    };
    for (const Case &c : cases) {
        ASSERT_GE(c.enc, 0) << c.name;
        std::string bytes = iconv_bytes(c.name, "UTF-8", *c.text);
        for (int chunk : {1, 3, 7, 2048, 0}) {
            // Four is the smallest room that holds any UTF-8 character; with less, a four-byte one
            // could not be delivered. Five often leaves a rest too small for the next character,
            // which must then wait for the next read.
            for (int room : {4, 5, 4096}) {
                Source src;
                src.bytes = bytes;
                src.chunk = chunk;
                // Strict mode would turn a character cut by a chunk into an error if the stream
                // did not wait for its remaining bytes. NOBOM keeps the first bytes from being
                // examined as a mark.
                nlsconv *s = reader(c.enc, TNLS_CONV_STRICT | TNLS_CONV_NOBOM, &src);
                int last;
                std::string got = read_all(s, room, &last);
                EXPECT_EQ(last, 0) << c.name << " chunk " << chunk << " room " << room;
                // A plain comparison, so a mismatch names the case without printing thousands of
                // characters.
                EXPECT_TRUE(got == *c.text) << c.name << " chunk " << chunk << " room " << room;
                EXPECT_EQ(TNLSgetoffset(s), bytes.size());
                TNLScloseconv(&g_ctx, s);
            }
        }
    }
}

TEST_F(ConvStream, IncompleteCharacterAtTheEnd)
{
    Source src;
    // The two bytes left over at the end become a single C2 B7, and the offset of 3 counts them as
    // consumed.
    src.bytes = "A\xE2\x82";
    src.chunk = 1;
    nlsconv *s = reader(TNLS_ENC_UTF8, 0, &src);
    int last;
    EXPECT_EQ(hex(read_all(s, 16, &last)), "41 C2 B7 ");
    EXPECT_EQ(last, 0);
    EXPECT_EQ(TNLSgetoffset(s), 3u);
    TNLScloseconv(&g_ctx, s);

    Source src2;
    // The good character is delivered first and the error comes with the next read. The offset
    // stays at 2, where the surrogate begins.
    src2.bytes = std::string("A\0\x3D\xD8", 4); /* A, then a lone high surrogate */
    s = reader(TNLS_ENC_UTF16LE, TNLS_CONV_STRICT | TNLS_CONV_NOBOM, &src2);
    int r;
    EXPECT_EQ(read_once(s, 16, &r), "A");
    EXPECT_EQ(read_once(s, 16, &r), "");
    EXPECT_EQ(r, -1);
    EXPECT_EQ(TNLSgetoffset(s), 2u);
    TNLScloseconv(&g_ctx, s);
}

TEST_F(ConvStream, StrictReadErrors)
{
    // The offset is that of the bad character, counting a skipped mark: 3 after EF BB BF, 2 after
    // FF FE. C0 80 is an overlong form, 81 has no character in CP1252, and 00 DC is a low
    // surrogate without its partner in UTF-16LE.
    struct Case {
        int enc, flags;
        std::string bytes;
        std::vector<std::string> texts; /* delivered before the error */
        unsigned offset;
    } cases[] = {
        {TNLS_ENC_UTF8, TNLS_CONV_STRICT, "abc\xFF" "def", {"abc"}, 3},
        {TNLS_ENC_UTF8, TNLS_CONV_STRICT, "\xC0\x80xyz", {}, 0},
        {TNLS_ENC_CP1252, TNLS_CONV_STRICT, "ok\x81", {"ok"}, 2},
        /* a skipped mark followed at once by a bad character: -1 at once,
         * never 0, which would read as the end of the text */
        {TNLS_ENC_UTF8, TNLS_CONV_STRICT, "\xEF\xBB\xBF\xFF" "abc", {}, 3},
        {TNLS_ENC_UTF8, TNLS_CONV_STRICT, std::string("\xFF\xFE\0\xDC" "A\0", 6), {}, 2},
    };
    for (const Case &c : cases) {
        Source src;
        src.bytes = c.bytes;
        nlsconv *s = reader(c.enc, c.flags, &src);
        int r;
        for (const std::string &t : c.texts)
            EXPECT_EQ(read_once(s, 64, &r), t) << hex(c.bytes);
        read_once(s, 64, &r);
        EXPECT_EQ(r, -1) << hex(c.bytes);
        // A second read must not step over the bad bytes and go on, or a caller that missed the
        // first error would lose text unnoticed.
        read_once(s, 64, &r);
        EXPECT_EQ(r, -1) << "the error is final";
        EXPECT_EQ(TNLSgetoffset(s), c.offset) << hex(c.bytes);
        int state;
        TNLSgetenc(s, &state);
        EXPECT_EQ(state, 5);
        TNLScloseconv(&g_ctx, s);
    }
}

TEST_F(ConvStream, ChannelErrorAfterTheText)
{
    Source src;
    src.bytes = "hello\xC3";
    // The source hands over six bytes and fails on its next call. The lone C3 can get no more
    // bytes and is replaced before the error is reported. The source's own code is -1, but the
    // stream reports -2, so the caller can tell it from a conversion error.
    src.failat = 6;
    nlsconv *s = reader(TNLS_ENC_UTF8, 0, &src);
    int last;
    EXPECT_EQ(hex(read_all(s, 64, &last)), hex("hello\xC2\xB7"));
    EXPECT_EQ(last, -2);
    int r;
    read_once(s, 64, &r);
    EXPECT_EQ(r, -2) << "the channel error is final";
    int calls = src.calls;
    read_once(s, 64, &r);
    EXPECT_EQ(src.calls, calls) << "no more channel calls";
    TNLScloseconv(&g_ctx, s);

    /* the text left in the buffer comes out first, in small reads too */
    Source src2;
    // With a room of 4 the text comes out as 4, 4 and 2 characters, and only then the error, even
    // if the stream has met the failure earlier.
    src2.bytes = "0123456789";
    src2.failat = 10;
    s = reader(TNLS_ENC_LATIN1, 0, &src2);
    EXPECT_EQ(read_all(s, 4, &last), "0123456789");
    EXPECT_EQ(last, -2);
    TNLScloseconv(&g_ctx, s);
}

TEST_F(ConvStream, RawReadGivesTheChannelResult)
{
    Source src;
    // The mark, the FF and the zero byte come through unchanged. The first failure passes on the
    // channel's own -7; later reads give the stream's fixed -2.
    src.bytes = std::string("\xEF\xBB\xBF\xFF\0z", 6);
    src.failat = 6;
    src.failcode = -7;
    nlsconv *s = reader(TNLS_ENC_RAW, TNLS_CONV_STRICT, &src);
    int r;
    EXPECT_EQ(read_once(s, 64, &r), src.bytes);
    EXPECT_EQ(read_once(s, 64, &r), "");
    EXPECT_EQ(r, -7);
    read_once(s, 64, &r);
    EXPECT_EQ(r, -2);
    EXPECT_EQ(TNLSgetoffset(s), 6u);
    TNLScloseconv(&g_ctx, s);
}

TEST_F(ConvStream, RoomTooSmallForTheNextCharacterIsNotTheEnd)
{
    Source src;
    // The emoji needs four bytes. A room of 3 first gives "ab" with one byte unused, then nothing
    // fits and the read gives -1 without consuming anything. The caller has to ask for the state
    // to tell this from a conversion error, and can go on with a larger room.
    src.bytes = "ab\xF0\x9F\x98\x80" "c";
    nlsconv *s = reader(TNLS_ENC_UTF8, 0, &src);
    int r;
    EXPECT_EQ(read_once(s, 3, &r), "ab");
    EXPECT_EQ(read_once(s, 3, &r), "");
    EXPECT_EQ(r, -1) << "0 would read as the end of the text";
    int state;
    TNLSgetenc(s, &state);
    EXPECT_NE(state, 5) << "not a conversion error: the stream goes on";
    EXPECT_EQ(TNLSgetoffset(s), 2u);
    int last;
    EXPECT_EQ(read_all(s, 4, &last), "\xF0\x9F\x98\x80" "c");
    EXPECT_EQ(last, 0);
    TNLScloseconv(&g_ctx, s);
}

/* ---- Giving text back -------------------------------------------------- */

TEST_F(ConvStream, GiveBack)
{
    const std::string text = "h\xC3\xA9llo w\xE2\x82\xACrld"; /* 14 bytes */
    // count is how many of the delivered UTF-8 bytes the caller used; the rest goes back. é takes
    // bytes 1 and 2 and the euro sign 8 to 10, so 3 and 11 are character borders while 2, 9 and 10
    // are not. A refused call returns 1 and gives nothing back, so the next read finds the end. A
    // negative count acts like 0.
    struct Case {
        int count, result;
        std::string next; /* the next read after the give-back */
        unsigned offset;  /* after the give-back */
    } cases[] = {
        {0, 0, text, 0},
        {-3, 0, text, 0},
        {1, 0, text.substr(1), 1},
        {3, 0, text.substr(3), 3},
        {2, 1, "", 14},   /* inside the two-byte character */
        {9, 1, "", 14},   /* inside the three-byte character */
        {10, 1, "", 14},
        {11, 0, text.substr(11), 11},
        {14, 0, "", 14},
        {15, 1, "", 14},  /* more than was delivered */
    };
    for (const Case &c : cases) {
        Source src;
        src.bytes = text;
        nlsconv *s = reader(TNLS_ENC_UTF8, 0, &src);
        int r;
        EXPECT_EQ(read_once(s, 64, &r), text);
        EXPECT_EQ(TNLSbackconvread(s, c.count), c.result) << c.count;
        EXPECT_EQ(TNLSgetoffset(s), c.offset) << c.count;
        EXPECT_EQ(read_once(s, 64, &r), c.next) << c.count;
        EXPECT_EQ(TNLSgetoffset(s), 14u) << c.count;
        TNLScloseconv(&g_ctx, s);
    }
}

TEST_F(ConvStream, GiveBackDoesNotSkipUndeliveredText)
{
    Source src;
    // The read delivers 4 of 8 characters. Keeping 2 puts "cd" back in front of the undelivered
    // "efgh"; keeping 1 of those 2 puts "b" back as well. The final read therefore yields
    // "bcdefgh", without a gap or a repeat.
    src.bytes = "abcdefgh";
    nlsconv *s = reader(TNLS_ENC_LATIN1, 0, &src);
    int r;
    EXPECT_EQ(read_once(s, 4, &r), "abcd");
    EXPECT_EQ(TNLSbackconvread(s, 2), 0);
    EXPECT_EQ(TNLSbackconvread(s, 3), 1) << "only 2 bytes count as delivered now";
    EXPECT_EQ(TNLSbackconvread(s, 1), 0);
    int last;
    EXPECT_EQ(read_all(s, 64, &last), "bcdefgh");
    EXPECT_EQ(TNLSbackconvread(s, 1), 1) << "the last read delivered nothing";
    TNLScloseconv(&g_ctx, s);
}

TEST_F(ConvStream, GiveBackAfterASkippedMarkNeverDeliversTheMark)
{
    Source src;
    src.bytes = std::string("\xFF\xFE" "x\0y\0", 6);
    nlsconv *s = reader(TNLS_ENC_UTF8, 0, &src);
    int r;
    EXPECT_EQ(read_once(s, 64, &r), "xy");
    EXPECT_EQ(TNLSbackconvread(s, 0), 0);
    EXPECT_EQ(TNLSgetoffset(s), 2u) << "the mark stays consumed";
    EXPECT_EQ(read_once(s, 64, &r), "xy");
    // The count is in delivered bytes and not in source bytes: keeping the one byte "x" keeps its
    // two UTF-16 bytes, so the next read starts at "y".
    EXPECT_EQ(TNLSbackconvread(s, 1), 0);
    EXPECT_EQ(read_once(s, 64, &r), "y");
    TNLScloseconv(&g_ctx, s);
}

/* The stream layer's switch: the caller used the first bytes of a read, gives
 * the rest back and reads it again in another encoding. */
TEST_F(ConvStream, GiveBackThenChangeEncoding)
{
    Source src;
    // Read as LATIN1, the five bytes after the newline become ten. The count of 6 covers the text
    // up to the newline, which is the same in both encodings, so the stream goes back to source
    // byte 6 and converts the rest again as UTF-8.
    src.bytes = "enc=8\n\xE2\x82\xAC\xC3\xA9";
    nlsconv *s = reader(TNLS_ENC_LATIN1, 0, &src);
    int r;
    std::string first = read_once(s, 64, &r);
    EXPECT_EQ(hex(first), hex("enc=8\n\xC3\xA2\xC2\x82\xC2\xAC\xC3\x83\xC2\xA9"));
    EXPECT_EQ(TNLSbackconvread(s, 6), 0);
    EXPECT_EQ(TNLSsetenc(s, TNLS_ENC_UTF8), 0);
    int last;
    EXPECT_EQ(read_all(s, 64, &last), "\xE2\x82\xAC\xC3\xA9");
    EXPECT_EQ(last, 0);
    EXPECT_EQ(TNLSgetoffset(s), 11u);
    TNLScloseconv(&g_ctx, s);

    /* and the other way: UTF-16LE text read as UTF-8 first */
    Source src2;
    // The first read replaces bytes that are not valid UTF-8. Giving back must restore the source
    // bytes and not the replaced text, or é could not be recovered.
    src2.bytes = std::string("a\n", 2) + iconv_bytes("UTF-16LE", "UTF-8", "\xC3\xA9!");
    s = reader(TNLS_ENC_UTF8, TNLS_CONV_NOBOM, &src2);
    read_once(s, 64, &r);
    EXPECT_EQ(TNLSbackconvread(s, 2), 0);
    EXPECT_EQ(TNLSsetenc(s, TNLS_ENC_UTF16LE), 0);
    EXPECT_EQ(read_all(s, 64, &last), "\xC3\xA9!");
    TNLScloseconv(&g_ctx, s);
}

TEST_F(ConvStream, GiveBackOfAReplacedIncompleteTail)
{
    Source src2;
    // The incomplete tail is not delivered with "ab" but by a read of its own. Its two source
    // bytes correspond to one two-byte replacement, so a count of 1 falls inside it, while 0 puts
    // the tail back and the next read replaces it again.
    src2.bytes = "ab\xE2\x82";
    nlsconv *s = reader(TNLS_ENC_UTF8, TNLS_CONV_NOBOM, &src2);
    int r;
    EXPECT_EQ(read_once(s, 64, &r), "ab");
    EXPECT_EQ(hex(read_once(s, 64, &r)), "C2 B7 ");
    EXPECT_EQ(TNLSbackconvread(s, 1), 1) << "inside the replacement";
    EXPECT_EQ(TNLSbackconvread(s, 0), 0);
    EXPECT_EQ(hex(read_once(s, 64, &r)), "C2 B7 ");
    TNLScloseconv(&g_ctx, s);
}

TEST_F(ConvStream, RawGiveBack)
{
    Source src;
    src.bytes = "raw bytes";
    nlsconv *s = reader(TNLS_ENC_RAW, 0, &src);
    int r;
    EXPECT_EQ(read_once(s, 64, &r), "raw bytes");
    // A count equal to the whole delivery asks for nothing back, so it succeeds even though a RAW
    // stream has no copy to restore from.
    EXPECT_EQ(TNLSbackconvread(s, 9), 0) << "all of it was used";
    EXPECT_EQ(TNLSbackconvread(s, 3), 1) << "the bytes went straight to the caller";
    TNLScloseconv(&g_ctx, s);
}

TEST_F(ConvStream, ReadEncodingChangesMidStream)
{
    /* Latin-1 bytes, then switched to UTF-16BE for the rest; the unconverted
     * bytes in the buffer are read with the new encoding. */
    Source src;
    src.bytes = std::string("\xE9", 1) + std::string("\0A\x20\xAC", 4);
    // One byte per call keeps the first read from taking in the UTF-16 part and converting it as
    // LATIN1. Lifting the limit after the change lets the rest come at once.
    src.chunk = 1;
    nlsconv *s = reader(TNLS_ENC_LATIN1, 0, &src);
    int r;
    EXPECT_EQ(read_once(s, 64, &r), "\xC3\xA9");
    EXPECT_EQ(TNLSsetenc(s, TNLS_ENC_UTF16BE), 0);
    src.chunk = 0;
    int last;
    EXPECT_EQ(read_all(s, 64, &last), "A\xE2\x82\xAC");
    EXPECT_EQ(TNLSgetoffset(s), 5u);
    TNLScloseconv(&g_ctx, s);

    /* into RAW with bytes still buffered: nothing is lost or reordered */
    Source src2;
    src2.bytes = "ab\xC3\xA9\xFF";
    nlsconv *t = reader(TNLS_ENC_UTF8, 0, &src2);
    // After "ab" one byte of room is left, too little for é, so C3 A9 FF stay buffered. RAW must
    // deliver them before it asks the channel again, and the FF comes out unreplaced.
    EXPECT_EQ(read_once(t, 3, &r), "ab");
    EXPECT_EQ(TNLSsetenc(t, TNLS_ENC_RAW), 0);
    EXPECT_EQ(read_all(t, 64, &last), "\xC3\xA9\xFF");
    EXPECT_EQ(last, 0);
    TNLScloseconv(&g_ctx, t);

    /* a mark is looked for only at the start, also after RAW reads there */
    Source src3;
    src3.bytes = "ab\xEF\xBB\xBFxyz";
    src3.chunk = 2;
    t = reader(TNLS_ENC_UTF8, 0, &src3);
    EXPECT_EQ(TNLSsetenc(t, TNLS_ENC_RAW), 0);
    EXPECT_EQ(read_once(t, 64, &r), "ab");
    EXPECT_EQ(TNLSsetenc(t, TNLS_ENC_UTF8), 0);
    // With the limit lifted the next read can get six bytes, enough to be examined for a mark. EF
    // BB BF is kept because the stream is past its start, not because the read was short.
    src3.chunk = 0;
    EXPECT_EQ(read_all(t, 64, &last), "\xEF\xBB\xBFxyz");
    TNLScloseconv(&g_ctx, t);
}

TEST_F(ConvStream, MisuseIsRefused)
{
    Sink k;
    Source src;
    nlsconv *w = writer(TNLS_ENC_UTF8, 0, &k);
    nlsconv *rd = reader(TNLS_ENC_UTF8, 0, &src);
    char buf[8];
    // Each stream refuses calls meant for the other direction. A null text with a length and a
    // room of 0 are refused with -1 too; a 0 from the read would look like the end of the text.
    EXPECT_EQ(TNLSconvread(&g_ctx, w, buf, 8), -1);
    EXPECT_EQ(TNLSconvwrite(&g_ctx, rd, "x", 1), -1);
    EXPECT_EQ(TNLSconvwrite(&g_ctx, w, nullptr, 3), -1);
    EXPECT_EQ(TNLSconvread(&g_ctx, rd, buf, 0), -1);
    EXPECT_EQ(TNLSbackconvread(w, 1), 1);
    // The refused reads never reached the channel.
    EXPECT_EQ(src.calls, 0);
    // Refused calls leave nothing pending, so both streams still close with 0. Closing a null
    // stream is reported with 1.
    EXPECT_EQ(TNLScloseconv(&g_ctx, w), 0);
    EXPECT_EQ(TNLScloseconv(&g_ctx, rd), 0);
    EXPECT_EQ(TNLScloseconv(&g_ctx, nullptr), 1);
}

} // namespace
