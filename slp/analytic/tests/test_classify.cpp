/* Formula classification: constants, polynomials of degree at most 2 and
 * the function forms, from formulas as the text parser writes them. */
#include "analytic_fixture.h"

#include <gtest/gtest.h>

using namespace slpf;
using namespace slpa;

struct cls { int kind, function; double value; };

static cls classify(analytic_fixture &f, int formula) {
  cls c{-1, -1, -1};
  EXPECT_EQ(slp_analytic_classify_formula(&f.h, formula, &c.kind, &c.function, &c.value), 0);
  return c;
}

TEST(AnalyticClassify, TheFormsOfTheTable) {
  analytic_fixture f;
  f.th.values = {1.5, -2, 3};
  const struct { const char *text; int kind, function; double value; } cases[] = {
      {"3 * 4", 4, 0, 12},
      {"x * y + 2", 1, 0, 1},
      {"x * y * z", 0, 0, 1},
      {"( x + 1 ) ^ 2", 1, 0, 1},
      {"( x + 1 ) ^ 3", 0, 0, 1},
      {"2 ^ 3", 4, 0, 8},
      {"( - 8 ) ^ 0.5", 0, 0, 1},
      {"( - 8 ) ^ 2", 4, 0, 64},
      {"x / 2", 1, 0, 1},
      {"2 / x", 0, 0, 1},
      {"#0 0 /", 4, 0, 0},   /* as tokens: the parser folds constants itself */
      {"#1 0 /", 0, 0, 1},
      {"SQRT ( x + 1 )", 1, 18, 1},
      {"SQRT ( x + 1 ) * 3", 1, 18, 3},
      {"2 * SQRT ( x + 1 )", 1, 18, 2},
      {"SQRT ( 4 ) + x", 1, 0, 1},
      {"MAX ( x , y )", 1, 40, 1},   /* the stand-in numbers MAX 40 */
      {"LN ( 0 ) + x", 0, 0, 1},
      {"x ^ 2 - 3 * x * y + 5", 1, 0, 1},
      {"- ( x * 2 ) + 1", 1, 0, 1},
      {"EXP ( 0 ) * x", 1, 0, 1},
      {"ARCSIN ( 2 ) + x", 0, 0, 1},
      {"SIN ( x ) + 1", 0, 0, 1},
  };
  for (auto &c : cases) {
    int n = c.text[0] == '#' ? f.add_tokens(postfix(c.text + 1)) : f.add(c.text);
    ASSERT_GT(n, 0) << c.text;
    cls r = classify(f, n);
    EXPECT_EQ(r.kind, c.kind) << c.text;
    EXPECT_EQ(r.function, c.function) << c.text;
    EXPECT_DOUBLE_EQ(r.value, c.value) << c.text;
  }
}

/* A constant, a bracket and an argument on the stack made the function
 * form c * f(...) whatever followed f: 2 - SQRT(x + 1) was taken for
 * 2 * SQRT(x + 1). The form now needs the product to end the formula. */
TEST(AnalyticClassify, ConstantBeforeAFunctionIsAFormOnlyAsAFactor) {
  analytic_fixture f;
  for (const char *text : {"2 - SQRT ( x + 1 )", "2 + SQRT ( x + 1 )", "2 / SQRT ( x + 1 )",
                           "2 ^ SQRT ( x + 1 )"}) {
    cls r = classify(f, f.add(text));
    EXPECT_EQ(r.kind, 0) << text;
    EXPECT_EQ(r.function, 0) << text;
  }
  /* the product in the general parser's own order stays a form */
  cls r = classify(f, f.add_tokens(postfix("2 ( x 1 + SQRT *")));
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(r.function, 18);
  EXPECT_EQ(r.value, 2);
}

TEST(AnalyticClassify, EmbeddedFormulasAreWalkedInPlace) {
  analytic_fixture f;
  int inner = f.add("2 + 3");
  int n = f.add_tokens({slp_tok_index(TSLP_TOKEN_ELIMINATED, inner), slp_tok_index(TSLP_TOKEN_COLUMN, 1),
                        slp_tok_index(TSLP_TOKEN_OPERATOR, 3)});
  cls r = classify(f, n);
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(r.function, 0);
  int c = f.add_tokens({slp_tok_index(TSLP_TOKEN_ELIMINATED, inner), slp_tok_const(2),
                        slp_tok_index(TSLP_TOKEN_OPERATOR, 3)});
  r = classify(f, c);
  EXPECT_EQ(r.kind, 4);
  EXPECT_EQ(r.value, 10);
  /* a function that ends an embedded formula does not end the formula:
   * SQRT(x + 1) embedded in E * y is no function form */
  int s = f.add("SQRT ( x + 1 )");
  int e = f.add_tokens({slp_tok_index(TSLP_TOKEN_ELIMINATED, s), slp_tok_index(TSLP_TOKEN_COLUMN, 2),
                        slp_tok_index(TSLP_TOKEN_OPERATOR, 3)});
  r = classify(f, e);
  EXPECT_EQ(r.kind, 0);
  EXPECT_EQ(r.function, 0);
}

TEST(AnalyticClassify, OutsideTheClasses) {
  analytic_fixture f;
  int xv = f.add_xv({{4, 1, 0}});
  for (const std::vector<slp_token> &toks :
       {std::vector<slp_token>{slp_tok_index(TSLP_TOKEN_XV, xv)},
        std::vector<slp_token>{slp_tok_index(TSLP_TOKEN_RIGHTBRACKET, 0), slp_tok_index(TSLP_TOKEN_COLUMN, 1),
                               slp_tok_index(TSLP_TOKEN_USERFUNC, 1, 1), slp_tok_const(1),
                               slp_tok_index(TSLP_TOKEN_OPERATOR, 5)},
        std::vector<slp_token>{slp_tok_index(TSLP_TOKEN_UFDERIVATIVE, 1), slp_tok_index(TSLP_TOKEN_COLUMN, 1),
                               slp_tok_index(TSLP_TOKEN_OPERATOR, 3)}}) {
    cls r = classify(f, f.add_tokens(toks));
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.value, 1);
  }
  /* an empty formula: the constant 0 */
  cls r = classify(f, f.add_tokens({slp_tok_index(TSLP_TOKEN_END, 0)}));
  EXPECT_EQ(r.kind, 4);
  EXPECT_EQ(r.value, 0);
  int k = 0, fn = 0;
  double v = 0;
  EXPECT_EQ(slp_analytic_classify_formula(&f.h, 999, &k, &fn, &v), 32);
}
