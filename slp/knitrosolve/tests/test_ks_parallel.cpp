/* Parallel evaluation: the dynamic work list and the static split give
 * the serial callbacks' values bit for bit on the HS set; the set-up's
 * conditions; nesting depths; evaluation errors met by tasks. */
#include <gtest/gtest.h>

#include "hs_funcs.h"
#include "hs_table.h"
#include "ks_standin.h"

#include <cstring>

namespace {

// The defaults double as a check that the solve body ran: mode stays -1 if it never did, and the
// tests compare mode with 0, 1 or 2, so a skipped body fails instead of passing on empty vectors.
struct answers {
  int fr = 0, mode = -1, tasks = 0, nwork = 0, marked = 0;
  double obj = 0;
  std::vector<double> c, g, J, H;
};

/* The three callbacks at the problem's start shifted by 0.05, with the
 * given parallel configuration (threads 0: serial). */
answers run(const char *name, int threads, int method) {
  answers a;
  ks_standin_install();
  ks_hs h(name);
  // A Hessian size of 1000 is far above the limit that the set-up test probes at 99 and 100, so
  // size cannot keep the run serial here.
  if (threads) {
    slp_ia(h.p, KS_CALCTHREADSUSED) = threads;
    slp_ia(h.p, KS_AD_HESSIANSIZE) = 1000;
    slp_ic(h.p, KS_PARALLELADMETHOD) = method;
  }
  // The body runs in place of a solver while h.solve() is active. It is the only place where the
  // link is at hand, so everything the tests need is copied into a.
  ks_s.body = [&a](double *x, double *, double *, void *user) {
    TSLPprob p = ((slp_knitro_user *)user)->problem;
    slp_knitro_link *L = slp_knitro_link_of(p);
    a.mode = L->parallel_mode;
    a.tasks = L->n_tasks;
    a.nwork = L->n_work;
    std::vector<double> y(x, x + ks_s.n), lambda(ks_s.n + ks_s.m, 0.0);
    for (int j = 0; j < ks_s.n; ++j) y[j] += 0.05;
    // Row multipliers are 1, 2, 3 and so on, so a Hessian that mixed up two rows would differ from
    // the serial one; those of the variables stay 0.
    for (int i = 0; i < ks_s.m; ++i) lambda[i] = 1.0 + i;
    a.c.assign(ks_s.m, 0), a.g.assign(ks_s.n, 0), a.J.assign(ks_s.nnzJ, 0), a.H.assign(ks_s.nnzH, 0);
    int n = ks_s.n, m = ks_s.m, nj = ks_s.nnzJ, nh = ks_s.nnzH;
    a.fr = ks_s.func(1, n, m, nj, nh, y.data(), lambda.data(), &a.obj, a.c.data(), nullptr, nullptr, nullptr,
                     nullptr, user);
    // The marks are counted between the value callback and the gradient callback, so the number
    // describes the value pass alone.
    for (int f = 1; f <= L->fc.nformulas; ++f) a.marked += (L->fc.mark[f] & 0x1) != 0;
    ks_s.grad(2, n, m, nj, nh, y.data(), lambda.data(), &a.obj, a.c.data(), a.g.data(), a.J.data(), nullptr,
              nullptr, user);
    ks_s.hess(3, n, m, nj, nh, y.data(), lambda.data(), &a.obj, a.c.data(), a.g.data(), a.J.data(),
              a.H.data(), nullptr, user);
  };
  h.solve();
  return a;
}

// Comparing bytes is stricter than ==: 0.0 and -0.0 differ, while two NaNs with the same bits
// agree. The empty test keeps a possibly null data() away from memcmp.
bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

TEST(KsParallel, DynamicAndStaticPassesMatchSerialBitForBit) {
  int compared = 0;
  for (int k = 0; k < hs_problem_count; ++k) {
    const hs_problem *pb = &hs_problems[k];
    if (pb->expect != HS_OPTIMAL) continue;
    answers s = run(pb->name, 0, 0);
    EXPECT_EQ(s.mode, 0);
    for (int method : {0, 1}) {
      answers q = run(pb->name, 3, method);
      int ncoef = 0;
      for (int i = 0; i < pb->m; ++i) ncoef += pb->rows[i].nl != nullptr;
      // The objective adds one formula to those of the nonlinear rows. With no such row there is a
      // single piece of work and the link is expected to stay serial; with two, the dynamic list
      // must hold 3.
      if (ncoef + 1 < 2) {
        EXPECT_EQ(q.mode, 0) << pb->name;
        continue;
      }
      EXPECT_EQ(q.mode, method ? 2 : 1) << pb->name;
      EXPECT_EQ(q.tasks, 3);
      if (!method) { EXPECT_EQ(q.nwork, ncoef + 1) << pb->name; }
      EXPECT_EQ(q.marked, ncoef + 1) << pb->name;   /* every value came from a task */
      EXPECT_EQ(s.marked, 0);
      EXPECT_EQ(q.fr, s.fr);
      EXPECT_EQ(std::memcmp(&q.obj, &s.obj, sizeof(double)), 0) << pb->name;
      EXPECT_TRUE(same_bits(q.c, s.c)) << pb->name;
      EXPECT_TRUE(same_bits(q.g, s.g)) << pb->name;
      EXPECT_TRUE(same_bits(q.J, s.J)) << pb->name;
      EXPECT_TRUE(same_bits(q.H, s.H)) << pb->name;
      ++compared;
    }
  }
  // Guards against a loop that skips everything. A problem adds at most two comparisons, one per
  // method, so passing takes at least six problems.
  EXPECT_GT(compared, 10);
}

TEST(KsParallel, SetUpNeedsThreadsAndAHessianLargeEnough) {
  // One thread stays serial whatever the size; with two threads, 99 and 100 pin both sides of the
  // size limit.
  struct { int threads, hsize; int mode; } cases[] = {{1, 1000, 0}, {2, 99, 0}, {2, 100, 1}, {4, 1000, 1}};
  for (auto &k : cases) {
    ks_standin_install();
    ks_hs h("HS071");
    slp_ia(h.p, KS_CALCTHREADSUSED) = k.threads;
    slp_ia(h.p, KS_AD_HESSIANSIZE) = k.hsize;
    int mode = -2;
    ks_s.body = [&mode](double *, double *, double *, void *user) {
      mode = slp_knitro_link_of(((slp_knitro_user *)user)->problem)->parallel_mode;
    };
    ASSERT_EQ(h.solve(), 0);
    EXPECT_EQ(mode, k.mode) << k.threads << " " << k.hsize;
  }
}

TEST(KsParallel, TasksReportEvaluationErrors) {
  ks_standin_install();
  ks_hs h("HS071");
  int eq = slp_ia(h.p, KS_EQUALSCOLUMN);
  // The stored equals column counts from 1 and the call takes an index from 0, hence eq - 1. The
  // root has a negative argument for x1 below 10, for example -9 at x1 = 1.
  ASSERT_EQ(TSLPchgccoef(h.p, 0, eq - 1, nullptr, "SQRT ( x1 - 10 )"), 0);
  slp_ia(h.p, KS_CALCTHREADSUSED) = 2;
  slp_ia(h.p, KS_AD_HESSIANSIZE) = 1000;
  int fr = 0, mode = -1;
  ks_s.body = [&](double *x, double *lambda, double *obj, void *user) {
    mode = slp_knitro_link_of(((slp_knitro_user *)user)->problem)->parallel_mode;
    std::vector<double> c(ks_s.m);
    fr = ks_s.func(1, ks_s.n, ks_s.m, ks_s.nnzJ, ks_s.nnzH, x, lambda, obj, c.data(), nullptr, nullptr,
                   nullptr, nullptr, user);
  };
  // The error shows in the callback's return value only; the body sets no failing solve result, so
  // the solve itself still returns 0.
  ASSERT_EQ(h.solve(), 0);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(fr, KS_EVAL_ERRORS);
}

}  // namespace
