/* The analytic derivative set-up: which coefficient formulas get stored
 * derivative formulas, which are routed to numerical or embedded numeric
 * partials, the statistics, and the formula marks before a linearization. */
#include "inst_test_util.h"
#include "../../../coef/coef.h"

#include <cmath>

namespace {
// Bits of a formula's flag word, repeated here for the tests; they have to match those the set-up
// uses.
const unsigned NODIFF = 0x10000000u, EMBNUM = 0x40000000u, DERIVS = 0x80000000u,
               SPECIAL = 0x20000u;
}

class InstancesSetup : public InstTest {
 protected:
  void SetUp() override {
    InstTest::SetUp();
    // An ASSERT inside make returns from make alone, so this wrapper is needed to stop SetUp as
    // well.
    ASSERT_NO_FATAL_FAILURE(make(4, 3));
    // The tests expect stored derivative formulas under mode 2; the one for automatic mode
    // overrides it with 3.
    slp_ia(p, SLP_A_JACOBIAN_MODE) = 2;
  }
  // Takes positions from 0, as coef does, while the coefficient records count from 1. Returns 0
  // when there is no such coefficient.
  int formula_of(int row, int col) {
    for (int i = 1; i <= slp_ncoefs(p); ++i)
      if (slp_coefs(p)[i].row == row + 1 && slp_coefs(p)[i].col == col + 1)
        return slp_coefs(p)[i].formula;
    return 0;
  }
  // Unsigned, so that tests on the top bit DERIVS do not involve a sign.
  unsigned flags(int f) { return (unsigned)slp_formula_store_of(p).formulas[(size_t)f].flags; }
  /* the derivative formula of f with respect to column c (1-based), 0 when none */
  int derivative(int f, int c) {
    // The pad field of a column's entry receives the number of its derivative formula. The entries
    // follow the start, hence k from 1.
    const slp_formvalue *fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
    int s = slp_formula_fvstart(p, f);
    for (int k = 1; k <= slp_formula_ncols(p, f); ++k)
      if (fv[s + k].column == c) return fv[s + k].pad;
    return 0;
  }
  // The column lists must exist before the set-up, which stores its results in them. Messages are
  // cleared so that logged() sees this run alone.
  int setup() {
    column_lists();
    msgs.clear();
    return slp_analytic_setup(p);
  }
  int ia(int code) { return slp_ia(p, code); }
};

TEST_F(InstancesSetup, DerivativeFormulasAgreeWithTheirClosedForms) {
  ASSERT_EQ(coef(0, 0, "x1 ^ 2 * x2 + SIN ( x3 ) / x2"), 0);
  ASSERT_EQ(coef(1, 1, "EXP ( x1 * x3 ) - LN ( x2 )"), 0);
  ASSERT_EQ(setup(), 0);
  int f = formula_of(0, 0), g = formula_of(1, 1);
  EXPECT_TRUE(flags(f) & DERIVS);
  EXPECT_TRUE(flags(g) & DERIVS);
  const double x1 = 0.7, x2 = 1.3, x3 = -0.4;
  // The point is set after the set-up, because the stored derivatives are formulas and not values.
  // At this point the first row expects 2 * 0.7 * 1.3 = 1.82.
  set_x(1, x1), set_x(2, x2), set_x(3, x3);
  struct { int f, c; double want; } rows[] = {
      {f, 1, 2 * x1 * x2},
      {f, 2, x1 * x1 - std::sin(x3) / (x2 * x2)},
      {f, 3, std::cos(x3) / x2},
      {g, 1, x3 * std::exp(x1 * x3)},
      {g, 2, -1 / x2},
      {g, 3, x1 * std::exp(x1 * x3)},
  };
  for (auto &r : rows) {
    int d = derivative(r.f, r.c);
    ASSERT_GT(d, 0);
    EXPECT_NEAR(eval(d), r.want, 1e-12) << r.f << " " << r.c;
  }
  // Two base formulas with three variables each give six formula variables and six Jacobian
  // formulas.
  EXPECT_EQ(ia(SLP_A_AD_NFORMULAS), 2);
  EXPECT_EQ(ia(SLP_A_AD_NFORMULAVARS), 6);
  EXPECT_EQ(ia(SLP_A_AD_NJACOBIANFORMULAS), 6);
  EXPECT_TRUE(logged("           2 base AD formula, "));
  EXPECT_TRUE(logged("           6 in the Jacobian, "));
}

