/* The Hessian structure from derivative formulas: the distinct entries,
 * the maps of the optimizer's quadratic entries, and the term list of the
 * coefficients, whose values summed per entry give the Hessian. */
#include "inst_test_util.h"
#include "../../../coef/coef.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

struct hessian {
  int nnz = 0, nterms = 0, flag = -1;
  int *c1 = nullptr, *c2 = nullptr;
  int *t[7] = {};
  std::vector<int> objmap, qmap;
  ~hessian() {
    free(c1);
    free(c2);
    for (int *x : t) free(x);
  }
  enum { SOURCE, COL1, COL2, ROW, POS, MULT, SLOT };
  std::pair<int, int> entry(int k) const { return {c1[k], c2[k]}; }
};

}  // namespace

class InstancesHessian : public InstTest {
 protected:
  void SetUp() override {
    InstTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(make(4, 2, {"x", "y", "z", "w"}));
    slp_ia(p, SLP_A_JACOBIAN_MODE) = 2;
    slp_ia(p, SLP_A_HESSIAN_MODE) = 2;
  }
  int build(hessian &h, std::vector<int> obj1 = {}, std::vector<int> obj2 = {},
            std::vector<int> qrows = {}, std::vector<int> qstart = {0},
            std::vector<int> q1 = {}, std::vector<int> q2 = {}) {
    column_lists();
    if (int rc = slp_analytic_setup(p)) return rc;
    msgs.clear();
    h.objmap.assign(obj1.size() + 1, -1);
    h.qmap.assign(q1.size() + 1, -1);
    return slp_analytic_build_hessian_formulas(
        p, &h.nnz, &h.c1, &h.c2, (int)obj1.size(), nullptr, obj1.data(), obj2.data(),
        (int)q1.size(), (int)qrows.size(), qrows.data(), qstart.data(), nullptr, q1.data(),
        q2.data(), h.objmap.data(), h.qmap.data(), &h.nterms, &h.t[0], &h.t[1], &h.t[2],
        &h.t[3], &h.t[4], &h.t[5], &h.t[6], &h.flag);
  }
  /* the sum of the terms of each distinct entry at the current point:
   * the term's formula times its multiplier column (none for "=") */
  std::map<std::pair<int, int>, double> values(const hessian &h) {
    std::map<std::pair<int, int>, double> out;
    int eq = slp_ia(p, SLP_A_EQUALSCOLUMN);
    for (int k = 0; k < h.nterms; ++k) {
      double v = eval(h.t[hessian::SOURCE][k]);
      int m = h.t[hessian::MULT][k];
      if (m != eq) v *= slp_items<slp_col>(p, A_COLS)[m].value;
      out[h.entry(h.t[hessian::POS][k])] += v;
    }
    return out;
  }
  int terms_at(const hessian &h, int a, int b) {
    int n = 0;
    for (int k = 0; k < h.nterms; ++k)
      if (h.entry(h.t[hessian::POS][k]) == std::make_pair(a, b)) ++n;
    return n;
  }
};

TEST_F(InstancesHessian, AQuadraticObjectiveAloneGivesMappedEntries) {
  hessian h;
  ASSERT_EQ(build(h, {0, 2, 1, 0}, {0, 1, 2, 2}), 0);
  EXPECT_EQ(h.flag, 0);
  ASSERT_EQ(h.nnz, 3);
  EXPECT_EQ(h.entry(0), std::make_pair(0, 0));
  EXPECT_EQ(h.entry(1), std::make_pair(0, 2));
  EXPECT_EQ(h.entry(2), std::make_pair(1, 2));
  /* (2, 1) and (1, 2) are one entry */
  EXPECT_EQ(h.objmap, (std::vector<int>{0, 2, 2, 1, -1}));
  EXPECT_EQ(h.nterms, 0);
  EXPECT_TRUE(msgs.empty());
}

TEST_F(InstancesHessian, QuadraticConstraintsMapIntoTheSameEntries) {
  hessian h;
  ASSERT_EQ(build(h, {1}, {1}, {0, 1}, {0, 1, 3}, {1, 0, 3}, {1, 3, 3}), 0);
  ASSERT_EQ(h.nnz, 3);
  EXPECT_EQ(h.objmap[0], 1);
  EXPECT_EQ(h.qmap[0], 1);
  EXPECT_EQ(h.entry(h.qmap[1]), std::make_pair(0, 3));
  EXPECT_EQ(h.entry(h.qmap[2]), std::make_pair(3, 3));
}

TEST_F(InstancesHessian, AProductInAnotherColumnGivesMixedAndCrossEntries) {
  /* x * y at column z */
  ASSERT_EQ(coef(0, 2, "x * y"), 0);
  hessian h;
  ASSERT_EQ(build(h), 0);
  std::vector<std::pair<int, int>> got;
  for (int k = 0; k < h.nnz; ++k) got.push_back(h.entry(k));
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 2}}));
  set_x(1, 1.5), set_x(2, -2), set_x(3, 4);
  auto v = values(h);
  EXPECT_DOUBLE_EQ((v[{0, 1}]), 4.0);    /* z * d2(xy)/dxdy */
  EXPECT_DOUBLE_EQ((v[{0, 2}]), -2.0);   /* d(xy)/dx */
  EXPECT_DOUBLE_EQ((v[{1, 2}]), 1.5);
  EXPECT_EQ(slp_ia(p, SLP_A_AD_NHESSIANFORMULAS), 1);   /* d(y)/dy only: w >= v */
  EXPECT_TRUE(logged("           1 in the Hessian, "));
}

