/*
 * Small public MIPs through the optimizer library and through the cbc
 * command line in the same run, and where the time of a small solve goes.
 *
 * For each instance it runs, as separate processes started the same way,
 * this program in its one-problem mode (a C++ host on libtrns.so: library
 * loading, read, search, exit) and `cbc FILE -solve -quit`; and, in this
 * process, the read and the search alone. Beside them the start-up of each
 * side on its own: this program with no problem (loading libtrns.so and
 * TRNSinit), `cbc -quit`. It prints the times, the node counts and the
 * ratios project/cbc (below 1: the project is faster); the objectives must
 * agree. A second table runs the same host with callbacks that only look
 * at the search (MIP log, intsol, newnode, nodelpsolved, as the IDE
 * registers them) against the unwatched search.
 *
 * Usage: bench_smallmip [rounds]   (each time is the least of the rounds,
 *                                   default 3)
 *        bench_smallmip --one FILE [THREADS] (one read and search, on
 *                                   THREADS threads when given; prints
 *                                   the figures)
 *        bench_smallmip --watched FILE (the same, watched)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "trns.h"

namespace {

double now() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

struct Run {
  double wall = NAN;     /* the whole process */
  double read = NAN;     /* in process: reading the file */
  double solve = NAN;    /* in process: the search (cbc: its own total) */
  double objective = NAN;
  long nodes = -1;
};

/* The output of a command line, with the time it took. */
std::string run_command(const std::string &cmd, double *wall) {
  double t0 = now();
  FILE *f = popen((cmd + " 2>/dev/null").c_str(), "r");
  std::string out;
  if (f) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  *wall = now() - t0;
  return out;
}

double number_after(const std::string &out, const char *label) {
  size_t at = out.find(label);
  return at == std::string::npos ? NAN : atof(out.c_str() + at + strlen(label));
}

Run run_cbc(const std::string &file) {
  Run r;
  std::string out = run_command("cbc " + file + " -solve -quit", &r.wall);
  r.objective = number_after(out, "Objective value:");
  r.nodes = (long)number_after(out, "Enumerated nodes:");
  r.solve = number_after(out, "(Wallclock seconds):");
  return r;
}

Run run_project(const std::string &self, const std::string &file, bool watched = false) {
  Run r;
  std::string out = run_command(self + (watched ? " --watched " : " --one ") + file, &r.wall);
  if (sscanf(out.c_str(), "%lf %lf %lf %ld", &r.read, &r.solve, &r.objective, &r.nodes) != 4)
    r.objective = NAN;
  return r;
}

/* Callbacks that only look at the search. */
int look_log(TRNSprob p, void *) {
  double bound;
  TRNSgetdblattrib(p, TRNS_BESTBOUND, &bound);
  return 0;
}
void look_intsol(TRNSprob p, void *) {
  int n = 0;
  TRNSgetintattrib(p, TRNS_COLS, &n);
  std::vector<double> x(n);
  TRNSgetmipsol(p, x.data(), nullptr);
}
void look_newnode(TRNSprob, void *, int, int, int) {}
void look_nodelp(TRNSprob p, void *) {
  int n = 0;
  TRNSgetintattrib(p, TRNS_COLS, &n);
  std::vector<double> x(n);
  TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr);
}

void watch(TRNSprob p) {
  TRNSsetintcontrol(p, TRNS_MIPLOG, 1);
  TRNSaddcbgloballog(p, look_log, nullptr, 0);
  TRNSaddcbintsol(p, look_intsol, nullptr, 0);
  TRNSaddcbnewnode(p, look_newnode, nullptr, 0);
  TRNSaddcbnodelpsolved(p, look_nodelp, nullptr, 0);
}

/* One read and search in this process (watched: with the callbacks
 * above; threads above 0: the THREADS control the model would set);
 * prints read time, search time, objective and nodes. An empty file name
 * only starts the library. */
int solve_one(const char *file, bool watched = false, int threads = 0) {
  if (TRNSinit(nullptr)) return 1;
  TRNSprob p;
  if (TRNScreateprob(&p)) return 1;
  TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 0);
  if (threads > 0) TRNSsetintcontrol(p, 8278, threads);
  int rc = 0;
  if (*file) {
    double t0 = now();
    rc = TRNSreadprob(p, file, "");
    double t1 = now();
    if (watched) watch(p);
    if (!rc) rc = TRNSmipoptimize(p, "");
    double t2 = now();
    double obj = NAN;
    int nodes = -1;
    TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &obj);
    TRNSgetintattrib(p, TRNS_NODES, &nodes);
    printf("%.6f %.6f %.17g %d\n", t1 - t0, t2 - t1, obj, nodes);
  }
  TRNSdestroyprob(p);
  TRNSfree();
  return rc;
}

