/* Tests of formula and coefficient derivatives: the derivative-formula
 * route with its repairs (small values, a chosen sign on a tie), overflow
 * and failure falling back to central differences with the domain-error
 * count and callback, the derivative check table, central differences at
 * zero, at a bound and for an explore-type variable, a formula shared by
 * two coefficients, the simplex scheme, the flag bytes and the objective
 * gradient, and a derivative within rounding of zero taken as zero.
 * Derivative formulas are formulas of the problem's store,
 * evaluated by a test-only stand-in of their evaluator. */
#include "lin_fixture.h"

#include <cmath>

namespace {
int g_derivative_calls = 0;
}

static int counted_derivative(TSLPprob p, int dformula, double shift, double *value) {
  ++g_derivative_calls;
  return lin_eval_formula(p, dformula, shift, value);
}

/* This binary's tests take derivative formulas through the counter above. */
static const bool g_routed = (lin_route.eval_derivative = counted_derivative, true);

namespace {

class LinDerivs : public LinTest {
 protected:
  /* the fixture's coefficient with derivative formulas for x1 and x2 */
  void with_formulas(const char *f, const char *d1, const char *d2, double a, double b) {
    build(f, a, b);
    run()[1].pad = formula(d1);
    run()[2].pad = formula(d2);
    slp_ia(p, LIN_USEDERIVATIVES) = 1;
    g_derivative_calls = 0;
  }
  int derivatives(int zh, int keep, int direction, int iteration, int *domain) {
    frec().flags &= ~(LIN_F_VALUE | LIN_F_DERIVS);
    return slp_coef_formula_derivatives(p, fnum, 1, 1, iteration, zh, keep, direction, 0, 1, domain);
  }
  int central(int zh, int iteration) {
    frec().flags &= ~(LIN_F_VALUE | LIN_F_DERIVS);
    return slp_coef_formula_derivatives(p, fnum, 1, 0, iteration, zh, 0, 0, 0, 1, nullptr);
  }
  void bounds(int j, double lb, double ub) {
    int c = j - 1;
    char l = 'L', u = 'U';
    ASSERT_EQ(TRNSchgbounds(o, 1, &c, &l, &lb), 0);
    ASSERT_EQ(TRNSchgbounds(o, 1, &c, &u, &ub), 0);
  }
  bool printed(const std::string &s) {
    for (auto &m : msgs)
      if (m.text.find(s) != std::string::npos) return true;
    return false;
  }
};

}  // namespace

TEST_F(LinDerivs, DerivativeFormulasGiveExactTerms) {
  with_formulas("c0 2 ^ c1 *", "2 c0 * c1 *", "c0 2 ^", 2, 3);
  ASSERT_EQ(TSLPupdatelinearization(p), 0);
  EXPECT_DOUBLE_EQ(entry(0, 0), 12);
  EXPECT_DOUBLE_EQ(entry(0, 2), 2 * 12);   /* x1 * 2 x1 x2 */
  EXPECT_DOUBLE_EQ(entry(0, 3), 2 * 4);    /* x1 * x1^2 */
  EXPECT_EQ(g_derivative_calls, 2);
}

TEST_F(LinDerivs, FormulaSharedByTwoCoefficientsIsDifferentiatedOnce) {
  with_formulas("c0 2 ^ c1 *", "2 c0 * c1 *", "c0 2 ^", 2, 3);
  ASSERT_EQ(add(1, 0, "c0 2 ^ c1 *"), 0);
  slp_coefs(p)[2].formula = fnum;
  slp_coefs(p)[2].flags |= 0x10;           /* no placeholders of its own here */
  ASSERT_EQ(slp_coef_eval_derivatives(p, 0, lin_phval(p), nullptr), 0);
  slp_coefs(p)[2].flags &= ~0x10;
  slp_coefs(p)[2].phrun = 1;
  ASSERT_EQ(slp_coef_eval_derivatives(p, 0, lin_phval(p), nullptr), 0);
  EXPECT_EQ(g_derivative_calls, 2);        /* the marks of the first pass stand */
  EXPECT_DOUBLE_EQ(ph(2), 2 * 2 * 12);
}

