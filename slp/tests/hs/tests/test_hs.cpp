/* The Hock-Schittkowski problems of hs_table.c: the interior-point oracle
 * and the SLP solve through the C host, each against the published
 * optimum and against each other; the infeasible and unbounded problems
 * with their statuses. */
#include "test_paths.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "hs_funcs.h"
#include "hs_host.h"
#include "hs_ipopt.h"
#include "tslp.h"

namespace {

/* 1e-5 relative; an optimum of 0 is met within 1e-5 absolute. */
bool near_optimum(double got, double published) {
  return std::fabs(got - published) <= 1e-5 * std::max(1.0, std::fabs(published));
}

/* The external nonlinear solver installed: the library finds it beside
 * libtslp.so, and TSLP_KNITRO_PATH names the build's copy as well. */
struct ExternalSolverInstalled {
  ExternalSolverInstalled() { setenv("TSLP_KNITRO_PATH", TKNITRO_DIR, 1); }
  ~ExternalSolverInstalled() { unsetenv("TSLP_KNITRO_PATH"); }
};

/* The host's choice of solver for the solves of one scope. */
struct SolverChoice {
  explicit SolverChoice(int solver) { hs_solver = solver; }
  ~SolverChoice() { hs_solver = -1; }
};

/* Nonconvex problems where the oracle, from the published start, stops
 * at another local minimum: its objective there. */
double oracle_local(const char *name, double published) {
  /* HS044: the vertex (3, 0, 4, 0), objective -13 */
  return std::strcmp(name, "HS044") == 0 ? -13.0 : published;
}

std::string names_of(const testing::TestParamInfo<const hs_problem *> &info) {
  return info.param->name;
}

std::vector<const hs_problem *> with_optimum() {
  std::vector<const hs_problem *> v;
  for (int i = 0; i < hs_problem_count; ++i)
    if (hs_problems[i].expect == HS_OPTIMAL) v.push_back(&hs_problems[i]);
  return v;
}

std::vector<const hs_problem *> every_problem() {
  std::vector<const hs_problem *> v;
  for (int i = 0; i < hs_problem_count; ++i) v.push_back(&hs_problems[i]);
  return v;
}

class HsProblem : public testing::TestWithParam<const hs_problem *> {};
class HsFormulas : public testing::TestWithParam<const hs_problem *> {};
class HsSlpMethod : public testing::TestWithParam<const hs_problem *> {};

/* The problems with optimum but HS001 for the SLP method alone.
 * Rosenbrock's function is beyond a first-order method within the
 * iteration limit: the linearizations step to the corners of the step-bound
 * box, every reversal halves a step bound and only four moves in a row at
 * the bound double it, so the iterates crawl along the curved valley
 * (objective 36 after 400 iterations from the published start, 0.02 after
 * 1800 with a step bound of 1). The library's default choice gives this
 * problem to the external solver (SlpReachesThePublishedOptimum). */
std::vector<const hs_problem *> for_slp_method() {
  std::vector<const hs_problem *> v;
  for (const hs_problem *pb : with_optimum())
    if (std::strcmp(pb->name, "HS001") != 0) v.push_back(pb);
  return v;
}

/* The formula strings (evaluated by the library through the C host) and
 * the C++ code of the oracle give the same objective and row values, at
 * the start and at a second point inside the bounds. */
TEST_P(HsFormulas, FormulasAndOracleCodeAgree) {
  const hs_problem *pb = GetParam();
  const hs_funcs *fn = hs_funcs_find(pb->name);
  ASSERT_NE(fn, nullptr);
  double pts[2][HS_MAXN];
  for (int j = 0; j < pb->n; ++j) {
    pts[0][j] = pb->x0[j];
    double lo = std::max(pb->lb[j], -3.0), up = std::min(pb->ub[j], 3.0);
    pts[1][j] = lo + (up - lo) * (0.3 + 0.05 * j);
  }
  for (auto &x : pts) {
    hs_d2 f, g[HS_MAXM];
    hs_funcs_eval(fn, pb->n, x, &f, g, pb->m);
    auto r = std::make_unique<hs_result>();
    double sf = 0, sg[HS_MAXM] = {};
    ASSERT_EQ(hs_evaluate(pb, x, &sf, sg, r.get()), 0) << r->failed << "\n" << r->log;
    EXPECT_NEAR(sf, f.v, 1e-9 * std::max(1.0, std::fabs(f.v))) << "objective";
    for (int i = 0; i < pb->m; ++i)
      EXPECT_NEAR(sg[i], g[i].v, 1e-9 * std::max(1.0, std::fabs(g[i].v))) << "row " << i;
  }
}

/* The oracle itself reaches the published figures. */
TEST_P(HsProblem, IpoptReachesThePublishedOptimum) {
  const hs_problem *pb = GetParam();
  hs_ipopt_result r;
  ASSERT_TRUE(hs_ipopt_solve(pb, &r));
  EXPECT_TRUE(r.status == HS_IP_SUCCEEDED || r.status == HS_IP_ACCEPTABLE)
      << r.status;
  double want = oracle_local(pb->name, pb->fstar);
  EXPECT_TRUE(near_optimum(r.obj, want)) << r.obj << " against " << want;
}

/* A solve that ended well: converged (1), or the presolve moved the
 * quadratic objective transfer row into the optimizer's objective and the
 * optimizer alone solved the convex QP left (2), in the solve or, with
 * the external solver chosen, in the presolve's convexity ramp-up. */
bool optimizer_took_the_qp(const hs_result &r) {
  std::string log = r.log;
  bool by_optimizer = log.find("using Tarnel-Optimizer") != std::string::npos ||
                      log.find("Problem solved in presolve phase") != std::string::npos;
  return r.solver == 2 && by_optimizer &&
         log.find("Converted objective transfer row to quadratic objective") != std::string::npos;
}
bool ended_well(const hs_result &r) {
  return r.nlpstatus == 1 || (r.nlpstatus == 2 && optimizer_took_the_qp(r));
}

/* A solve through the C host: converged, at the published optimum, at a
 * feasible point and at the oracle's objective. */
void expect_published_optimum(const hs_problem *pb, const hs_result &r, double fstar) {
  EXPECT_TRUE(ended_well(r)) << "NLP status " << r.nlpstatus << ", status word " << std::hex
                             << r.status << "\n" << r.log;
  const hs_funcs *fn = hs_funcs_find(pb->name);
  ASSERT_NE(fn, nullptr);
  hs_d2 f, g[HS_MAXM];
  hs_funcs_eval(fn, pb->n, r.x, &f, g, pb->m);
  EXPECT_TRUE(near_optimum(f.v, fstar)) << f.v << " against " << fstar << "\n" << r.log;
  EXPECT_TRUE(near_optimum(r.objval, fstar)) << r.objval;
  /* the transfer column is the SLP method's own, and the optimizer's
   * when the presolve moved its row into the objective: the external
   * solver gets the objective with the transfer row folded in and leaves
   * it alone */
  if (r.solver != 1) {
    EXPECT_TRUE(near_optimum(r.transfer, fstar)) << r.transfer;
  }
  for (int i = 0; i < pb->m; ++i) {
    double tol = 1e-6 * std::max(1.0, std::fabs(pb->rows[i].rhs));
    if (pb->rows[i].type != 'G') {
      EXPECT_LE(g[i].v, pb->rows[i].rhs + tol) << "row " << i;
    }
    if (pb->rows[i].type != 'L') {
      EXPECT_GE(g[i].v, pb->rows[i].rhs - tol) << "row " << i;
    }
  }
  hs_ipopt_result ip;
  ASSERT_TRUE(hs_ipopt_solve(pb, &ip));
  if (oracle_local(pb->name, pb->fstar) == pb->fstar) {
    EXPECT_TRUE(near_optimum(f.v, ip.obj)) << f.v << " against the oracle's " << ip.obj;
  }
}

/* The library's own choice of solver, as a host leaves it, with the
 * external nonlinear solver installed: these problems carry no data of
 * the SLP method, so the classification hands them to the external
 * solver, and each reaches its published optimum. */
TEST_P(HsProblem, SlpReachesThePublishedOptimum) {
  const hs_problem *pb = GetParam();
  ExternalSolverInstalled installed;
  auto r = std::make_unique<hs_result>();
  int rc = hs_solve(pb, nullptr, r.get());
  ASSERT_EQ(rc, 0) << (r->failed ? r->failed : "TSLPminim") << "\n" << r->log;
  EXPECT_TRUE(r->solver == 1 || optimizer_took_the_qp(*r)) << r->solver << "\n" << r->log;
  /* the external solver is a local interior-point method like the oracle */
  expect_published_optimum(pb, *r, oracle_local(pb->name, pb->fstar));
}

/* The SLP method's solves keep the objective transfer row: the default
 * presolve's reformulation would hand the convex QPs to the optimizer
 * alone. HS006 runs with the default presolve's bound tightening, which
 * derives the sound bound x2 >= 0 from x2 = x1^2: each linearization
 * x2 = 2 a x1 - a^2 then lets x1 go only to a / 2, and the valley step
 * carries the point past the halving towards (1, 1). */
const hs_problem *slp_method_problem = nullptr;

/* The unconstrained curved valleys: the step acceptance a user sets for
 * them (tests/hs/README.md). */
bool in_curved_valley(const char *name) {
  for (const char *v : {"ROSENBROCK", "POWELLSING", "WOOD"})
    if (std::strcmp(name, v) == 0) return true;
  return false;
}
/* The line search from the first iteration (a pattern of four steps, then
 * the refinement) and never switched off; the merit function with weight 1
 * on the objective, so any decrease is accepted (without it a trial must
 * gain 2 %); a step no trial improves stays short (the trust-region full
 * step off) and the active step bounds contract by 0.7; a bound expands
 * after two moves at it in one direction. */
void curved_valley_controls(TSLPprob p) {
  TSLPsetintcontrol(p, 12383 /* TSLP_LSSTART */, 1);
  TSLPsetintcontrol(p, 12381 /* TSLP_LSPATTERNLIMIT */, 2);
  TSLPsetintcontrol(p, 12382 /* TSLP_LSITERLIMIT */, 1);
  TSLPsetintcontrol(p, 12389 /* TSLP_LSZEROLIMIT */, 0);
  TSLPsetintcontrol(p, 12387 /* TSLP_FILTER */, 2);
  TSLPsetdblcontrol(p, 12197 /* TSLP_MERITLAMBDA */, 1.0);
  TSLPsetdblcontrol(p, 12122 /* TSLP_SHRINK */, 0.7);
  TSLPsetintcontrol(p, 12317 /* TSLP_SAMECOUNT */, 1);
}

void slp_method_controls(void *p) {
  TSLPsetintcontrol((TSLPprob)p, 12392 /* TSLP_REFORMULATE */, 0);
  if (in_curved_valley(slp_method_problem->name)) curved_valley_controls((TSLPprob)p);
}

/* The SLP method itself (TSLP_SOLVER 0) on the same problems, the curved
 * valleys with the step acceptance set for them. */
TEST_P(HsSlpMethod, ReachesThePublishedOptimum) {
  const hs_problem *pb = GetParam();
  SolverChoice slp(0);
  auto r = std::make_unique<hs_result>();
  slp_method_problem = pb;
  hs_before_solve = slp_method_controls;
  int rc = hs_solve(pb, nullptr, r.get());
  hs_before_solve = nullptr;
  ASSERT_EQ(rc, 0) << (r->failed ? r->failed : "TSLPminim") << "\n" << r->log;
  EXPECT_EQ(r->solver, 0);
  expect_published_optimum(pb, *r, pb->fstar);
  /* the first-order check at the end of the solve finds multipliers that
   * make the point stationary, to the accuracy of the solve (the index is
   * in the units of the objective) */
  EXPECT_GE(r->kktchecks, 1);
  EXPECT_LE(std::fabs(r->kkt), 1e-3 * std::max(1.0, std::fabs(pb->fstar))) << r->kkt;
}

/* Every problem with an optimum, HS001 included, under both choices of
 * solver: the end point is the published optimum within 1e-6 relative
 * (the oracle's code evaluates the objective there), or the NLP status
 * says the solve did not converge (neither 1 nor 2). A point away from
 * the optimum is never reported as a solution. */
class HsHonestStatus : public testing::TestWithParam<std::tuple<const hs_problem *, int>> {};

TEST_P(HsHonestStatus, AtTheOptimumOrTheStatusSaysNot) {
  const hs_problem *pb = std::get<0>(GetParam());
  int solver = std::get<1>(GetParam());
  ExternalSolverInstalled installed;
  SolverChoice choice(solver);
  auto r = std::make_unique<hs_result>();
  ASSERT_EQ(hs_solve(pb, nullptr, r.get()), 0) << (r->failed ? r->failed : "TSLPminim") << "\n"
                                               << r->log;
  hs_d2 f, g[HS_MAXM];
  hs_funcs_eval(hs_funcs_find(pb->name), pb->n, r->x, &f, g, pb->m);
  /* HS044 is nonconvex: its local minimum -13 (oracle_local) is an optimum too */
  double local = oracle_local(pb->name, pb->fstar);
  bool at_optimum = std::fabs(f.v - pb->fstar) <= 1e-6 * std::max(1.0, std::fabs(pb->fstar)) ||
                    std::fabs(f.v - local) <= 1e-6 * std::max(1.0, std::fabs(local));
  bool claims = r->nlpstatus == 1 || r->nlpstatus == 2;
  EXPECT_TRUE(at_optimum || !claims) << "objective " << f.v << " against " << pb->fstar
                                     << ", NLP status " << r->nlpstatus << ", KKT index " << r->kkt
                                     << " after " << r->kktchecks << " checks\n" << r->log;
  if (!claims) {
    EXPECT_EQ(std::strstr(r->log, "Problem solved using"), nullptr) << r->log;
  }
}

std::string honest_names(const testing::TestParamInfo<std::tuple<const hs_problem *, int>> &info) {
  return std::string(std::get<0>(info.param)->name) +
         (std::get<1>(info.param) == 0 ? "_SlpMethod" : "_DefaultChoice");
}

INSTANTIATE_TEST_SUITE_P(Hs, HsHonestStatus,
                         testing::Combine(testing::ValuesIn(with_optimum()), testing::Values(0, -1)),
                         honest_names);

INSTANTIATE_TEST_SUITE_P(Hs, HsProblem, testing::ValuesIn(with_optimum()), names_of);
INSTANTIATE_TEST_SUITE_P(Hs, HsFormulas, testing::ValuesIn(every_problem()), names_of);
INSTANTIATE_TEST_SUITE_P(Hs, HsSlpMethod, testing::ValuesIn(for_slp_method()), names_of);

}  // namespace

