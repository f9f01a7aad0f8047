/* The analyse phase of construction: SLP variables, formula column lists,
 * bounds, derivative modes, calculation threads, the checks it refuses
 * on, and that it runs once. */
#include "construct_fixture.h"

#include "../../../userfunc/userfunc.h"

namespace {

class ConstructAnalyse : public ConstructTest {
 protected:
  slp_formvalue *fv() { return slp_items<slp_formvalue>(p, A_FORMVALUE); }
  // Flag 1 asks for starting values as well; 0 leaves the column values alone.
  int analyse(int flag = 1) { return slp_construct_analyse(p, flag); }
  slpf::slp_formula &formula(int n) { return slp_formula_store_of(p).formulas[(size_t)n]; }
};

// Traces the layout with two formulas of two columns each: item 0 is reserved, items 1 to 3 hold
// the value item and columns 2 and 3, items 4 to 6 the value item and columns 1 and 5. That makes
// 7 items used.
TEST_F(ConstructAnalyse, ColumnsOfFormulasBecomeVariablesWithTheirListsInFormValue) {
  make_plain(6, "LL");
  ASSERT_EQ(coef(0, 0, "x3 ^ 2 + x2 * x3"), 0);
  ASSERT_EQ(coef(1, 3, "x1 * 2 + x5"), 0);
  ASSERT_EQ(analyse(), 0);
  /* the coefficients' own columns and every formula column are variables */
  for (int c : {0, 1, 2, 3, 4}) EXPECT_NE(slp_var_of(p, c), nullptr) << c;
  // x6 is neither the column of a coefficient nor named in a formula, so it stays an ordinary
  // column.
  EXPECT_EQ(slp_var_of(p, 5), nullptr);
  /* occurrence in a formula is marked, the coefficient's column alone not */
  for (int c : {0, 1, 2, 4}) EXPECT_TRUE(var(c).flags & SLPV_IN_FORMULA) << c;
  EXPECT_FALSE(var(3).flags & SLPV_IN_FORMULA);
  /* runs: value item, then the columns ascending; the first run starts
   * at item 1 and item 0 holds none */
  slpf::slp_formula &a = formula(formula_of(0, 0)), &b = formula(formula_of(1, 3));
  EXPECT_EQ(slp_formula_ncols(a), 2);
  EXPECT_EQ(slp_formula_colstart(a), 1);
  EXPECT_EQ(fv()[0].column, 0);
  EXPECT_EQ(fv()[2].column, 2);
  EXPECT_EQ(fv()[3].column, 3);
  EXPECT_EQ(slp_formula_ncols(b), 2);
  EXPECT_EQ(slp_formula_colstart(b), 4);
  EXPECT_EQ(fv()[5].column, 1);
  EXPECT_EQ(fv()[6].column, 5);
  EXPECT_EQ((int)p->dims[D_FORMVALUE].used, 7);
  EXPECT_TRUE(a.flags & SLPF_ORDINARY);
  EXPECT_TRUE(slp_ia(p, TSLP_STATE) & SLP_STATE_ANALYSED);
}

// Equal texts share one formula, but a list is written for each coefficient. The second run starts
// at 4 and replaces the formula's start, so readers that go through slp_formula_colstart see only
// the later copy. Used is 1 + 3 + 3 = 7.
TEST_F(ConstructAnalyse, SharedFormulaPointsAtTheLastList) {
  make_plain(3, "LL");
  ASSERT_EQ(coef(0, 0, "x2 * x3"), 0);
  ASSERT_EQ(coef(1, 0, "x2 * x3"), 0);
  ASSERT_EQ(formula_of(0, 0), formula_of(1, 0));
  ASSERT_EQ(analyse(), 0);
  slpf::slp_formula &f = formula(formula_of(0, 0));
  EXPECT_EQ(slp_formula_colstart(f), 4);
  EXPECT_EQ(fv()[2].column, 2);   /* the first list stays in place */
  EXPECT_EQ(fv()[5].column, 2);
  EXPECT_EQ(fv()[6].column, 3);
  EXPECT_EQ(p->dims[D_FORMVALUE].used, 7u);
}

TEST_F(ConstructAnalyse, BoundsAreReadAndEqualBoundsMarkFixed) {
  // The triples are lower bound, upper bound, objective. Only x2 has equal bounds, and the fixed
  // mark must appear on both its variable record and its column record.
  make({{1, 4, 0}, {2, 2, 0}, {-3, 1e20, 0}}, "L");
  ASSERT_EQ(coef(0, 0, "x2 * x3"), 0);
  ASSERT_EQ(analyse(), 0);
  EXPECT_EQ(slp_var_lower(var(0)), 1);
  EXPECT_EQ(slp_var_upper(var(0)), 4);
  EXPECT_EQ(slp_var_lower(var(2)), -3);
  EXPECT_EQ(slp_var_upper(var(2)), 1e20);
  for (int c : {0, 1, 2}) EXPECT_TRUE(var(c).flags & SLPV_BOUNDS_READ) << c;
  EXPECT_TRUE(var(1).flags & SLPV_FIXED);
  EXPECT_TRUE(column(1).flags & SLPV_FIXED);
  EXPECT_FALSE(var(0).flags & SLPV_FIXED);
  EXPECT_FALSE(column(2).flags & SLPV_FIXED);
}

TEST_F(ConstructAnalyse, InitialValueFormulaColumnsBecomeVariables) {
  make_plain(4, "L");
  ASSERT_EQ(coef(0, 0, "x2 * x2"), 0);
  // x3 is in no coefficient, so it is made a variable by hand. x4 is then reachable only through
  // the initial-value formula of x3, which makes it a variable but does not count as occurrence in
  // a coefficient formula.
  make_var(2);
  ASSERT_EQ(ivf(2, "c3 2 *"), 0);
  ASSERT_EQ(analyse(), 0);
  EXPECT_NE(slp_var_of(p, 3), nullptr);
  EXPECT_FALSE(var(3).flags & SLPV_IN_FORMULA);
}

// The first five numbers are the inputs, the rest the expected result. As modes, 1 is numerical, 2
// symbolic and 3 automatic differentiation; -1 as input leaves the choice open.
struct ModeCase {
  const char *name;
  int derivatives, jacobian, hessian, longest, selected;
  int use, jmode, hmode;
  bool warned;
};

// Derivatives 0 forces numerical modes whatever else is asked, without a warning. An open Jacobian
// is symbolic up to a formula size of 1000 and switches at 1001. The warning comes when a symbolic
// Hessian is asked for beside a Jacobian that is not symbolic. Values out of range, such as 7 and
// 9, act like -1.
TEST(ConstructModes, DerivativeModeRules) {
  const ModeCase cases[] = {
      {"numerical asked", 0, -1, -1, 5, 0, 0, 1, 1, false},
      {"numerical beats symbolic asked", 0, 2, 2, 5, 0, 0, 1, 1, false},
      {"automatic, SLP, size 1000", 1, -1, -1, 1000, 0, 1, 2, 3, false},
      {"automatic, SLP, size 1001", 1, -1, -1, 1001, 0, 1, 3, 3, false},
      {"automatic, external solver", 1, -1, -1, 5, 1, 1, 3, 3, false},
      {"automatic, no solver chosen", 1, -1, -1, 5, -1, 1, 2, 3, false},
      {"automatic Jacobian, external, Hessian given", 1, -1, 1, 5, 1, 1, 2, 1, false},
      {"automatic AD Jacobian asks symbolic Hessian", 1, 3, 2, 5, 0, 1, 3, 3, true},
      {"numerical Jacobian with symbolic Hessian", 1, 1, 2, 5, 0, 0, 1, 1, true},
      {"symbolic pair", 1, 2, 2, 5, 0, 1, 2, 2, false},
      {"out of range", 1, 7, 9, 5, 0, 1, 2, 3, false},
      {"numerical Jacobian forces Hessian", 1, 1, 3, 5, 0, 0, 1, 1, false},
  };
  for (const ModeCase &c : cases) {
    SCOPED_TRACE(c.name);
    slp_derivative_modes m =
        slp_construct_choose_modes(c.derivatives, c.jacobian, c.hessian, c.longest, c.selected);
    EXPECT_EQ(m.use, c.use);
    EXPECT_EQ(m.jacobian, c.jmode);
    EXPECT_EQ(m.hessian, c.hmode);
    EXPECT_EQ(m.warned, c.warned);
  }
}

// A calculation count of 0 or more wins, a negative one falls back to the general thread count,
// and if that is negative too, to the default. The result is at least 1: {-1, 0, 4} gives 1
// because a thread count of 0 is taken as given and then raised.
TEST(ConstructModes, ThreadCountRules) {
  struct { int calc, threads, dflt, want; } cases[] = {
      {0, 8, 8, 1}, {1, 8, 8, 1}, {2, 8, 8, 2}, {6, -1, 8, 6}, {-1, 3, 8, 3},
      {-1, -1, 4, 4}, {-1, -1, 0, 1}, {-1, 0, 4, 1}, {-5, -1, 2, 2}};
  for (auto &c : cases)
    EXPECT_EQ(slp_construct_choose_threads(c.calc, c.threads, c.dflt), c.want)
        << c.calc << " " << c.threads << " " << c.dflt;
}

TEST_F(ConstructAnalyse, ModesAndThreadsAreSetAndReported) {
  make_plain(2, "L");
  ASSERT_EQ(coef(0, 0, "x2 ^ 3"), 0);
  slp_ic(p, SLPK_CALCTHREADS) = 4;
  slp_ia(p, TSLP_SOLVERSELECTED) = 0;
  ASSERT_EQ(analyse(), 0);
  // With the derivative controls untouched this is the automatic case of the mode table for the
  // SLP method: a symbolic Jacobian and an AD Hessian.
  EXPECT_EQ(slp_ia(p, SLPK_JACOBIAN_MODE), 2);
  EXPECT_EQ(slp_ia(p, SLPK_HESSIAN_MODE), 3);
  EXPECT_EQ(slp_ia(p, SLPK_USEDERIVATIVES), 1);
  EXPECT_EQ(slp_ia(p, SLPK_CALCTHREADSUSED), 4);
  EXPECT_EQ(said("  4  parallel calculation threads"), 1);
  EXPECT_EQ(said("  Jacobian: symbolic differentiation"), 1);
  EXPECT_EQ(said("Hessian:"), 0);   /* only for the external solver */
  EXPECT_EQ(slp_ia(p, SLPK_LONGESTEXPANDEDFORMULA), 0);   /* no "=" coefficient */
}

TEST_F(ConstructAnalyse, NumericalDerivativesClearTheAnalyticMark) {
  make_plain(2, "L");
  ASSERT_EQ(coef(0, 0, "x2 ^ 3"), 0);
  // The mark is set by hand to show that the analysis removes it: with numerical derivatives a
  // formula needs no analytic ones.
  formula(formula_of(0, 0)).flags |= SLPF_NO_ANALYTIC;
  slp_ic(p, SLPK_DERIVATIVES) = 0;
  slp_ic(p, SLPK_CALCTHREADS) = 1;
  ASSERT_EQ(analyse(), 0);
  EXPECT_EQ(said("  Jacobian: numerical derivatives"), 1);
  EXPECT_EQ(slp_ia(p, SLPK_USEDERIVATIVES), 0);
  EXPECT_EQ(slp_ia(p, SLPK_HESSIAN_MODE), 1);
  EXPECT_EQ(slp_ia(p, SLPK_CALCTHREADSUSED), 1);
  // A single thread is recorded in the attribute but not announced.
  EXPECT_EQ(said("parallel calculation threads"), 0);
  EXPECT_FALSE(formula(formula_of(0, 0)).flags & SLPF_NO_ANALYTIC);
}

TEST_F(ConstructAnalyse, ExternalSolverReportsTheHessianAndWarnsOnSymbolic) {
  make_plain(2, "L");
  ASSERT_EQ(coef(0, 0, "x2 ^ 3"), 0);
  slp_ia(p, TSLP_SOLVERSELECTED) = 1;
  slp_ic(p, SLPK_JACOBIAN) = 3;
  // A symbolic Hessian cannot go with the AD Jacobian set above, so the analysis warns and falls
  // back to AD for the Hessian, as the second report line shows.
  slp_ic(p, SLPK_HESSIAN) = 2;
  ASSERT_EQ(analyse(), 0);
  EXPECT_EQ(said("Warning: symbolic mode Hessian derivatives are only available if the "
                 "Jacobian is set to symbolic"), 1);
  EXPECT_EQ(said("  Jacobian: automatic differentiation"), 1);
  EXPECT_EQ(said("  Hessian:  automatic differentiation"), 1);
}

TEST_F(ConstructAnalyse, ProblemWithoutCoefficientsStillChoosesModes) {
  make_plain(2, "L");
  // 7 is a value the starting-value step would overwrite, since it first puts every column at 1.
  column(0).value = 7;
  ASSERT_EQ(slp_construct_analyse(p, 0), 0);
  EXPECT_EQ(slp_ia(p, SLPK_JACOBIAN_MODE), 2);
  EXPECT_EQ(said("  Jacobian:"), 1);
  EXPECT_EQ(column(0).value, 7);   /* no starting values */
  // Even the reserved item 0 is not created when there is no formula to list.
  EXPECT_EQ(p->dims[D_FORMVALUE].used, 0u);
}

TEST_F(ConstructAnalyse, RunsOnceAndAlwaysMarksTheProblem) {
  make_plain(3, "L");
  ASSERT_EQ(coef(0, 0, "x2 * x3"), 0);
  ASSERT_EQ(analyse(), 0);
  size_t before = msgs.size();
  // Both this coefficient and the changed derivative control would alter the result of a second
  // run. Unchanged messages, mode and list size (item 0, one value item, two columns) show that
  // the call returned early.
  ASSERT_EQ(coef(0, 1, "x1 * x1"), 0);   /* not analysed again */
  slp_ic(p, SLPK_DERIVATIVES) = 0;
  EXPECT_EQ(analyse(), 0);
  EXPECT_EQ(msgs.size(), before);
  EXPECT_EQ(slp_ia(p, SLPK_JACOBIAN_MODE), 2);
  EXPECT_EQ(p->dims[D_FORMVALUE].used, 4u);
}

TEST_F(ConstructAnalyse, EqualsCoefficientInAFreeRowIsLeftOut) {
  make_plain(3, "NL");
  ASSERT_EQ(slp_ensure_equals_column(p), 0);
  // The attribute holds a 1-based column while the API calls take 0-based ones, hence the - 1 here
  // and the + 1 in the lookups below.
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN) - 1;
  ASSERT_EQ(coef(0, eq, "x1 * x2"), 0);
  ASSERT_EQ(coef(1, eq, "x3 ^ 2 * x1"), 0);
  ASSERT_EQ(analyse(), 0);
  int k0 = slp_coef_find(p, 1, eq + 1), k1 = slp_coef_find(p, 2, eq + 1);
  EXPECT_TRUE(slp_coefs(p)[k0].flags & SLPCOEF_FREE_EQUALS);
  EXPECT_FALSE(slp_coefs(p)[k1].flags & SLPCOEF_FREE_EQUALS);
  /* only the L row's formula is listed: x2 occurs in no listed formula
   * and does not become a variable */
  EXPECT_EQ(p->dims[D_FORMVALUE].used, 4u);
  EXPECT_EQ(slp_var_of(p, 1), nullptr);
  EXPECT_TRUE(var(2).flags & SLPV_IN_FORMULA);
  // Counted in tokens: x3, 2, ^, x1 and * make 5. The formula in the free row would have 3 and is
  // not considered.
  EXPECT_EQ(slp_ia(p, SLPK_LONGESTEXPANDEDFORMULA), 5);
  EXPECT_EQ(said("Maximum expanded nl-formula size: 5"), 1);
}

