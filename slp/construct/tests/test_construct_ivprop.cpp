/* Initial-value propagation through coefficient formulas and the
 * presolve pass that makes fixed columns constants. The expected values
 * follow the propagation's rules by hand: bounds are carried through the
 * nodes between the occurrence's parent and the node below the highest
 * one under the root. */
#include "construct_fixture.h"

#include "../../../userfunc/userfunc.h"

#include <cmath>

namespace {

class ConstructIvProp : public ConstructTest {
 protected:
  /* x1 (the coefficient's column), x2 (the variable looked at) with the
   * given bounds, x3 and x4 free of interest */
  void problem(double lo, double hi, const char *text) {
    make({{0, 10, 0}, {lo, hi, 0}, {0, 10, 0}, {0, 10, 0}}, "L");
    ASSERT_EQ(coef(0, 0, text), 0);
    for (int c = 0; c < 4; ++c) make_var(c);
  }
  void reset() {
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    p = nullptr;
    o = nullptr;
    msgs.clear();
  }
};

struct IvCase {
  const char *text;
  double lo, hi;
  bool changed;
  double want;
};

TEST_F(ConstructIvProp, HandCases) {
  const double ln50 = std::log(50.0);
  const IvCase cases[] = {
      /* EXP maps [1, 50] to [0, ln 50]; 100 lies outside */
      {"x1 * EXP ( x2 ) + x3", 1, 50, true, std::max(1.0, std::min(ln50, ln50 / 2))},
      /* the path of x2 is too short */
      {"EXP ( x2 ) + x3", 1, 50, false, 0},
      {"EXP ( x2 )", 1, 50, false, 0},
      /* + 3: [lo - 3, hi - 3] = [-3, 7], kept within the bounds */
      {"x1 * ( x2 + 3 ) + x4", 0, 10, true, 2},
      /* * 2: [0, 5] */
      {"x1 * ( 2 * x2 ) + x4", 0, 10, true, 2.5},
      /* ^ 2: [1^(1/2), 16^(1/2)] = [1, 4] */
      {"x1 * ( x2 ^ 2 ) + x4", 1, 16, true, 2.5},
      /* SIN: [max(lo, 0), min(hi, 3.15)] = [0, 3.15] */
      {"x1 * SIN ( x2 ) + x4", -5, 5, true, 1.575},
      /* unary minus: [-10, -1]; the bounds [1, 10] keep it at 1 */
      {"x1 * ( - x2 ) + x4", 1, 10, true, 1},
      /* EXP then + 3: [0, ln 50] then [-3, ln 50 - 3]; 1 at the bound */
      {"x1 * EXP ( x2 + 3 ) + x4", 1, 50, true, 1},
      /* LN is not carried: the occurrence ends without an update */
      {"x1 * LN ( x2 ) + x4", 1, 50, false, 0},
      /* SIN of [5, 10] is empty: nothing changes */
      {"x1 * SIN ( x2 ) + x4", 5, 10, false, 0},
      /* the sibling of + is a column: unsupported */
      {"x1 * ( x2 + x3 ) + x4", 0, 10, false, 0},
      /* equal bounds: fixed, nothing to choose */
      {"x1 * EXP ( x2 ) + x3", 2, 2, false, 0},
  };
  for (const IvCase &c : cases) {
    SCOPED_TRACE(c.text);
    problem(c.lo, c.hi, c.text);
    EXPECT_EQ(slp_analytic_propagate_ivs(p), 0);
    EXPECT_EQ((bool)(var(1).flags & SLPV_IV_GIVEN), c.changed);
    if (c.changed) {
      EXPECT_NEAR(var(1).iv, c.want, 1e-12);
      EXPECT_NEAR(column(1).value, c.want, 1e-12);
      EXPECT_EQ(said("           1 initial values modified"), 1);
    } else {
      EXPECT_EQ(var(1).iv, 0.0);
      EXPECT_EQ(said("initial values modified"), 0);
    }
    EXPECT_TRUE(var(1).flags & SLPV_BOUNDS_READ);
    reset();
  }
}

TEST_F(ConstructIvProp, DefaultInsideTheIntervalChangesNothing) {
  problem(1, 50, "x1 * EXP ( x2 ) + x3");
  slp_dc(p, SLPK_DEFAULTIV) = 2;
  EXPECT_EQ(slp_analytic_propagate_ivs(p), 0);
  EXPECT_FALSE(var(1).flags & SLPV_IV_GIVEN);
  EXPECT_TRUE(msgs.empty());
}

TEST_F(ConstructIvProp, FixedColumnIsMarkedAndKeepsItsValue) {
  problem(2, 2, "x1 * EXP ( x2 ) + x3");
  EXPECT_EQ(slp_analytic_propagate_ivs(p), 0);
  EXPECT_TRUE(var(1).flags & SLPV_FIXED);
  EXPECT_TRUE(column(1).flags & SLPV_FIXED);
  EXPECT_FALSE(var(0).flags & SLPV_FIXED);
}

TEST_F(ConstructIvProp, GivenOrComputedValuesAreLeftAlone) {
  for (int bit : {SLPV_IV_GIVEN, SLPV_IV_COMPUTED}) {
    problem(1, 50, "x1 * EXP ( x2 ) + x3");
    var(1).flags |= bit;
    var(1).iv = 33;
    EXPECT_EQ(slp_analytic_propagate_ivs(p), 0);
    EXPECT_EQ(var(1).iv, 33);
    EXPECT_FALSE(var(1).flags & SLPV_BOUNDS_READ);   /* skipped before the bounds */
    reset();
  }
}

TEST_F(ConstructIvProp, AugmentationBitSwitchesThePropagationOff) {
  problem(1, 50, "x1 * EXP ( x2 ) + x3");
  slp_ic(p, SLPK_AUGMENTATION) |= 0x800;
  EXPECT_EQ(slp_analytic_propagate_ivs(p), 0);
  EXPECT_FALSE(var(1).flags & (SLPV_IV_GIVEN | SLPV_BOUNDS_READ));
  EXPECT_TRUE(msgs.empty());
}

TEST_F(ConstructIvProp, FormulaWithoutAnalyticFunctionIsMarkedAndSkipped) {
  problem(1, 50, "x1 * EXP ( x2 ) + MIN ( x3 , x4 )");
  EXPECT_EQ(slp_analytic_propagate_ivs(p), 0);
  EXPECT_FALSE(var(1).flags & SLPV_IV_GIVEN);
  EXPECT_TRUE(slp_formula_store_of(p).formulas[(size_t)formula_of(0, 0)].flags & SLPF_NO_ANALYTIC);
}

TEST_F(ConstructIvProp, TrailingFactorIsNotPartOfTheTree) {
  /* the factor 2 folded into the formula would otherwise be the root, and
   * the product with x1 the highest node: with the factor split off, the
   * sum is the root and EXP is applied as for the plain formula */
  problem(1, 50, "( x1 * EXP ( x2 ) + x3 ) * 2");
  std::string before = formula_text(0, 0);
  EXPECT_NE(before.find("2"), std::string::npos);
  EXPECT_EQ(slp_analytic_propagate_ivs(p), 0);
  EXPECT_NEAR(var(1).iv, std::log(50.0) / 2, 1e-12);
  EXPECT_EQ(formula_text(0, 0), before);   /* the factor is put back */
}

TEST_F(ConstructIvProp, LaterOccurrencesStartFromTheEarlierInterval) {
  /* the first occurrence of x2 gives [1, ln 50] inside its bounds; the
   * second (under SIN) starts there: [1, min(ln 50, 3.15)], but x2 already
   * has its value from the first occurrence and is not changed again */
  problem(1, 50, "x1 * EXP ( x2 ) + x3 * SIN ( x2 )");
  EXPECT_EQ(slp_analytic_propagate_ivs(p), 0);
  EXPECT_NEAR(var(1).iv, std::log(50.0) / 2, 1e-12);
  EXPECT_EQ(said("           1 initial values modified"), 1);
}

TEST_F(ConstructIvProp, ThousandOccurrencesMakeThePropagationPartial) {
  for (int n : {999, 1000}) {
    SCOPED_TRACE(n);
    std::string text = "x1 * EXP ( x2 )";
    for (int i = 1; i < n; ++i) text += " + x2";
    problem(1, 50, text.c_str());
    EXPECT_EQ(slp_analytic_propagate_ivs(p), 0);
    EXPECT_TRUE(var(1).flags & SLPV_IV_GIVEN);   /* the first occurrence still counts */
    EXPECT_EQ(said("Partial initial value propagations due to complex expressions"), n == 1000);
    reset();
  }
}

TEST_F(ConstructIvProp, PresolvePassMakesFixedColumnsConstants) {
  make({{0, 10, 0}, {3, 3, 0}, {0, 10, 0}}, "LL");
  ASSERT_EQ(coef(0, 0, "x1 * x2 + x3"), 0);
  ASSERT_EQ(coef(1, 0, "x2 ^ 2"), 0);
  int count = -1;
  slp_ic(p, SLPK_PRESOLVELEVEL) = 0;
  EXPECT_EQ(slp_analytic_presolve_formulas(p, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(formula_text(0, 0), "x1 * x2 + x3");
  slp_ic(p, SLPK_PRESOLVELEVEL) = 1;
  EXPECT_EQ(slp_analytic_presolve_formulas(p, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(formula_text(0, 0), "x1 * 3 + x3");
  EXPECT_EQ(formula_text(1, 0), "3 ^ 2");
}

TEST_F(ConstructIvProp, PresolvePassMarksWhatHasNoAnalyticDerivatives) {
  make({{0, 10, 0}, {0, 10, 0}, {0, 10, 0}}, "LLL");
  ASSERT_EQ(coef(0, 0, "MIN ( x1 , x2 )"), 0);
  ASSERT_EQ(coef(1, 0, "x1 * LN ( x2 )"), 0);
  ASSERT_EQ(coef(2, 0, "x1 * x3"), 0);
  int count = 0;
  EXPECT_EQ(slp_analytic_presolve_formulas(p, &count), 0);
  auto flags = [&](int row) {
    return slp_formula_store_of(p).formulas[(size_t)formula_of(row, 0)].flags;
  };
  EXPECT_TRUE(flags(0) & SLPF_NO_ANALYTIC);
  EXPECT_FALSE(flags(0) & SLPF_ORDINARY);   /* an internal call alone is no mark */
  EXPECT_FALSE(flags(1) & SLPF_NO_ANALYTIC);
  EXPECT_FALSE(flags(2) & (SLPF_NO_ANALYTIC | SLPF_ORDINARY));
}

}  // namespace

namespace {

/* A user function "ufn" of one argument; its type-and-flags word as the
 * case sets it. */
class ConstructUserFunc : public ConstructIvProp {
 protected:
  int define() {
    int argtype = 1, type = 1;
    EXPECT_EQ(TSLPchguserfunc(p, 0, "ufn", &argtype, &type, nullptr, nullptr, nullptr), 0);
    int n = 0;
    TSLPgetintattrib(p, TSLP_UFS, &n);
    return n;
  }
};

TEST_F(ConstructUserFunc, PropagationSkipsFormulasWithUserFunctions) {
  problem(1, 50, "x1 * x4");
  ASSERT_GT(define(), 0);
  ASSERT_EQ(coef(0, 0, "x1 * EXP ( x2 ) + ufn ( x3 )"), 0);
  EXPECT_EQ(slp_analytic_propagate_ivs(p), 0);
  EXPECT_FALSE(var(1).flags & SLPV_IV_GIVEN);
}

TEST_F(ConstructUserFunc, PresolvePassMarksUserFunctionsByTheirFlags) {
  struct { unsigned bits; bool no_analytic; } cases[] = {
      {0, true}, {0x1000, false}, {0x1000 | 0x1000000, true}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.bits);
    make({{0, 10, 0}, {0, 10, 0}}, "L");
    int n = define();
    ASSERT_GT(n, 0);
    ASSERT_EQ(coef(0, 0, "x1 * ufn ( x2 )"), 0);
    int32_t &type = slp_uf(p, n)[UF_TYPE];
    type = (int32_t)(((unsigned)type & ~0x1001000u) | c.bits);
    int count = 0;
    EXPECT_EQ(slp_analytic_presolve_formulas(p, &count), 0);
    int flags = slp_formula_store_of(p).formulas[(size_t)formula_of(0, 0)].flags;
    EXPECT_TRUE(flags & SLPF_ORDINARY);
    EXPECT_EQ((bool)(flags & SLPF_NO_ANALYTIC), c.no_analytic);
    reset();
  }
}

}  // namespace