TEST_F(InstancesSetup, AFormulaSharedByCoefficientsIsDifferentiatedOnce) {
  // The same text at three positions is stored as one formula, so two Jacobian formulas are
  // expected, one for x1 and one for x2, rather than six.
  for (int r = 0; r < 3; ++r) ASSERT_EQ(coef(r, r, "x1 * x2"), 0);
  int f = formula_of(0, 0);
  ASSERT_EQ(formula_of(1, 1), f);
  ASSERT_EQ(formula_of(2, 2), f);
  ASSERT_EQ(setup(), 0);
  EXPECT_EQ(ia(SLP_A_AD_NFORMULAS), 1);
  EXPECT_EQ(ia(SLP_A_AD_NJACOBIANFORMULAS), 2);
  EXPECT_TRUE(flags(f) & DERIVS);
}

TEST_F(InstancesSetup, StoredDerivativesAreFoldedAndShared) {
  /* the unfolded derivatives with respect to x1 differ in shape
   * (x1 * 3 against 3 * x1 + a vanishing product); folded, both are 3 and
   * are one formula */
  ASSERT_EQ(coef(0, 0, "x1 * 3 + x2"), 0);
  ASSERT_EQ(coef(1, 1, "3 * x1 + x2 * x2"), 0);
  ASSERT_EQ(setup(), 0);
  int f = formula_of(0, 0), g = formula_of(1, 1);
  ASSERT_NE(f, g);
  int d = derivative(f, 1);
  // Equal formula numbers show that the two derivatives are shared, not merely equal in value.
  EXPECT_EQ(derivative(g, 1), d);
  const std::vector<slpf::slp_token> &t = slp_formula_store_of(p).tokens;
  int start = slp_formula_start(p, d);
  EXPECT_EQ(t[(size_t)start].type, slpf::TSLP_TOKEN_CONSTANT);
  EXPECT_EQ(t[(size_t)start].v.d, 3.0);
  // An end token straight after the constant shows that nothing is left of the vanishing product.
  EXPECT_EQ(t[(size_t)start + 1].type, slpf::TSLP_TOKEN_END);
  /* the statistics count what was stored */
  int stored = 0;
  // Adds up the lengths of the formulas from the first derivative formula to the end of the store.
  // The Jacobian size must be at least that sum.
  for (int k = ia(SLP_A_AD_FIRSTFORMULA); k <= slp_formula_store_of(p).count(); ++k)
    stored += slp_formula_length(p, slp_formula_start(p, k));
  EXPECT_LE(stored, ia(SLP_A_AD_JACOBIANSIZE));
}

TEST_F(InstancesSetup, NonDifferentiableFormulasAreCountedAndLeftAlone) {
  ASSERT_EQ(coef(0, 0, "MIN ( x1 , x2 )"), 0);
  ASSERT_EQ(setup(), 0);
  int f = formula_of(0, 0);
  EXPECT_TRUE(flags(f) & NODIFF);
  EXPECT_FALSE(flags(f) & DERIVS);
  EXPECT_EQ(derivative(f, 1), 0);
  EXPECT_TRUE(logged("           1 non-differentiable formula"));
  // With one formula the message must use the singular. The second set-up counts the first formula
  // again, so the total becomes 2 and the plural appears.
  EXPECT_FALSE(logged("formulas"));
  ASSERT_EQ(coef(1, 1, "MAX ( x1 , x3 )"), 0);
  ASSERT_EQ(setup(), 0);
  EXPECT_TRUE(logged("           2 non-differentiable formulas"));
}

