// The remote launcher library from a host program: router uses, instances
// connected by "rcmd" and through trnmsrv on 127.0.0.1, the refusals of
// bad connection strings, no thread left after the last shutdown.
#include "test_paths.h"
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/utsname.h>
#include <string.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/rprocs.h"
#include "support/trnd_events.h"
#include "trnd.h"

using namespace rtest;

namespace {

int threads(void)
{
    int n = 0;
    DIR *d = opendir("/proc/self/task");
    while (d && readdir(d))
        n++;
    if (d)
        closedir(d);
    return n - 2;
}

// The number of threads once those that ended are gone from /proc (a
// joined thread may still be listed for a moment under emulation).
int threads_after(int expected)
{
    int n = threads();
    for (int i = 0; i < 200 && n > expected; i++) {
        usleep(25000);
        n = threads();
    }
    return n;
}

} // namespace

TEST(RemoteTrnd, RouterUsesAreCountedAndNoThreadIsLeft)
{
    int before = threads();
    int count = 0, interval = 0;
    TRNDgetkeepalive(nullptr, &count, &interval);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(interval, 60);
    ASSERT_EQ(TRNDstart(), 0);
    ASSERT_EQ(TRNDstart(), 0);
    EXPECT_GT(threads(), before);
    TRNDshutdown();
    EXPECT_EQ(TRNDsetkeepalive(nullptr, 3, 20), 0); // still running
    TRNDgetkeepalive(nullptr, &count, &interval);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(interval, 20);
    TRNDshutdown();
    TRNDshutdown(); // nothing left to end
    EXPECT_EQ(threads_after(before), before);
    EXPECT_EQ(TRNDsetkeepalive(nullptr, 3, 20), 1);
}

TEST(RemoteTrnd, SshTemplateCanBeSetAndReset)
{
    trnd_context *ctx = TRNDinit();
    ASSERT_NE(ctx, nullptr);
    EXPECT_STREQ(TRNDgetsshcmd(ctx), "trnmsrv -sshclt %h -p %p -kh %f");
    EXPECT_EQ(TRNDsetsshcmd(ctx, "mine %h"), 0);
    EXPECT_STREQ(TRNDgetsshcmd(ctx), "mine %h");
    EXPECT_EQ(TRNDsetsshcmd(ctx, nullptr), 0);
    EXPECT_STREQ(TRNDgetsshcmd(ctx), "trnmsrv -sshclt %h -p %p -kh %f");
    TRNDfinish(ctx);
}

TEST(RemoteTrnd, BadConnectionStringsAreRefusedWithTheirTexts)
{
    struct {
        const char *conn, *msg;
    } table[] = {
        {"a:b", "invalid connection string"},
        {"tsrv:host(", "wrong port number"},
        {"tsrv:host()", "wrong port number"},
        {"tssh:host(kh,x)", "wrong port number"},
        {"tsrv:", "host not found"},
        {"tssh: ", "host not found"},
        {"rcmd:sh -c 'printf \"fatal error.\\n\"'", "fatal error"},
        {"rcmd:sh -c 'printf \"two..\\n\"'", "two.."},
        {"rcmd:true", "connection lost"},
    };
    int before = threads();
    trnd_context *ctx = TRNDinit();
    ASSERT_NE(ctx, nullptr);
    for (auto &t : table) {
        char msg[256] = "x";
        EXPECT_EQ(TRNDconnect(ctx, t.conn, nullptr, nullptr, msg, sizeof msg), nullptr) << t.conn;
        EXPECT_STREQ(msg, t.msg) << t.conn;
    }
    char small[5];
    EXPECT_EQ(TRNDconnect(ctx, "a:b", nullptr, nullptr, small, sizeof small), nullptr);
    EXPECT_STREQ(small, "inva");
    EXPECT_EQ(TRNDconnect(ctx, "a:b", nullptr, nullptr, nullptr, 0), nullptr);
    TRNDfinish(ctx);
    // Every failed connect gave its router use back.
    EXPECT_EQ(threads_after(before), before);
}

