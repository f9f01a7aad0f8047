/* The nonlinear presolve end to end: every optimal problem of the HS test
 * set and the presolve's own problems (support/presolve_extra.h) solved
 * without presolve and with the passes, their fixings, bound tightening
 * and the eliminations on, then postsolved. The presolved solve must reach
 * the same optimum, the postsolved columns must give that objective and
 * satisfy the original rows, and no bound the presolve derived (in the
 * optimizer problem or as a presolve bound of an SLP variable) may exclude
 * a feasible point: points sampled in the box and found feasible, and the
 * optimum of the solve without presolve. */
#include "../presolve.h"
#include "hs_host.h"
#include "presolve_fixture.h"
#include "../../coef/coef.h"
#include "support/presolve_extra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

const int PRESOLVE = 12344, PRESOLVEOPS = 12393, POSTSOLVE = 12398;
const int OPS_ALL = 0x1 | 0x2 | 0x4 | 0x8 | 0x800;

/* One problem's run through the presolve hook. */
struct presolve_probe {
  const hs_problem *pb = nullptr;
  int presolve = 1, ops = OPS_ALL, postsolve = 1;
  bool sample = false;
  int rc = -1;
  std::vector<std::vector<double>> feasible;   /* columns x1..xn and the transfer column */
  std::vector<double> lo, up;                  /* derived bounds of the same columns */
};
presolve_probe *probe = nullptr;

double row_value(TSLPprob p, const hs_problem *pb, int i, int eq, const double *x) {
  double v = 0;
  if (pb->rows[i].nl) TSLPevaluatecoef(p, i, eq, &v);
  for (int j = 0; j < pb->n; ++j) v += pb->rows[i].lin[j] * x[j];
  return v;
}

bool row_holds(char type, double g, double rhs) {
  double tol = 1e-9 * std::max(1.0, std::fabs(rhs));
  if (type == 'L') return g <= rhs + tol;
  if (type == 'G') return g >= rhs - tol;
  return std::fabs(g - rhs) <= tol;
}

void set_values(TSLPprob p, const hs_problem *pb, const double *x) {
  for (int j = 0; j < pb->n; ++j)
    if (slp_var_of(p, j)) TSLPchgvar(p, j, 0, 0, 0, 0, 0, 0, &x[j], 0, 0, 0, 0);
}

/* Points of the box (clipped to [-10, 10]) that satisfy every row, with the
 * transfer column at the objective they give. */
void sample_feasible(TSLPprob p, presolve_probe &pr) {
  const hs_problem *pb = pr.pb;
  int eq = -1;
  TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq);
  std::mt19937 gen(12345);
  std::vector<double> x((size_t)pb->n + 1);
  for (int s = 0; s < 400; ++s) {
    for (int j = 0; j < pb->n; ++j) {
      double a = std::max(pb->lb[j], -10.0), b = std::min(pb->ub[j], 10.0);
      if (a > b) a = b = pb->lb[j];
      x[(size_t)j] = std::uniform_real_distribution<double>(a, b)(gen);
    }
    set_values(p, pb, x.data());
    bool ok = true;
    for (int i = 0; i < pb->m && ok; ++i)
      ok = row_holds(pb->rows[i].type, row_value(p, pb, i, eq, x.data()), pb->rows[i].rhs);
    if (!ok) continue;
    double v = 0;
    TSLPevaluatecoef(p, pb->m, eq, &v);
    x[(size_t)pb->n] = -v;
    for (int j = 0; j < pb->n; ++j) x[(size_t)pb->n] += pb->objlin[j] * x[(size_t)j];
    pr.feasible.push_back(x);
  }
  set_values(p, pb, pb->x0);
}