/* The set holds the named problems and twenty with published optima. */
TEST(HsSet, HoldsTheRequiredProblems) {
  for (const char *n : {"HS001", "HS010", "HS021", "HS035", "HS043", "HS044", "HS065", "HS071",
                        "HS076", "HS100", "INFEAS", "UNBND"})
    EXPECT_NE(hs_find(n), nullptr) << n;
  EXPECT_GE(with_optimum().size(), 20u);
}

/* No point satisfies the rows: the oracle says infeasible, the SLP solve
 * ends locally infeasible (NLP status 3). */
TEST(HsSet, InfeasibleProblemGetsItsStatus) {
  const hs_problem *pb = hs_find("INFEAS");
  hs_ipopt_result ip;
  ASSERT_TRUE(hs_ipopt_solve(pb, &ip));
  EXPECT_EQ(ip.status, HS_IP_INFEASIBLE);
  SolverChoice slp(0);
  auto r = std::make_unique<hs_result>();
  hs_solve(pb, nullptr, r.get());
  EXPECT_EQ(r->failed, nullptr) << r->failed;
  EXPECT_EQ(r->nlpstatus, 3) << "status word " << std::hex << r->status << "\n" << r->log;
}

/* The objective falls without limit: the oracle diverges, the SLP solve
 * ends unbounded (NLP status 5). */
