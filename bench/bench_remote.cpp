/*
 * Remote jobs against local ones: eight scenario submodels run by one
 * master on local threads, on 4 `vorla -ra` instances over pipes ("rcmd")
 * and on 4 instances over TCP on 127.0.0.1 (trnmsrv); the ratios of the
 * wall times to the local run are the overhead of the instances (their
 * start included). Then the read throughput of a file through "rmt:"
 * (the instance reads the master's file) against the same model reading
 * it directly, and against `cat` of the same file.
 *
 * The peers, in the same run on the same work: for the scenarios, the same
 * eight scenario models as plain processes of the vorla command, at most
 * four at a time (as many as the instances), started by this program with
 * posix_spawn: what the instances do without their protocol. For the file,
 * python3 reading and summing the same numbers. The sums must agree (the
 * master prints the total of the scenarios' values, the reader's master
 * the reader's sum), or the benchmark fails. Prints "ours X s  peer Y s
 * ratio R" (ours / peer).
 *
 *   bench_remote [SCALE]     (SCALE multiplies the work, default 1)
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

static std::string bindir()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string self = n > 0 ? std::string(buf, (size_t)n) : std::string("./bench_remote");
    return self.substr(0, self.rfind('/'));
}

static double now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

static void put(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

/* Runs argv in dir with the build's programs first on the search path;
 * its output goes to dir/.out. Start the child only: the pid. */
static pid_t launch(const std::vector<std::string> &args, const std::string &dir,
                    const std::string &outname = ".out")
{
    static std::string path = "PATH=" + bindir() + ":" + (getenv("PATH") ? getenv("PATH") : "");
    std::vector<char *> argv, envp;
    for (const std::string &a : args)
        argv.push_back((char *)a.c_str());
    argv.push_back(nullptr);
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "PATH=", 5) != 0)
            envp.push_back(*e);
    envp.push_back((char *)path.c_str());
    envp.push_back(nullptr);
    std::string out = dir + "/" + outname;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

/* Seconds the command took, or -1 when it failed. */
static double timed(const std::vector<std::string> &args, const std::string &dir)
{
    double t0 = now();
    pid_t pid = launch(args, dir);
    int ws = 0;
    if (pid < 0 || waitpid(pid, &ws, 0) != pid || !WIFEXITED(ws) || WEXITSTATUS(ws) != 0)
        return -1;
    return now() - t0;
}

static const char *k_scenario =
    "model scen\nuses \"vljobs\"\n"
    "parameters\n  K = 1\n  N = 200000\n  PRINT = 0\nend-parameters\n"
    "declarations\n  s: real\nend-declarations\n"
    "forall(i in 1..N) s += (i mod (K + 7)) * 0.5\n"
    "send(2, s)\nif PRINT = 1 then writeln(strfmt(s, 0, 3)) end-if\nend-model\n";

static const char *k_master =
    "model bench\nuses \"vljobs\"\n"
    "parameters\n  MODE = 0\n  PORT = 2513\n  N = 200000\nend-parameters\n"
    "declarations\n  I: array(1..4) of Vorla\n  M: array(1..8) of Model\n  ev: Event\n"
    "  n, r: integer\n  total: real\nend-declarations\n"
    "if MODE > 0 then\n"
    "  forall(i in 1..4) do\n"
    "    if MODE = 1 then r := connect(I(i), \"\")\n"
    "    else r := connect(I(i), \"tsrv:127.0.0.1(\" + PORT + \")/bench\") end-if\n"
    "    if r <> 0 then exit(3) end-if\n"
    "  end-do\n"
    "  forall(k in 1..8) load(I((k - 1) mod 4 + 1), M(k), \"rmt:scen.bim\")\n"
    "else\n"
    "  forall(k in 1..8) load(M(k), \"scen.bim\")\n"
    "end-if\n"
    "forall(k in 1..8) run(M(k), \"K=\" + k + \",N=\" + N)\n"
    "while (n < 16) do\n  wait\n  ev := getnextevent\n  n += 1\n"
    "  if getclass(ev) = 2 then total += getvalue(ev) end-if\nend-do\n"
    "writeln(\"total \", strfmt(total, 0, 3))\n"
    "end-model\n";