/* The bounds of the optimizer problem narrowed by the presolve bounds. */
void derived_bounds(TSLPprob p, presolve_probe &pr) {
  TRNSprob o = (TRNSprob)p->trns;
  int n = pr.pb->n + 1;
  pr.lo.assign((size_t)n, -1e20);
  pr.up.assign((size_t)n, 1e20);
  for (int j = 0; j < n; ++j) {
    TRNSgetlb(o, &pr.lo[(size_t)j], j, j);
    TRNSgetub(o, &pr.up[(size_t)j], j, j);
    const slp_var *v = slp_var_of(p, j);
    if (!v || !(v->flags & 0x4000000)) continue;
    pr.lo[(size_t)j] = std::max(pr.lo[(size_t)j], v->work1);
    pr.up[(size_t)j] = std::min(pr.up[(size_t)j], v->work2);
  }
}

void presolve_hook(void *vp) {
  TSLPprob p = (TSLPprob)vp;
  presolve_probe &pr = *probe;
  TSLPsetintcontrol(p, PRESOLVE, pr.presolve);
  TSLPsetintcontrol(p, PRESOLVEOPS, pr.ops);
  TSLPsetintcontrol(p, POSTSOLVE, pr.postsolve);
  if (const char *log = getenv("PRESOLVE_TEST_LOG")) TSLPsetintcontrol(p, TSLP_LOG, atoi(log));
  if (!pr.presolve) return;
  if (pr.sample) sample_feasible(p, pr);
  pr.rc = TSLPpresolve(p);
  if (slp_ncols(p) >= pr.pb->n + 1) derived_bounds(p, pr);
}

std::unique_ptr<hs_result> solve(presolve_probe &pr) {
  auto r = std::make_unique<hs_result>();
  probe = &pr;
  hs_before_solve = presolve_hook;
  hs_solve(pr.pb, nullptr, r.get());
  hs_before_solve = nullptr;
  probe = nullptr;
  return r;
}

bool close(double a, double b, double rel) {
  return std::fabs(a - b) <= rel * std::max(1.0, std::fabs(b));
}

std::vector<const hs_problem *> optimal_problems() {
  std::vector<const hs_problem *> out;
  for (int k = 0; k < hs_problem_count; ++k)
    if (hs_problems[k].expect == HS_OPTIMAL && !hs_slp_method_stalls(&hs_problems[k]))
      out.push_back(&hs_problems[k]);
  for (int k = 0; k < px_problem_count; ++k) out.push_back(&px_problems[k]);
  return out;
}

class PresolveSolve : public ::testing::TestWithParam<const hs_problem *> {};

/* The NLP status of a presolved solve: 1 when the SLP solve converged; 2
 * when the presolve moved the objective transfer row into a quadratic
 * objective and the optimizer alone solved what was left, a convex QP. */
bool presolved_solve_ended_well(const hs_result &r) {
  if (r.nlpstatus == 1) return true;
  std::string log = r.log;
  return r.nlpstatus == 2 &&
         log.find("Converted objective transfer row to quadratic objective") != std::string::npos &&
         log.find("problem using Tarnel-Optimizer") != std::string::npos;
}

/* the point in the derived bounds, within a tolerance of its size */
void expect_inside(const presolve_probe &pr, const std::vector<double> &x, double rel,
                   const char *what) {
  for (size_t j = 0; j < pr.lo.size() && j < x.size(); ++j) {
    double tol = rel * (1 + std::fabs(x[j]));
    EXPECT_GE(x[j], pr.lo[j] - tol) << what << ", column " << j + 1;
    EXPECT_LE(x[j], pr.up[j] + tol) << what << ", column " << j + 1;
  }
}

