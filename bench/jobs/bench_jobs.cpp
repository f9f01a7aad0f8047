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
 * The peers, in the same run on the same data: for 1, the clp command line
 * on the eight scenarios written as LP files by serial.vrl (not timed),
 * eight clp processes started at once against the parallel submodels and
 * the eight one after the other against the serial model; their optima
 * must be ours. For 2, python3's multiprocessing (events.py: a pipe to a
 * child process that counts the messages), E messages less none; the
 * count must be ours. Prints "ours X s  peer Y s  ratio R" (ours / peer).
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

#include <fcntl.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../bench_models.h"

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

/* The eight scenarios by clp, all started at once (parallel) or one after
 * the other, each on its LP file in dir, its output in dir/clpK.out. The
 * optimum of each is put in *obj; -1 s when one failed. */
double clp_scenarios(const std::string &clp, const std::string &dir, bool parallel,
                     std::map<int, double> *obj)
{
    auto t0 = std::chrono::steady_clock::now();
    std::vector<pid_t> pids;
    bool failed = false;
    for (int k = 1; k <= 8; k++) {
        std::string lp = dir + "/scen" + std::to_string(k) + ".lp";
        std::string out = dir + "/clp" + std::to_string(k) + ".out";
        pid_t pid = fork();
        if (pid == 0) {
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0)
                _exit(127);
            dup2(fd, 1);
            dup2(fd, 2);
            execl(clp.c_str(), clp.c_str(), lp.c_str(), "-solve", (char *)nullptr);
            _exit(127);
        }
        if (pid < 0) {
            failed = true;
            break;
        }
        pids.push_back(pid);
        if (!parallel) {
            int st = 0;
            failed |= waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0;
            pids.pop_back();
        }
    }
    for (pid_t pid : pids) {
        int st = 0;
        failed |= waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (int k = 1; k <= 8; k++) {
        std::string out = dir + "/clp" + std::to_string(k) + ".out";
        FILE *f = fopen(out.c_str(), "r");
        std::string text;
        char buf[4096];
        size_t n;
        while (f && (n = fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        if (f)
            fclose(f);
        unlink(out.c_str());
        size_t at = text.find("Optimal objective ");
        if (at == std::string::npos)
            failed = true;
        else
            (*obj)[k] = atof(text.c_str() + at + 18);
    }
    return failed ? -1 : wall;
}

double clp_best_of(const std::string &clp, const std::string &dir, bool parallel, int repeats,
                   std::map<int, double> *obj)
{
    double best = -1;
    for (int i = 0; i < repeats; i++) {
        double t = clp_scenarios(clp, dir, parallel, obj);
        if (t < 0)
            return -1;
        if (best < 0 || t < best)
            best = t;
    }
    return best;
}

/* The lines "K objective" of the models, by scenario. */
std::map<int, double> optima(const std::string &out)
{
    std::map<int, double> obj;
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        std::string line = out.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        int k;
        double v;
        if (sscanf(line.c_str(), "%d %lf", &k, &v) == 2)
            obj[k] = v;
        at = nl == std::string::npos ? out.size() : nl + 1;
    }
    return obj;
}

bool same_optima(const std::map<int, double> &a, const std::map<int, double> &b)
{
    if (a.size() != 8 || b.size() != 8)
        return false;
    for (const auto &kv : a) {
        auto it = b.find(kv.first);
        if (it == b.end() || std::fabs(kv.second - it->second) > 1e-6 * std::max(1.0, std::fabs(it->second)))
            return false;
    }
    return true;
}

void ratio_line(const char *what, double ours, const char *peer, double theirs)
{
    printf("%-36s ours %7.3f s  %s %7.3f s  ratio %.2f\n", what, ours, peer, theirs,
           theirs > 0 ? ours / theirs : 0.0);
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

    /* the peer: clp on the same eight problems written as LP files */
    std::string clp = bench::find_on_path("clp");
    Run lps = run(vorla + " " + src + "/serial.vrl" + ns + " LPDIR=" + dir);
    std::map<int, double> ours = optima(par.out), clp_par, clp_ser;
    double tcp = -1, tcs = -1;
    if (!clp.empty() && lps.status == 0) {
        tcp = clp_best_of(clp, dir, true, repeats, &clp_par);
        tcs = clp_best_of(clp, dir, false, repeats, &clp_ser);
    }
    for (int k = 1; k <= 8; k++)
        unlink((dir + "/scen" + std::to_string(k) + ".lp").c_str());
    int clpbad = tcp < 0 || tcs < 0 || !same_optima(ours, clp_par) || !same_optima(ours, clp_ser);
    if (clpbad) {
        printf("clp on the eight LP files: %s\n",
               clp.empty() ? "no clp on PATH" : tcp < 0 || tcs < 0 ? "FAILED" : "OPTIMA DIFFER");
    } else {
        ratio_line("8 scenarios at once (8 clp processes)", par.wall, "clp", tcp);
        ratio_line("8 scenarios one after the other", ser.wall, "clp", tcs);
    }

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

    /* the peer: python3's multiprocessing pipe to a child process */
    std::string py = "python3 " + src + "/events.py ";
    Run pnone = best_of(py + "0", repeats);
    Run pmany = best_of(py + std::to_string(events), repeats);
    int pybad = pnone.status != 0 || pmany.status != 0 || pnone.out != none.out ||
                pmany.out != many.out;
    double tp = pmany.wall - pnone.wall;
    if (pybad)
        printf("python3 events.py: %s\n%s%s", "FAILED or another count", pnone.out.c_str(),
               pmany.out.c_str());
    else
        ratio_line((std::to_string(events) + " events to a child process").c_str(), t, "python3", tp);
    for (const char *f : {"scenario.bim", "echo.bim"})
        unlink((dir + "/" + f).c_str());
    rmdir(dir.c_str());
    return bad || evbad || clpbad || pybad;
}
