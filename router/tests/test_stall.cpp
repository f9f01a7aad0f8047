/*
 * A peer that stops reading stalls only its own link. A root router in
 * this process has a real child router (node 1, queries and streams) and
 * fake neighbours framed by the test: one that stops reading its link while
 * the test floods it, one that floods it through the root, one that only
 * pings. The root keeps forwarding and answering on every other link; a
 * writer to the stalled link is held until the link goes; the link is
 * closed at the hard bound of its output queue or when its output made no
 * progress for the keepalive's lost limit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakepeer.h"
#include "inprocess.h"

namespace {

template <class F> bool eventually(F f, int seconds = 120)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (f())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return f();
}

/* Everything that must keep working while one link is stalled: a query and
 * a stream message to the child, a ping of a bystander and a message that
 * the root forwards from the bystander to another fake peer. */
void othersgoon(InProcessTree &tree, FakePeer &bystander, FakePeer &other, int stream)
{
    std::string answer;
    EXPECT_EQ(asknode(tree.root, 1, NC_ECHO, "alive", &answer), ROUTER_DONE);
    EXPECT_EQ(answer, "alive");
    char buf[16];
    RouterSlot *s = slotalloc(tree.root, 1, sizeof buf, buf);
    ASSERT_NE(s, nullptr);
    std::string data(30000, 'z');
    ASSERT_EQ(sendquery(tree.root, s, stream, 1, (int)data.size(), data.data()), 0);
    EXPECT_EQ(slotwait(tree.root, s, 0), ROUTER_DONE);
    EXPECT_EQ(std::string(buf, slotresult(tree.root, s, nullptr, nullptr)), "30000");
    slotfree(tree.root, s);
    EXPECT_TRUE(bystander.sync());
    bystander.send((uint16_t)other.number, 0xFFFF, 1, 7, "via the root");
    Msg m;
    ASSERT_TRUE(other.receive(&m));
    EXPECT_EQ(m.src, bystander.number);
    EXPECT_EQ(m.kind, 1);
    EXPECT_EQ(m.payload, "via the root");
}

/* Writes count stream messages of 60000 bytes from peer `from` to node
 * `to` through the root (each write waits until the root has read). */
void flood(FakePeer &from, int to, int count)
{
    std::string message = FakePeer::frame((uint16_t)from.number, (uint16_t)to, 0xFFFF, 1, 1,
                                          std::string(60000, 'f'));
    for (int i = 0; i < count; i++)
        from.sendraw(message);
}

/* Trace lines of level 2, kept while a test runs. */
struct TraceCapture {
    std::mutex mutex;
    std::string lines;
    TraceCapture()
    {
        distsetlevel(3);
        distsetcallback(
            [](void *, void *user, const char *line, int length) {
                TraceCapture *self = (TraceCapture *)user;
                std::lock_guard<std::mutex> lock(self->mutex);
                self->lines.append(line, length);
            },
            this);
    }
    ~TraceCapture()
    {
        distsetcallback(nullptr, nullptr);
        distsetlevel(1);
    }
    bool has(const std::string &text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines.find(text) != std::string::npos;
    }
};

const char STALLED[] = "does not take its output: closing connection.";

/* The dispatcher never waits for the stalled link: it queues what it
 * forwards there while every other link goes on, and closes the link when
 * the queue would pass its hard bound. The question waiting on the link
 * and a writer held by it then fail as for a lost link. */
TEST(RouterStall, ForwardingIntoAStalledLinkClosesItAtTheBound)
{
    TraceCapture trace;
    InProcessTree tree;
    ASSERT_TRUE(tree.start());
    FakePeer flooder, stalled, bystander;
    flooder.attach(tree.root);
    stalled.attach(tree.root);
    bystander.attach(tree.root);
    ASSERT_EQ(flooder.number, 2);
    ASSERT_EQ(stalled.number, 3);
    ASSERT_EQ(bystander.number, 4);
    std::string answer;
    ASSERT_EQ(asknode(tree.root, 1, NC_STREAM, "", &answer), ROUTER_DONE);
    int stream = atoi(answer.c_str());

    /* A question to the stalled peer that it never answers. */
    RouterSlot *waiting = slotalloc(tree.root, 3, 0, nullptr);
    ASSERT_NE(waiting, nullptr);
    ASSERT_EQ(sendquery(tree.root, waiting, ROUTER_KIND_QUERY, NC_ECHO, 1, "q"), 0);

    /* About 2.4 MB for the peer that reads nothing: over the bound at which
     * writers wait, under the one at which the link is closed. */
    flood(flooder, 3, 40);
    ASSERT_TRUE(flooder.sync());
    EXPECT_EQ(nodechannel(tree.root, 3), 0);
    othersgoon(tree, bystander, flooder, stream);

    /* A writer to the stalled link is held there, and only there. */
    std::atomic<int> held{-100};
    RouterSlot *writer = slotalloc(tree.root, 3, 0, nullptr);
    ASSERT_NE(writer, nullptr);
    std::thread poster([&] {
        std::string data(1000, 'w');
        held = sendquery(tree.root, writer, 1, 1, (int)data.size(), data.data());
    });
    othersgoon(tree, bystander, flooder, stream);
    EXPECT_EQ(held.load(), -100);

    /* Another 2.4 MB passes the hard bound: the link is closed. */
    flood(flooder, 3, 40);
    EXPECT_TRUE(eventually([&] { return nodechannel(tree.root, 3) != 0; }));
    poster.join();
    EXPECT_EQ(held.load(), 1);
    EXPECT_EQ(slotwait(tree.root, writer, 0), ROUTER_UNREACHABLE);
    EXPECT_EQ(slotwait(tree.root, waiting, 0), ROUTER_UNREACHABLE);
    EXPECT_EQ(slotfree(tree.root, writer), 0);
    EXPECT_EQ(slotfree(tree.root, waiting), 0);
    EXPECT_TRUE(stalled.drained());
    EXPECT_TRUE(trace.has(std::string("Link to node 3 ") + STALLED));

    /* What the flooder sent after the close is answered as unreachable. */
    flooder.send(0, 0xFFFF, ROUTER_KIND_CONTROL, ROUTER_CTL_PING);
    Msg m;
    int unreachable = 0;
    while (flooder.receive(&m) && m.code != ROUTER_DONE)
        unreachable += m.code == (uint16_t)ROUTER_UNREACHABLE;
    EXPECT_EQ(m.code, ROUTER_DONE);
    EXPECT_GT(unreachable, 0);
    EXPECT_EQ(nodechannel(tree.root, 2), 0);
    othersgoon(tree, bystander, flooder, stream);
}

