/*
 * Timing of compiled models against glpsol, shared by the set and array
 * benchmarks. A benchmark is a list of stages; the model of stage k is the
 * common head, the statements of stages 1..k and the tail, written once in
 * Vorla and once in GMPL. Each stage's model runs as a process (ours: the
 * `vorla` command on the compiled file, compiled beforehand and not timed;
 * glpsol: `glpsol --check -m`), best wall time of a few runs (or, with the
 * option "cpu", the child's processor time, steadier on a busy machine),
 * and the time of stage k is that of model k less that of model k-1
 * (model 0 is the empty one, so start-up cancels out). Every run's output is checked
 * against the lines the stages must print, which the C++ side computes,
 * before its time counts.
 */
#ifndef BENCH_MODELS_H
#define BENCH_MODELS_H

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace bench {

/* One measure: its statements in both languages and the lines they print. */
struct Stage {
    const char *name;
    std::string vrl;
    std::string gmpl;
    std::string expect;
};

struct Models {
    std::string vrl_head, vrl_tail;
    std::string gmpl_head, gmpl_tail;
    std::vector<Stage> stages;
};

/* A system under test: how to prepare a stage's model and how to run it. */
struct Runner {
    const char *label;
    std::string program;
    std::string dir;
    int repeats;
    bool cpu; /* time by the child's processor time instead of the wall clock */
};

/* How the models are timed, from the benchmark's command line. */
struct Options {
    int repeats = 3;
    bool cpu = false;
};

/* Usage: bench_x [repeats] [cpu] */
inline Options parse_options(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "cpu") == 0)
            o.cpu = true;
        else if (atoi(argv[i]) > 0)
            o.repeats = atoi(argv[i]);
    }
    return o;
}

/* A run longer than this is not repeated: its noise is small beside it. */
const double LONG_RUN = 10.0;

inline double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/* Runs argv[0] (a path) without a shell, its standard output into *out and
 * its standard error into *err, its processor time (user and system) into
 * *cpu and its peak resident memory in KiB into *peak_kb when given. Returns
 * the exit status, or -1 when the program cannot be started or does not end
 * normally. */
inline int run_program(const std::vector<std::string> &argv, std::string *out, std::string *err,
                       double *cpu = nullptr, long *peak_kb = nullptr)
{
    int po[2], pe[2];
    if (pipe(po) != 0)
        return -1;
    if (pipe(pe) != 0) {
        close(po[0]);
        close(po[1]);
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(po[1], 1);
        dup2(pe[1], 2);
        close(po[0]);
        close(po[1]);
        close(pe[0]);
        close(pe[1]);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(po[1]);
    close(pe[1]);
    if (pid < 0) {
        close(po[0]);
        close(pe[0]);
        return -1;
    }
    out->clear();
    err->clear();
    /* Both pipes are drained together, so that neither side blocks on a
     * full pipe while we wait on the other. */
    struct pollfd fds[2] = {{po[0], POLLIN, 0}, {pe[0], POLLIN, 0}};
    std::string *sinks[2] = {out, err};
    int open_count = 2;
    char buf[65536];
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, (size_t)n);
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_count--;
            }
        }
    }
    for (int i = 0; i < 2; i++)
        if (fds[i].fd >= 0)
            close(fds[i].fd);
    int st;
    struct rusage ru;
    if (wait4(pid, &st, 0, &ru) != pid || !WIFEXITED(st))
        return -1;
    if (cpu)
        *cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec * 1e-6 + ru.ru_stime.tv_sec +
               ru.ru_stime.tv_usec * 1e-6;
    if (peak_kb)
        *peak_kb = ru.ru_maxrss;
    return WEXITSTATUS(st);
}

/* Best wall time of `repeats` runs of argv (no shell), the largest peak
 * memory seen and the last run's standard output; ok is false as soon as a
 * run fails. */
struct BestRun {
    double seconds = 1e30;
    long maxrss_kb = 0;
    bool ok = true;
    std::string out;
};

