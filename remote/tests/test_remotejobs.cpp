// Remote submodels end to end: a master model runs a submodel on two
// instances started by "rcmd" (`vorla -ra` children), the submodels read
// their data and write their results through "rmt:" on the master's node;
// the master's output and the result files equal those of the same
// submodels run locally. An instance killed in the middle of a run ends
// that run with RT_FDCLOSED while the master goes on with the other one. A
// remote run's error reaches the master's output with a line naming the
// Model, its file, its node and the connection.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <sstream>

#include "rprocs.h"

using namespace rtest;

namespace {

/* Reads the count and the numbers of data.txt through rmt:, writes each times K to
 * out<K>.txt, and sends the sum times K to its parent. */
const char *k_sub =
    "model sub\n"
    "uses \"vljobs\"\n"
    "parameters\n  K = 1\nend-parameters\n"
    "declarations\n  v, total: real\n  n: integer\nend-declarations\n"
    "fopen(\"rmt:data.txt\", F_INPUT)\n"
    "fopen(\"rmt:out\" + K + \".txt\", F_OUTPUT)\n"
    "read(n)\n"
    "forall(i in 1..n) do\n"
    "  read(v)\n"
    "  writeln(i, \": \", v * K)\n"
    "  total += v * K\n"
    "end-do\n"
    "fclose(F_OUTPUT)\n"
    "fclose(F_INPUT)\n"
    "send(2, total)\n"
    "exit(K)\n"
    "end-model\n";

/* The master: two submodels, results printed in a fixed order. CONNECT
 * is the connect line for remote runs (empty: local). */
std::string master(bool remote)
{
    std::string load = remote ? "load(A, M(1), \"sub.bim\")\nload(B, M(2), \"sub.bim\")\n"
                              : "load(M(1), \"sub.bim\")\nload(M(2), \"sub.bim\")\n";
    std::string conn = remote ? "if connect(A, \"\") <> 0 or connect(B, \"rcmd:vorla -ra\") <> 0 "
                                "then writeln(\"no connection\"); exit(1) end-if\n"
                              : "";
    return "model master\nuses \"vljobs\"\n"
           "declarations\n  A, B: Vorla\n  M: array(1..2) of Model\n  ev: Event\n"
           "  sums, ends: array(1..2) of real\n  n: integer\nend-declarations\n" +
           conn + load +
           "run(M(1), \"K=2\")\nrun(M(2), \"K=3\")\n"
           "while (n < 4) do\n  wait\n  ev := getnextevent\n"
           "  if getclass(ev) = 2 then sums(getfromid(ev)) := getvalue(ev)\n"
           "  else ends(getfromid(ev)) := getvalue(ev) end-if\n"
           "  n += 1\nend-do\n"
           "forall(i in 1..2) writeln(\"model \", i, \" sum \", sums(i), \" end \", ends(i),"
           " \" exit \", getexitcode(M(i)), \" status \", getstatus(M(i)))\n"
           "end-model\n";
}

std::string data_lines(int n)
{
    std::ostringstream s;
    s << n << "\n";
    for (int i = 0; i < n; i++)
        s << (i * 7 % 101) << "." << (i % 10) << (i % 3 ? " " : "\n");
    return s.str();
}

void prepare(const std::string &dir, const std::string &masterText)
{
    writefile(dir + "/sub.vrl", k_sub);
    writefile(dir + "/master.vrl", masterText);
    writefile(dir + "/data.txt", data_lines(3000));
    int status;
    Proc c = vorla({"-c", "sub.vrl"}, dir, &status);
    ASSERT_EQ(status, 0) << c.err();
}

TEST(RemoteJobs, TwoRcmdInstancesGiveTheLocalResults)
{
    std::string local = scratch("rj-local"), remote = scratch("rj-remote");
    prepare(local, master(false));
    prepare(remote, master(true));
    int ls, rs;
    Proc l = vorla({"master.vrl"}, local, &ls);
    Proc r = vorla({"master.vrl"}, remote, &rs);
    ASSERT_EQ(ls, 0) << l.err();
    ASSERT_EQ(rs, 0) << r.err();
    EXPECT_NE(l.out().find("model 2 sum"), std::string::npos) << l.out();
    EXPECT_EQ(r.out(), l.out()) << r.err();
    for (const char *f : {"/out2.txt", "/out3.txt"}) {
        ASSERT_TRUE(exists(remote + f)) << f << "\n" << r.err();
        std::string cmd = "cmp '" + local + f + "' '" + remote + f + "'";
        EXPECT_EQ(system(cmd.c_str()), 0) << f;
    }
    EXPECT_GT(readfile(remote + "/out3.txt").size(), 20000u);
}

/* Each submodel says it runs (class 3), then waits for the master's go
 * (class 5). The master marks that both run; the test kills one instance;
 * the master sees one run lost and lets the other one end. */
const char *k_waiter =
    "model waiter\nuses \"vljobs\"\n"
    "send(3, 0)\n"
    "waitfor(5)\n"
    "send(2, 42)\n"
    "end-model\n";

const char *k_killmaster =
    "model master\nuses \"vljobs\"\n"
    "declarations\n  I: array(1..2) of Vorla\n  M: array(1..2) of Model\n  ev: Event\n"
    "  started, lost, other: integer\nend-declarations\n"
    "forall(i in 1..2) do\n"
    "  if connect(I(i), \"\") <> 0 then writeln(\"no connection\"); exit(1) end-if\n"
    "  load(I(i), M(i), \"waiter.bim\")\n"
    "  run(M(i))\n"
    "end-do\n"
    "while (started < 2) do\n  wait\n  ev := getnextevent\n"
    "  if getclass(ev) = 3 then started += 1 end-if\nend-do\n"
    "fopen(\"ready.flag\", F_OUTPUT)\nwriteln(\"ready\")\nfclose(F_OUTPUT)\n"
    "waitfor(EVENT_END)\nev := getnextevent\n"
    "lost := getfromid(ev)\nother := 3 - lost\n"
    "writeln(\"lost status \", getstatus(M(lost)), \" event \", getvalue(ev))\n"
    "send(M(other), 5, 0)\n"
    "waitfor(EVENT_END)\n"
    "writeln(\"other status \", getstatus(M(other)))\n"
    "disconnect(I(lost))\n"
    "load(I(other), M(lost), \"waiter.bim\")\n"
    "writeln(\"master goes on: \", getstatus(M(lost)))\n"
    "end-model\n";

TEST(RemoteJobs, KilledInstanceEndsItsRunAsLostAndTheMasterGoesOn)
{
    std::string dir = scratch("rj-kill");
    writefile(dir + "/waiter.vrl", k_waiter);
    writefile(dir + "/master.vrl", k_killmaster);
    int status;
    Proc c = vorla({"-c", "waiter.vrl"}, dir, &status);
    ASSERT_EQ(status, 0) << c.err();
    Proc m = start(k_vorla, {"master.vrl"}, dir);
    ASSERT_GT(m.pid, 0);
    ASSERT_TRUE(waitfile(dir + "/ready.flag", 240000, m)) << m.err();
    std::vector<int> kids = children(m.pid);
    ASSERT_EQ(kids.size(), 2u);
    kill(kids[0], SIGKILL);
    EXPECT_EQ(m.wait(), 0) << m.err();
    std::string out = m.out();
    EXPECT_NE(out.find("lost status -3 event -3\n"), std::string::npos) << out << m.err();
    EXPECT_NE(out.find("other status 0\n"), std::string::npos) << out << m.err();
    EXPECT_NE(out.find("master goes on: 0\n"), std::string::npos) << out << m.err();
}

} // namespace

