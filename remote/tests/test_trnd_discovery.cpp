// Server discovery of the remote launcher library: its options, and a
// search run inside a network namespace of the test's own, joined to a
// second one by a veth pair, so that the broadcast never leaves them. In
// the second namespace a UDP responder in Python (apart from the system)
// answers from three addresses, with valid, duplicate and malformed answers.
#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/rprocs.h"
#include "trnd.h"

using namespace rtest;

TEST(RemoteTrndDiscovery, OptionsHaveTheirDefaultsAndBadOnesRefuseTheSearch)
{
    unsigned short port = 0;
    int passes = 0, delay = 0;
    TRNDgetfsrvopt(nullptr, &port, &passes, &delay);
    EXPECT_EQ(port, 2514);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(delay, 1000);
    TRNDgetfsrvopt(nullptr, nullptr, nullptr, nullptr);
    trnd_context *ctx = TRNDinit();
    ASSERT_NE(ctx, nullptr);
    port = 0;
    TRNDgetfsrvopt(ctx, &port, nullptr, nullptr);
    EXPECT_EQ(port, 2514);
    TRNDsetfsrvopt(ctx, 65536 + 4000, 3, 250); // the port is kept in 16 bits
    TRNDgetfsrvopt(ctx, &port, &passes, &delay);
    EXPECT_EQ(port, 4000);
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(delay, 250);
    unsigned int found[4];
    EXPECT_EQ(TRNDfindtsrvs(ctx, 0, 4, found), -1);
    EXPECT_EQ(TRNDfindtsrvs(ctx, 5, 0, found), -1);
    EXPECT_EQ(TRNDfindtsrvs(ctx, 5, 4, nullptr), -1);
    struct {
        int port, passes, delay;
    } bad[] = {{0, 1, 100}, {4000, 0, 100}, {4000, 1, 0}, {4000, -1, 100}, {4000, 1, -5}};
    for (auto &b : bad) {
        TRNDsetfsrvopt(ctx, b.port, b.passes, b.delay);
        EXPECT_EQ(TRNDfindtsrvs(ctx, 5, 4, found), -1) << b.port << " " << b.passes << " " << b.delay;
    }
    TRNDfinish(ctx);
}

namespace {

struct Namespaces {
    std::string a, b, tag;
    bool ok = false;
    Namespaces()
    {
        tag = std::to_string(getpid() % 100000);
        a = "vtda" + tag;
        b = "vtdb" + tag;
        std::string va = "ta" + tag, vb = "tb" + tag;
        std::string cmd = "ip netns add " + a + " && ip netns add " + b + " && ip link add " + va +
                          " type veth peer name " + vb + " && ip link set " + va + " netns " + a +
                          " && ip link set " + vb + " netns " + b + " && ip -n " + a +
                          " addr add 10.214.9.1/24 dev " + va;
        for (int k = 2; k <= 4; k++)
            cmd += " && ip -n " + b + " addr add 10.214.9." + std::to_string(k) + "/24 dev " + vb;
        cmd += " && ip -n " + a + " link set " + va + " up && ip -n " + b + " link set " + vb +
               " up && ip -n " + a + " link set lo up && ip -n " + b + " link set lo up && ip -n " +
               a + " route add default dev " + va + " 2>/dev/null";
        ok = system(cmd.c_str()) == 0;
    }
    ~Namespaces()
    {
        std::string cmd = "ip netns del " + a + " 2>/dev/null; ip netns del " + b + " 2>/dev/null";
        if (system(cmd.c_str()) != 0)
            return;
    }
};

// Answers every announcement on the port: from .4 and .2 validly, from .3
// only with malformed answers, from .2 a second time; logs what it got.
const char *k_responder = R"(import socket, sys
port, log = int(sys.argv[1]), open(sys.argv[2], "w")
rx = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
rx.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
rx.bind(("", port))
tx = {}
for k in (2, 3, 4):
    tx[k] = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    tx[k].bind(("10.214.9.%d" % k, 0))
log.write("ready\n"); log.flush()
answers = [(4, b"TSRVACK:1 x"), (3, b"TSRVACK:"), (3, b"TSRVACK:x1"), (3, b"TSRVNAK:12"),
           (2, b"TSRVACK:2"), (2, b"TSRVACK:2")]
while True:
    data, sender = rx.recvfrom(512)
    log.write(data.decode() + "\n"); log.flush()
    if data == b"TSRVGRP:0xff":
        for k, text in answers:
            tx[k].sendto(text, sender)
)";