TEST_F(ConstructAnalyse, EqualsCoefficientInTheFreeObjectiveRowIsRefused) {
  make_plain(2, "NL");
  ASSERT_EQ(slp_ensure_equals_column(p), 0);
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN) - 1;
  ASSERT_EQ(coef(0, eq, "x1 * x2"), 0);
  // The objective row is given 1-based, so 1 is r1, the row of type N that holds the coefficient.
  slp_ia(p, SLPK_NLOBJROW) = 1;
  EXPECT_EQ(analyse(), SLP_ERR_CHECK);
  EXPECT_EQ(said("TSLP ERROR: nonlinear coefficient in neutral objecive row 'r1'. \nPlease "
                 "use an objective transfer row instead."),
            1);
  /* a failed analysis is not marked done: asked again, it refuses again
   * instead of answering 0 for a problem it never analysed */
  EXPECT_FALSE(slp_ia(p, TSLP_STATE) & SLP_STATE_ANALYSED);
  EXPECT_EQ(analyse(), SLP_ERR_CHECK);
  // The messages of both attempts are kept, so the second refusal raises the count to 2.
  EXPECT_EQ(said("TSLP ERROR: nonlinear coefficient in neutral objecive row 'r1'."), 2);
}

TEST_F(ConstructAnalyse, ComplementaryColumnsNeedZeroLowerBoundsForTheExternalSolver) {
  make({{1, 9, 0}, {2, 9, 0}, {0, 9, 0}, {0, 9, 0}}, "L");
  ASSERT_EQ(coef(0, 2, "x3 * x4"), 0);
  int a = 0, b = 1;
  ASSERT_EQ(TSLPaddcomplementaryvars(p, 1, &a, &b), 0);
  // Both columns have nonzero lower bounds, yet the analysis succeeds because only the external
  // solver brings in the check.
  slp_ia(p, TSLP_SOLVERSELECTED) = 0;   /* the SLP method does not check */
  EXPECT_EQ(analyse(), 0);
  // The first problem is now marked analysed and would answer 0 without checking, so the second
  // half needs a new one. make does not release the old handles, and the messages are cleared so
  // that the counts cover the second run alone.
  TSLPdestroyprob(p);
  TRNSdestroyprob(o);
  msgs.clear();
  make({{1, 9, 0}, {2, 9, 0}, {0, 9, 0}, {0, 9, 0}}, "L");
  ASSERT_EQ(coef(0, 2, "x3 * x4"), 0);
  ASSERT_EQ(TSLPaddcomplementaryvars(p, 1, &a, &b), 0);
  slp_ia(p, TSLP_SOLVERSELECTED) = 1;
  EXPECT_EQ(analyse(), SLP_ERR_CHECK);
  EXPECT_EQ(said("Complementary variable x1 has a lower bound of 1.000000"), 1);
  // x2 breaks the rule as well, with a lower bound of 2, but the check stops at the first
  // offending column.
  EXPECT_EQ(said("Complementary variable x2"), 0);
  EXPECT_EQ(said("ERROR: Complementary variables must have a zero lower bound"), 1);
}

TEST_F(ConstructAnalyse, FunctionCallCountersAreCleared) {
  make_plain(2, "L");
  ASSERT_EQ(coef(0, 0, "x2 ^ 3"), 0);
  // Makes sure that function record 1 exists before the lines below write to it.
  ASSERT_GT(p->dims[D_IF].used, 0u);
  // Nonzero calls, time and stalling count are planted so that the zeros afterwards can only come
  // from the analysis.
  slp_if(p, 1)[UF_CALLS] = 12;
  slp_uf_settime(slp_if(p, 1), 3.5);
  slp_ia(p, SLPK_BARSTALLING) = 4;
  ASSERT_EQ(analyse(), 0);
  EXPECT_EQ(slp_if(p, 1)[UF_CALLS], 0);
  EXPECT_EQ(slp_uf_time(slp_if(p, 1)), 0.0);
  EXPECT_EQ(slp_ia(p, SLPK_BARSTALLING), 0);
}

}  // namespace
