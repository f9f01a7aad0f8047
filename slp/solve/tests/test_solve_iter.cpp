/* One iteration step: the linearization written at the current point
 * (value and partial derivatives of the formula against the closed form),
 * the pending lists 1-based again after the step, the step-bound update
 * skipped by flag 1, delta-column bounds left alone under algorithm bit 1,
 * the automatic saves numbered across problems, and the objective bound
 * tightening, which narrows the transfer column's bounds by a feasible
 * point and never widens them. */
#include "solve_fixture.h"
#include "../../../coef/coef.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace {

int col_index(TRNSprob o, const char *name) {
  int j = -1;
  TRNSgetindex(o, 2, name, &j);
  return j;
}

double entry(TRNSprob o, int row, int col) {
  int start[2], idx[16], nz = 0;
  double val[16];
  EXPECT_EQ(TRNSgetcols(o, start, idx, val, 16, &nz, col, col), 0);
  for (int k = 0; k < nz; ++k)
    if (idx[k] == row) return val[k];
  return 0;
}

int sb_calls = 0;
int count_step_bounds(TSLPprob) { return ++sb_calls, 0; }

}  // namespace

TEST_F(SolveTest, StepWritesTheLinearizationAtTheCurrentPoint) {
  make_nlp();
  /* points outside [0, 2], where the presolve's bound tightening would
   * take x1 and x2 */
  slp_ic(p, 12344) = 0;   /* TSLP_PRESOLVE */
  ASSERT_EQ(TSLPconstruct(p), 0);
  slp_solve_route.update_step_bounds = count_step_bounds;
  sb_calls = 0;
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  const double points[][2] = {{1, 0.5}, {3, 2}, {0.25, 4}};
  for (const auto &x : points) {
    c[1].value = x[0];
    c[2].value = x[1];
    int n = (int)p->dims[D_PLACEHOLDER].used;
    ASSERT_GT(n, 0);
    std::vector<int> rows(slp_items<int32_t>(p, A_PHROW), slp_items<int32_t>(p, A_PHROW) + n + 1);
    ASSERT_EQ(TSLPiter(p, 1), 0);
    int eq = slp_ia(p, TSLP_EQUALSCOLUMN) - 1;
    double f = -std::pow(x[0] - 2, 2) - std::pow(x[1] - 1, 2);
    EXPECT_NEAR(entry(o, 1, eq), f, 1e-6);
    EXPECT_NEAR(entry(o, 1, col_index(o, "BD_x1")), -2 * (x[0] - 2), 1e-4);
    EXPECT_NEAR(entry(o, 1, col_index(o, "BD_x2")), -2 * (x[1] - 1), 1e-4);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(slp_items<int32_t>(p, A_PHROW)[i], rows[(size_t)i]);
  }
  EXPECT_EQ(sb_calls, 0);
  ASSERT_EQ(TSLPiter(p, 0), 0);
  EXPECT_EQ(sb_calls, 1);
  EXPECT_EQ(slp_ia(p, TSLP_STATE) & 0x800000, 0);
}

TEST_F(SolveTest, AlgorithmBitOneLeavesDeltaBoundsAlone) {
  for (int bit : {0, 1}) {
    SCOPED_TRACE(bit);
    make_nlp();
    ASSERT_EQ(TSLPconstruct(p), 0);
    int d = col_index(o, "BD_x1");
    ASSERT_GE(d, 0);
    ASSERT_EQ(slp_grow_to(p, SV_D_BOUNDS, 2), 0);
    p->dims[SV_D_BOUNDS].used = 1;
    slp_items<int32_t>(p, A_BDCL)[1] = d + 1;
    slp_items<double>(p, A_LBND)[1] = -0.25;
    slp_items<double>(p, A_UBND)[1] = 0.75;
    slp_ic(p, SV_ALGORITHM) = bit;
    double lb0 = 0, ub0 = 0, lb = 0, ub = 0;
    TRNSgetlb(o, &lb0, d, d);
    TRNSgetub(o, &ub0, d, d);
    ASSERT_EQ(TSLPiter(p, 1), 0);
    TRNSgetlb(o, &lb, d, d);
    TRNSgetub(o, &ub, d, d);
    EXPECT_EQ(lb, bit ? lb0 : -0.25);
    EXPECT_EQ(ub, bit ? ub0 : 0.75);
    EXPECT_EQ(slp_items<int32_t>(p, A_BDCL)[1], d + 1);
    TearDown();
    SetUp();
  }
}

