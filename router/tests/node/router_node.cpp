/*
 * The test node program: one process of a test job tree.
 *   router_node --pipe          child node on its standard input and output
 *   router_node --tcp PORT      child node connected to 127.0.0.1:PORT
 *   router_node --root          root node: prints its TCP port, then attaches
 *                               every connection and prints "attached <n>";
 *                               ends when its standard input closes
 * Options: --trace LEVEL (trace level), --ka COUNT/INTERVAL (root keepalive).
 */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "nodecmds.h"

static int runroot(NodeState *state, const char *ka)
{
    Router *r = startrouter(nodehandler, state);
    if (!r)
        return 2;
    int count, interval;
    if (ka && sscanf(ka, "%d/%d", &count, &interval) == 2)
        postkeepalive(r, count, interval);
    int port;
    int listener = routerlisten(&port);
    if (listener < 0)
        return 2;
    printf("%d\n", port);
    fflush(stdout);
    for (;;) {
        struct pollfd p[2] = {{0, POLLIN, 0}, {listener, POLLIN, 0}};
        if (poll(p, 2, -1) < 0)
            continue;
        if (p[0].revents) {
            char c;
            if (read(0, &c, 1) <= 0)
                break;
        }
        if (p[1].revents) {
            int s = routeraccept(listener, 0);
            if (s < 0)
                continue;
            int n = attachnode(r, s, s, ROUTER_SOCKET);
            printf("attached %d\n", n);
            fflush(stdout);
        }
    }
    stoprouter(r);
    return 0;
}

int main(int argc, char **argv)
{
    NodeState state;
    state.program = argv[0];
    const char *mode = nullptr, *port = nullptr, *ka = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--trace") && i + 1 < argc)
            distsetlevel(atoi(argv[++i]));
        else if (!strcmp(argv[i], "--ka") && i + 1 < argc)
            ka = argv[++i];
        else if (!strcmp(argv[i], "--tcp") && i + 1 < argc)
            mode = "tcp", port = argv[++i];
        else
            mode = argv[i];
    }
    if (!mode)
        return 2;
    if (!strcmp(mode, "--root"))
        return runroot(&state, ka);
    if (!strcmp(mode, "--pipe"))
        return startchild(0, 1, 0, nodehandler, &state, nullptr) == 0 ? 0 : 1;
    if (!strcmp(mode, "tcp")) {
        int s = routerconnect("127.0.0.1", atoi(port));
        if (s < 0)
            return 1;
        return startchild(s, s, ROUTER_SOCKET, nodehandler, &state, nullptr) == 0 ? 0 : 1;
    }
    return 2;
}