namespace {

/* A remote model writes to the master's output by default, or to the file
 * of the master that setdefstream names for it. */
TEST(RemoteJobs, DefaultStreamsOfRemoteModels)
{
    std::string dir = scratch("rj-streams");
    writefile(dir + "/talk.vrl", "model talk\nuses \"vljobs\"\nparameters\n  K = 1\nend-parameters\n"
                                 "writeln(\"from sub \", K)\nend-model\n");
    writefile(dir + "/master.vrl",
              "model master\nuses \"vljobs\"\n"
              "declarations\n  I: Vorla\n  M: array(1..2) of Model\nend-declarations\n"
              "if connect(I, \"\") <> 0 then exit(1) end-if\n"
              "forall(k in 1..2) load(I, M(k), \"talk.bim\")\n"
              "setdefstream(M(2), F_OUTPUT, \"rmt:[0]two.txt\")\n"
              "run(M(1), \"K=1\")\nwaitfor(EVENT_END)\ndropnextevent\n"
              "run(M(2), \"K=2\")\nwaitfor(EVENT_END)\n"
              "writeln(\"master done\")\nend-model\n");
    int status;
    Proc c = vorla({"-c", "talk.vrl"}, dir, &status);
    ASSERT_EQ(status, 0) << c.err();
    Proc m = vorla({"master.vrl"}, dir, &status);
    EXPECT_EQ(status, 0) << m.err();
    EXPECT_EQ(m.out(), "from sub 1\nmaster done\n") << m.err();
    EXPECT_EQ(readfile(dir + "/two.txt"), "from sub 2\n") << m.err();
}

} // namespace

