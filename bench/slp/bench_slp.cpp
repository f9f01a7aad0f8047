/*
 * The SLP library against Ipopt, in the same run, on the problems of
 * slp/tests/hs with an optimum (through its C host) and on a chained
 * Rosenbrock problem with a linear row at n = 10^3 and 10^4 (chain.h).
 * For each test-set problem: the library's solve with the SLP method and
 * with its default choice (the external solver), each with whether it
 * ended at the published optimum, its NLP status, iterations, time and
 * objective, and Ipopt's. For the chain: the SLP method, Ipopt and the
 * time ratio. The objectives are evaluated by the oracle's own code at
 * each solver's point.
 *
 * Then the test set as a host runs it: the SLP method's solves alone in a
 * process of their own, and Ipopt's alone in another (so that neither
 * warms the heap for the other), the median of five such runs of each
 * and their ratio, with the problems each solved to the published
 * optimum.
 *
 * Usage: bench_slp [-p] [-o ops] [chain sizes ...]   (default 1000 10000; -o sets
 * TSLP_PRESOLVEOPS for the chain solves; -p prints
 * the SLP library's profiler sections of each chain solve)
 *        bench_slp --only slp|default|ipopt   (the test set by one solver alone: one
 * line per problem and the total, what the run above starts)
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "chain.h"
#include "chain_ipopt.h"
#include "hs_funcs.h"
#include "hs_host.h"
#include "hs_ipopt.h"

namespace {

void header() {
  printf("%-8s %6s | %4s %5s %9s %14s | %4s %5s %9s %14s | %7s\n", "problem", "n", "nlp", "iter",
         "seconds", "objective", "ipst", "iter", "seconds", "objective", "ratio");
}

void line(const char *name, int n, int st, int it, double t, double f, int ist, int iit,
          double it_s, double if_) {
  printf("%-8s %6d | %4d %5d %9.4f %14.8g | %4d %5d %9.4f %14.8g | %7.2f\n", name, n, st, it, t, f,
         ist, iit, it_s, if_, it_s > 0 ? t / it_s : 0.0);
}

/* Whether a solve ended at the published optimum, within 1e-6 relative
 * (|f - f*| <= 1e-6 max(1, |f*|)); otherwise whether its NLP status says
 * so: "no" with a status other than 1 (converged) or 2 (solved by the
 * optimizer), "NO, claims solved" when the status calls the point a
 * solution. */
const char *verdict(double f, double fstar, int nlpstatus) {
  if (std::fabs(f - fstar) <= 1e-6 * std::max(1.0, std::fabs(fstar))) return "yes";
  return nlpstatus == 1 || nlpstatus == 2 ? "NO, claims solved" : "no, status says so";
}

struct lib_solve {
  int solver = -1, nlp = 0, iter = 0;
  double seconds = 0, f = 0;
  const char *at = "";
};

/* One solve by the library through the C host with TSLP_SOLVER = choice
 * (-1: the library's own choice, which gives these problems to the
 * external solver when it is found); the objective by the oracle's code
 * at the end point. */
lib_solve solve_with(const hs_problem *pb, int choice) {
  hs_solver = choice;
  auto r = std::make_unique<hs_result>();
  hs_solve(pb, nullptr, r.get());
  hs_solver = -1;
  hs_d2 f, g[HS_MAXM];
  hs_funcs_eval(hs_funcs_find(pb->name), pb->n, r->x, &f, g, pb->m);
  lib_solve s;
  s.solver = r->solver;
  s.nlp = r->nlpstatus;
  s.iter = r->iterations;
  s.seconds = r->seconds;
  s.f = f.v;
  s.at = r->rc || r->failed ? "failed" : verdict(f.v, pb->fstar, r->nlpstatus);
  return s;
}

/* The test set's problems with an optimum, each solved three times: by the
 * SLP method (TSLP_SOLVER 0), by the library's default choice (TSLP_SOLVER
 * -1, the external solver) and by Ipopt directly on the oracle's code. */
void run_hs(double totals[3]) {
  printf("%-10s %2s | %-27s %4s %5s %8s %14s | %-27s %3s %4s %5s %8s %14s | %3s %5s %8s %14s\n",
         "problem", "n", "SLP method: at optimum", "nlp", "iter", "seconds", "objective",
         "default choice: at optimum", "by", "nlp", "iter", "seconds", "objective", "ip", "iter",
         "seconds", "objective");
  for (int i = 0; i < hs_problem_count; ++i) {
    const hs_problem *pb = &hs_problems[i];
    if (pb->expect != HS_OPTIMAL) continue;
    lib_solve a = solve_with(pb, 0), b = solve_with(pb, -1);
    hs_ipopt_result ip;
    hs_ipopt_solve(pb, &ip);
    printf("%-10s %2d | %-27s %4d %5d %8.4f %14.8g | %-27s %3d %4d %5d %8.4f %14.8g | %3d %5d %8.4f "
           "%14.8g\n",
           pb->name, pb->n, a.at, a.nlp, a.iter, a.seconds, a.f, b.at, b.solver, b.nlp, b.iter,
           b.seconds, b.f, ip.status, ip.iterations, ip.seconds, ip.obj);
    totals[0] += a.seconds;
    totals[1] += b.seconds;
    totals[2] += ip.seconds;
  }
}

