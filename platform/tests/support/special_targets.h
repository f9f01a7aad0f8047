/*
 * Special files for the tests of writers that replace a file: a FIFO, a
 * character device made in the test's own folder with the null device's
 * numbers, and links to either. A writer aimed at one must write through
 * it and leave it what it was (same type, same device numbers), never put
 * a regular file in its place. Nothing here touches a path the test did
 * not make: the devices of /dev are only looked at.
 *
 * Use: a table of Writer cases handed to aimAtFifos and aimAtCharDevices
 * (whose reason for a refused mknod is the test's reason to skip).
 */
#ifndef VORLA_TEST_SPECIAL_TARGETS_H
#define VORLA_TEST_SPECIAL_TARGETS_H

#include <errno.h>
#include <fcntl.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace special_targets {

enum class Kind { Fifo, CharDevice, LinkToFifo, LinkToCharDevice };

inline const char *kindName(Kind k)
{
    switch (k) {
    case Kind::Fifo: return "a FIFO";
    case Kind::CharDevice: return "a character device";
    case Kind::LinkToFifo: return "a link to a FIFO";
    default: return "a link to a character device";
    }
}

inline bool leadsToFifo(Kind k) { return k == Kind::Fifo || k == Kind::LinkToFifo; }

/* A special file of kind k named path (its node beside it as path + ".node"
 * for a link). "" when made, else why it could not be (mknod refused). */
inline std::string make(Kind k, const std::string &path)
{
    bool link = k == Kind::LinkToFifo || k == Kind::LinkToCharDevice;
    std::string node = link ? path + ".node" : path;
    if (leadsToFifo(k)) {
        if (mkfifo(node.c_str(), 0640) != 0)
            return "mkfifo " + node + ": " + strerror(errno);
    } else if (mknod(node.c_str(), S_IFCHR | 0640, makedev(1, 3)) != 0) {
        return "the sandbox refuses mknod of a character device (" + std::string(strerror(errno)) +
               ")";
    }
    if (link && symlink(node.c_str(), path.c_str()) != 0)
        return "symlink " + path + ": " + strerror(errno);
    return "";
}

/* "" when path is still the special file make(k, path) made (a link still a
 * link to it), else what changed. */
inline std::string stillSpecial(Kind k, const std::string &path)
{
    bool link = k == Kind::LinkToFifo || k == Kind::LinkToCharDevice;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return path + " is gone";
    if (link && !S_ISLNK(st.st_mode))
        return path + " is no longer a link";
    std::string node = link ? path + ".node" : path;
    if (lstat(node.c_str(), &st) != 0)
        return node + " is gone";
    if (leadsToFifo(k) && !S_ISFIFO(st.st_mode))
        return node + " is no longer a FIFO";
    if (!leadsToFifo(k) && !S_ISCHR(st.st_mode))
        return node + " is no longer a character device";
    if (!leadsToFifo(k) && st.st_rdev != makedev(1, 3))
        return node + " has other device numbers";
    if ((st.st_mode & 07777) != 0640)
        return node + " lost its mode";
    return "";
}

/* Reads what writers write into a FIFO until the first writer that came
 * closes it, or for at most a bound (a writer that never opens the FIFO,
 * having put a file in its place, leaves the text empty). The read end is
 * open from the start, so that a writer's open does not wait. For a writer
 * that reads its file before writing it (answerRead), the reader first
 * answers that read with an empty file, then reads what comes. */
class FifoReader {
public:
    FifoReader(const std::string &fifo, bool answerRead, int seconds = 20)
        : fifo_(fifo), end_(std::chrono::steady_clock::now() + std::chrono::seconds(seconds))
    {
        if (!answerRead)
            fd_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        thread_ = std::thread([this, answerRead] {
            if (answerRead && answerEmpty())
                fd_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd_ >= 0)
                collect();
        });
    }
    ~FifoReader() { take(); }
    FifoReader(const FifoReader &) = delete;
    FifoReader &operator=(const FifoReader &) = delete;
    /* Waits for the writer to be done: what it wrote. */
    const std::string &take()
    {
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
        return text_;
    }

private:
    bool timeLeft() const { return std::chrono::steady_clock::now() < end_; }

    /* A write end opened (once the writer has its read end) and closed: the
     * writer reads an empty file. */
    bool answerEmpty()
    {
        while (timeLeft()) {
            int w = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (w >= 0) {
                close(w);
                return true;
            }
            if (errno != ENXIO && errno != EINTR)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void collect()
    {
        char buf[65536];
        while (timeLeft()) {
            struct pollfd p = {fd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n > 0)
                text_.append(buf, (size_t)n);
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                return; /* the writer closed it (a hang-up comes only after one came) */
        }
    }

    std::string fifo_;
    std::chrono::steady_clock::time_point end_;
    int fd_ = -1;
    std::thread thread_;
    std::string text_;
};

/* A writer under test: writes the whole of the file at a path the way its
 * user reaches it, true on success; expect is a part of what it writes. */
struct Writer {
    std::string name;
    std::function<bool(const std::string &path)> write;
    std::string expect;
    bool readsFirst = false; /* reads the file before it writes it */
    std::string fileName = "target"; /* the special file's name in its folder */
};

inline int entries(const std::string &dir)
{
    int n = 0;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                n++;
        closedir(d);
    }
    return n;
}

/* Aims one writer at a special file of kind k in a folder of its own: it
 * must succeed, write through (a FIFO's reader gets the data) and leave the
 * file what it was, with nothing else beside it. "" when checked, else why
 * the file could not be made. */
inline std::string aimWriter(const Writer &w, Kind k)
{
    char tmpl[] = "/tmp/special-target-XXXXXX";
    if (!mkdtemp(tmpl))
        return std::string("mkdtemp: ") + strerror(errno);
    std::string dir = tmpl, path = dir + "/" + w.fileName;
    std::string why = make(k, path);
    if (why.empty()) {
        bool link = k == Kind::LinkToFifo || k == Kind::LinkToCharDevice;
        std::unique_ptr<FifoReader> reader;
        if (leadsToFifo(k))
            reader.reset(new FifoReader(link ? path + ".node" : path, w.readsFirst));
        EXPECT_TRUE(w.write(path)) << w.name << " into " << kindName(k);
        if (reader) {
            EXPECT_NE(reader->take().find(w.expect), std::string::npos)
                << w.name << " did not write through " << kindName(k);
        }
        EXPECT_EQ(stillSpecial(k, path), "") << w.name << " into " << kindName(k);
        EXPECT_EQ(entries(dir), link ? 2 : 1) << w.name << " left a file beside " << kindName(k);
    }
    std::string rm = "rm -rf '" + dir + "'";
    if (system(rm.c_str()) != 0)
        ADD_FAILURE() << "cannot remove " << dir;
    return why;
}

/* Every writer at a FIFO and a link to one: any failure is the writers'. */
inline void aimAtFifos(const std::vector<Writer> &writers)
{
    for (const Writer &w : writers)
        for (Kind k : {Kind::Fifo, Kind::LinkToFifo})
            EXPECT_EQ(aimWriter(w, k), "");
}

/* Every writer at a character device made in its folder (the null
 * device's numbers) and a link to one: "", or the reason the sandbox gave
 * for refusing the device, to skip with. */
inline std::string aimAtCharDevices(const std::vector<Writer> &writers)
{
    for (const Writer &w : writers)
        for (Kind k : {Kind::CharDevice, Kind::LinkToCharDevice}) {
            std::string why = aimWriter(w, k);
            if (!why.empty())
                return why;
        }
    return "";
}

} // namespace special_targets

#endif