TEST_F(LinDerivs, OverflowOrFailureFallsBackToCentralDifferences) {
  with_formulas("c0 2 ^ c1 *", "1e30", "c0 1e25 *", 2, 3);
  slp_ic(p, LIN_LOG) = 1;
  int domain = 0;
  ASSERT_EQ(derivatives(1, 1, 0, 0, &domain), 0);
  EXPECT_EQ(domain, 2);
  EXPECT_NEAR(run()[1].value, 12, 1e-4);
  EXPECT_NEAR(run()[2].value, 4, 1e-4);
  /* through the coefficient pass: counted on the coefficient, reported */
  frec().flags = 0;
  ASSERT_EQ(slp_coef_eval_derivatives(p, 0, lin_phval(p), nullptr), 0);
  EXPECT_EQ(slp_coefs(p)[1].errors, 1);
  EXPECT_EQ(slp_ia(p, SLP_C_TOTALEVALERRORS), 1);
  EXPECT_TRUE(printed("Warning: domain errors in auto differentiation, using numerical"));
}

TEST_F(LinDerivs, CallbackRefusalStopsThePass) {
  with_formulas("c0 2 ^ c1 *", "1e30", "c0 2 ^", 2, 3);
  auto refuse = [](TSLPprob, void *, int, int) -> int { return 9; };
  ASSERT_EQ(TSLPsetcbcoefevalerror(p, refuse, nullptr), 0);
  EXPECT_EQ(slp_coef_eval_derivatives(p, 0, lin_phval(p), nullptr), -100);
  EXPECT_TRUE(printed("terminated following user return code 9"));
}

TEST_F(LinDerivs, DerivativeCheckPrintsTheDifferencesAndKeepsTheAnalyticValue) {
  with_formulas("c0 2 ^ c1 *", "c1", "c0 2 ^", 2, 3);
  slp_ic(p, LIN_TESTDERIVATIVES) = 1;
  int domain = 0;
  ASSERT_EQ(derivatives(1, 1, 0, 0, &domain), 0);
  EXPECT_EQ(run()[1].value, 3);            /* the (wrong) analytic value stands */
  EXPECT_TRUE(printed(" * Numerical vs. analitical derivative errors for formula in row 'r1'"));
  EXPECT_TRUE(printed("          Variable     Analitical        Numerical    Difference       AcceptanceTol"));
  EXPECT_TRUE(printed("           x1        "));
  EXPECT_FALSE(printed("           x2        "));   /* the right one passes */
}

TEST_F(LinDerivs, CentralDifferencesAroundZeroAndAtABound) {
  build("c0 c1 2 ^ *", 1, 0);
  ASSERT_EQ(central(1, 0), 0);
  /* taken from z (the lower point moved up to z), not around 0 */
  EXPECT_NEAR(run()[2].value, 2e-5 + (1e-5 * 1e-3 + 1e-3), 1e-12);
  ASSERT_EQ(central(0, 0), 0);
  EXPECT_EQ(run()[2].value, 0);
  /* at its upper bound in iteration mode the step is one-sided */
  col(X2).value = 3;
  bounds(X2, -10, 3);
  ASSERT_EQ(central(0, 1), 0);
  EXPECT_NEAR(run()[2].value, 6 - 0.004, 1e-9);
  ASSERT_EQ(central(0, 0), 0);
  EXPECT_NEAR(run()[2].value, 6, 1e-9);
}

TEST_F(LinDerivs, ExploreTypeStepGrowsOnAFlatStretchAndEnds) {
  build("c0 c1 3 ^ *", 1, 0);
  var(2).deltatype = 3;
  var(2).stepvalue = 1;
  ASSERT_EQ(central(0, 0), 0);
  double d = run()[2].value;                 /* h^2 for the first h with h^2 >= z */
  EXPECT_GE(d, 1e-5);
  EXPECT_LT(d, 1.21e-5 * 1.0001);
  slp_dc(p, LIN_DELTA_A) = 0;                /* a zero step jumps to the step value */
  ASSERT_EQ(central(0, 0), 0);
  EXPECT_DOUBLE_EQ(run()[2].value, 1);
}

TEST_F(LinDerivs, ZeroDerivativeGetsASignByRowTypeOnATie) {
  struct Case { char type; double want; } cases[] = {{'L', -1e-5}, {'G', 1e-5}, {'E', -1e-5}};
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(1, k.type));
    with_formulas("c0 c1 *", "c1", "0", 2, 0);
    bounds(X2, -1, 1);
    int r = 0;
    ASSERT_EQ(TRNSchgrowtype(o, 1, &r, &k.type), 0);
    int domain = 0;
    ASSERT_EQ(derivatives(1, 1, 1, 0, &domain), 0);
    EXPECT_DOUBLE_EQ(run()[2].value, k.want);
    EXPECT_EQ(domain, 0);
    TearDown();
    SetUp();
    p = nullptr;
    o = nullptr;
  }
}

