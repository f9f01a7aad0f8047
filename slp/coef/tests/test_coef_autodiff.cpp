/* The calculation stack operations and the forward automatic
 * differentiation: gradient groups, domain substitutes and their error
 * counts, the zero substitute, embedded formulas evaluated once, and the
 * slope of x^b at a base that counts as zero. */
#include "coef_test_util.h"

#include <cmath>

typedef slp_calcstack_entry E;

class CoefAutodiff : public CoefTest {
 protected:
  void SetUp() override {
    CoefTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(make_gradient_items());
  }
  E *stack() { return slp_items<E>(p, A_CALCSTAK); }
  int first(const char *text) {
    EXPECT_EQ(TSLPchgccoef(p, 0, 0, nullptr, text), 0) << text;
    return slp_coef_formula_first(p, slp_coefs(p)[1].formula);
  }
  /* value and gradient over x1..x3 into FormValue items 1..4 */
  int grad(const char *text, double z = 0) {
    slp_ad_formula f{first(text), 3, 1, nullptr, nullptr};
    return slp_analytic_eval_automatic(p, &f, z);
  }
  /* the group left on the stack: value, then (column, partial) pairs */
  std::vector<std::pair<int, double>> group(const char *text, int *rc, double z = 0) {
    *rc = slp_analytic_eval_gradient(p, first(text), (E **)&p->arr[A_CALCSTAK],
                                     &p->dims[D_CALCSTAK], 0, z);
    int d = (int)p->dims[D_CALCSTAK].used, n = stack()[d - 1].number;
    std::vector<std::pair<int, double>> g{{0, stack()[d - 1 - n].value}};
    for (int k = d - 1 - n + 1; k < d - 1; ++k) g.push_back({stack()[k].number, stack()[k].value});
    return g;
  }
};

TEST_F(CoefAutodiff, GroupsOfOperators) {
  set_x(1, 2);
  set_x(2, 3);
  int rc = -1;
  auto g = group("x1 * x2", &rc);
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].second, 6.0);
  std::map<int, double> d(g.begin() + 1, g.end());
  EXPECT_EQ(d[1], 3.0);
  EXPECT_EQ(d[2], 2.0);
  g = group("x1 - x1", &rc);  /* the zero partial stays in the group */
  EXPECT_EQ(g, (std::vector<std::pair<int, double>>{{0, 0.0}, {1, 0.0}}));
  g = group("SIGN ( x1 ) * 2", &rc);
  EXPECT_EQ(g, (std::vector<std::pair<int, double>>{{0, 2.0}, {1, 0.0}}));
}

TEST_F(CoefAutodiff, DomainEdgesAndSubstitutes) {
  struct { double x1, x2; const char *text; int rc; double v, d1, d2; int msgs; } cases[] = {
      {0, 3, "x1 / x2", 0, 0, 1.0 / 3, 0, 0},
      {2, 0, "x1 / x2", 100, 1e20, NAN, NAN, 0},
      {-4, 0, "x1 ^ 0.5", 0, 1, 0, 0, 1},
      {0, 0, "x1 ^ x2", 0, 1, 0, 0, 0},
      {0, 2, "x1 ^ x2", 0, 0, 0, 0, 0},
      {0, 0, "LN ( x1 )", 200, 1e20, 1e20, 0, 0},
      {-3, 0, "ABS ( x1 )", 0, 3, -1, 0, 0},
      {0, 0, "ABS ( x1 )", 0, 0, 0, 0, 0},
      {-5, 0, "SQRT ( x1 )", 200, 0, 0, 0, 0},
      {2, 0, "ARCSIN ( x1 )", 200, 1e20, 1e20, 0, 0},
      /* the slope of x^b at a base that counts as zero */
      {0, 0, "x1 ^ 1", 0, 0, 1, 0, 0},
      {0, 0, "x1 ^ 2", 0, 0, 0, 0, 0},
      {0, 0, "x1 ^ 0.5", 0, 0, 0, 0, 0},
      {0, 0, "( x1 + x2 ) ^ 1 * 3", 0, 0, 3, 3, 0},
  };
  for (auto &c : cases) {
    set_x(1, c.x1);
    set_x(2, c.x2);
    int rc = -1;
    msgs.clear();
    auto g = group(c.text, &rc);
    EXPECT_EQ(rc, c.rc) << c.text;
    EXPECT_EQ(g[0].second, c.v) << c.text;
    std::map<int, double> d(g.begin() + 1, g.end());
    if (!std::isnan(c.d1)) { EXPECT_EQ(d[1], c.d1) << c.text; }
    if (!std::isnan(c.d2)) { EXPECT_EQ(d[2], c.d2) << c.text; }
    EXPECT_EQ((int)msgs.size(), c.msgs) << c.text;
    if (c.msgs) {
      EXPECT_EQ(msgs[0].text,
                "Tarnel-SLP error: negative number, fractional exponent - truncated to integer");
    }
  }
  /* with domain errors the formula's FormValue items are not touched */
  fv()[1].value = 42;
  set_x(1, 0);
  EXPECT_EQ(grad("LN ( x1 ) + x2"), 200);
  EXPECT_EQ(fv()[1].value, 42.0);
}

