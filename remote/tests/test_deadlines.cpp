// Deadlines of remote work: a launcher server that accepts and never
// answers costs connect its deadline (conntimeout) and the failure names
// the connection with its password masked; with the keepalive off, calls
// on an instance that went silent end at the call deadline (rmttimeout),
// which closes the link as lost, so that disconnect and the end of the
// run follow at once; an instance silent right after its ready mark fails
// the connect; instances whose master stopped end by themselves, with the
// runs that waited for it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rprocs.h"

using namespace rtest;

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t0)
{
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

/* The word by which the test lets a master go on once it has stopped the
 * master's instance: a named pipe go.fifo in the master's directory, which
 * the master reads a line of (k_await_go). The test holds it open for
 * reading and writing, so that the master's open never waits; its close
 * when the test leaves early ends the master's read too. */
struct GoSignal {
    int fd = -1;
    explicit GoSignal(const std::string &dir)
    {
        std::string path = dir + "/go.fifo";
        if (mkfifo(path.c_str(), 0600) == 0)
            fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    GoSignal(const GoSignal &) = delete;
    GoSignal &operator=(const GoSignal &) = delete;
    bool give() const { return fd >= 0 && write(fd, "go\n", 3) == 3; }
    ~GoSignal()
    {
        if (fd >= 0)
            close(fd);
    }
};

const char *k_await_go = "fopen(\"go.fifo\", F_INPUT)\nreadln\nfclose(F_INPUT)\n";

/* A server on 127.0.0.1 that accepts one connection, writes "seen" into
 * its second file once the first bytes arrive and never answers; its port
 * in the first file. */
const char *k_silent_server =
    "import os, socket, sys, time\n"
    "s = socket.socket()\ns.bind(('127.0.0.1', 0))\ns.listen(4)\n"
    "fd = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)\n"
    "os.write(fd, b'%d\\n' % s.getsockname()[1])\nos.close(fd)\n"
    "c, _ = s.accept()\nc.recv(100)\n"
    "open(sys.argv[2], 'w').write('seen')\n"
    "end = time.time() + 300\n"
    "while time.time() < end:\n    time.sleep(1)\n";

std::string port_of(const std::string &file, const Proc &writer)
{
    if (!waitfile(file, 60000, writer))
        return "";
    std::string port = readfile(file);
    for (int i = 0; i < 3000 && (port.empty() || port.back() != '\n'); i++) {
        usleep(10000);
        port = readfile(file);
    }
    if (port.empty() || port.back() != '\n')
        return "";
    port.pop_back();
    return port;
}

/* A connect to a silent server ends by its deadline or by a stop request
 * of the model; either way the message shows the password masked. */
TEST(RemoteDeadlines, SilentServerCostsConnectItsDeadlineAndShowsNoPassword)
{
    struct Case {
        const char *name;
        int deadline; /* conntimeout, 0 for none */
        bool interrupt; /* SIGINT once the server has seen the login */
        const char *reason;
    } cases[] = {{"deadline", 1, false, "timeout"}, {"cancel", 0, true, "Operation canceled"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        std::string dir = scratch(std::string("rd-silent-") + k.name);
        writefile(dir + "/silent.py", k_silent_server);
        Proc py =
            start("/usr/bin/python3", {dir + "/silent.py", dir + "/port", dir + "/seen"}, dir);
        ASSERT_GT(py.pid, 0);
        std::string port = port_of(dir + "/port", py);
        ASSERT_FALSE(port.empty());
        writefile(dir + "/master.vrl",
                  "model master\nuses \"vljobs\"\n"
                  "declarations\n  I: Vorla\nend-declarations\n"
                  "writeln(getparam(\"conntimeout\"), \" \", getparam(\"rmttimeout\"))\n"
                  "setparam(\"conntimeout\", " + std::to_string(k.deadline) + ")\n"
                  "writeln(\"connect \", connect(I, \"tsrv:127.0.0.1(" + port +
                      ")/jobs/Secret99wrong\"))\n"
                  "writeln(\"after\")\nend-model\n");
        clock_type::time_point t0 = clock_type::now();
        Proc m = start(k_vorla, {"master.vrl"}, dir);
        ASSERT_GT(m.pid, 0);
        if (k.interrupt) {
            EXPECT_TRUE(waitfile(dir + "/seen", 60000, m)) << m.err();
            kill(m.pid, SIGINT);
        }
        int rc = m.wait(90000);
        double took = seconds_since(t0);
        if (!k.interrupt) {
            EXPECT_EQ(rc, 0) << m.err();
            EXPECT_GE(took, 1.0);
            EXPECT_LT(took, 30.0);
            EXPECT_EQ(m.out(), "30 120\nconnect 1\nafter\n") << m.err();
        }
        std::string all = m.out() + m.err();
        EXPECT_EQ(all.find("Secret99wrong"), std::string::npos) << all;
        EXPECT_NE(m.err().find("`tsrv:127.0.0.1(" + port + ")/jobs/****' for reading (" +
                               k.reason + ")"),
                  std::string::npos)
            << m.err();
        EXPECT_TRUE(exists(dir + "/seen"));
        kill(py.pid, SIGKILL);
        py.wait();
    }
}

/* A submodel that tells its parent it runs, then waits for event 5. */
const char *k_waiter =
    "model waiter\nuses \"vljobs\"\n"
    "send(3, 0)\n"
    "waitfor(5)\n"
    "end-model\n";

/* The master loads a model on the instance, says it is ready, waits until
 * the test has stopped the instance, then makes one call there with a
 * deadline of 1 s (no answer: the link is lost then), says how long it
 * took, and disconnects. */
std::string silent_call_master(const std::string &call)
{
    return std::string("model master\nuses \"vljobs\"\n"
                       "declarations\n  I: Vorla\n  M: Model\n  info: string\n  t: integer\n"
                       "end-declarations\n"
                       "setparam(\"keepalive\", \"0/0\")\n"
                       "setparam(\"ioctrl\", true)\n"
                       "if connect(I, \"\") <> 0 then writeln(\"no connection\"); exit(1) end-if\n"
                       "load(I, M, \"waiter.bim\")\n"
                       "fopen(\"ready.flag\", F_OUTPUT)\nwriteln(\"ready\")\nfclose(F_OUTPUT)\n") +
           k_await_go +
           "setparam(\"rmttimeout\", 1)\n"
           "t := gettime\n" +
           call +
           "\nwriteln(\"call \", (gettime - t + 86400000) mod 86400000)\n"
           "disconnect(I)\n"
           "writeln(\"disconnected \", getnode(I), \" model \", getstatus(M))\n"
           "end-model\n";
}

/* Every kind of call on a silent instance ends at the deadline: system
 * facts, a file of the instance's node, a load (which unloads the model
 * there first) and an unload; the last two then fail the run (status 11,
 * as a release that fails does), the first two let it go on. The masters
 * run side by side. */
TEST(RemoteDeadlines, CallsOnASilentInstanceWithoutKeepaliveEndAtTheirDeadline)
{
    struct Call {
        const char *name, *code;
        bool fails_run;
    } calls[] = {
        {"sysinfo", "info := getsysinfo(I)", false},
        {"file", "fopen(\"rmt:[\" + getnode(I) + \"]nosuch.txt\", F_INPUT)", false},
        {"load", "load(I, M, \"waiter.bim\")", true},
        {"unload", "unload(M)", true},
    };
    struct Run {
        Call call;
        std::string dir;
        std::unique_ptr<GoSignal> go;
        Proc master;
        int child = -1;
        clock_type::time_point stopped;
    };
    std::vector<Run> runs;
    for (const Call &c : calls) {
        Run r;
        r.call = c;
        r.dir = scratch(std::string("rd-calls-") + c.name);
        r.go.reset(new GoSignal(r.dir));
        ASSERT_GE(r.go->fd, 0) << r.dir;
        writefile(r.dir + "/waiter.vrl", k_waiter);
        int status;
        Proc comp = vorla({"-c", "waiter.vrl"}, r.dir, &status);
        ASSERT_EQ(status, 0) << comp.err();
        writefile(r.dir + "/master.vrl", silent_call_master(c.code));
        runs.push_back(std::move(r));
    }
    for (Run &r : runs) {
        r.master = start(k_vorla, {"master.vrl"}, r.dir);
        ASSERT_GT(r.master.pid, 0);
    }
    for (Run &r : runs) {
        ASSERT_TRUE(waitfile(r.dir + "/ready.flag", 120000, r.master))
            << r.call.name << r.master.err();
        std::vector<int> kids = children(r.master.pid);
        ASSERT_EQ(kids.size(), 1u) << r.call.name;
        r.child = kids[0];
        ASSERT_EQ(kill(r.child, SIGSTOP), 0);
        r.stopped = clock_type::now();
        ASSERT_TRUE(r.go->give()) << r.call.name;
    }
    for (Run &r : runs) {
        SCOPED_TRACE(r.call.name);
        int rc = r.master.wait(120000);
        double took_all = seconds_since(r.stopped);
        kill(r.child, SIGKILL);
        std::string out = r.master.out();
        /* one second of the deadline and the close of a child that does
           not end (at most ten) */
        EXPECT_LT(took_all, 1 + 10 + 10.0) << out << r.master.err();
        if (r.call.fails_run) {
            EXPECT_NE(rc, 0) << out << r.master.err();
            EXPECT_EQ(out.find("call "), std::string::npos) << out;
            continue;
        }
        EXPECT_EQ(rc, 0) << r.master.err();
        int took = -1;
        ASSERT_EQ(sscanf(out.c_str(), "call %d", &took), 1) << out << r.master.err();
        EXPECT_GE(took, 900) << out;
        EXPECT_LE(took, 2500) << out;
        EXPECT_NE(out.find("\ndisconnected -1 model -2\n"), std::string::npos)
            << out << r.master.err();
    }
}

/* The end of a run stops its remote submodels; with the keepalive off, a
 * stop request to a silent instance ends at the call deadline too, and
 * the master's process ends. */
TEST(RemoteDeadlines, TheEndOfTheRunDoesNotHangOnASilentInstance)
{
    std::string dir = scratch("rd-end");
    GoSignal go(dir);
    ASSERT_GE(go.fd, 0);
    writefile(dir + "/waiter.vrl", k_waiter);
    int status;
    Proc c = vorla({"-c", "waiter.vrl"}, dir, &status);
    ASSERT_EQ(status, 0) << c.err();
    writefile(dir + "/master.vrl",
              "model master\nuses \"vljobs\"\n"
              "declarations\n  I: Vorla\n  M: Model\nend-declarations\n"
              "setparam(\"keepalive\", \"0/0\")\n"
              "if connect(I, \"\") <> 0 then writeln(\"no connection\"); exit(1) end-if\n"
              "load(I, M, \"waiter.bim\")\nrun(M)\nwaitfor(3)\n"
              "fopen(\"ready.flag\", F_OUTPUT)\nwriteln(\"ready\")\nfclose(F_OUTPUT)\n" +
                  std::string(k_await_go) +
                  "setparam(\"rmttimeout\", 1)\n"
                  "writeln(\"ending with status \", getstatus(M))\n"
                  "end-model\n");
    Proc m = start(k_vorla, {"master.vrl"}, dir);
    ASSERT_GT(m.pid, 0);
    ASSERT_TRUE(waitfile(dir + "/ready.flag", 120000, m)) << m.err();
    std::vector<int> kids = children(m.pid);
    ASSERT_EQ(kids.size(), 1u);
    ASSERT_EQ(kill(kids[0], SIGSTOP), 0);
    clock_type::time_point t0 = clock_type::now();
    ASSERT_TRUE(go.give());
    int rc = m.wait(120000);
    double took = seconds_since(t0);
    kill(kids[0], SIGKILL);
    EXPECT_EQ(rc, 0) << m.err();
    /* one second of the deadline, the close of a child that does not end
       (at most ten) */
    EXPECT_LT(took, 1 + 10 + 10.0) << m.out() << m.err();
    EXPECT_EQ(m.out(), "ending with status -1\n") << m.err();
}

/* The first processor this test may run on. */
int first_cpu()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; c++)
            if (CPU_ISSET(c, &set))
                return c;
    return 0;
}

/* With the keepalive on (2/4: a link silent for 8 s is lost), disconnect
 * of an instance that went silent waits until the keepalive gives the link
 * up, no longer; its Model is released, the loss reported with "JOBS:
 * Instance cannot be disconnected." and status 11, and the end of the run
 * drops the instance without waiting again. */
TEST(RemoteDeadlines, DisconnectOfASilentInstanceEndsWhenTheKeepaliveGivesItUp)
{
    std::string dir = scratch("rd-disconnect");
    GoSignal go(dir);
    ASSERT_GE(go.fd, 0);
    writefile(dir + "/waiter.vrl", k_waiter);
    int status;
    Proc c = vorla({"-c", "waiter.vrl"}, dir, &status);
    ASSERT_EQ(status, 0) << c.err();
    writefile(dir + "/master.vrl",
              "model master\nuses \"vljobs\"\n"
              "declarations\n  I: Vorla\n  M: Model\nend-declarations\n"
              "setparam(\"keepalive\", \"2/4\")\n"
              "if connect(I, \"\") <> 0 then writeln(\"no connection\"); exit(1) end-if\n"
              "load(I, M, \"waiter.bim\")\n"
              "fopen(\"ready.flag\", F_OUTPUT)\nwriteln(\"ready\")\nfclose(F_OUTPUT)\n" +
                  std::string(k_await_go) +
                  "disconnect(I)\n"
                  "writeln(\"after\")\n"
                  "end-model\n");
    Proc m = start(k_vorla, {"master.vrl"}, dir);
    ASSERT_GT(m.pid, 0);
    ASSERT_TRUE(waitfile(dir + "/ready.flag", 120000, m)) << m.err();
    std::vector<int> kids = children(m.pid);
    ASSERT_EQ(kids.size(), 1u);
    ASSERT_EQ(kill(kids[0], SIGSTOP), 0);
    clock_type::time_point t0 = clock_type::now();
    ASSERT_TRUE(go.give());
    int rc = m.wait(120000);
    double took = seconds_since(t0);
    kill(kids[0], SIGKILL);
    EXPECT_NE(rc, 0) << m.err();
    /* the child pings its parent once it heard nothing for one interval
       (4 s), so its last message came at most 4 s before the stop, more
       only where a busy machine ran its tick late; the link is lost 8 to
       9 s after that message: 4 s after the stop at the earliest, less by
       such a delay (a loaded machine ran it three seconds late: the loss
       came 0.84 s after the stop). The lower bound tells a disconnect that
       waited for the keepalive from one that gave up at once (a few
       milliseconds). Then the close of a child that does not end (at most
       ten seconds). */
    EXPECT_GE(took, 0.5) << m.err();
    EXPECT_LT(took, 4 + 9 + 10 + 5.0) << m.err();
    EXPECT_EQ(m.out(), "") << m.err();
    EXPECT_NE(m.err().find("JOBS: Instance cannot be disconnected."), std::string::npos)
        << m.err();
}

/* An instance that prints its ready mark and then never answers (it only
 * reads its input, up to the end): the new node's number goes unanswered,
 * its link is given up after 30 s, keepalive or not, and connect fails
 * instead of reporting a connection that is not there. */
TEST(RemoteDeadlines, AnInstanceSilentAfterItsReadyMarkFailsTheConnect)
{
    std::string dir = scratch("rd-attach");
    writefile(dir + "/ready.py",
              "import sys\nsys.stdout.write('fake\\n*READY*')\nsys.stdout.flush()\n"
              "while sys.stdin.buffer.read(4096):\n    pass\n");
    writefile(dir + "/master.vrl",
              "model master\nuses \"vljobs\"\n"
              "declarations\n  I: Vorla\nend-declarations\n"
              "setparam(\"keepalive\", \"0/0\")\n"
              "writeln(\"connect \", connect(I, \"rcmd:python3 ready.py\"))\n"
              "writeln(\"status \", getstatus(I))\n"
              "disconnect(I)\nwriteln(\"done\")\nend-model\n");
    clock_type::time_point t0 = clock_type::now();
    Proc m = start(k_vorla, {"master.vrl"}, dir);
    ASSERT_GT(m.pid, 0);
    int rc = m.wait(120000);
    double took = seconds_since(t0);
    EXPECT_EQ(rc, 0) << m.err();
    EXPECT_GE(took, 30.0);
    EXPECT_LT(took, 30.0 + 15.0) << m.out() << m.err();
    EXPECT_EQ(m.out(), "connect -1\nstatus -1\ndone\n") << m.err();
}


/* A run on an instance that asks its master and gets no answer: it tells
 * the master it runs, sends once the master is stopped (that send waits
 * for the master's answer until the link is given up), then computes for
 * WORK steps, waits AFTER seconds and ends. */
const char *k_asker =
    "model asker\nuses \"vljobs\"\n"
    "parameters\n  AFTER = 0\n  WORK = 0\nend-parameters\n"
    "declarations\n  x: real\nend-declarations\n"
    "send(3, 0)\n"
    "wait(2)\n"
    "send(2, 1)\n"
    "forall(i in 1..WORK) x := x + sqrt(i)\n"
    "if AFTER > 0 then wait(AFTER) end-if\n"
    "end-model\n";

/* The exit code the kernel keeps for a process that ended and was not
 * reaped yet (its parent is stopped): -1 while it runs or is gone. */
int exit_code_of_zombie(int pid)
{
    std::string stat = readfile("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] != 'Z')
        return -1;
    std::istringstream fields(stat.substr(paren + 2));
    std::string field;
    for (int i = 3; i <= 52 && fields >> field; i++)
        if (i == 52)
            return atoi(field.c_str());
    return -1;
}

/* A master that runs the asker on one instance per run parameter text,
 * says it is ready once every run has begun, and waits. */
std::string orphans_master(const std::vector<std::string> &params)
{
    std::string n = std::to_string(params.size()), runs;
    for (size_t k = 0; k < params.size(); k++)
        runs += "run(M(" + std::to_string(k + 1) + "), \"" + params[k] + "\")\n";
    return "model master\nuses \"vljobs\"\n"
           "declarations\n  H = 1.." + n + "\n  I: array(H) of Vorla\n"
           "  M: array(H) of Model\n  started: integer\nend-declarations\n"
           "setparam(\"keepalive\", \"2/4\")\n"
           "forall(k in H) do\n"
           "  if connect(I(k), \"\") <> 0 then writeln(\"no connection\"); exit(1) end-if\n"
           "  load(I(k), M(k), \"asker.bim\")\n"
           "end-do\n" + runs +
           "while (started < " + n + ") do\n"
           "  wait\n  if getclass(getnextevent) = 3 then started += 1 end-if\n"
           "end-do\n"
           "fopen(\"ready.flag\", F_OUTPUT)\nwriteln(\"ready\")\nfclose(F_OUTPUT)\n"
           "wait(60)\n"
           "end-model\n";
}

/* With the keepalive on (2/4: a link silent for 8 s is lost), instances
 * whose master stopped give their link up by themselves. Each has a run
 * waiting for the master's answer, which the loss wakes while the node
 * ends; the runs then end at once or compute or wait a while. Every
 * instance ends on its own, cleanly (exit code 0, no sanitizer report),
 * soon after the loss, whatever the order of its run's end and its node's
 * end. The masters and their instances share one processor and lose their
 * links at about the same time: the woken runs then often get their turn
 * only after the node's end has gone on, the order that freed the router
 * under a waking run (an instance that hung in a sanitizer's report). */
TEST(RemoteDeadlines, InstancesWhoseMasterStoppedEndByThemselvesWithTheirRuns)
{
    const std::vector<std::string> params = {"AFTER=0", "WORK=2000", "WORK=20000",
                                             "WORK=200000", "AFTER=1"};
    const int masters = 4;
    std::vector<Proc> m;
    for (int j = 0; j < masters; j++) {
        std::string dir = scratch("rd-orphans-" + std::to_string(j));
        writefile(dir + "/asker.vrl", k_asker);
        writefile(dir + "/master.vrl", orphans_master(params));
        int status;
        Proc c = vorla({"-c", "asker.vrl"}, dir, &status);
        ASSERT_EQ(status, 0) << c.err();
        m.push_back(start("/usr/bin/taskset",
                          {"-c", std::to_string(first_cpu()), k_vorla, "master.vrl"}, dir));
        ASSERT_GT(m.back().pid, 0);
    }
    std::vector<int> kids;
    for (Proc &p : m) {
        ASSERT_TRUE(waitfile(p.dir + "/ready.flag", 120000, p)) << p.err();
        std::vector<int> own = children(p.pid);
        ASSERT_EQ(own.size(), params.size());
        kids.insert(kids.end(), own.begin(), own.end());
    }
    for (Proc &p : m)
        ASSERT_EQ(kill(p.pid, SIGSTOP), 0);
    clock_type::time_point t0 = clock_type::now();
    /* one interval at most since the last message, eight seconds of
       silence and a tick to find it, the runs' ends */
    std::vector<int> codes(kids.size(), -1);
    for (bool all = false; !all && seconds_since(t0) < 4 + 9 + 10.0; usleep(100000)) {
        all = true;
        for (size_t k = 0; k < kids.size(); k++) {
            if (codes[k] < 0)
                codes[k] = exit_code_of_zombie(kids[k]);
            all = all && codes[k] >= 0;
        }
    }
    double took = seconds_since(t0);
    for (int kid : kids)
        kill(kid, SIGKILL);
    for (Proc &p : m) {
        kill(p.pid, SIGKILL);
        kill(p.pid, SIGCONT);
        p.wait(10000);
    }
    std::string err;
    for (Proc &p : m)
        err += p.err();
    for (size_t k = 0; k < kids.size(); k++)
        EXPECT_EQ(codes[k], 0) << "the instance with the run " << params[k % params.size()]
                               << ", after " << took << " s\n"
                               << err;
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
}

} // namespace
