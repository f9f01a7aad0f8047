/*
 * A two-node tree inside the test process: a root router and a child
 * router that runs startchild on a thread of its own, joined by a socket
 * pair. Stopping the root and closing its end ends the child.
 */
#ifndef ROUTER_TESTS_INPROCESS_H
#define ROUTER_TESTS_INPROCESS_H

#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "nodecmds.h"

struct InProcessTree {
    NodeState rootState, childState;
    Router *root = nullptr;
    int child = -1;
    int sv[2] = {-1, -1};
    std::thread childThread;

    /* With kacount above 0 the root's keepalive is set to that pair first. */
    bool start(int kacount = 0, int kainterval = 0)
    {
        root = startrouter(nodehandler, &rootState);
        if (!root || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            return false;
        if (kacount > 0 && postkeepalive(root, kacount, kainterval) != 0)
            return false;
        childThread = std::thread([this] {
            startchild(sv[1], sv[1], ROUTER_SOCKET, nodehandler, &childState, nullptr);
        });
        child = attachnode(root, sv[0], sv[0], ROUTER_SOCKET);
        return child > 0;
    }

    void stop()
    {
        if (root)
            stoprouter(root);
        root = nullptr;
        if (sv[0] >= 0)
            shutdown(sv[0], SHUT_RDWR);
        if (childThread.joinable())
            childThread.join();
        for (int &fd : sv)
            if (fd >= 0) {
                close(fd);
                fd = -1;
            }
    }

    ~InProcessTree() { stop(); }
};

#endif