TEST_P(PresolveSolve, SameOptimumAndSoundBounds) {
  const hs_problem *pb = GetParam();
  presolve_probe plain;
  plain.pb = pb;
  plain.presolve = 0;
  auto rb = solve(plain);
  ASSERT_EQ(rb->rc, 0) << rb->log;
  ASSERT_EQ(rb->nlpstatus, 1) << rb->log;
  presolve_probe pr;
  pr.pb = pb;
  pr.sample = true;
  auto rp = solve(pr);
  ASSERT_EQ(pr.rc, 0) << rp->log;
  ASSERT_EQ(rp->rc, 0) << rp->log;
  EXPECT_TRUE(presolved_solve_ended_well(*rp)) << rp->nlpstatus << "\n" << rp->log;
  EXPECT_TRUE(close(rp->objval, rb->objval, 1e-5)) << rp->objval << " presolved, " << rb->objval
                                                   << " without\n" << rp->log;
  if (pb->fstar != PX_UNKNOWN && std::strcmp(pb->name, "HS044") != 0) {
    EXPECT_TRUE(close(rp->objval, pb->fstar, 1e-5)) << rp->objval << " against " << pb->fstar;
  }
  /* the first-order checks of the presolved SLP solve read back after the
   * postsolve (a QP handed to the optimizer whole makes none) */
  if (rb->kktchecks > 0 && rp->nlpstatus == 1) { EXPECT_GT(rp->kktchecks, 0) << "first-order checks"; }
  EXPECT_NE(std::string(rp->log).find("Problem is nonlinear postsolved"), std::string::npos)
      << rp->log;
  /* the postsolved columns are the original problem's solution */
  auto re = std::make_unique<hs_result>();
  double f = 0, g[HS_MAXM] = {0};
  ASSERT_EQ(hs_evaluate(pb, rp->x, &f, g, re.get()), 0);
  EXPECT_TRUE(close(f, rb->objval, 1e-5)) << f << " at the postsolved point";
  EXPECT_TRUE(close(rp->transfer, f, 1e-5)) << rp->transfer << " in the transfer column";
  for (int i = 0; i < pb->m; ++i) {
    double tol = 1e-6 * std::max(1.0, std::fabs(pb->rows[i].rhs));
    if (pb->rows[i].type != 'G') { EXPECT_LE(g[i], pb->rows[i].rhs + tol) << "row " << i; }
    if (pb->rows[i].type != 'L') { EXPECT_GE(g[i], pb->rows[i].rhs - tol) << "row " << i; }
  }
  /* soundness of the derived bounds */
  ASSERT_FALSE(pr.lo.empty());
  for (const auto &x : pr.feasible) expect_inside(pr, x, 1e-9, "sampled feasible point");
  std::vector<double> opt(rb->x, rb->x + pb->n);
  opt.push_back(rb->transfer);
  expect_inside(pr, opt, 1e-5, "optimum without presolve");
}

std::string problem_name(const ::testing::TestParamInfo<const hs_problem *> &info) {
  std::string s = info.param->name;
  for (char &c : s)
    if (!std::isalnum((unsigned char)c)) c = '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(All, PresolveSolve, ::testing::ValuesIn(optimal_problems()), problem_name);

/* The controls' edge cases on one problem whose rows give the passes work. */
const hs_problem *bounded_sum() { return &px_problems[13]; }   /* x1 + x2 + x3 <= 4 */

TEST(PresolveDriver, DefaultOperationsNeverRunThePasses) {
  presolve_probe pr;
  pr.pb = bounded_sum();
  pr.ops = 56;
  auto r = solve(pr);
  EXPECT_EQ(pr.rc, 0);
  EXPECT_EQ(std::string(r->log).find("Tarnel-SLP Presolve:"), std::string::npos) << r->log;
  EXPECT_TRUE(presolved_solve_ended_well(*r)) << r->nlpstatus << "\n" << r->log;
  EXPECT_TRUE(close(r->objval, 25.0 / 3.0, 1e-5)) << r->log;
}

TEST(PresolveDriver, PassesTightenAndReport) {
  presolve_probe pr;
  pr.pb = bounded_sum();
  pr.ops = 1;
  auto r = solve(pr);
  EXPECT_EQ(pr.rc, 0);
  std::string log = r->log;
  EXPECT_NE(log.find("Tarnel-SLP Presolve:"), std::string::npos) << log;
  EXPECT_NE(log.find("presolve passes"), std::string::npos) << log;
  /* the upper bounds drop to 4 as presolve bounds, not in the optimizer */
  for (int j = 0; j < 3; ++j) EXPECT_EQ(pr.up[(size_t)j], 4.0) << j;
  EXPECT_TRUE(close(r->objval, 25.0 / 3.0, 1e-5)) << log;
}

TEST(PresolveDriver, IrreversiblePresolveIsNotPostsolved) {
  presolve_probe pr;
  pr.pb = bounded_sum();
  pr.presolve = 2;
  pr.ops = 1;
  auto r = solve(pr);
  std::string log = r->log;
  EXPECT_NE(log.find("Problem is nonlinear presolved (irreversible)"), std::string::npos) << log;
  EXPECT_EQ(log.find("Problem is nonlinear postsolved"), std::string::npos) << log;
  EXPECT_TRUE(close(r->objval, 25.0 / 3.0, 1e-5)) << log;
}

}  // namespace

