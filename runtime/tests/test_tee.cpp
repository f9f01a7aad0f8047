/*
 * The tee driver: members from the name list, the outer default stream
 * added for a single name or a trailing '&' (shared when the state has its
 * default streams, opened on the outer default name otherwise), the limit of
 * six named members, empty names, failing members on open and on write,
 * invalid lists, a default output that loops back to itself, and a tee as
 * the error stream.
 */
#include <fcntl.h>

#include "drvfixture.h"

using namespace df;

namespace {

// Tests open a tee by name, write through it, close it and then read the members' files back. What
// reaches standard output is read with out(), which works because SetUp points descriptor 1 at a
// file for the length of the test.
class Tee : public DriverTest {
protected:
    std::string outfile;
    int saved_out = -1;

    /* Descriptor 1 goes to a file so that "sysfd:1" members can be read. */
    void SetUp() override
    {
        DriverTest::SetUp();
        outfile = path("stdout.txt");
        // O_APPEND matters: a test empties this file between its cases, and without the flag the
        // next write would land at the old offset and leave a gap of zero bytes before it.
        int fd = open(outfile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        // Text still buffered in stdout belongs to the test program's own output and must leave
        // before descriptor 1 changes.
        fflush(stdout);
        // The duplicate keeps the real standard output reachable for TearDown. fd can be closed
        // afterwards because descriptor 1 now refers to the same open file.
        saved_out = dup(1);
        dup2(fd, 1);
        close(fd);
    }
    void TearDown() override
    {
        // Flushed before the switch back, so that text buffered during the test does not appear on
        // the real standard output.
        fflush(stdout);
        dup2(saved_out, 1);
        close(saved_out);
        DriverTest::TearDown();
    }
    std::string out() { return slurp(outfile); }

    /* Open name for output on c, write text, close; the close's result. */
    int tee(const std::string &name, const std::string &text, TRNMcontext *c = nullptr)
    {
        return put(name, text, VLF_WRITE, c);
    }
};

TEST_F(Tee, MembersAndTheAddedDefault)
{
    // One name without '&' gets the default output added, two names do not, and a trailing '&'
    // asks for it. With seven names, six are written and the default output is still added.
    struct Case {
        std::string list;
        int nfiles;   /* members a, b, ... that must hold the text */
        bool stdout_; /* the default output was added */
    } cases[] = {
        {"a&b", 2, false}, {"a&b&", 2, true}, {"a", 1, true},
        {"a&b&c&d&e&f&g", 6, true}, /* the seventh name is ignored */
    };
    for (const Case &k : cases) {
        std::string list;
        // Letters become full paths and the '&' signs stay, so "a&" turns into the path of a
        // followed by '&'.
        for (char ch : k.list)
            list += ch == '&' ? std::string("&") : path(std::string(1, ch));
        ASSERT_EQ(tee("tee:" + list, "line one\nline two\n"), 0) << k.list;
        for (char n = 'a'; n <= 'g'; n++) {
            std::string f = path(std::string(1, n));
            // The letter's distance from 'a' is its place in the list: for "a&b", c has place 2,
            // which is not below nfiles, so that file must not exist.
            if (n - 'a' < k.nfiles)
                EXPECT_EQ(slurp(f), "line one\nline two\n") << k.list << " " << n;
            else
                EXPECT_FALSE(exists(f)) << k.list << " " << n;
            // Removed so that a file from this case cannot satisfy or break the existence check of
            // the next.
            unlink(f.c_str());
        }
        EXPECT_EQ(out(), k.stdout_ ? "line one\nline two\n" : "") << k.list;
        spit(outfile, "");
        EXPECT_EQ(open_streams(), 1) << "members close with the tee";
    }
    EXPECT_EQ(errors(), "");
}

TEST_F(Tee, EmptyNameIsTheDefaultOutputName)
{
    std::string d = path("default.txt");
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_WRITE, d.c_str()), 0);
    // The name between the two '&' is empty and stands for the default output name, here d. As the
    // list names more than one member and does not end in '&', nothing else is added.
    ASSERT_EQ(tee("tee:" + path("a") + "&&" + path("b"), "x\n"), 0);
    EXPECT_EQ(slurp(path("a")), "x\n");
    EXPECT_EQ(slurp(d), "x\n");
    EXPECT_EQ(slurp(path("b")), "x\n");
}