TEST_F(CoefAutodiff, ZeroSubstitute) {
  struct { double x; int flag; double seen; } cases[] = {
      {0, 0, 1e-6}, {-1e-7, 0, -1e-6}, {0, 0x2000000, 0}, {0.5, 0, 0.5}};
  for (auto &c : cases) {
    set_x(1, c.x);
    slp_items<slp_col>(p, A_COLS)[1].flags = c.flag;
    ASSERT_EQ(grad("x1 * 1", 1e-6), 0);
    EXPECT_EQ(fv()[1].value, c.seen) << c.x;
  }
}

TEST_F(CoefAutodiff, FormValueSlotsAndEmptyFormula) {
  set_x(1, 2);
  set_x(2, 3);
  set_x(3, 5);
  ASSERT_EQ(grad("x1 * x2 + x1 ^ 2"), 0);
  EXPECT_EQ(fv()[1].value, 10.0);
  EXPECT_EQ(fv()[2].value, 7.0);
  EXPECT_EQ(fv()[3].value, 2.0);
  EXPECT_EQ(fv()[4].value, 0.0);  /* a slot whose column has no partial */
  /* an empty formula: value item unchanged, slots 0 */
  std::vector<ftok> t{slpf::slp_tok_index(slpf::TSLP_TOKEN_END, 0)};
  int k = 0;
  ASSERT_EQ(slp_coef_store_tokens(p, t, &k), 0);
  slp_ad_formula f{slp_coef_formula_first(p, k), 3, 1, nullptr, nullptr};
  fv()[1].value = 9;
  EXPECT_EQ(slp_analytic_eval_automatic(p, &f, 0), 0);
  EXPECT_EQ(fv()[1].value, 9.0);
  for (int s = 2; s <= 4; ++s) EXPECT_EQ(fv()[s].value, 0.0);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(slp_items<double>(p, A_DTEMP)[c], 0.0);
}

TEST_F(CoefAutodiff, EmbeddedFormulaEvaluatedOnce) {
  set_x(1, 2);
  set_x(3, 4);
  first("x1 * x3 + 1");
  int inner = slp_coefs(p)[1].formula;
  std::vector<ftok> t{slpf::slp_tok_index(slpf::TSLP_TOKEN_ELIMINATED, inner),
                      slpf::slp_tok_index(slpf::TSLP_TOKEN_ELIMINATED, inner),
                      slpf::slp_tok_index(slpf::TSLP_TOKEN_OPERATOR, slpf::TSLP_OPERATOR_TIMES),
                      slpf::slp_tok_index(slpf::TSLP_TOKEN_END, 0)};
  int outer = 0;
  ASSERT_EQ(slp_coef_store_tokens(p, t, &outer), 0);
  slp_ad_formula f{slp_coef_formula_first(p, outer), 3, 1, nullptr, nullptr};
  ASSERT_EQ(slp_analytic_eval_automatic(p, &f, 0), 0);
  EXPECT_EQ(fv()[1].value, 81.0);
  EXPECT_EQ(fv()[2].value, 2 * 9 * 4.0);
  EXPECT_EQ(fv()[4].value, 2 * 9 * 2.0);
  slpf::slp_formula &in = slp_formula_store_of(p).formulas[inner];
  EXPECT_TRUE(in.flags & 0x2);
  /* one cache record: the group (value, two partials, end), a spare, the
   * kind-90 entry */
  EXPECT_EQ(p->dims[D_CALCCACHE].used, 6u);
  E &rec = slp_items<E>(p, A_CALCCACHE)[in.calc_cache];
  EXPECT_EQ(rec.kind, SLP_K_CACHED);
  EXPECT_EQ(rec.number, inner);
  /* a changed point is seen only after the cache is cleared */
  set_x(1, 1);
  ASSERT_EQ(slp_analytic_eval_automatic(p, &f, 0), 0);
  EXPECT_EQ(fv()[1].value, 81.0);
  p->dims[D_EMBED].used = 0;
  ASSERT_EQ(slp_grow_to(p, D_EMBED, 4), 0);
  p->dims[D_EMBED].used = 1;
  slp_items<int32_t>(p, A_EMBED)[3] = inner;
  slp_analytic_clear_calc_cache(p, ~0x2);
  EXPECT_EQ(p->dims[D_CALCCACHE].used, 0u);
  ASSERT_EQ(slp_analytic_eval_automatic(p, &f, 0), 0);
  EXPECT_EQ(fv()[1].value, 25.0);
}