/* Coefficients written over twice leave formulas that no coefficient uses:
 * the compression drops them and moves the others to the front, each with
 * its end token, so every coefficient keeps its value and a formula two
 * coefficients share stays shared. */
TEST_F(PresolveTest, CompressionKeepsEveryUsedFormulaWhole) {
  load(2, 3, "LLL", {10, 10, 10}, std::vector<double>(6, 0.0), {-5, -5}, {5, 5});
  const int where[3][2] = {{0, 0}, {1, 0}, {2, 1}};
  const char *rounds[3][3] = {{"x1 + 1", "x2 + 2", "x1 + x2"},
                              {"2 * x1", "3 * x2", "x1 - x2"},
                              {"x1 * x2 + 3", "x2 ^ 2 - x1", "x1 * x2 + 3"}};
  for (auto &round : rounds)
    for (int k = 0; k < 3; ++k) formula(round[k], where[k][0], where[k][1]);
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  c[1].value = 1.5;
  c[2].value = -2;
  double before[3], after[3];
  for (int k = 0; k < 3; ++k) TSLPevaluatecoef(p, where[k][0], where[k][1], &before[k]);
  int shared = slp_coef_find(p, 1, 1), other = slp_coef_find(p, 3, 2);
  ASSERT_EQ(slp_coefs(p)[shared].formula, slp_coefs(p)[other].formula);
  slp_ic(p, 12344) = 0;   /* TSLP_PRESOLVE: the compression alone */
  ASSERT_EQ(TSLPpresolve(p), 0);
  EXPECT_EQ(said("Compressing formula space"), 1) << log();
  EXPECT_EQ(slp_formula_store_of(p).count(), 2) << log();
  EXPECT_EQ(slp_coefs(p)[shared].formula, slp_coefs(p)[other].formula);
  for (int k = 0; k < 3; ++k) {
    TSLPevaluatecoef(p, where[k][0], where[k][1], &after[k]);
    EXPECT_EQ(after[k], before[k]) << rounds[2][k];
  }
}

/* The passes start with row mark 0x2000 clear; other row marks stay. */
TEST_F(PresolveTest, PassesClearTheRowMark) {
  load(2, 1, "L", {4}, {1, 1}, {0, 0}, {10, 10});
  slp_cbstack_drop(p, &stack);   /* the passes register their own work stack */
  registered = false;
  slp_items<slp_row>(p, A_ROWS)[1].status |= 0x2000 | 0x800;
  slp_ic(p, 12393) = 1;   /* TSLP_PRESOLVEOPS: the passes */
  ASSERT_EQ(slp_presolve_passes(p), 0);
  int status = slp_items<slp_row>(p, A_ROWS)[1].status;
  EXPECT_EQ(status & 0x2000, 0);
  EXPECT_EQ(status & 0x800, 0x800);
}

/* Initial-value formulas may change on a presolved problem until the
 * presolve has substituted an eliminated column. */
TEST_F(PresolveTest, InitialValueFormulasFollowTheEliminations) {
  load(2, 1, "L", {4}, {1, 1}, {0, 0}, {10, 10});
  slp_ia(p, TSLP_STATE) |= 0x20000000;   /* presolved */
  int col = 0, starts[1] = {0}, types[] = {1, 0};
  double values[] = {2.5, 0};
  EXPECT_EQ(TSLPaddivfs(p, 1, &col, starts, 1, types, values), 0);
  EXPECT_EQ(TSLPloadivfs(p, 1, &col, starts, 1, types, values), 0);
  ASSERT_EQ(slp_grow_to(p, D_EMBED, 2), 0);
  slp_items<slp_embedform>(p, A_EMBED)[1] = slp_embedform{2, 1};
  p->dims[D_EMBED].used = 1;
  EXPECT_EQ(TSLPaddivfs(p, 1, &col, starts, 1, types, values), -3);
  EXPECT_EQ(TSLPloadivfs(p, 1, &col, starts, 1, types, values), -3);
}

