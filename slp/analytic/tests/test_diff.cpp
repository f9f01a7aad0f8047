/* Symbolic differentiation: the exact token lists of the rules, sum
 * nodes, user-function derivative markers. Values against SymPy are
 * checked by slpanalytic_sympy. */
#include "analytic_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace slpf;
using namespace slpa;

static std::string d(analytic_fixture &f, const std::string &words, int column = 1) {
  return show_tokens(f.derive(f.add_tokens(postfix(words)), column, false));
}

TEST(AnalyticDiff, RuleTokenLists) {
  analytic_fixture f;
  const struct { const char *formula, *derivative; } cases[] = {
      {"x", "1:1"},
      {"3 x *", "1:3 1:1 31:3"},
      {"x y *", "1:1 4:2 31:3"},
      {"x 3 ^", "1:3 4:1 1:3 1:1 31:6 31:2 31:3 1:1 31:3"},
      {"2 x ^", "1:1 22:0 1:2 12:15 31:3 1:2 4:1 31:2 31:3"},
      {"y x -", "1:1 31:1"},
      {"x y -", "1:1"},
      {"x y +", "1:1"},
      {"x x -", "1:1 1:1 31:6"},
      {"x neg", "1:1 31:1"},
      {"( x SIGN", "1:0"},
      {"( x ABS", "1:1 22:1 4:1 12:46 31:3"},
      {"x y /", "1:1 4:2 31:4"},
      {"y x /", "4:2 1:1 31:3 4:1 1:2 31:2 31:4 31:1"},
      {"x x /", "1:1 4:1 31:3 4:1 1:1 31:3 31:6 4:1 1:2 31:2 31:4"},
      {"( x SQRT", "1:1 4:1 1:-0.5 31:2 1:0.5 31:3 31:3"},
      {"( x COS", "1:1 22:1 4:1 12:27 31:1 31:3"},
  };
  for (auto &c : cases) EXPECT_EQ(d(f, c.formula), c.derivative) << c.formula;
}

TEST(AnalyticDiff, LogCarriesOneOverLnTen) {
  analytic_fixture f;
  for (const char *g : {"( x LOG", "( x LOG10"}) {
    std::vector<slp_token> out = f.derive(f.add_tokens(postfix(g)), 1, false);
    bool found = false;
    for (auto &k : out) found |= k.type == TSLP_TOKEN_CONSTANT && fabs(k.v.d - 1 / log(10.0)) < 1e-15;
    EXPECT_TRUE(found) << g;
    EXPECT_NEAR(f.eval(out, 2.5), 1 / (2.5 * log(10.0)), 1e-14);
  }
}

