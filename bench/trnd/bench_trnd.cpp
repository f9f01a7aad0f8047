/*
 * The remote launcher library from a host program against a plain child
 * process: connect a `vorla -ra` instance ("rcmd"), compile a small model
 * there, load and run it, wait for the end of its run and disconnect;
 * against `vorla` compiling and running the same model as a child process.
 * The best of several rounds of each, and their ratio; then the same on an
 * instance that stays connected (compile, load, run only).
 *
 *   bench_trnd [ROUNDS]     (default 5)
 */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "trnd.h"

extern char **environ;

static std::string bindir()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string self = n > 0 ? std::string(buf, (size_t)n) : std::string("./bench_trnd");
    return self.substr(0, self.rfind('/'));
}

static double now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

static const char *k_small = "model small\n"
                             "declarations\n  s: integer\nend-declarations\n"
                             "forall(i in 1..1000) s := s + i\n"
                             "end-model\n";

/* vorla compiling and running the model as a plain child: seconds, or -1. */
static double plain_child(const std::string &vorla, const std::string &src)
{
    double t0 = now();
    char *argv[] = {(char *)vorla.c_str(), (char *)src.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, vorla.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    int ws = 0;
    if (rc != 0 || waitpid(pid, &ws, 0) != pid || !WIFEXITED(ws) || WEXITSTATUS(ws) != 0)
        return -1;
    return now() - t0;
}

/* Compile, load and run on the instance and wait for the run's end: 0 when
 * the run ended with status 0. */
static int run_on(trnd_context *ctx, trnd_instance *inst, const std::string &src,
                  const std::string &bim)
{
    if (TRNDcompmod(inst, "", src.c_str(), bim.c_str(), "") != 0)
        return -1;
    trnd_model *m = TRNDloadmod(inst, bim.c_str());
    if (!m || TRNDrunmod(m, nullptr) != 0)
        return -1;
    trnd_model *sender;
    int cls = 0;
    double value = 0;
    while (TRNDgetevent(ctx, &sender, &cls, &value) != 0 || cls != 1 || sender != m)
        TRNDwaitevent(ctx, 0);
    TRNDunloadmod(m);
    return value == 0.0 ? 0 : -1;
}

/* A whole remote round: connect, run, disconnect. Seconds, or -1. */
static double remote_round(const std::string &conn, const std::string &src,
                           const std::string &bim)
{
    double t0 = now();
    trnd_context *ctx = TRNDinit();
    char msg[256];
    trnd_instance *inst = ctx ? TRNDconnect(ctx, conn.c_str(), nullptr, nullptr, msg, sizeof msg)
                              : nullptr;
    int rc = inst ? run_on(ctx, inst, src, bim) : -1;
    if (!inst)
        fprintf(stderr, "bench_trnd: %s\n", ctx ? msg : "no context");
    if (ctx)
        TRNDfinish(ctx);
    if (inst)
        TRNDshutdown();
    return rc == 0 ? now() - t0 : -1;
}

static double best(double a, double b) { return a < 0 ? b : b < 0 ? a : a < b ? a : b; }

int main(int argc, char **argv)
{
    int rounds = argc > 1 ? atoi(argv[1]) : 5;
    if (rounds < 1)
        rounds = 5;
    char tmpl[] = "/tmp/bench_trnd.XXXXXX";
    std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    std::string vorla = bindir() + "/vorla", src = dir + "/small.vrl", bim = dir + "/small.bim";
    std::ofstream(src) << k_small;
    std::string conn = "rcmd:" + vorla + " -ra";

    double local = -1, remote = -1;
    for (int i = 0; i < rounds; i++) {
        local = best(local, plain_child(vorla, src));
        remote = best(remote, remote_round(conn, src, bim));
    }
    if (local < 0 || remote < 0) {
        fprintf(stderr, "bench_trnd: a run failed (plain child %.3f s, instance %.3f s)\n", local,
                remote);
        return 1;
    }
    printf("connect, compile and run on an instance: %.3f s; vorla as a plain child: %.3f s "
           "(ratio %.2f)\n",
           remote, local, remote / local);

    /* The instance connected once: compile, load and run only. */
    trnd_context *ctx = TRNDinit();
    char msg[256];
    trnd_instance *inst = ctx ? TRNDconnect(ctx, conn.c_str(), nullptr, nullptr, msg, sizeof msg)
                              : nullptr;
    if (!inst) {
        fprintf(stderr, "bench_trnd: %s\n", ctx ? msg : "no context");
        return 1;
    }
    double warm = -1;
    for (int i = 0; i < rounds; i++) {
        double t0 = now();
        if (run_on(ctx, inst, src, bim) == 0)
            warm = best(warm, now() - t0);
    }
    TRNDfinish(ctx);
    TRNDshutdown();
    printf("compile and run on a connected instance: %.3f s (ratio %.2f to the plain child)\n",
           warm, warm > 0 ? warm / local : 0);
    std::string clean = "rm -rf " + dir;
    if (system(clean.c_str()) != 0)
        return 1;
    return warm > 0 ? 0 : 1;
}