inline BestRun best_of(int repeats, const std::vector<std::string> &argv)
{
    BestRun m;
    for (int r = 0; r < repeats; r++) {
        auto start = std::chrono::steady_clock::now();
        std::string out, err;
        long rss = 0;
        int status = run_program(argv, &out, &err, nullptr, &rss);
        double s = seconds_since(start);
        if (status != 0) {
            m.ok = false;
            return m;
        }
        m.out = out;
        if (s < m.seconds)
            m.seconds = s;
        if (rss > m.maxrss_kb)
            m.maxrss_kb = rss;
    }
    return m;
}

inline int write_file(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "w");
    if (!f)
        return 1;
    size_t n = fwrite(text.data(), 1, text.size(), f);
    return (fclose(f) != 0 || n != text.size()) ? 1 : 0;
}

/* The directory of this program: the build's bin/, where `vorla` is. */
inline std::string own_dir()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    buf[n] = 0;
    char *slash = strrchr(buf, '/');
    if (slash)
        *slash = 0;
    return buf;
}

inline bool is_executable(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

/* The full path of a program found on PATH, or "" when there is none. */
inline std::string find_on_path(const char *name)
{
    const char *path = getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string dir = list.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (is_executable(candidate))
            return candidate;
        start = end + 1;
    }
    return "";
}

inline std::string model_source(const Models &m, size_t upto, bool gmpl)
{
    std::string s = gmpl ? m.gmpl_head : m.vrl_head;
    for (size_t k = 0; k < upto; k++)
        s += gmpl ? m.stages[k].gmpl : m.stages[k].vrl;
    return s + (gmpl ? m.gmpl_tail : m.vrl_tail);
}

inline std::string expected_output(const Models &m, size_t upto)
{
    std::string s;
    for (size_t k = 0; k < upto; k++)
        s += m.stages[k].expect;
    return s;
}

/* The lines of out whose first word starts a line of expect: glpsol mixes
 * its own messages into the output, our command prints only the model's. */
inline std::string model_lines(const std::string &out, const std::string &expect)
{
    std::vector<std::string> labels;
    for (size_t at = 0; at < expect.size();) {
        size_t end = expect.find('\n', at);
        if (end == std::string::npos)
            end = expect.size();
        labels.push_back(expect.substr(at, expect.find(' ', at) - at) + " ");
        at = end + 1;
    }
    std::string kept;
    for (size_t at = 0; at < out.size();) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos)
            end = out.size();
        std::string l = out.substr(at, end - at + 1);
        for (const std::string &lab : labels)
            if (l.compare(0, lab.size(), lab) == 0) {
                kept += l;
                break;
            }
        at = end + 1;
    }
    return kept;
}

/* Best wall time of the runs of one command; -1 when a run fails or prints
 * other values than it must (checked before any time counts). */
inline double best_time(const Runner &r, const std::vector<std::string> &argv,
                        const std::string &expect, bool exact)
{
    double best = -1;
    for (int k = 0; k < r.repeats; k++) {
        std::string out, err;
        double cpu = 0;
        auto t0 = std::chrono::steady_clock::now();
        int st = run_program(argv, &out, &err, &cpu);
        double t = r.cpu ? cpu : seconds_since(t0);
        bool ok = st == 0 && (exact ? out : model_lines(out, expect)) == expect;
        if (!ok) {
            printf("%s: RESULT MISMATCH (status %d)\n--- expected\n%s--- got\n%s%s", r.label, st,
                   expect.c_str(), out.c_str(), err.c_str());
            return -1;
        }
        if (best < 0 || t < best)
            best = t;
        if (t > LONG_RUN)
            break;
    }
    return best;
}

/* Times every stage on one system; times[k] is the time of stage k (0 when
 * the difference drowns in the noise), and one more element the time of
 * the whole model, start-up excluded. Returns 0, or 1 when a model failed
 * (its message is printed). */
