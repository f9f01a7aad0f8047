/*
 * Stream built-ins 102-106 and 155 and the model's own failures 166 and
 * 173: called directly for their stack protocol and the bits of iostatus,
 * and through runs for what the interpreter makes of their statuses under
 * ioctrl and mathctrl.
 */
#include "bifixture.h"
#include "interpfixture.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

/* A scratch directory of the test program, removed with what the tests
 * left in it when the program ends. */
struct ScratchDir {
    std::string path;
    ScratchDir()
    {
        // mkdtemp writes the generated name over the X's, so the template has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/vlstreambiXXXXXX";
        path = mkdtemp(tmpl) ? tmpl : "/tmp";
    }
    // rmdir removes only an empty directory, so out.txt goes first. A test that leaves another
    // file in the scratch directory has to have it deleted here too.
    ~ScratchDir()
    {
        unlink((path + "/out.txt").c_str());
        rmdir(path.c_str());
    }
};

// The directory is made at the first call and shared by later callers; the static object's
// destructor removes it at program exit.
std::string scratch_dir()
{
    static ScratchDir dir;
    return dir.path;
}

/* A copy of a text in the runtime's own memory: a reference operand of the
 * code is a 4-byte slot, which only holds addresses of the arena. */
const char *arena_text(const std::string &s)
{
    // The size is rounded up to a multiple of 8 with room for the terminator: 7 characters take 8
    // bytes, 8 characters take 16.
    char *c = (char *)vlallocmem(&vlintdefs, (uint32_t)(s.size() + 8) & ~7u, 1);
    memcpy(c, s.c_str(), s.size() + 1);
    return c;
}

class StreamBi : public bitest::BiTest {
  protected:
    // Pushes the mode first and the name on top of it, the operand order of scfopen, and checks
    // that the call takes both off the stack whatever its status.
    int open(const char *name, int mode)
    {
        push_i(mode);
        push_s(intern(name));
        int status = scfopen(ctx);
        EXPECT_EQ(depth(), 0);
        return status;
    }
    // scgetfid leaves its answer on the stack, so the helper reads it from the top slot and then
    // empties the stack by hand for the next call's depth check.
    int current(int mode)
    {
        push_i(mode);
        EXPECT_EQ(scgetfid(ctx), 0);
        int n = ctx->top->i;
        ctx->top = ctx->base;
        return n;
    }
    std::string current_name(int mode)
    {
        push_i(mode);
        EXPECT_EQ(scgetfname(ctx), 0);
        const char *s = ctx->top->s;
        ctx->top = ctx->base;
        // A name must come back as the interned word itself, so the pointers are compared and not
        // the texts. Null means no such stream and is turned into `<null>`, since a std::string
        // cannot be built from it.
        EXPECT_EQ(s, s ? intern(s) : nullptr);
        return s ? s : "<null>";
    }
};

TEST_F(StreamBi, OpenFailuresSetTheBitOfTheirDirection)
{
    std::string missing = scratch_dir() + "/missing.txt";
    std::string nodir = scratch_dir() + "/no/such/dir/x.txt";
    struct {
        const char *name;
        int mode, bit;
    } cases[] = {{missing.c_str(), 0, 1}, {nodir.c_str(), 0x4, 2}, {nodir.c_str(), 0x2, 2},
                 {nodir.c_str(), 0x22, 2}};
    for (auto &c : cases) {
        // Cleared for each case so that the value seen comes from this open alone: 1 for the input
        // mode 0, 2 for the output modes 0x4, 0x2 and 0x22.
        ctx->iostatus = 0;
        std::string err = bitest::capture_stderr([&] { EXPECT_EQ(open(c.name, c.mode), VLST_IO); });
        EXPECT_EQ(ctx->iostatus, c.bit) << c.mode;
        EXPECT_NE(err, "") << "the stream layer explains";
    }
}

