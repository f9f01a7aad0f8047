/* The Hock-Schittkowski table problems through the solver library's
 * calls (exact derivatives from the oracle's code, dense Jacobian, upper
 * triangle of the Hessian): minimised, and posed again as the
 * maximisation of -f, each reaches the published optimum (HS044: the
 * local vertex Ipopt reaches, -13); the infeasible and the unbounded
 * problem end with codes of those classes. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "hs_funcs.h"
#include "hs_table.h"
#include "tknitro.h"

namespace {

// The user record given to KTR_solve, which the callbacks get back as their last argument. It
// lives in the frame of solve, so it is valid for that one call. sign is -1 when -f is maximised.
struct ctx {
  const hs_problem *pb;
  const hs_funcs *fn;
  double sign;
};

// Fills value v, gradient g and Hessian h of the objective and of the m constraints in one go;
// each callback takes the part it needs.
void eval(const ctx *c, const double *x, hs_d2 *f, hs_d2 *g) {
  hs_funcs_eval(c->fn, c->pb->n, x, f, g, c->pb->m);
}

int func(int, int, int m, int, int, const double *x, const double *, double *obj, double *cv,
         double *, double *, double *, double *, void *u) {
  const ctx *c = (const ctx *)u;
  hs_d2 f, g[HS_MAXM];
  eval(c, x, &f, g);
  *obj = c->sign * f.v;
  for (int i = 0; i < m; ++i) cv[i] = g[i].v;
  return 0;
}

int grad(int, int n, int m, int, int, const double *x, const double *, double *, double *,
         double *og, double *jac, double *, double *, void *u) {
  const ctx *c = (const ctx *)u;
  hs_d2 f, g[HS_MAXM];
  eval(c, x, &f, g);
  for (int j = 0; j < n; ++j) og[j] = c->sign * f.g[j];
  // k runs row by row over a dense m by n block, the order in which solve lists jv and jc: with n
  // = 3, entry 4 is constraint 1, variable 1.
  for (int i = 0, k = 0; i < m; ++i)
    for (int j = 0; j < n; ++j, ++k) jac[k] = g[i].g[j];
  return 0;
}

int hess(int req, int n, int m, int, int, const double *x, const double *lam, double *, double *,
         double *, double *, double *h, double *, void *u) {
  const ctx *c = (const ctx *)u;
  hs_d2 f, g[HS_MAXM];
  eval(c, x, &f, g);
  // Any request other than KTR_RC_EVALH leaves the objective out. sign touches the objective
  // alone, as the constraints are the same for both goals.
  double s = req == KTR_RC_EVALH ? c->sign : 0;
  for (int i = 0, k = 0; i < n; ++i)
    for (int j = i; j < n; ++j, ++k) {
      double v = s * f.h[i][j];
      for (int r = 0; r < m; ++r) v += lam[r] * g[r].h[i][j];
      h[k] = v;
    }
  return 0;
}

struct outcome {
  int rc = 0;
  double obj = 0;
};

outcome solve(const hs_problem *pb, int goal) {
  ctx c{pb, hs_funcs_find(pb->name), goal == KTR_OBJGOAL_MAXIMIZE ? -1.0 : 1.0};
  int n = pb->n, m = pb->m;
  std::vector<double> clo(m), cup(m);
  std::vector<int> ctype(m, KTR_CONTYPE_GENERAL), jv, jc, hr, hc;
  for (int i = 0; i < m; ++i) {
    // 'L' leaves the lower side open and 'G' the upper; any other type gets rhs on both sides, an
    // equality.
    clo[i] = pb->rows[i].type == 'L' ? -KTR_INFBOUND : pb->rows[i].rhs;
    cup[i] = pb->rows[i].type == 'G' ? KTR_INFBOUND : pb->rows[i].rhs;
    for (int j = 0; j < n; ++j) jc.push_back(i), jv.push_back(j);
  }
  // The pair order must match the loops in hess: n = 3 gives (0,0), (0,1), (0,2), (1,1), (1,2),
  // (2,2).
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j) hr.push_back(i), hc.push_back(j);
  KTR_context_ptr kc = KTR_new_puts([](const char *, void *) { return 0; }, nullptr);
  KTR_set_int_param(kc, KTR_PARAM_OUTLEV, 0);
  KTR_set_double_param(kc, KTR_PARAM_OPTTOL, 1e-10);
  KTR_set_int_param(kc, KTR_PARAM_MAXIT, 3000);
  outcome o;
  o.rc = KTR_init_problem(kc, n, goal, KTR_OBJTYPE_GENERAL, pb->lb, pb->ub, m, ctype.data(),
                          clo.data(), cup.data(), (int)jv.size(), jv.data(), jc.data(),
                          (int)hr.size(), hr.data(), hc.data(), pb->x0, nullptr);
  // A refused load skips the solve; its code stays in rc and the context is still freed below.
  if (o.rc == 0) {
    KTR_set_func_callback(kc, func);
    KTR_set_grad_callback(kc, grad);
    KTR_set_hess_callback(kc, hess);
    std::vector<double> x(n), lam(m + n);
    o.rc = KTR_solve(kc, x.data(), lam.data(), 0, &o.obj, nullptr, nullptr, nullptr, nullptr,
                     nullptr, &c);
  }
  KTR_free(&kc);
  return o;
}

bool near_optimum(double got, double want) {
  // For -13 the gap may be 1.3e-4. For an optimum of 0 it is 1e-5, where a purely relative test
  // would demand equality.
  return std::fabs(got - want) <= 1e-5 * std::fmax(1.0, std::fabs(want));
}

// Leaves out table problems that have no function code, so solve finds a record for each one
// returned. The pointers lead into the table itself.
std::vector<const hs_problem *> problems(int expect) {
  std::vector<const hs_problem *> v;
  for (int i = 0; i < hs_problem_count; ++i)
    if (hs_problems[i].expect == expect && hs_funcs_find(hs_problems[i].name)) v.push_back(&hs_problems[i]);
  return v;
}

class TslpNlsolverHs : public testing::TestWithParam<const hs_problem *> {};

}  // namespace

TEST_P(TslpNlsolverHs, ReachesThePublishedOptimumBothWays) {
  const hs_problem *pb = GetParam();
  double want = std::strcmp(pb->name, "HS044") == 0 ? -13.0 : pb->fstar;
  for (int goal : {KTR_OBJGOAL_MINIMIZE, KTR_OBJGOAL_MAXIMIZE}) {
    SCOPED_TRACE(goal ? "max -f" : "min f");
    outcome o = solve(pb, goal);
    EXPECT_TRUE(o.rc == KTR_RC_OPTIMAL || o.rc == KTR_RC_NEAR_OPT) << o.rc;
    // In the second round o.obj is the value of -f, so it is negated before the comparison.
    EXPECT_TRUE(near_optimum(goal ? -o.obj : o.obj, want)) << o.obj << " against " << want;
  }
}

INSTANTIATE_TEST_SUITE_P(TslpNlsolver, TslpNlsolverHs, testing::ValuesIn(problems(HS_OPTIMAL)),
                         [](const testing::TestParamInfo<const hs_problem *> &i) {
                           return std::string(i.param->name);
                         });

/* Ipopt reads an options file from the working folder unless told not
 * to: a file there ("max_iter 1") must not change the solves. */
