/* The Hessian structure for automatic differentiation: entries of
 * differentiable formulas recorded term by term with FormValue slots
 * (shared by coefficients of the same formula without a multiplier),
 * every pair of a formula that cannot be differentiated, mixed entries
 * with the multiplier column, objective and quadratic entries, the sort
 * and the distinct pairs. */
#include "partials_fixture.h"

#include <cstdlib>

namespace {
struct Structure {
  int rc = 0, nnz = 0, nterms = 0, flag = -1;
  int *c1 = nullptr, *c2 = nullptr;
  int *t[7] = {};
  std::vector<int> objmap, quadmap;
  ~Structure() {
    free(c1), free(c2);
    for (int *a : t) free(a);
  }
  std::vector<std::pair<int, int>> pairs() const {
    std::vector<std::pair<int, int>> v;
    for (int i = 0; i < nnz; ++i) v.push_back({c1[i], c2[i]});
    return v;
  }
  /* term i: source, col1, col2, owner, position, multiplier, slot */
  int term(int i, int field) const { return t[field][i]; }
};
enum { T_SOURCE, T_COL1, T_COL2, T_OWNER, T_POS, T_MULT, T_SLOT };
}  // namespace

class PartialsHessian : public PartialsTest {
 protected:
  void build(Structure &s, std::vector<int> obj1 = {}, std::vector<int> obj2 = {},
             std::vector<int> qrows = {}, std::vector<int> qstart = {0}, std::vector<int> q1 = {},
             std::vector<int> q2 = {}) {
    s.objmap.assign(obj1.size() + 1, -1);
    s.quadmap.assign(q1.size() + 1, -1);
    s.rc = slp_analytic_build_hessian_structure(
        p, &s.nnz, &s.c1, &s.c2, (int)obj1.size(), nullptr, obj1.data(), obj2.data(),
        (int)q1.size(), (int)qrows.size(), qrows.data(), qstart.data(), nullptr, q1.data(),
        q2.data(), s.objmap.data(), s.quadmap.data(), &s.nterms, &s.t[0], &s.t[1], &s.t[2],
        &s.t[3], &s.t[4], &s.t[5], &s.t[6], &s.flag);
  }
  int eq = 4;   /* column x4 stands for the equals column */
  void SetUp() override {
    PartialsTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(make(4, 3, "ENE"));
    slp_ia(p, SLP_C_EQUALSCOLUMN) = eq;
  }
};

TEST(PartialsHessianCompare, ThreeKeysThenTheContextAdapter) {
  int32_t k1[] = {1, 1, 1}, k2[] = {2, 2, 1}, k3[] = {5, 3, 9};
  const int32_t *keys[3] = {k1, k2, k3};
  int32_t a = 0, b = 1, c = 2;
  EXPECT_EQ(slp_analytic_hessian_compare(&a, &b, keys), 1);    /* by source */
  EXPECT_EQ(slp_analytic_hessian_compare(&b, &a, keys), -1);
  EXPECT_EQ(slp_analytic_hessian_compare(&c, &a, keys), -1);   /* by the second column */
  EXPECT_EQ(slp_analytic_hessian_compare(&a, &a, keys), 0);
  slp_compare_context ctx{keys, slp_analytic_hessian_compare};
  EXPECT_EQ(slp_call_with_context(&ctx, &b, &a), -1);
}