TEST_F(StreamBi, OpenSelectCloseAndTheCurrentStreams)
{
    EXPECT_EQ(current(0), -2);
    EXPECT_EQ(current_name(0), "<null>");
    std::string out = scratch_dir() + "/out.txt";
    ASSERT_EQ(open(out.c_str(), 0x22), 0) << "the initialisations bit is dropped";
    int n = current(2);
    EXPECT_GE(n, 3);
    EXPECT_EQ(current_name(2), out);
    int mode = VLF_WRITE;
    vlgetstreaminfo(ctx, &mode, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(mode & VLF_INIT, 0);
    vlprintf(ctx, "hello\n");
    EXPECT_EQ(scfflush(ctx), 0);
    ASSERT_EQ(open("mem:second", 2), 0);
    EXPECT_NE(current(2), n);
    push_i(n);
    EXPECT_EQ(scfselect(ctx), 0);
    EXPECT_EQ(current(2), n);
    push_i(0x4); /* append counts as output */
    EXPECT_EQ(scfclose(ctx), 0);
    EXPECT_EQ(depth(), 0);
    EXPECT_NE(current(2), n);
    EXPECT_EQ(read_block(out.c_str()), "hello\n");
    /* Input and error streams by their mode words. */
    ASSERT_EQ(open(out.c_str(), 0), 0);
    EXPECT_EQ(current_name(0), out);
    EXPECT_GE(current(0x8), 0);
    push_i(0);
    EXPECT_EQ(scfclose(ctx), 0);
    EXPECT_EQ(current(0), -2);
}

TEST_F(StreamBi, SelectingAnUnopenedNumber)
{
    std::string err = bitest::capture_stderr([&] {
        push_i(57);
        EXPECT_EQ(scfselect(ctx), VLST_IO);
    });
    EXPECT_EQ(depth(), 0);
    // A bare number tells no direction, and both bits are set: 1 | 2 = 3.
    EXPECT_EQ(ctx->iostatus, 3);
    EXPECT_NE(err.find("Wrong file descriptor number for selection (57)"), std::string::npos)
        << err;
}

TEST_F(StreamBi, ModelFailures)
{
    std::string err = bitest::capture_stderr([&] {
        push_s("disk on fire");
        EXPECT_EQ(scfatalerr(ctx), VLST_IO);
        // A null text prints nothing, as the expected output holds just the two other messages,
        // yet the status is still VLST_IO.
        push_s(nullptr);
        EXPECT_EQ(scfatalerr(ctx), VLST_IO);
        push_s("bad sqrt");
        EXPECT_EQ(scfatal(ctx), VLST_MATH);
    });
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(err, "disk on fire\nbad sqrt\n");
}

/* ---- Through runs ------------------------------------------------------------------- */

class StreamRun : public interptest::InterpTest {};

TEST_F(StreamRun, IoctrlLetsTheRunGoOnAfterAFailedOpen)
{
    using namespace interptest;
    // Static so that the lambda can use it without a capture.
    static std::string missing = scratch_dir() + "/none.txt";
    RunResult r = run_body([](Asm &a) {
        a.imm(1);
        a.op(VLOP_SETPAR, VLP_IOCTRL);
        a.imm(0);
        a.ref(arena_text(missing));
        a.builtin(102);
        a.imm(1);
        a.builtin(109); /* reads nothing: the input error is pending */
        // The three probes record in turn the result of built-in 109 and two successive readings
        // of iostatus.
        probe(a);
        a.imm(VLP_IOSTATUS);
        a.inl(17);
        probe(a);
        a.imm(VLP_IOSTATUS);
        a.inl(17);
        probe(a);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(probed().size(), 3u);
    EXPECT_EQ(probed()[0].i, 0);
    EXPECT_EQ(probed()[1].i, 1) << "iostatus keeps the bit of the open";
    EXPECT_EQ(probed()[2].i, 0) << "reading iostatus clears it";
    /* Without ioctrl the run ends in error. */
    r = run_body([](Asm &a) {
        a.imm(0);
        a.ref(arena_text(missing));
        a.builtin(102);
        // With ioctrl unset the failed open stops the run before this exit, so the status is
        // VLST_IO.
        a.exit_code(5);
    });
    EXPECT_EQ(r.status, VLST_IO);
}

TEST_F(StreamRun, MathFailureEndsTheRunUnlessMathctrl)
{
    using namespace interptest;
    for (int mathctrl = 0; mathctrl < 2; mathctrl++) {
        // The probe list outlives a run, so it is emptied for each value. With mathctrl 0 it must
        // stay empty, because the run stops at built-in 173; with 1 the run goes on and adds one
        // entry.
        probed().clear();
        RunResult r = run_body([=](Asm &a) {
            a.imm(mathctrl);
            a.op(VLOP_SETPAR, VLP_MATHCTRL);
            a.ref(arena_text("own math error"));
            a.builtin(173);
            a.imm(9);
            probe(a);
        });
        EXPECT_NE(r.err.find("own math error\n"), std::string::npos) << r.err;
        if (mathctrl) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(probed().size(), 1u);
        } else {
            EXPECT_NE(r.status, 0);
            EXPECT_TRUE(probed().empty());
        }
    }
}

TEST_F(StreamRun, PrintfThroughARun)
{
    using namespace interptest;
    char path[] = "/tmp/vlprintfrunXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    static std::string name;
    name = path;
    RunResult r = run_body([](Asm &a) {
        a.imm(2);
        a.ref(arena_text(name));
        a.builtin(102);
        /* the values from the last conversion to the first, then the format */
        a.ref(arena_text("end"));
        a.real(2.5);
        a.imm(7);
        a.ref(arena_text("n=%d x=%r %s\n"));
        a.builtin(113);
        // The stream is closed inside the run so that the text has reached the file before the
        // test reads it back.
        a.imm(2);
        a.builtin(103);
    });
    (void)r;
    FILE *f = fopen(path, "r");
    ASSERT_NE(f, nullptr);
    char buf[128] = {0};
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    unlink(path);
    EXPECT_EQ(std::string(buf, n), "n=7 x=2.5 end\n") << r.err;
}

} // namespace