namespace {

/* Run parameters of any length reach a remote model: short ones travel in
 * the run request, long ones in a memory file on the instance. The model
 * writes back the text it got. */
TEST(RemoteJobs, LongRunParametersReachTheRemoteModel)
{
    const char *echo = "model echo\nuses \"vljobs\"\nparameters\n  S = \"\"\nend-parameters\n"
                       "fopen(\"rmt:got.txt\", F_OUTPUT)\nwrite(S)\nfclose(F_OUTPUT)\n"
                       "end-model\n";
    for (int n : {10, 1010, 1100, 6000}) {
        std::string dir = scratch("rj-parms-" + std::to_string(n));
        writefile(dir + "/echo.vrl", echo);
        writefile(dir + "/master.vrl",
                  "model master\nuses \"vljobs\"\n"
                  "declarations\n  I: Vorla\n  M: Model\n  s: string\nend-declarations\n"
                  "if connect(I, \"\") <> 0 then exit(1) end-if\n"
                  "load(I, M, \"echo.bim\")\n"
                  "forall(i in 1.." + std::to_string(n) + ") s += \"a\" + (i mod 10)\n"
                  "run(M, \"S=\" + s)\nwaitfor(EVENT_END)\n"
                  "writeln(\"status \", getstatus(M))\nend-model\n");
        std::string want;
        for (int i = 1; i <= n; i++)
            want += "a" + std::to_string(i % 10);
        int status;
        Proc c = vorla({"-c", "echo.vrl"}, dir, &status);
        ASSERT_EQ(status, 0) << c.err();
        Proc m = vorla({"master.vrl"}, dir, &status);
        EXPECT_EQ(status, 0) << n << "\n" << m.err();
        EXPECT_EQ(m.out(), "status 0\n") << n << "\n" << m.err();
        std::string got = readfile(dir + "/got.txt");
        EXPECT_EQ(got.size(), want.size()) << n << "\n" << m.err();
        EXPECT_TRUE(got == want) << n;
    }
}

} // namespace