/* Writers on their own threads fill the link of a peer that stops reading
 * but keeps pinging (so that its link is not silent): the first messages
 * are queued, the later writers are held, the child's link goes on, and
 * once the queued output has made no progress for the keepalive's lost
 * limit (2/4: eight ticks of one second) the link is closed and every
 * writer and question on it fails. */
TEST(RouterStall, HeldWritersFailWhenTheLinkMissesItsDeadline)
{
    TraceCapture trace;
    InProcessTree tree;
    ASSERT_TRUE(tree.start(2, 4));
    FakePeer stalled;
    stalled.attach(tree.root);
    ASSERT_EQ(stalled.number, 2);
    std::atomic<bool> stop{false};
    /* Pings until the test ends or the root closes the link: a ping that
     * finds the link shut is then expected, and nothing to fail on. */
    std::atomic<bool> pingfailedopen{false};
    std::thread pinger([&] {
        std::string ping = FakePeer::frame((uint16_t)stalled.number, 0, 0xFFFF, ROUTER_KIND_CONTROL, ROUTER_CTL_PING);
        while (!stop) {
            if (send(stalled.fd[1], ping.data(), ping.size(), MSG_NOSIGNAL) != (ssize_t)ping.size()) {
                pingfailedopen = !eventually([&] { return nodechannel(tree.root, 2) != 0; }, 5);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });

    const int writers = 12;
    std::vector<RouterSlot *> slots(writers);
    std::vector<int> results(writers, -100);
    std::atomic<int> returned{0};
    std::vector<std::thread> pool;
    for (int w = 0; w < writers; w++) {
        slots[w] = slotalloc(tree.root, 2, 0, nullptr);
        ASSERT_NE(slots[w], nullptr);
        pool.emplace_back([&, w] {
            std::string data(60000, (char)('a' + w));
            results[w] = sendquery(tree.root, slots[w], 1, 1, (int)data.size(), data.data());
            returned++;
        });
    }
    /* 720 kB do not fit into the kernel's buffer and the queue's bound. */
    EXPECT_TRUE(eventually([&] { return returned > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::string answer;
    EXPECT_EQ(asknode(tree.root, 1, NC_ECHO, "meanwhile", &answer), ROUTER_DONE);
    EXPECT_EQ(answer, "meanwhile");
    int early = returned;
    EXPECT_GT(early, 0);
    EXPECT_LT(early, writers);
    EXPECT_EQ(nodechannel(tree.root, 2), 0);

    EXPECT_TRUE(eventually([&] { return nodechannel(tree.root, 2) != 0; }));
    for (auto &t : pool)
        t.join();
    stop = true;
    pinger.join();
    EXPECT_FALSE(pingfailedopen) << "a ping failed on a link the root kept";
    int sent = 0, failed = 0;
    for (int w = 0; w < writers; w++) {
        if (results[w] == 0) {
            sent++;
            EXPECT_EQ(slotwait(tree.root, slots[w], 0), ROUTER_UNREACHABLE);
        } else {
            failed++;
            EXPECT_EQ(results[w], 1);
            EXPECT_EQ(slotwait(tree.root, slots[w], 0), ROUTER_UNREACHABLE);
        }
        EXPECT_EQ(slotfree(tree.root, slots[w]), 0);
    }
    EXPECT_GE(sent, early);
    EXPECT_GT(failed, 0);
    EXPECT_TRUE(trace.has(std::string("Link to node 2 ") + STALLED));
    EXPECT_FALSE(trace.has("Lost connection to channel"));
    EXPECT_EQ(asknode(tree.root, 1, NC_ECHO, "after", &answer), ROUTER_DONE);
}

} // namespace
