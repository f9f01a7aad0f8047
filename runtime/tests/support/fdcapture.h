// Sends file descriptor 2 to a scratch file while a test runs code that may
// print there, and gives back what was printed.
#ifndef VORLA_FDCAPTURE_H
#define VORLA_FDCAPTURE_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

class Fd2Capture {
public:
    Fd2Capture()
    {
        char name[] = "/tmp/vorla-fd2-XXXXXX";
        fd_ = mkstemp(name);
        if (fd_ >= 0)
            unlink(name);
        fflush(stderr);
        saved_ = dup(2);
        if (fd_ >= 0)
            dup2(fd_, 2);
    }
    ~Fd2Capture() { stop(); }

    /* Restores descriptor 2 and returns the captured bytes (once). */
    std::string stop()
    {
        if (saved_ < 0)
            return text_;
        fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
        if (fd_ >= 0) {
            lseek(fd_, 0, SEEK_SET);
            char buf[4096];
            ssize_t n;
            while ((n = read(fd_, buf, sizeof buf)) > 0)
                text_.append(buf, (size_t)n);
            close(fd_);
        }
        return text_;
    }

private:
    int fd_ = -1, saved_ = -1;
    std::string text_;
};

/* Runs fn with descriptor 2 captured; returns what was written there. */
template <class Fn> std::string capture_stderr(Fn fn)
{
    Fd2Capture cap;
    fn();
    return cap.stop();
}

#endif
