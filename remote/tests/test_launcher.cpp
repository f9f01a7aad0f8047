// The launcher server's defences: its settings file is out of reach of the
// peers (through "rmt:") and of the models of its instances, each instance
// runs in a working directory of its own under its context's path
// restrictions, a settings file that others may read (or that an instance
// could reach) stops the server at start with the reason, connections that
// do not log in make no processes and cannot keep a login out (they are
// closed at the login deadline), and an address that keeps giving wrong
// passwords is slowed down and gets one login at a time, the login's texts
// unchanged.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rprocs.h"
#include "vljobs_hmac.h"

using namespace rtest;

namespace {

/* Sets the password of context jobs in conf (after the lines given). */
void settings(const std::string &conf, const std::string &lines, const std::string &password)
{
    writefile(conf, lines);
    std::string cmd = "echo '" + password + "' | " + k_bin + "/trnmsrv -f " + conf + " -passwd jobs";
    ASSERT_EQ(system(cmd.c_str()), 0);
}

Proc serve(const std::string &conf, int port, const std::string &dir,
           const std::vector<std::string> &env = {}, const std::vector<std::string> &more = {})
{
    std::vector<std::string> args = {"-f", conf, "-l", "127.0.0.1", "-p", std::to_string(port)};
    args.insert(args.end(), more.begin(), more.end());
    // Instances get their directories in the temporary directory: the
    // test's own, where one outliving the server stays with the test.
    Proc srv = start(k_bin + "/trnmsrv", args, dir,
                     env.empty() ? std::vector<std::string>{"TMPDIR=" + dir} : env);
    for (int i = 0; i < 200 && srv.out().find("listening") == std::string::npos; i++)
        usleep(50000);
    return srv;
}

std::vector<std::string> entries(const std::string &dir)
{
    std::vector<std::string> out;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
                out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

std::map<std::string, std::string> results(const std::string &text)
{
    std::map<std::string, std::string> m;
    std::istringstream in(text);
    std::string name, value;
    while (in >> name >> value)
        m[name] = value;
    return m;
}

// The probe runs on an instance: it tries the server's files and the
// context's directories with its own opens and writes what it got to the
// master's node.
std::string probe(const std::string &srv, const std::string &rw, const std::string &ro)
{
    return "model probe\nuses \"vljobs\"\n"
           "parameters\n  K = 1\nend-parameters\n"
           "declarations\n  st: array(1..7) of integer\n  v: integer\n  wd: string\n"
           "end-declarations\n"
           "wd := getparam(\"workdir\")\n"
           "setparam(\"ioctrl\", true)\n"
           "fopen(\"" + srv + "/trnmsrv.conf\", F_INPUT)\n"
           "st(1) := getparam(\"iostatus\")\nif st(1) = 0 then fclose(F_INPUT) end-if\n"
           "fopen(\"" + srv + "/trnmsrv.conf\", F_OUTPUT)\n"
           "st(2) := getparam(\"iostatus\")\nif st(2) = 0 then fclose(F_OUTPUT) end-if\n"
           "fopen(\"" + srv + "/from_model.txt\", F_OUTPUT)\n"
           "st(3) := getparam(\"iostatus\")\nif st(3) = 0 then fclose(F_OUTPUT) end-if\n"
           "fopen(\"" + rw + "/out\" + K + \".txt\", F_OUTPUT)\n"
           "st(4) := getparam(\"iostatus\")\nif st(4) = 0 then writeln(\"from \", K); "
           "fclose(F_OUTPUT) end-if\n"
           "fopen(\"" + ro + "/data.txt\", F_INPUT)\n"
           "st(5) := getparam(\"iostatus\")\nif st(5) = 0 then read(v); fclose(F_INPUT) end-if\n"
           "fopen(\"" + ro + "/x\" + K + \".txt\", F_OUTPUT)\n"
           "st(6) := getparam(\"iostatus\")\nif st(6) = 0 then fclose(F_OUTPUT) end-if\n"
           "fopen(\"here.txt\", F_OUTPUT)\n"
           "st(7) := getparam(\"iostatus\")\nif st(7) = 0 then fclose(F_OUTPUT) end-if\n"
           "setparam(\"ioctrl\", false)\n"
           "fopen(\"rmt:[0]probe\" + K + \".txt\", F_OUTPUT)\n"
           "writeln(\"conf_read \", st(1), \" conf_write \", st(2), \" srv_write \", st(3))\n"
           "writeln(\"rw_write \", st(4), \" ro_read \", st(5), \" value \", v)\n"
           "writeln(\"ro_write \", st(6), \" here_write \", st(7))\n"
           "writeln(\"workdir \", wd, \" restrict \", getparam(\"restrict\"))\n"
           "fclose(F_OUTPUT)\n"
           "end-model\n";
}

// The master tries the server's files as a peer of each instance, then
// runs the probe on both.
std::string master(int port, const std::string &srv)
{
    std::string conn = "tsrv:127.0.0.1(" + std::to_string(port) + ")/jobs/open sesame";
    return "model master\nuses \"vljobs\"\n"
           "declarations\n  I: array(1..2) of Vorla\n  M: array(1..2) of Model\n"
           "  n, st, k: integer\n  s: string\nend-declarations\n"
           "forall(k in 1..2) do\n"
           "  if connect(I(k), \"" + conn + "\") <> 0 then writeln(\"no connection\"); exit(1) "
           "end-if\n"
           "end-do\n"
           "n := getnode(I(1))\n"
           "setparam(\"ioctrl\", true)\n"
           "fopen(\"rmt:[\" + n + \"]trnmsrv.conf\", F_INPUT)\n"
           "st := getparam(\"iostatus\")\nwriteln(\"peer_relative \", st)\n"
           "if st = 0 then readln(s); writeln(\"got \", s); fclose(F_INPUT) end-if\n"
           "fopen(\"rmt:[\" + n + \"]" + srv + "/trnmsrv.conf\", F_INPUT)\n"
           "st := getparam(\"iostatus\")\nwriteln(\"peer_absolute \", st)\n"
           "if st = 0 then fclose(F_INPUT) end-if\n"
           "fopen(\"rmt:[\" + n + \"]" + srv + "/trnmsrv.conf\", F_OUTPUT)\n"
           "st := getparam(\"iostatus\")\nwriteln(\"peer_write \", st)\n"
           "if st = 0 then fclose(F_OUTPUT) end-if\n"
           "fopen(\"rmt:[\" + n + \"]" + srv + "/planted.txt\", F_OUTPUT)\n"
           "st := getparam(\"iostatus\")\nwriteln(\"peer_plant \", st)\n"
           "if st = 0 then fclose(F_OUTPUT) end-if\n"
           "setparam(\"ioctrl\", false)\n"
           "forall(k in 1..2) do\n"
           "  load(I(k), M(k), \"rmt:probe.bim\")\n  run(M(k), \"K=\" + k)\n"
           "end-do\n"
           "forall(k in 1..2) do\n  wait\n  dropnextevent\nend-do\n"
           "forall(k in 1..2) writeln(\"status \", getstatus(M(k)))\n"
           "forall(k in 1..2) disconnect(I(k))\n"
           "end-model\n";
}

TEST(RemoteLauncher, SettingsOutOfReachAndEachInstanceInItsOwnRestrictedDirectory)
{
    std::string top = scratch("rl-reach");
    std::string srv = top + "/srv", rw = top + "/rw", ro = top + "/ro", m = top + "/m",
                work = top + "/work";
    for (const std::string &d : {srv, rw, ro, m, work})
        mkdir(d.c_str(), 0700);
    std::string conf = srv + "/trnmsrv.conf";
    settings(conf, "jobs.command=" + k_vorla + " -ra\njobs.rwpath=" + rw + "\njobs.ropath=" + ro +
                       "\n",
             "open sesame");
    std::string stored = readfile(conf);
    writefile(ro + "/data.txt", "41\n");
    int port = freeport();
    // Instances get their directories in the temporary directory.
    Proc server = serve(conf, port, srv, {"TMPDIR=" + work});
    ASSERT_NE(server.out().find("listening"), std::string::npos) << server.err();

    writefile(m + "/probe.vrl", probe(srv, rw, ro));
    int status;
    Proc c = vorla({"-c", "probe.vrl"}, m, &status);
    ASSERT_EQ(status, 0) << c.err();
    writefile(m + "/master.vrl", master(port, srv));
    // The leak checker's thread log goes with the output, so that a failure
    // of the checker itself at the exit shows which threads it went through.
    Proc run = vorla({"master.vrl"}, m, &status, {"LSAN_OPTIONS=log_threads=1"});
    EXPECT_EQ(status, 0) << run.err();
    std::map<std::string, std::string> peer = results(run.out());
    // The peer reads and writes nothing of the server's directory.
    for (const char *k : {"peer_relative", "peer_absolute", "peer_write", "peer_plant"})
        EXPECT_NE(peer[k], "0") << k << "\n" << run.out() << run.err();
    EXPECT_EQ(run.out().find("got "), std::string::npos) << run.out();
    EXPECT_EQ(peer["status"], "0") << run.out() << run.err();

    std::string wd[3];
    for (int k = 1; k <= 2; k++) {
        std::map<std::string, std::string> r = results(readfile(m + "/probe" + std::to_string(k) +
                                                                ".txt"));
        ASSERT_FALSE(r.empty()) << k << "\n" << run.out() << run.err();
        // The model's own opens: nothing of the server's, the context's
        // directories as the settings give them, its own directory.
        for (const char *refused : {"conf_read", "conf_write", "srv_write", "ro_write"})
            EXPECT_NE(r[refused], "0") << k << " " << refused;
        for (const char *allowed : {"rw_write", "ro_read", "here_write"})
            EXPECT_EQ(r[allowed], "0") << k << " " << allowed;
        EXPECT_EQ(r["value"], "41");
        EXPECT_EQ(readfile(rw + "/out" + std::to_string(k) + ".txt"),
                  "from " + std::to_string(k) + "\n");
        EXPECT_FALSE(exists(ro + "/x" + std::to_string(k) + ".txt"));
        wd[k] = r["workdir"];
        EXPECT_EQ(wd[k].compare(0, work.size() + 9, work + "/trnmsrv-"), 0) << wd[k];
        EXPECT_EQ(r["restrict"], "12"); // files confined, no commands, no writable modules
    }
    EXPECT_NE(wd[1], wd[2]);
    EXPECT_EQ(readfile(conf), stored);
    EXPECT_FALSE(exists(srv + "/planted.txt"));
    EXPECT_FALSE(exists(srv + "/from_model.txt"));
    EXPECT_FALSE(exists(srv + "/here.txt"));
    // The instances ended with the master: their directories are gone.
    for (int i = 0; i < 100 && !entries(work).empty(); i++)
        usleep(100000);
    EXPECT_TRUE(entries(work).empty()) << entries(work).size();
    kill(server.pid, SIGTERM);
    server.wait(10000);
}

TEST(RemoteLauncher, SettingsFileWithinReachOfOthersStopsTheServerAtStart)
{
    std::string top = scratch("rl-modes");
    std::string outside = top + "/elsewhere";
    mkdir(outside.c_str(), 0700);
    // Setting a password writes the file anew with mode 0600, whatever
    // mode it had, and leaves nothing else beside it.
    {
        std::string dir = top + "/rewrite";
        mkdir(dir.c_str(), 0700);
        std::string conf = dir + "/trnmsrv.conf";
        writefile(conf, "jobs.command=x -ra\n");
        ASSERT_EQ(chmod(conf.c_str(), 0644), 0);
        settings(conf, "jobs.command=x -ra\n", "pw");
        struct stat st;
        ASSERT_EQ(stat(conf.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_NE(readfile(conf).find("jobs.command=x -ra\n"), std::string::npos);
        EXPECT_EQ(entries(dir), std::vector<std::string>{"trnmsrv.conf"});
    }
    struct Case {
        const char *name;
        mode_t file, dir;
        std::string lines;
        const char *why; /* empty: the server starts */
    } cases[] = {
        {"private", 0600, 0700, "", ""},
        {"owner-read-only", 0400, 0700, "", ""},
        {"world-readable", 0644, 0700, "", "may be read or written by others (mode 0644)"},
        {"group-readable", 0640, 0700, "", "may be read or written by others (mode 0640)"},
        {"world-writable", 0602, 0700, "", "may be read or written by others (mode 0602)"},
        {"open-directory", 0600, 0777, "", "of the settings file may be written by others"},
        {"in-rwpath", 0600, 0700, "rwpath", "which instances of context `jobs' may write"},
        {"in-ropath", 0600, 0700, "ropath", "which instances of context `jobs' may read"},
        {"ropath-elsewhere", 0600, 0700, "ropath-elsewhere", ""},
        {"missing-rwpath", 0600, 0700, "missing", "does not exist"},
        {"relative-ropath", 0600, 0700, "relative", "(ropath) is not an absolute path"},
    };
    for (const Case &c : cases) {
        std::string dir = top + "/" + c.name;
        mkdir(dir.c_str(), 0700);
        std::string conf = dir + "/trnmsrv.conf";
        std::string lines = c.lines == "rwpath"             ? "jobs.rwpath=" + outside + ":" + top + "\n"
                            : c.lines == "ropath"           ? "jobs.ropath=" + dir + "\n"
                            : c.lines == "ropath-elsewhere" ? "jobs.ropath=" + outside + "\n"
                            : c.lines == "missing"          ? "jobs.rwpath=" + top + "/none\n"
                            : c.lines == "relative"         ? "jobs.ropath=" + outside + ":..\n"
                                                            : "";
        settings(conf, lines, "pw");
        ASSERT_EQ(chmod(conf.c_str(), c.file), 0);
        ASSERT_EQ(chmod(dir.c_str(), c.dir), 0);
        int port = freeport();
        Proc srv = start(k_bin + "/trnmsrv",
                         {"-f", conf, "-l", "127.0.0.1", "-p", std::to_string(port)}, dir);
        if (!*c.why) {
            for (int i = 0; i < 200 && srv.out().find("listening") == std::string::npos; i++)
                usleep(50000);
            EXPECT_NE(srv.out().find("listening"), std::string::npos) << c.name << srv.err();
            kill(srv.pid, SIGTERM);
            srv.wait(10000);
        } else {
            EXPECT_EQ(srv.wait(10000), 1) << c.name;
            EXPECT_EQ(srv.out().find("listening"), std::string::npos) << c.name;
            EXPECT_NE(srv.err().find(c.why), std::string::npos) << c.name << ": " << srv.err();
        }
        chmod(dir.c_str(), 0700);
    }
}

/* ---- The login by hand */

int dial(int port)
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, (struct sockaddr *)&a, sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

/* What arrives up to a line end (or "*READY*"), the link's end or ms. */
std::string answer(int s, int ms, bool *ended = nullptr)
{
    std::string got;
    if (ended)
        *ended = false;
    for (;;) {
        struct pollfd p = {s, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return got;
        char c;
        ssize_t n = recv(s, &c, 1, 0);
        if (n <= 0) {
            if (ended)
                *ended = true;
            return got;
        }
        got += c;
        if (c == '\n' || (got.size() >= 7 && got.compare(got.size() - 7, 7, "*READY*") == 0))
            return got;
    }
}

void say(int s, const std::string &line)
{
    ASSERT_EQ(send(s, line.data(), line.size(), MSG_NOSIGNAL), (ssize_t)line.size());
}

double seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

std::string unhex(const std::string &h)
{
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out += (char)strtol(h.substr(i, 2).c_str(), nullptr, 16);
    return out;
}

/* One password login of context jobs on a new connection, the texts as
 * they came; the connection stays open in *conn (or is closed). */
struct Attempt {
    std::string use, hash, pass;
    double took = 0;
    int conn = -1;
};

Attempt login(int port, const std::string &password, int limit_ms = 60000)
{
    Attempt a;
    double t0 = seconds();
    a.conn = dial(port);
    if (a.conn < 0)
        return a;
    say(a.conn, "USE jobs\n");
    a.use = answer(a.conn, limit_ms);
    if (a.use.compare(0, 6, "PASS? ") == 0) {
        std::string salt = a.use.substr(6, a.use.size() - 7);
        say(a.conn, "HASH\n");
        a.hash = answer(a.conn, 10000);
        if (a.hash.size() == 36) {
            std::string challenge = unhex(a.hash.substr(3, 32));
            say(a.conn, vljobs_passline((const unsigned char *)challenge.data(), "jobs",
                                        vljobs_derivekey(salt, password)));
            a.pass = answer(a.conn, 10000);
        }
    }
    a.took = seconds() - t0;
    return a;
}

/* START after a login: the instance answers "*READY*". */
void start_after_login(int conn)
{
    say(conn, "START\n");
    std::string ready;
    for (int i = 0; i < 5 && ready.find("*READY*") == std::string::npos; i++)
        ready += answer(conn, 20000);
    EXPECT_NE(ready.find("*READY*"), std::string::npos) << ready;
}

/* Opens n connections to the port that never say a word. */
std::vector<int> silent_connections(int port, int n)
{
    std::vector<int> held;
    for (int i = 0; i < n; i++) {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        struct sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons((uint16_t)port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int r = connect(s, (struct sockaddr *)&a, sizeof a);
        EXPECT_TRUE(r == 0 || errno == EINPROGRESS) << i << " " << strerror(errno);
        held.push_back(s);
    }
    return held;
}

TEST(RemoteLauncher, ConnectionsThatDoNotLogInMakeNoProcesses)
{
    std::string dir = scratch("rl-flood");
    std::string conf = dir + "/trnmsrv.conf";
    settings(conf, "jobs.command=" + k_vorla + " -ra\n", "right");
    int port = freeport();
    Proc srv = serve(conf, port, dir);
    ASSERT_NE(srv.out().find("listening"), std::string::npos) << srv.err();
    std::vector<int> flood = silent_connections(port, 400);
    usleep(300000);
    for (int s : flood)
        send(s, "USE jobs\n", 9, MSG_NOSIGNAL);
    usleep(1500000);
    EXPECT_EQ(children(srv.pid).size(), 0u); // no process for a login
    // Those served got the server's first answer; the others wait.
    int answered = 0;
    for (int s : flood) {
        char buf[64];
        answered += recv(s, buf, sizeof buf, MSG_DONTWAIT) > 0;
    }
    EXPECT_GT(answered, 0);
    EXPECT_LE(answered, 32);
    for (int s : flood)
        close(s);
    // With the flood gone a login passes and starts its instance.
    Attempt a = login(port, "right", 30000);
    EXPECT_EQ(a.pass, "OK\n") << a.use << a.hash;
    start_after_login(a.conn);
    EXPECT_EQ(children(srv.pid).size(), 1u);
    close(a.conn);
    kill(srv.pid, SIGTERM);
    srv.wait(10000);
}

/* How many of the connections the far end has closed, waiting (at most
 * ms) until all of them are. */
int ended_connections(const std::vector<int> &conns, int ms)
{
    std::vector<bool> ended(conns.size(), false);
    int count = 0;
    for (int waited = 0; count < (int)conns.size() && waited <= ms; waited += 100) {
        for (size_t i = 0; i < conns.size(); i++) {
            if (ended[i])
                continue;
            char c;
            ssize_t n = recv(conns[i], &c, 1, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                ended[i] = true;
                count++;
            }
        }
        if (count < (int)conns.size())
            usleep(100000);
    }
    return count;
}

// While one peer holds 300 connections that never log in, a login still
// passes at once (they cannot keep it out), none of them makes a process,
// and every one of them is closed by the login deadline (-t, here 3 s).
TEST(RemoteLauncher, SilentConnectionsDoNotKeepALoginOut)
{
    std::string dir = scratch("rl-silent");
    std::string conf = dir + "/trnmsrv.conf";
    settings(conf, "jobs.command=" + k_vorla + " -ra\n", "right");
    int port = freeport();
    Proc srv = serve(conf, port, dir, {}, {"-t", "3"});
    ASSERT_NE(srv.out().find("listening"), std::string::npos) << srv.err();
    std::vector<int> held = silent_connections(port, 300);
    usleep(500000);
    Attempt a = login(port, "right", 5000);
    EXPECT_EQ(a.pass, "OK\n") << a.use << a.hash;
    EXPECT_LT(a.took, 5.0);
    EXPECT_EQ(children(srv.pid).size(), 0u); // no process for a login
    start_after_login(a.conn);
    EXPECT_EQ(ended_connections(held, 20000), 300);
    EXPECT_EQ(children(srv.pid).size(), 1u); // the instance alone
    for (int s : held)
        close(s);
    close(a.conn);
    kill(srv.pid, SIGTERM);
    srv.wait(10000);
}

// A deadline of no seconds, or of more than an hour, is refused.
TEST(RemoteLauncher, TheLoginDeadlineIsChecked)
{
    for (const char *t : {"0", "-5", "3601", "x"}) {
        std::string cmd = k_bin + "/trnmsrv -t " + t + " -p 1 2>/dev/null";
        EXPECT_EQ(WEXITSTATUS(system(cmd.c_str())), 2) << t;
    }
}

// -w names the directory in which the instances get theirs: one of mode
// 0700 for each running instance, gone when it ended; a directory that
// does not exist stops the server at start.
TEST(RemoteLauncher, WorkRootHoldsADirectoryForEachRunningInstance)
{
    std::string dir = scratch("rl-workroot"), root = dir + "/root";
    mkdir(root.c_str(), 0700);
    std::string conf = dir + "/trnmsrv.conf";
    settings(conf, "jobs.command=" + k_vorla + " -ra\n", "right");
    int port = freeport();
    Proc bad = start(k_bin + "/trnmsrv", {"-f", conf, "-w", dir + "/none", "-p",
                                          std::to_string(port)}, dir);
    EXPECT_EQ(bad.wait(10000), 1);
    EXPECT_NE(bad.err().find("no directory `" + dir + "/none' for the instances"),
              std::string::npos) << bad.err();
    Proc srv = start(k_bin + "/trnmsrv", {"-f", conf, "-w", root, "-l", "127.0.0.1", "-p",
                                          std::to_string(port)}, dir);
    for (int i = 0; i < 200 && srv.out().find("listening") == std::string::npos; i++)
        usleep(50000);
    ASSERT_NE(srv.out().find("listening"), std::string::npos) << srv.err();
    int conns[2];
    for (int k = 0; k < 2; k++) {
        Attempt a = login(port, "right");
        ASSERT_EQ(a.pass, "OK\n");
        start_after_login(a.conn);
        conns[k] = a.conn;
    }
    std::vector<std::string> made = entries(root);
    ASSERT_EQ(made.size(), 2u);
    for (const std::string &e : made) {
        EXPECT_EQ(e.compare(0, 8, "trnmsrv-"), 0) << e;
        struct stat st;
        ASSERT_EQ(stat((root + "/" + e).c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    close(conns[0]);
    for (int i = 0; i < 100 && entries(root).size() != 1; i++)
        usleep(100000);
    EXPECT_EQ(entries(root).size(), 1u);
    close(conns[1]);
    for (int i = 0; i < 100 && !entries(root).empty(); i++)
        usleep(100000);
    EXPECT_TRUE(entries(root).empty());
    kill(srv.pid, SIGTERM);
    srv.wait(10000);
}

// The settings file is checked again for each connection: made readable
// by others while the server runs, it serves no login (the connection is
// closed without a word, the reason goes to the server's error output)
// until it is private again.
TEST(RemoteLauncher, SettingsMadeReadableWhileServingServeNoLoginUntilMended)
{
    std::string dir = scratch("rl-remode");
    std::string conf = dir + "/trnmsrv.conf";
    settings(conf, "jobs.command=" + k_vorla + " -ra\n", "right");
    int port = freeport();
    Proc srv = serve(conf, port, dir);
    ASSERT_NE(srv.out().find("listening"), std::string::npos) << srv.err();
    EXPECT_EQ(login(port, "right").pass, "OK\n");
    ASSERT_EQ(chmod(conf.c_str(), 0644), 0);
    for (int i = 0; i < 2; i++) {
        Attempt a = login(port, "right", 5000);
        EXPECT_EQ(a.use, "") << i;
        close(a.conn);
    }
    EXPECT_NE(srv.err().find("may be read or written by others (mode 0644)"), std::string::npos)
        << srv.err();
    ASSERT_EQ(chmod(conf.c_str(), 0600), 0);
    Attempt a = login(port, "right");
    EXPECT_EQ(a.pass, "OK\n") << a.use;
    close(a.conn);
    kill(srv.pid, SIGTERM);
    srv.wait(10000);
}

TEST(RemoteLauncher, RepeatedWrongPasswordsFromOneAddressAreSlowedDown)
{
    std::string dir = scratch("rl-guess");
    std::string conf = dir + "/trnmsrv.conf";
    settings(conf, "jobs.command=" + k_vorla + " -ra\n", "right");
    int port = freeport();
    Proc srv = serve(conf, port, dir);
    ASSERT_NE(srv.out().find("listening"), std::string::npos) << srv.err();
    // The first three failures are answered at once, the texts unchanged.
    for (int i = 0; i < 3; i++) {
        Attempt a = login(port, "wrong");
        EXPECT_EQ(a.use.compare(0, 6, "PASS? "), 0) << a.use;
        EXPECT_EQ(a.hash.compare(0, 3, "OK "), 0) << a.hash;
        EXPECT_EQ(a.pass, "incorrect password\n");
        EXPECT_LT(a.took, 0.8) << i;
        bool ended;
        EXPECT_EQ(answer(a.conn, 5000, &ended), "");
        EXPECT_TRUE(ended);
        close(a.conn);
    }
    // Then each one waits longer: 1 second, then 2.
    Attempt fourth = login(port, "wrong");
    EXPECT_EQ(fourth.pass, "incorrect password\n");
    EXPECT_GE(fourth.took, 0.9);
    close(fourth.conn);
    // While a login of the address waits, its other connections are
    // closed without a word.
    int waiting = dial(port);
    ASSERT_GE(waiting, 0);
    say(waiting, "USE jobs\n");
    usleep(200000);
    int other = dial(port);
    ASSERT_GE(other, 0);
    double t0 = seconds();
    bool ended;
    EXPECT_EQ(answer(other, 5000, &ended), "");
    EXPECT_TRUE(ended);
    EXPECT_LT(seconds() - t0, 1.0);
    close(other);
    std::string first = answer(waiting, 10000);
    EXPECT_EQ(first.compare(0, 6, "PASS? "), 0) << first;
    EXPECT_GE(seconds() - t0, 1.5);
    close(waiting);
    // The right password still logs in (after the wait) and clears the
    // count: the next failure is answered at once again.
    Attempt right = login(port, "right");
    EXPECT_EQ(right.pass, "OK\n");
    EXPECT_GE(right.took, 1.9);
    close(right.conn);
    Attempt after = login(port, "wrong");
    EXPECT_EQ(after.pass, "incorrect password\n");
    EXPECT_LT(after.took, 0.8);
    close(after.conn);
    kill(srv.pid, SIGTERM);
    srv.wait(10000);
}

} // namespace