double now_s(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

struct Search {
    int count = -2;
    std::vector<unsigned int> found;
    double seconds = 0;
};

// Runs one search in namespace ns in a child process (the namespace is
// joined by that child alone): what it found and how long it took. count
// -3 when the namespace could not be joined.
Search search_in(const std::string &ns, int group, int maximum, int passes, int delay)
{
    Search s;
    int fds[2];
    if (pipe(fds) != 0)
        return s;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int nsfd = open(("/var/run/netns/" + ns).c_str(), O_RDONLY);
        int result[1 + 8 + 2] = {-3};
        if (nsfd >= 0 && setns(nsfd, CLONE_NEWNET) == 0) {
            trnd_context *ctx = TRNDinit();
            TRNDsetfsrvopt(ctx, 2514, passes, delay);
            double t0 = now_s();
            unsigned int found[8] = {0};
            result[0] = TRNDfindtsrvs(ctx, group, maximum, found);
            int ms = (int)((now_s() - t0) * 1000);
            memcpy(result + 1, found, sizeof found);
            result[9] = ms;
            TRNDfinish(ctx);
        }
        if (write(fds[1], result, sizeof result) != (ssize_t)sizeof result)
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    int result[1 + 8 + 2] = {-2};
    ssize_t n = read(fds[0], result, sizeof result);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    if (n != (ssize_t)sizeof result)
        return s;
    s.count = result[0];
    for (int k = 0; k < result[0] && k < 8; k++)
        s.found.push_back((unsigned int)result[1 + k]);
    s.seconds = result[9] / 1000.0;
    return s;
}

std::string dotted(unsigned int a)
{
    struct in_addr in;
    in.s_addr = a;
    return inet_ntoa(in);
}

} // namespace

TEST(RemoteTrndDiscovery, FindsTheAnsweringAddressesOnceInOrderAndIgnoresMalformedAnswers)
{
    Namespaces ns;
    if (!ns.ok)
        GTEST_SKIP() << "the sandbox refuses network namespaces (ip netns add failed)";
    std::string dir = scratch("rtd-netns");
    writefile(dir + "/responder.py", k_responder);
    std::string log = dir + "/responder.log";
    Proc resp = start("/usr/sbin/ip", {"netns", "exec", ns.b, "/usr/bin/python3", dir + "/responder.py",
                                       "2514", log},
                      dir);
    ASSERT_TRUE(waitfile(log, 20000)) << resp.err();
    for (int i = 0; i < 400 && readfile(log).find("ready") == std::string::npos; i++)
        usleep(25000);
    ASSERT_NE(readfile(log).find("ready"), std::string::npos) << resp.err();

    Search s = search_in(ns.a, 255, 8, 2, 600);
    if (s.count == -3) {
        kill(resp.pid, SIGTERM);
        resp.wait(5000);
        GTEST_SKIP() << "the sandbox refuses to join a network namespace (setns failed)";
    }
    ASSERT_EQ(s.count, 2);
    EXPECT_EQ(dotted(s.found[0]), "10.214.9.2");
    EXPECT_EQ(dotted(s.found[1]), "10.214.9.4");
    EXPECT_LT(s.found[0], s.found[1]);
    EXPECT_GE(s.seconds, 1.1); // two passes of 600 ms
    // Another group is announced but not answered.
    s = search_in(ns.a, 6, 8, 1, 300);
    EXPECT_EQ(s.count, 0);
    // A full array ends the search before the delay.
    s = search_in(ns.a, 255, 1, 1, 5000);
    EXPECT_EQ(s.count, 1);
    EXPECT_LT(s.seconds, 4.0);
    EXPECT_EQ(readfile(log), "ready\nTSRVGRP:0xff\nTSRVGRP:0xff\nTSRVGRP:0x6\nTSRVGRP:0xff\n");
    kill(resp.pid, SIGTERM);
    resp.wait(5000);
}
