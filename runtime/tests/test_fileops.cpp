/*
 * Removing, copying and moving files by stream name: through the drivers'
 * own delete and move operations where they have them, by copying (checked
 * with cmp) and deleting where they do not, with the default streams for
 * empty names and the results for refused, missing and unwritable names.
 */
#include <fcntl.h>

#include "drvfixture.h"

using namespace df;

namespace {

class FileOps : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        /* "cpy": a file driver whose move always asks for a copy. */
        static vliodriver cpy[] = {
            {VLDRV_OPEN, (void *)file_open},
            {VLDRV_CLOSE, (void *)file_close},
            {VLDRV_READ, (void *)file_read},
            {VLDRV_WRITE, (void *)file_write},
            {VLDRV_DELETE, (void *)file_delete},
            {VLDRV_MOVE, (void *)+[](TRNMcontext *, const char *, const char *) { return -1; }},
            {0, nullptr}};
        static const vldrvdecl list[] = {{"cpy", cpy}, {nullptr, nullptr}};
        vlregdrivers(nullptr, nullptr, list);
    }
    ino_t inode(const std::string &p)
    {
        struct stat sb;
        return stat(p.c_str(), &sb) == 0 ? sb.st_ino : 0;
    }
};

TEST_F(FileOps, Remove)
{
    std::string f = path("f.txt");
    struct Case {
        std::string name;
        int result;
        bool made; /* f is made first */
    } cases[] = {
        {f, 0, true},
        {":" + f, 0, true},
        {"enc:utf-16le," + f, 0, true},
        {f, 4, false}, /* the driver's delete failed */
        {"sysfd:1", 4, false},
        {"tee:" + f, 4, true},
        {"null:whatever", 0, false},
        {"nosuch:" + f, 1, true},
        {"enc:bogus," + f, 1, true},
        {"", 1, false},
    };
    for (const Case &c : cases) {
        if (c.made)
            spit(f, "x");
        EXPECT_EQ(vlfremove(nullptr, c.name.c_str()), c.result) << c.name;
        if (c.made) {
            EXPECT_EQ(exists(f), c.result != 0) << c.name;
        }
        unlink(f.c_str());
    }
    EXPECT_EQ(vlfremove(nullptr, nullptr), 1);
    /* A colon at index 1 is part of the file name, no driver prefix. */
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    spit("D:x.dat", "d");
    EXPECT_EQ(vlfremove(nullptr, "D:x.dat"), 0);
    EXPECT_FALSE(exists(path("D:x.dat")));
    ASSERT_EQ(chdir(cwd), 0);
    /* A refused name. */
    spit(f, "x");
    vlrestrictions = VLRESTR_WRITETMP;
    EXPECT_EQ(vlfremove(nullptr, f.c_str()), 1);
    EXPECT_TRUE(exists(f));
    EXPECT_EQ(errors(), "");
}

TEST_F(FileOps, CopyMatchesTheSourceByteForByte)
{
    std::string src = path("src.bin"), dst = path("dst.bin");
    std::string data;
    unsigned x = 12345;
    for (int i = 0; i < 10000; i++) {
        x = x * 1103515245u + 12345u;
        data += (char)(x >> 16);
    }
    spit(src, data);
    EXPECT_EQ(vlfcopy(nullptr, src.c_str(), dst.c_str()), 0);
    EXPECT_EQ(system(("cmp -s " + src + " " + dst).c_str()), 0);
    /* Through memory and back, with encodings prefixes playing no part. */
    start_model();
    EXPECT_EQ(vlfcopy(ctx(), ("enc:utf-16le," + src).c_str(), "mem:copy"), 0);
    std::string back = path("back.bin");
    EXPECT_EQ(vlfcopy(ctx(), "mem:copy", back.c_str()), 0);
    EXPECT_EQ(system(("cmp -s " + src + " " + back).c_str()), 0);
    /* An empty file gives an empty file. */
    spit(src, "");
    EXPECT_EQ(vlfcopy(nullptr, src.c_str(), dst.c_str()), 0);
    EXPECT_TRUE(exists(dst));
    EXPECT_EQ(slurp(dst), "");
    EXPECT_EQ(open_streams(), 1);
    EXPECT_EQ(open_streams(ctx()), 1);
}

TEST_F(FileOps, CopyFailures)
{
    std::string src = path("src"), missing = path("missing");
    spit(src, "data");
    EXPECT_EQ(vlfcopy(nullptr, missing.c_str(), path("d").c_str()), 1);
    EXPECT_FALSE(exists(path("d")));
    EXPECT_EQ(vlfcopy(nullptr, src.c_str(), path("no/dir/d").c_str()), 2);
    EXPECT_EQ(open_streams(), 1) << "the source is closed again";
    EXPECT_EQ(errors(), "") << "copies are silent";
    /* A destination that fails to take the bytes. */
    char block[2];
    char mem[40];
    snprintf(mem, sizeof mem, "mem:0x%lx/2", (unsigned long)(uintptr_t)block);
    EXPECT_EQ(vlfcopy(nullptr, src.c_str(), mem), 3);
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(open_streams(), 1);
    /* A source that fails to be read (the process's memory at address 0
     * gives EIO): the copy fails and the destination keeps its bytes. */
    std::string kept = path("kept");
    spit(kept, "old");
    EXPECT_EQ(vlfcopy(nullptr, "/proc/self/mem", kept.c_str()), 3);
    EXPECT_EQ(slurp(kept), "old");
    EXPECT_EQ(open_streams(), 1);
    /* Streams nested too deeply: message 26, the copy fails. */
    vlprocstreams.nesting = VLMAX_NESTING;
    EXPECT_EQ(vlfcopy(nullptr, src.c_str(), path("d").c_str()), 1);
    vlprocstreams.nesting = 0;
    EXPECT_HAS(errors(), "Too many open files (loop in IO driver?)");
}