double max_gap(int n, const double *a, const double *b) {
  double d = 0;
  for (int j = 0; j < n; ++j) d = std::max(d, std::fabs(a[j] - b[j]));
  return d;
}

/* Whether each end point is a stationary point: the projected gradient
 * and the row's violation at both, and Ipopt started at the SLP's point
 * (a local minimum keeps it there in a few iterations). */
void first_order(int n, const double *x, const double *xi) {
  double rs, vs, ri, vi;
  chain_first_order(n, x, &rs, &vs);
  chain_first_order(n, xi, &ri, &vi);
  std::vector<double> xw((size_t)n);
  double fw = 0, tw = 0;
  int itw = 0, sw = chain_ipopt_solve(n, x, xw.data(), &fw, &itw, &tw);
  printf("         first order: SLP |g - lambda|max %.3g, |row| %.3g; Ipopt %.3g, %.3g; Ipopt from "
         "the SLP point: status %d, %d iterations, objective %.8g, max |x - x_slp| %.3g\n",
         rs, vs, ri, vi, sw, itw, fw, max_gap(n, x, xw.data()));
}

void run_chain(int n, int profile, int presolveops) {
  std::vector<double> x((size_t)n), xi((size_t)n);
  chain_result r{};
  r.x = x.data();
  r.profile = profile;
  r.presolveops = presolveops;
  chain_slp_solve(n, 10, &r);
  double fi = 0, ti = 0;
  int iti = 0;
  int st = chain_ipopt_solve(n, nullptr, xi.data(), &fi, &iti, &ti);
  char name[16];
  snprintf(name, sizeof name, "CHAIN");
  line(name, n, r.nlpstatus, r.iterations, r.seconds, chain_objective(n, x.data()), st, iti, ti,
       fi);
  if (presolveops >= 0) printf("         with TSLP_PRESOLVEOPS %d\n", presolveops);
  if (r.failed) printf("         (the SLP problem was not built: %s, code %d)\n", r.failed, r.rc);
  else if (r.rc) printf("         TSLPminim returned %d\n", r.rc);
  first_order(n, x.data(), xi.data());
}

/* The test set by one solver alone ("slp", "default" or "ipopt"): a line per problem
 * (name, at the published optimum, seconds) and a last line "total
 * <seconds> <solved> <problems> <seconds of IpoptSolve alone>". Ipopt's
 * seconds are those of the whole call, its problem made, solved and
 * released, as the library's are those of TSLPminim, which makes and
 * releases the solver's problem too; the last figure is IpoptSolve's
 * alone (0 for the library's solves). */
int run_only(const std::string &which) {
  double total = 0, solve_total = 0;
  int solved = 0, count = 0;
  for (int i = 0; i < hs_problem_count; ++i) {
    const hs_problem *pb = &hs_problems[i];
    if (pb->expect != HS_OPTIMAL) continue;
    double seconds, f;
    bool at;
    if (which == "slp" || which == "default") {
      lib_solve a = solve_with(pb, which == "slp" ? 0 : -1);
      seconds = a.seconds;
      f = a.f;
      at = std::string(a.at) == "yes";
    } else {
      hs_ipopt_result ip;
      hs_ipopt_solve(pb, &ip);
      seconds = ip.seconds;
      solve_total += ip.solve_seconds;
      f = ip.obj;
      at = ip.status == 0 && verdict(ip.obj, pb->fstar, 1)[0] == 'y';
    }
    printf("%-10s %-3s %9.5f %14.8g\n", pb->name, at ? "yes" : "no", seconds, f);
    total += seconds;
    solved += at;
    ++count;
  }
  printf("total %.6f %d %d %.6f\n", total, solved, count, solve_total);
  return 0;
}

struct only_run {
  double seconds = -1, solve_seconds = 0;
  int solved = 0, count = 0;
  std::string solved_names;
  std::vector<std::pair<std::string, double>> solved_times; /* of the problems at the optimum */
};

/* One run of this program with --only which; its total and the names of
 * the problems it solved. */