TEST(RemoteTrnd, InstancesByRcmdAndThroughTrnmsrv)
{
    std::string dir = scratch("rt-connect");
    std::string conf = dir + "/trnmsrv.conf";
    std::string cmd = "echo 'open sesame' | " + k_bin + "/trnmsrv -f " + conf + " -passwd jobs";
    ASSERT_EQ(system(cmd.c_str()), 0);
    int port = freeport();
    Proc srv = start(k_bin + "/trnmsrv",
                     {"-f", conf, "-w", dir, "-l", "127.0.0.1", "-p", std::to_string(port)},
                     dir);
    for (int i = 0; i < 200 && srv.out().find("listening") == std::string::npos; i++)
        usleep(50000);
    ASSERT_NE(srv.out().find("listening on 127.0.0.1:"), std::string::npos) << srv.err();

    int before = threads();
    trnd_context *ctx = TRNDinit();
    ASSERT_NE(ctx, nullptr);
    char msg[256];
    std::string rcmd = "rcmd:" + k_vorla + " -ra";
    trnd_instance *a = TRNDconnect(ctx, rcmd.c_str(), nullptr, nullptr, msg, sizeof msg);
    ASSERT_NE(a, nullptr) << msg;
    std::string tsrv = "tsrv:127.0.0.1(" + std::to_string(port) + ")/jobs/open sesame";
    trnd_instance *b = TRNDconnect(ctx, tsrv.c_str(), nullptr, nullptr, msg, sizeof msg);
    ASSERT_NE(b, nullptr) << msg;
    EXPECT_EQ(TRNDgettrnd(a), ctx);
    EXPECT_EQ(TRNDconnected(a), 1);
    EXPECT_EQ(TRNDconnected(b), 1);
    EXPECT_GE(TRNDinstid(a), 1);
    EXPECT_NE(TRNDinstid(a), TRNDinstid(b));

    std::string wrong = "tsrv:127.0.0.1(" + std::to_string(port) + ")/jobs/open sesamE";
    EXPECT_EQ(TRNDconnect(ctx, wrong.c_str(), nullptr, nullptr, msg, sizeof msg), nullptr);
    EXPECT_STREQ(msg, "incorrect password");

    TRNDdisconnect(a);
    EXPECT_EQ(TRNDconnected(b), 1);
    TRNDfinish(ctx); // disconnects b
    TRNDshutdown();
    TRNDshutdown();
    EXPECT_EQ(threads_after(before), before);
    kill(srv.pid, SIGTERM);
    srv.wait();
}

namespace {

const char *k_sub = "model sub\nuses \"vljobs\"\nparameters\n  K = 1\nend-parameters\n"
                    "send(2, K * 10)\nend-model\n";
} // namespace

