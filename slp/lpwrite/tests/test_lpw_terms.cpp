/* test_lpw_terms.cpp: the two term writers, on texts worked out by hand:
 * signs and blanks of first and later terms, coefficients near 1, the
 * constant term of the "=" column, wrapping at the width, and formula
 * texts cut at blanks or written whole after a fresh indent. */
#include "lpw_fixture.h"

// One call of slp_write_linear_term. A negative pos marks a first term: 3 at -2 gives "3 * x" with
// no leading " + ".
struct LinearCase {
  int pos;
  const char *name;
  double value;
  const char *text;
  // Not always pos plus the characters written: " - 4" is four characters but moves 10 to 16.
  int after;
};

// At width 80 " + 2 * abcdef" counts as 12: from 68 it ends at exactly 80 and stays, from 75 it
// would pass 80 and wraps.
TEST(LpwTerms, LinearTermsSignsNumbersAndWrapping) {
  const LinearCase cases[] = {
      {-2, "x", 3, "3 * x", 7},
      {-2, "x", -3, "- 3 * x", 9},
      {-2, "x", 1, "x", 3},
      {-2, "x", 1 + 1e-9, "x", 3},
      {7, "y", -1, " - y", 10},
      {10, "z", 2.5, " + 2.5 * z", 19},
      {10, "", 1, " + 1", 12},
      {10, "", -4, " - 4", 16},
      {-2, "", 2, "2", 6},
      {75, "abcdef", 2, "\n          + 2 * abcdef", 21},
      {68, "abcdef", 2, " + 2 * abcdef", 80},
      {10, "w", 2e7, " + 2.000000e+07 * w", 27},
  };
  for (const LinearCase &c : cases) {
    // The writer advances the position through the pointer, so the const case needs a copy.
    int pos = c.pos;
    std::string s = lpw_capture(
        [&](FILE *f) { return slp_write_linear_term(f, &pos, 80, 10, c.name, c.value); });
    EXPECT_EQ(s, c.text) << c.name << " " << c.value;
    EXPECT_EQ(pos, c.after) << c.name << " " << c.value;
  }
}

struct FormulaCase {
  int pos, indent;
  const char *name;
  const char *formula;
  double value;
  const char *text;
  int after;
};

// With a negative pos the count starts at the indent: 10 + 14 characters = 24. Continuation lines
// get indent + 1 blanks, so "dddd eeee )" ends at 11 + 11 = 22.
TEST(LpwTerms, FormulaTermsBracketAndCutTheirFormula) {
  const FormulaCase cases[] = {
      {-6, 10, "x", "y + 1", 1, " x * ( y + 1 )", 24},
      {-2, 2, "", "y", 1, " ( y )", 8},
      {30, 10, "x", "y", -2.5, " - 2.5 * x * ( y )", 48},
      {30, 10, "x", "y", -1, " - x * ( y )", 42},
      {60, 10, "", "aaaa bbbb cccc dddd eeee", 1,
       " + ( aaaa bbbb cccc\n           dddd eeee )", 22},
      {70, 10, "", "abcdefghijklmnopqrstuvwxyz", 1,
       " + (\n           abcdefghijklmnopqrstuvwxyz )", 39},
      {78, 10, "x", "y", 1, "\n           + x * ( y )", 22},
      {10, 10, "", "", 1, " + ( )", 16},
  };
  for (const FormulaCase &c : cases) {
    int pos = c.pos;
    // The + 1 takes in the terminating zero; the vector is a writable buffer, which a literal is
    // not.
    std::vector<char> f(c.formula, c.formula + strlen(c.formula) + 1);
    std::string s = lpw_capture([&](FILE *out) {
      return slp_write_formula_term(out, &pos, 80, c.indent, c.name, f.data(), c.value);
    });
    EXPECT_EQ(s, c.text) << c.formula;
    EXPECT_EQ(pos, c.after) << c.formula;
  }
}

TEST(LpwTerms, AWordLongerThanTheLineIsWrittenWholeAtTheIndent) {
  std::string word(100, 'q');
  std::vector<char> f(word.begin(), word.end());
  // The string's iterator range leaves out the terminator.
  f.push_back(0);
  int pos = 10;
  std::string s = lpw_capture(
      [&](FILE *out) { return slp_write_formula_term(out, &pos, 80, 10, "", f.data(), 1); });
  EXPECT_EQ(s, " + (\n           " + word + " )");
}

TEST(LpwTerms, AFailedWriteGives32) {
  FILE *f = fopen("/dev/full", "w");
  ASSERT_NE(f, nullptr);
  // Without buffering the full device fails each write itself, not a later flush or fclose.
  setvbuf(f, nullptr, _IONBF, 0);
  int pos = -2;
  char text[] = "x + y";
  EXPECT_EQ(slp_write_linear_term(f, &pos, 80, 2, "x", 2), 32);
  EXPECT_EQ(slp_write_formula_term(f, &pos, 80, 2, "x", text, 2), 32);
  fclose(f);
}