only_run spawn_only(const char *which) {
  only_run r;
  char self[4096];
  ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0) return r;
  self[len] = 0;
  int fd[2];
  if (pipe(fd) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], 1);
    close(fd[0]);
    close(fd[1]);
    execl(self, self, "--only", which, (char *)nullptr);
    _exit(127);
  }
  close(fd[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd[0], buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
  close(fd[0]);
  int st = 0;
  if (pid < 0 || waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0) return r;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string l = out.substr(at, end - at);
    char name[64], yes[8];
    double t = 0;
    if (l.compare(0, 6, "total ") == 0) sscanf(l.c_str(), "total %lf %d %d %lf", &r.seconds, &r.solved, &r.count, &r.solve_seconds);
    else if (sscanf(l.c_str(), "%63s %7s %lf", name, yes, &t) == 3 && std::string(yes) == "yes") {
      r.solved_names += std::string(name) + " ";
      r.solved_times.emplace_back(name, t);
    }
    at = end + 1;
  }
  return r;
}

/* The median of five runs of each solver alone, and their ratios. */
void run_hosts() {
  const int runs = 5;
  std::vector<only_run> slp, dflt, ip;
  for (int k = 0; k < runs; ++k) {
    slp.push_back(spawn_only("slp"));
    dflt.push_back(spawn_only("default"));
    ip.push_back(spawn_only("ipopt"));
  }
  auto median = [](std::vector<only_run> v) {
    std::sort(v.begin(), v.end(), [](const only_run &a, const only_run &b) { return a.seconds < b.seconds; });
    return v[v.size() / 2];
  };
  only_run a = median(slp), d = median(dflt), b = median(ip);
  printf("\nThe test set, each solver alone in a process of its own (median of %d runs)\n", runs);
  if (a.seconds < 0 || d.seconds < 0 || b.seconds < 0) {
    printf("  a run failed\n");
    return;
  }
  printf("  SLP method %.4f s, at the optimum %d of %d: %s\n", a.seconds, a.solved, a.count,
         a.solved_names.c_str());
  printf("  default    %.4f s, at the optimum %d of %d: %s\n", d.seconds, d.solved, d.count,
         d.solved_names.c_str());
  printf("  Ipopt      %.4f s (IpoptSolve alone %.4f s), at the optimum %d of %d: %s\n", b.seconds,
         b.solve_seconds, b.solved, b.count, b.solved_names.c_str());
  printf("  ratio SLP / Ipopt: %.2f, default choice / Ipopt: %.2f (against IpoptSolve alone: %.2f, "
         "%.2f)\n", a.seconds / b.seconds, d.seconds / b.seconds, a.seconds / b.solve_seconds,
         d.seconds / b.solve_seconds);
  /* the problems both solved to the optimum, each solver's time on them */
  double ta = 0, tb = 0;
  int both = 0;
  for (const auto &x : a.solved_times)
    for (const auto &y : b.solved_times)
      if (x.first == y.first) {
        ta += x.second;
        tb += y.second;
        ++both;
      }
  if (tb > 0)
    printf("  on the %d problems both solved: SLP %.4f s, Ipopt %.4f s, ratio %.2f\n", both, ta, tb,
           ta / tb);
}

}  // namespace

int main(int argc, char **argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  /* the external solver of the default choice: the build's copy unless
   * the caller names another */
  if (!getenv("TSLP_KNITRO_PATH")) setenv("TSLP_KNITRO_PATH", TKNITRO_DIR, 1);
  if (argc == 3 && std::string(argv[1]) == "--only") return run_only(argv[2]);
  printf("The library (NLP status 1 = converged, 2 = solved by the optimizer; by: 0 the SLP method, "
         "1 the external solver, 2 the optimizer) against Ipopt (status 0 = solved)\n");
  double totals[3] = {0, 0, 0};
  run_hs(totals);
  printf("%-10s %2s | %-27s %4s %5s %8.4f %14s | %-27s %3s %4s %5s %8.4f %14s | %3s %5s %8.4f\n",
         "total", "", "", "", "", totals[0], "", "", "", "", "", totals[1], "", "", "", totals[2]);
  printf("\nChain (the SLP method)\n");
  header();
  std::vector<int> sizes;
  int profile = 0, presolveops = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "-p") profile = 1;
    else if (std::string(argv[i]) == "-o" && i + 1 < argc) presolveops = atoi(argv[++i]);
    else sizes.push_back(atoi(argv[i]));
  }
  if (sizes.empty()) sizes = {1000, 10000};
  for (int n : sizes)
    if (n >= 2) run_chain(n, profile, presolveops);
  run_hosts();
  return 0;
}
