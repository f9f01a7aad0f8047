/*
 * Misbehaving peers: fake nodes on socket pairs, framed by the test itself,
 * attached to a root router in this process. A forged grant, a forged
 * release, a reply from the wrong link or half a header followed by
 * silence must change nothing outside the offending peer's own link.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "inprocess.h"

namespace {

struct Msg {
    uint16_t src = 0, dst = 0, slot = 0, kind = 0, code = 0;
    std::string payload;
};

struct FakePeer {
    int fd[2] = {-1, -1};
    int number = -1;

    FakePeer() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd); }
    ~FakePeer()
    {
        close(fd[0]);
        close(fd[1]);
    }

    void sendraw(const std::string &bytes) { ASSERT_EQ(write(fd[1], bytes.data(), bytes.size()), (ssize_t)bytes.size()); }

    static std::string frame(uint16_t src, uint16_t dst, uint16_t slot, uint16_t kind,
                             uint16_t code, const std::string &payload = "")
    {
        uint16_t f[6] = {src, dst, slot, kind, code, (uint16_t)payload.size()};
        std::string out;
        for (uint16_t v : f) {
            out += (char)(v >> 8);
            out += (char)(v & 0xFF);
        }
        return out + payload;
    }

    void send(uint16_t dst, uint16_t slot, uint16_t kind, uint16_t code,
              const std::string &payload = "", int src = -1)
    {
        sendraw(frame(src < 0 ? number : src, dst, slot, kind, code, payload));
    }

    /* Reads n bytes within two minutes; false at the end of the link. */
    bool readexact(char *out, size_t n)
    {
        size_t got = 0;
        while (got < n) {
            struct pollfd p = {fd[1], POLLIN, 0};
            if (poll(&p, 1, 120000) <= 0)
                return false;
            ssize_t k = read(fd[1], out + got, n - got);
            if (k <= 0)
                return false;
            got += k;
        }
        return true;
    }

    bool receive(Msg *m)
    {
        unsigned char h[12];
        if (!readexact((char *)h, 12))
            return false;
        uint16_t f[6];
        for (int i = 0; i < 6; i++)
            f[i] = (uint16_t)(h[2 * i] << 8 | h[2 * i + 1]);
        m->src = f[0], m->dst = f[1], m->slot = f[2], m->kind = f[3], m->code = f[4];
        m->payload.assign(f[5], 0);
        return f[5] == 0 || readexact(&m->payload[0], f[5]);
    }

    bool closed()
    {
        char c;
        return !readexact(&c, 1);
    }

    /* A ping and its answer: everything sent before has been processed. */
    bool sync()
    {
        send(0, 0xFFFF, ROUTER_KIND_CONTROL, ROUTER_CTL_PING);
        Msg m;
        return receive(&m) && m.kind == ROUTER_KIND_REPLY && m.code == ROUTER_DONE;
    }

    /* Joins the router as its new child, answering numbering and timing. */
    void attach(Router *r)
    {
        std::thread t([&] { number = attachnode(r, fd[0], fd[0], ROUTER_SOCKET); });
        Msg m;
        for (int step = 0; step < 2 && receive(&m); step++)
            sendraw(frame(m.dst, 0, m.slot, ROUTER_KIND_REPLY, ROUTER_DONE));
        t.join();
    }
};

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
