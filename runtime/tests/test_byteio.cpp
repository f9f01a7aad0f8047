/*
 * Byte-level stream I/O: the text lookahead with CR LF folding across
 * blocks, line and column counters, line reading, binary reads and skips,
 * buffered writes and the reporting of driver failures.
 */
#include "streamfixture.h"

using namespace sf;

class ByteIO : public StreamTest {
protected:
    /* Every character of the current input through vlnextchar/vlread_char. */
    std::string read_chars(int *lines = nullptr)
    {
        std::string out;
        for (int c = vlnextchar(nullptr); c; vlread_char(nullptr, &c))
            out += (char)c;
        if (lines)
            *lines = ps()->curin->line;
        return out;
    }
};

TEST_F(ByteIO, CrLfReadsLikeLf)
{
    /* CR LF pairs everywhere, one split over the first block boundary
     * (CR as byte 2047, LF as byte 2048), one at the very start of a
     * later block, and text after them. */
    std::string lf, crlf;
    for (int i = 0; i < 2047; i++)
        crlf += (char)('a' + i % 26), lf += (char)('a' + i % 26);
    crlf += "\r\n", lf += "\n";
    while (crlf.size() < 4096)
        crlf += 'q', lf += 'q';
    crlf += "\r\nend\r\n\r\nx", lf += "\nend\n\nx";
    for (int chunk : {0, 1, 7}) {
        open_in("lf", lf);
        files()["lf"].chunk = chunk;
        int lines_lf, lines_crlf;
        std::string a = read_chars(&lines_lf);
        vlclosefile(nullptr, 0);
        open_in("crlf", crlf);
        files()["crlf"].chunk = chunk;
        std::string b = read_chars(&lines_crlf);
        vlclosefile(nullptr, 0);
        EXPECT_EQ(a, lf) << chunk;
        EXPECT_EQ(b, lf) << chunk;
        EXPECT_EQ(lines_crlf, 5);
        EXPECT_EQ(lines_lf, 5);
    }
}

TEST_F(ByteIO, LoneCrAndBlockEnd)
{
    std::string data(2047, 'z');
    data += '\r'; /* last byte of the block, next block starts with x */
    data += "x\ry";
    open_in("f", data);
    std::string got = read_chars();
    EXPECT_EQ(got, data);
    EXPECT_EQ(ps()->curin->line, 1);
    /* At the end, vlnextchar keeps answering 0. */
    EXPECT_EQ(vlnextchar(nullptr), 0);
    EXPECT_EQ(vlnextchar(nullptr), 0);
    EXPECT_EQ(vlfeof(nullptr), 1);
    vlclosefile(nullptr, 0);
    /* A CR that is the very last byte of the data is returned too. */
    open_in("g", "a\r");
    EXPECT_EQ(read_chars(), "a\r");
}

TEST_F(ByteIO, EofAndColumns)
{
    open_in("f", "h\xC3\xA9llo\nw");
    EXPECT_EQ(files()["f"].reads, 0);
    EXPECT_EQ(vlfeof(nullptr), 0); /* a fresh stream refills to answer */
    EXPECT_EQ(files()["f"].reads, 1);
    vlnextchar(nullptr);
    for (int i = 0; i < 6; i++)
        vlread_char(nullptr, nullptr);
    EXPECT_EQ(ps()->curin->column, 5); /* é counts once */
    EXPECT_EQ(vlread_char(nullptr, nullptr), '\n');
    EXPECT_EQ(ps()->curin->line, 2);
    EXPECT_EQ(ps()->curin->column, 0);
    int next = -1;
    EXPECT_EQ(vlread_char(nullptr, &next), 'w');
    EXPECT_EQ(next, 0);
    EXPECT_EQ(vlfeof(nullptr), 1);
    vlclosefile(nullptr, 0);
    EXPECT_EQ(vlfeof(nullptr), -1);
    EXPECT_EQ(vlnextchar(nullptr), 0);
    /* Bytes 0x80-0xFF come back as negative characters. */
    open_in("h", "\xE9");
    EXPECT_EQ(vlnextchar(nullptr), -23);
}

