/*
 * The waits of the transports end at their deadline, a whole second of
 * the calendar clock, and not up to a second later: a wait begun half-way
 * through a second with the next second as its deadline returns when that
 * second begins. Each transport that waits on a socket is
 * tried on a peer that never answers, all at once: the plain read, the
 * plain write on a socket whose buffers are full, and the TLS handshake of
 * the TLS module.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <vector>

#include "httpfixture.h"
#include "vlhttp.h"
#include "../../vlssl/vlssl.h"

namespace {

double calendar_now()
{
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

/* Sleeps until the calendar clock is half-way through a second; that
 * second. */
int64_t at_half_second()
{
    double now = calendar_now();
    double frac = now - (double)(int64_t)now;
    double wait = frac <= 0.5 ? 0.5 - frac : 1.5 - frac;
    usleep((useconds_t)(wait * 1e6));
    return (int64_t)calendar_now();
}

/* A connected pair of stream sockets whose far end never reads nor writes. */
struct SilentPeer {
    int fd[2] = {-1, -1};
    SilentPeer() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd), 0); }
    SilentPeer(const SilentPeer &) = delete;
    SilentPeer &operator=(const SilentPeer &) = delete;
    ~SilentPeer()
    {
        for (int f : fd)
            if (f >= 0)
                close(f);
    }
    /* Fills the socket's buffers and the peer's, so that a write waits. */
    void fill()
    {
        int fl = fcntl(fd[0], F_GETFL);
        fcntl(fd[0], F_SETFL, fl | O_NONBLOCK);
        std::string block(65536, 'x');
        while (send(fd[0], block.data(), block.size(), MSG_NOSIGNAL) > 0) {
        }
        fcntl(fd[0], F_SETFL, fl);
    }
};

TEST(HttpDeadlines, TransportWaitsEndWhenTheirSecondBegins)
{
    struct Case {
        const char *name;
        bool full; /* the buffers filled first */
        std::function<bool(int sock, int64_t deadline)> gives_up;
    } cases[] = {
        {"plain read", false,
         [](int sock, int64_t deadline) {
             char buf[16];
             return vlhttp_plainops.recv((void *)(intptr_t)sock, buf, sizeof buf, deadline) <= 0;
         }},
        {"plain write", true,
         [](int sock, int64_t deadline) {
             std::string block(65536, 'y');
             return vlhttp_plainops.send((void *)(intptr_t)sock, block.data(), (int)block.size(),
                                         deadline) < (int)block.size();
         }},
        {"TLS handshake", false,
         [](int sock, int64_t deadline) {
             char err[256] = "";
             return vlssl_connect(nullptr, sock, err, sizeof err, deadline) == nullptr;
         }},
    };
    /* the TLS module makes its client context (the system's certificate
     * store read in) at its first handshake: made here, before the clock
     * runs, by a handshake whose deadline (second 1) has long passed */
    {
        SilentPeer early;
        char err[256] = "";
        EXPECT_EQ(vlssl_connect(nullptr, early.fd[0], err, sizeof err, 1), nullptr);
    }
    /* the waits run side by side, to one deadline */
    const size_t n = sizeof cases / sizeof cases[0];
    std::vector<SilentPeer> peers(n);
    for (size_t i = 0; i < n; i++)
        if (cases[i].full)
            peers[i].fill();
    int64_t deadline = at_half_second() + 1;
    std::vector<double> ended(n, 0);
    std::vector<char> gave_up(n, 0);
    std::vector<std::thread> waits;
    for (size_t i = 0; i < n; i++)
        waits.emplace_back([&, i] {
            gave_up[i] = cases[i].gives_up(peers[i].fd[0], deadline);
            ended[i] = calendar_now();
        });
    for (std::thread &t : waits)
        t.join();
    for (size_t i = 0; i < n; i++) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(gave_up[i]);
        EXPECT_GE(ended[i], (double)deadline - 0.05);
        EXPECT_LT(ended[i], (double)deadline + 0.3) << "ended " << ended[i] - (double)deadline
                                                    << " s after its deadline";
    }
}

} // namespace