namespace {

/* The seven-text compile here and on an instance, and control settings of
 * an instance; a control setting of a local model is refused. */
TEST(RemoteJobs, CompileWithSevenTextsAndInstanceSettings)
{
    std::string dir = scratch("rj-compile7");
    writefile(dir + "/hello.vrl", "model hello\nwriteln(\"hello\")\nend-model\n");
    writefile(dir + "/master.vrl",
              "model master\nuses \"vljobs\"\n"
              "declarations\n  I: Vorla\n  M: Model\nend-declarations\n"
              "if connect(I, \"\") <> 0 then exit(1) end-if\n"
              "writeln(\"here \", compile(\"\", \"hello.vrl\", \"here.bim\", \"a comment\", \"\", \"\", \"\"))\n"
              "writeln(\"there \", compile(I, \"\", \"hello.vrl\", \"there.bim\", \"a comment\", \"\", \"\", \"\"))\n"
              "setcontrol(I, \"sdmax\", \"4\")\n"
              "setcontrol(I, \"lang\", \"en\")\n"
              "load(I, M, \"there.bim\")\n"
              "setdefstream(M, F_OUTPUT, \"rmt:[0]out.txt\")\n"
              "run(M)\nwaitfor(EVENT_END)\n"
              "writeln(\"status \", getstatus(M))\nend-model\n");
    int status;
    Proc m = vorla({"master.vrl"}, dir, &status);
    EXPECT_EQ(status, 0) << m.err();
    EXPECT_EQ(m.out(), "here 0\nthere 0\nstatus 0\n") << m.err();
    EXPECT_TRUE(exists(dir + "/here.bim"));
    EXPECT_TRUE(exists(dir + "/there.bim"));
    EXPECT_EQ(readfile(dir + "/out.txt"), "hello\n") << m.err();

    writefile(dir + "/local.vrl", "model local\nuses \"vljobs\"\n"
                                  "declarations\n  M: Model\nend-declarations\n"
                                  "load(M, \"here.bim\")\n"
                                  "setcontrol(M, \"sdmax\", \"4\")\n"
                                  "writeln(\"not reached\")\nend-model\n");
    Proc l = vorla({"local.vrl"}, dir, &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(l.out().find("not reached"), std::string::npos) << l.out();
    EXPECT_NE(l.err().find("JOBS: Model not running on a remote instance."), std::string::npos)
        << l.err();
}

} // namespace

namespace {

/* detach in a root process does nothing; a remote model whose output still
 * goes to its parent may not detach. */
TEST(RemoteJobs, DetachAtTheRootDoesNothingAndOpenParentFilesRefuseIt)
{
    std::string dir = scratch("rj-detach");
    writefile(dir + "/sub.vrl", "model sub\nuses \"vljobs\"\nwriteln(\"before\")\ndetach\n"
                                "writeln(\"after\")\nend-model\n");
    int status;
    Proc c = vorla({"-c", "sub.vrl"}, dir, &status);
    ASSERT_EQ(status, 0) << c.err();
    Proc root = vorla({"sub.bim"}, dir, &status);
    EXPECT_EQ(status, 0) << root.err();
    EXPECT_EQ(root.out(), "before\nafter\n") << root.err();

    writefile(dir + "/master.vrl",
              "model master\nuses \"vljobs\"\n"
              "declarations\n  I: Vorla\n  M: Model\nend-declarations\n"
              "if connect(I, \"\") <> 0 then exit(1) end-if\n"
              "load(I, M, \"sub.bim\")\nrun(M)\nwaitfor(EVENT_END)\n"
              "writeln(\"status \", getstatus(M))\nend-model\n");
    Proc m = vorla({"master.vrl"}, dir, &status);
    EXPECT_EQ(status, 0) << m.err();
    EXPECT_EQ(m.out().find("after"), std::string::npos) << m.out();
    EXPECT_NE(m.out().find("before\n"), std::string::npos) << m.out();
    EXPECT_EQ(m.out().find("status 0\n"), std::string::npos) << m.out();
    EXPECT_NE(m.err().find("JOBS: Detach not allowed when files are open on a parent node."),
              std::string::npos)
        << m.err();
}

} // namespace

namespace {

/* Model properties of a remote model read through the instance equal those
 * of the same model loaded here; a property without a value is empty. */
TEST(RemoteJobs, ModelPropertiesOfARemoteModelEqualTheLocalOnes)
{
    std::string dir = scratch("rj-modprop");
    writefile(dir + "/sub.vrl", "model sub\nend-model\n");
    writefile(dir + "/master.vrl",
              "model master\nuses \"vljobs\"\n"
              "declarations\n  I: Vorla\n  L, R: Model\nend-declarations\n"
              "if connect(I, \"\") <> 0 then exit(1) end-if\n"
              "load(L, \"sub.bim\")\nload(I, R, \"sub.bim\")\n"
              "writeln(\"self <\", getmodprop(0), \">\")\n"
              "forall(p in [0, 2, 4, 6, 13]) writeln(p, \" <\", getmodprop(L, p), \"> <\", "
              "getmodprop(R, p), \">\")\n"
              "end-model\n");
    int status;
    Proc c = vorla({"-c", "sub.vrl"}, dir, &status);
    ASSERT_EQ(status, 0) << c.err();
    Proc m = vorla({"master.vrl"}, dir, &status);
    EXPECT_EQ(status, 0) << m.err();
    std::istringstream lines(m.out());
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("self ", 0) == 0) {
            EXPECT_EQ(line, "self <master>");
            continue;
        }
        size_t a = line.find(" <"), b = line.find("> <");
        ASSERT_NE(b, std::string::npos) << line;
        std::string local = line.substr(a + 2, b - a - 2), remote = line.substr(b + 3);
        remote.pop_back();
        EXPECT_EQ(local, remote) << line;
        if (line.rfind("0 ", 0) == 0) {
            EXPECT_EQ(local, "sub");
        }
        if (line.rfind("2 ", 0) == 0) {
            EXPECT_EQ(local.find_first_not_of("0123456789."), std::string::npos) << local;
        }
        if (line.rfind("6 ", 0) == 0) {
            EXPECT_EQ(local, "");
        }
    }
    EXPECT_NE(m.out().find("\n0 <sub> <sub>\n"), std::string::npos) << m.out() << m.err();
    EXPECT_NE(m.out().find("\n6 <> <>\n"), std::string::npos) << m.out() << m.err();
}

} // namespace