TEST_F(Tee, RunDefaultOutputTeeAddsTheOuterDefault)
{
    std::string outer = path("outer.txt"), f = path("f.txt");
    // A null state sets the default of the process, a model state that of the run. The tee is the
    // run's default, so the stream added for its trailing '&' has to come from the process.
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_WRITE, outer.c_str()), 0);
    start_model();
    std::string teename = "tee:" + f + "&";
    ASSERT_EQ(TRNMsetdefstream(as_model(&model), VLF_WRITE, teename.c_str()), 0);
    ASSERT_EQ(vlopenfile(ctx(), VLF_WRITE, ""), 1) << "the run's default output";
    vlwrite_bytes(ctx(), "run\n", 4);
    EXPECT_EQ(closestream(ctx(), VLF_WRITE | VLF_CLOSEDEF), 0);
    EXPECT_EQ(slurp(f), "run\n");
    EXPECT_EQ(slurp(outer), "run\n");
    // The process default was redirected to outer.txt, so standard output gets nothing.
    EXPECT_EQ(out(), "");
}

TEST_F(Tee, SameDefaultNameAsTheProcessAddsStandardOutput)
{
    std::string f = path("f.txt");
    // The run's default and the process default are now the same tee. Opening the added member by
    // that name would open the tee inside itself, so standard output takes its place.
    std::string teename = "tee:" + f + "&";
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_WRITE, teename.c_str()), 0);
    start_model();
    ASSERT_EQ(vlopenfile(ctx(), VLF_WRITE, ""), 1);
    vlwrite_bytes(ctx(), "same\n", 5);
    EXPECT_EQ(closestream(ctx(), VLF_WRITE | VLF_CLOSEDEF), 0);
    // Exactly one copy: the file was not opened a second time through the outer name.
    EXPECT_EQ(slurp(f), "same\n");
    EXPECT_EQ(out(), "same\n");
}

TEST_F(Tee, SharesTheRunsDefaultOutputStream)
{
    std::string d = path("d.txt"), f = path("f.txt");
    ASSERT_EQ(TRNMsetdefstream(nullptr, 0, "null:"), 0);
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_WRITE, d.c_str()), 0);
    start_model();
    // Both default streams are opened first, because the tee shares a default output that is
    // already open.
    ASSERT_EQ(vlopenfile(ctx(), 0, ""), 0);
    ASSERT_EQ(vlopenfile(ctx(), VLF_WRITE, ""), 1);
    vlstream *def = vlgetstreamstate(ctx())->curout;
    int before = open_streams(ctx());
    // Numbers 0 to 2 are the standard streams, so a further stream gets at least 3.
    ASSERT_GE(vlopenfile(ctx(), VLF_WRITE, ("tee:" + f).c_str()), 3);
    // An increase of three would mean that the default output had been opened again instead of
    // shared.
    EXPECT_EQ(open_streams(ctx()), before + 2) << "the tee and one member";
    vlwrite_bytes(ctx(), "shared\n", 7);
    EXPECT_EQ(closestream(ctx(), VLF_WRITE), 0);
    EXPECT_EQ(open_streams(ctx()), before);
    EXPECT_EQ(vlgetstreamstate(ctx())->curout, def) << "still open, current again";
    EXPECT_EQ(slurp(f), "shared\n");
    // The default stream is still open here, so the text must have reached d.txt without waiting
    // for its close.
    EXPECT_EQ(slurp(d), "shared\n") << "handed over at the tee's write";
}

