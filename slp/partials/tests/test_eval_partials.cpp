/* Evaluation with exact first and second partials: the chain rule at the
 * edges of the operators and functions, the embedded-formula cache (kept
 * apart from the gradient pass's), the collection of marked terms and the
 * multiplication by the coefficient's column. */
#include "partials_fixture.h"

#include <cmath>
#include <thread>

using namespace slpf;

namespace {
const int NEG = TSLP_OPERATOR_NEGATE, POW = TSLP_OPERATOR_POWER, TIMES = TSLP_OPERATOR_TIMES,
          DIV = TSLP_OPERATOR_DIVIDE, PLUS = TSLP_OPERATOR_PLUS, MINUS = TSLP_OPERATOR_MINUS;

struct EdgeCase {
  const char *what;
  std::vector<ftok> tokens;
  std::vector<double> point;   /* x1, x2 */
  int rc;
  double value;
  std::map<int, double> first;
  std::map<std::pair<int, int>, double> second;
};
}  // namespace

class PartialsEval : public PartialsTest {
 protected:
  void SetUp() override {
    PartialsTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(make(3));
  }
};

TEST_F(PartialsEval, EdgesOfTheChainRule) {
  const double ln10 = std::log(10.0);
  std::vector<EdgeCase> cases = {
      {"x^2 at 0", {tcol(1), tnum(2), top(POW), tend()}, {0, 0}, 0, 0, {{1, 0}}, {{{1, 1}, 2}}},
      /* the exact slope of x^1 at 0 is 1 (not the small-base 0) */
      {"x^1 at 0", {tcol(1), tnum(1), top(POW), tend()}, {0, 0}, 0, 0, {{1, 1}}, {{{1, 1}, 0}}},
      {"x^3 at -2", {tcol(1), tnum(3), top(POW), tend()}, {-2, 0}, 0, -8, {{1, 12}}, {{{1, 1}, -12}}},
      {"(-8)^(1/3)", {tnum(-8), tnum(1.0 / 3), top(POW), tend()}, {0, 0}, 100, 1, {}, {}},
      {"LOG(100)", {trb(), tcol(1), tfn(SLPF_LOG), tend()}, {100, 0}, 0, 2,
       {{1, 1 / (100 * ln10)}}, {{{1, 1}, -1 / (1e4 * ln10)}}},
      {"LN(0)", {trb(), tcol(1), tfn(SLPF_LN), tend()}, {0, 0}, 100, 1e20, {{1, 1e20}}, {{{1, 1}, -1e20}}},
      {"x/y at (1, 0)", {tcol(1), tcol(2), top(DIV), tend()}, {1, 0}, 100, 1e20, {}, {}},
      /* value 0, but a quotient by zero has no derivatives: an error */
      {"x/y at (0, 0)", {tcol(1), tcol(2), top(DIV), tend()}, {0, 0}, 100, 0, {}, {}},
      {"x/y at (3, 2)", {tcol(1), tcol(2), top(DIV), tend()}, {3, 2}, 0, 1.5, {{1, 0.5}, {2, -0.75}},
       {{{1, 2}, -0.25}, {{2, 2}, 0.75}}},
      {"ABS(x) at -2", {trb(), tcol(1), tfn(SLPF_ABS), tend()}, {-2, 0}, 0, 2, {{1, -1}}, {}},
      {"ABS(x) at 0", {trb(), tcol(1), tfn(SLPF_ABS), tend()}, {0, 0}, 0, 0, {{1, 1}}, {}},
      {"SIGN(x) at the tolerance", {trb(), tcol(1), tfn(SLPF_SIGN), tend()}, {1e-6, 0}, 0, 0, {}, {}},
      {"x*y", {tcol(1), tcol(2), top(TIMES), tend()}, {2, 3}, 0, 6, {{1, 3}, {2, 2}}, {{{1, 2}, 1}}},
      {"x - x", {tcol(1), tcol(1), top(MINUS), tend()}, {2, 0}, 0, 0, {{1, 0}}, {}},
      {"-(x*x)", {tcol(1), tcol(1), top(TIMES), top(NEG), tend()}, {3, 0}, 0, -9, {{1, -6}},
       {{{1, 1}, -2}}},
      {"3 * x^2 / 2", {tnum(3), tcol(1), tnum(2), top(POW), top(TIMES), tnum(2), top(DIV), tend()},
       {2, 0}, 0, 6, {{1, 6}}, {{{1, 1}, 3}}},
      {"x^y at (2, 3)", {tcol(1), tcol(2), top(POW), tend()}, {2, 3}, 0, 8,
       {{1, 12}, {2, 8 * std::log(2.0)}},
       {{{1, 1}, 12}, {{1, 2}, 4 + 12 * std::log(2.0)}, {{2, 2}, 8 * std::log(2.0) * std::log(2.0)}}},
      {"2^y at 3", {tnum(2), tcol(2), top(POW), tend()}, {0, 3}, 0, 8, {{2, 8 * std::log(2.0)}},
       {{{2, 2}, 8 * std::log(2.0) * std::log(2.0)}}},
      {"SQRT(x + y)", {trb(), tcol(1), tcol(2), top(PLUS), tfn(SLPF_SQRT), tend()}, {1, 3}, 0, 2,
       {{1, 0.25}, {2, 0.25}}, {{{1, 1}, -1.0 / 32}, {{1, 2}, -1.0 / 32}, {{2, 2}, -1.0 / 32}}},
  };
  for (const EdgeCase &c : cases) {
    msgs.clear();
    set(1, c.point[0]);
    set(2, c.point[1]);
    PartialsGroup g = eval(store(c.tokens));
    EXPECT_EQ(g.rc, c.rc) << c.what;
    EXPECT_NEAR(g.value, c.value, 1e-12 * (1 + std::fabs(c.value))) << c.what;
    if (c.rc) continue;   /* at a domain edge only the value and the count */
    EXPECT_EQ(g.first.size(), c.first.size()) << c.what;
    for (auto &d : c.first)
      EXPECT_NEAR(g.first[d.first], d.second, 1e-12 * (1 + std::fabs(d.second))) << c.what;
    EXPECT_EQ(g.second.size(), c.second.size()) << c.what;
    for (auto &d : c.second)
      EXPECT_NEAR(g.second[d.first], d.second, 1e-12 * (1 + std::fabs(d.second))) << c.what;
  }
}

