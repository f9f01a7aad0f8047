/*
 * A fake neighbour of a router for the tests: one end of a socket pair
 * attached to the router, the other end framed and read by the test
 * itself, so that it can misbehave (forge, stop half-way, stop reading).
 */
#ifndef ROUTER_TESTS_FAKEPEER_H
#define ROUTER_TESTS_FAKEPEER_H

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "router.h"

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

    /* Reads whatever the router still sends until the end of the link:
     * true at the end, false when the link stays open for two minutes. */
    bool drained()
    {
        static char sink[65536];
        for (;;) {
            struct pollfd p = {fd[1], POLLIN, 0};
            if (poll(&p, 1, 120000) <= 0)
                return false;
            ssize_t k = read(fd[1], sink, sizeof sink);
            if (k <= 0)
                return true;
        }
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

#endif
