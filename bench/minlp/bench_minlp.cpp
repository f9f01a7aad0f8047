/*
 * The mixed-integer nonlinear search against the brute-force enumeration
 * of the integer assignments, in the same run: for each problem of the
 * MINLP tests (slp/minlp/tests/support/minlp_cases.cpp) and for on/off
 * problems of k binaries, the enumeration's time and optimum (every
 * assignment's NLP solved by the SLP solve), then the tree search ("SLP
 * within MIP") with one and with four tree threads: time, objective, the
 * speed-up of four threads over one, and the ratio of the one-thread time
 * to the enumeration's. The last line sums the times of every problem:
 * "ours X s  enumeration Y s  ratio R" (the one-thread search / the
 * enumeration). On a convex problem the search must reach the
 * enumeration's optimum, or the benchmark fails (exit status 1); on a
 * problem that is not convex it may end in a local optimum, which its line
 * then notes.
 *
 * Usage: bench_minlp [on/off sizes ...]   (default 6 8 10)
 */
#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "minlp_cases.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct timed {
  double seconds = 0, objective = NAN;
};

timed enumerate(const minlp_case &c) {
  timed r;
  double t = now();
  r.objective = minlp_enumerate(c);
  r.seconds = now() - t;
  return r;
}

timed tree(const minlp_case &c, int threads) {
  timed r;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  if (minlp_build(c, false, nullptr, nullptr, &o, &p) == 0) {
    slp_dc(p, MN_OBJSENSE) = c.sense;
    TRNSsetintcontrol(o, 8079, threads);
    double t = now();
    int rc = TSLPglobal(p), nlp = 0;
    r.seconds = now() - t;
    TSLPgetintattrib(p, TSLP_NLPSTATUS, &nlp);
    if (rc == 0 && (nlp == 1 || nlp == 2)) r.objective = minlp_column(p, c.n);
  }
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  return r;
}

/* k on/off terms: x_i <= b_i, min sum (x_i - c_i)^2 + 0.1 sum b_i with
 * c_i spread over (0, 1), so that the terms with c_i above about 0.32 are
 * switched on; the enumeration solves 2^k NLPs. */
minlp_case onoff(int k, std::string &name, std::string &f) {
  minlp_case c{};
  name = "onoff" + std::to_string(k);
  c.name = name.c_str();
  c.n = 2 * k;
  c.lb.assign((size_t)c.n, 0.0);
  c.ub.assign((size_t)c.n, 1.0);
  c.x0.assign((size_t)c.n, 0.0);
  c.types = std::string((size_t)k, 'C') + std::string((size_t)k, 'B');
  f = "0";
  for (int i = 0; i < k; ++i) {
    minlp_row r{'L', 0, std::vector<double>((size_t)c.n, 0.0), nullptr};
    r.a[(size_t)i] = 1;
    r.a[(size_t)(k + i)] = -1;
    c.rows.push_back(r);
    char term[64];
    snprintf(term, sizeof term, " - ( x%d - %.4f ) ^ 2", i + 1, (i + 0.5) / k);
    f += term;
  }
  minlp_row obj{'E', 0, std::vector<double>((size_t)c.n, 0.0), f.c_str()};
  for (int i = 0; i < k; ++i) obj.a[(size_t)(k + i)] = -0.1;
  c.rows.push_back(obj);
  c.objrow = k;
  c.sense = 1;
  c.published = NAN;
  c.exact = "";
  c.convex = true;
  return c;
}

void header() {
  printf("%-9s %4s | %9s %12s | %9s %12s | %9s %12s | %7s %7s\n", "problem", "ints", "enum s",
         "optimum", "1 thr s", "objective", "4 thr s", "objective", "speedup", "1t/enum");
}

double g_tree = 0, g_enum = 0;
bool g_failed = false;

bool same(double a, double b) {
  return std::fabs(a - b) <= 1e-5 * std::max(1.0, std::fabs(b));
}

void run(const minlp_case &c) {
  int ints = 0;
  for (char t : c.types) ints += t != 'C';
  timed e = enumerate(c), t1 = tree(c, 1), t4 = tree(c, 4);
  bool agree = same(t1.objective, e.objective) && same(t4.objective, e.objective);
  const char *note = agree ? "" : c.convex ? "  OPTIMA DIFFER" : "  (not convex: a local optimum)";
  printf("%-9s %4d | %9.3f %12.6g | %9.3f %12.6g | %9.3f %12.6g | %7.2f %7.2f%s\n", c.name, ints,
         e.seconds, e.objective, t1.seconds, t1.objective, t4.seconds, t4.objective,
         t4.seconds > 0 ? t1.seconds / t4.seconds : 0.0, e.seconds > 0 ? t1.seconds / e.seconds : 0.0, note);
  if (!agree && c.convex) g_failed = true;
  g_tree += t1.seconds;
  g_enum += e.seconds;
}

}  // namespace

int main(int argc, char **argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (TRNSinit(nullptr) || TSLPinit()) {
    fprintf(stderr, "bench_minlp: the libraries do not start\n");
    return 1;
  }
  printf("Tree search (SLP within MIP) with 1 and 4 threads against the enumeration\n");
  header();
  for (const minlp_case &c : minlp_cases()) run(c);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(atoi(argv[i]));
  if (sizes.empty()) sizes = {6, 8, 10};
  for (int k : sizes) {
    if (k < 1 || k > 16) continue;
    std::string name, formula;
    run(onoff(k, name, formula));
  }
  printf("%-24s ours %7.3f s  enumeration %7.3f s  ratio %.2f\n", "all problems, 1 thread", g_tree, g_enum,
         g_enum > 0 ? g_tree / g_enum : 0.0);
  TSLPfree();
  TRNSfree();
  return g_failed ? 1 : 0;
}
