/* The integrality check over its table: integer columns with and without
 * the largest violation, the tolerance from the optimizer's integer
 * tolerance and the search's acceptance tolerances, partial-integer and
 * semi-continuous entities, sets of both types; and the loading of the
 * global entities into the entity arrays and column flags. */
#include "../minlp.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

class MinlpIntcheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TRNSinit(nullptr), 0);
    ASSERT_EQ(TSLPinit(), 0);
  }
  void TearDown() override {
    if (p) TSLPdestroyprob(p);
    if (o) TRNSdestroyprob(o);
    TSLPfree();
    TRNSfree();
  }
  /* n columns 0..100, one row sum <= 1000; entities and sets as given */
  void load(int n, const std::string &types, const std::vector<int> &cols,
            const std::vector<double> &limits, const std::string &settypes = "",
            const std::vector<int> &setstart = {}, const std::vector<int> &setcols = {}) {
    ASSERT_EQ(TRNScreateprob(&o), 0);
    TRNSsetintcontrol(o, 8035, 0);
    std::vector<double> obj((size_t)n, 1.0), lb((size_t)n, 0.0), ub((size_t)n, 100.0), val((size_t)n, 1.0);
    std::vector<int> start, rows((size_t)n, 0);
    for (int j = 0; j <= n; ++j) start.push_back(j);
    double rhs = 1000;
    std::vector<double> ref(setcols.size());
    for (size_t k = 0; k < ref.size(); ++k) ref[k] = (double)k + 1;
    ASSERT_EQ(TRNSloadglobal(o, "ic", n, 1, "L", &rhs, nullptr, obj.data(), start.data(), nullptr,
                             rows.data(), val.data(), lb.data(), ub.data(), (int)cols.size(),
                             (int)settypes.size(), types.c_str(), cols.data(), limits.data(),
                             settypes.c_str(), setstart.empty() ? nullptr : setstart.data(),
                             setcols.empty() ? nullptr : setcols.data(), ref.data()),
              0);
    ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
    ASSERT_EQ(slp_minlp_load_global_entities(p), 0);
    ASSERT_EQ(TRNSsetdblcontrol(o, 7009, 1e-5), 0);
  }
  /* the check of v (0-based here) without and with the largest measure */
  void check(const std::vector<double> &x, int *first, int *all, double *largest) {
    std::vector<double> v(x.size() + 1);
    for (size_t j = 0; j < x.size(); ++j) v[j + 1] = x[j];
    ASSERT_EQ(slp_minlp_integrality_check(p, v.data(), first, nullptr), 0);
    ASSERT_EQ(slp_minlp_integrality_check(p, v.data(), all, largest), 0);
  }
  void tolerances(double a, double r) {
    slp_minlp(p)->int_accept_tol_abs = a;
    slp_minlp(p)->int_accept_tol_rel = r;
  }
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
};

}  // namespace

TEST_F(MinlpIntcheck, IntegerColumns) {
  load(3, "II", {0, 1}, {0, 0});
  int first = -1, all = -1;
  double largest = -1;
  check({2.3, 4.5, 0.5}, &first, &all, &largest);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(all, 2);
  EXPECT_DOUBLE_EQ(largest, 0.5);
  check({2, 5, 0.5}, &first, &all, &largest);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(all, 0);
  EXPECT_EQ(largest, 0);
}

TEST_F(MinlpIntcheck, ToleranceFromTheAcceptanceTolerances) {
  load(1, "I", {0}, {0});
  struct { double a, r, x; int violations; } table[] = {
      {0.0004, 0.003, 7.002, 0}, {0.0004, 0.003, 7.004, 1},   /* tol 0.003 */
      {0, 0.05, 7.009, 0}, {0, 0.05, 7.011, 1},               /* capped at 0.01 */
      {0, 0, 7.00002, 1}, {0, 0, 7.000005, 0},                /* the integer tolerance */
  };
  for (auto &t : table) {
    tolerances(t.a, t.r);
    int first = -1, all = -1;
    double largest = 0;
    check({t.x}, &first, &all, &largest);
    EXPECT_EQ(first, t.violations) << t.a << " " << t.r << " " << t.x;
  }
}