TEST(HsSet, UnboundedProblemGetsItsStatus) {
  const hs_problem *pb = hs_find("UNBND");
  hs_ipopt_result ip;
  ASSERT_TRUE(hs_ipopt_solve(pb, &ip));
  EXPECT_EQ(ip.status, HS_IP_DIVERGING);
  SolverChoice slp(0);
  auto r = std::make_unique<hs_result>();
  hs_solve(pb, nullptr, r.get());
  EXPECT_EQ(r->failed, nullptr) << r->failed;
  EXPECT_EQ(r->nlpstatus, 5) << "status word " << std::hex << r->status << "\n" << r->log;
}

/* Every query the loop makes each iteration (the tracing's name length
 * among them) is known to the optimizer: on a healthy problem the count
 * of failures in TSLP_ERRORTRAP (where reported messages also count)
 * does not grow with the number of iterations. */
static int hs_iteration_limit;
static void hs_set_iteration_limit(void *slpprob) {
  TSLPsetintcontrol((TSLPprob)slpprob, 12315 /* TSLP_ITERLIMIT */, hs_iteration_limit);
}

TEST(HsSet, NoOptimizerFailureIsCountedPerIteration) {
  SolverChoice slp(0);
  int trap[2], iters[2], limits[2] = {3, 9};
  for (int k = 0; k < 2; ++k) {
    hs_iteration_limit = limits[k];
    hs_before_solve = hs_set_iteration_limit;
    auto r = std::make_unique<hs_result>();
    int rc = hs_solve(hs_find("HS071"), nullptr, r.get());
    hs_before_solve = nullptr;
    ASSERT_EQ(rc, 0) << r->log;
    trap[k] = r->errortrap;
    iters[k] = r->iterations;
  }
  EXPECT_EQ(iters[0], 3);
  EXPECT_EQ(iters[1], 9);
  EXPECT_EQ(trap[0], trap[1]);
}

