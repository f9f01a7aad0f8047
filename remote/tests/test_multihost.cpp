// Faults of a job over several hosts: five network namespaces of the test
// on a bridge of their own (in a sixth), a launcher server in each of four
// host namespaces, a master in the fifth that runs a submodel on every
// host. While they run the test cuts one host off (nftables drops all of
// its traffic) and kills the instance of another. Every other result is
// right; each loss ends its run with RT_FDCLOSED within the keepalive's
// bound; disconnect, a new connect to the cut host and the master's end
// each take no longer than their bounds; no password shows; afterwards no
// instance is left running and no namespace is left mounted.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rprocs.h"

using namespace rtest;

namespace {

const int k_hosts = 4;

/* 10.214.9.10 is the master, 10.214.9.1h host h. */
std::string host_address(int h)
{
    return "10.214.9." + std::to_string(10 + h);
}

/* The namespaces, the bridge and the links of the test, made with ip(8)
 * and removed again; names carry the test's process number. */
struct Network {
    std::string tag, bridge;
    std::vector<std::string> made; /* namespaces, in the order made */
    bool ok = false;
    std::string why;

    std::string node(int h) const { return "vlmh" + tag + (h == 0 ? "m" : "h" + std::to_string(h)); }

    bool run(const std::string &cmd)
    {
        if (system((cmd + " >/dev/null 2>&1").c_str()) == 0)
            return true;
        why = cmd;
        return false;
    }

    bool addnamespace(const std::string &name)
    {
        if (!run("ip netns add " + name))
            return false;
        made.push_back(name);
        return true;
    }

    /* Node h's namespace joined to the bridge by a veth pair made inside
     * the bridge's namespace, so that nothing is ever added to the
     * system's own network. */
    bool addnode(int h)
    {
        std::string ns = node(h), end = "e" + std::to_string(h);
        std::string ip = h == 0 ? "10.214.9.10" : host_address(h);
        return addnamespace(ns) &&
               run("ip -n " + bridge + " link add " + end + " type veth peer name eth0 netns " + ns) &&
               run("ip -n " + bridge + " link set " + end + " master br0") &&
               run("ip -n " + bridge + " link set " + end + " up") &&
               run("ip -n " + ns + " addr add " + ip + "/24 dev eth0") &&
               run("ip -n " + ns + " link set eth0 up") && run("ip -n " + ns + " link set lo up");
    }

    Network()
    {
        tag = std::to_string(getpid() % 100000);
        bridge = "vlmh" + tag + "br";
        if (geteuid() != 0) {
            why = "not root";
            return;
        }
        if (!addnamespace(bridge) || !run("ip -n " + bridge + " link add br0 type bridge") ||
            !run("ip -n " + bridge + " link set br0 up"))
            return;
        for (int h = 0; h <= k_hosts; h++)
            if (!addnode(h))
                return;
        ok = true;
    }

    /* Drops every packet into and out of host h. */
    bool cut(int h)
    {
        return run("ip netns exec " + node(h) +
                   " nft 'add table inet vlcut; "
                   "add chain inet vlcut in { type filter hook input priority 0; policy drop; }; "
                   "add chain inet vlcut out { type filter hook output priority 0; policy drop; }'");
    }

    ~Network()
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            run("ip netns del " + *it);
    }
};

/* Tells its parent it runs (class 3), works for six seconds, sends K*K+0.5
 * (class 2) and ends. */
const char *k_sub =
    "model sub\nuses \"vljobs\"\n"
    "parameters\n  K = 1\nend-parameters\n"
    "send(3, K)\n"
    "wait(6)\n"
    "send(2, K * K + 0.5)\n"
    "end-model\n";

/* Runs the submodel on every host, reports each end with its time after
 * the ready mark, disconnects each host and connects to host 2 again (with
 * a deadline of 2 s), each with the time it took (milliseconds). */