/* A small derivative keeps its sign and is raised to +-DELTA_Z; one that
 * is zero within the rounding of the point (the point a few units in the
 * last place from the stationary point of (x1 - c)^2, relative to the
 * point's magnitude) has no sign and is a zero derivative: 0 without a
 * direction, the sign of the bounds with one (derivative formulas only;
 * central differences choose no direction). A derivative that does not
 * change along the variable is taken as it is, however small. Both roads:
 * derivative formulas and central differences, zero handling and the
 * keep switch on. */
TEST_F(LinDerivs, DerivativeWithinRoundingOfZeroIsAZeroDerivative) {
  const double u = std::ldexp(1.0, -52);
  struct Case {
    const char *f, *d1;
    double x1;
    int direction;
    double formulas, central;
  } cases[] = {
      {"c0 1 - 2 ^ c1 *", "c0 1 - 2 * c1 *", 1 + u, 0, 0, 0},                /* 1 ulp */
      {"c0 1 - 2 ^ c1 *", "c0 1 - 2 * c1 *", 1 - 4 * u, 0, 0, 0},            /* 4 ulps below */
      {"c0 1 - 2 ^ c1 *", "c0 1 - 2 * c1 *", 1 + 1e-12, 0, 1e-5, 1e-5},      /* a real slope */
      {"c0 1 - 2 ^ c1 *", "c0 1 - 2 * c1 *", 1 - 1e-12, 0, -1e-5, -1e-5},
      {"c0 1000000 - 2 ^ c1 *", "c0 1000000 - 2 * c1 *", 1e6 + 1e6 * u, 0, 0, 0},  /* relative */
      {"c0 1000000 - 2 ^ c1 *", "c0 1000000 - 2 * c1 *", 1e6 + 1e-6, 0, 1e-5, 1e-5},
      {"c0 1 - 2 ^ c1 *", "c0 1 - 2 * c1 *", 1 + u, 1, 1e-5, 0},             /* farther bound up */
      {"c0 1e-17 * c1 *", "1e-17 c1 *", 1, 0, 1e-5, 1e-5},                    /* constant slope */
  };
  for (const Case &k : cases) {
    for (int route = 0; route < 2; ++route) {
      SCOPED_TRACE(std::string(k.f) + " at " + std::to_string(k.x1) +
                   (route ? ", central differences" : ", derivative formulas"));
      with_formulas(k.f, k.d1, "0", k.x1, 1);
      bounds(X1, -5, 20);
      int domain = 0;
      frec().flags &= ~(LIN_F_VALUE | LIN_F_DERIVS);
      ASSERT_EQ(slp_coef_formula_derivatives(p, fnum, 1, route == 0, 0, 1, 1, k.direction, 0, 1,
                                             &domain),
                0);
      EXPECT_EQ(run()[1].value, route ? k.central : k.formulas);
      EXPECT_EQ(domain, 0);
      TearDown();
      SetUp();
      p = nullptr;
      o = nullptr;
    }
  }
}

TEST_F(LinDerivs, SimplexSchemeIsExactForALinearFormula) {
  build("c0 2 * c1 3 * +", 2, 3);
  slp_ia(p, LIN_USEDERIVATIVES) = 0x08;
  ASSERT_EQ(slp_coef_eval_derivatives(p, 0, lin_phval(p), nullptr), 0);
  EXPECT_NEAR(run()[1].value, 2, 1e-9);
  EXPECT_NEAR(run()[2].value, 3, 1e-9);
  EXPECT_NEAR(ph(2), 2 * 2, 1e-9);
  EXPECT_DOUBLE_EQ(col(X1).value, 2);        /* the columns are back */
  EXPECT_DOUBLE_EQ(col(X2).value, 3);
}

