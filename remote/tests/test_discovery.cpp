// Discovery of launcher servers: the test joins two network namespaces by
// a veth pair of its own (the broadcast never leaves them); trnmsrv in one
// answers the discovery of its group, a master in the other finds its
// address, ignores another group, and logs in to the address it found.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "rprocs.h"

using namespace rtest;

namespace {

struct Namespaces {
    std::string a, b;
    bool ok = false;
    Namespaces()
    {
        // The process id keeps the names of concurrent runs apart; at most five digits of it are
        // used, so that va and vb with the tag stay within the 15 characters Linux allows an
        // interface name: process 1234567 gives va34567.
        std::string tag = std::to_string(getpid() % 100000);
        a = "vlja" + tag;
        b = "vljb" + tag;
        std::string cmd = "ip netns add " + a + " && ip netns add " + b +
                          " && ip link add va" + tag + " type veth peer name vb" + tag +
                          " && ip link set va" + tag + " netns " + a + " && ip link set vb" +
                          tag + " netns " + b + " && ip -n " + a + " addr add 10.213.7.1/24 dev va" +
                          tag + " && ip -n " + b + " addr add 10.213.7.2/24 dev vb" + tag +
                          " && ip -n " + a + " link set va" + tag + " up && ip -n " + b +
                          " link set vb" + tag + " up && ip -n " + a + " link set lo up && ip -n " +
                          b + " link set lo up && ip -n " + a + " route add default dev va" + tag +
                          " 2>/dev/null";
        ok = system(cmd.c_str()) == 0;
    }
    // Runs after a partial setup too: the semicolon lets the second removal go ahead where the
    // first fails, and the outcome is ignored.
    ~Namespaces()
    {
        std::string cmd = "ip netns del " + a + " 2>/dev/null; ip netns del " + b + " 2>/dev/null";
        if (system(cmd.c_str()) != 0)
            return;
    }
};

TEST(RemoteDiscovery, FindsTheServerInANamespaceAndLogsIn)
{
    Namespaces ns;
    if (!ns.ok)
        GTEST_SKIP() << "the sandbox refuses network namespaces (ip netns add failed)";
    std::string dir = scratch("rd-netns");
    std::string conf = dir + "/trnmsrv.conf";
    writefile(conf, "jobs.command=" + k_vorla + " -ra\n");
    // The password piped in here is the one the master later gives after /jobs/ in its connect
    // string.
    ASSERT_EQ(system(("echo found | " + k_bin + "/trnmsrv -f " + conf + " -passwd jobs").c_str()), 0);
    Proc srv = start("/usr/sbin/ip", {"netns", "exec", ns.b, k_bin + "/trnmsrv", "-f", conf, "-w", dir,
                                      "-l", "10.213.7.2", "-d", "5"},
                     dir);
    // Polls the server's output for at most 10 s (200 times 50 ms), so that the master does not
    // search before the server listens.
    for (int i = 0; i < 200 && srv.out().find("listening") == std::string::npos; i++)
        usleep(50000);
    ASSERT_NE(srv.out().find("listening on 10.213.7.2:2513"), std::string::npos) << srv.err();
    writefile(dir + "/sub.vrl", "model sub\nuses \"vljobs\"\nsend(2, 7)\nend-model\n");
    int status;
    Proc c = vorla({"-c", "sub.vrl"}, dir, &status);
    ASSERT_EQ(status, 0) << c.err();
    // Group 6 must find nothing, as the server was started with -d 5; group 5 must find its
    // address. The 7 that the submodel sends as event 2 comes back as the printed value.
    writefile(dir + "/master.vrl",
              "model master\nuses \"vljobs\"\n"
              "declarations\n  S, T: set of string\n  I: Vorla\n  M: Model\n  ev: Event\n"
              "end-declarations\n"
              /* a round of 0.5 s, where the answer takes milliseconds */
              "setparam(\"fsrvdelay\", 500)\n"
              "findtsrvs(6, 10, T)\nwriteln(\"other group \", getsize(T))\n"
              "findtsrvs(5, 10, S)\nwriteln(\"found \", S)\n"
              "forall(h in S) do\n"
              "  writeln(\"connect \", connect(I, \"tsrv:\" + h + \"/jobs/found\"))\n"
              "  load(I, M, \"rmt:sub.bim\")\n  run(M)\n  waitfor(2)\n  ev := getnextevent\n"
              "  writeln(\"value \", getvalue(ev))\n"
              "end-do\nend-model\n");
    Proc m = start("/usr/sbin/ip", {"netns", "exec", ns.a, k_vorla, "master.vrl"}, dir);
    EXPECT_EQ(m.wait(), 0) << m.err();
    EXPECT_EQ(m.out(), "other group 0\nfound {`10.213.7.2'}\nconnect 0\nvalue 7\n") << m.err();
    // ip netns exec replaces itself with the command, so this pid is the server's own.
    kill(srv.pid, SIGTERM);
    srv.wait(10000);
}

} // namespace
