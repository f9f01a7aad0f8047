/*
 * The operating-system and memory drivers opened by name through the stream
 * layer: plain files (binary, text with encodings checked against glibc's
 * iconv, append, delete bit, update-mode backups, refused and unwritable
 * names), "tmp:", "sysfd:", the three forms of "mem:", "null:", unknown
 * drivers and malformed names, and the report of an unreadable item.
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "drvfixture.h"
#include "vlmsg.h"

using namespace df;

namespace {

class Drivers : public DriverTest {};

/* Run a shell command (the oracles); its exit status. */
int shell(const std::string &cmd)
{
    // The value is the wait status from system(), where exit code 1 arrives as 256, so the callers
    // compare it with 0 and nothing else.
    return system(cmd.c_str());
}

// Gives lowercase hexadecimal digits without a prefix, the form that "mem:" names use for
// addresses. Callers that want the 0x form add it themselves.
std::string hexname(const void *p)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%lx", (unsigned long)(uintptr_t)p);
    return buf;
}

/* ---- Plain files ---------------------------------------------------------- */

int lowest_free_fd()
{
    // dup returns the lowest free number, and closing it frees that number again. Equal results
    // before and after a test mean that no descriptor was left open below it. Descriptor 0 must be
    // open for this to work.
    int fd = dup(0);
    close(fd);
    return fd;
}

TEST_F(Drivers, FileWriteAppendTruncate)
{
    int fds = lowest_free_fd();
    std::string f = path("a.bin");
    // The length is given because the text has a zero byte inside. Without it the string would end
    // after "one".
    ASSERT_EQ(put(f, std::string("one\0two", 7)), 0);
    EXPECT_EQ(slurp(f), std::string("one\0two", 7));
    EXPECT_EQ(get(f), std::string("one\0two", 7));
    ASSERT_EQ(put(f, "+more", VLF_WRITE | VLF_APPEND | VLF_BINARY), 0);
    EXPECT_EQ(slurp(f), std::string("one\0two+more", 12));
    // Without the append bit the old twelve bytes are cut away and not overwritten in place.
    ASSERT_EQ(put(f, "new"), 0);
    EXPECT_EQ(slurp(f), "new");
    /* ":" names the file driver explicitly. */
    EXPECT_EQ(get(":" + f), "new");
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(lowest_free_fd(), fds) << "descriptors are closed with their streams";
}

// The position is taken anew at each write. If the stream kept its own offset, "y" would go to
// offset 5, right after "old\nx", and overwrite the first letter of "other".
TEST_F(Drivers, AppendGoesToTheEndOfEveryWrite)
{
    std::string f = path("log");
    spit(f, "old\n");
    ASSERT_GE(vlopenfile(nullptr, VLF_WRITE | VLF_APPEND | VLF_BINARY, f.c_str()), 0);
    vlwrite_bytes(nullptr, "x", 1);
    // Without the flush "x" would still sit in the stream's buffer and reach the file after the
    // other writer's line.
    vlwrite_flush(nullptr);
    /* Someone else appends meanwhile: our next write still goes after it. */
    FILE *o = fopen(f.c_str(), "ab");
    fputs("other\n", o);
    fclose(o);
    vlwrite_bytes(nullptr, "y", 1);
    EXPECT_EQ(closestream(nullptr, VLF_WRITE), 0);
    EXPECT_EQ(slurp(f), "old\nxother\ny");
}

TEST_F(Drivers, EncodedTextFilesMatchIconv)
{
    const std::string text = "h\xc3\xa9llo \xe2\x82\xac\nw\xc3\xb6rld\n";
    std::string in = path("utf8.txt"), oracle = path("oracle.bin");
    spit(in, text);
    // The byte order mark FF FE is written by printf first, because iconv adds none when the
    // target is named UTF-16LE. The file is then appended to, so the order of the two commands
    // matters.
    ASSERT_EQ(shell("printf '\\377\\376' > " + oracle + " && iconv -f UTF-8 -t UTF-16LE " +
                    in + " >> " + oracle),
              0);
    std::string f = path("u16.txt");
    ASSERT_EQ(put("enc:utf-16le+unix," + f, text, VLF_WRITE), 0);
    EXPECT_EQ(shell("cmp -s " + f + " " + oracle), 0) << "differs from iconv";
    // Reading takes the mark off again and returns the UTF-8 text that went in.
    EXPECT_EQ(get("enc:utf-16le," + f, 0), text);

    /* Latin-9 without a mark; the euro sign is 0xA4 there. */
    std::string l9 = path("l9.txt"), o9 = path("o9.bin");
    ASSERT_EQ(shell("iconv -f UTF-8 -t ISO-8859-15 " + in + " > " + o9), 0);
    ASSERT_EQ(put("enc:iso-8859-15," + l9, text, VLF_WRITE), 0);
    EXPECT_EQ(shell("cmp -s " + l9 + " " + o9), 0) << "differs from iconv";
}

TEST_F(Drivers, TextFilesGetLfAndReadersAcceptCrLf)
{
    std::string f = path("t.txt");
    ASSERT_EQ(put(f, "a\nb\n", VLF_WRITE), 0);
    EXPECT_EQ(slurp(f), "a\nb\n");
    // The part after the plus sign sets the line ends, here with the encoding itself left out.
    ASSERT_EQ(put("enc:+dos," + f, "a\nb\n", VLF_WRITE), 0);
    EXPECT_EQ(slurp(f), "a\r\nb\r\n");

    ASSERT_GE(vlopenfile(nullptr, 0, f.c_str()), 0);
    char line[64];
    // The line has three bytes in the file, a, CR and LF, but the reader delivers two. The
    // returned count is the length after the change, and 0 marks the end of the file.
    EXPECT_EQ(vlfgetsl(nullptr, line, sizeof line), 2);
    EXPECT_STREQ(line, "a\n");
    EXPECT_EQ(vlfgetsl(nullptr, line, sizeof line), 2);
    EXPECT_STREQ(line, "b\n");
    EXPECT_EQ(vlfgetsl(nullptr, line, sizeof line), 0);
    closestream(nullptr, 0);
}

TEST_F(Drivers, CharacterDeviceIsLineFlushed)
{
    ASSERT_GE(vlopenfile(nullptr, VLF_WRITE, "/dev/null"), 0);
    vlstream *s = vlprocstreams.curout;
    EXPECT_TRUE(s->mode & VLF_LINEFLUSH);
    // The file was opened as text, so the stream's handle is a converter, and vlconvhandle leads
    // to the file handle behind it. In a binary stream the handle is the file handle itself, as in
    // SkipOnFiles.
    EXPECT_TRUE(((vlfilehandle *)vlconvhandle((nlsconv *)s->handle))->kind & VLFH_NOSEEK);
    vlwrite_bytes(nullptr, "x\n", 2);
    EXPECT_EQ(closestream(nullptr, VLF_WRITE), 0);
}

