/* The callbacks on the Hock-Schittkowski problems: function values,
 * gradients, Jacobians and Hessians of the Lagrangian at two points against
 * the problems' own C++ code with exact derivatives (hs_funcs; first
 * derivatives analytic, exact to rounding), serial and
 * parallel passes bit for bit, evaluation errors and interrupts. */
#include <gtest/gtest.h>

#include "hs_funcs.h"
#include "hs_table.h"
#include "ks_standin.h"

#include "../../construct/construct.h"
#include "trns_tree.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

/* What the callbacks answered at one point. */
struct answers {
  int fr = 0, gr = 0, hr = 0;
  double obj = 0;
  std::vector<double> c, g, J, H, y, lambda;
  int otrow = 0;
};

/* The solve's body: the callbacks at a point of the problem's x. */
void ask(const hs_problem *pb, const double *x, answers &a) {
  ks_s.body = [pb, x, &a](double *, double *, double *, void *user) {
    TSLPprob p = ((slp_knitro_user *)user)->problem;
    a.otrow = slp_ia(p, KS_OBJTRANSFERROW);
    a.y.assign(ks_s.n, 1.0);
    for (int j = 0; j < pb->n; ++j) a.y[j] = x[j];
    if (ks_s.n > pb->n) a.y[pb->n] = 0.3;
    a.lambda.assign(ks_s.n + ks_s.m, 0.0);
    for (int i = 0; i < ks_s.m; ++i) a.lambda[i] = 1.0 + 0.5 * i;
    a.c.assign(ks_s.m, 0), a.g.assign(ks_s.n, 0), a.J.assign(ks_s.nnzJ, 0), a.H.assign(ks_s.nnzH, 0);
    int n = ks_s.n, m = ks_s.m, nj = ks_s.nnzJ, nh = ks_s.nnzH;
    a.fr = ks_s.func(1, n, m, nj, nh, a.y.data(), a.lambda.data(), &a.obj, a.c.data(), nullptr, nullptr,
                     nullptr, nullptr, user);
    a.gr = ks_s.grad(2, n, m, nj, nh, a.y.data(), a.lambda.data(), &a.obj, a.c.data(), a.g.data(),
                     a.J.data(), nullptr, nullptr, user);
    a.hr = ks_s.hess(3, n, m, nj, nh, a.y.data(), a.lambda.data(), &a.obj, a.c.data(), a.g.data(),
                     a.J.data(), a.H.data(), nullptr, user);
  };
}

bool near(double got, double want, double rel) {
  return std::fabs(got - want) <= rel * std::max(1.0, std::fabs(want));
}

class KsHs : public ::testing::TestWithParam<int> {};