static const char *k_reader =
    "model reader\nuses \"vljobs\"\n"
    "parameters\n  F = \"big.txt\"\nend-parameters\n"
    "declarations\n  v, s: real\n  n: integer\nend-declarations\n"
    "fopen(F, F_INPUT)\nread(n)\nforall(i in 1..n) do\n  read(v)\n  s += v\nend-do\n"
    "fclose(F_INPUT)\nsend(2, s)\nend-model\n";

static const char *k_readmaster =
    "model rmaster\nuses \"vljobs\"\n"
    "parameters\n  REMOTE = 1\nend-parameters\n"
    "declarations\n  I: Vorla\n  M: Model\n  ev: Event\nend-declarations\n"
    "if REMOTE = 1 then\n"
    "  if connect(I, \"\") <> 0 then exit(3) end-if\n"
    "  load(I, M, \"reader.bim\")\n  run(M, \"F='rmt:big.txt'\")\n"
    "else\n  load(M, \"reader.bim\")\n  run(M, \"F='big.txt'\")\nend-if\n"
    "waitfor(2, -1, WAIT_EXACT)\nev := getnextevent\n"
    "writeln(\"sum \", strfmt(getvalue(ev), 0, 3))\n"
    "waitfor(EVENT_END)\nend-model\n";

/* The reading peer: python3 reads the count, then sums that many numbers. */
static const char *k_pyreader =
    "import sys\n"
    "words = open(sys.argv[1]).read().split()\n"
    "n = int(words[0])\n"
    "print('sum %.3f' % sum(float(w) for w in words[1:n + 1]))\n";