TEST_F(Drivers, SkipOnFiles)
{
    std::string f = path("s.bin");
    spit(f, "0123456789");
    ASSERT_GE(vlopenfile(nullptr, VLF_BINARY, f.c_str()), 0);
    vlstream *s = vlprocstreams.curin;
    /* Driver level: seek on the descriptor. */
    vlfilehandle *h = (vlfilehandle *)s->handle;
    char b[4];
    // The driver's own functions are called before the stream has read anything, because a filled
    // stream buffer would have moved the descriptor ahead. Skipping 3 bytes leaves "3" as the next
    // one.
    EXPECT_EQ(file_skip(nullptr, h, 3), 0);
    EXPECT_EQ(file_read(nullptr, h, b, 2), 2);
    EXPECT_EQ(std::string(b, 2), "34");
    closestream(nullptr, 0);
}

// The name disappears at the open while the descriptor goes on taking bytes, as the system allows
// for an unlinked file. Nothing is left to remove at the close.
TEST_F(Drivers, DeleteBitRemovesTheFileAtOnce)
{
    std::string f = path("gone.txt");
    ASSERT_GE(vlopenfile(nullptr, VLF_WRITE | VLF_BINARY | VLF_DELETE, f.c_str()), 0);
    EXPECT_FALSE(exists(f));
    vlwrite_bytes(nullptr, "data", 4);
    EXPECT_EQ(closestream(nullptr, VLF_WRITE), 0);
    EXPECT_FALSE(exists(f));

    /* For reading only when the name could be written. */
    spit(f, "r");
    EXPECT_EQ(get(f, VLF_BINARY | VLF_DELETE), "r");
    EXPECT_FALSE(exists(f));
}

TEST_F(Drivers, OpenFailuresCarryTheSystemsExplanation)
{
    // The expected texts use strerror, so they fit the messages of the system the test runs on.
    // The very long name is compared by its beginning only.
    struct Case {
        std::string name;
        int mode;
        std::string expect;
    } cases[] = {
        {path("missing"), VLF_BINARY,
         "I cannot open file `" + path("missing") + "' for reading (" + strerr(ENOENT) + ")"},
        {path("no/such/dir/f"), VLF_WRITE,
         "I cannot open file `" + path("no/such/dir/f") + "' for writing (" + strerr(ENOENT) + ")"},
        {"/dev/null/x", VLF_WRITE,
         "I cannot open file `/dev/null/x' for writing (" + strerr(ENOTDIR) + ")"},
        {dir, VLF_WRITE, "I cannot open file `" + dir + "' for writing (" + strerr(EISDIR) + ")"},
        {dir, 0, "I cannot open file `" + dir + "' for reading (" + strerr(EISDIR) + ")"},
        {"nosuch:x", VLF_WRITE, "I cannot find IO driver `nosuch'"},
        {"enc:bogus-enc," + path("x"), VLF_WRITE,
         "I cannot open file `enc:bogus-enc," + path("x") +
             "' for writing (encoding `bogus-enc' not supported)"},
        {"tee:x", 0, "I cannot open file `tee:x' for reading (open mode not supported by driver)"},
        {std::string(1100, 'a'), VLF_WRITE, "I cannot open file `aaaa"},
    };
    for (const Case &c : cases) {
        clear_errors();
        EXPECT_LT(vlopenfile(nullptr, c.mode, c.name.c_str()), 0) << c.name;
        EXPECT_HAS(errors(), c.expect);
        // One stream is open before and after. A failed open must give its slot back, or repeated
        // failures would use up the table.
        EXPECT_EQ(open_streams(), 1);
    }
}

// The driver is called directly, without the stream layer, so the explanation is read from the
// stream state and no message is printed. A name of blanks is refused in the same way as an empty
// one.
TEST_F(Drivers, PathCheckFailuresAreExplained)
{
    struct Case {
        std::string arg;
        int err;
    } cases[] = {{std::string(1100, 'a'), ENAMETOOLONG}, {"", EACCES}, {"  ", EACCES}};
    for (const Case &c : cases) {
        int mode = VLF_WRITE, enc = VLENC_NONE;
        // The explanation stays in the state until it is cleared, so a case could otherwise pass
        // on the text of the one before.
        vlclearexplain(&vlprocstreams);
        EXPECT_EQ(file_open(nullptr, &mode, c.arg.c_str(), &enc), nullptr);
        EXPECT_EQ(std::string(vlprocstreams.explain), strerr(c.err)) << c.arg;
    }
}

TEST_F(Drivers, RestrictionsRefuseWithAccessDenied)
{
    std::string f = path("w.txt");
    vlrestrictions = VLRESTR_WRITETMP;
    EXPECT_LT(vlopenfile(nullptr, VLF_WRITE, f.c_str()), 0);
    EXPECT_HAS(errors(), ("for writing (" + strerr(EACCES) + ")"));
    // The refusal must come before the system's open, which would already have created the file.
    EXPECT_FALSE(exists(f));
    /* Reading stays free; writing inside the temporary directory too. */
    spit(f, "r");
    EXPECT_EQ(get(f), "r");
    EXPECT_EQ(put("tmp:w.txt", "t"), 0);
    EXPECT_EQ(get("tmp:w.txt"), "t");
}

/* ---- Update mode: the old file as input, kept as "name~" ----------------- */

TEST_F(Drivers, UpdateModeKeepsBackupAsInput)
{
    std::string f = path("data.dat");
    spit(f, "old contents\n");
    // With VLF_INIT the existing file becomes the input of the new output, reached through drvin.
    // Its name carries the ":" that selects the file driver.
    ASSERT_GE(vlopenfile(nullptr, VLF_WRITE | VLF_INIT, f.c_str()), 0);
    vlstream *out = vlprocstreams.curout;
    ASSERT_NE(out->drvin, nullptr);
    EXPECT_EQ(std::string(out->drvin->name), ":" + f);
    EXPECT_TRUE(out->mode & VLF_BACKUP);
    EXPECT_EQ(slurp(f), "old contents\n") << "the old file stays until the new one is complete";
    vlwrite_bytes(nullptr, "new\n", 4);
    EXPECT_EQ(closestream(nullptr, VLF_WRITE), 0);
    // Only the close puts the new contents under the name and the old ones under "name~". Until
    // then a reader still sees the old file.
    EXPECT_EQ(slurp(f), "new\n");
    EXPECT_EQ(slurp(f + "~"), "old contents\n");
    EXPECT_EQ(open_streams(), 1) << "the backup input closes with the output";
}