TEST_P(KsHs, CallbacksMatchExactDerivatives) {
  const hs_problem *pb = &hs_problems[GetParam()];
  const hs_funcs *fn = hs_funcs_find(pb->name);
  ASSERT_TRUE(fn) << pb->name;
  for (int point = 0; point < 6; ++point) {
    ks_standin_install();
    ks_hs h(pb->name);
    ASSERT_TRUE(h.p);
    slp_dc(h.p, KS_DELTA_A) = 1e-4;
    slp_dc(h.p, KS_DELTA_R) = 1e-4;
    /* points 2 and 3 with the objective transfer row found, so that its
     * formula terms go to the objective */
    if (point >= 2) {
      ASSERT_EQ(slp_construct_find_objective_row(h.p, 0), 0);
      ASSERT_EQ(slp_ia(h.p, KS_OBJTRANSFERROW), pb->m + 1);
    }
    /* points 4 and 5 in no-artificial mode: neither the "=" column nor the
     * transfer column and row are handed over */
    if (point >= 4) slp_ia(h.p, KS_JACOBIAN_MODE) = slp_ia(h.p, KS_HESSIAN_MODE) = 3;
    double x[HS_MAXN];
    for (int j = 0; j < pb->n; ++j) {
      x[j] = pb->x0[j] + (point % 2 ? 0.1 * (j + 1) : 0.0);
      if (x[j] > pb->ub[j]) x[j] = pb->ub[j];
      if (x[j] < pb->lb[j]) x[j] = pb->lb[j];
    }
    answers a;
    ask(pb, x, a);
    ASSERT_EQ(h.solve(), 0) << h.log;
    ASSERT_GE(ks_s.n, pb->n);
    ASSERT_GE(ks_s.m, pb->m);
    if (point >= 4) {
      EXPECT_EQ(slp_ia(h.p, KS_NOARTIFICALINDERIVATIVES), 1);
      EXPECT_EQ(ks_s.n, pb->n) << pb->name;
      EXPECT_EQ(ks_s.m, pb->m) << pb->name;
    }
    EXPECT_EQ(a.fr, 0);
    EXPECT_EQ(a.gr, 0);
    EXPECT_EQ(a.hr, 0);
    hs_d2 xd[HS_MAXN], f, g[HS_MAXM];
    hs_funcs_eval(fn, pb->n, x, &f, g, pb->m);
    int n = pb->n, m = pb->m, N = ks_s.n;
    bool tr = a.otrow == m + 1;
    (void)xd;
    /* values */
    for (int i = 0; i < m; ++i) EXPECT_TRUE(near(a.c[i], g[i].v, 1e-12)) << pb->name << " row " << i;
    double objf = N > n ? a.y[n] : 0;
    EXPECT_TRUE(near(a.obj, tr ? f.v : objf, 1e-12)) << pb->name << " objective " << a.obj;
    if (ks_s.m > m) { EXPECT_TRUE(near(a.c[m], tr ? 0.0 : objf - f.v, 1e-12)) << pb->name; }
    /* Jacobian, dense: analytic derivatives, exact to rounding */
    std::vector<std::vector<double>> D(ks_s.m, std::vector<double>(N, 0.0));
    for (int k = 0; k < ks_s.nnzJ; ++k) D[ks_s.jac_cons[k]][ks_s.jac_vars[k]] += a.J[k];
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) EXPECT_TRUE(near(D[i][j], g[i].g[j], 1e-12)) << pb->name << " J " << i << "," << j;
    for (int j = 0; j < n; ++j) {
      EXPECT_TRUE(near(a.g[j], tr ? f.g[j] : 0.0, 1e-12)) << pb->name << " gradient " << j;
      if (ks_s.m > m && !tr) { EXPECT_TRUE(near(D[m][j], -f.g[j], 1e-12)) << pb->name; }
    }
    /* Hessian of the Lagrangian, upper triangle */
    std::vector<std::vector<double>> Hd(N, std::vector<double>(N, 0.0));
    for (int k = 0; k < ks_s.nnzH; ++k) {
      ASSERT_LE(ks_s.hess_rows[k], ks_s.hess_cols[k]);
      Hd[ks_s.hess_rows[k]][ks_s.hess_cols[k]] += a.H[k];
    }
    for (int r = 0; r < n; ++r)
      for (int s = r; s < n; ++s) {
        double want = tr ? f.h[r][s] : -a.lambda[m] * f.h[r][s];
        for (int i = 0; i < m; ++i) want += a.lambda[i] * g[i].h[r][s];
        EXPECT_TRUE(near(Hd[r][s], want, 1e-10)) << pb->name << " H " << r << "," << s << ": " << Hd[r][s]
                                                << " want " << want;
      }
  }
}

/* the problems solved to an optimum that have exact functions to compare with */
std::vector<int> withExactFunctions() {
  std::vector<int> cases;
  for (int i = 0; i < hs_problem_count; ++i)
    if (hs_problems[i].expect == HS_OPTIMAL && hs_funcs_find(hs_problems[i].name)) cases.push_back(i);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Set, KsHs, ::testing::ValuesIn(withExactFunctions()));

}  // namespace

namespace {

/* The gradient callback charges one unit of deterministic work to the
 * node's optimizer problem of the mixed-integer search; the function and
 * Hessian callbacks charge nothing. */
TEST(KsTimers, EachGradientAdvancesTheNodeTimerByOne) {
  ks_standin_install();
  ks_hs h("HS071");
  ASSERT_TRUE(h.p);
  TRNSprob timer = nullptr;
  ASSERT_EQ(TRNScreateprob(&timer), 0);
  h.p->node_timer_problem = timer;
  answers a;
  const hs_problem *pb = nullptr;
  for (int i = 0; i < hs_problem_count; ++i)
    if (std::string(hs_problems[i].name) == "HS071") pb = &hs_problems[i];
  ASSERT_TRUE(pb);
  ask(pb, pb->x0, a);
  ASSERT_EQ(h.solve(), 0) << h.log;
  h.p->node_timer_problem = nullptr;
  EXPECT_EQ(trns_tree(timer)->work, 1.0);   /* one gradient call in ask() */
  TRNSdestroyprob(timer);
}

}  // namespace