TEST_F(InstancesSetup, UserFunctionCallsRouteByTheirInstances) {
  int quad = function("c_quad", 3, 0x200);   /* needs instances */
  int none = function("c_sumsq", 3 | (3 << 3));
  ASSERT_EQ(coef(0, 0, "C_QUAD ( x1 , x2 ) * x3"), 0);
  ASSERT_EQ(coef(1, 1, "C_SUMSQ ( x1 , x2 ) + x3"), 0);
  (void)quad, (void)none;
  // The instances must be found before the set-up, since its routing depends on them. Of the two
  // calls here, only the one to C_QUAD gets an instance.
  ASSERT_EQ(slp_construct_find_instances(p), 0);
  ASSERT_EQ(slp_inst_count(p), 1);
  int f = formula_of(0, 0), g = formula_of(1, 1);
  ASSERT_EQ(setup(), 0);
  /* an instance without flag 1: embedded numeric partials */
  EXPECT_TRUE(flags(f) & EMBNUM);
  EXPECT_TRUE(flags(f) & DERIVS);
  EXPECT_FALSE(flags(f) & NODIFF);
  /* a call without an instance cannot be differentiated symbolically */
  EXPECT_EQ(flags(g) & (NODIFF | SPECIAL), NODIFF | SPECIAL);
  EXPECT_TRUE(logged("           1 formula with embedded numeric partials"));
  /* with derivatives asked of the user function, the formula is not
   * differentiable here either */
  slp_ia(p, SLP_A_USEDERIVATIVES) = 2;
  // Called directly because the column lists are already there. The same formula must lose its
  // embedded mark and gain NODIFF, so the marks of the earlier run may not linger.
  ASSERT_EQ(slp_analytic_setup(p), 0);
  EXPECT_TRUE(flags(f) & NODIFF);
  EXPECT_FALSE(flags(f) & EMBNUM);
}

TEST_F(InstancesSetup, LongSumsAreDifferentiatedTermByTerm) {
  /* five "+" (six terms) at the root make a sum node; four stay a chain */
  ASSERT_EQ(coef(0, 0, "x1 + x2 ^ 2 + x3 + x1 * x2 + 4 + SIN ( x1 )"), 0);
  ASSERT_EQ(coef(1, 1, "x1 + x2 ^ 2 + x3 + x1 * x2 + 4"), 0);
  ASSERT_EQ(coef(2, 2, "x1 * x2 + x2 ^ 2 + x3 + x1 * x2 + 4 + SIN ( x1 ) + x1 ^ 3"), 0);
  ASSERT_EQ(setup(), 0);
  const double x1 = 0.3, x2 = -1.1, x3 = 2;
  set_x(1, x1), set_x(2, x2), set_x(3, x3);
  int a = formula_of(0, 0), b = formula_of(1, 1), c = formula_of(2, 2);
  // The terms holding x1 are x1, x1 * x2 and SIN ( x1 ), which give 1, x2 and cos(x1).
  EXPECT_NEAR(eval(derivative(a, 1)), 1 + x2 + std::cos(x1), 1e-12);
  EXPECT_NEAR(eval(derivative(a, 2)), 2 * x2 + x1, 1e-12);
  EXPECT_NEAR(eval(derivative(a, 3)), 1, 1e-12);
  EXPECT_NEAR(eval(derivative(b, 1)), 1 + x2, 1e-12);
  // This sum holds x1 * x2 twice, so its derivatives collect 2 * x2 here and 2 * x1 in the next
  // check; x1 ^ 3 adds 3 * x1 * x1. A term lost or counted once would show.
  EXPECT_NEAR(eval(derivative(c, 1)), 2 * x2 + std::cos(x1) + 3 * x1 * x1, 1e-12);
  EXPECT_NEAR(eval(derivative(c, 2)), 2 * x1 + 2 * x2, 1e-12);
}

