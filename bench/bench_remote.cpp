/*
 * Remote jobs against local ones: eight scenario submodels run by one
 * master on local threads, on 4 `vorla -ra` instances over pipes ("rcmd")
 * and on 4 instances over TCP on 127.0.0.1 (trnmsrv); the ratios of the
 * wall times to the local run are the overhead of the instances (their
 * start included). Then the read throughput of a file through "rmt:"
 * (the instance reads the master's file) against the same model reading
 * it directly, and against `cat` of the same file.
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
static pid_t launch(const std::vector<std::string> &args, const std::string &dir)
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
    std::string out = dir + "/.out";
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
    "parameters\n  K = 1\n  N = 200000\nend-parameters\n"
    "declarations\n  s: real\nend-declarations\n"
    "forall(i in 1..N) s += (i mod (K + 7)) * 0.5\n"
    "send(2, s)\nend-model\n";

static const char *k_master =
    "model bench\nuses \"vljobs\"\n"
    "parameters\n  MODE = 0\n  PORT = 2513\n  N = 200000\nend-parameters\n"
    "declarations\n  I: array(1..4) of Vorla\n  M: array(1..8) of Model\n  ev: Event\n"
    "  n, r: integer\nend-declarations\n"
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
    "while (n < 16) do\n  wait\n  ev := getnextevent\n  n += 1\nend-do\n"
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
    "declarations\n  I: Vorla\n  M: Model\nend-declarations\n"
    "if REMOTE = 1 then\n"
    "  if connect(I, \"\") <> 0 then exit(3) end-if\n"
    "  load(I, M, \"reader.bim\")\n  run(M, \"F='rmt:big.txt'\")\n"
    "else\n  load(M, \"reader.bim\")\n  run(M, \"F='big.txt'\")\nend-if\n"
    "waitfor(EVENT_END)\nend-model\n";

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
    double pipes = timed({vorla, "bench.vrl", "MODE=1", n}, dir);
    double tcp = timed({vorla, "bench.vrl", "MODE=2", n, "PORT=" + std::to_string(port)}, dir);
    printf("8 scenarios: local threads %.2f s, 4 instances over pipes %.2f s (x%.2f), "
           "over TCP %.2f s (x%.2f)\n",
           local, pipes, local > 0 ? pipes / local : 0, tcp, local > 0 ? tcp / local : 0);

    /* The file: its count, then numbers. */
    int count = 200000 * scale;
    std::ostringstream big;
    big << count << "\n";
    for (int i = 0; i < count; i++)
        big << (i % 997) << "." << (i % 10) << (i % 8 == 7 ? "\n" : " ");
    put(dir + "/big.txt", big.str());
    double mb = big.str().size() / 1e6;
    double viarmt = timed({vorla, "rmaster.vrl", "REMOTE=1"}, dir);
    double direct = timed({vorla, "rmaster.vrl", "REMOTE=0"}, dir);
    double cat = timed({"cat", dir + "/big.txt"}, dir);
    printf("reading %.1f MB: rmt: %.2f s (%.2f MB/s), the model directly %.2f s (x%.2f), "
           "cat %.3f s (rmt x%.1f)\n",
           mb, viarmt, viarmt > 0 ? mb / viarmt : 0, direct, direct > 0 ? viarmt / direct : 0,
           cat, cat > 0 ? viarmt / cat : 0);
    if (srv > 0) {
        kill(srv, SIGTERM);
        waitpid(srv, nullptr, 0);
    }
    std::string rm = "rm -rf '" + dir + "'";
    return system(rm.c_str()) == 0 && local > 0 && pipes > 0 && tcp > 0 && viarmt > 0 ? 0 : 1;
}