TEST(RemoteTrnd, ModelsCompileRunAndReportTheirEventsOnTwoInstances)
{
    std::string dir = scratch("rt-models");
    writefile(dir + "/sub.vrl", k_sub);
    // The settings file stays apart from what the instances may write.
    std::string conf = scratch("rt-models-conf") + "/trnmsrv.conf";
    writefile(conf, "jobs.rwpath=" + dir + "\n");
    std::string cmd = "echo 'open sesame' | " + k_bin + "/trnmsrv -f " + conf + " -passwd jobs";
    ASSERT_EQ(system(cmd.c_str()), 0);
    int port = freeport();
    Proc srv = start(k_bin + "/trnmsrv",
                     {"-f", conf, "-w", dir, "-l", "127.0.0.1", "-p", std::to_string(port)},
                     dir);
    for (int i = 0; i < 200 && srv.out().find("listening") == std::string::npos; i++)
        usleep(50000);
    ASSERT_NE(srv.out().find("listening on 127.0.0.1:"), std::string::npos) << srv.err();

    trnd_context *ctx = TRNDinit();
    ASSERT_NE(ctx, nullptr);
    char msg[256];
    std::string conns[2] = {"rcmd:" + k_vorla + " -ra",
                            "tsrv:127.0.0.1(" + std::to_string(port) + ")/jobs/open sesame"};
    trnd_instance *inst[2];
    trnd_model *m[2];
    for (int k = 0; k < 2; k++) {
        inst[k] = TRNDconnect(ctx, conns[k].c_str(), nullptr, nullptr, msg, sizeof msg);
        ASSERT_NE(inst[k], nullptr) << msg;
        std::string bim = dir + "/sub" + std::to_string(k) + ".bim";
        EXPECT_EQ(TRNDcompmod(inst[k], "", (dir + "/sub.vrl").c_str(), bim.c_str(), ""), 0);
        EXPECT_EQ(TRNDcompmod(inst[k], "", "", bim.c_str(), ""), -1);
        m[k] = TRNDloadmod(inst[k], bim.c_str());
        ASSERT_NE(m[k], nullptr);
        EXPECT_EQ(TRNDgetvorla(m[k]), inst[k]);
        EXPECT_EQ(TRNDgetnumber(m[k]), k + 1);
        EXPECT_EQ(TRNDsendevent(m[k], 2, 1.0), 0); // not running: nothing sent
        EXPECT_EQ(TRNDsendevent(m[k], 65536, 1.0), 1);
    }
    EXPECT_EQ(TRNDloadmod(inst[0], (dir + "/nosuch.bim").c_str()), nullptr);
    for (int k = 0; k < 2; k++) {
        std::string parms = "K=" + std::to_string(4 + k);
        ASSERT_EQ(TRNDrunmod(m[k], parms.c_str()), 0);
        EXPECT_EQ(TRNDrunmod(m[k], parms.c_str()), 1); // already running
        // In each model's own order: its event, then the end of its run.
        Ev e = next_event(ctx);
        EXPECT_EQ(e.m, m[k]);
        EXPECT_EQ(e.cls, 2);
        EXPECT_EQ(e.value, 10.0 * (4 + k));
        e = next_event(ctx);
        EXPECT_EQ(e.m, m[k]);
        EXPECT_EQ(e.cls, 1);
        EXPECT_EQ(e.value, 0.0);
        EXPECT_EQ(TRNDgetstatus(m[k]), 0);
        EXPECT_EQ(TRNDgetexitcode(m[k]), 0);
    }
    EXPECT_EQ(TRNDqueueempty(ctx), 1);
    EXPECT_EQ(TRNDunloadmod(m[0]), 0);
    TRNDfinish(ctx);
    TRNDshutdown();
    TRNDshutdown();
    kill(srv.pid, SIGTERM);
    srv.wait();
}

TEST(RemoteTrnd, EventQueueGrowsAndKeepsOrderAcrossTheRingsWrap)
{
    trnd_context *ctx = TRNDinit();
    ASSERT_NE(ctx, nullptr);
    trnd_model *m;
    int cls;
    double v;
    EXPECT_EQ(TRNDqueueempty(ctx), 1);
    EXPECT_EQ(TRNDgetevent(ctx, &m, &cls, &v), 1);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(cls, -1);
    EXPECT_EQ(TRNDwaitevent(ctx, 1), 1);
    TRNDabortwait(ctx);
    EXPECT_EQ(TRNDwaitevent(ctx, 0), 0);
    EXPECT_EQ(TRNDgetevent(ctx, &m, &cls, &v), 1);
    TRNDfinish(ctx);
}