TEST_F(ByteIO, LineReading)
{
    char buf[16];
    open_in("a", "abcdefgh\nab\r\ncd");
    EXPECT_EQ(vlfgetsl(nullptr, buf, 6), 5);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(vlfgetsl(nullptr, buf, 6), 4);
    EXPECT_STREQ(buf, "fgh\n");
    EXPECT_EQ(ps()->curin->line, 2);
    EXPECT_EQ(vlfgetsl(nullptr, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "ab\n");
    EXPECT_EQ(vlfgets(nullptr, buf, sizeof buf), buf);
    EXPECT_STREQ(buf, "cd");
    EXPECT_EQ(ps()->curin->column, 1);
    EXPECT_EQ(vlfgetsl(nullptr, buf, sizeof buf), 0);
    EXPECT_EQ(vlfgets(nullptr, buf, sizeof buf), nullptr);
    vlclosefile(nullptr, 0);

    /* An empty line: the byte before the caller's buffer is never looked
     * at, even when it happens to be a CR. */
    char area[8] = {'\r', 'Q', 'Q', 'Q'};
    open_in("e", "\n\nz\r");
    EXPECT_EQ(vlfgetsl(nullptr, area + 1, 7), 1);
    EXPECT_EQ(area[0], '\r');
    EXPECT_STREQ(area + 1, "\n");
    EXPECT_EQ(vlfgetsl(nullptr, area + 1, 7), 1);
    EXPECT_EQ(ps()->curin->line, 3);
    EXPECT_EQ(vlfgetsl(nullptr, area + 1, 7), 2);
    EXPECT_STREQ(area + 1, "z\r");
    vlclosefile(nullptr, 0);

    /* A line cut right after its CR still folds the LF that follows; size
     * 1 consumes nothing. */
    open_in("c", "ab\r\nx");
    EXPECT_EQ(vlfgetsl(nullptr, buf, 1), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(vlfgetsl(nullptr, buf, 4), 3);
    EXPECT_STREQ(buf, "ab\n");
    EXPECT_EQ(vlfgetsl(nullptr, buf, 4), 1);
    EXPECT_STREQ(buf, "x");
}

TEST_F(ByteIO, BinaryReadsAndSkips)
{
    std::string data;
    for (int i = 0; i < 3000; i++)
        data += (char)(i * 7);
    std::vector<char> buf(5000);
    open_in("r", data);
    EXPECT_EQ(vlread_bytes(nullptr, buf.data(), 5000), 3000);
    EXPECT_EQ(std::string(buf.data(), 3000), data);
    EXPECT_EQ(vlread_bytes(nullptr, buf.data(), 5000), 0);
    vlclosefile(nullptr, 0);

    /* A driver that skips for real. */
    open_in("s", data);
    EXPECT_EQ(vlread_bytes(nullptr, buf.data(), 10), 10);
    EXPECT_EQ(vlskip_bytes(nullptr, 2500), 0);
    EXPECT_EQ(files()["s"].skips, 1);
    EXPECT_EQ(vlread_bytes(nullptr, buf.data(), 4), 4);
    EXPECT_EQ(std::string(buf.data(), 4), data.substr(2510, 4));
    vlclosefile(nullptr, 0);

    /* A driver that cannot skip: bytes are read and dropped, and its skip
     * operation is never asked again. */
    files()["n"].skipanswer = -2;
    open_in("n", data);
    EXPECT_EQ(vlskip_bytes(nullptr, 2100), 0);
    EXPECT_EQ(vlread_bytes(nullptr, buf.data(), 3), 3);
    EXPECT_EQ(std::string(buf.data(), 3), data.substr(2100, 3));
    EXPECT_EQ(vlskip_bytes(nullptr, 5000), 0);
    EXPECT_EQ(files()["n"].skips, 1);
    EXPECT_EQ(vlread_bytes(nullptr, buf.data(), 3), 0);
    EXPECT_EQ(vlskip_bytes(nullptr, 0), 0);
    vlclosefile(nullptr, 0);
    EXPECT_EQ(vlread_bytes(nullptr, buf.data(), 3), -1);
    EXPECT_EQ(vlskip_bytes(nullptr, 3), -1);
}

TEST_F(ByteIO, BufferedWrites)
{
    ASSERT_EQ(vlopenfile(nullptr, VLF_WRITE | VLF_BINARY, "tm:w"), 3);
    TestFile &f = files()["w"];
    std::string block(2048, 'b');
    EXPECT_EQ(vlwrite_bytes(nullptr, block.data(), 2048), 0);
    EXPECT_EQ(f.writes, 0);
    EXPECT_EQ(vlwrite_bytes(nullptr, "c", 1), 0);
    EXPECT_EQ(f.writes, 1);
    EXPECT_EQ(f.lastwrite, 2048);
    std::string big(5000, 'd');
    EXPECT_EQ(vlwrite_bytes(nullptr, big.data(), 5000), 0);
    EXPECT_EQ(f.writes, 3); /* 1 + 2047, then 2048; 905 wait */
    EXPECT_EQ(vlwrite_flush(nullptr), 0);
    EXPECT_EQ(f.lastwrite, 905);
    EXPECT_EQ(vlwrite_flush(nullptr), 0);
    EXPECT_EQ(f.writes, 4);
    EXPECT_EQ(f.data, block + "c" + big);
    vlclosefile(nullptr, VLF_WRITE);
    EXPECT_EQ(vlwrite_flush(nullptr), 1);
    EXPECT_EQ(vlwrite_bytes(nullptr, "x", 1), -1);
}

TEST_F(ByteIO, WriteFailuresReportedOnce)
{
    ASSERT_EQ(vlopenfile(nullptr, VLF_WRITE | VLF_BINARY, "tm:bad"), 3);
    TestFile &f = files()["bad"];
    f.writefail = 1;
    f.explain = "disk on fire";
    testing::internal::CaptureStderr();
    vlwrite_bytes(nullptr, "abc", 3);
    EXPECT_EQ(vlwrite_flush(nullptr), -1);
    vlwrite_bytes(nullptr, "abc", 3);
    EXPECT_EQ(vlwrite_flush(nullptr), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Vorla: E-23: Error when writing to the file `tm:bad' (disk on fire).\n");
    EXPECT_EQ(f.writes, 1);
    EXPECT_TRUE(ps()->curout->mode & VLF_FAILED);
    EXPECT_EQ(ps()->curout->position, 0);
    EXPECT_EQ(vlclosefile(nullptr, VLF_WRITE), 128);

    /* A silent stream and an error stream print nothing. */
    for (int mode : {VLF_SILENT, VLF_ERROR}) {
        ASSERT_GE(vlopenfile(nullptr, VLF_WRITE | VLF_BINARY | mode, "tm:bad"), 3);
        ps()->curout = ps()->openlist; /* the new stream, also as error stream */
        testing::internal::CaptureStderr();
        vlwrite_bytes(nullptr, "x", 1);
        EXPECT_EQ(vlwrite_flush(nullptr), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        vlclosefile(nullptr, VLF_WRITE);
        EXPECT_EQ(ps()->curerr->number, 2);
    }
}

TEST_F(ByteIO, ReadFailuresAndExplanations)
{
    open_in("r", std::string(3000, 'r'));
    TestFile &f = files()["r"];
    f.readfail_at = 1;
    f.explain = "cable cut";
    std::vector<char> buf(3000);
    testing::internal::CaptureStderr();
    EXPECT_EQ(vlread_bytes(nullptr, buf.data(), 3000), -1);
    EXPECT_EQ(vlread_bytes(nullptr, buf.data(), 10), 10); /* still read */
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Vorla: E-24: Error when reading from the file `tm:r' (cable cut).\n");
    EXPECT_TRUE(ps()->curin->mode & VLF_FAILED);
    vlclosefile(nullptr, 0);

    /* Without an explanation the default text is shown; the old one is not
     * reused. */
    open_in("q", "abc");
    files()["q"].readfail_at = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(vlnextchar(nullptr), 0);
    EXPECT_EQ(vlfeof(nullptr), 1);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Vorla: E-24: Error when reading from the file `tm:q' "
                   "(no explanation given by driver).\n");
    EXPECT_EQ(ps()->explain[0], 0);
}
