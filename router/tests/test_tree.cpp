/*
 * Real process trees root -> A -> B -> C over pipes and over TCP on
 * 127.0.0.1: numbering, routes at every node, queries both ways, the loss
 * of a middle node, keepalive against a stopped child and the time it takes
 * to find a silent link lost. The root is this
 * test process; A, B and C are the test node program.
 */
#include "test_paths.h"
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "nodecmds.h"

namespace {

struct Tree {
    NodeState state;
    Router *root = nullptr;
    std::vector<int> pids;

    bool startroot(int kacount = 0, int kainterval = 0)
    {
        state.program = ROUTER_NODE;
        root = startrouter(nodehandler, &state);
        if (root && kacount)
            return postkeepalive(root, kacount, kainterval) == 0;
        return root != nullptr;
    }

    /* Asks node `parent` (0: the root itself) to start a child: its number. */
    int grow(int parent, bool tcp)
    {
        int pid = 0, n;
        if (parent == 0) {
            n = spawnchild(root, ROUTER_NODE, tcp, &pid);
        } else {
            std::string answer;
            if (asknode(root, parent, NC_SPAWN, tcp ? "tcp" : "pipe", &answer) != ROUTER_DONE)
                return -1;
            if (sscanf(answer.c_str(), "%d %d", &n, &pid) != 2)
                return -1;
        }
        if (pid > 0)
            pids.push_back(pid);
        return n;
    }

    std::string ask(int node, int code, const std::string &payload = "")
    {
        std::string answer;
        int st = asknode(root, node, code, payload, &answer);
        return std::to_string(st) + "|" + answer;
    }

    ~Tree()
    {
        if (root)
            stoprouter(root);
        for (int pid : pids)
            kill(pid, SIGKILL);
        for (int pid : pids)
            waitpid(pid, nullptr, 0);
    }
};

std::string rootroutes(Router *r)
{
    std::string out;
    for (int n = 0; n < 16; n++) {
        RouterNodeInfo info;
        if (routernodeinfo(r, n, &info) == 0)
            out += std::to_string(n) + ":" + std::to_string(info.users) + ":" +
                   std::to_string(info.route) + ":" + std::to_string(info.peer) + ":" +
                   std::to_string(info.closed) + "\n";
    }
    return out;
}

/* Waits (generously) until the condition holds. */
template <class F> bool eventually(F f, int seconds = 180)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (f())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return f();
}

class RouterTree : public ::testing::TestWithParam<bool> {};

/* The route example: R attaches A (1), A attaches B (2), B attaches C (3).
 * Lines are node:users:route:peer:closed, the peer being the node at the
 * far end of the link the entry goes through. */
TEST_P(RouterTree, NumbersAndRoutesFollowTheAttachOrder)
{
    Tree t;
    ASSERT_TRUE(t.startroot());
    bool tcp = GetParam();
    ASSERT_EQ(t.grow(0, tcp), 1);
    ASSERT_EQ(t.grow(1, tcp), 2);
    ASSERT_EQ(t.grow(2, tcp), 3);
    EXPECT_EQ(rootroutes(t.root), "0:1:0:-1:0\n1:1:0:1:0\n2:0:1:1:0\n3:0:1:1:0\n");
    EXPECT_EQ(t.ask(1, NC_ROUTES), "3|0:1:0:0:0\n2:1:0:2:0\n3:0:1:2:0\n");
    EXPECT_EQ(t.ask(2, NC_ROUTES), "3|0:1:0:1:0\n1:0:1:1:0\n3:1:0:3:0\n");
    EXPECT_EQ(t.ask(3, NC_ROUTES), "3|0:1:0:2:0\n2:0:1:2:0\n");
    EXPECT_EQ(t.ask(1, NC_INFO), "3|1 0");
    EXPECT_EQ(t.ask(2, NC_INFO), "3|2 1");
    EXPECT_EQ(t.ask(3, NC_INFO), "3|3 2");
    /* C asks the root, whose answer travels R-A-B-C; B asks its child. C
     * knows routes only toward the root and its parent, so A is no node it
     * can ask. */
    EXPECT_EQ(t.ask(3, NC_ASK, "0 1 from C"), "3|3 from C");
    EXPECT_EQ(t.ask(2, NC_ASK, "3 1 down"), "3|3 down");
    EXPECT_EQ(t.ask(3, NC_ASK, "1 2"), "3|-100 ");
    /* A stream on C for the root, two hops away. */
    std::string stream = t.ask(3, NC_STREAM);
    ASSERT_EQ(stream, "3|1");
    char buf[16];
    RouterSlot *s = slotalloc(t.root, 3, sizeof buf, buf);
    ASSERT_NE(s, nullptr);
    std::string data(30000, 's');
    ASSERT_EQ(sendquery(t.root, s, 1, 1, (int)data.size(), data.data()), 0);
    EXPECT_EQ(slotwait(t.root, s, 0), ROUTER_DONE);
    EXPECT_EQ(std::string(buf, slotresult(t.root, s, nullptr, nullptr)), "30000");
    slotfree(t.root, s);
}

/* Killing B: A's question waiting on B fails with -2, A and the root go
 * on, C is no longer reachable and the root learns that from A. */