TEST_F(Drivers, UpdateModeFailureRestoresTheFile)
{
    std::string f = path("keep.dat");
    spit(f, "precious");
    /* Leave exactly one descriptor free: the new file's open fails. */
    int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    struct rlimit old;
    getrlimit(RLIMIT_NOFILE, &old);
    struct rlimit lim = old;
    lim.rlim_cur = (rlim_t)lowest + 1;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lim), 0);
    int r = vlopenfile(nullptr, VLF_WRITE | VLF_INIT, f.c_str());
    // The limit goes back before the checks, because slurp and the messages need descriptors too.
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_LT(r, 0);
    EXPECT_EQ(slurp(f), "precious");
    EXPECT_FALSE(exists(f + "~"));
    EXPECT_HAS(errors(), (strerr(EMFILE)));
    EXPECT_EQ(open_streams(), 1);

    /* A backup name that is a directory is left alone; the update goes on. */
    ASSERT_EQ(mkdir((f + "~").c_str(), 0700), 0);
    // A file inside keeps the directory from being empty, so it cannot be replaced or removed by a
    // plain rename or rmdir.
    spit(f + "~/inside", "");
    clear_errors();
    ASSERT_EQ(put(f, "new", VLF_WRITE | VLF_INIT | VLF_BINARY), 0);
    EXPECT_EQ(slurp(f), "new");
    EXPECT_EQ(slurp(f + "~/inside"), "");
}

TEST_F(Drivers, UpdateModeRefusesAnOldFileItCannotRewrite)
{
    // The first text opens a bracket and does not close it; the second closes one that was not
    // opened. Both are refused before anything is written, so the file and the stream count stay
    // as they were.
    const char *bad[] = {"a: [1 2\nb: 3\n", "a: 1 ]\n"};
    for (const char *old : bad) {
        std::string f = path("broken.dat");
        spit(f, old);
        clear_errors();
        EXPECT_LT(vlopenfile(nullptr, VLF_WRITE | VLF_INIT, f.c_str()), 0) << old;
        EXPECT_HAS(errors(), "old file cannot be updated");
        EXPECT_EQ(slurp(f), old) << "nothing changed";
        EXPECT_EQ(open_streams(), 1);
    }
    /* Brackets inside quotes and comments do not count. */
    std::string f = path("fine.dat");
    // One bracket is in single quotes, one follows the "!" of a comment, and one follows an
    // escaped quote inside double quotes. What remains is [1 [2] 3], which balances.
    spit(f, "a: '[' ! ] comment\nb: \"x\\\"[\" c: [1 [2] 3]\n");
    ASSERT_EQ(put(f, "new", VLF_WRITE | VLF_INIT | VLF_BINARY), 0);
    EXPECT_EQ(slurp(f), "new");
}

/* ---- Files written as a whole (VLF_REPLACE) ----------------------------------- */

TEST_F(Drivers, WholeFileTargetsKeepWhatTheyAre)
{
    const int whole = VLF_WRITE | VLF_BINARY | VLF_REPLACE;
    /* A link: its target is written, the link stays. */
    std::string real = path("real.txt"), link = path("link.txt");
    spit(real, "old");
    // The link's target is relative, so it is resolved from the folder of the link and not from
    // the current directory.
    ASSERT_EQ(symlink("real.txt", link.c_str()), 0);
    ASSERT_EQ(put(link, "via link", whole), 0);
    struct stat st;
    // lstat describes the link itself. stat would follow it and report the regular file in both
    // cases.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(slurp(real), "via link");
    /* A directory is refused and stays. */
    std::string d = path("adir");
    ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
    EXPECT_EQ(put(d, "x", whole), -100);
    EXPECT_TRUE(isdirectory(d.c_str()));
}

/* Devices made in the test's folder with the numbers of the null and the
 * full device (the machine's own are never aimed at). */