TEST_F(InstancesSetup, NothingToDoPrintsNothing) {
  int before = slp_formula_store_of(p).count();
  ASSERT_EQ(setup(), 0);
  EXPECT_TRUE(msgs.empty());
  for (int code : {SLP_A_AD_NFORMULAVARS, SLP_A_AD_NFORMULAS, SLP_A_AD_BASESIZE,
                   SLP_A_AD_NJACOBIANFORMULAS, SLP_A_AD_JACOBIANSIZE})
    EXPECT_EQ(ia(code), 0);
  // With nothing stored, the first derivative formula is numbered one past the end of the store,
  // so a loop from it to the count runs zero times.
  EXPECT_EQ(ia(SLP_A_AD_FIRSTFORMULA), before + 1);
}

TEST_F(InstancesSetup, AutomaticModeCountsButStoresNoDerivatives) {
  slp_ia(p, SLP_A_JACOBIAN_MODE) = 3;
  ASSERT_EQ(coef(0, 0, "x1 * x2"), 0);
  // Counted after the coefficient is entered, so any growth would come from the set-up itself.
  int before = slp_formula_store_of(p).count();
  ASSERT_EQ(setup(), 0);
  EXPECT_EQ(slp_formula_store_of(p).count(), before);
  EXPECT_FALSE(flags(formula_of(0, 0)) & DERIVS);
  EXPECT_EQ(ia(SLP_A_AD_NFORMULAS), 0);
}

TEST_F(InstancesSetup, TestModePrintsBaseAndDerivatives) {
  TSLPsetintcontrol(p, SLP_C_TESTDERIVATIVES, 2);
  ASSERT_EQ(coef(0, 0, "x1 * x2"), 0);
  // This listing goes to standard output and not to the message callback, so logged() would not
  // find it.
  testing::internal::CaptureStdout();
  ASSERT_EQ(setup(), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("--Base: x1 * x2"), std::string::npos) << out;
  EXPECT_NE(out.find("  --D(x1): x2"), std::string::npos) << out;
  EXPECT_NE(out.find("  --D(x2): x1"), std::string::npos) << out;
}

TEST_F(InstancesSetup, FormulaMarksFollowTheTokens) {
  int lib = function("c_quad", 3);                 /* 0x1000 clear */
  int some = function("c_sumsq", 3 | (3 << 3), 0x1000);
  (void)lib, (void)some;
  ASSERT_EQ(coef(0, 0, "C_QUAD ( x1 , x2 )"), 0);
  ASSERT_EQ(coef(0, 1, "C_SUMSQ ( x1 , x2 )"), 0);
  ASSERT_EQ(coef(0, 2, "MIN ( x1 , x2 )"), 0);
  ASSERT_EQ(coef(0, 3, "SQRT ( x1 )"), 0);
  int a = formula_of(0, 0), b = formula_of(0, 1), c = formula_of(0, 2), d = formula_of(0, 3);
  // Both marks are set beforehand to show that they are worked out afresh: 0x2 must vanish from
  // all four formulas, and NODIFF must stay only where the tokens call for it.
  for (int f : {a, b, c, d}) slp_formula_store_of(p).formulas[(size_t)f].flags |= 0x2 | NODIFF;
  ASSERT_EQ(slp_mark_formula_columns(p), 0);
  // The call without 0x1000 in its function type gets both marks, the one with it SPECIAL alone,
  // MIN gets NODIFF alone, and SQRT neither.
  EXPECT_EQ(flags(a) & (NODIFF | SPECIAL | 0x2), NODIFF | SPECIAL);
  EXPECT_EQ(flags(b) & (NODIFF | SPECIAL | 0x2), SPECIAL);
  EXPECT_EQ(flags(c) & (NODIFF | SPECIAL | 0x2), NODIFF);
  EXPECT_EQ(flags(d) & (NODIFF | SPECIAL | 0x2), 0u);
}

