/* Constant folding: the rules, what is left unfolded, and that folding
 * keeps the value of the formula. */
#include "analytic_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace slpf;
using namespace slpa;

TEST(AnalyticFold, Rules) {
  analytic_fixture f;
  const struct { const char *formula, *folded; } cases[] = {
      {"2 3 * x +", "1:6 4:1 31:5"},
      {"1 x y + *", "4:1 4:2 31:5"},
      {"x y + 1 *", "4:1 4:2 31:5"},
      {"x 2 ^ 3 ^", "4:1 1:6 31:2"},
      {"x 2 ^ -1 ^", "4:1 1:2 31:2 1:-1 31:2"},     /* l > 0 and m < 0 */
      {"-8 1 3 / ^", "1:-8 1:0.333333 31:2"},        /* negative base */
      {"1 1e-21 /", "1:1 1:1e-21 31:4"},
      {"( 0 SQRT", "22:0 1:0 12:18"},
      {"( 0 LOG", "22:0 1:0 12:13"},
      {"( 4 SQRT", "1:2"},
      {"( 0 SIGN", "1:0"},
      {"( -3 SIGN", "1:-1"},
      {"5 neg", "1:-5"},
      {"x 1 ^", "4:1"},
      {"x 0.5 ^ 2 ^", "4:1"},                        /* x^1, then the power 1 */
      {"( 2 ( ( 0.25 EXP LN * ARCTAN x +", "1:0.463648 4:1 31:5"},
      {"( 2 ARCSIN", "22:0 1:2 12:30"},
      {"1 ( 3 2 MAX +", "1:1 22:0 1:3 1:2 12:34 31:5"},
      {"1 ( y x MAX *", "22:0 4:2 4:1 12:34"},      /* a call taken over whole */
      {"( y 2 * x MAX 1 *", "22:0 4:2 1:2 31:3 4:1 12:34"},
  };
  for (auto &c : cases) EXPECT_EQ(show_tokens(f.fold(postfix(c.formula))), c.folded) << c.formula;
}

/* Merging (x^l)^m into x^(l*m) changed the value where x^l is defined for
 * negative x: (x^2)^0.5 is |x|, not x. Such pairs stay unmerged. */
TEST(AnalyticFold, NestedPowersKeepTheirValueForNegativeBases) {
  analytic_fixture f;
  const struct { const char *formula, *folded; } cases[] = {
      {"x 2 ^ 0.5 ^", "4:1 1:2 31:2 1:0.5 31:2"},
      {"x 2 ^ 1.5 ^", "4:1 1:2 31:2 1:1.5 31:2"},
      {"x -2 ^ -0.5 ^", "4:1 1:-2 31:2 1:-0.5 31:2"},
      {"x 3 ^ 0.333333333333 ^", "4:1 1:3 31:2 1:0.333333 31:2"},
      {"x 4 ^ 0.5 ^", "4:1 1:2 31:2"},      /* |x|^2 = x^2 */
      {"x 3 ^ 2 ^", "4:1 1:6 31:2"},
      {"x -1 ^ -3 ^", "4:1 1:3 31:2"},
  };
  for (auto &c : cases) {
    std::vector<slp_token> orig = postfix(c.formula), folded = f.fold(orig);
    EXPECT_EQ(show_tokens(folded), c.folded) << c.formula;
    for (double x : {-2.5, -1.3, -0.7, 0.6, 1.9})
      EXPECT_NEAR(f.eval(folded, x), f.eval(orig, x), 1e-12 * (1 + fabs(f.eval(orig, x))))
          << c.formula << " at " << x;
  }
  EXPECT_DOUBLE_EQ(f.eval(f.fold(postfix("x 2 ^ 0.5 ^")), -3), 3);
}

/* 0 to a negative power: pow gives infinity, the evaluators a domain
 * substitute; the operation is left in place. */
TEST(AnalyticFold, ZeroToANegativePowerIsNotFolded) {
  analytic_fixture f;
  EXPECT_EQ(show_tokens(f.fold(postfix("0 -1 ^"))), "1:0 1:-1 31:2");
  EXPECT_EQ(show_tokens(f.fold(postfix("0 2 ^"))), "1:0");
  EXPECT_EQ(show_tokens(f.fold(postfix("0 0 ^"))), "1:1");
}

TEST(AnalyticFold, FoldedDerivativesKeepTheirValues) {
  analytic_fixture f;
  for (const char *text : {"x ^ 3 * 2 + SIN ( x * 3 )", "( x + 1 ) / ( y ^ 2 + 1 )",
                           "EXP ( 2 * x ) - LN ( x ^ 2 + 1 ) * 4", "x * y * z * 1",
                           "ARCTAN ( x / 2 ) + SQRT ( x ^ 2 + 3 )"}) {
    int n = f.add(text);
    for (int c = 1; c <= 3; ++c) {
      std::vector<slp_token> a = f.derive(n, c, false), b = f.derive(n, c, true);
      ASSERT_EQ(a.empty(), b.empty());
      if (a.empty()) continue;
      EXPECT_LE(b.size(), a.size());
      for (double x : {-1.5, 0.4, 2.2})
        EXPECT_NEAR(f.eval(b, x, 0.8, -1.1), f.eval(a, x, 0.8, -1.1), 1e-12) << text;
    }
  }
}