/* A solve that ends with an error vouches for no solution: whatever the
 * iterations had reached, the NLP status is not "converged" or
 * "solution found" (these two problems used to end with an optimizer
 * error after their step bounds were forced). */
TEST(HsSet, AFailedSolveClaimsNoSolution) {
  SolverChoice slp(0);
  for (const char *name : {"HS040", "UNBND"}) {
    SCOPED_TRACE(name);
    auto r = std::make_unique<hs_result>();
    int rc = hs_solve(hs_find(name), nullptr, r.get());
    if (rc == 0) continue;
    EXPECT_NE(r->nlpstatus, 1) << rc;
    EXPECT_NE(r->nlpstatus, 2) << rc;
  }
}

/* The curved valleys by the SLP method from their standard starts and
 * from starts around them, under the defaults and with the step
 * acceptance of curved_valley_controls: every end is the published
 * optimum (the oracle's code evaluates the objective there) with NLP
 * status 1, or the NLP status says the solve has not converged. From the
 * standard starts of HS001 and of Rosenbrock's function the defaults reach
 * the optimum: the valley step carries the point along the floor. So it
 * does for HS006 under the presolve's derived bound x2 >= 0, where each
 * linearization halves x1's distance to 0 and the point crept to the
 * degenerate point (0, 0). */
