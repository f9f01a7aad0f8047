/* The text parsers and the two conversions: word classes, the general
 * conversion's passes (unary minus tighter than "^"), the coefficient
 * conversion (with "^" tighter than unary minus), structural errors. */
#include "formula.h"
#include "support/test_host.h"
#include "support/tok_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace slpf;

// Returns the entries as type and value pairs, including the end entry, so "x * 2" gives four
// pairs. The names buffer can hold the whole text, which covers a text that is a single name.
static std::vector<std::pair<int, double>> preparse(test_host &t, const char *text) {
  int n = TSLPtokencount(text) + 1, count = 0;
  std::vector<int> ty(n);
  std::vector<double> va(n);
  std::vector<char> names(strlen(text) + 1);
  EXPECT_EQ(0, slp_preparseformula(&t.h, text, &count, ty.data(), va.data(), names.data(), nullptr));
  std::vector<std::pair<int, double>> out;
  for (int i = 0; i <= count; ++i) out.push_back({ty[i], va[i]});
  return out;
}

TEST(SlpParse, WordsAreTokens) {
  test_host t;
  // Only blanks and tabs part words, so without them the whole text is one unresolved name.
  auto a = preparse(t, "x*2");
  ASSERT_EQ(2u, a.size());
  EXPECT_EQ(99, a[0].first);
  auto b = preparse(t, "x * 2");
  ASSERT_EQ(4u, b.size());
  EXPECT_EQ(99, b[0].first);
  EXPECT_EQ(31, b[1].first);
  EXPECT_EQ(3.0, b[1].second);
  EXPECT_EQ(1, b[2].first);
  EXPECT_EQ(2.0, b[2].second);
  auto e = preparse(t, "");
  ASSERT_EQ(1u, e.size());
  EXPECT_EQ(0, e[0].first);
}

TEST(SlpParse, NumberWords) {
  struct { const char *word; int type; double value; } cases[] = {
      {"1e5", 1, 100000}, {"1d5", 1, 100000}, {".5", 1, 0.5}, {"-2", 1, -2},
      {"+3", 1, 3}, {"1.5-3", 1, 1.5}, {"e5", 99, 0}, {"E", 99, 0}, {"2.5E-3", 1, 0.0025},
      {"**", 31, 2}, {",", 24, 1}, {":", 24, 2}, {"(", 21, 21}, {")", 22, 22}};
  for (auto &c : cases) {
    test_host t;
    auto a = preparse(t, c.word);
    EXPECT_EQ(c.type, a[0].first) << c.word;
    // The value of an unresolved word is an offset into the names buffer, not a number to compare.
    // In "1.5-3" the reader stops at the second sign and keeps 1.5.
    if (c.type != 99) {
      EXPECT_EQ(c.value, a[0].second) << c.word;
    }
  }
}

TEST(SlpParse, NonNumericWarningIsPrintedFourTimes) {
  // The warning count is shared by all hosts, so warnings from earlier tests would otherwise use
  // up the four that are printed.
  slpf_reset_warning_count();
  test_host t;
  auto a = preparse(t, "1x");
  EXPECT_EQ(99, a[0].first);
  ASSERT_EQ(1u, t.messages.size());
  EXPECT_EQ("3Warning: non-numeric string '1x' beginning like a numeric one!",
            t.messages[0].second);
  // Four more odd words make five with "1x", but only three of them are still reported.
  preparse(t, "2x 3x 4x 5x");
  EXPECT_EQ(4u, t.messages.size());
}

TEST(SlpParse, MinusCodes) {
  test_host t;
  // Code 1 is the unary and 6 the binary minus. The indexes count words, so entry 3 is the minus
  // after "*" and entry 7 the one after the bracket.
  auto a = preparse(t, "- x * - y - ( - z )");
  EXPECT_EQ(1.0, a[0].second);   /* first word */
  EXPECT_EQ(1.0, a[3].second);   /* after an operator */
  EXPECT_EQ(6.0, a[5].second);   /* binary */
  EXPECT_EQ(6.0, a[7].second);   /* after "(": the conversion makes it unary */
  // "-1" without a blank is a number word and stays a constant, while "- z" becomes a unary minus
  // on the column.
  EXPECT_EQ("4:3 31:1 1:-1 31:3", show(parse_text(t, "( - z ) * -1")));
}