TEST_F(PartialsEval, NegativeBaseWithFractionalExponentReportsOnce) {
  msgs.clear();
  PartialsGroup g = eval(store({tnum(-8), tnum(1.0 / 3), top(POW), tend()}));
  EXPECT_EQ(g.rc, 100);
  int n = 0;
  for (auto &m : msgs) n += m.text.find("fractional exponent") != std::string::npos;
  EXPECT_EQ(n, 1);
}

TEST_F(PartialsEval, GroupLayoutIsSortedAndCounted) {
  set(1, 1), set(2, 2), set(3, 3);
  /* x3 * x1 * x2: pairs (1,2) (1,3) (2,3) ascending from the bottom,
   * first partials descending, then value and end */
  PartialsGroup g = eval(store({tcol(3), tcol(1), top(TIMES), tcol(2), top(TIMES), tend()}));
  ASSERT_EQ(g.rc, 0);
  std::vector<int> kinds, nums;
  for (auto &e : g.entries) kinds.push_back(e.kind), nums.push_back(e.number);
  EXPECT_EQ(kinds, (std::vector<int>{80, 80, 80, 79, 79, 79, 1, 81}));
  EXPECT_EQ(nums[0], 1);
  EXPECT_EQ(g.entries[0].second, 2);
  EXPECT_EQ(g.entries[2].second, 3);
  EXPECT_EQ((std::vector<int>{nums[3], nums[4], nums[5]}), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(g.entries.back().number, 7);
  EXPECT_DOUBLE_EQ((g.second[{1, 3}]), 2.0);
}

/* Calls, extended variable arrays and functions outside the table do not
 * reach this evaluator; given one, it refuses instead of guessing, and a
 * ring of formulas embedding each other ends instead of recursing. */
TEST_F(PartialsEval, RefusesWhatItDoesNotEvaluate) {
  EXPECT_EQ(eval(store({trb(), tcol(1), tcol(2), tfn(33), tend()})).rc, 32);   /* MIN */
  EXPECT_EQ(eval(store({trb(), tcol(1), slp_tok_index(TSLP_TOKEN_USERFUNC, 1), tend()})).rc, 32);
  int n = slp_formula_store_of(p).count() + 1;
  int f = store({temb(n), tcol(1), top(PLUS), tend()});   /* embeds itself */
  ASSERT_EQ(f, n);
  EXPECT_EQ(eval(f).rc, 32);
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(slp_items<double>(p, A_DTEMP)[c], 0.0);
    EXPECT_EQ(slp_items<int32_t>(p, A_JTEMP)[c], 0);
  }
}

TEST_F(PartialsEval, EmptyFormulaPushesNothing) {
  PartialsGroup g = eval(store({tend()}));
  EXPECT_EQ(g.rc, 0);
  EXPECT_EQ(p->dims[D_CALCSTAK].used, 0u);
  EXPECT_EQ(slp_items<slp_calcstack_entry>(p, A_CALCSTAK)[0].value, 0.0);
}

