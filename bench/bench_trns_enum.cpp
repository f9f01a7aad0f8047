/* Benchmark of the optimizer library's solution enumerator and indicator
 * rows against the cbc command line, in the same run:
 *  - the 30 best solutions of a 60-item knapsack: our enumerator, and
 *    cbc solving the same sequence of problems (the knapsack with the
 *    rows that cut off the solutions before each one);
 *  - fixed-charge facility location, 25 sites x 100 customers, a closed
 *    site shipping nothing as an indicator row: our search, and cbc on
 *    the model written with explicit big-M rows.
 * Prints the times and their ratio (ours / cbc) and checks that both
 * sides reach the same objectives: when one differs, the exit status is
 * 1. Sizes can be given: knapsack items, solutions, sites, customers (the
 * earlier defaults, 60 100 50 200, take several minutes). */
#include "trns.h"
#include "trns_pool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Steady clock, so a change of the system time cannot distort an interval; only differences
// between two calls mean anything.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs cbc on an LP file and returns the number after the last colon of its first "Objective
// value:" line. NAN when cbc cannot be started or prints no such line; callers compare so that NAN
// counts as a disagreement.
double cbc_file(const std::string &f) {
  FILE *p = popen(("cbc " + f + " -solve -quit 2>/dev/null | grep '^Objective value:'").c_str(), "r");
  char line[256] = "";
  if (!p || !fgets(line, sizeof line, p)) line[0] = 0;
  if (p) pclose(p);
  const char *colon = strrchr(line, ':');
  return colon ? atof(colon + 1) : NAN;
}

// Linear congruential generator: the state wraps modulo 2^32 and the upper 16 bits are returned,
// as the low ones repeat with short periods. Fixed seeds give the same instance on every run: 2026
// yields 35688 first, so w[0] is 10 + 35688 % 40 = 18.
unsigned lcg(unsigned &s) {
  s = s * 1103515245u + 12345u;
  return s >> 16;
}

/* Loads a column-wise problem from dense-by-column triplets. */
struct Builder {
  int ncol = 0, nrow = 0;
  std::vector<char> rowtype;
  std::vector<double> rhs, obj, lb, ub;
  // Per column, its (row, coefficient) pairs, which callers add after col() has returned the
  // index.
  std::vector<std::vector<std::pair<int, double>>> cols;
  std::vector<int> bins;
  int col(double c, double l, double u, bool bin) {
    obj.push_back(c);
    lb.push_back(l);
    ub.push_back(u);
    cols.emplace_back();
    if (bin) bins.push_back(ncol);
    return ncol++;
  }
  int row(char t, double r) {
    rowtype.push_back(t);
    rhs.push_back(r);
    return nrow++;
  }
  // Flattens the columns into one index and one value array. Columns of 1 and 2 entries give start
  // = {0, 1, 3}: with ncol + 1 offsets the end of the last column is known, and the separate array
  // of column lengths can be null.
  int load(TRNSprob p) {
    std::vector<int> start{0}, idx;
    std::vector<double> val;
    for (auto &c : cols) {
      for (auto &e : c) {
        idx.push_back(e.first);
        val.push_back(e.second);
      }
      start.push_back((int)idx.size());
    }
    std::vector<char> et(bins.size(), 'B');
    return TRNSloadglobal(p, "bench", ncol, nrow, rowtype.data(), rhs.data(), nullptr, obj.data(),
                          start.data(), nullptr, idx.data(), val.data(), lb.data(), ub.data(),
                          (int)bins.size(), 0, et.data(), bins.data(), nullptr, nullptr, nullptr,
                          nullptr, nullptr);
  }
};

// Set by either benchmark and never cleared, so one failure decides the exit status even if the
// other agrees.
bool g_failed = false;

