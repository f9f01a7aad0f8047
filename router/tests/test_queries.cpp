/*
 * Queries, replies, slots and streams between a root router and a child
 * router in the same process, and many threads asking at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string.h>
#include <string>
#include <thread>
#include <vector>

#include "inprocess.h"

// Runs questions through the slot cycle and checks the states, buffers and return codes that a
// caller sees. A slot is taken with slotalloc, filled by sendquery, waited for with slotwait, read
// with slotresult and given back with slotfree; asknode does one such question in a single call.
// Most tests use an InProcessTree, whose child is node 1, and cut the link where needed by
// shutting down the socket tree.sv[0]. Numbers start at 0 for nodes, slots and streams, so 0 is a
// valid value and failure shows as -1 or a null pointer.
TEST(RouterStart, RootIsNodeZeroWithDefaultKeepalive)
{
    NodeState state;
    Router *r = startrouter(nodehandler, &state);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(getnodenum(r), 0);
    EXPECT_EQ(getparentnum(r), -1);
    // A live link gives 0, so a root's own number and a number nobody holds both have to give -1.
    EXPECT_EQ(nodechannel(r, 0), -1);
    EXPECT_EQ(nodechannel(r, 0xFFFF), -1);
    int count = 0, interval = 0;
    getkeepalive(r, &count, &interval);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(interval, 60);
    // The root has no link to itself, so no slot can be had for node 0.
    EXPECT_EQ(slotalloc(r, 1, 0, nullptr), nullptr);
    stoprouter(r);
}

TEST(RouterQueries, ChildIsNumberedAndAnswers)
{
    InProcessTree tree;
    ASSERT_TRUE(tree.start());
    EXPECT_EQ(tree.child, 1);
    EXPECT_EQ(nodechannel(tree.root, 1), 0);
    std::string answer;
    EXPECT_EQ(asknode(tree.root, 1, NC_INFO, "", &answer), ROUTER_DONE);
    EXPECT_EQ(answer, "1 0");
    EXPECT_EQ(asknode(tree.root, 1, NC_ECHO, "hello", &answer), ROUTER_DONE);
    EXPECT_EQ(answer, "hello");
    /* The child asks the root back through its own slot. */
    EXPECT_EQ(asknode(tree.root, 1, NC_ASK, "0 1 back", &answer), ROUTER_DONE);
    // "0 1 back" means node 0, code 1 (NC_ECHO), payload "back"; the 3 in front is the final state
    // of the child's own slot.
    EXPECT_EQ(answer, "3 back");
    // 77 is no NodeCommand, and the child still replies, so the asker gets a failure with a text
    // instead of waiting.
    EXPECT_EQ(asknode(tree.root, 1, 77, "", &answer), ROUTER_FAILED);
    EXPECT_EQ(answer, "unknown command");
}

TEST(RouterQueries, QueryPayloadLimitIsTwoThousandFortyEightBytes)
{
    InProcessTree tree;
    ASSERT_TRUE(tree.start());
    std::string answer;
    std::string full(2048, 'q');
    // 2048 is the last length that passes: a query of 2049 bytes makes the child drop the link.
    EXPECT_EQ(asknode(tree.root, 1, NC_ECHO, full, &answer), ROUTER_DONE);
    EXPECT_EQ(answer, full);
}

