/*
 * Misbehaving peers: fake nodes on socket pairs, framed by the test itself,
 * attached to a root router in this process. A forged grant, a forged
 * release, a reply from the wrong link or half a header followed by
 * silence must change nothing outside the offending peer's own link.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "fakepeer.h"
#include "inprocess.h"

namespace {

std::string table(Router *r)
{
    std::string out;
    for (int n = 0; n < 16; n++) {
        RouterNodeInfo i;
        if (routernodeinfo(r, n, &i) == 0)
            out += std::to_string(n) + ":" + std::to_string(i.users) + ":" +
                   std::to_string(i.route) + ":" + std::to_string(i.peer) + ":" +
                   std::to_string(i.closed) + " ";
    }
    return out;
}

class RouterPeers : public ::testing::Test {
  protected:
    NodeState state;
    Router *root = nullptr;
    FakePeer p[3];

    void SetUp() override
    {
        root = startrouter(nodehandler, &state);
        ASSERT_NE(root, nullptr);
        for (int i = 0; i < 3; i++) {
            p[i].attach(root);
            ASSERT_EQ(p[i].number, i + 1);
        }
    }
    void TearDown() override { stoprouter(root); }
};

TEST_F(RouterPeers, ForgedGrantTeachesNoRoute)
{
    std::string before = table(root);
    /* Node 1 "grants" node 3's number to a reply going to node 2. */
    p[0].send(2, 0, ROUTER_KIND_REPLY, ROUTER_GRANT, "3");
    Msg m;
    ASSERT_TRUE(p[1].receive(&m)); /* forwarded like any reply */
    EXPECT_EQ(m.code, ROUTER_GRANT);
    EXPECT_EQ(table(root), before);
    /* Node 3 is still reached on its own link. */
    std::thread answer([&] {
        Msg q;
        if (p[2].receive(&q))
            p[2].send(q.src, q.slot, ROUTER_KIND_REPLY, ROUTER_DONE, "mine");
    });
    std::string reply;
    EXPECT_EQ(asknode(root, 3, NC_ECHO, "x", &reply), ROUTER_DONE);
    EXPECT_EQ(reply, "mine");
    answer.join();
}

TEST_F(RouterPeers, ForgedReleaseDropsNoRoute)
{
    /* Node 1 asks for a number for a node behind it: 4, routed over its link. */
    p[0].send(0, 5, ROUTER_KIND_CONTROL, ROUTER_CTL_ASKNUM);
    Msg grant;
    ASSERT_TRUE(p[0].receive(&grant));
    ASSERT_EQ(grant.code, ROUTER_GRANT);
    ASSERT_EQ(grant.payload, "4");
    std::string before = table(root);
    EXPECT_NE(before.find("4:0:1:1:0"), std::string::npos) << before;
    /* Node 2 releases node 4, which lives in another branch. */
    p[1].send(0, 0xFFFF, ROUTER_KIND_CONTROL, ROUTER_CTL_RELEASE, "4");
    ASSERT_TRUE(p[1].sync());
    EXPECT_EQ(table(root), before);
    /* The branch that holds it may. */
    p[0].send(0, 0xFFFF, ROUTER_KIND_CONTROL, ROUTER_CTL_RELEASE, "4");
    ASSERT_TRUE(p[0].sync());
    RouterNodeInfo info;
    EXPECT_EQ(routernodeinfo(root, 4, &info), -1);
}

TEST_F(RouterPeers, ReplyFromTheWrongLinkIsNotTaken)
{
    RouterSlot *s = slotalloc(root, 1, -1, nullptr);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(sendquery(root, s, 0, NC_ECHO, 2, "hi"), 0);
    Msg q;
    ASSERT_TRUE(p[0].receive(&q));
    /* Node 3 answers the slot in its own name: not the slot's node. */
    p[2].send(0, q.slot, ROUTER_KIND_REPLY, ROUTER_DONE, "not yours");
    ASSERT_TRUE(p[2].sync());
    /* Node 2 answers it in node 1's name: a forged source loses its link. */
    p[1].send(0, q.slot, ROUTER_KIND_REPLY, ROUTER_DONE, "forged", 1);
    EXPECT_TRUE(p[1].closed());
    EXPECT_EQ(slotwait(root, s, 1), 2);
    EXPECT_NE(nodechannel(root, 2), 0);
    EXPECT_EQ(nodechannel(root, 1), 0);
    EXPECT_EQ(nodechannel(root, 3), 0);
    p[0].send(q.src, q.slot, ROUTER_KIND_REPLY, ROUTER_DONE, "real");
    EXPECT_EQ(slotwait(root, s, 0), ROUTER_DONE);
    void *buf;
    int len = slotresult(root, s, &buf, nullptr);
    EXPECT_EQ(std::string((char *)buf, len), "real");
    slotfree(root, s);
    /* A second answer to the same question finds no waiting slot. */
    p[0].send(q.src, q.slot, ROUTER_KIND_REPLY, ROUTER_FAILED, "late");
    ASSERT_TRUE(p[0].sync());
    EXPECT_TRUE(p[2].sync());
}

TEST_F(RouterPeers, HalfAHeaderHoldsUpOnlyItsOwnLink)
{
    std::string ping = FakePeer::frame(1, 0, 0xFFFF, ROUTER_KIND_CONTROL, ROUTER_CTL_PING);
    p[0].sendraw(ping.substr(0, 6));
    std::thread answer([&] {
        Msg q;
        if (p[1].receive(&q))
            p[1].send(q.src, q.slot, ROUTER_KIND_REPLY, ROUTER_DONE, q.payload);
    });
    std::string reply;
    EXPECT_EQ(asknode(root, 2, NC_ECHO, "on time", &reply), ROUTER_DONE);
    EXPECT_EQ(reply, "on time");
    answer.join();
    EXPECT_TRUE(p[2].sync());
    p[0].sendraw(ping.substr(6));
    Msg m;
    ASSERT_TRUE(p[0].receive(&m));
    EXPECT_EQ(m.code, ROUTER_DONE);
}

/* A numbered child takes numbering and keepalive timing only from its
 * parent: a sibling's attempts are refused and change nothing. */
TEST(RouterNumbering, OnlyTheParentNumbersAndTimesAChild)
{
    InProcessTree tree;
    ASSERT_TRUE(tree.start());
    FakePeer sibling;
    sibling.attach(tree.root);
    ASSERT_EQ(sibling.number, 2);
    /* The child cannot answer node 2 (it knows no route to a sibling); the
     * root's questions after the attempts travel the same link, so their
     * answers come after the attempts were processed. */
    sibling.send(1, 7, ROUTER_KIND_CONTROL, ROUTER_CTL_SETNUM);
    sibling.send(1, 8, ROUTER_KIND_CONTROL, ROUTER_CTL_KATIMING, "1/4");
    std::string answer;
    EXPECT_EQ(asknode(tree.root, 1, NC_INFO, "", &answer), ROUTER_DONE);
    EXPECT_EQ(answer, "1 0");
    EXPECT_EQ(asknode(tree.root, 1, NC_KEEPALIVE, "", &answer), ROUTER_DONE);
    EXPECT_EQ(answer, "2/60");
    EXPECT_TRUE(sibling.sync());
}

} // namespace