TEST_F(PartialsEval, EmbeddedFormulaIsEvaluatedOnceThenCopied) {
  set(1, 2), set(2, 5);
  int g = store({tcol(1), tcol(2), top(TIMES), tcol(1), top(TIMES), tend()});   /* x^2 y */
  int f = store({temb(g), temb(g), top(PLUS), tend()});
  PartialsGroup r = eval(f);
  ASSERT_EQ(r.rc, 0);
  EXPECT_DOUBLE_EQ(r.value, 40);
  EXPECT_DOUBLE_EQ(r.first[1], 40);
  EXPECT_DOUBLE_EQ(r.first[2], 8);
  EXPECT_DOUBLE_EQ((r.second[{1, 1}]), 20);
  EXPECT_DOUBLE_EQ((r.second[{1, 2}]), 8);
  EXPECT_EQ(r.second.count({2, 2}), 0u);
  /* one cached group: the group, a spare and the tagged end entry */
  EXPECT_TRUE(slp_formula_store_of(p).formulas[(size_t)g].flags & SLP_HESS_CACHED);
  const slp_calcstack_entry *c = slp_items<slp_calcstack_entry>(p, A_CALCCACHE);
  int e = slp_formula_store_of(p).formulas[(size_t)g].hess_cache;
  EXPECT_EQ(p->dims[D_CALCCACHE].used, (unsigned)e + 1);
  EXPECT_EQ(c[e].kind, SLP_K_CACHED);
  EXPECT_EQ(c[e].number, g);
  EXPECT_EQ(c[e].start, 0);
}

/* The gradient pass keeps groups of another layout in the same cache; a
 * formula cached by one evaluator is never read by the other, and a cache
 * emptied behind the evaluator's back is not read either. */
TEST_F(PartialsEval, CacheStaysApartFromTheGradientPass) {
  set(1, 2), set(2, 5);
  ASSERT_EQ(slp_grow_to(p, D_FORMVALUE, 8), 0);
  p->dims[D_FORMVALUE].used = 4;
  slp_formvalue *fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
  fv[2].column = 1, fv[3].column = 2;
  int g = store({tcol(1), tcol(2), top(TIMES), tcol(1), top(TIMES), tend()});
  int f = store({temb(g), tnum(3), top(TIMES), tend()});
  auto check = [&](const char *when) {
    PartialsGroup r = eval(f);
    EXPECT_EQ(r.rc, 0) << when;
    EXPECT_DOUBLE_EQ(r.value, 60) << when;
    EXPECT_DOUBLE_EQ(r.first[1], 60) << when;
    EXPECT_DOUBLE_EQ(r.first[2], 12) << when;
    EXPECT_DOUBLE_EQ((r.second[{1, 1}]), 30) << when;
    EXPECT_DOUBLE_EQ((r.second[{1, 2}]), 12) << when;
  };
  slp_ad_formula ad{first(f), 2, 1, nullptr, nullptr};
  ASSERT_EQ(slp_analytic_eval_automatic(p, &ad, 0), 0);   /* caches g in its layout */
  check("after the gradient pass");
  check("from the cache");
  ASSERT_EQ(slp_analytic_eval_automatic(p, &ad, 0), 0);
  fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
  EXPECT_DOUBLE_EQ(fv[1].value, 60);
  EXPECT_DOUBLE_EQ(fv[2].value, 60);
  EXPECT_DOUBLE_EQ(fv[3].value, 12);
  slp_analytic_clear_calc_cache(p, ~0x2);   /* leaves this evaluator's mark set */
  set(1, 1);
  PartialsGroup r = eval(f);
  EXPECT_DOUBLE_EQ(r.value, 15);
  EXPECT_DOUBLE_EQ(r.first[1], 30);
}

/* Marked terms of a sum taken off the stack: counted, accumulated into
 * FormValue, moved into a derivative record. */