inline int time_stages(const Runner &r, const Models &m, bool gmpl, std::vector<double> *times)
{
    std::vector<double> total;
    for (size_t k = 0; k <= m.stages.size(); k++) {
        std::string base = r.dir + "/stage" + std::to_string(k) + (gmpl ? "_gmpl" : "_vrl");
        std::string src = base + (gmpl ? ".mod" : ".vrl");
        if (write_file(src, model_source(m, k, gmpl)) != 0) {
            printf("%s: cannot write %s\n", r.label, src.c_str());
            return 1;
        }
        std::vector<std::string> argv;
        if (gmpl) {
            argv = {r.program, "--check", "-m", src};
        } else {
            std::string bim = base + ".bim";
            std::string out, err;
            int st = run_program({r.program, "-c", src, "-o", bim}, &out, &err);
            if (st != 0) {
                printf("%s: the stage %zu model does not compile (status %d)\n%s%s", r.label, k,
                       st, out.c_str(), err.c_str());
                return 1;
            }
            argv = {r.program, bim};
        }
        double t = best_time(r, argv, expected_output(m, k), !gmpl);
        if (t < 0)
            return 1;
        total.push_back(t);
    }
    times->clear();
    for (size_t k = 1; k < total.size(); k++)
        times->push_back(total[k] > total[k - 1] ? total[k] - total[k - 1] : 0.0);
    times->push_back(total.back() - total.front());
    return 0;
}

inline void report_line(const char *what, double ours, const char *peer, double other)
{
    if (other < 0)
        printf("%-44s ours %7.3f s  %-6s skipped\n", what, ours, peer);
    else if (ours <= 0 || other <= 0)
        printf("%-44s ours %7.3f s  %-6s %7.3f s  ratio -- (a stage below the noise)\n", what,
               ours, peer, other);
    else
        printf("%-44s ours %7.3f s  %-6s %7.3f s  ratio %.2f\n", what, ours, peer, other,
               ours / other);
}

inline double sum_of(const std::vector<double> &v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return s;
}

/* A private scratch directory under /tmp, removed with its files by
 * remove_scratch. */
inline std::string make_scratch(const char *prefix)
{
    std::string templ = std::string("/tmp/") + prefix + "XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

inline void remove_scratch(const std::string &dir, size_t nstages)
{
    const char *suffixes[] = {"_vrl.vrl", "_vrl.bim", "_gmpl.mod"};
    for (size_t k = 0; k <= nstages; k++)
        for (const char *s : suffixes)
            unlink((dir + "/stage" + std::to_string(k) + s).c_str());
    rmdir(dir.c_str());
}

/* Runs the models of every stage on our system and on glpsol (when found)
 * and prints, per stage, its time against the C++ peer's (std_times) and
 * against glpsol's. Returns 0, or 1 when a model failed. */
inline int compare_models(const char *scratch_prefix, const Models &m,
                          const std::vector<double> &std_times, const Options &opt)
{
    int repeats = opt.repeats;
    std::string vorla = own_dir() + "/vorla";
    if (!is_executable(vorla)) {
        printf("compiled models: skipped (no vorla command beside this program)\n");
        return 0;
    }
    std::string dir = make_scratch(scratch_prefix);
    if (dir.empty()) {
        printf("compiled models: cannot make a scratch directory\n");
        return 1;
    }
    std::vector<double> ours, theirs;
    Runner r_ours = {"vorla", vorla, dir, repeats, opt.cpu};
    int bad = time_stages(r_ours, m, false, &ours);
    std::string glpsol = find_on_path("glpsol");
    if (!bad && !glpsol.empty()) {
        /* A failed GMPL run is shown above and leaves its lines skipped. */
        Runner r_glp = {"glpsol", glpsol, dir, repeats, opt.cpu};
        if (time_stages(r_glp, m, true, &theirs) != 0)
            theirs.clear();
    }
    remove_scratch(dir, m.stages.size());
    if (bad)
        return 1;
    printf("compiled models (process %s time per stage, best of %d, runs over %.0f s once;"
           " ratio ours / other)\n",
           opt.cpu ? "processor" : "wall", repeats, LONG_RUN);
    for (size_t k = 0; k < m.stages.size(); k++) {
        std::string what = std::string("model ") + m.stages[k].name;
        report_line(what.c_str(), ours[k], "std", std_times[k]);
        report_line(what.c_str(), ours[k], "glpsol", theirs.empty() ? -1 : theirs[k]);
    }
    /* The whole model in one run: no differences, so the least noisy line. */
    size_t n = m.stages.size();
    report_line("model all stages in one run", ours[n], "std", sum_of(std_times));
    report_line("model all stages in one run", ours[n], "glpsol", theirs.empty() ? -1 : theirs[n]);
    return 0;
}

} // namespace bench

#endif