TEST_F(InstancesHessian, AColumnThatIsItsOwnVariableGetsTheFirstDerivativeTwice) {
  ASSERT_EQ(coef(0, 0, "x ^ 3 * y"), 0);   /* the term x * x^3 y */
  hessian h;
  ASSERT_EQ(build(h), 0);
  EXPECT_EQ(terms_at(h, 0, 0), 3);         /* 3x^2y twice, and x times 6xy */
  set_x(1, 1.2), set_x(2, 0.5);
  auto v = values(h);
  const double x = 1.2, y = 0.5;
  EXPECT_NEAR((v[{0, 0}]), 12 * x * x * y, 1e-12);
  EXPECT_NEAR((v[{0, 1}]), 4 * x * x * x, 1e-12);
  EXPECT_EQ(v.count({1, 1}), 0u);
}

TEST_F(InstancesHessian, TwoCoefficientsOfOnePairShareTheEntry) {
  ASSERT_EQ(coef(0, 3, "x * y"), 0);
  ASSERT_EQ(coef(1, 3, "x * y + z"), 0);
  hessian h;
  ASSERT_EQ(build(h), 0);
  EXPECT_EQ(terms_at(h, 0, 1), 2);
  int rows = 0;
  for (int k = 0; k < h.nterms; ++k)
    if (h.entry(h.t[hessian::POS][k]) == std::make_pair(0, 1)) rows |= 1 << h.t[hessian::ROW][k];
  EXPECT_EQ(rows, (1 << 1) | (1 << 2));    /* rows 1 and 2, 1-based */
}

TEST_F(InstancesHessian, NothingGivesNoEntriesAndNoMessage) {
  hessian h;
  ASSERT_EQ(build(h), 0);
  EXPECT_EQ(h.nnz, 0);
  EXPECT_EQ(h.nterms, 0);
  EXPECT_EQ(h.c1, nullptr);
  EXPECT_TRUE(msgs.empty());
}

TEST_F(InstancesHessian, NumericalModeListsEveryPairAndTheMixedEntries) {
  slp_ia(p, SLP_A_HESSIAN_MODE) = 1;
  ASSERT_EQ(coef(0, 0, "y * z"), 0);       /* column x is not a variable */
  ASSERT_EQ(coef(1, 1, "y * z"), 0);       /* column y is one */
  hessian h;
  ASSERT_EQ(build(h), 0);
  EXPECT_EQ(terms_at(h, 1, 1), 2 + 2);     /* the pair (y, y) of both, the mixed entry twice */
  EXPECT_EQ(terms_at(h, 1, 2), 2 + 1);     /* (y, z) from both, the mixed (y, z) once */
  EXPECT_EQ(terms_at(h, 2, 2), 2);
  EXPECT_EQ(terms_at(h, 0, 1), 1);
  EXPECT_EQ(terms_at(h, 0, 2), 1);
  for (int k = 0; k < h.nterms; ++k) EXPECT_EQ(h.t[hessian::SLOT][k], 0);
}

TEST_F(InstancesHessian, AutomaticModeNamesTheGradientSlotsOfTheDerivatives) {
  slp_ia(p, SLP_A_HESSIAN_MODE) = 3;
  ASSERT_EQ(coef(0, 3, "x ^ 2 * y"), 0);
  hessian h;
  ASSERT_EQ(build(h), 0);
  const slp_formvalue *fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
  int cross = 0;
  for (int k = 0; k < h.nterms; ++k) {
    int mult = h.t[hessian::MULT][k], slot = h.t[hessian::SLOT][k], d = h.t[hessian::SOURCE][k];
    if (mult != 4) continue;
    /* the slot lies in the derivative formula's own run and names the
     * entry's second column */
    int s = slp_formula_fvstart(p, d);
    EXPECT_GT(slot, s);
    EXPECT_LE(slot, s + slp_formula_ncols(p, d));
    EXPECT_EQ(fv[slot].column, h.t[hessian::COL2][k]);
    ++cross;
  }
  EXPECT_EQ(cross, 2);   /* (x,x) and (x,y) of 2xy; x^2 has no column from y on */
}

TEST_F(InstancesHessian, AFormulaWithoutDerivativeFormulasListsItsPairs) {
  /* the set-up stored nothing (automatic Jacobian); the terms are not lost */
  slp_ia(p, SLP_A_JACOBIAN_MODE) = 3;
  ASSERT_EQ(coef(0, 2, "x * y"), 0);
  hessian h;
  ASSERT_EQ(build(h), 0);
  EXPECT_EQ(terms_at(h, 0, 0), 1);
  EXPECT_EQ(terms_at(h, 0, 1), 1);
  EXPECT_EQ(terms_at(h, 1, 1), 1);
  EXPECT_EQ(terms_at(h, 0, 2), 1);
  EXPECT_EQ(terms_at(h, 1, 2), 1);
}
