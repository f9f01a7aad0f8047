/*
 * The server under stalls and load: a client that sends half a request
 * and stalls does not delay the others; 200 clients that send their
 * headers a line every 3 s are cut off at the head's deadline while
 * every other client is answered at once; 50 concurrent clients in a
 * bounded loop get every answer (no error beyond closed connections), and
 * the server leaves no thread behind when it stops.
 */
#include <time.h>

#include "httpfixture.h"
#include "vlhttp.h"

using namespace httptest;

namespace {

class Load : public HttpTest {};

TEST_F(Load, AStalledClientDelaysNobody)
{
    start("");
    std::vector<int> stalled;
    for (const char *half : {"GET /info HT", "POST /echo HTTP/1.1\r\nContent-Length: 100\r\n\r\nab", ""})
        stalled.push_back(stall(port, half));
    /* every other client is answered while the stalled ones hold their threads */
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(status_line(get("/info")), "HTTP/1.1 200 OK") << i;
    for (int fd : stalled)
        close(fd);
}

double now_s()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

/* A GET of path on a new connection: the response, or "" when none came
 * within 10 s. */
std::string timed_get(int port, const std::string &path)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct timeval tv = {10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    struct sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16_t)port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string out;
    if (connect(fd, (struct sockaddr *)&sa, sizeof sa) == 0) {
        std::string req = "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
        send(fd, req.data(), req.size(), MSG_NOSIGNAL);
        char buf[4096];
        ssize_t n;
        while ((n = recv(fd, buf, sizeof buf, 0)) > 0)
            out.append(buf, (size_t)n);
    }
    close(fd);
    return out;
}

/* 200 connections send a request line, then one header line every 3 s,
 * for 20 s (a connection the server closes is opened again). The head of
 * a request has a total deadline, so the server closes each of them
 * within its 10 s (and the time of a line); meanwhile a client with a
 * whole request is answered within 2 s, every time. The threads the
 * attack made the server start end when idle. */
TEST_F(Load, SlowHeadersDelayNoOtherClient)
{
    int before = thread_count();
    start("");
    const int N = 200;
    const double RUN = 20;
    std::atomic<bool> done{false};
    std::atomic<int> closed{0}, late{0}, failed{0};
    std::thread attack([&] {
        std::vector<int> fds(N, -1);
        std::vector<double> opened(N, 0);
        auto open1 = [&](int i) {
            fds[(size_t)i] = stall(port, "GET /info HTTP/1.1\r\n");
            opened[(size_t)i] = now_s();
            if (fds[(size_t)i] < 0)
                failed++;
        };
        for (int i = 0; i < N; i++)
            open1(i);
        for (int line = 0; !done; line++) {
            for (int k = 0; k < 30 && !done; k++)
                usleep(100000);
            std::string h = "X-Slow-" + std::to_string(line) + ": 1\r\n";
            for (int i = 0; i < N && !done; i++) {
                int fd = fds[(size_t)i];
                struct pollfd p = {fd, POLLIN, 0};
                if (fd >= 0 && poll(&p, 1, 0) == 0 &&
                    send(fd, h.data(), h.size(), MSG_NOSIGNAL) == (ssize_t)h.size())
                    continue;
                /* the server answered or closed it */
                if (fd >= 0) {
                    closed++;
                    if (now_s() - opened[(size_t)i] > 15)
                        late++;
                    close(fd);
                }
                open1(i);
            }
        }
        for (int fd : fds)
            if (fd >= 0)
                close(fd);
    });
    usleep(500000); /* the slow connections are open */
    double end = now_s() + RUN;
    int asked = 0;
    while (now_s() < end) {
        double t0 = now_s();
        std::string r = timed_get(port, "/info");
        double took = now_s() - t0;
        EXPECT_EQ(status_line(r), "HTTP/1.1 200 OK") << asked << ": " << r;
        EXPECT_LT(took, 2.0) << asked;
        asked++;
        usleep(500000);
    }
    done = true;
    attack.join();
    EXPECT_GE(asked, 15);
    EXPECT_EQ(failed, 0);
    /* every first connection was cut off within the run, none too late */
    EXPECT_GE(closed, N);
    EXPECT_EQ(late, 0);
    /* the threads started for the attack end once idle: the model's, the
     * listener and the kept connection threads are left, within the idle
     * time and a margin */
    const int kept = before + 2 + VLHTTP_WORKERS;
    int threads = thread_count();
    for (int waited = 0; threads > kept && waited < (VLHTTP_THREADIDLE_S + 3) * 1000; waited += 100) {
        usleep(100000);
        threads = thread_count();
    }
    EXPECT_LE(threads, kept);
    EXPECT_EQ(status_line(timed_get(port, "/info")), "HTTP/1.1 200 OK");
}

TEST_F(Load, FiftyClientsGetEveryAnswerAndNoThreadIsLeft)
{
    std::string root = dir + "/www";
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    write_file(root + "/f.txt", std::string(2000, 'x'));
    int before = thread_count();
    start("DIR=\"" + root + "\",MAXREQ=64");
    for (const char *path : {"/f.txt", "/info"}) {
        Cmd c = run_cmd("python3 " + q(support_dir() + "/load.py") + " " + std::to_string(port) +
                        " " + path + " 50 10");
        int ok = 0, other = -1, errors = -1;
        sscanf(c.out.c_str(), "%d %d %d", &ok, &other, &errors);
        EXPECT_GT(ok, 0) << c.out;
        EXPECT_EQ(other, 0) << path << ": " << c.out;
        EXPECT_EQ(errors, 0) << path << ": " << c.out;
    }
    stop();
    EXPECT_EQ(thread_count(), before);
    unlink((root + "/f.txt").c_str());
    rmdir(root.c_str());
}

} // namespace