TEST_F(MinlpIntcheck, Entities) {
  load(3, "SRP", {0, 1, 2}, {5, 4, 10});
  struct { double s, r, pi; int violations; double largest; } table[] = {
      {0, 0, 12.5, 0, 0},      /* S at 0, R at 0, P above its limit */
      {6, 0, 12.5, 0, 0},      /* S above its limit */
      {3, 0, 12.5, 1, 2},      /* S inside the gap: measure 2 */
      {0, 5.5, 12.5, 1, 0.5},  /* R fractional above its limit */
      {0, 0, 2.5, 1, 0.5},     /* P fractional below its limit */
  };
  for (auto &t : table) {
    int first = -1, all = -1;
    double largest = -1;
    check({t.s, t.r, t.pi}, &first, &all, &largest);
    EXPECT_EQ(all, t.violations) << t.s << " " << t.r << " " << t.pi;
    EXPECT_DOUBLE_EQ(largest, t.largest) << t.s << " " << t.r << " " << t.pi;
  }
}

TEST_F(MinlpIntcheck, Sets) {
  /* a type-2 set over columns 0..2 and a type-1 set over columns 3..4 */
  load(5, "", {}, {}, "21", {0, 3, 5}, {0, 1, 2, 3, 4});
  struct { std::vector<double> x; int violations; } table[] = {
      {{1, 0, 1, 0, 0}, 1},   /* type 2, members 1 and 3 */
      {{0, 1, 1, 0, 0}, 0},   /* type 2, adjacent */
      {{1, 1, 1, 0, 0}, 1},   /* type 2, three */
      {{0, 0, 0, 1, 1}, 1},   /* type 1, two */
      {{0, 0, 0, 0, 1}, 0},
  };
  for (auto &t : table) {
    int first = -1, all = -1;
    double largest = -1;
    check(t.x, &first, &all, &largest);
    EXPECT_EQ(all, t.violations);
    EXPECT_EQ(largest, t.violations ? 1.0 : 0.0);
  }
}

TEST_F(MinlpIntcheck, LoadingTheEntities) {
  load(4, "BSI", {0, 1, 2}, {0, 5, 0}, "1", {0, 2}, {2, 3});
  const slp_col *c = slp_items<slp_col>(p, A_COLS);
  EXPECT_EQ((uint32_t)c[1].flags & (MN_COL_GLOBAL | MN_COL_INTEGER), MN_COL_GLOBAL | MN_COL_INTEGER);
  EXPECT_EQ((uint32_t)c[2].flags & (MN_COL_GLOBAL | MN_COL_INTEGER), MN_COL_GLOBAL);
  EXPECT_EQ((uint32_t)c[4].flags & (MN_COL_GLOBAL | MN_COL_INTEGER), MN_COL_GLOBAL);
  /* only the semi-continuous entity is in the entity arrays */
  ASSERT_EQ(p->dims[MN_D_ENTITIES].used, 1u);
  EXPECT_EQ(slp_items<int32_t>(p, A_GEINDEX)[1], 2);
  EXPECT_EQ(slp_items<char>(p, A_GETYPE)[1], 'S');
  EXPECT_EQ(slp_items<double>(p, A_GEVALUE)[1], 5.0);
  ASSERT_EQ(p->dims[MN_D_SETS].used, 1u);
  EXPECT_EQ(slp_items<int32_t>(p, A_SOSSTART)[1], 1);
  EXPECT_EQ(slp_items<int32_t>(p, A_SOSSTART)[2], 3);
  EXPECT_EQ(slp_items<int32_t>(p, A_SOSMEMB)[2], 4);
  /* loading again gives the same arrays */
  ASSERT_EQ(slp_minlp_load_global_entities(p), 0);
  EXPECT_EQ(p->dims[MN_D_ENTITIES].used, 1u);
  EXPECT_EQ(p->dims[MN_D_SETMEMBERS].used, 2u);
}