TEST(AnalyticDiff, FormulaWithoutTheColumnWritesNothing) {
  analytic_fixture f;
  slp_difftree t;
  int root = f.build(t, f.add_tokens(postfix("y z * 2 +")));
  f.mark(t, 1);
  t.SType[0] = 99;  /* not even the end token is written */
  int n = -1;
  EXPECT_EQ(slp_analytic_differentiate_tree(&f.h, &t, root, &n, 1, 1), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(t.SType[0], 99);
}

TEST(AnalyticDiff, SumNodeDifferentiatesItsMarkedTermsOnly) {
  /* six terms y, x*x, z, 2, x*y, y*z folded into one sum node */
  analytic_fixture f;
  slp_difftree t;
  int root = f.build_tokens(t, postfix("y x x * + z + 2 + x y * + y z * +"));
  std::vector<int> terms;
  int v = root;
  while (t.FBType[v] == TSLP_TOKEN_OPERATOR && (int)t.FBValu[v] == 5) {
    terms.insert(terms.begin(), t.FBBck2[v]);
    v = t.FBBck1[v];
  }
  terms.insert(terms.begin(), v);
  ASSERT_EQ(terms.size(), 6u);
  t.FBType[root] = SLPA_KIND_SUM;
  t.FBValu[root] = 0;
  t.FBSpec[0] = 6;
  for (int i = 0; i < 6; ++i) {
    t.FBSpec[1 + i] = terms[i];
    t.FBFwd[terms[i]] = root;
  }
  t.FBSpecB[0] = 0;
  f.mark(t, 1);
  EXPECT_EQ(t.FBSpecB[0], 2);
  int n = 0;
  ASSERT_EQ(slp_analytic_differentiate_tree(&f.h, &t, root, &n, 1, 1), 0);
  std::vector<slp_token> out = slp_analytic_output_tokens(&t, n);
  EXPECT_EQ(show_tokens(out), "1:1 4:1 31:3 4:1 1:1 31:3 31:5 1:1 4:2 31:3 31:5");
  EXPECT_DOUBLE_EQ(f.eval(out, 1.5, 2.0), 2 * 1.5 + 2.0);
}

TEST(AnalyticDiff, UserFunctionMarkers) {
  analytic_fixture f;
  /* instance 3: a function of its last argument */
  f.inst_flags[3] = SLPA_INST_LASTARG;
  EXPECT_EQ(d(f, "( x x * f3"), "1:1 4:1 31:3 4:1 1:1 31:3 31:5 7:1 31:3");
  ASSERT_EQ(f.symb.size(), 2u);
  EXPECT_EQ(f.symb[1].function, 1);
  EXPECT_EQ(f.symb[1].instance, 3);
  EXPECT_EQ(f.symb[1].column, 1);
  EXPECT_EQ(f.symb[1].offset, 1);
  EXPECT_EQ(f.symb[1].list, 0);

  /* instance 4: chain rule over the arguments x, y, x*z */
  f.inst_flags[4] = SLPA_INST_CHAIN;
  f.symb.clear();
  EXPECT_EQ(d(f, "( x y x z * f4"), "7:1 1:1 31:3 7:2 1:1 4:3 31:3 31:3 31:5");
  ASSERT_EQ(f.symb.size(), 3u);
  EXPECT_EQ(f.inst_args[4], 3);
  EXPECT_EQ(f.symb[1].argpos, 3);  /* the first of three arguments */
  EXPECT_EQ(f.symb[2].argpos, 1);  /* the last */
  EXPECT_EQ(f.symb[1].column, -1);
  EXPECT_EQ(f.symb[1].offset, -1);
  EXPECT_EQ(f.symb[1].list, 1);

  /* instance 5: neither flag, one marker for the whole call */
  f.symb.clear();
  EXPECT_EQ(d(f, "( y x f5"), "7:1");
  ASSERT_EQ(f.symb.size(), 2u);
  EXPECT_EQ(f.symb[1].column, 1);
  EXPECT_EQ(f.symb[1].argpos, 1);
  /* and a copied factor holds the whole call */
  EXPECT_EQ(d(f, "( y x f5 x *"), "7:2 4:1 31:3 22:0 4:2 4:1 11:1 1:1 31:3 31:5");
}

/* the power rule keeps d(x^1)/dx = 1 and d(x^2)/dx = 0 at x = 0 */
TEST(AnalyticDiff, PowersAtZero) {
  analytic_fixture f;
  EXPECT_EQ(f.eval(f.derive(f.add_tokens(postfix("x 1 ^")), 1, false), 0), 1);
  EXPECT_EQ(f.eval(f.derive(f.add_tokens(postfix("x 1 ^")), 1, true), 0), 1);
  EXPECT_EQ(f.eval(f.derive(f.add_tokens(postfix("x 2 ^")), 1, false), 0), 0);
  EXPECT_EQ(f.eval(f.derive(f.add_tokens(postfix("x 3 ^ 2 *")), 1, true), -1), 6);
}

/* embedded formulas and arrays are differentiated through */
TEST(AnalyticDiff, ThroughEmbeddedFormulasAndArrays) {
  analytic_fixture f;
  int e = f.add("y ^ 2");
  int xv = f.add_xv({{4, 1, 0}, {0, 0, e}});
  int n = f.add_tokens({slp_tok_index(TSLP_TOKEN_COLUMN, 1), slp_tok_index(TSLP_TOKEN_ELIMINATED, e),
                        slp_tok_index(TSLP_TOKEN_OPERATOR, 3)});
  EXPECT_DOUBLE_EQ(f.eval(f.derive(n, 2, true), 1.5, 2), 1.5 * 4);
  EXPECT_DOUBLE_EQ(f.eval(f.derive(n, 1, true), 1.5, 2), 4);
  /* an array of x and y^2 stands for its items side by side: x y 2 ^ * */
  int m = f.add_tokens({slp_tok_index(TSLP_TOKEN_XV, xv), slp_tok_index(TSLP_TOKEN_OPERATOR, 3)});
  EXPECT_DOUBLE_EQ(f.eval(f.derive(m, 2, true), 3, 2), 3 * 4);
}