class CoefCalcStack : public CoefTest {};

TEST_F(CoefCalcStack, CollectCopyCountAndPush) {
  make(3, 1, "N", {});
  ASSERT_EQ(slp_grow_to(p, D_FORMVALUE, 16), 0);
  slp_formvalue *fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
  int32_t map[4] = {0, 5, 6, 7};
  /* an operand group: second partials, first partials, value, end */
  auto frame = [](std::vector<E> &s) {
    s = {E{2.0, 1, SLP_K_SECOND, 0, 2}, E{3.0, 2, SLP_K_SECOND, 0, 2}, E{1e25, 2, SLP_K_FIRST, 0, 0},
         E{-1e25, 1, SLP_K_FIRST, 0, 0}, E{7.0, 0, SLP_K_VALUE, 0, 0}, E{0, 5, SLP_K_END, 0, 0},
         E{}, E{}};
  };
  std::vector<E> s;
  frame(s);
  int pos = 5;
  for (int k = 0; k < 8; ++k) fv[k].value = 1;
  slp_analytic_collect_partials(p, s.data(), &pos, 0, map);
  EXPECT_EQ(fv[6].value, 1 - 1e20);   /* subtracted, clamped */
  EXPECT_EQ(fv[5].value, 1 + 1e20);
  EXPECT_EQ(fv[0].value, -3.0);       /* second partials stored negated from item 0 */
  EXPECT_EQ(fv[1].value, -2.0);
  EXPECT_EQ(pos, 1);                  /* the only group became [0][end 1] */
  EXPECT_EQ(s[0].kind, SLP_K_VALUE);
  EXPECT_EQ(s[0].value, 0.0);
  EXPECT_EQ(s[1].kind, SLP_K_END);
  EXPECT_EQ(s[1].number, 1);
  frame(s);
  pos = 5;
  int before = slp_ia(p, 12064);
  slp_analytic_stack_frame_size(p, s.data(), &pos);
  EXPECT_EQ(slp_ia(p, 12064), before + 2);
  /* copying a column twice into one record adds without appending */
  std::vector<int32_t> cols(4), present(4), c2(4), c1(4);
  std::vector<double> first(4), second(4);
  slp_derivative_record rec;
  rec.cols = cols.data();
  rec.present = present.data();
  rec.first = first.data();
  rec.second_col2 = c2.data();
  rec.second_col1 = c1.data();
  rec.second = second.data();
  for (int pass = 0; pass < 2; ++pass) {
    frame(s);
    s[2].value = 4;
    s[3].value = 0.5;
    pos = 5;
    slp_analytic_stack_copy_partials(&pos, s.data(), 1, &rec);
  }
  EXPECT_EQ(rec.ncols, 2);
  EXPECT_EQ(rec.first[2], 8.0);
  EXPECT_EQ(rec.first[1], 1.0);
  EXPECT_EQ(rec.value, 14.0);
  EXPECT_EQ(rec.nsecond, 4);
  EXPECT_EQ(rec.second_col1[0], 2);
  EXPECT_EQ(rec.second_col2[0], 2);
  /* a push of nothing still makes room for 100 entries beyond the position */
  TSLPdim *d = &p->dims[D_CALCCACHE];
  ASSERT_EQ(slp_analytic_push_partials(p, s.data(), 0, 0, (E **)&p->arr[A_CALCCACHE], d, 50), 0);
  EXPECT_GE(d->capacity, 150u);
}