TEST_F(LinDerivs, FlagBytesFollowTheZeroCriterionSettings) {
  build("c0 c1 *", 2, 3);
  ASSERT_EQ(slp_grow_to(p, D_ETYP, 8), 0);
  for (int i = 0; i <= 3; ++i) lin_etyp(p)[i] = 0x45;
  ASSERT_EQ(slp_coef_eval_derivatives(p, 0, lin_phval(p), nullptr), 0);
  EXPECT_EQ(lin_etyp(p)[2], 0x45);            /* criterion off: untouched */
  slp_ic(p, LIN_ZEROCRITERION) = 1;
  slp_ic(p, LIN_ZEROCRITERIONSTART) = 5;
  slp_ia(p, LIN_ITER) = 2;
  frec().flags = 0;
  ASSERT_EQ(slp_coef_eval_derivatives(p, 0, lin_phval(p), nullptr), 0);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(lin_etyp(p)[i], 0x80);
  slp_ia(p, LIN_ITER) = 6;
  for (int i = 0; i <= 3; ++i) lin_etyp(p)[i] = 0x85;
  lin_etyp(p)[0] = 0x85;
  frec().flags = 0;
  ASSERT_EQ(slp_coef_eval_derivatives(p, 0, lin_phval(p), nullptr), 0);
  EXPECT_EQ(lin_etyp(p)[0], 0x05);
  EXPECT_EQ(lin_etyp(p)[2], 0x85);            /* significant again */
}

TEST_F(LinDerivs, SmallTermsAreNotRaisedPastTheZeroLimit) {
  build("c0 c1 *", 1, 1e-9);
  slp_dc(p, LIN_DELTA_ZERO) = 0;
  ASSERT_EQ(slp_coef_eval_derivatives(p, 0, lin_phval(p), nullptr), 0);
  EXPECT_DOUBLE_EQ(ph(2), 1e-5);              /* x1 * x2 = 1e-9, raised to z */
  slp_ic(p, LIN_DELTAZLIMIT) = 5;
  slp_ia(p, LIN_ITER) = 6;
  frec().flags = 0;
  ASSERT_EQ(slp_coef_eval_derivatives(p, 0, lin_phval(p), nullptr), 0);
  EXPECT_EQ(ph(2), 0);                        /* z = 0 after the limit: dropped, not raised */
}

TEST_F(LinDerivs, ValueOnlyCoefficientsAndTheObjectiveGradient) {
  build("c0 c1 *", 2, 3);
  slp_coefs(p)[1].flags |= 0x04;
  ASSERT_EQ(slp_coef_eval_derivatives(p, 0, lin_phval(p), nullptr), 0);
  EXPECT_EQ(ph(1), 6);
  EXPECT_EQ(ph(2), 0);
  EXPECT_EQ(ph(3), 0);
  slp_coefs(p)[1].flags &= ~0x04;
  slp_ia(p, LIN_OBJTRANSFERROW) = R1;
  lin_da(p, LIN_OBJTRANSFEROBJCOEFF) = 1;
  lin_da(p, LIN_OBJTRANSFERMATRIXCOEFF) = -2;     /* s = 0.5 */
  double grad[5] = {0, 0, 0, 0, 0};
  frec().flags = 0;
  ASSERT_EQ(slp_coef_eval_derivatives(p, 0, lin_phval(p), grad), 0);
  EXPECT_NEAR(grad[X1], 0.5 * (6 + 2 * 3), 1e-4);  /* value and x1 * df/dx1 */
  EXPECT_NEAR(grad[X2], 0.5 * 2 * 2, 1e-4);
  EXPECT_EQ(ph(1), 0);
  EXPECT_EQ(ph(2), 0);
}

TEST_F(LinDerivs, DeltasOnlyAugmentationMovesTheValueIntoDeltaAndEqualsColumns) {
  build("c0 c1 *", 2, 3);
  ASSERT_EQ(slp_ensure_equals_column(p), 0);
  slp_sync_dimensions(p);
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  ASSERT_EQ(eq, 5);
  p->dims[D_PLACEHOLDER].used = 4;
  lin_phrow(p)[4] = R1;
  lin_phcol(p)[4] = eq;
  slp_ic(p, SLP_C_AUGMENTATION) = 0x02;
  ASSERT_EQ(slp_coef_eval_derivatives(p, 0, lin_phval(p), nullptr), 0);
  EXPECT_EQ(ph(1), 0);                 /* no entry at the coefficient's own place */
  EXPECT_NEAR(ph(2), 6 + 2 * 3, 1e-6); /* f under x1's delta with x1 * df/dx1 */
  EXPECT_NEAR(ph(3), 2 * 2, 1e-6);
  EXPECT_DOUBLE_EQ(ph(4), 6 * 2);      /* f * x1 in the equals column */
}