TEST_F(Drivers, WholeFileDevicesAreWrittenInPlace)
{
    const int whole = VLF_WRITE | VLF_BINARY | VLF_REPLACE;
    std::string nulldev = path("nulldev"), fulldev = path("fulldev"), null = path("null");
    // Making a device node needs a privilege that many test environments lack, so a refusal skips
    // the test and does not fail it.
    if (mknod(nulldev.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        mknod(fulldev.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "the sandbox refuses mknod of a character device (" << strerror(errno)
                     << ")";
    /* The null device through a link: written, never renamed. */
    ASSERT_EQ(symlink(nulldev.c_str(), null.c_str()), 0);
    ASSERT_EQ(put(null, "dropped", whole), 0);
    struct stat st;
    // Replacing the node by a renamed file would leave a regular file under this name. The type
    // and the device numbers must both be unchanged.
    ASSERT_EQ(lstat(nulldev.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    ASSERT_EQ(lstat(null.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    /* A full device: the write fails, the close says so. */
    clear_errors();
    // The single byte waits in the stream's buffer, so the device is first asked to take it when
    // the stream is closed, and the error shows up there.
    EXPECT_NE(put(fulldev, "x", whole), 0);
    EXPECT_HAS(errors(), strerr(ENOSPC));
    ASSERT_EQ(lstat(fulldev.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(Drivers, FailedWholeFileWriteKeepsTheOriginal)
{
    std::string f = path("precious.dat");
    spit(f, "precious");
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. Ignoring it
    // makes the write fail with an error that the code under test can handle.
    struct sigaction ign, oldact;
    memset(&ign, 0, sizeof ign);
    ign.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ign, &oldact);
    struct rlimit lim, saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    lim = saved;
    lim.rlim_cur = 4; /* a write past 4 bytes fails as on a full disk */
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    int r = put(f, std::string(20000, 'x'), VLF_WRITE | VLF_BINARY | VLF_REPLACE);
    // The limit holds for the whole process. It is lifted before the checks so that the test's own
    // output is not cut off by it.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &oldact, nullptr);
    EXPECT_NE(r, 0);
    EXPECT_EQ(slurp(f), "precious");
    // ls -A also lists names that begin with a dot, so a temporary file left in the folder is
    // counted if it carries the name of the target.
    EXPECT_EQ(shell("test $(ls -A '" + dir + "' | grep -c precious) = 1"), 0)
        << "no new file is left beside it";
}

/* A file written as a whole gets its bytes in large pieces: whatever the
 * sizes of the writes, around and far beyond the piece, the file holds
 * exactly what was written, in order, and nothing shows under its name
 * before the close; a target written directly gets its bytes as they come;
 * a write that fails only after some pieces went out (the size limit
 * between two of them) still keeps the old file. */
TEST_F(Drivers, WholeFileWritesKeepEveryByteInOrder)
{
    // The sizes lie just below, at and above 2048 and 65536, together with an empty file and one
    // spanning several pieces.
    const size_t sizes[] = {0, 1, 2047, 2048, 65535, 65536, 65537, 300001};
    std::string f = path("whole.dat");
    for (size_t size : sizes) {
        spit(f, "old");
        std::string data(size, 0);
        // The letters repeat every 26 bytes, but the pattern shifts by one after each 1000. Two
        // pieces swapped or written twice would therefore show.
        for (size_t k = 0; k < size; k++)
            data[k] = (char)('a' + (k * 7 + k / 1000) % 26);
        ASSERT_GE(vlopenfile(nullptr, VLF_WRITE | VLF_BINARY | VLF_REPLACE, f.c_str()), 0);
        /* writes of varied lengths, some larger than the stream's buffer */
        size_t at = 0;
        // The lengths run 1, 4, 13, 40, 121, 364, 1093, 3280, 840 and so on, at most 9001, so the
        // writes do not line up with any buffer edge. For size 0 the loop does not run, and the
        // close must still produce an empty file.
        for (int step = 1; at < size; step = step * 3 % 9001 + 1) {
            size_t n = std::min(size - at, (size_t)step);
            vlwrite_bytes(nullptr, data.data() + at, (int)n);
            at += n;
        }
        EXPECT_EQ(slurp(f), "old") << size << ": the old file until the close";
        EXPECT_EQ(closestream(nullptr, VLF_WRITE), 0) << size;
        // Compared inside EXPECT_TRUE, so a mismatch does not print two texts of up to 300001
        // characters.
        EXPECT_TRUE(slurp(f) == data) << size;
    }
    /* A FIFO is written directly: what the stream hands over reaches the
     * reader before the close. */
    std::string fifo = path("whole.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reading end is opened first and without blocking. The writer then finds a reader and
    // does not wait in its open, and a read from an empty pipe returns at once.
    int rd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(rd, 0);
    ASSERT_GE(vlopenfile(nullptr, VLF_WRITE | VLF_BINARY | VLF_REPLACE, fifo.c_str()), 0);
    // 5000 bytes fit in a Linux pipe at its default size, so the writer does not block although
    // nothing reads meanwhile.
    vlwrite_bytes(nullptr, std::string(5000, 'f').data(), 5000);
    char got[8192];
    ssize_t early = read(rd, got, sizeof got);
    EXPECT_GE(early, 4096) << "the stream's full buffers are on their way";
    EXPECT_EQ(closestream(nullptr, VLF_WRITE), 0);
    ssize_t rest = read(rd, got, sizeof got);
    // read returns 0 or -1 when nothing is there, and such results must not be added to the sum.
    EXPECT_EQ((early > 0 ? early : 0) + (rest > 0 ? rest : 0), 5000);
    close(rd);
    // The name of the pipe also contains "whole" and would be counted by the grep at the end of
    // this test.
    unlink(fifo.c_str());
    spit(f, "precious");
    struct sigaction ign, oldact;
    memset(&ign, 0, sizeof ign);
    ign.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ign, &oldact);
    struct rlimit lim, saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    lim = saved;
    lim.rlim_cur = 100000; /* reached after the first pieces went out */
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    int r = put(f, std::string(300000, 'y'), VLF_WRITE | VLF_BINARY | VLF_REPLACE);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &oldact, nullptr);
    EXPECT_NE(r, 0);
    EXPECT_EQ(slurp(f), "precious");
    EXPECT_EQ(shell("test $(ls -A '" + dir + "' | grep -c whole) = 1"), 0)
        << "no new file is left beside it";
}

/* A writer that finds its own output incomplete closes it with VLF_DISCARD:
 * a file written as a whole keeps its old contents, text or binary, new or
 * update mode; a plain output keeps what was written. */
TEST_F(Drivers, DiscardedWholeFileWriteKeepsTheOriginal)
{
    // Binary, text and update mode take different ways to the final file, and all three must leave
    // the old contents in place.
    static const int modes[] = {VLF_WRITE | VLF_BINARY | VLF_REPLACE, VLF_WRITE | VLF_REPLACE,
                                VLF_WRITE | VLF_INIT | VLF_BINARY};
    std::string f = path("kept.dat");
    clear_errors();
    for (int mode : modes) {
        spit(f, "precious");
        ASSERT_GE(vlopenfile(nullptr, mode, f.c_str()), 0) << mode;
        vlwrite_bytes(nullptr, "half", 4);
        // The close answers with a failure, but no message is printed. The caller already knows
        // why it gave up.
        EXPECT_NE(closestream(nullptr, VLF_WRITE | VLF_DISCARD), 0) << mode;
        EXPECT_EQ(slurp(f), "precious") << mode;
        // The count of one also covers update mode: no "kept.dat~" may be left when the new
        // contents are thrown away.
        EXPECT_EQ(shell("test $(ls -A '" + dir + "' | grep -c kept) = 1"), 0)
            << "no new file is left beside it, mode " << mode;
    }
    EXPECT_EQ(errors(), "") << "the writer reports its own failure";
    ASSERT_GE(vlopenfile(nullptr, VLF_WRITE | VLF_BINARY, f.c_str()), 0);
    vlwrite_bytes(nullptr, "plain", 5);
    // A plain output has no second file to throw away, so the bytes already handed over stay in
    // it.
    closestream(nullptr, VLF_WRITE | VLF_DISCARD);
    EXPECT_EQ(slurp(f), "plain");
}

/* ---- Restricted runs: what is opened is what was checked ---------------------- */

TEST_F(Drivers, SwappedLinkNeverOpensOutsideTheAllowedDirectories)
{
    std::string inside = path("in"), outside = path("out");
    ASSERT_EQ(mkdir(inside.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
    spit(inside + "/mine", "mine");
    spit(outside + "/secret", "secret");
    // The global owns this copy, which is freed by hand below and then set to null.
    vldefworkdir = strdup(inside.c_str());
    vlrestrictions = VLRESTR_WORKDIR | VLRESTR_NOTMP;
    std::string link = inside + "/swap", a = inside + "/a.tmp", b = inside + "/b.tmp";
    std::atomic<bool> stop(false);
    // Each round points the link first at the allowed file and then at the one outside. rename
    // replaces the link in one step, so after the first round the name exists at any instant and a
    // reader may catch either target. The unlink before each symlink is needed because symlink
    // fails on an existing name.
    std::thread swapper([&] {
        while (!stop) {
            unlink(a.c_str());
            symlink("mine", a.c_str());
            rename(a.c_str(), link.c_str());
            unlink(b.c_str());
            symlink((outside + "/secret").c_str(), b.c_str());
            rename(b.c_str(), link.c_str());
        }
    });
    int reached = 0, opened = 0;
    // A check of the name followed by a separate open would let the link change in between. Many
    // tries are made because hitting that moment depends on how the two threads are scheduled.
    for (int i = 0; i < 1500; i++) {
        std::string got = get(link, VLF_BINARY | VLF_SILENT);
        opened += got != "<open failed>";
        reached += got == "secret";
    }
    stop = true;
    // The thread must have ended before its strings and the stop flag go out of scope.
    swapper.join();
    vlrestrictions = 0;
    free(vldefworkdir);
    vldefworkdir = nullptr;
    EXPECT_EQ(reached, 0) << "of " << opened << " opens";
    // If each open had failed, the check for the secret would pass without having tested anything.
    EXPECT_GT(opened, 0);
}

/* ---- tmp ------------------------------------------------------------------------ */

TEST_F(Drivers, TmpFilesLiveInTheTemporaryDirectory)
{
    ASSERT_EQ(put("tmp:t1.txt", "tmpdata"), 0);
    std::string td = gettmpdir();
    // The temporary directory must lie below the folder of the test, so the files made here do not
    // mix with others on the machine.
    EXPECT_EQ(td.compare(0, dir.size(), dir), 0) << td;
    EXPECT_EQ(slurp(td + "/t1.txt"), "tmpdata");
    EXPECT_EQ(get("tmp:t1.txt"), "tmpdata");
    // The folder "sub" is not created in this test, so the dots must be resolved in the text of
    // the name. Handed to the system as it stands, the path would lead through a missing folder.
    EXPECT_EQ(get("tmp:./sub/../t1.txt"), "tmpdata");

    const char *escapes[] = {"../x", "a/../../x", ".."};
    for (const char *e : escapes) {
        clear_errors();
        EXPECT_LT(vlopenfile(nullptr, VLF_WRITE, (std::string("tmp:") + e).c_str()), 0);
        EXPECT_HAS(errors(), "(" + strerr(EACCES) + ")");
        // The results tell the two names apart: tmp_move gives 1 when the source is refused and 2
        // when the destination is.
        EXPECT_EQ(tmp_delete(nullptr, e), 1);
        EXPECT_EQ(tmp_move(nullptr, e, "y"), 1);
        EXPECT_EQ(tmp_move(nullptr, "t1.txt", e), 2);
    }
    EXPECT_FALSE(exists(dir + "/x"));
    /* A link inside that leads out is refused too. */
    ASSERT_EQ(symlink(dir.c_str(), (td + "/out").c_str()), 0);
    EXPECT_LT(vlopenfile(nullptr, VLF_WRITE, "tmp:out/x"), 0);
    EXPECT_FALSE(exists(dir + "/x"));
}

// The temporary directory is closed altogether, so an ordinary name such as "x" gets the same
// answers that an escaping one gets elsewhere.
TEST_F(Drivers, NoTemporaryFilesUnderRestriction)
{
    vlrestrictions = VLRESTR_NOTMP;
    EXPECT_LT(vlopenfile(nullptr, VLF_WRITE, "tmp:x"), 0);
    EXPECT_HAS(errors(), ("(" + strerr(EACCES) + ")"));
    EXPECT_EQ(tmp_delete(nullptr, "x"), 1);
    EXPECT_EQ(tmp_move(nullptr, "x", "y"), 1);
}

/* ---- sysfd ------------------------------------------------------------------------ */

/* Run fn with descriptor fd pointing at a file; returns what was written. */
template <class F> std::string with_fd_on_file(int fd, const std::string &file, F fn)
{
    // The duplicate keeps the original target of fd alive while fd points at the file. A failed
    // ASSERT inside fn returns from the lambda only, so the lines that restore fd still run.
    int save = dup(fd);
    int f = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(f, fd);
    // fd now refers to the file itself, so the first descriptor is no longer needed.
    close(f);
    fn();
    dup2(save, fd);
    close(save);
    return slurp(file);
}

TEST_F(Drivers, SysfdStandardOutput)
{
    std::string got = with_fd_on_file(1, path("out1"), [&] {
        ASSERT_GE(vlopenfile(nullptr, VLF_WRITE, "sysfd:1"), 0);
        vlstream *s = vlprocstreams.curout;
        EXPECT_TRUE(s->mode & VLF_LINEFLUSH);
        // The stream does not own the descriptor. The close therefore leaves standard output open,
        // which is checked after fd 1 has been put back.
        EXPECT_FALSE(s->mode & VLF_OWNHANDLE);
        /* Redirected to a file: the system's encoding. */
        EXPECT_EQ(TNLSgetenc((nlsconv *)s->handle, nullptr), TNLSgetencid("sys"));
        vlwrite_bytes(nullptr, "to stdout\n", 10);
        EXPECT_EQ(closestream(nullptr, VLF_WRITE), 0);
    });
    EXPECT_EQ(got, "to stdout\n");
    EXPECT_NE(fcntl(1, F_GETFD), -1) << "standard output stays open";
}

TEST_F(Drivers, SysfdOnACharacterDeviceUsesTheConsoleEncoding)
{
    // /dev/null is a character device, so the driver treats it as a console and picks the "tty"
    // encoding, where a regular file gets "sys".
    with_fd_on_file(2, "/dev/null", [&] {
        ASSERT_GE(vlopenfile(nullptr, VLF_WRITE, "sysfd:2"), 0);
        vlstream *s = vlprocstreams.curout;
        EXPECT_TRUE(s->mode & VLF_LINEFLUSH);
        EXPECT_EQ(TNLSgetenc((nlsconv *)s->handle, nullptr), TNLSgetencid("tty"));
        EXPECT_EQ(closestream(nullptr, VLF_WRITE), 0);
        /* An encoding given by the name is kept. */
        ASSERT_GE(vlopenfile(nullptr, VLF_WRITE, "enc:iso-8859-15,sysfd:2"), 0);
        s = vlprocstreams.curout;
        EXPECT_EQ(TNLSgetenc((nlsconv *)s->handle, nullptr), TNLSgetencid("iso-8859-15"));
        EXPECT_EQ(closestream(nullptr, VLF_WRITE), 0);
    });
}

TEST_F(Drivers, SysfdWithoutStandardOutputDropsBytes)
{
    // Descriptor 1 is closed during the calls. Their results are stored and checked only after it
    // is back, because the test framework reports on standard output.
    int save = dup(1);
    close(1);
    int r = vlopenfile(nullptr, VLF_WRITE | VLF_BINARY, "sysfd:1");
    int w = vlwrite_bytes(nullptr, "lost", 4);
    int f = vlwrite_flush(nullptr);
    int c = closestream(nullptr, VLF_WRITE);
    dup2(save, 1);
    close(save);
    EXPECT_GE(r, 0);
    // The writes and the close report success and leave no message, although the bytes go nowhere.
    // A program started without standard output must be able to run on.
    EXPECT_EQ(w, 0);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(errors(), "");
}

TEST_F(Drivers, SysfdGivenDescriptor)
{
    std::string f = path("fd.txt");
    int fd = open(f.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GT(fd, 2);
    // The same number in decimal and in hexadecimal, for example 9 and 0x9.
    const std::string forms[] = {std::to_string(fd), "0x" + hexname((void *)(uintptr_t)fd)};
    for (const std::string &n : forms)
        EXPECT_EQ(put("sysfd:" + n, "[" + n + "]"), 0);
    EXPECT_NE(fcntl(fd, F_GETFD), -1) << "never closed by the stream";
    // Both outputs use the same descriptor and share its offset, so the second text follows the
    // first and does not overwrite it.
    EXPECT_EQ(slurp(f), "[" + forms[0] + "][" + forms[1] + "]");
    /* Octal after a leading 0. */
    char oct[16];
    // Descriptor 9 becomes "011" here. Read as decimal it would name descriptor 11.
    snprintf(oct, sizeof oct, "0%o", fd);
    // The offset stands at the end after the writes, and reading through the same descriptor would
    // find nothing. slurp opens the file by its name and has an offset of its own.
    lseek(fd, 0, SEEK_SET);
    EXPECT_EQ(get(std::string("sysfd:") + oct), slurp(f));
    close(fd);

    EXPECT_LT(vlopenfile(nullptr, VLF_WRITE, "sysfd:987"), 0);
    EXPECT_HAS(errors(), ("`sysfd:987' for writing (" + strerr(EBADF) + ")"));
}

TEST_F(Drivers, RestrictedRunMayUseOnlyStandardDescriptors)
{
    // The run context decides here. With it, a descriptor outside the standard ones is refused
    // with EACCES while standard error is allowed; with a null context the same name opens.
    start_model();
    std::string f = path("fd.txt");
    int fd = open(f.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    vlrestrictions = VLRESTR_WRITETMP;
    std::string name = "sysfd:" + std::to_string(fd);
    EXPECT_LT(vlopenfile(ctx(), VLF_WRITE, name.c_str()), 0);
    EXPECT_HAS(errors(), ("`" + name + "' for writing (" + strerr(EACCES) + ")"));
    EXPECT_EQ(put("sysfd:2", "", VLF_WRITE, ctx()), 0);
    /* The host itself (no run context) is not a restricted run. */
    EXPECT_EQ(put(name, "host"), 0);
    close(fd);
    EXPECT_EQ(slurp(f), "host");
}

/* ---- null ------------------------------------------------------------------------- */

TEST_F(Drivers, NullDriver)
{
    EXPECT_EQ(get("null:"), "");
    EXPECT_EQ(get("null:anything at all", 0), "");
    ASSERT_GE(vlopenfile(nullptr, VLF_WRITE | VLF_BINARY, "null:"), 0);
    std::string big(100000, 'z');
    // The count is not echoed: 0 means success, as in the test without standard output.
    EXPECT_EQ(vlwrite_bytes(nullptr, big.data(), (int)big.size()), 0);
    EXPECT_EQ(closestream(nullptr, VLF_WRITE), 0);
    EXPECT_EQ(errors(), "");
}

/* ---- mem: the address form --------------------------------------------------------- */

TEST_F(Drivers, MemAddressForm)
{
    char block[16];
    int32_t len = -1;
    // The parts are the address of the block, its size, and the address of a 32-bit length. The
    // driver writes the length there when writing and reads it when reading.
    std::string name = "mem:" + hexname(block) + "/16/" + hexname(&len);
    ASSERT_EQ(put(name, "hello"), 0);
    EXPECT_EQ(len, 5);
    EXPECT_EQ(std::string(block, 5), "hello");
    /* Reading takes the length from the size address. */
    EXPECT_EQ(get(name), "hello");
    // Without a length address the size itself says how much there is to read, so 3 gives "hel".
    EXPECT_EQ(get("mem:0x" + hexname(block) + "/3"), "hel");
    /* Append continues after the recorded length. */
    ASSERT_EQ(put(name, " you", VLF_WRITE | VLF_APPEND | VLF_BINARY), 0);
    // The append starts at the recorded length 5 and adds 4 bytes.
    EXPECT_EQ(len, 9);
    EXPECT_EQ(std::string(block, 9), "hello you");

    /* Beyond its size: the bytes that fit are kept and the write fails. */
    clear_errors();
    // 19 characters go into 16 bytes. The block is filled and the recorded length becomes 16, but
    // the result is an error because "XYZ" was lost.
    EXPECT_NE(put(name, "0123456789abcdefXYZ"), 0);
    EXPECT_EQ(std::string(block, 16), "0123456789abcdef");
    EXPECT_EQ(len, 16);
    EXPECT_HAS(errors(), ("Error when writing to the file `" + name + "'"));
}

TEST_F(Drivers, MemArgumentForms)
{
    start_model();
    char block[8];
    std::string a = "0x" + hexname(block);
    // Sizes follow C notation with k or m added: 0x10 is 16 and 010 is 8. 4096m would be 2 to the
    // power 32, beyond a signed 32-bit size, and is refused. A first part of hexadecimal digits
    // counts as an address from four digits up to the width of a pointer, 16 on a 64-bit system;
    // "abc" or 17 letters is a block name.
    struct Case {
        std::string arg;
        bool inrun;        /* opened for writing with the model's context */
        const char *error; /* null: opens */
        int32_t size;
    } cases[] = {
        {a + "/1k", false, nullptr, 1024},
        {a + "/2K", false, nullptr, 2048},
        {a + "/1024m", false, nullptr, 1024 * 1048576},
        {a + "/4096m", false, "invalid size or name", 0},
        {a + "/4194303k", false, "invalid size or name", 0},
        {a + "/0x10", false, nullptr, 16},
        {a + "/010", false, nullptr, 8},
        {a + "/5", false, nullptr, 5}, /* the address form is not rounded */
        {a + "/5x", false, "invalid size or name", 0},
        {a + "/5/", false, "invalid size or name", 0},
        {a, false, "base address is NULL or no size given", 0},
        {a + "/", false, "base address is NULL or no size given", 0},
        {"0/16", false, "base address is NULL or no size given", 0},
        /* one digit more than an address holds */
        {"1" + std::string(sizeof(void *) * 2, 'f') + "/16", false,
         "base address is NULL or no size given", 0},
        {"abcd/8", false, nullptr, 8}, /* four hexadecimal letters: an address */
        {"abcdef012345/8", false, nullptr, 8}, /* up to the digits of an address */
        {std::string(sizeof(void *) * 2 + 1, 'e') + "/8", true, nullptr, 8}, /* more: a name */
        {"abc/8", false, "named blocks require an execution context", 0},
        {"abc/8", true, nullptr, 8},   /* three: a name with a minimum size */
        {"abc/5/3", true, nullptr, 8}, /* minimum and step rounded up to 8 */
        {"", false, "name must be an identifier or address/size", 0},
        {"-x", false, "name must be an identifier or address/size", 0},
        {"&", false, "name must be an identifier or address/size", 0},
        {"&0", false, "base address is NULL or no size given", 0},
        {"blk/x", true, "invalid size or name", 0},
        {"blk/8/", true, "invalid size or name", 0},
    };
    for (const Case &k : cases) {
        TRNMcontext *c = k.inrun ? ctx() : nullptr;
        int mode = k.inrun ? VLF_WRITE | VLF_BINARY : VLF_BINARY;
        int enc = VLENC_NONE;
        vlclearexplain(vlgetstreamstate(c));
        // The addresses of some rows are made up, so the blocks are opened and closed but not read
        // or written.
        void *h = mem_driver_open(c, &mode, k.arg.c_str(), &enc);
        if (k.error) {
            EXPECT_EQ(h, nullptr) << k.arg;
            EXPECT_STREQ(vlgetstreamstate(c)->explain, k.error) << k.arg;
            continue;
        }
        ASSERT_NE(h, nullptr) << k.arg;
        EXPECT_EQ(((vlmemblk *)h)->size, k.size) << k.arg;
        if (k.arg == "abc/5/3") {
            EXPECT_EQ(((vlmemblk *)h)->step, 8);
        }
        mem_close(c, h, k.inrun ? VLF_BINARY : mode); /* keep the size */
    }
}

TEST_F(Drivers, RestrictedRunRefusesRawAddresses)
{
    start_model();
    char block[16] = "secret";
    // The "&" form takes the address of such a pair, a data pointer followed by a 32-bit size, so
    // the order and types of the two fields matter.
    struct {
        char *data;
        int32_t size;
    } pair = {nullptr, 0};
    vlrestrictions = VLRESTR_WRITETMP;
    const std::string names[] = {"mem:" + hexname(block) + "/16", "mem:&" + hexname(&pair)};
    for (const std::string &n : names) {
        clear_errors();
        EXPECT_EQ(get(n, VLF_BINARY, ctx()), "<open failed>") << n;
        EXPECT_HAS(errors(), ("(" + strerr(EACCES) + ")"));
    }
    EXPECT_EQ(mem_delete(ctx(), ("&" + hexname(&pair)).c_str()), 1);
    /* Named blocks stay usable. */
    EXPECT_EQ(put("mem:blk", "ok", VLF_WRITE | VLF_BINARY, ctx()), 0);
    EXPECT_EQ(get("mem:blk", VLF_BINARY, ctx()), "ok");
    /* The host itself is no restricted run: the loader reads key texts so. */
    EXPECT_EQ(get(names[0].substr(0, names[0].size() - 3) + "/6"), "secret");
}

/* ---- mem: the indirect form --------------------------------------------------------- */

TEST_F(Drivers, MemIndirectFormHandsTheBlockBack)
{
    struct {
        char *data;
        int32_t size;
    } pair = {nullptr, 0};
    std::string name = "mem:&" + hexname(&pair) + "/64";
    std::string text(5000, 'q');
    text += "end";
    ASSERT_EQ(put(name, text), 0);
    // The driver allocated the block and handed it over at the close. From here on the pair owns
    // it, and TRNMfreememblk releases it and clears both fields.
    ASSERT_NE(pair.data, nullptr);
    EXPECT_EQ(pair.size, (int32_t)text.size());
    EXPECT_EQ(std::string(pair.data, (size_t)pair.size), text);
    EXPECT_EQ(get(name), text);
    ASSERT_EQ(put(name, "+", VLF_WRITE | VLF_APPEND | VLF_BINARY), 0);
    EXPECT_EQ(pair.size, (int32_t)text.size() + 1);
    /* Rewritten with nothing: the data is freed. */
    ASSERT_EQ(put(name, ""), 0);
    // No empty block is kept: data is null again, so a caller may test the pointer to see whether
    // there is anything.
    EXPECT_EQ(pair.data, nullptr);
    EXPECT_EQ(pair.size, 0);
    ASSERT_EQ(put(name, "abc"), 0);
    EXPECT_EQ(TRNMfreememblk(&pair), 0);
    EXPECT_EQ(pair.data, nullptr);
    EXPECT_EQ(pair.size, 0);
    // A null pair is answered with 1 and does not crash, where a successful release gives 0.
    EXPECT_EQ(TRNMfreememblk(nullptr), 1);
}

TEST_F(Drivers, MemGrowthBySteps)
{
    struct {
        char *data;
        int32_t size;
    } pair = {nullptr, 0};
    // The suffix is the minimum size and the step. A step of 100 is rounded up to 104, which holds
    // all 40 bytes. A step of 16 grows from 16 to 48. With step 0 the size doubles until it is
    // enough: 16, 32, 64, or from a minimum of 20, rounded to 24, to 48.
    struct Case {
        std::string suffix;
        int32_t first; /* size after the first write of 10 bytes */
        int32_t second; /* after 30 more */
    } cases[] = {
        {"", 4096, 4096}, {"/0/100", 104, 104}, {"/0/16", 16, 48},
        {"/0/0", 16, 64}, {"/20/0", 24, 48},
    };
    for (const Case &k : cases) {
        std::string arg = "&" + hexname(&pair) + k.suffix;
        int mode = VLF_WRITE | VLF_BINARY, enc = VLENC_NONE;
        vlmemblk *b = (vlmemblk *)mem_driver_open(nullptr, &mode, arg.c_str(), &enc);
        ASSERT_NE(b, nullptr) << arg;
        char ten[10] = {}, thirty[30] = {};
        EXPECT_EQ(mem_write(nullptr, b, ten, 10), 10);
        EXPECT_EQ(b->size, k.first) << arg;
        EXPECT_EQ(mem_write(nullptr, b, thirty, 30), 30);
        EXPECT_EQ(b->size, k.second) << arg;
        mem_close(nullptr, b, mode);
        // The pair gets the number of bytes written, not the larger allocated size.
        EXPECT_EQ(pair.size, 40);
        TRNMfreememblk(&pair);
    }
}

TEST_F(Drivers, MemWriteNeverOverflowsTheSize)
{
    struct {
        char *data;
        int32_t size;
    } pair = {(char *)malloc(16), 16};
    std::string arg = "&" + hexname(&pair) + "/0/0";
    int mode = VLF_WRITE | VLF_APPEND | VLF_BINARY, enc = VLENC_NONE;
    vlmemblk *b = (vlmemblk *)mem_driver_open(nullptr, &mode, arg.c_str(), &enc);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->position, 16);
    char small[4] = {};
    /* position + count beyond 2^31 - 1: refused before any resize. */
    vlclearexplain(&vlprocstreams);
    // Position 16 plus 0x7ffffff8 is 0x80000008, which is negative in a signed 32-bit sum and
    // would look small enough to fit. The call must refuse before it touches the source, which has
    // only 4 bytes.
    EXPECT_EQ(mem_write(nullptr, b, small, 0x7ffffff8), 0);
    EXPECT_STREQ(vlprocstreams.explain, "out of memory");
    EXPECT_EQ(b->size, 16);
    EXPECT_EQ(b->position, 16);
    mem_close(nullptr, b, mode);
    TRNMfreememblk(&pair);
}

/* ---- mem: named blocks ------------------------------------------------------------- */

TEST_F(Drivers, MemNamedBlocks)
{
    start_model();
    TRNMcontext *c = ctx();
    EXPECT_EQ(get("mem:blk", VLF_BINARY, c), "<open failed>");
    EXPECT_HAS(errors(), ("for reading (file not found or name already used)"));

    ASSERT_GE(vlopenfile(c, VLF_WRITE | VLF_BINARY, "mem:blk"), 0);
    vlwrite_bytes(c, "0123456789", 10);
    // Moves the bytes from the stream's buffer into the block, so the block can be examined while
    // the stream is still open.
    vlwrite_flush(c);
    htentry *e = vlfindword(&model.d, "blk", VLLEV_LOOKUP);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, (uint32_t)VLMEMBLK_TYPE);
    EXPECT_GE(e->level, 1);
    vlmemblk *b = (vlmemblk *)e->value;
    EXPECT_EQ(b->size, 4096);
    clear_errors();
    EXPECT_LT(vlopenfile(c, VLF_BINARY, "mem:blk"), 0);
    EXPECT_HAS(errors(), ("(file already open)"));
    // The code 4 stands for a block that is still open. It must not be deleted while a stream
    // writes into it.
    EXPECT_EQ(mem_delete(c, "blk"), 4);
    EXPECT_EQ(closestream(c, VLF_WRITE), 0);
    // The close cuts the block from 4096 to the 10 bytes used, and position -1 marks it as not
    // open.
    EXPECT_EQ(b->size, 10);
    EXPECT_EQ(b->position, -1);

    EXPECT_EQ(get("mem:blk", VLF_BINARY, c), "0123456789");
    ASSERT_EQ(put("mem:blk", "AB", VLF_WRITE | VLF_APPEND | VLF_BINARY, c), 0);
    EXPECT_EQ(get("mem:blk", VLF_BINARY, c), "0123456789AB");
    ASSERT_EQ(put("mem:other/1k", "x", VLF_WRITE | VLF_BINARY, c), 0);

    htentry *list = vlfindword(&model.d, "!memblst", VLLEV_LOOKUP);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->type, (uint32_t)VLMEMLIST_TYPE);
    // The hidden word "!memblst" heads a list of the named blocks, and its value is the entry made
    // last.
    EXPECT_EQ(((htentry *)list->value)->name, std::string("other"));

    /* Freed at reset and run start: the words stay with size 0. */
    freememblocks(c);
    // Freeing the blocks leaves their records in place, so b may still be read here. The name then
    // opens as an empty file and does not fail.
    EXPECT_EQ(b->size, 0);
    EXPECT_EQ(get("mem:blk", VLF_BINARY, c), "");

    EXPECT_EQ(mem_delete(c, "blk"), 0);
    EXPECT_EQ(e->type, 0u);
    // A second delete, a name that is no identifier and a missing context give the same answer, 1.
    EXPECT_EQ(mem_delete(c, "blk"), 1);
    EXPECT_EQ(mem_delete(c, "9blk"), 1);
    EXPECT_EQ(mem_delete(nullptr, "other"), 1);
    EXPECT_EQ(get("mem:blk", VLF_BINARY, c), "<open failed>");
    EXPECT_EQ(get("mem:other", VLF_BINARY, c), "") << "freed with the others";

    /* The delete bit removes the block at close. */
    ASSERT_EQ(put("mem:tmpblk", "t", VLF_WRITE | VLF_BINARY | VLF_DELETE, c), 0);
    EXPECT_EQ(get("mem:tmpblk", VLF_BINARY, c), "<open failed>");
}

TEST_F(Drivers, MemNameOfAnotherWordIsRefused)
{
    start_model();
    // The word already has a type, so it belongs to something else. Making it a block would
    // overwrite the value of that identifier.
    htentry *w = vlfindword(&model.d, "xvar", 0);
    w->type = 0x1002; /* a model identifier with a type */
    EXPECT_EQ(put("mem:xvar", "x", VLF_WRITE | VLF_BINARY, ctx()), -100);
    EXPECT_HAS(errors(), ("(file not found or name already used)"));
    /* A typeless word below level 1 is duplicated at level 1. */
    htentry *plain = vlfindword(&model.d, "plain", 0);
    ASSERT_EQ(put("mem:plain", "p", VLF_WRITE | VLF_BINARY, ctx()), 0);
    htentry *now = vlfindword(&model.d, "plain", VLLEV_LOOKUP);
    // The word of level 0 is left untouched, and the block lives in a duplicate at level 1, which
    // goes away with the run and brings the old word back into view.
    EXPECT_NE(now, plain);
    EXPECT_EQ(now->level, 1);
    EXPECT_EQ(plain->type, 0u);
}

/* ---- The report of an unreadable item ------------------------------------------------ */

TEST_F(Drivers, InitReadErrorReports)
{
    std::string f = path("d.txt");
    spit(f, "line1\nab");
    ASSERT_GE(vlopenfile(nullptr, 0, f.c_str()), 0);
    char buf[64];
    vlfgetsl(nullptr, buf, sizeof buf);
    initreaderr(nullptr, "L1", 0);
    EXPECT_HAS(errors(), ("Error when reading label `L1' at line 1 of file `" + f + "'"));
    vlread_bytes(nullptr, buf, 1);
    initreaderr(nullptr, "L2", 0);
    closestream(nullptr, 0);

    ASSERT_GE(vlopenfile(nullptr, VLF_BINARY, f.c_str()), 0);
    // A binary stream has no lines, so the report uses the position handed in by the caller.
    initreaderr(nullptr, "L3", 77);
    closestream(nullptr, 0);
    ASSERT_GE(vlopenfile(nullptr, VLF_BINARY | VLF_SILENT, f.c_str()), 0);
    // The silent bit of the stream also holds back this report, so the label must be missing from
    // the messages.
    initreaderr(nullptr, "L4", 1);
    closestream(nullptr, 0);
    std::string e = errors();
    EXPECT_HAS(e, ("Error when reading label `L2' at (2,"));
    EXPECT_HAS(e, ("Error when reading label `L3' at position 77 of file `" + f + "'"));
    EXPECT_EQ(e.find("L4"), std::string::npos);
}

} // namespace