TEST_F(PartialsEval, MarkedTermsAreCollected) {
  set(1, 2), set(2, 3), set(3, 0.5);
  /* x1*x2 - SIN(x3) with the '-' marked: selector 5 */
  std::vector<ftok> t = {tcol(1), tcol(2), top(TIMES), trb(), tcol(3), tfn(SLPF_SIN), top(MINUS, 5),
                         tend()};
  int f = store(t);
  slp_ia(p, 12064) = 0;
  PartialsGroup c = eval(f, 0, SLP_EVAL_COUNT);
  EXPECT_EQ(slp_ia(p, 12064), 2);          /* (1,2) and (3,3) */
  EXPECT_EQ(c.entries.size(), 2u);         /* the constant 0 left in its place */
  EXPECT_EQ(c.value, 0.0);

  ASSERT_EQ(slp_grow_to(p, D_FORMVALUE, 12), 0);
  p->dims[D_FORMVALUE].used = 8;
  slp_formvalue *fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
  for (int k = 1; k <= 3; ++k) fv[1 + k].column = k, fv[1 + k].value = 99;
  slp_ad_formula d{first(f), 3, 1, nullptr, nullptr};
  ASSERT_EQ(slp_analytic_eval_with_derivatives(p, &d, 0, 0, SLP_EVAL_COLLECT, nullptr), 0);
  fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
  EXPECT_DOUBLE_EQ(fv[2].value, 3);
  EXPECT_DOUBLE_EQ(fv[3].value, 2);
  EXPECT_DOUBLE_EQ(fv[4].value, -std::cos(0.5));
  /* second partials stored from item 5, top down: (3,3) then (1,2) */
  EXPECT_DOUBLE_EQ(fv[5].value, std::sin(0.5));
  EXPECT_DOUBLE_EQ(fv[6].value, 1);
  int32_t *map = slp_items<int32_t>(p, A_BTEMP);
  for (int k = 1; k <= 3; ++k) map[k] = 0;

  slp_derivative_record rec;
  std::vector<int32_t> cols(8), present(8), c2(8), c1(8);
  std::vector<double> first1(8), second(8);
  rec.cols = cols.data(), rec.present = present.data(), rec.first = first1.data();
  rec.second_col2 = c2.data(), rec.second_col1 = c1.data(), rec.second = second.data();
  ftok &mark = slp_coef_tokens(p)[first(f) + 6];
  mark.v.w.aux = -1;   /* the term counts negated */
  eval(f, 0, SLP_EVAL_COPY, &rec);
  EXPECT_DOUBLE_EQ(rec.value, -(6 - std::sin(0.5)));
  EXPECT_EQ(rec.ncols, 3);
  EXPECT_DOUBLE_EQ(rec.first[1], -3);
  EXPECT_EQ(rec.nsecond, 2);
}

TEST_F(PartialsEval, CoefficientTimesItsColumn) {
  set(1, 3), set(2, 2);
  int f = store({tcol(1), tnum(2), top(POW), tend()});
  PartialsGroup g = eval(f, 2);
  EXPECT_DOUBLE_EQ(g.value, 18);
  EXPECT_DOUBLE_EQ(g.first[1], 12);
  EXPECT_DOUBLE_EQ(g.first[2], 9);
  EXPECT_DOUBLE_EQ((g.second[{1, 1}]), 4);
  EXPECT_DOUBLE_EQ((g.second[{1, 2}]), 6);
  EXPECT_EQ(g.second.count({2, 2}), 0u);
  /* the equals column multiplies nothing */
  slp_ia(p, SLP_C_EQUALSCOLUMN) = 2;
  g = eval(f, 2);
  EXPECT_DOUBLE_EQ(g.value, 9);
  EXPECT_EQ(g.first.count(2), 0u);
}

TEST_F(PartialsEval, TasksWithTheirOwnStacksAgree) {
  set(1, 0.7), set(2, 1.3);
  int f = store({trb(), tcol(1), tcol(2), top(TIMES), tfn(SLPF_SIN), tcol(2), tnum(3), top(POW),
                 top(PLUS), tend()});
  PartialsGroup ref = eval(f);
  /* a task's own stack, work stacks and scratch arrays */
  slp_calcstack_entry *st = nullptr;
  slp_hess_work *w1 = nullptr, *w2 = nullptr;
  TSLPdim sd{}, wd{};
  ASSERT_EQ(slp_register_array(p, "TaskStack", (void **)&st, &sd, sizeof *st, 0), 0);
  ASSERT_EQ(slp_register_array(p, "TaskWork1", (void **)&w1, &wd, sizeof *w1, 0), 0);
  ASSERT_EQ(slp_register_array(p, "TaskWork2", (void **)&w2, &wd, sizeof *w2, 0), 0);
  std::vector<int32_t> l1(8), l2(8), m1(8), m2(8), mg(8), map(8);
  std::vector<double> d1(8), d2(8);
  slp_eval_scratch sc{l1.data(), l2.data(), d1.data(), d2.data(), m1.data(), m2.data(), mg.data(),
                      map.data()};
  ASSERT_EQ(slp_analytic_eval_stack(p, slp_coef_tokens(p) + first(f), 0, 0, &st, &sd, 0, nullptr,
                                    &sc, &w1, &w2, &wd),
            0);
  ASSERT_EQ(sd.used, ref.entries.size());
  for (size_t i = 0; i < ref.entries.size(); ++i) {
    EXPECT_EQ(st[i].kind, ref.entries[i].kind);
    EXPECT_DOUBLE_EQ(st[i].value, ref.entries[i].value);
  }
  for (double v : d1) EXPECT_EQ(v, 0.0);   /* scratch left clear */
  for (int v : m2) EXPECT_EQ(v, 0);
  slp_drop_arrays(p, &sd);
  slp_drop_arrays(p, &wd);
}