TEST_F(Tee, MemberThatCannotOpenUndoesTheOthers)
{
    // The directory does not exist, so the second member fails after the first has been opened.
    // The first must then be closed again, which the stream count shows.
    std::string bad = path("no/dir/x");
    EXPECT_LT(vlopenfile(nullptr, VLF_WRITE, ("tee:" + path("a") + "&" + bad).c_str()), 0);
    std::string e = errors();
    EXPECT_HAS(e, "I cannot open file `" + bad + "' for writing");
    EXPECT_EQ(e.find("tee:"), std::string::npos) << "no second message: " << e;
    EXPECT_EQ(open_streams(), 1);
}

TEST_F(Tee, FailingMemberStopsTheWrite)
{
    // The middle member is this block of four bytes, given by its address and size, so a write of
    // six bytes cannot fit.
    char block[4];
    char addr[32];
    snprintf(addr, sizeof addr, "mem:0x%lx/4", (unsigned long)(uintptr_t)block);
    std::string f1 = path("1"), f3 = path("3");
    std::string name = "tee:" + f1 + "&" + addr + "&" + f3;
    ASSERT_GE(vlopenfile(nullptr, VLF_WRITE | VLF_BINARY, name.c_str()), 0);
    vlwrite_bytes(nullptr, "123456", 6);
    // vlwrite_bytes fills a buffer; the members are written, and the failure seen, at the flush.
    EXPECT_NE(vlwrite_flush(nullptr), 0);
    // Text written after the failure must be dropped: the first file keeps its six bytes, and the
    // close reports an error as well.
    vlwrite_bytes(nullptr, "later", 5);
    EXPECT_NE(closestream(nullptr, VLF_WRITE), 0);
    EXPECT_EQ(slurp(f1), "123456");
    EXPECT_EQ(std::string(block, 4), "1234");
    EXPECT_EQ(slurp(f3), "") << "the third member receives nothing";
    std::string e = errors();
    EXPECT_HAS(e, std::string("Error when writing to the file `") + addr + "'");
    EXPECT_EQ(e.find("tee:"), std::string::npos) << e;
    EXPECT_EQ(open_streams(), 1);
}

TEST_F(Tee, InvalidLists)
{
    // A list without names and a list starting with an empty name are both refused, although an
    // empty name further on is allowed.
    const char *names[] = {"tee:", "tee:&a"};
    for (const char *n : names) {
        clear_errors();
        EXPECT_LT(vlopenfile(nullptr, VLF_WRITE, n), 0);
        EXPECT_HAS(errors(), std::string("I cannot open file `") + n +
                                 "' for writing (invalid file name)");
    }
}

TEST_F(Tee, DefaultOutputLoopStopsAtTheNestingLimit)
{
    // The empty name after a is the default output, which is this same tee, so each opening would
    // start another one.
    std::string loop = "tee:" + path("a") + "&&";
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_WRITE, loop.c_str()), 0);
    EXPECT_LT(vlopenfile(nullptr, VLF_WRITE, ""), 0);
    std::string e = errors();
    EXPECT_HAS(e, "Too many open files (loop in IO driver?)");
    // The second search starts one character past the first hit. Every level of the nesting fails,
    // but the message may appear once.
    EXPECT_EQ(e.find("Too many", e.find("Too many") + 1), std::string::npos) << "once: " << e;
    EXPECT_EQ(open_streams(), 1);
    // A count left above zero would use up part of the limit for later openings.
    EXPECT_EQ(vlprocstreams.nesting, 0);
}

TEST_F(Tee, ErrorStreamTee)
{
    std::string log = path("log.txt");
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_ERROR, ("tee:" + log + "&").c_str()), 0);
    vlstream *err = vlprocstreams.curerr;
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->number, 2);
    ASSERT_EQ(write_stream(nullptr, err, "problem\n", 8), 0);
    // The text waits in the stream's buffer until it is flushed, so the log cannot be read before
    // this.
    ASSERT_EQ(flush_outbuf(nullptr, err), 0);
    EXPECT_EQ(slurp(log), "problem\n");
    EXPECT_HAS(errors(), "problem\n");
    // A null name takes the tee away again, and the stream count shows that its member was closed
    // too.
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_ERROR, nullptr), 0);
    EXPECT_EQ(open_streams(), 1);
}

} // namespace