Run least(Run a, const Run &b) {
  if (std::isnan(a.wall)) return b;
  a.wall = std::min(a.wall, b.wall);
  a.read = std::min(a.read, b.read);
  a.solve = std::min(a.solve, b.solve);
  return a;
}

/* The instances: the MIPs of the COIN-OR sample data and bell5 (MIPLIB 3,
 * a copy in the optimizer's test data, unpacked for the command line). */
struct Instance {
  const char *name, *path;
};

std::string unpacked(const char *gz, const char *name) {
  std::string out = std::string("/tmp/bench_smallmip_") + name + ".mps";
  std::string cmd = std::string("gzip -dc '") + gz + "' > '" + out + "'";
  return system(cmd.c_str()) == 0 ? out : std::string();
}

}  // namespace

int main(int argc, char **argv) {
  if ((argc == 3 || argc == 4) && strcmp(argv[1], "--one") == 0)
    return solve_one(argv[2], false, argc == 4 ? atoi(argv[3]) : 0);
  if (argc == 3 && strcmp(argv[1], "--watched") == 0) return solve_one(argv[2], true);
  if (argc == 2 && strcmp(argv[1], "--none") == 0) return solve_one("");
  int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = 0;
  const std::string sample = "/usr/share/coin/Data/Sample/";
  const std::string bell5 = unpacked(VORLA_SOURCE_DIR "/optimizer/tests/data/bell5.mps.gz", "bell5");
  const Instance cases[] = {{"p0033", nullptr}, {"p0201", nullptr}, {"p0548", nullptr},
                            {"lseu", nullptr}, {"bell5", bell5.c_str()}};
  double startOurs = 1e9, startCbc = 1e9, w;
  for (int k = 0; k < rounds; ++k) {
    run_command(std::string(self) + " --none", &w);
    startOurs = std::min(startOurs, w);
    run_command("cbc -quit", &w);
    startCbc = std::min(startCbc, w);
  }
  printf("start-up alone: project %.4f s, cbc %.4f s\n\n", startOurs, startCbc);
  printf("%-7s %9s %9s %7s %9s %9s %9s %7s %8s %8s %6s %s\n", "problem", "proc (s)",
         "cbc (s)", "ratio", "read (s)", "search", "cbc own", "ratio", "nodes", "cbc", "ratio",
         "agree");
  int bad = 0;
  std::vector<std::pair<Run, Run>> runs;
  for (const Instance &c : cases) {
    std::string file = c.path ? c.path : sample + c.name + ".mps";
    if (file.empty()) continue;
    Run ours, theirs;
    for (int k = 0; k < rounds; ++k) {
      ours = least(ours, run_project(self, file));
      theirs = least(theirs, run_cbc(file));
    }
    bool agree = std::fabs(ours.objective - theirs.objective) <=
                 1e-6 * std::max(1.0, std::fabs(theirs.objective));
    bad += !agree;
    printf("%-7s %9.4f %9.4f %7.2f %9.4f %9.4f %9.4f %7.2f %8ld %8ld %6.2f %s\n", c.name,
           ours.wall, theirs.wall, ours.wall / theirs.wall, ours.read, ours.solve,
           theirs.solve, ours.solve / theirs.solve, ours.nodes, theirs.nodes,
           theirs.nodes > 0 ? (double)ours.nodes / theirs.nodes : NAN, agree ? "yes" : "NO");
    runs.emplace_back(ours, theirs);
  }
  printf("\nwatched by callbacks that only look (MIP log, intsol, newnode, nodelpsolved):\n");
  printf("%-7s %9s %9s %7s %9s %7s %8s %8s %6s %s\n", "problem", "watched", "search",
         "ratio", "cbc own", "ratio", "nodes", "cbc", "ratio", "agree");
  for (size_t i = 0; i < runs.size(); ++i) {
    const Instance &c = cases[i];
    std::string file = c.path ? c.path : sample + c.name + ".mps";
    Run watched;
    for (int k = 0; k < rounds; ++k) watched = least(watched, run_project(self, file, true));
    const Run &ours = runs[i].first, &theirs = runs[i].second;
    bool agree = std::fabs(watched.objective - theirs.objective) <=
                 1e-6 * std::max(1.0, std::fabs(theirs.objective));
    bad += !agree;
    printf("%-7s %9.4f %9.4f %7.2f %9.4f %7.2f %8ld %8ld %6.2f %s\n", c.name, watched.solve,
           ours.solve, watched.solve / ours.solve, theirs.solve, watched.solve / theirs.solve,
           watched.nodes, theirs.nodes,
           theirs.nodes > 0 ? (double)watched.nodes / theirs.nodes : NAN, agree ? "yes" : "NO");
  }
  if (!bell5.empty()) remove(bell5.c_str());
  return bad ? 1 : 0;
}