/* Evaluation tasks on two threads, each with its own stack, work stacks
 * and scratch arrays, share the cache of an embedded formula. */
TEST_F(PartialsEval, ThreadsShareTheEmbeddedFormulaCache) {
  set(1, 0.4), set(2, 1.7), set(3, -0.9);
  int g = store({trb(), tcol(1), tcol(3), top(TIMES), tfn(SLPF_EXP), tcol(2), top(TIMES), tend()});
  int f = store({temb(g), tcol(2), top(TIMES), temb(g), tcol(1), top(PLUS), top(MINUS), tend()});
  PartialsGroup ref = eval(f);
  ASSERT_EQ(ref.rc, 0);
  slp_analytic_clear_calc_cache(p, ~0x2);
  ASSERT_EQ(slp_grow_to(p, D_CALCCACHE, 2000), 0);
  struct task {
    slp_calcstack_entry *st = nullptr;
    slp_hess_work *w1 = nullptr, *w2 = nullptr;
    TSLPdim sd{}, wd{};
    std::vector<int32_t> l1, l2, m1, m2, mg, map;
    std::vector<double> d1, d2;
    int bad = 0;
  } t[2];
  for (int k = 0; k < 2; ++k) {
    std::string n = "Task" + std::to_string(k);
    ASSERT_EQ(slp_register_array(p, (n + "Stack").c_str(), (void **)&t[k].st, &t[k].sd, 24, 0), 0);
    ASSERT_EQ(slp_register_array(p, (n + "W1").c_str(), (void **)&t[k].w1, &t[k].wd, 16, 0), 0);
    ASSERT_EQ(slp_register_array(p, (n + "W2").c_str(), (void **)&t[k].w2, &t[k].wd, 16, 0), 0);
    t[k].sd.need = 2000, t[k].wd.need = 2000;
    ASSERT_EQ(slp_grow(p, &t[k].sd), 0);
    ASSERT_EQ(slp_grow(p, &t[k].wd), 0);
    for (auto *v : {&t[k].l1, &t[k].l2, &t[k].m1, &t[k].m2, &t[k].mg, &t[k].map}) v->assign(8, 0);
    t[k].d1.assign(8, 0), t[k].d2.assign(8, 0);
  }
  ftok *toks = slp_coef_tokens(p) + first(f);
  auto work = [&](task *w) {
    slp_eval_scratch sc{w->l1.data(), w->l2.data(), w->d1.data(), w->d2.data(),
                        w->m1.data(), w->m2.data(), w->mg.data(), w->map.data()};
    for (int i = 0; i < 200; ++i) {
      int rc = slp_analytic_eval_stack(p, toks, 0, 0, &w->st, &w->sd, 0, nullptr, &sc, &w->w1,
                                       &w->w2, &w->wd);
      bool same = rc == 0 && w->sd.used == ref.entries.size();
      for (size_t e = 0; same && e < ref.entries.size(); ++e)
        same = w->st[e].kind == ref.entries[e].kind &&
               std::fabs(w->st[e].value - ref.entries[e].value) <= 1e-12;
      w->bad += !same;
    }
  };
  std::thread a(work, &t[0]), b(work, &t[1]);
  a.join();
  b.join();
  EXPECT_EQ(t[0].bad, 0);
  EXPECT_EQ(t[1].bad, 0);
  /* the first to take the lock cached g; the other kept its own result */
  const slp_calcstack_entry *c = slp_items<slp_calcstack_entry>(p, A_CALCCACHE);
  int tagged = 0;
  for (unsigned i = 0; i < p->dims[D_CALCCACHE].used; ++i)
    tagged += c[i].kind == SLP_K_CACHED && c[i].second == SLP_HESS_CACHE_TAG;
  EXPECT_EQ(tagged, 1);
  for (int k = 0; k < 2; ++k) {
    slp_drop_arrays(p, &t[k].sd);
    slp_drop_arrays(p, &t[k].wd);
  }
}