/* The general conversion's stored forms. */
TEST(SlpParse, GeneralConversionForms) {
  struct { const char *text, *postfix; } cases[] = {
      {"x / 2", "4:1 1:0.5 31:3"},
      {"2 * x * 3", "4:1 1:6 31:3"},
      {"- 3", "1:-3"},
      {"2 / x", "1:1 4:1 31:4 1:2 31:3"},
      {"- x ^ 2", "4:1 31:1 1:2 31:2"},
      {"x ^ y ^ z", "4:1 4:2 4:3 31:2 31:2"},
      {"x - y + z", "4:1 4:2 31:6 4:3 31:5"},
      {"x * y / z", "4:1 4:2 31:3 4:3 31:4"},
      {"= x + + y", "4:1 4:2 31:5"},
      {"( ( x ) )", "4:1"},
      {"max ( x , y : z )", "22:0 5:1 24:2 4:2 4:1 12:40"},  /* z after a colon is a string */
      {"sin ( x )", "22:0 4:1 12:27"},
      {"x ** 2", "4:1 1:2 31:2"},
      {"", ""},
  };
  // Constants are gathered into one factor behind the rest: "2 * x * 3" becomes x times 6 and "x /
  // 2" becomes x times 0.5. "2 / x" turns into 1 / x times 2, which is longer than its text.
  // Function arguments are stored last to first.
  for (auto &c : cases) {
    test_host t;
    int rc = -1;
    auto f = parse_text(t, c.text, &rc);
    EXPECT_EQ(0, rc) << c.text;
    EXPECT_EQ(c.postfix, show(f)) << c.text;
  }
  test_host t;
  // Division by a constant is stored as a product with its reciprocal, so the second token holds
  // infinity. The parse accepts this without a message.
  auto f = parse_text(t, "x / 0");
  EXPECT_TRUE(std::isinf(f[1].v.d));
  EXPECT_TRUE(t.messages.empty());
}

TEST(SlpParse, StructuralErrors) {
  struct { const char *text; int code; } cases[] = {
      {"( x + y", 12019}, {"x + y )", 12016}, {"* x", 12017}, {"x *", 12018},
      {"sin ( x", 12019}, {"- )", 12016}, {"x + -", 12018}};
  // 12019 reports a bracket left open, 12016 a closing one out of place, and 12017 and 12018 an
  // operator without its left or right operand.
  for (auto &c : cases) {
    test_host t;
    int rc = 0;
    parse_text(t, c.text, &rc);
    EXPECT_EQ(32, rc) << c.text;
    EXPECT_TRUE(t.has_message(c.code)) << c.text;
  }
}

TEST(SlpParse, NamesResolve) {
  test_host t;
  t.ufuncs = {"myf", "Sin"};
  EXPECT_EQ("22:0 4:1 11:1", show(parse_text(t, "myf ( x )")));
  EXPECT_EQ("22:0 4:1 12:27", show(parse_text(t, "sin ( x )")));  /* internal before case-blind user */
  EXPECT_EQ("22:0 4:1 11:2", show(parse_text(t, "Sin ( x )")));   /* exact user name first */
  // Arguments are stored in reverse, so the label comes right after the bracket mark. Its index
  // word is the offset in the host's string store.
  auto f = parse_text(t, "myf ( x : label )");
  EXPECT_EQ(5, f[1].type);
  EXPECT_STREQ("label", t.strings.c_str() + f[1].v.w.index);
  int rc = 0;
  parse_text(t, "nosuch ( x )", &rc);
  EXPECT_EQ(32, rc);
}

/* The arrays of the text parser hold one entry per word plus one; a
 * postfix form longer than that is refused, not written beyond. */
TEST(SlpParse, TextParserRefusesWhatDoesNotFit) {
  test_host t;
  int ty[4] = {7, 7, 7, 7}, count = 9;
  double va[4];
  // With -1 as the size, the three words allow four entries, but the result needs five tokens and
  // an end. The count is set back from 9 to 0, so the caller sees no partial result.
  EXPECT_EQ(32, slp_parsecformula(&t.h, "2 / x", &count, ty, va, -1));
  EXPECT_TRUE(t.has_message(12192));
  EXPECT_EQ(0, count);
  int ty2[7];
  double va2[7];
  EXPECT_EQ(0, slp_parsecformula(&t.h, "2 / x", &count, ty2, va2, 7));
  EXPECT_EQ(5, count);
}

TEST(SlpParse, ParseformulaConvertsUserInfix) {
  test_host t;
  // Type 10 counts columns from zero, so its value 0 comes out as type 4 with value 1. Operator 4
  // is division, which turns the 4 into the factor 0.25.
  int types[] = {10, 31, 1, 0}, pt[8], count = 0;
  double values[] = {0, 4, 4, 0}, pv[8];
  ASSERT_EQ(0, slp_parseformula(&t.h, types, values, &count, pt, pv));
  EXPECT_EQ(3, count);
  EXPECT_EQ(4, pt[0]);
  EXPECT_EQ(1.0, pv[0]);
  EXPECT_EQ(0.25, pv[1]);
}