TEST(TslpNlsolverHsSet, AnIpoptOptionsFileInTheWorkingFolderChangesNothing) {
  char buf[4096], tmpl[] = "/tmp/tknitro_ipoptopt_XXXXXX";
  std::string was = getcwd(buf, sizeof buf) ? buf : "/";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl, file = dir + "/ipopt.opt";
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // solve.
  std::ofstream(file) << "max_iter 1\n";
  ASSERT_EQ(chdir(dir.c_str()), 0);
  const hs_problem *hs071 = nullptr;
  for (const hs_problem *pb : problems(HS_OPTIMAL))
    if (std::strcmp(pb->name, "HS071") == 0) hs071 = pb;
  outcome o = hs071 ? solve(hs071, KTR_OBJGOAL_MINIMIZE) : outcome{};
  // The working folder belongs to the whole process, so it is restored, and the temporary one
  // removed, before the ASSERT below can leave the test.
  EXPECT_EQ(chdir(was.c_str()), 0);
  unlink(file.c_str());
  rmdir(dir.c_str());
  ASSERT_NE(hs071, nullptr);
  // If the file's limit of one iteration took hold, the solve would be cut short and not end as
  // optimal.
  EXPECT_EQ(o.rc, KTR_RC_OPTIMAL);
  EXPECT_TRUE(near_optimum(o.obj, hs071->fstar)) << o.obj;
}

TEST(TslpNlsolverHsSet, InfeasibleAndUnboundedEndings) {
  for (const hs_problem *pb : problems(HS_INFEASIBLE)) {
    int rc = solve(pb, KTR_OBJGOAL_MINIMIZE).rc;
    // Accepts the infeasible class and the limit codes for a point that is not feasible: -201 and
    // -410 pass, -400 does not.
    EXPECT_TRUE((rc <= -200 && rc >= -299) || (rc <= -410 && rc >= -416)) << pb->name << " " << rc;
  }
  for (const hs_problem *pb : problems(HS_UNBOUNDED))
    EXPECT_EQ(solve(pb, KTR_OBJGOAL_MINIMIZE).rc, KTR_RC_UNBOUNDED) << pb->name;
}
