/*
 * Opening the links a router attaches: a child process started from an
 * argument vector (never through a shell) with its standard input and
 * output on pipes, and TCP connections on 127.0.0.1. Every descriptor is
 * made close-on-exec, so that a child inherits only its own link.
 */
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include "router.h"

// Each routine returns -1 on failure, with whatever it had opened closed again, and on success
// leaves the descriptors to the caller. A child link is a pair of one-way pipes, while a TCP link
// is one socket for both directions. For TCP, routerlisten must come first, since its port is what
// routerconnect needs and its socket is what routeraccept waits on.
extern char **environ;

int routerspawn(char *const argv[], int *readfd, int *writefd, int *pid)
{
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return -1;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return -1;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The duplicates at 0 and 1 do not carry close-on-exec, so they survive the exec while the
    // pipe descriptors themselves close.
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    pid_t child;
    int rc = posix_spawn(&child, argv[0], &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    // The child's ends must go here: while the parent held out[1], reading out[0] would never
    // report end of file after the child exits.
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        return -1;
    }
    *readfd = out[0];
    *writefd = in[1];
    *pid = (int)child;
    return 0;
}

static void nodelay(int s)
{
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int routerlisten(int *port)
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    // The port stays zero, so bind picks a free one and getsockname reads it back.
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(s, (struct sockaddr *)&a, sizeof a) != 0 || listen(s, 16) != 0 ||
        getsockname(s, (struct sockaddr *)&a, &len) != 0) {
        close(s);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return s;
}

// A timeout also gives -1; a negative ms waits without limit, and a signal restarts the full wait.
int routeraccept(int listener, int ms)
{
    struct pollfd p = {listener, POLLIN, 0};
    int rc;
    do
        rc = poll(&p, 1, ms);
    while (rc < 0 && errno == EINTR);
    if (rc <= 0)
        return -1;
    int s = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (s >= 0)
        nodelay(s);
    return s;
}

int routerconnect(const char *host, int port)
{
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    if (inet_pton(AF_INET, host, &a.sin_addr) != 1)
        return -1;
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    if (connect(s, (struct sockaddr *)&a, sizeof a) != 0) {
        close(s);
        return -1;
    }
    nodelay(s);
    return s;
}