void knapsack(int n, int nsol, const std::string &dir) {
  unsigned seed = 2026;
  std::vector<double> w(n), v(n);
  double total = 0;
  for (int j = 0; j < n; ++j) {
    // Weights 10 to 49 and values 10 to 69, all whole, so the casts to int in the LP text below
    // lose nothing.
    w[j] = 10 + lcg(seed) % 40;
    v[j] = 10 + lcg(seed) % 60;
    total += w[j];
  }
  double cap = std::floor(total / 2);
  TRNSprob p = nullptr;
  TRNScreateprob(&p);
  TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 0);
  Builder b;
  int r = b.row('L', cap);
  // The objective is minimised, hence the negated values. col() appends the column before the
  // subscript is applied, so the index it returns exists by then.
  for (int j = 0; j < n; ++j) b.cols[b.col(-v[j], 0, 1, true)].push_back({r, w[j]});
  b.load(p);
  TRNSmse e = nullptr;
  TRNSmsp s = nullptr;
  TRNS_mse_create(&e);
  TRNS_msp_create(&s);
  TRNS_msp_probattach(s, p);
  TRNS_mse_setintcontrol(e, TRNS_MSE_MAXSOLS, nsol);
  double t0 = now();
  int zero = 0;
  int rc = TRNS_mse_opt(e, p, s, nullptr, nullptr, &zero);
  double ours = now() - t0;
  int held = 0;
  TRNS_mse_getintattrib(e, TRNS_MSE_SOLUTIONS, &held);
  std::vector<std::vector<double>> xs(held, std::vector<double>(n));
  std::vector<double> objs(held);
  // Ranks count from 1. Each pass asks for the one-entry range k..k to get that solution's id,
  // then fetches its values and objective by id.
  for (int k = 1; k <= held; ++k) {
    int id = 0, got = 0, st = 0;
    TRNS_mse_getsollist(e, TRNS_MSE_METRIC_MIPOBJECT, k, k, &id, &got, nullptr);
    TRNS_msp_getsol(s, id, &st, xs[k - 1].data(), nullptr, 0, n - 1, nullptr);
    TRNS_mse_getsolmetric(e, id, &st, TRNS_MSE_METRIC_MIPOBJECT, &objs[k - 1]);
  }
  /* cbc: the k-th problem has the cut rows of solutions 1..k-1 */
  double t1 = now();
  int agree = 0;
  std::string f = dir + "/knap.lp";
  for (int k = 0; k < held; ++k) {
    std::string lp = "Minimize\n obj:";
    for (int j = 0; j < n; ++j) lp += " - " + std::to_string((int)v[j]) + " x" + std::to_string(j);
    lp += "\nSubject To\n cap:";
    for (int j = 0; j < n; ++j) lp += " + " + std::to_string((int)w[j]) + " x" + std::to_string(j);
    lp += " <= " + std::to_string((int)cap) + "\n";
    // Each cut excludes exactly one 0/1 point: plus for its ones, minus for its zeros, at most
    // ones - 1. For 1,0,1 the row is x0 - x1 + x2 <= 1; the point itself gives 2, while any other
    // point loses at least 1.
    for (int c = 0; c < k; ++c) {
      int ones = 0;
      lp += " cut" + std::to_string(c) + ":";
      for (int j = 0; j < n; ++j) {
        bool one = xs[c][j] > 0.5;
        ones += one;
        lp += (one ? " + x" : " - x") + std::to_string(j);
      }
      lp += " <= " + std::to_string(ones - 1) + "\n";
    }
    lp += "Binaries\n";
    for (int j = 0; j < n; ++j) lp += " x" + std::to_string(j);
    lp += "\nEnd\n";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before cbc reads it.
    std::ofstream(f) << lp;
    // Only objectives are compared, so ties between different solutions do no harm.
    agree += std::fabs(cbc_file(f) - objs[k]) < 1e-6;
  }
  double theirs = now() - t1;
  printf("knapsack %d items, %d best: rc %d, %d held, %d agree with cbc; ours %.3f s, cbc %.3f s, "
         "ratio %.2f\n", n, nsol, rc, held, agree, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
  remove(f.c_str());
  // Also fails when the knapsack has fewer solutions than asked for: 2 items allow at most 4.
  if (rc != 0 || held != nsol || agree != held) g_failed = true;
  TRNS_mse_destroy(e);
  TRNS_msp_destroy(s);
  TRNSdestroyprob(p);
}