TEST_F(PartialsHessian, SumTermsShareSlotsAcrossCoefficientsWithoutMultiplier) {
  int f = coef("x1 ^ 2 + x2 ^ 2 + x1 * x3", 0, eq - 1);
  EXPECT_EQ(coef("x1 ^ 2 + x2 ^ 2 + x1 * x3", 2, eq - 1), f);
  Structure s;
  build(s);
  ASSERT_EQ(s.rc, 0);
  EXPECT_EQ(s.flag, 0);
  EXPECT_EQ(s.pairs(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 2}, {1, 1}}));
  ASSERT_EQ(s.nterms, 6);
  std::vector<int> slots;
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(s.term(i, T_SOURCE), f);
    EXPECT_EQ(s.term(i, T_MULT), eq);
    slots.push_back(s.term(i, T_SLOT));
  }
  /* sorted by pair then source: each pair's two terms (rows 1 and 3) share one slot */
  EXPECT_EQ(slots[0], slots[1]);
  EXPECT_EQ(slots[2], slots[3]);
  EXPECT_EQ(slots[4], slots[5]);
  std::vector<int> distinct = {slots[0], slots[2], slots[4]};
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(distinct[1], distinct[0] + 1);
  EXPECT_EQ(distinct[2], distinct[1] + 1);
  EXPECT_GE(distinct[0], 1);
  EXPECT_GE(p->dims[D_FORMVALUE].used, (unsigned)distinct[2]);
  EXPECT_EQ(slp_ia(p, 12070), 6);   /* the collected entries */
  bool said = false;
  for (auto &m : msgs) said |= m.text.find("3 Hessian entries, 7 cumulative size") != std::string::npos;
  EXPECT_TRUE(said);
  /* the slots a later evaluation fills: collecting the formula's marks */
  set(1, 2), set(2, 3), set(3, 5);
  slp_formvalue *fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
  for (int k : distinct) fv[k].value = -7;
  eval(f, 0, SLP_EVAL_COLLECT);
  /* what remains outside the marked terms goes to the coefficient's slot */
  int pos = (int)p->dims[D_CALCSTAK].used;
  slp_analytic_collect_partials(p, slp_items<slp_calcstack_entry>(p, A_CALCSTAK), &pos,
                                slp_coefs(p)[1].hessian, nullptr);
  fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
  EXPECT_DOUBLE_EQ(fv[slots[0]].value, 2);   /* (x1, x1) */
  EXPECT_DOUBLE_EQ(fv[slots[2]].value, 1);   /* (x1, x3) */
  EXPECT_DOUBLE_EQ(fv[slots[4]].value, 2);   /* (x2, x2) */
}

TEST_F(PartialsHessian, FreeRowsAndTheirCoefficientsGiveNothing) {
  coef("x1 * x2", 1, eq - 1);   /* row r2 is of type N */
  Structure s;
  build(s);
  EXPECT_EQ(s.rc, 0);
  EXPECT_EQ(s.nnz, 0);
  EXPECT_EQ(s.c1, nullptr);
  for (auto &m : msgs) EXPECT_EQ(m.text.find("Hessian entries"), std::string::npos);
}

TEST_F(PartialsHessian, MultiplierColumnAddsMixedEntries) {
  int f = coef("x1 * x2", 0, 2);   /* column x3 */
  Structure s;
  build(s);
  ASSERT_EQ(s.rc, 0);
  EXPECT_EQ(s.pairs(), (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 2}}));
  ASSERT_EQ(s.nterms, 3);
  EXPECT_EQ(s.term(0, T_MULT), 3);   /* (x1, x2) times x3, with its slot */
  EXPECT_GT(s.term(0, T_SLOT), 0);
  EXPECT_EQ(s.term(1, T_MULT), eq);  /* (x1, x3): the mixed entry */
  EXPECT_EQ(s.term(1, T_SLOT), 0);
  EXPECT_EQ(s.term(2, T_COL1), 2);
  EXPECT_EQ(s.term(2, T_COL2), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.term(i, T_SOURCE), f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.term(i, T_OWNER), 1);
}

TEST_F(PartialsHessian, FormulaWithMinTakesEveryPair) {
  int f = coef("MIN ( x1 , x2 ) + x3", 0, eq - 1);
  Structure s;
  build(s);
  ASSERT_EQ(s.rc, 0);
  EXPECT_TRUE(slp_formula_store_of(p).formulas[(size_t)f].flags & 0x10000000);
  EXPECT_EQ(s.pairs(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2},
                                                         {2, 2}}));
  EXPECT_EQ(s.nterms, 6);
}

TEST_F(PartialsHessian, ObjectiveBeforeQuadraticOfTheSamePair) {
  coef("x1 ^ 3", 0, eq - 1);
  Structure s;
  /* objective entries (x1,x1) and (x1,x2); row 2 has the quadratic (x1,x1) */
  build(s, {0, 0}, {0, 1}, {2}, {0, 1}, {0}, {0});
  ASSERT_EQ(s.rc, 0);
  EXPECT_EQ(s.pairs(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}}));
  EXPECT_EQ(s.objmap[0], 0);
  EXPECT_EQ(s.objmap[1], 1);
  EXPECT_EQ(s.quadmap[0], 0);
  ASSERT_EQ(s.nterms, 1);
  EXPECT_EQ(s.term(0, T_POS), 0);
}
