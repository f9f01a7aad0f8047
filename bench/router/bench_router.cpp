/*
 * Router benchmark: round trips per second (16-byte queries answered by
 * the node-command handler) and MB/s of router streams (60000-byte stream
 * messages, each acknowledged) between this process and a child node over
 * a pipe and over TCP on 127.0.0.1, against the same exchanges through a
 * plain socket pair with the same framing, served by a forked echo loop.
 * Usage: bench_router [ROUNDS] [MESSAGES]
 */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "nodecmds.h"

namespace {

// BIG has to fit the 16-bit length field of the plain framing, at most 65535.
const int SMALL = 16, BIG = 60000;

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A stream may deliver a message in pieces, so this loops until n bytes are in. End of file and
// errors both give false.
bool readall(int fd, void *buf, size_t n)
{
    size_t got = 0;
    while (got < n) {
        ssize_t k = read(fd, (char *)buf + got, n - got);
        if (k <= 0)
            return false;
        got += k;
    }
    return true;
}

bool writeall(int fd, const void *buf, size_t n)
{
    size_t done = 0;
    while (done < n) {
        ssize_t k = write(fd, (const char *)buf + done, n - done);
        if (k <= 0)
            return false;
        done += k;
    }
    return true;
}

// Writes six 16-bit fields, high byte first: kind lands in bytes 6 and 7, length in bytes 10 and
// 11. A length of 60000 is stored as 0xEA, 0x60.
void header(unsigned char *h, int kind, int length)
{
    uint16_t f[6] = {0, 1, 0, (uint16_t)kind, 1, (uint16_t)length};
    for (int i = 0; i < 6; i++)
        h[2 * i] = f[i] >> 8, h[2 * i + 1] = f[i] & 0xFF;
}

/* The plain peer: echoes queries (kind 0), acknowledges anything else. */
void plainpeer(int fd)
{
    // Sized for the 12-byte header plus the largest length the field can hold.
    static unsigned char buf[12 + 65535];
    for (;;) {
        // End of file is the normal way out. _exit keeps the forked child from returning into the
        // parent's measuring code.
        if (!readall(fd, buf, 12))
            _exit(0);
        int kind = buf[6] << 8 | buf[7], len = buf[10] << 8 | buf[11];
        if (len && !readall(fd, buf + 12, len))
            _exit(0);
        if (kind == 0) {
            writeall(fd, buf, 12 + len);
        } else {
            header(buf, 0xFFFF, 0);
            writeall(fd, buf, 12);
        }
    }
}

struct Result {
    double trips, mbs;
};

Result plain(int rounds, int messages)
{
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    pid_t pid = fork();
    if (pid == 0) {
        // If the child kept this end open, it would never see end of file, and the parent's
        // waitpid would not return.
        close(sv[0]);
        plainpeer(sv[1]);
    }
    close(sv[1]);
    static unsigned char buf[12 + 65535];
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; i++) {
        header(buf, 0, SMALL);
        writeall(sv[0], buf, 12 + SMALL);
        readall(sv[0], buf, 12 + SMALL);
    }
    double t1 = seconds(start);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < messages; i++) {
        // The header is rebuilt each time because the acknowledgement was read over it, leaving a
        // length of 0.
        header(buf, 1, BIG);
        writeall(sv[0], buf, 12 + BIG);
        readall(sv[0], buf, 12);
    }
    double t2 = seconds(start);
    // Closing comes before waiting: it is what ends the echo loop.
    close(sv[0]);
    waitpid(pid, nullptr, 0);
    // Only payload counts, in units of 10^6 bytes: 200 messages in 0.5 s give 24 MB/s. The cast
    // avoids int overflow beyond 35791 messages.
    return {rounds / t1, messages * (double)BIG / t2 / 1e6};
}

Result routed(Router *r, int node, int rounds, int messages)
{
    char small[SMALL];
    memset(small, 'r', sizeof small);
    // One slot serves both loops, with a wait after each send, matching the one-at-a-time exchange
    // of the plain peer.
    RouterSlot *s = slotalloc(r, node, -1, nullptr);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; i++) {
        sendquery(r, s, 0, NC_ECHO, SMALL, small);
        slotwait(r, s, 0);
    }
    double t1 = seconds(start);
    std::string answer;
    // The node answers with the stream's number as text, which then replaces the 0 used as target
    // in the first loop.
    asknode(r, node, NC_STREAM, "", &answer);
    int stream = atoi(answer.c_str());
    std::string big(BIG, 'b');
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < messages; i++) {
        sendquery(r, s, stream, 1, BIG, big.data());
        slotwait(r, s, 0);
    }
    double t2 = seconds(start);
    slotfree(r, s);
    return {rounds / t1, messages * (double)BIG / t2 / 1e6};
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = argc > 1 ? atoi(argv[1]) : 2000;
    int messages = argc > 2 ? atoi(argv[2]) : 200;
    // The baseline runs before the router starts, so its forked child inherits no router state.
    Result base = plain(rounds, messages);
    NodeState state;
    Router *r = startrouter(nodehandler, &state);
    if (!r)
        return 1;
    int pids[2];
    int pipeNode = spawnchild(r, ROUTER_NODE, false, &pids[0]);
    int tcpNode = spawnchild(r, ROUTER_NODE, true, &pids[1]);
    if (pipeNode < 0 || tcpNode < 0)
        return 1;
    Result viaPipe = routed(r, pipeNode, rounds, messages);
    Result viaTcp = routed(r, tcpNode, rounds, messages);
    printf("%-22s %14s %10s %10s %10s\n", "link", "round trips/s", "ratio", "MB/s", "ratio");
    printf("%-22s %14.0f %10s %10.1f %10s\n", "plain socket pair", base.trips, "1.00", base.mbs,
           "1.00");
    printf("%-22s %14.0f %10.2f %10.1f %10.2f\n", "router over pipes", viaPipe.trips,
           viaPipe.trips / base.trips, viaPipe.mbs, viaPipe.mbs / base.mbs);
    printf("%-22s %14.0f %10.2f %10.1f %10.2f\n", "router over TCP", viaTcp.trips,
           viaTcp.trips / base.trips, viaTcp.mbs, viaTcp.mbs / base.mbs);
    // The router is stopped before its nodes are killed; waitpid then collects both children.
    stoprouter(r);
    for (int pid : pids)
        kill(pid, SIGKILL);
    for (int pid : pids)
        waitpid(pid, nullptr, 0);
    return 0;
}