// Runs the coefficient conversion and returns its tokens as a string, or "<error>" on failure. A
// caller passes its own host when it needs added columns or wants to look at the messages
// afterwards.
static std::string coef(const char *text, int *rc = nullptr, test_host *th = nullptr) {
  test_host local;
  test_host &t = th ? *th : local;
  std::vector<int> ty;
  std::vector<double> va;
  infix_arrays(t, text, ty, va);
  std::vector<slp_token> out;
  int read = 0;
  int r = slp_parse_infix(&t.h, &read, ty.data(), va.data(), out);
  if (rc) *rc = r;
  return r ? "<error>" : show(out);
}

/* Columns: a 4, b 5, c 6 (after x y z); F is user function 1. */
TEST(SlpParse, CoefficientConversionForms) {
  struct { const char *text, *postfix; } cases[] = {
      {"- x ^ 2", "4:1 1:2 31:2 31:1"},
      {"2 ^ - x", "1:2 4:1 31:1 31:2"},
      {"F ( a , b )", "22:0 4:5 4:4 11:1"},
      {"F ( a , b : c )", "22:0 4:6 24:2 4:5 4:4 11:1"},
      {"F ( a : b , c )", "22:0 4:6 4:5 4:4 11:1"},
      {"F ( - a , b )", "22:0 4:5 4:4 31:1 11:1"},
      {"= x + y", "4:1 4:2 31:5"},
      {"( ( x ) )", "4:1"},
      {"x - y - z", "4:1 4:2 31:6 4:3 31:6"},
      {"x ^ y ^ z", "4:1 4:2 4:3 31:2 31:2"},
      {"x * y + z / 2", "4:1 4:2 31:3 4:3 1:2 31:4 31:5"},
      {"F ( F ( a , b ) , c )", "22:0 4:6 22:0 4:5 4:4 11:1 11:1"},
  };
  // Unlike the general conversion, this one leaves constants where they are: "z / 2" keeps its 2
  // and its division. Arguments are reversed here too, nested calls included, and commas leave no
  // token behind.
  for (auto &c : cases) {
    test_host t;
    t.column("a");
    t.column("b");
    t.column("c");
    EXPECT_EQ(c.postfix, coef(c.text, nullptr, &t)) << c.text;
  }
}

TEST(SlpParse, CoefficientConversionErrors) {
  struct { const char *text; int code; } cases[] = {
      {"x )", 12016}, {"( x", 12019}, {"* x", 12017},
      {"x *", 12018}, {"( x * )", 12018}};
  for (auto &c : cases) {
    test_host t;
    int rc = 0;
    coef(c.text, &rc, &t);
    EXPECT_EQ(32, rc) << c.text;
    EXPECT_TRUE(t.has_message(c.code)) << c.text;
  }
  test_host t;
  int types[] = {11, 4, 0};
  double values[] = {1, 1, 0};
  std::vector<slp_token> out;
  int read = 0, rc = 0;
  EXPECT_EQ(32, slp_parse_infix(&t.h, &read, types, values, out));
  EXPECT_TRUE(t.has_message(12016));  /* a function without its bracket */
  EXPECT_TRUE(out.empty());
  // Messages from the call above must go first, since the check below looks at entry 0.
  t.messages.clear();
  coef("( x , y )", &rc, &t);
  EXPECT_EQ(32, rc);
  ASSERT_FALSE(t.messages.empty());
  EXPECT_EQ("1Parsing error: separator outside of a function scope", t.messages[0].second);
}

TEST(SlpParse, StripConstantFactor) {
  struct { std::vector<slp_token> in; const char *rest; double factor; } cases[] = {
      {{slp_tok_index(4, 1), slp_tok_const(3), slp_tok_index(31, 3)}, "4:1", 3},
      {{slp_tok_index(4, 1), slp_tok_const(3), slp_tok_index(31, 3), slp_tok_index(31, 1)}, "4:1", -3},
      {{slp_tok_index(4, 1), slp_tok_const(2), slp_tok_index(31, 1), slp_tok_index(31, 3)},
       "4:1 1:2 31:1 31:3", 1},
  };
  for (auto &c : cases) {
    std::vector<slp_token> f = c.in;
    // The end token closes the run for both the function and show.
    f.push_back(slp_tok_index(0, 0));
    double factor = 0;
    // The trailing minus of the second case goes into the factor, giving -3. In the third the
    // constant sits under its own minus and is not a direct operand of the product, so nothing is
    // taken off and the factor is 1. The returned position lies just past the end token.
    int end = slp_strip_constant_factor(f, 0, &factor);
    EXPECT_EQ(c.factor, factor);
    EXPECT_EQ(c.rest, show(f));
    EXPECT_EQ(0, f[end - 1].type);
  }
}