void facility(int m, int n, const std::string &dir) {
  unsigned seed = 77;
  std::vector<double> fix(m), cap(m), dem(n);
  std::vector<std::vector<double>> cost(m, std::vector<double>(n));
  double total = 0;
  for (int j = 0; j < n; ++j) total += dem[j] = 5 + lcg(seed) % 20;
  for (int i = 0; i < m; ++i) {
    fix[i] = 300 + lcg(seed) % 400;
    // Equal capacities that together hold at least three times the demand, so about a third of the
    // sites can serve everyone.
    cap[i] = std::ceil(3 * total / m);
    for (int j = 0; j < n; ++j) cost[i][j] = 1 + lcg(seed) % 50;
  }
  TRNSprob p = nullptr;
  TRNScreateprob(&p);
  TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 0);
  Builder b;
  std::vector<int> open(m), demrow(n), caprow(m), flowrow(m);
  for (int j = 0; j < n; ++j) demrow[j] = b.row('E', 1);
  for (int i = 0; i < m; ++i) caprow[i] = b.row('L', cap[i]);
  // Taken alone this row forbids site i to ship anything; the indicator set after loading makes it
  // conditional.
  for (int i = 0; i < m; ++i) flowrow[i] = b.row('L', 0);
  for (int i = 0; i < m; ++i) open[i] = b.col(fix[i], 0, 1, true);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      // The variable is the fraction of customer j's demand served by site i, so its cost is that
      // of the whole demand.
      int c = b.col(cost[i][j] * dem[j], 0, 1, false);
      b.cols[c].push_back({demrow[j], 1});
      b.cols[c].push_back({caprow[i], dem[j]});
      b.cols[c].push_back({flowrow[i], 1});
    }
  b.load(p);
  std::vector<int> senses(m, -1);
  // Needs the loaded problem, since it refers to rows and columns by index. Sense -1 ties each
  // flow row to its site being closed (open = 0).
  TRNSsetindicators(p, m, flowrow.data(), open.data(), senses.data());
  double t0 = now();
  int rc = TRNSmipoptimize(p, "");
  double ours = now() - t0, obj = 0;
  TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &obj);
  std::string lp = "Minimize\n obj:";
  for (int i = 0; i < m; ++i) lp += " + " + std::to_string(fix[i]) + " o" + std::to_string(i);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j)
      lp += " + " + std::to_string(cost[i][j] * dem[j]) + " x" + std::to_string(i) + "_" + std::to_string(j);
  lp += "\nSubject To\n";
  for (int j = 0; j < n; ++j) {
    lp += " d" + std::to_string(j) + ":";
    for (int i = 0; i < m; ++i) lp += " + x" + std::to_string(i) + "_" + std::to_string(j);
    lp += " = 1\n";
  }
  for (int i = 0; i < m; ++i) {
    lp += " c" + std::to_string(i) + ":";
    for (int j = 0; j < n; ++j)
      lp += " + " + std::to_string(dem[j]) + " x" + std::to_string(i) + "_" + std::to_string(j);
    lp += " <= " + std::to_string(cap[i]) + "\n f" + std::to_string(i) + ":";
    for (int j = 0; j < n; ++j) lp += " + x" + std::to_string(i) + "_" + std::to_string(j);
    // n is a sufficient big M: a site ships at most n fractions of at most 1 each, so the row does
    // not bind beyond that when the site is open.
    lp += " - " + std::to_string(n) + " o" + std::to_string(i) + " <= 0\n";
  }
  lp += "Bounds\n";
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) lp += " 0 <= x" + std::to_string(i) + "_" + std::to_string(j) + " <= 1\n";
  lp += "Binaries\n";
  for (int i = 0; i < m; ++i) lp += " o" + std::to_string(i);
  lp += "\nEnd\n";
  std::string f = dir + "/facility.lp";
  std::ofstream(f) << lp;
  // Unlike in knapsack(), writing the file is not timed here; starting cbc and reading the file
  // are.
  double t1 = now();
  double cbc = cbc_file(f);
  double theirs = now() - t1;
  printf("facility %d x %d with indicator rows: rc %d, objective %.6g, cbc big-M %.6g; ours %.3f s, "
         "cbc %.3f s, ratio %.2f\n", m, n, rc, obj, cbc, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
  remove(f.c_str());
  // Relative tolerance: an objective of 10000 may differ by 0.01. The negated comparison makes a
  // NAN from cbc fail too.
  if (rc != 0 || !(std::fabs(obj - cbc) <= 1e-6 * std::max(1.0, std::fabs(cbc)))) g_failed = true;
  TRNSdestroyprob(p);
}

}  // namespace

int main(int argc, char **argv) {
  int items = argc > 1 ? atoi(argv[1]) : 60, nsol = argc > 2 ? atoi(argv[2]) : 30;
  int sites = argc > 3 ? atoi(argv[3]) : 25, customers = argc > 4 ? atoi(argv[4]) : 100;
  if (system("command -v cbc >/dev/null 2>&1") != 0) {
    printf("bench_trns_enum: no cbc command line, skipped\n");
    return 0;
  }
  if (TRNSinit(nullptr)) return 1;
  // mkdtemp writes the final name into this array, so it must be writable.
  char tmpl[] = "/tmp/bench_enum_XXXXXX";
  std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
  knapsack(items, nsol, dir);
  facility(sites, customers, dir);
  // rmdir removes only an empty directory; both benchmarks have deleted their LP files by now.
  rmdir(dir.c_str());
  TRNSfree();
  return g_failed ? 1 : 0;
}