namespace {

/* Files of the host's layout: columns x1, x2, the transfer column objf
 * (cost 1, free) and "=" fixed at 1; the transfer row objrow last. */
const char *const kMovedQp =
    "NAME          qp\n"
    "ROWS\n N  obj\n L  c1\n E  objrow\n"
    "COLUMNS\n"
    "    x1  c1  1\n    x2  c1  1\n    objf  obj  1  objrow  1\n"
    "    =  objrow  = 0 - ( ( x1 - 2 ) ^ 2 + ( x2 - 1 ) ^ 2 )\n"
    "RHS\n    RHS00001  c1  2\n"
    "BOUNDS\n UP BOUND001  x1  10\n UP BOUND001  x2  10\n"
    " FR BOUND001  objf\n FX BOUND001  =  1\n"
    "SLPDATA\n IV IVSET1    x1  0\n IV IVSET1    x2  0\n"
    "ENDATA\n";
/* min x1^2 + x2^2 over five nonlinear rows: (1, 1), 2 */
const char *const kKeptTransfer =
    "NAME          kept\n"
    "ROWS\n N  obj\n G  c1\n G  c2\n G  c3\n G  c4\n G  c5\n E  objrow\n"
    "COLUMNS\n"
    "    x1  c1  1  c5  -1\n    x2  c1  1  c4  -1\n    objf  obj  1  objrow  1\n"
    "    =  c2  = x1 ^ 2 + x2 ^ 2\n    =  c3  = 9 * x1 ^ 2 + x2 ^ 2\n"
    "    =  c4  = x1 ^ 2\n    =  c5  = x2 ^ 2\n"
    "    =  objrow  = 0 - ( x1 ^ 2 + x2 ^ 2 )\n"
    "RHS\n    RHS00001  c1  1  c2  1\n    RHS00001  c3  9\n"
    "BOUNDS\n LO BOUND001  x1  -50\n UP BOUND001  x1  50\n"
    " LO BOUND001  x2  -50\n UP BOUND001  x2  50\n"
    " FR BOUND001  objf\n FX BOUND001  =  1\n"
    "SLPDATA\n IV IVSET1    x1  3\n IV IVSET1    x2  1\n"
    "ENDATA\n";

void keep_text(TSLPprob, void *data, const char *text, int len, int type) {
  if (type >= 0 && text) *(std::string *)data += std::string(text, (size_t)len) + "\n";
}

class PresolveReread : public ::testing::Test {
 protected:
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  std::string log, file;
  void SetUp() override {
    ASSERT_EQ(TRNSinit(nullptr), 0);
    ASSERT_EQ(TSLPinit(), 0);
    ASSERT_EQ(TRNScreateprob(&o), 0);
    TRNSsetintcontrol(o, 8035, 4);
    ASSERT_EQ(TSLPcreateprob(&p, (TSLPtrnsprob *)&o), 0);
    ASSERT_EQ(TSLPsetcbmessage(p, keep_text, &log), 0);
    const char *dir = getenv("TMPDIR");
    file = std::string(dir && *dir ? dir : "/tmp") + "/tslp_presolve_reread_" +
           std::to_string(getpid()) + ".mps";
  }
  void TearDown() override {
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    TSLPfree();
    TRNSfree();
    remove(file.c_str());
  }
  /* reads the text, solves it presolved (and postsolved); the columns' values */
  std::vector<double> solve(const char *text, int reformulate, int postsolve) {
    log.clear();
    { std::ofstream(file) << text; }
    EXPECT_EQ(TSLPreadprob(p, file.c_str(), ""), 0);
    static const int tols[] = {12124, 12125, 12126, 12127, 12128, 12129,
                               12130, 12131, 12132, 12189, 12190};
    for (int c : tols) TSLPsetdblcontrol(p, c, 1e-7);
    TSLPsetintcontrol(p, POSTSOLVE, postsolve);
    TSLPsetintcontrol(p, 12392 /* TSLP_REFORMULATE */, reformulate);
    EXPECT_EQ(TSLPminim(p, ""), 0) << log;
    int n = 0;
    TRNSgetintattrib(o, 1018, &n);
    std::vector<double> x((size_t)n, NAN);
    EXPECT_EQ(TSLPgetslpsol(p, x.data(), nullptr, nullptr, nullptr), 0);
    return x;
  }
  int rows() {
    int m = 0;
    TRNSgetintattrib(o, 1001, &m);
    return m;
  }
};

/* What a presolve keeps for its postsolve (the saved copy, the transfer
 * row moved into the objective) belongs to the problem it presolved, also
 * when no postsolve followed: a problem read afterwards into the same
 * object is presolved and postsolved on its own, and the postsolve gives
 * back every column of that problem with its value, the transfer column
 * at the objective. */
TEST_F(PresolveReread, EveryColumnComesBackForEachProblemRead) {
  std::vector<double> a = solve(kMovedQp, -1, 0);
  ASSERT_NE(log.find("Converted objective transfer row to quadratic objective"),
            std::string::npos) << log;
  EXPECT_EQ(log.find("Problem is nonlinear postsolved"), std::string::npos) << log;
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(rows(), 2);
  EXPECT_TRUE(close(a[0], 1.5, 1e-5)) << a[0] << "\n" << log;
  EXPECT_TRUE(close(a[1], 0.5, 1e-5)) << a[1];
  EXPECT_TRUE(close(a[2], 0.5, 1e-5)) << a[2] << " in the transfer column";
  EXPECT_EQ(a[3], 1.0);
  /* the second keeps its transfer row: the SLP iterations solve it */
  std::vector<double> b = solve(kKeptTransfer, 0, 1);
  EXPECT_EQ(log.find("Converted objective transfer row"), std::string::npos) << log;
  EXPECT_NE(log.find("Problem is nonlinear postsolved"), std::string::npos) << log;
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(rows(), 6) << "the postsolve gave back another problem";
  EXPECT_TRUE(close(b[0], 1.0, 1e-5)) << b[0] << "\n" << log;
  EXPECT_TRUE(close(b[1], 1.0, 1e-5)) << b[1];
  EXPECT_TRUE(close(b[2], 2.0, 1e-5)) << b[2] << " in the transfer column";
  EXPECT_EQ(b[3], 1.0);
}

/* A copy makes the destination the source's problem, also for a
 * postsolve: whatever the destination's own presolve kept for it is gone,
 * and what the source's presolve kept comes along. The destination
 * first holds the five-row problem, presolved and solved without
 * postsolve; the source holds the two-row QP (transfer row kept). */
class PresolveCopy : public PresolveReread {
 protected:
  TRNSprob so = nullptr;
  TSLPprob s = nullptr;
  void SetUp() override {
    PresolveReread::SetUp();
    ASSERT_EQ(TRNScreateprob(&so), 0);
    TRNSsetintcontrol(so, 8035, 4);
    ASSERT_EQ(TSLPcreateprob(&s, (TSLPtrnsprob *)&so), 0);
    ASSERT_EQ(TSLPsetcbmessage(s, keep_text, &log), 0);   /* copies take it along */
  }
  void TearDown() override {
    TSLPdestroyprob(s);
    TRNSdestroyprob(so);
    PresolveReread::TearDown();
  }
  /* the destination presolved on its own problem, not postsolved */
  void presolved_destination() {
    solve(kKeptTransfer, 0, 0);
    ASSERT_NE(log.find("Problem is nonlinear presolved"), std::string::npos) << log;
    ASSERT_NE(p->presolve_saved_slp, nullptr);
  }
  void read_source(bool presolve) {
    { std::ofstream(file) << kMovedQp; }
    ASSERT_EQ(TSLPreadprob(s, file.c_str(), ""), 0);
    TSLPsetintcontrol(s, 12392 /* TSLP_REFORMULATE */, 0);
    for (int c : {12124, 12125, 12126, 12127, 12128, 12129, 12130, 12131, 12132, 12189, 12190})
      TSLPsetdblcontrol(s, c, 1e-7);   /* the copy's tolerances, as solve() sets them */
    if (presolve) { ASSERT_EQ(TSLPpresolve(s), 0); }
  }
};

/* Without the mode bit a solve of the copy presolves and postsolves the
 * copied problem: the postsolve gives back the QP's two rows and its
 * optimum (1.5, 0.5), objective 0.5, not the destination's earlier
 * problem. */
TEST_F(PresolveCopy, SolvedCopyIsPostsolvedToTheCopiedProblem) {
  presolved_destination();
  read_source(false);
  ASSERT_EQ(TSLPcopyprob(p, s, "copied"), 0);
  EXPECT_EQ(p->presolve_saved_slp, nullptr) << "the destination's saved copy survived the copy";
  log.clear();
  TSLPsetintcontrol(p, POSTSOLVE, 1);
  ASSERT_EQ(TSLPminim(p, ""), 0) << log;
  EXPECT_NE(log.find("Problem is nonlinear postsolved"), std::string::npos) << log;
  EXPECT_EQ(rows(), 2) << "the postsolve gave back another problem\n" << log;
  std::vector<double> x(4, NAN);
  ASSERT_EQ(TSLPgetslpsol(p, x.data(), nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(close(x[0], 1.5, 1e-5)) << x[0] << "\n" << log;
  EXPECT_TRUE(close(x[1], 0.5, 1e-5)) << x[1];
  EXPECT_TRUE(close(x[2], 0.5, 1e-5)) << x[2] << " in the transfer column";
}

/* A presolved source hands its saved copy on: the destination's
 * postsolve gives back the source's problem as it was loaded (its two
 * rows and three columns besides "="), not the destination's. */
TEST_F(PresolveCopy, PostsolveOfACopyGivesBackTheSourcesProblem) {
  presolved_destination();
  read_source(true);
  int srows = 0, scols = 0;
  TRNSgetintattrib((TRNSprob)s->presolve_saved_trns, 1001, &srows);
  TRNSgetintattrib((TRNSprob)s->presolve_saved_trns, 1018, &scols);
  ASSERT_EQ(srows, 2);
  ASSERT_EQ(TSLPcopyprob(p, s, "copied"), 0);
  ASSERT_NE(p->presolve_saved_slp, nullptr);
  EXPECT_NE(p->presolve_saved_slp, s->presolve_saved_slp) << "a copy, not the source's own";
  log.clear();
  ASSERT_EQ(TSLPpostsolve(p), 0);
  EXPECT_NE(log.find("Problem is nonlinear postsolved"), std::string::npos) << log;
  int cols = 0;
  TRNSgetintattrib(o, 1018, &cols);
  EXPECT_EQ(rows(), srows);
  EXPECT_EQ(cols, scols);
  /* the source keeps its own for its own postsolve */
  log.clear();
  ASSERT_NE(s->presolve_saved_slp, nullptr);
  ASSERT_EQ(TSLPpostsolve(s), 0);
  int rs = 0;
  TRNSgetintattrib(so, 1001, &rs);
  EXPECT_EQ(rs, srows);
}

/* With mode bit 4 (the postsolve's and the multistart winner's copies)
 * the destination keeps its own saved copy and receives none: its
 * postsolve gives back its own earlier problem, five rows. */
TEST_F(PresolveCopy, ModeFourKeepsTheDestinationsSavedCopy) {
  presolved_destination();
  TSLPprob own = p->presolve_saved_slp;
  read_source(true);
  ASSERT_EQ(slp_copyprob_ex(p, s, "copied", 4), 0);
  EXPECT_EQ(p->presolve_saved_slp, own);
  EXPECT_EQ(rows(), 2) << "the copy itself took place";
  log.clear();
  ASSERT_EQ(TSLPpostsolve(p), 0);
  EXPECT_NE(log.find("Problem is nonlinear postsolved"), std::string::npos) << log;
  EXPECT_EQ(rows(), 6) << log;
}

}  // namespace