TEST_F(InstancesSetup, ResetMarksClearsByMask) {
  ASSERT_EQ(coef(0, 0, "x1 * x2"), 0);
  int f = formula_of(0, 0);
  // A formula put in by hand, x3 ^ 2 in postfix order, belongs to no coefficient. It is the last
  // one stored, so the count is its number.
  int other = put({itest::col(3), itest::num(2), itest::op(itest::POW)});
  int g = slp_formula_store_of(p).count();
  ASSERT_GT(g, f);
  (void)other;
  for (int k : {f, g}) slp_formula_store_of(p).formulas[(size_t)k].flags |= 0x3 | 0x1000;
  p->dims[SLP_D_CALCCACHE].used = 5;
  // The mask holds the bits to keep. 0xfffffffd drops 0x2, turning 0x1003 into 0x1001 for f, while
  // g is left as it was because all is 0. The calculation cache is emptied as well.
  ASSERT_EQ(slp_analytic_reset_formula_marks(p, 0, 0xfffffffd), 0);
  EXPECT_EQ(flags(f) & 0x1003, 0x1001u);
  EXPECT_EQ(flags(g) & 0x1003, 0x1003u);
  EXPECT_EQ(p->dims[SLP_D_CALCCACHE].used, 0u);
  // With all set to 1 the formula outside the coefficients is reached too, and this mask drops
  // 0x1000, 0x2 and 0x1 together.
  ASSERT_EQ(slp_analytic_reset_formula_marks(p, 1, 0xffffeffc), 0);
  EXPECT_EQ(flags(f) & 0x1003, 0u);
  EXPECT_EQ(flags(g) & 0x1003, 0u);
}

TEST_F(InstancesSetup, CallsWithDerivativeSlotsGetMarkersKeptInTheProblem) {
  /* a function taking deltas and a return array (slots 4 and 5 both 3):
   * its calls are differentiated symbolically through derivative markers */
  int six = function("c_six", 3 | (3 << 3) | (3 << 12) | (3 << 15));
  (void)six;
  ASSERT_EQ(coef(0, 0, "C_SIX ( x1 ) * x2 + x3"), 0);
  ASSERT_EQ(slp_construct_find_instances(p), 0);
  ASSERT_EQ(slp_inst_count(p), 1);
  EXPECT_TRUE(slp_inst_flags(p, 1) & SLP_XF_DELTAS35);
  EXPECT_TRUE(slp_inst_flags(p, 1) & SLP_XF_LASTARG);
  ASSERT_EQ(setup(), 0);
  int f = formula_of(0, 0);
  // DERIVS must be the only one of the three set: the formula is differentiated symbolically, with
  // no numeric partials.
  EXPECT_EQ(flags(f) & (DERIVS | EMBNUM | NODIFF), DERIVS);
  /* the derivative with respect to x1 holds a marker whose record is in
   * the problem's "SymbUFDiff" */
  int d = derivative(f, 1);
  ASSERT_GT(d, 0);
  bool marker = false;
  const std::vector<slpf::slp_token> &t = slp_formula_store_of(p).tokens;
  for (size_t k = (size_t)slp_formula_start(p, d); t[k].type != slpf::TSLP_TOKEN_END; ++k)
    if (t[k].type == slpf::TSLP_TOKEN_UFDERIVATIVE) {
      marker = true;
      int r = t[k].v.w.index;
      // A marker's index is the number of its record, counted from 1. The bounds are asserted
      // before the record is read, so a bad index ends the test instead of reading outside the
      // array.
      ASSERT_GE(r, 1);
      ASSERT_LE((unsigned)r, p->dims[SLP_D_SYMBUF].used);
      const slpa::slp_symb_ufdiff &rec = slp_items<slpa::slp_symb_ufdiff>(p, A_SYMBUF)[r];
      // The record ties the marker to the one instance found and to x1, the variable of this
      // derivative.
      EXPECT_EQ(rec.instance, 1);
      EXPECT_EQ(rec.column, 1);
    }
  EXPECT_TRUE(marker);
}
