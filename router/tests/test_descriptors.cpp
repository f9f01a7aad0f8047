/*
 * The descriptors of pipe links are released when the links go: after
 * many links opened and closed, in every way a link can close, the process
 * holds as many descriptors as before. Counted in /proc/self/fd.
 */
#include "test_paths.h"
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "inprocess.h"
#include "nodecmds.h"

namespace {

int opendescriptors()
{
    DIR *d = opendir("/proc/self/fd");
    if (!d)
        return -1;
    int n = 0;
    while (struct dirent *e = readdir(d))
        n += e->d_name[0] != '.';
    closedir(d);
    return n - 1; /* the directory's own descriptor */
}

template <class F> bool eventually(F f, int seconds = 120)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (f())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return f();
}

/* A child router on a thread of this process, joined by two pipes. */
struct PipeChild {
    NodeState state;
    Router *router = nullptr;
    std::thread thread;
    int rootread = -1, rootwrite = -1;

    bool start()
    {
        int down[2], up[2];
        if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0)
            return false;
        rootread = up[0];
        rootwrite = down[1];
        int childread = down[0], childwrite = up[1];
        thread = std::thread([this, childread, childwrite] {
            startchild(childread, childwrite, 0, nodehandler, &state, &router);
        });
        return true;
    }
};

/* 200 links: each is numbered, answers a question and goes, by turns
 * detached by the root, closed by the child's router stopping, and
 * dropped by the child after a protocol fault of the root (in the last two
 * the root's node entry waits until the root detaches it, as an instance
 * handle would). */
TEST(RouterDescriptors, PipeLinksLeaveNoDescriptorBehind)
{
    NodeState state;
    Router *root = startrouter(nodehandler, &state);
    ASSERT_NE(root, nullptr);
    int before = opendescriptors();
    for (int cycle = 0; cycle < 200; cycle++) {
        PipeChild child;
        ASSERT_TRUE(child.start());
        int n = attachnode(root, child.rootread, child.rootwrite, 0);
        ASSERT_GT(n, 0) << "cycle " << cycle;
        std::string answer;
        ASSERT_EQ(asknode(root, n, NC_ECHO, "cycle", &answer), ROUTER_DONE);
        switch (cycle % 3) {
        case 0:
            EXPECT_EQ(detachbranch(root, n), 0);
            break;
        case 1:
            ASSERT_TRUE(eventually([&] { return child.router != nullptr; }));
            stoprouter(child.router);
            ASSERT_TRUE(eventually([&] { return nodechannel(root, n) != 0; }));
            EXPECT_EQ(detachbranch(root, n), 0);
            break;
        case 2:
            /* A query too long from its parent makes the child drop the link. */
            EXPECT_EQ(asknode(root, n, NC_ECHO, std::string(2049, 'x'), &answer), ROUTER_FAILED);
            ASSERT_TRUE(eventually([&] { return nodechannel(root, n) != 0; }));
            EXPECT_EQ(detachbranch(root, n), 0);
            break;
        }
        child.thread.join();
        ASSERT_TRUE(eventually([&] { return opendescriptors() == before; }))
            << "cycle " << cycle << ": " << opendescriptors() << " descriptors, " << before
            << " before";
    }
    stoprouter(root);
}

/* Child processes over pipes: the root releases its ends when the link
 * goes, whether the root detaches the child or the child dies. */
TEST(RouterDescriptors, ChildProcessLinksLeaveNoDescriptorBehind)
{
    NodeState state;
    Router *root = startrouter(nodehandler, &state);
    ASSERT_NE(root, nullptr);
    int before = opendescriptors();
    for (int cycle = 0; cycle < 6; cycle++) {
        int pid = 0;
        int n = spawnchild(root, ROUTER_NODE, false, &pid);
        ASSERT_GT(n, 0);
        std::string answer;
        ASSERT_EQ(asknode(root, n, NC_ECHO, "child", &answer), ROUTER_DONE);
        if (cycle % 2) {
            EXPECT_EQ(detachbranch(root, n), 0);
        } else {
            kill(pid, SIGKILL);
            ASSERT_TRUE(eventually([&] { return nodechannel(root, n) != 0; }));
            EXPECT_EQ(detachbranch(root, n), 0);
        }
        int status;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(eventually([&] { return opendescriptors() == before; }))
            << opendescriptors() << " descriptors, " << before << " before";
    }
    stoprouter(root);
}

/* A socket stays with whoever opened it: the router shuts a broken link's
 * connection down but leaves the descriptor open for its opener to close. */
TEST(RouterDescriptors, SocketLinksStayWithTheirOpener)
{
    InProcessTree tree;
    ASSERT_TRUE(tree.start());
    std::string answer;
    /* A query too long from the root makes the child drop the link. */
    EXPECT_EQ(asknode(tree.root, 1, NC_ECHO, std::string(2049, 'x'), &answer), ROUTER_FAILED);
    ASSERT_TRUE(eventually([&] { return nodechannel(tree.root, 1) != 0; }));
    tree.childThread.join();
    EXPECT_NE(fcntl(tree.sv[0], F_GETFD), -1);
    EXPECT_NE(fcntl(tree.sv[1], F_GETFD), -1);
    EXPECT_EQ(detachbranch(tree.root, 1), 0);
    EXPECT_NE(fcntl(tree.sv[0], F_GETFD), -1);
}

} // namespace
