/*
 * The jobs benchmark, run through the vorla command of this build:
 *
 * 1. Eight scenarios of an n x n transport problem (scenario.vrl), solved
 *    as eight submodels running at once (parallel.vrl) against the same
 *    eight solved one after the other in one model (serial.vrl). Prints
 *    both wall times and the speed-up serial / parallel; the eight optima
 *    must agree.
 * 2. Events between two models: events.vrl sends E events to a submodel
 *    (echo.vrl) that takes them one by one; the time of E events less the
 *    time of none gives events per second.
 *
 * The speed-up is bounded by the cores free at the time (the load average
 * is printed with it) and by how the machine runs 32-bit threads: under
 * user-mode emulation they may not run in parallel at all.
 *
 * Usage: bench_jobs [repeats] [n]   (default 3 runs, n = 40)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#ifndef JOBS_DIR
#define JOBS_DIR "."
#endif

namespace {

struct Run {
    int status = -1;
    double wall = 0;
    std::string out;
};

Run run(const std::string &cmd)
{
    Run r;
    auto t0 = std::chrono::steady_clock::now();
    FILE *f = popen((cmd + " 2>&1").c_str(), "r");
    if (!f)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        r.out.append(buf, n);
    int st = pclose(f);
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

Run best_of(const std::string &cmd, int repeats)
{
    Run best;
    for (int i = 0; i < repeats; i++) {
        Run r = run(cmd);
        if (r.status != 0)
            return r;
        if (i == 0 || r.wall < best.wall)
            best = r;
    }
    return best;
}

std::string here(const char *argv0)
{
    std::string s(argv0);
    size_t slash = s.rfind('/');
    return slash == std::string::npos ? "." : s.substr(0, slash);
}

} // namespace

int main(int argc, char **argv)
{
    int repeats = argc > 1 ? atoi(argv[1]) : 3;
    int n = argc > 2 ? atoi(argv[2]) : 40;
    if (repeats < 1)
        repeats = 1;
    std::string vorla = here(argv[0]) + "/vorla";
    char tmpl[] = "/tmp/bench_jobs_XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    std::string dir = tmpl, src = JOBS_DIR;
    for (const char *m : {"scenario", "echo"}) {
        Run c = run(vorla + " -c " + src + "/" + m + ".vrl -o " + dir + "/" + m + ".bim");
        if (c.status != 0) {
            fprintf(stderr, "compiling %s failed:\n%s", m, c.out.c_str());
            return 1;
        }
    }
    std::string ns = " N=" + std::to_string(n);
    Run par = best_of(vorla + " " + src + "/parallel.vrl SUB=" + dir + "/scenario.bim" + ns, repeats);
    Run ser = best_of(vorla + " " + src + "/serial.vrl" + ns, repeats);
    int bad = par.status != 0 || ser.status != 0 || par.out != ser.out;
    double load[1] = {0};
    getloadavg(load, 1);
    printf("8 scenarios of %dx%d transport:  parallel %.3f s  serial %.3f s  speed-up %.2f"
           "  (%ld cores, load %.1f)%s\n",
           n, n, par.wall, ser.wall, par.wall > 0 ? ser.wall / par.wall : 0.0,
           sysconf(_SC_NPROCESSORS_ONLN), load[0], bad ? "  RESULTS DIFFER" : "");
    if (bad)
        fprintf(stderr, "parallel:\n%s\nserial:\n%s", par.out.c_str(), ser.out.c_str());

    const int events = 200000;
    std::string ev = vorla + " " + src + "/events.vrl SUB=" + dir + "/echo.bim E=";
    Run none = best_of(ev + "0", repeats);
    Run many = best_of(ev + std::to_string(events), repeats);
    int evbad = none.out != "1\n" || many.out != std::to_string(events + 1) + "\n";
    double t = many.wall - none.wall;
    printf("events between two models: %d in %.3f s  %.0f events/s%s\n", events, t,
           t > 0 ? events / t : 0.0, evbad ? "  COUNT WRONG" : "");
    if (evbad)
        fprintf(stderr, "%s%s", none.out.c_str(), many.out.c_str());
    for (const char *f : {"scenario.bim", "echo.bim"})
        unlink((dir + "/" + f).c_str());
    rmdir(dir.c_str());
    return bad || evbad;
}
