/*
 * Tests of the checked open and the whole-file replacement: what a rule
 * refuses is never opened, also while a link is being swapped; targets of
 * every kind (regular, link, device, FIFO, directory) keep what they are
 * (the devices are made in the test's folder, never the machine's own);
 * a failed write (a file-size limit, a full device) leaves the old file as
 * it was; a user who may not write a file cannot replace it.
 */
#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "plat_safefile.h"

namespace {

struct Scratch {
    std::string dir;
    Scratch()
    {
        char tmpl[] = "/tmp/platsafe-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~Scratch() { system(("rm -rf '" + dir + "'").c_str()); }
    std::string at(const std::string &name) const { return dir + "/" + name; }
};

std::string slurp(const std::string &f)
{
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit(const std::string &f, const std::string &text)
{
    std::ofstream(f, std::ios::binary) << text;
}

int entries(const std::string &dir)
{
    std::string cmd = "ls -A '" + dir + "' | wc -l";
    FILE *p = popen(cmd.c_str(), "r");
    int n = -1;
    if (p) {
        if (fscanf(p, "%d", &n) != 1)
            n = -1;
        pclose(p);
    }
    return n;
}

/* Writes text as a whole to path: 0, or the errno of the failing step. */
int replace(const std::string &path, const std::string &text)
{
    plat_replace r;
    if (plat_replace_open(&r, path.c_str(), nullptr, nullptr) != 0)
        return errno;
    for (size_t done = 0; done < text.size();) {
        ssize_t n = write(r.fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            int e = errno;
            plat_replace_abort(&r);
            return e;
        }
        done += (size_t)n;
    }
    return plat_replace_commit(&r, nullptr) == 0 ? 0 : errno;
}

TEST(SafeReplace, RegularFileReplacedWithItsMode)
{
    Scratch s;
    std::string f = s.at("a.txt");
    spit(f, "old");
    chmod(f.c_str(), 0640);
    ASSERT_EQ(replace(f, "new contents"), 0);
    EXPECT_EQ(slurp(f), "new contents");
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(s.dir), 1) << "no temporary file is left";
    /* A new file gets the usual mode. */
    ASSERT_EQ(replace(s.at("b.txt"), "b"), 0);
    EXPECT_EQ(slurp(s.at("b.txt")), "b");
}

TEST(SafeReplace, BackupKeepsTheOldFile)
{
    Scratch s;
    std::string f = s.at("d.dat");
    spit(f, "old");
    plat_replace r;
    ASSERT_EQ(plat_replace_open(&r, f.c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(write(r.fd, "new", 3), 3);
    EXPECT_EQ(slurp(f), "old") << "the target is untouched until the commit";
    ASSERT_EQ(plat_replace_commit(&r, "~"), 0);
    EXPECT_EQ(slurp(f), "new");
    EXPECT_EQ(slurp(f + "~"), "old");
}

TEST(SafeReplace, LinkTargetIsWrittenAndTheLinkStays)
{
    Scratch s;
    std::string real = s.at("real.txt"), link = s.at("link.txt");
    spit(real, "old");
    ASSERT_EQ(symlink("real.txt", link.c_str()), 0);
    ASSERT_EQ(replace(link, "through the link"), 0);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(slurp(real), "through the link");
    /* A dangling link creates its target. */
    ASSERT_EQ(symlink("made.txt", s.at("dangling").c_str()), 0);
    ASSERT_EQ(replace(s.at("dangling"), "m"), 0);
    EXPECT_EQ(slurp(s.at("made.txt")), "m");
}

TEST(SafeReplace, NewFilePermissionsAndAForcedMode)
{
    Scratch s;
    mode_t mask = umask(022);
    /* A new file gets the bits asked for, less the umask. */
    plat_replace r;
    ASSERT_EQ(plat_replace_open_perm(&r, s.at("run").c_str(), 0777, nullptr, nullptr), 0);
    ASSERT_EQ(plat_replace_write_all(&r, "x", 1), 0);
    struct stat st;
    ASSERT_EQ(stat(s.at("run").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    /* An existing file keeps its own, unless a mode is forced. */
    ASSERT_EQ(chmod(s.at("run").c_str(), 0640), 0);
    ASSERT_EQ(plat_replace_open_perm(&r, s.at("run").c_str(), 0777, nullptr, nullptr), 0);
    ASSERT_EQ(plat_replace_write_all(&r, "y", 1), 0);
    ASSERT_EQ(stat(s.at("run").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(plat_replace_open(&r, s.at("run").c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(plat_replace_setmode(&r, 0600), 0);
    ASSERT_EQ(plat_replace_write_all(&r, "z", 1), 0);
    ASSERT_EQ(stat(s.at("run").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(slurp(s.at("run")), "z");
    /* A FIFO written in place keeps its mode whatever is forced. */
    std::string fifo = s.at("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    int rd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(rd, 0);
    ASSERT_EQ(plat_replace_open(&r, fifo.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(plat_replace_setmode(&r, 0600), 0);
    ASSERT_EQ(plat_replace_write_all(&r, "p", 1), 0);
    close(rd);
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    umask(mask);
}

TEST(SafeReplace, NonRegularTargetsAreNeverRenamed)
{
    Scratch s;
    /* A FIFO is written directly: the reader gets the data. */
    std::string fifo = s.at("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int rd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(rd, 0);
    ASSERT_EQ(replace(fifo, "piped"), 0);
    char buf[16] = {0};
    EXPECT_EQ(read(rd, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "piped");
    close(rd);
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    /* A directory is refused and stays. */
    std::string d = s.at("dir");
    ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
    spit(d + "/inside", "x");
    EXPECT_EQ(replace(d, "y"), EISDIR);
    EXPECT_EQ(slurp(d + "/inside"), "x");
}

TEST(SafeReplace, FailedWriteKeepsTheOriginal)
{
    Scratch s;
    std::string f = s.at("precious.dat");
    spit(f, "precious");
    /* A file-size limit makes the write fail as a full disk does. */
    struct sigaction ign, old;
    memset(&ign, 0, sizeof ign);
    ign.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ign, &old);
    struct rlimit lim, saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    lim = saved;
    lim.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    int e = replace(f, std::string(100, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(e, EFBIG);
    EXPECT_EQ(slurp(f), "precious");
    EXPECT_EQ(entries(s.dir), 1) << "the new file is removed";
}

/* The devices are made in the test's folder with the numbers of the null
 * and the full device: the machine's own are never aimed at. */
TEST(SafeReplace, DevicesAreWrittenInPlaceAndAFullOneFails)
{
    Scratch s;
    std::string null = s.at("nulldev"), full = s.at("fulldev"), link = s.at("null");
    if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "the sandbox refuses mknod of a character device (" << strerror(errno)
                     << ")";
    /* The null device, named through a link and directly. */
    ASSERT_EQ(symlink(null.c_str(), link.c_str()), 0);
    ASSERT_EQ(replace(link, "gone"), 0);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(replace(null, "gone"), 0);
    ASSERT_EQ(lstat(null.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    /* A full device fails its write and stays a device. */
    EXPECT_EQ(replace(full, "x"), ENOSPC);
    ASSERT_EQ(lstat(full.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 7));
    EXPECT_EQ(entries(s.dir), 3) << "nothing was made beside them";
}

TEST(SafeReplace, FilesTheUserMayNotWriteAreRefused)
{
    /* The system's own rule decides, so the check runs as an ordinary
     * user in a child process (root may write anything). */
    Scratch s;
    chmod(s.dir.c_str(), 0777);
    std::string ro = s.at("readonly"), other = s.at("others");
    spit(ro, "ro");
    spit(other, "theirs");
    chmod(ro.c_str(), 0444);
    chmod(other.c_str(), 0644);
    const uid_t nobody = 65534;
    if (geteuid() == 0) {
        ASSERT_EQ(chown(ro.c_str(), nobody, nobody), 0);
    } else if (access(ro.c_str(), W_OK) == 0) {
        GTEST_SKIP() << "this user writes read-only files (a capability overrides file modes): needs root or an ordinary user";
    }
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(3);
        int a = replace(ro, "x"), b = geteuid() == nobody ? replace(other, "x") : EACCES;
        _exit(a == EACCES && b == EACCES ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "root cannot become user nobody here (setuid refused)";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(slurp(ro), "ro");
    EXPECT_EQ(slurp(other), "theirs");
    EXPECT_EQ(entries(s.dir), 2);
}

/* ---- The checked open ----------------------------------------------------- */

struct Inside {
    std::string dir;
};

int inside_only(void *data, const char *real)
{
    const std::string &d = ((Inside *)data)->dir;
    return strncmp(real, d.c_str(), d.size()) == 0 && real[d.size()] == '/' ? 0 : 1;
}

TEST(CheckedOpen, RuleSeesWhereLinksLead)
{
    Scratch in, out;
    char real[4096];
    ASSERT_NE(realpath(in.dir.c_str(), real), nullptr);
    Inside rule{real};
    spit(in.at("mine"), "mine");
    spit(out.at("secret"), "secret");
    ASSERT_EQ(symlink(out.at("secret").c_str(), in.at("escape").c_str()), 0);
    ASSERT_EQ(symlink("mine", in.at("ok").c_str()), 0);
    ASSERT_EQ(symlink(out.dir.c_str(), in.at("outdir").c_str()), 0);
    int fd = plat_fs_open_checked(in.at("ok").c_str(), O_RDONLY, 0, inside_only, &rule);
    ASSERT_GE(fd, 0);
    close(fd);
    errno = 0;
    EXPECT_LT(plat_fs_open_checked(in.at("escape").c_str(), O_RDONLY, 0, inside_only, &rule), 0);
    EXPECT_EQ(errno, EACCES);
    EXPECT_LT(plat_fs_open_checked((in.at("outdir") + "/secret").c_str(), O_RDONLY, 0,
                                   inside_only, &rule), 0);
    EXPECT_LT(plat_fs_open_checked(in.at("outdir/new").c_str(), O_WRONLY | O_CREAT, 0600,
                                   inside_only, &rule), 0);
    EXPECT_EQ(entries(out.dir), 1) << "nothing was created outside";
}

TEST(CheckedOpen, SwappedLinkNeverLeadsOutside)
{
    Scratch in, out;
    char real[4096];
    ASSERT_NE(realpath(in.dir.c_str(), real), nullptr);
    Inside rule{real};
    spit(in.at("mine"), "mine");
    spit(out.at("secret"), "secret");
    struct stat secret;
    ASSERT_EQ(stat(out.at("secret").c_str(), &secret), 0);
    std::string link = in.at("swap"), a = in.at("a.tmp"), b = in.at("b.tmp");
    std::atomic<bool> stop(false);
    std::thread swapper([&] {
        while (!stop) {
            unlink(a.c_str());
            symlink("mine", a.c_str());
            rename(a.c_str(), link.c_str());
            unlink(b.c_str());
            symlink(out.at("secret").c_str(), b.c_str());
            rename(b.c_str(), link.c_str());
        }
    });
    int reached = 0, opened = 0;
    for (int i = 0; i < 3000; i++) {
        int fd = plat_fs_open_checked(link.c_str(), O_RDONLY, 0, inside_only, &rule);
        if (fd < 0)
            continue;
        opened++;
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_ino == secret.st_ino && st.st_dev == secret.st_dev)
            reached++;
        close(fd);
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(reached, 0) << "of " << opened << " opens";
}

} // namespace