namespace {
struct valley_start {
  const char *name;
  bool curved_controls;
  double x0[4];
  bool must_reach;
};

const valley_start *valley_run = nullptr;
void valley_start_controls(void *p) {
  if (valley_run->curved_controls) curved_valley_controls((TSLPprob)p);
}
}  // namespace

TEST(HsSet, SlpMethodFollowsTheValleysFromStartsAroundTheStandardOnes) {
  static const valley_start starts[] = {
      {"HS001", false, {-2, 1}, true},           {"HS001", false, {-2.5, 1.5}, false},
      {"HS001", false, {-1.5, 0.5}, false},      {"HS001", false, {-1, 1.5}, false},
      {"HS001", false, {2, -1}, false},          {"HS001", true, {-2, 1}, true},
      {"HS001", true, {-3, 2}, false},           {"ROSENBROCK", false, {-1.2, 1}, true},
      {"ROSENBROCK", false, {-1.5, 1.5}, false}, {"ROSENBROCK", false, {-0.8, 1.2}, false},
      {"ROSENBROCK", true, {-1, 0.5}, false},    {"ROSENBROCK", true, {1.5, 2.5}, false},
      {"ROSENBROCK", true, {-2, -1}, false},     {"POWELLSING", false, {3, -1, 0, 1}, false},
      {"POWELLSING", false, {2, -1, 1, 2}, false}, {"POWELLSING", true, {2.5, -0.5, 0.5, 1.5}, false},
      {"POWELLSING", true, {3.5, -1.5, -0.5, 0.5}, false}, {"WOOD", false, {-3, -1, -3, -1}, false},
      {"WOOD", false, {-2, 0, -2, 0}, false},    {"WOOD", true, {-2.5, -1.5, -3.5, -0.5}, false},
      {"WOOD", true, {-3.5, -0.5, -2.5, -1.5}, false}, {"HS006", false, {-1.2, 1}, true},
      {"HS006", false, {-0.8571, 0.7279}, true}, {"HS006", false, {-1.4561, 0.7707}, true},
      {"HS006", false, {-1.3379, 1.1897}, true}};
  SolverChoice slp(0);
  for (const valley_start &v : starts) {
    const hs_problem *pb0 = hs_find(v.name);
    ASSERT_NE(pb0, nullptr) << v.name;
    hs_problem pb = *pb0;
    for (int j = 0; j < pb.n; ++j) pb.x0[j] = v.x0[j];
    SCOPED_TRACE(std::string(v.name) + (v.curved_controls ? " (curved-valley controls)" : "") +
                 " from " + std::to_string(v.x0[0]) + ", " + std::to_string(v.x0[1]));
    valley_run = &v;
    hs_before_solve = valley_start_controls;
    auto r = std::make_unique<hs_result>();
    int rc = hs_solve(&pb, nullptr, r.get());
    hs_before_solve = nullptr;
    ASSERT_EQ(rc, 0) << r->log;
    hs_d2 f, g[HS_MAXM];
    hs_funcs_eval(hs_funcs_find(pb.name), pb.n, r->x, &f, g, pb.m);
    bool at_optimum = near_optimum(f.v, pb.fstar);
    if (v.must_reach) {
      EXPECT_TRUE(at_optimum) << f.v << "\n" << r->log;
    }
    if (r->nlpstatus == 1 || r->nlpstatus == 2) {
      EXPECT_TRUE(at_optimum) << "claimed at objective " << f.v << "\n" << r->log;
    } else {
      EXPECT_EQ(r->nlpstatus, 6) << r->log;
    }
  }
}

