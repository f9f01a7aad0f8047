// A write into a pipe whose reader has closed fails with EPIPE and does not
// kill the process, even with the default SIGPIPE disposition.
#include "plat_io.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <unistd.h>

TEST(PlatIo, WriteToClosedPipeGivesEpipeNotSignal)
{
    signal(SIGPIPE, SIG_DFL);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    errno = 0;
    EXPECT_EQ(plat_write_nosigpipe(fds[1], "abc", 3), -1);
    EXPECT_EQ(errno, EPIPE);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    close(fds[1]);
}

TEST(PlatIo, WriteToOpenPipeWritesAll)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EQ(plat_write_nosigpipe(fds[1], "abc", 3), 3);
    char buf[4] = {0};
    EXPECT_EQ(read(fds[0], buf, 3), 3);
    EXPECT_STREQ(buf, "abc");
    close(fds[0]);
    close(fds[1]);
}