TEST(RouterSlots, BuffersOfTheCallerAndOfTheRouter)
{
    InProcessTree tree;
    ASSERT_TRUE(tree.start());
    // Capacity -1 leaves the buffer to the router, which ends at 6144 (3 * 2048) for 5000 bytes.
    // With 128 the caller's buffer keeps its size and the answer is cut, yet slotresult still
    // reports all 200 bytes. With 0 nothing is stored and just the length, 40, comes back.
    struct Case {
        int capacity;
        int length;
        int keptCapacity;
    } cases[] = {{-1, 5000, 6144}, {128, 200, 128}, {0, 40, 0}};
    for (const Case &c : cases) {
        // At least one element, so that data() is a real pointer for capacities -1 and 0 too.
        std::vector<char> mine(c.capacity > 0 ? c.capacity : 1);
        RouterSlot *s = slotalloc(tree.root, 1, c.capacity, mine.data());
        ASSERT_NE(s, nullptr);
        std::string payload = fill(c.length);
        std::string size = std::to_string(c.length);
        ASSERT_EQ(sendquery(tree.root, s, 0, NC_FILL, (int)size.size(), size.data()), 0);
        EXPECT_EQ(slotwait(tree.root, s, 0), ROUTER_DONE);
        void *buf = nullptr;
        int cap = -1;
        EXPECT_EQ(slotresult(tree.root, s, &buf, &cap), c.length);
        EXPECT_EQ(cap, c.keptCapacity);
        // Only the stored part can be compared: 5000 of 6144 bytes in the first case, 128 of 200
        // in the second.
        if (cap > 0) {
            EXPECT_EQ(memcmp(buf, payload.data(), std::min(cap, c.length)), 0);
        }
        EXPECT_EQ(slotfree(tree.root, s), 0);
    }
}

TEST(RouterSlots, FreedSlotIsTakenAgainAndBusySlotIsRefused)
{
    InProcessTree tree;
    ASSERT_TRUE(tree.start());
    RouterSlot *first = slotalloc(tree.root, 1, 0, nullptr);
    ASSERT_NE(first, nullptr);
    int number = slotnumber(first);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(slotfree(tree.root, first), 0);
    RouterSlot *again = slotalloc(tree.root, 1, 0, nullptr);
    EXPECT_EQ(slotnumber(again), number);
    /* A query the child never answers keeps the slot waiting. */
    ASSERT_EQ(sendquery(tree.root, again, 0, NC_HANG, 0, nullptr), 0);
    // The notice proves that the child has taken the query, so the checks below meet a slot that
    // is truly waiting.
    EXPECT_TRUE(tree.rootState.waitnotices(1, 120000));
    // A last argument of 1 polls and gives 2 while the answer is outstanding; 0 would block here,
    // as no answer comes.
    EXPECT_EQ(slotwait(tree.root, again, 1), 2);
    // A waiting slot can be neither freed nor used for a second query until its wait has ended.
    EXPECT_EQ(slotfree(tree.root, again), -1);
    EXPECT_EQ(sendquery(tree.root, again, 0, NC_ECHO, 0, nullptr), -1);
    EXPECT_EQ(sendquery(tree.root, nullptr, 0, NC_ECHO, 0, nullptr), -1);
    /* Losing the link ends the wait with -2. */
    shutdown(tree.sv[0], SHUT_RDWR);
    EXPECT_EQ(slotwait(tree.root, again, 0), ROUTER_UNREACHABLE);
    EXPECT_EQ(slotfree(tree.root, again), 0);
}

/* An answer taken before the link goes stays the slot's until it is freed:
 * losing the link fails only the slots still waiting on it. */