/* The four problems of the curved valleys on the SLP method from their
 * standard starts (HS001, Rosenbrock's, Powell's singular and Wood's
 * functions): an end point away from the published optimum (within 1e-6
 * relative) is never called a solution. The NLP status is 6 (not
 * converged), the status word carries the no-solution bit, and the
 * closing message says the problem was not solved and why, not "Problem
 * solved using". */
TEST(HsSet, SlpMethodInTheValleysSaysThePointIsNoSolution) {
  for (const char *name : {"HS001", "ROSENBROCK", "POWELLSING", "WOOD"}) {
    SCOPED_TRACE(name);
    const hs_problem *pb = hs_find(name);
    ASSERT_NE(pb, nullptr);
    ASSERT_TRUE(hs_slp_method_stalls(pb));
    SolverChoice slp(0);
    auto r = std::make_unique<hs_result>();
    ASSERT_EQ(hs_solve(pb, nullptr, r.get()), 0) << r->log;
    EXPECT_EQ(r->solver, 0);
    hs_d2 f, g[HS_MAXM];
    hs_funcs_eval(hs_funcs_find(pb->name), pb->n, r->x, &f, g, pb->m);
    if (std::fabs(f.v - pb->fstar) <= 1e-6 * std::max(1.0, std::fabs(pb->fstar))) continue;
    EXPECT_EQ(r->nlpstatus, 6) << "objective " << f.v << ", status word " << std::hex << r->status;
    EXPECT_TRUE(r->status & 0x2000000) << std::hex << r->status;
    EXPECT_NE(strstr(r->log, "Problem not solved by Tarnel-NLP SLP"), nullptr) << r->log;
    EXPECT_NE(strstr(r->log, "First order optimality not reached"), nullptr) << r->log;
    EXPECT_EQ(strstr(r->log, "Problem solved using"), nullptr) << r->log;
  }
}

/* The controls a test sets just before the solve: code and value. */
struct hs_control {
  int code;
  int value;
};
static const hs_control *hs_controls;
static void hs_set_controls(void *slpprob) {
  for (const hs_control *c = hs_controls; c && c->code; ++c)
    TSLPsetintcontrol((TSLPprob)slpprob, c->code, c->value);
}

/* A solve of HS001 by the SLP method with the given controls. */
static std::unique_ptr<hs_result> hs001_with(const hs_control *controls) {
  SolverChoice slp(0);
  hs_controls = controls;
  hs_before_solve = hs_set_controls;
  auto r = std::make_unique<hs_result>();
  hs_solve(hs_find("HS001"), nullptr, r.get());
  hs_before_solve = nullptr;
  hs_controls = nullptr;
  return r;
}

/* The lines of the log that begin with the word. */
static std::vector<std::string> log_lines(const char *log, const char *word) {
  std::vector<std::string> out;
  for (const char *at = log; *at;) {
    const char *end = strchr(at, '\n');
    std::string line(at, end ? (size_t)(end - at) : strlen(at));
    if (line.compare(0, strlen(word), word) == 0) out.push_back(line);
    at = end ? end + 1 : at + line.size();
  }
  return out;
}

