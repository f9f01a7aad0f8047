/*
** The expression calculator on a table of expressions: values with the
** value browser's operator levels, the 2x product, index notation in
** identifiers, the thirteen functions, and every error text.
*/
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "calculator.h"

namespace qen {
namespace {

/* entities of a scripted model: value = base * scenario */
Calculator::Resolver scripted() {
  // Static, so the returned function can use the table after scripted() has returned without
  // capturing it.
  static const std::map<std::string, double> base = {
      {"x", 4}, {"y", 3}, {"a", 1}, {"xi(1)", 10}, {"xi(\"b\")", 20}, {"w_2", 0.5}};
  return [](const std::string &name, int scenario, std::string *error) {
    // A failure is reported through the error text; the 0.0 returned with it is only a filler. A
    // successful lookup leaves the text untouched.
    if (name.empty()) {
      *error = "Could not find\nidentifier";
      return 0.0;
    }
    auto it = base.find(name);
    if (it == base.end()) {
      *error = "Could not find\nentity " + name;
      return 0.0;
    }
    return it->second * scenario;
  };
}

struct Case {
  const char *text;
  double value;
};

TEST(Calculator, ValuesOfATableOfExpressions) {
  // Several rows pin down binding: a power groups from the right (2^3^2 is 2^9 = 512) and binds
  // tighter than a leading minus (-2^2 is -4), while division and subtraction group from the left
  // (10/4/5 is 0.5). Halves round upwards, so round(2.5) is 3 and round(-2.5) is -2. log is to
  // base 10.
  const Case cases[] = {
      {"3 - -2", 5},          {"2x", 8},               {"x+2y", 10},
      {"sqrt(16)+round(2.5)", 7}, {"2*3^2", 18},       {"2^3^2", 512},
      {"-2^2", -4},           {"2*-3", -6},            {"2^-1", 0.5},
      {"-2*3+1", -5},         {"10/4/5", 0.5},         {"8-3-2", 3},
      {"(1+2)*(3+4)", 21},    {"xi(1)+xi(\"b\")", 30}, {"3w_2", 1.5},
      {"abs(-3)+ceil(1.2)+floor(1.8)", 6}, {"log(1000)", 3}, {"ln(exp(2))", 2},
      {"usr(25)", 2.5},       {"round(-2.5)", -2},     {"cos(0)+sin(0)+tan(0)+arctan(0)", 1},
      {".5+1.", 1.5},         {"  7  ", 7},
  };
  for (const Case &c : cases) {
    Calculator calc;
    calc.setResolver(scripted());
    ASSERT_TRUE(calc.tokenise(c.text)) << c.text << ": " << calc.errorText();
    // No row expects -1, so a result that was not written cannot pass for a right one.
    double v = -1;
    ASSERT_TRUE(calc.evaluate(1, &v)) << c.text << ": " << calc.errorText();
    EXPECT_NEAR(v, c.value, 1e-12) << c.text;
  }
}

// Names are looked up at evaluation and not while tokenising, so one token list serves every
// scenario. For scenario 3, x is 12 and y is 9, which gives 30.
TEST(Calculator, OneTokenListEvaluatedPerScenario) {
  Calculator calc;
  calc.setResolver(scripted());
  ASSERT_TRUE(calc.tokenise("x+2y"));
  for (int s = 1; s <= 4; ++s) {
    double v = 0;
    ASSERT_TRUE(calc.evaluate(s, &v));
    EXPECT_DOUBLE_EQ(v, 4.0 * s + 2 * 3.0 * s);
  }
}

// tokeniseFails says which of the two steps has to report the error; the other errors appear only
// on evaluation.
struct ErrorCase {
  const char *text;
  const char *error;
  bool tokeniseFails;
};

TEST(Calculator, ErrorTexts) {
  // The product without a sign is narrow: 2x works above, but 2(3) and 2.5x are refused. An
  // operator inside an index part is an error of the tokeniser, and positions in messages count
  // from 1, so the comma in "1+,x" is at 3.
  const ErrorCase cases[] = {
      {"2(3)", "Syntax error", false},
      {"2.5x", "Syntax error", false},
      {"1/0", "Division by zero\n", false},
      {"1/(2-2)", "Division by zero\n", false},
      {"a+", "Syntax error\nUnknown factor", false},
      {"a)", "Syntax error\nOpen bracket missing?", false},
      {"(a", "Syntax error", false},
      {"", "Syntax error\nUnknown factor", false},
      {"zeta+1", "Could not find\nentity zeta", false},
      {"x#1", "Invalid character: #\n", true},
      {"x(1+2)", "Error reading index sets for variable", true},
      {"_(1.5)", "Error reading index sets for variable", true},
      {"1+,x", "Invalid character at position 3 while reading identifier: ,\n", true},
  };
  for (const ErrorCase &c : cases) {
    Calculator calc;
    calc.setResolver(scripted());
    bool ok = calc.tokenise(c.text);
    EXPECT_EQ(ok, !c.tokeniseFails) << c.text;
    if (ok) {
      // Starts at 7 to show that a failed evaluation sets the result to 0.
      double v = 7;
      EXPECT_FALSE(calc.evaluate(1, &v)) << c.text;
      EXPECT_EQ(v, 0) << c.text;
    }
    EXPECT_EQ(calc.errorText(), c.error) << c.text;
  }
}

TEST(Calculator, EvaluateBeforeAnyTokenisationFails) {
  Calculator calc;
  double v = 1;
  // Gives the same error as an empty text.
  EXPECT_FALSE(calc.evaluate(1, &v));
  EXPECT_EQ(calc.errorText(), "Syntax error\nUnknown factor");
}

TEST(Calculator, AnOpenIndexPartDoesNotReachTheNextText) {
  Calculator calc;
  calc.setResolver(scripted());
  ASSERT_TRUE(calc.tokenise("x(1"));
  // The list begins with an entry of its own, so the first token of the text is at index 1; "x+1"
  // below makes four entries.
  ASSERT_EQ(calc.tokens().size(), 2u);
  // An index part left open is accepted and kept in the name. That state must end with the text,
  // or the next one would be read as its continuation.
  EXPECT_EQ(calc.tokens()[1].name, "x(1");
  ASSERT_TRUE(calc.tokenise("x+1"));
  ASSERT_EQ(calc.tokens().size(), 4u);
  EXPECT_EQ(calc.tokens()[1].name, "x");
  double v = 0;
  ASSERT_TRUE(calc.evaluate(1, &v));
  EXPECT_EQ(v, 5);
}

TEST(Calculator, ANameThatIsNoFunctionStartsAnIndex) {
  Calculator calc;
  calc.setResolver(scripted());
  ASSERT_TRUE(calc.tokenise("xi(1)*2"));
  ASSERT_EQ(calc.tokens().size(), 4u);
  EXPECT_EQ(calc.tokens()[1].code, 'V');
  EXPECT_EQ(calc.tokens()[1].name, "xi(1)");
  ASSERT_TRUE(calc.tokenise("sqrt(4)"));
  EXPECT_EQ(calc.tokens()[1].code, 'F');
}

TEST(Calculator, OverlongAndDeeplyNestedInputIsRefused) {
  Calculator calc;
  calc.setResolver(scripted());
  EXPECT_FALSE(calc.tokenise(std::string(200, '1')));
  EXPECT_FALSE(calc.errorText().empty());
  EXPECT_FALSE(calc.tokenise("v" + std::string(300, 'a')));
  EXPECT_FALSE(calc.tokenise(std::string(40000, '1')));
  /* nesting that would exhaust the stack: refused with a message */
  std::string deep = std::string(10000, '(') + "1" + std::string(10000, ')');
  // Tokenising has no limit on nesting; the evaluation, which is where the depth matters, refuses
  // it.
  ASSERT_TRUE(calc.tokenise(deep));
  double v = 0;
  EXPECT_FALSE(calc.evaluate(1, &v));
  EXPECT_EQ(calc.errorText(), "Syntax error\nExpression nested too deeply");
  // Leading minus signs nest as well and need the same limit, even without a bracket.
  std::string minus(10000, '-');
  ASSERT_TRUE(calc.tokenise(minus + "1"));
  EXPECT_FALSE(calc.evaluate(1, &v));
  // The same object works again after the refusals, so the depth count does not carry over.
  ASSERT_TRUE(calc.tokenise("(((1)))"));
  EXPECT_TRUE(calc.evaluate(1, &v));
  EXPECT_EQ(v, 1);
}

} // namespace
} // namespace qen