namespace {

/* The host alias table: sorted names, replacement, removal by an empty
 * host, names that are no alias, and connect through an alias. */
TEST(RemoteJobs, HostAliasesAndConnectThroughOne)
{
    std::string dir = scratch("rj-alias");
    writefile(dir + "/master.vrl",
              "model master\nuses \"vljobs\"\n"
              "declarations\n  I: Vorla\n  L: list of string\nend-declarations\n"
              "sethostalias(\"zed\", \"h1\")\nsethostalias(\"kid\", \"rcmd:vorla -ra\")\n"
              "sethostalias(\"abc\", \"h2\")\nsethostalias(\"zed\", \"h3\")\n"
              "sethostalias(\"gone\", \"h4\")\nsethostalias(\"gone\", \"\")\n"
              "sethostalias(\"never\", \"\")\n"
              "getaliases(L)\nwriteln(L)\n"
              "writeln(gethostalias(\"zed\"), \" \", gethostalias(\"other\"), \" <\", gethostalias(\"\"), \">\")\n"
              "writeln(\"connect \", connect(I, \"kid\"))\n"
              "disconnect(I)\n"
              "clearaliases\ngetaliases(L)\nwriteln(L, \" \", gethostalias(\"kid\"))\n"
              "sethostalias(\"\", \"h5\")\nwriteln(\"not reached\")\n"
              "end-model\n");
    int status;
    Proc m = vorla({"master.vrl"}, dir, &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(m.out(), "[`abc',`kid',`zed']\nh3 other <>\nconnect 0\n[] kid\n") << m.err();
    EXPECT_NE(m.err().find("JOBS: an alias must be a non-empty string."), std::string::npos)
        << m.err();
}

} // namespace

namespace {

/* The discovery settings: their defaults, the port kept in 16 bits, and no
 * discovery at all while a setting is 0. */
TEST(RemoteJobs, DiscoverySettings)
{
    std::string dir = scratch("rj-fsrv");
    writefile(dir + "/master.vrl",
              "model master\nuses \"vljobs\"\n"
              "declarations\n  S: set of string\nend-declarations\n"
              "writeln(getparam(\"fsrvport\"), \" \", getparam(\"fsrvnbiter\"), \" \", "
              "getparam(\"fsrvdelay\"))\n"
              "setparam(\"fsrvport\", 70000)\nsetparam(\"fsrvnbiter\", 0)\n"
              "setparam(\"fsrvdelay\", 25)\n"
              "writeln(getparam(\"fsrvport\"), \" \", getparam(\"fsrvnbiter\"), \" \", "
              "getparam(\"fsrvdelay\"))\n"
              "findtsrvs(5, 10, S)\nwriteln(\"found \", getsize(S))\n"
              "end-model\n");
    int status;
    Proc m = vorla({"master.vrl"}, dir, &status);
    EXPECT_EQ(status, 0) << m.err();
    EXPECT_EQ(m.out(), "2514 1 1000\n4464 0 25\nfound 0\n") << m.err();
}

} // namespace

namespace {

/* A launcher server that accepts and never answers: connect waits for it,
 * and a stop request of the model ends the wait. */
TEST(RemoteJobs, StopEndsTheWaitForASilentServer)
{
    std::string dir = scratch("rj-silent");
    writefile(dir + "/silent.py",
              "import socket, sys, time\n"
              "s = socket.socket()\ns.bind(('127.0.0.1', 0))\ns.listen(1)\n"
              "import os\n"
              "fd = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)\n"
              "os.write(fd, b'%d\\n' % s.getsockname()[1])\nos.close(fd)\n"
              "c, _ = s.accept()\nc.recv(100)\n"
              "open(sys.argv[2], 'w').write('seen')\n"
              "while True:\n    time.sleep(60)\n");
    Proc py = start("/usr/bin/python3", {dir + "/silent.py", dir + "/port", dir + "/seen"}, dir);
    ASSERT_GT(py.pid, 0);
    ASSERT_TRUE(waitfile(dir + "/port", 240000, py));
    /* the peer writes its port file new, in one write: read once the line has ended */
    std::string port = readfile(dir + "/port");
    for (int i = 0; i < 3000 && (port.empty() || port.back() != '\n'); i++) {
        usleep(10000);
        port = readfile(dir + "/port");
    }
    ASSERT_FALSE(port.empty());
    ASSERT_EQ(port.back(), '\n') << "the peer's port file never got its line's end";
    port.pop_back();
    writefile(dir + "/master.vrl",
              "model master\nuses \"vljobs\"\n"
              "declarations\n  I: Vorla\nend-declarations\n"
              "writeln(\"connect \", connect(I, \"tsrv:127.0.0.1(" + port + ")\"))\n"
              "writeln(\"after\")\nend-model\n");
    Proc m = start(k_vorla, {"master.vrl"}, dir);
    ASSERT_GT(m.pid, 0);
    EXPECT_TRUE(waitfile(dir + "/seen", 240000, m)) << m.err();
    kill(m.pid, SIGINT);
    m.wait();
    EXPECT_EQ(m.out().find("after"), std::string::npos) << m.out() << m.err();
    kill(py.pid, SIGKILL);
    py.wait();
}

} // namespace

namespace {

TEST(RemoteJobs, ARemoteRunErrorNamesItsModelNodeAndConnection)
{
    std::string dir = scratch("rj-error");
    writefile(dir + "/divide.vrl",
              "model divide\nparameters\n  K = 0\nend-parameters\n"
              "declarations\n  a: integer\nend-declarations\n"
              "a := 1\nwriteln(a div K)\nend-model\n");
    writefile(dir + "/master.vrl",
              "model master\nuses \"vljobs\"\n"
              "declarations\n  A, B: Vorla\n  M, N: Model\nend-declarations\n"
              "if connect(A, \"\") <> 0 or connect(B, \"rcmd:vorla -ra\") <> 0 then exit(1) end-if\n"
              "load(B, N, \"divide.bim\")\nload(A, M, \"divide.bim\")\n"
              "run(M, \"K=0\")\nwaitfor(EVENT_END)\n"
              "writeln(\"status \", getstatus(M), \" node \", getnode(A), \" ids \", getid(M), \" \", getid(N))\n"
              "end-model\n");
    int status;
    Proc c = vorla({"-c", "divide.vrl"}, dir, &status);
    ASSERT_EQ(status, 0) << c.err();
    Proc m = vorla({"master.vrl"}, dir, &status);
    EXPECT_EQ(status, 0) << m.err();
    std::string out = m.out(), err = m.err();
    ASSERT_EQ(out.compare(0, 7, "status "), 0) << out << err;
    int st = 0, node = 0, failing = 0, other = 0;
    ASSERT_EQ(sscanf(out.c_str(), "status %d node %d ids %d %d", &st, &node, &failing, &other), 4)
        << out;
    EXPECT_NE(err.find("E-51"), std::string::npos) << err;
    std::string named = "JOBS: Model " + std::to_string(failing) + " (`divide.bim') on node " +
                        std::to_string(node) + " (rcmd:) stopped with status " +
                        std::to_string(st) + ".";
    EXPECT_NE(err.find(named), std::string::npos) << named << "\n" << err;
    /* only the run that failed is named */
    EXPECT_EQ(err.find("JOBS: Model " + std::to_string(other) + " "), std::string::npos) << err;
}

} // namespace