std::string master_source()
{
    std::string s =
        "model master\nuses \"vljobs\"\n"
        "declarations\n"
        "  H = 1..4\n"
        "  I: array(H) of Vorla\n"
        "  M: array(H) of Model\n"
        "  res, endval, endat: array(H) of real\n"
        "  ev: Event\n"
        "  started, ended, t0, t, h: integer\n"
        "end-declarations\n"
        "function since(t_start: integer): integer\n"
        "  returned := (gettime - t_start + 86400000) mod 86400000\n"
        "end-function\n"
        "setparam(\"keepalive\", \"2/4\")\n"
        "setparam(\"conntimeout\", 5)\n"
        "forall(k in H) do\n"
        "  writeln(\"connect \", k, \" \", connect(I(k), \"tsrv:10.214.9.\" + (10 + k) + "
        "\"/jobs/Sesame42\"))\n"
        "  setuid(M(k), k)\n"
        "  load(I(k), M(k), \"rmt:sub.bim\")\n"
        "  run(M(k), \"K=\" + k)\n"
        "end-do\n"
        "while (started < 4) do\n"
        "  wait\n  ev := getnextevent\n"
        "  if getclass(ev) = 3 then started += 1 end-if\n"
        "end-do\n"
        "t0 := gettime\n"
        "fopen(\"ready.flag\", F_OUTPUT)\nwriteln(\"ready\")\nfclose(F_OUTPUT)\n"
        "while (ended < 4) do\n"
        "  wait\n  ev := getnextevent\n  h := getfromuid(ev)\n"
        "  if getclass(ev) = EVENT_END then\n"
        "    ended += 1\n    endval(h) := getvalue(ev)\n    endat(h) := since(t0)\n"
        "  elif getclass(ev) = 2 then\n"
        "    res(h) := getvalue(ev)\n"
        "  end-if\n"
        "end-do\n"
        "forall(k in H) writeln(\"host \", k, \" result \", res(k), \" end \", endval(k), "
        "\" status \", getstatus(M(k)), \" after \", endat(k))\n"
        "forall(k in H) do\n"
        "  t := gettime\n  disconnect(I(k))\n"
        "  writeln(\"disconnect \", k, \" \", since(t))\n"
        "end-do\n"
        "setparam(\"conntimeout\", 2)\n"
        "t := gettime\n"
        "writeln(\"reconnect 2 \", connect(I(2), \"tsrv:10.214.9.12/jobs/Sesame42\"), \" \", "
        "since(t))\n"
        "writeln(\"done\")\n"
        "end-model\n";
    return s;
}

/* The master's lines by their first two words ("host 2", "disconnect 3"). */
std::map<std::string, std::vector<double>> lines_of(const std::string &out)
{
    std::map<std::string, std::vector<double>> m;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string a, b, word;
        w >> a >> b;
        std::vector<double> numbers;
        while (w >> word) {
            char *end = nullptr;
            double v = strtod(word.c_str(), &end);
            if (end && *end == 0)
                numbers.push_back(v);
        }
        m[a + " " + b] = numbers;
    }
    return m;
}

/* Ends whatever of the test's processes still runs when it leaves early:
 * their children first (the instances), then the processes. */
struct Reaper {
    std::vector<Proc> *procs;
    ~Reaper()
    {
        for (Proc &p : *procs) {
            for (int kid : children(p.pid))
                kill(kid, SIGKILL);
            if (p.pid > 0 && kill(p.pid, 0) == 0) {
                kill(p.pid, SIGKILL);
                p.wait(10000);
            }
        }
    }
};

/* Where each instance still under a launcher waits: its state and the
 * kernel function each of its threads sleeps in. */
void print_waiting_instances(const std::vector<Proc> &servers, int waited)
{
    for (size_t h = 0; h < servers.size(); h++)
        for (int kid : children(servers[h].pid)) {
            std::string proc = "/proc/" + std::to_string(kid);
            std::string status = readfile(proc + "/status");
            size_t at = status.find("State:");
            std::string state = at == std::string::npos
                                    ? "?"
                                    : status.substr(at + 6, status.find('\n', at) - at - 6);
            state.erase(0, state.find_first_not_of(" \t"));
            printf("after %d ms host %zu's instance %d is %s; its threads wait in:", waited,
                   h + 1, kid, state.c_str());
            if (DIR *d = opendir((proc + "/task").c_str())) {
                while (struct dirent *e = readdir(d))
                    if (e->d_name[0] != '.')
                        printf(" %s", readfile(proc + "/task/" + e->d_name + "/wchan").c_str());
                closedir(d);
            }
            printf("\n");
        }
    fflush(stdout);
}

bool no_children_within(const std::vector<Proc> &servers, int ms)
{
    for (int waited = 0; waited <= ms; waited += 200) {
        bool any = false;
        for (const Proc &s : servers)
            any = any || !children(s.pid).empty();
        if (!any) {
            if (waited > 30000)
                printf("the instances left their launchers after %d ms\n", waited);
            return true;
        }
        if (waited == 20000 || waited == 60000)
            print_waiting_instances(servers, waited);
        usleep(200000);
    }
    return false;
}