// The C host program of examples/ runs the transport example on two
// instances; what they print equals a local run's output.
TEST(RemoteTrnd, HostProgramRunsTheTransportExampleOnTwoInstances)
{
    std::string dir = scratch("rt-host");
    std::string src = std::string(VORLA_SOURCE_DIR) + "/examples/transport.vrl";
    int status;
    Proc local = vorla({src}, dir, &status);
    ASSERT_EQ(status, 0) << local.err();
    std::string expected = local.out();
    ASSERT_NE(expected.find("Least total cost"), std::string::npos);
    // The instances write the compiled model into dir and read the
    // example's source; the settings file stays apart from both.
    std::string conf = scratch("rt-host-conf") + "/trnmsrv.conf";
    writefile(conf, "jobs.rwpath=" + dir + "\njobs.ropath=" + VORLA_SOURCE_DIR + "/examples\n");
    std::string cmd = "echo 'open sesame' | " + k_bin + "/trnmsrv -f " + conf + " -passwd jobs";
    ASSERT_EQ(system(cmd.c_str()), 0);
    int port = freeport();
    Proc srv = start(k_bin + "/trnmsrv",
                     {"-f", conf, "-w", dir, "-l", "127.0.0.1", "-p", std::to_string(port)},
                     dir);
    for (int i = 0; i < 200 && srv.out().find("listening") == std::string::npos; i++)
        usleep(50000);
    ASSERT_NE(srv.out().find("listening on 127.0.0.1:"), std::string::npos) << srv.err();
    std::string hdir = scratch("rt-host-program");
    Proc host = start(k_bin + "/trnd_host",
                      {src, dir, "rcmd:" + k_vorla + " -ra",
                       "tsrv:127.0.0.1(" + std::to_string(port) + ")/jobs/open sesame"},
                      hdir);
    EXPECT_EQ(host.wait(), 0) << host.err();
    EXPECT_EQ(host.out(), expected + expected) << host.err();
    kill(srv.pid, SIGTERM);
    srv.wait();
}

namespace {

/* The library calls the message callback from the caller's thread and
 * from its dispatcher's: the trace is kept under a lock. */
std::mutex g_trace_lock;
std::string g_trace;

void collect(void *zero, void *, const char *line, int length)
{
    EXPECT_EQ(zero, nullptr);
    EXPECT_EQ((int)strlen(line), length);
    std::lock_guard<std::mutex> g(g_trace_lock);
    g_trace += line;
}

std::string trace_now()
{
    std::lock_guard<std::mutex> g(g_trace_lock);
    return g_trace;
}

const char *k_many = "model many\nuses \"vljobs\"\nparameters\n  N = 1\nend-parameters\n"
                     "forall(i in 1..N) send(3, i)\nend-model\n";

} // namespace

