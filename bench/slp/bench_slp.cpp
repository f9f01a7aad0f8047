/*
 * The SLP solve against Ipopt, in the same run, on the Hock-Schittkowski
 * problems of slp/tests/hs (through its C host) and on a chained
 * Rosenbrock problem with a linear row at n = 10^3 and 10^4 (chain.h).
 * For each problem: the SLP solve's NLP status, iterations, time and
 * objective, Ipopt's, and the time ratio SLP / Ipopt. The objectives are
 * evaluated by the oracle's own code at each solver's point.
 *
 * Usage: bench_slp [-p] [-o ops] [chain sizes ...]   (default 1000 10000; -o sets
 * TSLP_PRESOLVEOPS for the chain solves; -p prints
 * the SLP library's profiler sections of each chain solve) 
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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

void run_hs(double &slp_total, double &ip_total) {
  hs_solver = 0; /* the SLP method itself */
  for (int i = 0; i < hs_problem_count; ++i) {
    const hs_problem *pb = &hs_problems[i];
    if (pb->expect != HS_OPTIMAL) continue;
    auto r = std::make_unique<hs_result>();
    hs_solve(pb, nullptr, r.get());
    hs_d2 f, g[HS_MAXM];
    hs_funcs_eval(hs_funcs_find(pb->name), pb->n, r->x, &f, g, pb->m);
    hs_ipopt_result ip;
    hs_ipopt_solve(pb, &ip);
    line(pb->name, pb->n, r->nlpstatus, r->iterations, r->seconds, f.v, ip.status, ip.iterations,
         ip.seconds, ip.obj);
    slp_total += r->seconds;
    ip_total += ip.seconds;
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

}  // namespace

int main(int argc, char **argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  printf("SLP solve (NLP status 1 = converged) against Ipopt (status 0 = solved)\n");
  header();
  double slp_total = 0, ip_total = 0;
  run_hs(slp_total, ip_total);
  printf("%-8s %6s | %4s %5s %9.4f %14s | %4s %5s %9.4f %14s | %7.2f\n", "HS total", "", "", "",
         slp_total, "", "", "", ip_total, "", ip_total > 0 ? slp_total / ip_total : 0.0);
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
  return 0;
}