TEST_P(RouterTree, KillingAMiddleNodeFailsItsWaitingSlotsOnly)
{
    Tree t;
    ASSERT_TRUE(t.startroot());
    bool tcp = GetParam();
    ASSERT_EQ(t.grow(0, tcp), 1);
    ASSERT_EQ(t.grow(1, tcp), 2);
    ASSERT_EQ(t.grow(2, tcp), 3);
    RouterSlot *waiting = slotalloc(t.root, 1, -1, nullptr);
    ASSERT_NE(waiting, nullptr);
    const char hang[] = "2 5";
    ASSERT_EQ(sendquery(t.root, waiting, 0, NC_ASK, sizeof hang - 1, hang), 0);
    /* B tells the root once it holds the question, then never answers. */
    ASSERT_TRUE(t.state.waitnotices(1, 180000));
    ASSERT_EQ(kill(t.pids[1], SIGKILL), 0);
    EXPECT_EQ(slotwait(t.root, waiting, 0), ROUTER_DONE);
    void *buf;
    int len = slotresult(t.root, waiting, &buf, nullptr);
    EXPECT_EQ(std::string((char *)buf, len), "-2 ");
    slotfree(t.root, waiting);
    EXPECT_EQ(t.ask(1, NC_ECHO, "still here"), "3|still here");
    EXPECT_EQ(t.ask(3, NC_ECHO, "gone"), "-2|destination unreachable");
    /* A keeps B's entry (its attachment holds it) on a closed link and has
     * forgotten C; the root's own tables are unchanged. */
    EXPECT_EQ(t.ask(1, NC_ROUTES), "3|0:1:0:0:0\n2:1:0:2:1\n");
    EXPECT_EQ(nodechannel(t.root, 1), 0);
    /* A can still grow a new branch. */
    EXPECT_EQ(t.grow(1, tcp), 4);
    EXPECT_EQ(t.ask(4, NC_INFO), "3|4 1");
}

INSTANTIATE_TEST_SUITE_P(Links, RouterTree, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &p) {
                             return std::string(p.param ? "Tcp" : "Pipe");
                         });

/* Keepalive 3/4 is kept as set, and so is a new count while no link is
 * open (ticks of one second); at 2/4 a child stopped with SIGSTOP stops
 * pinging, and the root declares its link lost; a running child is not. */
TEST(RouterKeepalive, StoppedChildIsDeclaredLost)
{
    Tree t;
    ASSERT_TRUE(t.startroot(3, 4));
    int count = 0, interval = 0;
    getkeepalive(t.root, &count, &interval);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(interval, 4);
    /* the shortest pair that still pings before it gives a link up */
    ASSERT_EQ(postkeepalive(t.root, 2, 4), 0);
    getkeepalive(t.root, &count, &interval);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(interval, 4);
    ASSERT_EQ(t.grow(0, false), 1);
    ASSERT_EQ(t.grow(0, false), 2);
    EXPECT_EQ(postkeepalive(t.root, 2, 60), -1); /* links are open now */
    ASSERT_EQ(kill(t.pids[0], SIGSTOP), 0);
    EXPECT_TRUE(eventually([&] { return nodechannel(t.root, 1) != 0; }));
    kill(t.pids[0], SIGCONT);
    EXPECT_EQ(nodechannel(t.root, 2), 0);
    EXPECT_EQ(t.ask(2, NC_ECHO, "awake"), "3|awake");
}

/* Keepalive 2/4: a link silent for count x interval (8 s) is lost then,
 * within one tick (1 s), whatever the phase of the keepalive's timer at
 * the last message: three children each fall silent (stopped right after
 * an answer) a third of an interval after the other. */
TEST(RouterKeepalive, SilentLinkIsLostAfterCountIntervals)
{
    using clock = std::chrono::steady_clock;
    Tree t;
    ASSERT_TRUE(t.startroot(2, 4));
    const int children = 3;
    for (int n = 1; n <= children; n++)
        ASSERT_EQ(t.grow(0, false), n);
    clock::time_point silent[children], lost[children];
    bool found[children] = {};
    for (int i = 0; i < children; i++) {
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1333));
        ASSERT_EQ(t.ask(i + 1, NC_ECHO, "last"), "3|last");
        ASSERT_EQ(kill(t.pids[i], SIGSTOP), 0);
        silent[i] = clock::now();
    }
    clock::time_point give_up = clock::now() + std::chrono::seconds(20);
    int left = children;
    while (left > 0 && clock::now() < give_up) {
        for (int i = 0; i < children; i++)
            if (!found[i] && nodechannel(t.root, i + 1) != 0) {
                found[i] = true;
                lost[i] = clock::now();
                left--;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int i = 0; i < children; i++) {
        kill(t.pids[i], SIGCONT);
        ASSERT_TRUE(found[i]) << "child " << i + 1 << " never declared lost";
        double after = std::chrono::duration<double>(lost[i] - silent[i]).count();
        EXPECT_GE(after, 7.9) << "child " << i + 1;
        EXPECT_LE(after, 9.5) << "child " << i + 1;
    }
}

} // namespace