/* The standard output of the last run in dir. */
static std::string output(const std::string &dir, const std::string &name = ".out")
{
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/* The number after word in text, or NAN. */
static double after(const std::string &text, const char *word)
{
    size_t at = text.find(word);
    return at == std::string::npos ? NAN : atof(text.c_str() + at + strlen(word));
}

static bool agree(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

/* The eight scenarios as plain vorla processes, at most four at a time;
 * the seconds, or -1 when one failed, and the total of their values. */
static double plain_processes(const std::string &vorla, const std::string &dir, int n,
                              double *total)
{
    double t0 = now();
    std::vector<pid_t> running;
    bool failed = false;
    *total = 0;
    auto reap = [&] {
        int ws = 0;
        pid_t pid = waitpid(-1, &ws, 0);
        failed |= pid < 0 || !WIFEXITED(ws) || WEXITSTATUS(ws) != 0;
        for (size_t i = 0; i < running.size(); i++)
            if (running[i] == pid)
                running.erase(running.begin() + (long)i);
    };
    for (int k = 1; k <= 8 && !failed; k++) {
        if (running.size() == 4)
            reap();
        pid_t pid = launch({vorla, "scen.bim", "K=" + std::to_string(k), "N=" + std::to_string(n),
                            "PRINT=1"},
                           dir, ".out" + std::to_string(k));
        if (pid < 0)
            failed = true;
        else
            running.push_back(pid);
    }
    while (!running.empty())
        reap();
    double t = now() - t0;
    for (int k = 1; k <= 8; k++) {
        std::string out = output(dir, ".out" + std::to_string(k));
        if (out.empty())
            failed = true;
        *total += atof(out.c_str());
    }
    return failed ? -1 : t;
}

static void ratio_line(const char *what, double ours, const char *peer, double theirs)
{
    printf("%-40s ours %6.3f s  %s %6.3f s  ratio %.2f\n", what, ours, peer, theirs,
           theirs > 0 ? ours / theirs : 0.0);
}

int main(int argc, char **argv)
{
    int scale = argc > 1 ? atoi(argv[1]) : 1;
    if (scale < 1)
        scale = 1;
    char tmpl[] = "/tmp/bench_remote.XXXXXX";
    std::string dir = mkdtemp(tmpl) ? tmpl : ".";
    std::string vorla = bindir() + "/vorla", trnmsrv = bindir() + "/trnmsrv";
    put(dir + "/scen.vrl", k_scenario);
    put(dir + "/bench.vrl", k_master);
    put(dir + "/reader.vrl", k_reader);
    put(dir + "/rmaster.vrl", k_readmaster);
    if (timed({vorla, "-c", "scen.vrl"}, dir) < 0 || timed({vorla, "-c", "reader.vrl"}, dir) < 0) {
        fprintf(stderr, "bench_remote: cannot compile the models\n");
        return 1;
    }
    /* The launcher on a free port, with a context that needs no password. */
    put(dir + "/trnmsrv.conf", "bench.command=" + vorla + " -ra\n");
    chmod((dir + "/trnmsrv.conf").c_str(), 0600); /* the launcher serves no other */
    int port = 20000 + getpid() % 20000;
    pid_t srv = launch({trnmsrv, "-f", dir + "/trnmsrv.conf", "-l", "127.0.0.1", "-p",
                        std::to_string(port)},
                       dir);
    usleep(500000);
    std::string n = "N=" + std::to_string(200000 * scale);
    double local = timed({vorla, "bench.vrl", "MODE=0", n}, dir);
    double tl = after(output(dir), "total ");
    double pipes = timed({vorla, "bench.vrl", "MODE=1", n}, dir);
    double tpipes = after(output(dir), "total ");
    double tcp = timed({vorla, "bench.vrl", "MODE=2", n, "PORT=" + std::to_string(port)}, dir);
    double ttcp = after(output(dir), "total ");
    printf("8 scenarios: local threads %.2f s, 4 instances over pipes %.2f s (x%.2f), "
           "over TCP %.2f s (x%.2f)\n",
           local, pipes, local > 0 ? pipes / local : 0, tcp, local > 0 ? tcp / local : 0);
    double tplain = 0;
    double plain = plain_processes(vorla, dir, 200000 * scale, &tplain);
    bool bad = false;
    if (plain < 0 || !agree(tl, tplain) || !agree(tpipes, tplain) || !agree(ttcp, tplain)) {
        printf("8 scenarios: the totals differ or a run failed: local %.3f, pipes %.3f, TCP %.3f, "
               "plain processes %.3f\n", tl, tpipes, ttcp, tplain);
        bad = true;
    } else {
        ratio_line("8 scenarios, 4 instances over pipes", pipes, "plain processes", plain);
        ratio_line("8 scenarios, 4 instances over TCP", tcp, "plain processes", plain);
        ratio_line("8 scenarios, local threads", local, "plain processes", plain);
    }

    /* The file: its count, then numbers. */
    int count = 200000 * scale;
    std::ostringstream big;
    big << count << "\n";
    for (int i = 0; i < count; i++)
        big << (i % 997) << "." << (i % 10) << (i % 8 == 7 ? "\n" : " ");
    put(dir + "/big.txt", big.str());
    double mb = big.str().size() / 1e6;
    double viarmt = timed({vorla, "rmaster.vrl", "REMOTE=1"}, dir);
    double srmt = after(output(dir), "sum ");
    double direct = timed({vorla, "rmaster.vrl", "REMOTE=0"}, dir);
    double sdirect = after(output(dir), "sum ");
    double cat = timed({"cat", dir + "/big.txt"}, dir);
    printf("reading %.1f MB: rmt: %.2f s (%.2f MB/s), the model directly %.2f s (x%.2f), "
           "cat %.3f s (rmt x%.1f)\n",
           mb, viarmt, viarmt > 0 ? mb / viarmt : 0, direct, direct > 0 ? viarmt / direct : 0,
           cat, cat > 0 ? viarmt / cat : 0);
    put(dir + "/reader.py", k_pyreader);
    double py = timed({"python3", "reader.py", "big.txt"}, dir);
    double spy = after(output(dir), "sum ");
    if (py < 0 || !agree(srmt, spy) || !agree(sdirect, spy)) {
        printf("reading: the sums differ or a run failed: rmt %.3f, directly %.3f, python3 %.3f\n",
               srmt, sdirect, spy);
        bad = true;
    } else {
        ratio_line("reading and summing, through rmt:", viarmt, "python3", py);
        ratio_line("reading and summing, the model directly", direct, "python3", py);
    }
    if (srv > 0) {
        kill(srv, SIGTERM);
        waitpid(srv, nullptr, 0);
    }
    std::string rm = "rm -rf '" + dir + "'";
    return system(rm.c_str()) == 0 && !bad && local > 0 && pipes > 0 && tcp > 0 && viarmt > 0 ? 0 : 1;
}