/* The objective reaches HS001's line search through the transfer row
 * (objf - f(x) = 0, objf alone in the objective): at the start (-2, 1)
 * the base point's net objective is f = 100 (1 - 4)^2 + 3^2 = 909 and no
 * row counts as violated, whatever value the transfer column holds (it
 * starts at the default initial value 100, which the row does not
 * match). */
TEST(HsSet, LineSearchTakesTheObjectiveThroughTheTransferRow) {
  static const hs_control controls[] = {{12316 /* TSLP_LOG */, 1},
                                        {12382 /* TSLP_LSITERLIMIT */, 1},
                                        {12383 /* TSLP_LSSTART */, 1},
                                        {12315 /* TSLP_ITERLIMIT */, 2},
                                        {0, 0}};
  auto r = hs001_with(controls);
  std::vector<std::string> base = log_lines(r->log, "Base ");
  ASSERT_FALSE(base.empty()) << r->log;
  double step = -1, netobj = 0, suminf = -1, relsuminf = -1;
  ASSERT_EQ(sscanf(base[0].c_str(), "Base %lf %lf %lf %lf", &step, &netobj, &suminf, &relsuminf), 4)
      << base[0];
  EXPECT_EQ(step, 0.0);
  EXPECT_NEAR(netobj, 909.0, 1e-6) << base[0];
  EXPECT_EQ(suminf, 0.0) << base[0];
  EXPECT_EQ(relsuminf, 0.0) << base[0];
  EXPECT_NE(strstr(r->log, "Unique objective transfer row objrow through variable objf"), nullptr)
      << r->log;
}

/* HS001's first iterations by the SLP method: its linearizations have no
 * bounded step without step bounds, so the first one is unbounded and the
 * step bounds are forced; every variable then gets the default step bound
 * 16 and each LP steps to a corner of the step-bound box. Until the start
 * iteration (8) an estimate raises a halved bound back to 16 before the
 * reversal halves it again (never below what it was before the
 * estimate). The table is worked out by hand from those rules: for the LP
 * of each iteration the linearization point, the LP's point and the step
 * bound of x1, then of x2, up to the first valley step, which the log
 * shows before the LP of iteration 7 (from there the linearization points
 * are the valley step's). */
TEST(HsSet, SlpMethodStepBoundsOfHs001UpToTheFirstValleyStep) {
  static const double want[][7] = {
      /* iteration, x1 from, x1 to, x1 bound, x2 from, x2 to, x2 bound */
      {2, -2, 14, 16, 1, 17, 16}, {3, 14, -2, 16, 17, 33, 16}, {4, -2, -10, 8, 33, 17, 16},
      {5, -10, 6, 16, 17, 25, 8}, {6, 6, -2, 8, 25, 33, 8}};
  static const hs_control controls[] = {{12316 /* TSLP_LOG */, 2},
                                        {12315 /* TSLP_ITERLIMIT */, 14},
                                        {0, 0}};
  auto r = hs001_with(controls);
  std::vector<std::string> x1 = log_lines(r->log, "x1 "), x2 = log_lines(r->log, "x2 ");
  ASSERT_EQ(x1.size(), 13u) << r->log;
  ASSERT_EQ(x2.size(), 13u) << r->log;
  const char *first_valley = strstr(r->log, "Valley step");
  ASSERT_NE(first_valley, nullptr) << r->log;
  EXPECT_LT(strstr(r->log, " SLP iteration 7,"), first_valley) << r->log;
  EXPECT_GT(strstr(r->log, " SLP iteration 8,"), first_valley) << r->log;
  for (size_t i = 0; i < sizeof want / sizeof want[0]; ++i) {
    SCOPED_TRACE("iteration " + std::to_string((int)want[i][0]));
    double a[4], b[4];
    ASSERT_EQ(sscanf(x1[i].c_str(), "x1 %lf %lf %lf <S> %lf", &a[0], &a[1], &a[2], &a[3]), 4) << x1[i];
    ASSERT_EQ(sscanf(x2[i].c_str(), "x2 %lf %lf %lf <S> %lf", &b[0], &b[1], &b[2], &b[3]), 4) << x2[i];
    EXPECT_EQ(a[0], want[i][1]);
    EXPECT_EQ(a[1], want[i][2]);
    EXPECT_EQ(a[3], want[i][3]);
    EXPECT_EQ(b[0], want[i][4]);
    EXPECT_EQ(b[1], want[i][5]);
    EXPECT_EQ(b[3], want[i][6]);
  }
}