TEST(RemoteMultiHost, ACutHostAndAKilledInstanceCostTheMasterOnlyTheirBounds)
{
    using clock_type = std::chrono::steady_clock;
    std::vector<std::string> names;
    {
        Network net;
        std::vector<Proc> servers, master;
        Reaper reaper{&servers};
        Reaper reaper_master{&master};
        if (!net.ok)
            GTEST_SKIP() << "network namespaces cannot be made here (" << net.why << ")";
        for (const std::string &n : net.made)
            names.push_back(n);
        std::string dir = scratch("rm-hosts");
        std::string conf = dir + "/trnmsrv.conf";
        writefile(conf, "jobs.command=" + k_vorla + " -ra\n");
        ASSERT_EQ(system(("echo Sesame42 | " + k_bin + "/trnmsrv -f " + conf + " -passwd jobs").c_str()),
                  0);
        for (int h = 1; h <= k_hosts; h++) {
            std::string work = dir + "/h" + std::to_string(h);
            ASSERT_EQ(mkdir(work.c_str(), 0700), 0) << work;
            servers.push_back(start("/usr/sbin/ip",
                                    {"netns", "exec", net.node(h), k_bin + "/trnmsrv", "-f", conf,
                                     "-w", work, "-l", host_address(h)},
                                    work));
        }
        for (int h = 1; h <= k_hosts; h++) {
            const Proc &s = servers[h - 1];
            for (int i = 0; i < 400 && s.out().find("listening") == std::string::npos; i++)
                usleep(50000);
            ASSERT_NE(s.out().find("listening on " + host_address(h) + ":2513"), std::string::npos)
                << s.err();
        }
        writefile(dir + "/sub.vrl", k_sub);
        writefile(dir + "/master.vrl", master_source());
        int status;
        Proc c = vorla({"-c", "sub.vrl"}, dir, &status);
        ASSERT_EQ(status, 0) << c.err();

        master.push_back(start("/usr/sbin/ip", {"netns", "exec", net.node(0), k_vorla, "master.vrl"}, dir));
        Proc &m = master[0];
        ASSERT_TRUE(waitfile(dir + "/ready.flag", 180000, m)) << m.out() << m.err();
        clock_type::time_point ready = clock_type::now();
        ASSERT_TRUE(net.cut(2)) << net.why;
        std::vector<int> third = children(servers[2].pid);
        ASSERT_EQ(third.size(), 1u);
        kill(third[0], SIGKILL);
        int rc = m.wait(180000);
        double master_took = std::chrono::duration<double>(clock_type::now() - ready).count();
        std::string out = m.out(), err = m.err();
        EXPECT_EQ(rc, 0) << out << err;

        auto l = lines_of(out);
        for (int h = 1; h <= k_hosts; h++)
            EXPECT_EQ(l["connect " + std::to_string(h)], std::vector<double>{0}) << out << err;
        /* the hosts that stayed give their results and end normally */
        for (int h : {1, 4}) {
            std::vector<double> v = l["host " + std::to_string(h)];
            ASSERT_EQ(v.size(), 4u) << out;
            EXPECT_EQ(v[0], h * h + 0.5) << out;
            EXPECT_EQ(v[1], 0) << out;
            EXPECT_EQ(v[2], 0) << out;
        }
        /* each loss ends its run with RT_FDCLOSED: the killed instance at
           once, the cut host once the keepalive (2/4: silent for 8 s,
           found within the next second) gives its link up */
        for (int h : {2, 3}) {
            std::vector<double> v = l["host " + std::to_string(h)];
            ASSERT_EQ(v.size(), 4u) << out;
            EXPECT_EQ(v[1], -3) << out;
            EXPECT_EQ(v[2], -3) << out;
        }
        EXPECT_LE(l["host 3"][3], 3000) << out;
        EXPECT_LE(l["host 2"][3], (2 * 4 + 1) * 1000 + 2000) << out;
        /* disconnects find nothing to wait for; connect to the cut host
           costs its deadline (2 s) */
        for (int h = 1; h <= k_hosts; h++) {
            std::vector<double> v = l["disconnect " + std::to_string(h)];
            ASSERT_EQ(v.size(), 1u) << out;
            EXPECT_LE(v[0], 2000) << "disconnect " << h << "\n" << out;
        }
        std::vector<double> re = l["reconnect 2"];
        ASSERT_EQ(re.size(), 2u) << out;
        EXPECT_EQ(re[0], 1);
        EXPECT_GE(re[1], 2000);
        EXPECT_LE(re[1], 4000);
        EXPECT_NE(err.find("`tsrv:10.214.9.12/jobs/****' for reading (timeout)"),
                  std::string::npos)
            << err;
        EXPECT_NE(out.find("done\n"), std::string::npos) << out;
        EXPECT_LT(master_took, 60.0) << out;
        std::string everything = out + err;
        for (const Proc &s : servers)
            everything += s.out() + s.err();
        EXPECT_EQ(everything.find("Sesame42"), std::string::npos) << everything;

        /* the cut host's instance gives its parent up by itself (the
           sanitized instance in a whole test run's load took over 30 s
           once and over 90 s twice, where alone it takes a few; the time
           is printed when it is long) */
        EXPECT_TRUE(no_children_within(servers, 240000));
        for (const Proc &s : servers)
            kill(s.pid, SIGTERM);
        for (Proc &s : servers)
            if (s.wait(10000) < 0)
                ADD_FAILURE() << "a launcher server did not end";
    }
    for (const std::string &n : names)
        EXPECT_FALSE(exists("/run/netns/" + n)) << n << " is still mounted";
}

} // namespace