TEST_F(FileOps, EmptyDestinationIsTheDefaultOutput)
{
    std::string d = path("default.txt"), src = path("src");
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_WRITE, d.c_str()), 0);
    spit(src, "to default\n");
    EXPECT_EQ(vlfcopy(nullptr, src.c_str(), ""), 0);
    EXPECT_EQ(slurp(d), "to default\n");
    /* The stream became the state's default output (number 1): it stays. */
    ASSERT_NE(vlprocstreams.curout, nullptr);
    EXPECT_EQ(vlprocstreams.curout->number, 1);
    EXPECT_EQ(open_streams(), 2);
    spit(src, "moved\n");
    EXPECT_EQ(vlfmove(nullptr, src.c_str(), nullptr), 0);
    EXPECT_FALSE(exists(src));
    EXPECT_EQ(slurp(d), "moved\n");
    EXPECT_EQ(open_streams(), 2);
}

TEST_F(FileOps, MoveUsesTheDriversOwnMove)
{
    std::string a = path("a"), b = path("b");
    spit(a, "moved");
    spit(b, "old");
    ino_t ino = inode(a);
    EXPECT_EQ(vlfmove(nullptr, a.c_str(), b.c_str()), 0);
    EXPECT_FALSE(exists(a));
    EXPECT_EQ(slurp(b), "moved");
    EXPECT_EQ(inode(b), ino) << "renamed, not copied";

    ASSERT_EQ(put("tmp:t1", "tmpdata"), 0);
    std::string td = gettmpdir();
    ino = inode(td + "/t1");
    EXPECT_EQ(vlfmove(nullptr, "tmp:t1", "tmp:t2"), 0);
    EXPECT_EQ(inode(td + "/t2"), ino);
    EXPECT_EQ(vlfmove(nullptr, "tmp:t2", "tmp:../out"), 2);
    EXPECT_EQ(vlfmove(nullptr, "tmp:../t2", "tmp:t3"), 1);
    EXPECT_TRUE(exists(td + "/t2"));

    /* Refused names and a failing move are the driver's results. */
    EXPECT_EQ(vlfmove(nullptr, path("missing").c_str(), b.c_str()), 3);
    vlrestrictions = VLRESTR_WRITETMP;
    EXPECT_EQ(vlfmove(nullptr, b.c_str(), "tmp:x"), 1);
    EXPECT_EQ(vlfmove(nullptr, "tmp:t2", b.c_str()), 2) << "a copy whose destination is refused";
    vlrestrictions = 0;
    EXPECT_EQ(vlfmove(nullptr, "", b.c_str()), 1);
    EXPECT_EQ(vlfmove(nullptr, "nosuch:x", "nosuch:y"), 1);
    EXPECT_TRUE(exists(b));
}

TEST_F(FileOps, MoveByCopyAndDelete)
{
    std::string a = path("a"), b = path("b");
    spit(a, "via copy");
    ino_t ino = inode(a);
    EXPECT_EQ(vlfmove(nullptr, ("cpy:" + a).c_str(), ("cpy:" + b).c_str()), 0);
    EXPECT_FALSE(exists(a));
    EXPECT_EQ(slurp(b), "via copy");
    EXPECT_NE(inode(b), ino);

    /* mem to file: copied, then the block deleted by the mem driver. */
    start_model();
    ASSERT_EQ(put("mem:blk", "block data", VLF_WRITE | VLF_BINARY, ctx()), 0);
    EXPECT_EQ(vlfmove(ctx(), "mem:blk", a.c_str()), 0);
    EXPECT_EQ(slurp(a), "block data");
    EXPECT_EQ(get("mem:blk", VLF_BINARY, ctx()), "<open failed>");

    /* From sysfd: the copy is made, the source kept, 4 for the delete. */
    int fd = open(b.c_str(), O_RDONLY);
    std::string name = "sysfd:" + std::to_string(fd);
    std::string c = path("c");
    EXPECT_EQ(vlfmove(nullptr, name.c_str(), c.c_str()), 4);
    close(fd);
    EXPECT_EQ(slurp(c), "via copy");
    EXPECT_TRUE(exists(b));

    /* A failed copy never deletes the source. */
    EXPECT_EQ(vlfmove(nullptr, a.c_str(), ("cpy:" + path("no/dir/x")).c_str()), 2);
    EXPECT_EQ(slurp(a), "block data");
    EXPECT_EQ(open_streams(), 1);
}

} // namespace