TEST_F(SolveTest, AutomaticSavesAreNumberedAcrossProblems) {
  char dir[] = "/tmp/solve_saveXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  make_nlp();
  ASSERT_EQ(TSLPconstruct(p), 0);
  slp_ic(p, SV_AUTOSAVE) = 5;
  slp_ic(p, SV_ANALYZE) = 0x100;
  int first = -1;
  for (int it = 1; it <= 10; ++it) {
    slp_ia(p, SV_ITER) = it;
    ASSERT_EQ(TSLPiter(p, 1), 0);
  }
  for (int id = 1; id < 1000 && first < 0; ++id)
    if (std::ifstream("solve_ID" + std::to_string(id) + "_iter5.svx")) first = id;
  ASSERT_GT(first, 0);
  EXPECT_TRUE((bool)std::ifstream("solve_ID" + std::to_string(first + 1) + "_iter10.svx"));
  EXPECT_FALSE((bool)std::ifstream("solve_ID" + std::to_string(first + 1) + "_iter5.svx"));
  ASSERT_EQ(chdir(old), 0);
  std::system((std::string("rm -rf ") + dir).c_str());
}

namespace {
double node_lo, node_up, merit_value, merit_suminf;
int reductions;
bool yes(TSLPprob) { return true; }
bool yes_node(TSLPprob, int) { return true; }
void bounds(TSLPprob, int, double *lo, double *up) { *lo = node_lo, *up = node_up; }
void set_bounds(TSLPprob, int, double lo, double up) { node_lo = lo, node_up = up; }
int reduce(TSLPprob, int, int, int *inf) { return ++reductions, *inf = 0; }
void clamp(TSLPprob) {}
int merit(TSLPprob, double *s, double *r, double *, double *, double *v) {
  *s = merit_suminf, *r = 0, *v = merit_value;
  return 0;
}
}  // namespace

TEST_F(SolveTest, ObjectiveBoundTighteningOnlyNarrows) {
  struct Case { double sense, value, suminf, lo, up, wantlo, wantup; int reductions; } cases[] = {
      {-1, 5, 0, 0, 10, 5, 10, 1},        /* maximisation: the lower bound rises to 5 */
      {-1, -3, 0, 0, 10, 0, 10, 0},       /* a value below the lower bound changes nothing */
      {1, 5, 0, 0, 10, 0, 5, 1},          /* minimisation: the upper bound falls to 5 */
      {1, 12, 0, 0, 10, 0, 10, 0},        /* a value above the upper bound changes nothing */
      {1, 5, 1e-3, 0, 10, 0, 10, 0},      /* an infeasible point changes nothing */
  };
  slp_solve_trees saved_trees = slp_solve_tree;
  slp_solve_tree = {yes, yes_node, bounds, set_bounds, reduce, clamp, merit};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sense * c.value);
    make_nlp();
    journal_stages();
    slp_dc(p, TSLP_OBJSENSE) = c.sense;
    slp_ic(p, SV_PRESOLVEOPS) = 0x8;
    slp_ia(p, TSLP_OBJTRANSFERROW) = 2;
    slp_ia(p, TSLP_OBJTRANSFERCOL) = 3;
    slp_ia(p, SV_ECFCOUNT) = 0;
    slp_solve_da(p, TSLP_CURRENTERRORCOST) = 0;
    node_lo = c.lo, node_up = c.up, merit_value = c.value, merit_suminf = c.suminf, reductions = 0;
    EXPECT_EQ(slp_objective_bound_tightening(p), 0);
    EXPECT_EQ(node_lo, c.wantlo);
    EXPECT_EQ(node_up, c.wantup);
    EXPECT_EQ(reductions, c.reductions);
    TearDown();
    SetUp();
  }
  slp_solve_tree = saved_trees;
}