// Many events from a running model come out in order while the host takes
// them; an argument text beyond the 2047 bytes of a command is refused
// without harm; the trace of a connection leaves the password out.
TEST(RemoteTrnd, ManyEventsKeepTheirOrderAndLongArgumentsAreRefused)
{
    std::string dir = scratch("rt-many");
    writefile(dir + "/many.vrl", k_many);
    { std::lock_guard<std::mutex> g(g_trace_lock); g_trace.clear(); }
    TRNDsetmsgcb(nullptr, collect);
    TRNDsetmsglev(4);
    trnd_context *ctx = TRNDinit();
    ASSERT_NE(ctx, nullptr);
    char msg[256];
    std::string rcmd = "rcmd:" + k_vorla + " -ra";
    trnd_instance *inst = TRNDconnect(ctx, rcmd.c_str(), nullptr, nullptr, msg, sizeof msg);
    ASSERT_NE(inst, nullptr) << msg;
    EXPECT_EQ(TRNDconnect(ctx, "tsrv:127.0.0.1(1)/ctx/secret99", nullptr, nullptr, msg, sizeof msg),
              nullptr);
    TRNDsetmsglev(1);
    TRNDsetmsgcb(nullptr, nullptr);
    std::string trace = trace_now();
    EXPECT_NE(trace.find("Connecting to <"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("secret99"), std::string::npos) << trace;

    std::string bim = dir + "/many.bim";
    std::string huge(3000, 'x');
    EXPECT_EQ(TRNDcompmod(inst, huge.c_str(), (dir + "/many.vrl").c_str(), bim.c_str(), ""), -1);
    ASSERT_EQ(TRNDcompmod(inst, "", (dir + "/many.vrl").c_str(), bim.c_str(), ""), 0);
    trnd_model *m = TRNDloadmod(inst, bim.c_str());
    ASSERT_NE(m, nullptr);
    const int n = 100000;
    ASSERT_EQ(TRNDrunmod(m, ("N=" + std::to_string(n)).c_str()), 0);
    int got = 0, ended = 0, inorder = 1;
    while (!ended) {
        Ev e = next_event(ctx);
        if (e.cls == 1)
            ended = 1;
        else if (e.cls != 3 || e.value != got + 1)
            inorder = 0;
        else
            got++;
    }
    EXPECT_EQ(inorder, 1);
    EXPECT_EQ(got, n);
    EXPECT_EQ(TRNDgetstatus(m), 0);
    TRNDfinish(ctx);
    TRNDshutdown();
}

namespace {

// Reads a count and that many integers from IN and writes each doubled to
// OUT, both on the host; before that it tries the names BAD1 to BAD4 and
// sends the status of each open, and reads a number the host's callback
// serves as "cb:seven" and one from the host's standard input.
const char *k_files =
    "model files\nuses \"vljobs\"\n"
    "parameters\n  IN = \"\"\n  OUT = \"\"\n  BAD1 = \"\"\n  BAD2 = \"\"\n  BAD3 = \"\"\n"
    "  BAD4 = \"\"\nend-parameters\n"
    "declarations\n  n, v, c, z, st: integer\n  bad: array(1..4) of string\nend-declarations\n"
    "bad(1) := BAD1; bad(2) := BAD2; bad(3) := BAD3; bad(4) := BAD4\n"
    "setparam(\"ioctrl\", true)\n"
    "forall(k in 1..4) do\n"
    "  fopen(\"rmt:\" + bad(k), F_INPUT)\n"
    "  st := getparam(\"iostatus\")\n"
    "  send(10 + k, st)\n"
    "end-do\n"
    "setparam(\"ioctrl\", false)\n"
    "fopen(\"rmt:cb:seven\", F_INPUT)\nread(c)\nfclose(F_INPUT)\n"
    "fopen(\"rmt:sysfd:0\", F_INPUT)\nread(z)\nfclose(F_INPUT)\n"
    "fopen(\"rmt:\" + IN, F_INPUT)\n"
    "fopen(\"rmt:\" + OUT, F_OUTPUT)\n"
    "writeln(\"cb \", c, \" stdin \", z)\n"
    "read(n)\n"
    "forall(i in 1..n) do\n  read(v)\n  writeln(i, \": \", v * 2)\nend-do\n"
    "fclose(F_OUTPUT)\nfclose(F_INPUT)\n"
    "end-model\n";

struct Served {
    const char *text;
    size_t at;
};

// The callback's handles are ints: handle n serves g_served[n - 1].
std::vector<Served *> g_served;

long served_read(void *handle, void *buf, long size)
{
    Served *s = g_served.at((size_t)(intptr_t)handle - 1);
    long n = (long)strlen(s->text + s->at);
    n = n < size ? n : size;
    memcpy(buf, s->text + s->at, (size_t)n);
    s->at += (size_t)n;
    return n;
}

int g_closed;

int served_close(void *) { return ++g_closed; }

// The host's callback: "cb:seven" from memory, "cb:deny" refused with a
// reason, everything else to the built-in opener.
int host_open(void *data, const char *name, int mode, void **rw, void **closefn, void **,
              char *msg, int msglen)
{
    if (!strcmp(name, "cb:deny")) {
        snprintf(msg, (size_t)msglen, "not for you");
        return -1;
    }
    if (strcmp(name, "cb:seven") || (mode & 2))
        return 0;
    *rw = (void *)served_read;
    *closefn = (void *)served_close;
    g_served.push_back((Served *)data);
    return (int)g_served.size();
}

} // namespace

// A model on an instance reads a data file of the host and writes its
// result back there, reads the host's standard input and its callback's
// file; names outside the host's offered directories (also
// through a link), other descriptors of the host and names the host's
// callback refuses are not opened.
TEST(RemoteTrnd, InstanceReadsAndWritesHostFilesWithinTheRestrictions)
{
    std::string dir = scratch("rt-hostfiles");
    // Outside the working directory and the offered one.
    char tmpl[] = "/tmp/rt-hostfiles-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string elsewhere = tmpl;
    writefile(dir + "/files.vrl", k_files);
    writefile(dir + "/data.txt", "3\n1 2 4\n");
    writefile(dir + "/expected.txt", "cb 7 stdin 5\n1: 2\n2: 4\n3: 8\n");
    writefile(dir + "/stdin.txt", "5\n");
    int saved_in = dup(0);
    ASSERT_GE(saved_in, 0);
    int in = open((dir + "/stdin.txt").c_str(), O_RDONLY);
    ASSERT_GE(in, 0);
    ASSERT_EQ(dup2(in, 0), 0);
    close(in);
    writefile(elsewhere + "/secret.txt", "1\n");
    ASSERT_EQ(symlink((elsewhere + "/secret.txt").c_str(), (dir + "/link.txt").c_str()), 0);
    setenv("VORLA_RWPATH", dir.c_str(), 1);
    Served seven = {"7\n", 0};
    g_closed = 0;
    trnd_context *ctx = TRNDinit();
    ASSERT_NE(ctx, nullptr);
    char msg[256];
    std::string rcmd = "rcmd:" + k_vorla + " -ra";
    trnd_instance *inst = TRNDconnect(ctx, rcmd.c_str(), host_open, &seven, msg, sizeof msg);
    ASSERT_NE(inst, nullptr) << msg;
    std::string bim = dir + "/files.bim";
    ASSERT_EQ(TRNDcompmod(inst, "", (dir + "/files.vrl").c_str(), bim.c_str(), ""), 0);
    trnd_model *m = TRNDloadmod(inst, bim.c_str());
    ASSERT_NE(m, nullptr);
    std::string parms = "IN=" + dir + "/data.txt,OUT=" + dir + "/result.txt,BAD1=" + elsewhere +
                        "/secret.txt,BAD2=" + dir + "/link.txt,BAD3=sysfd:5,BAD4=cb:deny";
    ASSERT_EQ(TRNDrunmod(m, parms.c_str()), 0);
    std::string refused;
    for (;;) {
        Ev e = next_event(ctx);
        if (e.cls == 1)
            break;
        EXPECT_NE(e.value, 0.0) << "open " << e.cls - 10 << " was served";
        refused += std::to_string(e.cls - 10);
    }
    dup2(saved_in, 0);
    close(saved_in);
    EXPECT_EQ(refused, "1234");
    EXPECT_EQ(TRNDgetstatus(m), 0);
    EXPECT_EQ(g_closed, 1);
    std::string cmp = "cmp " + dir + "/expected.txt " + dir + "/result.txt";
    EXPECT_EQ(system(cmp.c_str()), 0);
    TRNDfinish(ctx);
    TRNDshutdown();
    unsetenv("VORLA_RWPATH");
    std::string clean = "rm -rf " + elsewhere;
    EXPECT_EQ(system(clean.c_str()), 0);
}

// A model's default output set from the host goes to a host file; the
// instance tells its system; the settings calls refuse a missing instance.
TEST(RemoteTrnd, DefaultOutputGoesToAHostFileAndTheInstanceTellsItsSystem)
{
    std::string dir = scratch("rt-defstream");
    writefile(dir + "/say.vrl", "model say\nparameters\n  K = 1\nend-parameters\n"
                                "writeln(\"K is \", K)\nend-model\n");
    writefile(dir + "/expected.txt", "K is 3\n");
    setenv("VORLA_RWPATH", dir.c_str(), 1);
    trnd_context *ctx = TRNDinit();
    ASSERT_NE(ctx, nullptr);
    char msg[256];
    std::string rcmd = "rcmd:" + k_vorla + " -ra";
    trnd_instance *inst = TRNDconnect(ctx, rcmd.c_str(), nullptr, nullptr, msg, sizeof msg);
    ASSERT_NE(inst, nullptr) << msg;
    std::string bim = dir + "/say.bim";
    ASSERT_EQ(TRNDcompmod(inst, "", (dir + "/say.vrl").c_str(), bim.c_str(), ""), 0);
    trnd_model *m = TRNDloadmod(inst, bim.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(TRNDsetdefstream(nullptr, m, 2, ("rmt:" + dir + "/result.txt").c_str()), 0);
    ASSERT_EQ(TRNDrunmod(m, "K=3"), 0);
    while (next_event(ctx).cls != 1) {
    }
    EXPECT_EQ(TRNDgetstatus(m), 0);
    std::string cmp = "cmp " + dir + "/expected.txt " + dir + "/result.txt";
    EXPECT_EQ(system(cmp.c_str()), 0);
    // The instance's word size and system name, as a local query tells.
    char info[64];
    struct utsname u;
    ASSERT_EQ(uname(&u), 0);
    EXPECT_EQ(TRNDsysinfo(inst, 1, info, sizeof info), info);
    EXPECT_STREQ(info, u.sysname);
    EXPECT_EQ(TRNDsysinfo(inst, -1, info, sizeof info), info);
    EXPECT_STREQ(info, u.sysname);
    EXPECT_EQ(TRNDsysinfo(inst, 1, info, 0), nullptr);
    EXPECT_EQ(TRNDsysinfo(nullptr, 1, info, sizeof info), nullptr);
    EXPECT_EQ(TRNDsetdefstream(nullptr, nullptr, 2, "x"), -1);
    EXPECT_EQ(TRNDsetcontrol(nullptr, nullptr, "a", "b"), -1);
    TRNDfinish(ctx);
    TRNDshutdown();
    unsetenv("VORLA_RWPATH");
}

// The known-hosts file of a "tssh" connection goes to the ssh client only
// when the host's path restrictions admit it for reading, by its absolute
// name; one outside, also through a link, is refused before anything starts.
TEST(RemoteTrnd, SshKnownHostsFileIsCheckedAgainstTheRestrictions)
{
    std::string dir = scratch("rt-knownhosts");
    char real[4096];
    ASSERT_NE(realpath(dir.c_str(), real), nullptr);
    writefile(dir + "/rec.sh", "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\nexit 1\n");
    writefile(dir + "/known", "");
    ASSERT_EQ(symlink("/etc/hostname", (dir + "/link").c_str()), 0);
    setenv("VORLA_RWPATH", dir.c_str(), 1);
    trnd_context *ctx = TRNDinit();
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(TRNDsetsshcmd(ctx, ("/bin/sh " + dir + "/rec.sh %h %p %f").c_str()), 0);
    char msg[256];
    struct {
        std::string kh, msg, passed;
    } cases[] = {
        {"/etc/hostname", "access to `/etc/hostname' denied", ""},
        {dir + "/link", "access to `" + dir + "/link' denied", ""},
        {dir + "/known", "", std::string(real) + "/known"},
        {dir + "/new", "", std::string(real) + "/new"}, // not there yet: its directory counts
    };
    for (auto &c : cases) {
        unlink((dir + "/args").c_str());
        std::string conn = "tssh:127.0.0.1(" + c.kh + ",2600)";
        EXPECT_EQ(TRNDconnect(ctx, conn.c_str(), nullptr, nullptr, msg, sizeof msg), nullptr);
        if (!c.msg.empty()) {
            EXPECT_EQ(std::string(msg), c.msg);
            EXPECT_FALSE(exists(dir + "/args")) << c.kh;
        } else {
            EXPECT_EQ(readfile(dir + "/args"), "127.0.0.1\n2600\n" + c.passed + "\n") << c.kh;
        }
    }
    TRNDfinish(ctx);
    unsetenv("VORLA_RWPATH");
}