TEST(RouterSlots, AnswerOutlivesTheLinkUntilTheSlotIsFreed)
{
    InProcessTree tree;
    ASSERT_TRUE(tree.start());
    char buf[64];
    RouterSlot *s = slotalloc(tree.root, 1, sizeof buf, buf);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(sendquery(tree.root, s, 0, NC_ECHO, 4, "kept"), 0);
    // The answer has to be in before the shutdown, otherwise the slot would count as waiting and
    // fail with the link.
    ASSERT_EQ(slotwait(tree.root, s, 0), ROUTER_DONE);
    shutdown(tree.sv[0], SHUT_RDWR);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The root notices the loss some time after the shutdown, so this polls, with a deadline that
    // turns a missed loss into a failed assertion instead of a hang.
    while (nodechannel(tree.root, 1) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(nodechannel(tree.root, 1), 1) << "the root did not see the link go";
    EXPECT_EQ(slotwait(tree.root, s, 0), ROUTER_DONE);
    EXPECT_EQ(std::string(buf, slotresult(tree.root, s, nullptr, nullptr)), "kept");
    EXPECT_EQ(slotfree(tree.root, s), 0);
}

TEST(RouterStreams, MessagesReachTheStreamUntilItIsRemoved)
{
    InProcessTree tree;
    ASSERT_TRUE(tree.start());
    std::string answer;
    ASSERT_EQ(asknode(tree.root, 1, NC_STREAM, "", &answer), ROUTER_DONE);
    int stream = atoi(answer.c_str());
    // Kind 0 carries ordinary queries, so the first stream opened gets 1.
    EXPECT_EQ(stream, 1);
    char buf[64];
    RouterSlot *s = slotalloc(tree.root, 1, sizeof buf, buf);
    ASSERT_NE(s, nullptr);
    // Far beyond the 2048 bytes of a query: that limit does not hold for stream messages.
    std::string data(60000, 'd');
    ASSERT_EQ(sendquery(tree.root, s, stream, 1, (int)data.size(), data.data()), 0);
    EXPECT_EQ(slotwait(tree.root, s, 0), ROUTER_DONE);
    // The stream answers with the number of bytes it received, as text, which fits easily into
    // buf.
    EXPECT_EQ(std::string(buf, slotresult(tree.root, s, nullptr, nullptr)), "60000");
    /* A kind no stream has is answered "unknown message flag". */
    ASSERT_EQ(sendquery(tree.root, s, stream + 1, 1, 0, nullptr), 0);
    EXPECT_EQ(slotwait(tree.root, s, 0), ROUTER_FAILED);
    EXPECT_EQ(std::string(buf, slotresult(tree.root, s, nullptr, nullptr)), "unknown message flag");
    // An unknown kind fails that one question and leaves the link up.
    EXPECT_EQ(nodechannel(tree.root, 1), 0);
    slotfree(tree.root, s);
    /* Streams of the root itself: numbers are reused, 0 is not removable. */
    auto cb = [](Router *, void *, RouterMessage *) { return 0; };
    EXPECT_EQ(newstream(tree.root, 1, cb, nullptr), 1);
    EXPECT_EQ(newstream(tree.root, 1, cb, nullptr), 2);
    EXPECT_EQ(removestream(tree.root, 1), 0);
    // The lowest free number is given out again: 1, just removed, rather than 3.
    EXPECT_EQ(newstream(tree.root, 1, cb, nullptr), 1);
    EXPECT_EQ(removestream(tree.root, 0), -1);
    int streams = -1, slots = -1;
    EXPECT_EQ(postcountopen(tree.root, 1, &streams, &slots), 0);
    // Streams 1 (reopened) and 2 are open; the slot count is 0 because s was freed above.
    EXPECT_EQ(streams, 2);
    EXPECT_EQ(slots, 0);
    EXPECT_EQ(postcountopen(tree.root, 0, &streams, &slots), -1);
}

TEST(RouterThreads, SixteenThreadsGetEveryReply)
{
    InProcessTree tree;
    ASSERT_TRUE(tree.start());
    const int threads = 16, rounds = 40;
    // Each thread writes just its own element, so no lock is needed, and the elements are read
    // after the joins.
    std::vector<int> good(threads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&, t] {
            RouterSlot *s = slotalloc(tree.root, 1, -1, nullptr);
            if (!s)
                return;
            for (int i = 0; i < rounds; i++) {
                // The text is unique to thread and round, such as "t3-17", so a reply that reached
                // the wrong slot or was left from an earlier round would not match.
                std::string text = "t" + std::to_string(t) + "-" + std::to_string(i);
                if (sendquery(tree.root, s, 0, NC_ECHO, (int)text.size(), text.data()) != 0)
                    break;
                if (slotwait(tree.root, s, 0) != ROUTER_DONE)
                    break;
                void *buf;
                int len = slotresult(tree.root, s, &buf, nullptr);
                if (std::string((char *)buf, len) == text)
                    good[t]++;
            }
            // Reached after a break as well, so a thread that gives up early still hands back its
            // slot; its count then stays below rounds and fails the check at the end.
            slotfree(tree.root, s);
        });
    for (auto &th : pool)
        th.join();
    for (int t = 0; t < threads; t++)
        EXPECT_EQ(good[t], rounds) << "thread " << t;
}
