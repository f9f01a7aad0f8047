/*
** The expression evaluator over a compiled and run model: every expression
** of the table is also compiled into the model and printed by it, and the
** evaluator's value must equal what the model printed. Then its messages.
*/
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "debugfixture.h"
#include "evaluator.h"
#include "value_text.h"

namespace qen {
namespace {

// Each test prepends a model header to this block, loads the source and runs it, because the
// assignments below take effect only at run time; evaluate() then reads the live values through
// the model handle. One test checks values against the model's own output, the second checks
// result kinds, subtypes and element positions, and the last checks error texts. All of them share
// these declarations, so changing a value here, such as n = 7 or S = {5, 3, 8}, shifts expected
// results in the tables and assertions further down.
const char *const kDeclarations =
    "declarations\n"
    "  n, k: integer\n"
    "  r: real\n"
    "  s, u: string\n"
    "  b: boolean\n"
    "  A: array(1..3) of integer\n"
    "  M: array(1..2, 1..3) of real\n"
    "  C: array(set of string) of integer\n"
    "  S: set of integer\n"
    "  W: set of string\n"
    "  L: list of integer\n"
    "  P = record\n    a: integer\n    x: real\n  end-record\n"
    "  q: P\n"
    "  N: array(1..2) of set of integer\n"
    "end-declarations\n"
    "procedure proc\nend-procedure\n"
    "function twice(v: integer): integer\n  returned := 2 * v\nend-function\n"
    "n := 7; k := -3; r := 2.5; s := \"abc\"; u := \"\\195\\169\\195\\169\\195\\169\"; b := true\n"
    "A:: [10, 20, 30]\n"
    "M:: [1.5, 2, 3, 4, 5, 6.25]\n"
    "C(\"x\") := 4; C(\"yy\") := 9\n"
    "S := {5, 3, 8}\n"
    "W := {\"x\", \"yy\"}\n"
    "L := [4, 5, 6, 7]\n"
    "q.a := 11; q.x := 0.5\n"
    "N(1) := {1, 2}; N(2) := {3}\n";

/* expressions that mean the same to the model and to the evaluator */
const char *const kExpressions[] = {
    "2*3+1", "7/2", "7 div 2", "(-7) mod 2", "-7 mod 2", "-2^2", "2^3^2", "2*3^2", "-2*3", "-2+5",
    "2*-3", "2^-1", "(-8)^3", "1+2*3-4/8", "n", "n*r", "n div 2 + k", "k mod 2", "r^2",
    "A(2)", "A(1)+A(3)", "M(2,3)", "M(1,1)*2", "C(\"yy\")", "q.a", "q.x + 1", "n > 6",
    "n >= 7 and r < 2", "not n = 7", "b or false", "true and not false", "n <> 7 or k < 0",
    "s", "getsize(S)", "getsize(A)", "getsize(L)", "getsize(s)", "getsize(u)",
    "ceil(r)", "floor(-r)", "round(r)", "round(-2.5)", "abs(k)", "twice(3)",
};

/* the evaluator's value, printed as the model prints it */
std::string printed(int kind, const EvalResult &r) {
  std::ostringstream o;
  // The kind decides which member of datum is read. In the default branch the text is read only
  // for kind 0; other kinds, such as sets or lists, yield just their number.
  switch (kind) {
  case EvalNumber: {
    char buf[64];
    snprintf(buf, sizeof buf, "%g", r.datum.r);
    return buf;
  }
  case EvalBoolean: return r.datum.i ? "true" : "false";
  case EvalString: return r.datum.s;
  default: return std::string("kind ") + std::to_string(kind) + ": " + (kind ? "" : r.datum.s);
  }
}

class Evaluator : public ModelFixture {};

// The model prints one line per expression, and the second loop reads those lines back in the same
// order, so both loops must walk the table alike and skip the same entry.
TEST_F(Evaluator, ExpressionsAgreeWithTheCompiledModel) {
  std::string src = std::string("model ev\n") + kDeclarations;
  // twice(3) gets no writeln because the evaluator answers it with a message instead of a value.
  // Its counterpart below must not consume an output line, or each later expression would be
  // compared with its neighbour's result.
  for (const char *e : kExpressions)
    if (std::string(e) != "twice(3)")
      src += std::string("writeln(") + e + ")\n";
  src += "end-model\n";
  load("ev", src);
  int exitcode = 0;
  ASSERT_EQ(TRNMrunmod(model, &exitcode, ""), 0);
  std::istringstream lines(output());
  char work[4096];
  for (const char *e : kExpressions) {
    std::string want;
    if (std::string(e) == "twice(3)") want = "`twice' is not an array.";
    else ASSERT_TRUE(std::getline(lines, want)) << e;
    EvalResult r;
    int kind = evaluate(model, e, &r, 1e-13, work, sizeof work);
    // A message is compared as it stands, and printed() handles the other kinds. The text is used
    // before the next evaluate() call receives the same work buffer.
    std::string got = kind == EvalMessage ? r.datum.s : printed(kind, r);
    /* the model prints reals with its own precision: compare as numbers */
    if (kind == EvalNumber) EXPECT_NEAR(std::stod(want), r.datum.r, 1e-9) << e;
    else EXPECT_EQ(got, want) << e;
  }
}

// Pins the kind and subtype pair of each result, then single values, escapes, the comparison
// tolerance and the stop position.
TEST_F(Evaluator, KindsAndSubtypes) {
  load("k", std::string("model k\n") + kDeclarations + "end-model\n");
  int exitcode = 0;
  ASSERT_EQ(TRNMrunmod(model, &exitcode, ""), 0);
  // Subtype 1 goes with integers, 2 with reals, 3 with strings, 4 with booleans and 0 with
  // containers. The subtype does not simply follow the spelling or the value: 2.0 gives 1, while
  // 2^2 gives 2 although it equals 4.
  struct Case {
    const char *text;
    int kind, subtype;
  } cases[] = {
      {"2*3+1", EvalNumber, 1}, {"7/2", EvalNumber, 2}, {"2.0", EvalNumber, 1},
      {"-n", EvalNumber, 1},    {"r", EvalNumber, 2},   {"2^2", EvalNumber, 2},
      {"'x'", EvalString, 3},   {"TRUE", EvalBoolean, 4}, {"A", EvalArray, 0},
      {"S", EvalSet, 0},        {"L", EvalList, 0},     {"M.ndx2", EvalSet, 0},
      {"N(1)", EvalSet, 0},     {"N(2,1)", EvalNumber, 1},
  };
  char work[4096];
  for (const Case &c : cases) {
    EvalResult r;
    EXPECT_EQ(evaluate(model, c.text, &r, 1e-13, work, sizeof work), c.kind) << c.text;
    EXPECT_EQ(r.subtype, c.subtype) << c.text;
  }
  EvalResult r;
  // The first index picks the set N(2) = {3} and the second a position within it, giving 3.
  // Integer results are read from datum.r too.
  ASSERT_EQ(evaluate(model, "N(2,1)", &r, 1e-13, work, sizeof work), EvalNumber);
  EXPECT_EQ(r.datum.r, 3);
  // S was filled as {5, 3, 8}, so position 2 holds 3; a sorted set would give 5 here.
  ASSERT_EQ(evaluate(model, "S(2)", &r, 1e-13, work, sizeof work), EvalNumber);
  EXPECT_EQ(r.datum.r, 3); /* positions follow the order of insertion */
  ASSERT_EQ(evaluate(model, "L(4)", &r, 1e-13, work, sizeof work), EvalNumber);
  EXPECT_EQ(r.datum.r, 7);
  // The evaluator receives a backslash followed by t. Double quotes turn the pair into a tab,
  // while single quotes, in the next case, keep both characters.
  ASSERT_EQ(evaluate(model, "\"a\\tb\"", &r, 1e-13, work, sizeof work), EvalString);
  EXPECT_STREQ(r.datum.s, "a\tb");
  ASSERT_EQ(evaluate(model, "'a\\tb'", &r, 1e-13, work, sizeof work), EvalString);
  EXPECT_STREQ(r.datum.s, "a\\tb");
  // The expected k is the name in the model header above, not the integer variable k, whose value
  // is -3.
  ASSERT_EQ(evaluate(model, "getmodprop(15)", &r, 1e-13, work, sizeof work), EvalString);
  EXPECT_STREQ(r.datum.s, "k");
  /* the tolerance of comparisons */
  for (const char *t : {"1 = 1 + 1e-14", "not 1 < 1 + 1e-14", "not 1 + 1e-14 > 1", "1 <= 1 + 1e-14"}) {
    // The two sides differ by 1e-14, a tenth of the 1e-13 tolerance, so they count as equal and
    // the strict comparisons are false. The leading not applies to the whole comparison.
    ASSERT_EQ(evaluate(model, t, &r, 1e-13, work, sizeof work), EvalBoolean) << t;
    EXPECT_EQ(r.datum.i, 1) << t;
  }
  /* the stop position: after the first complete expression */
  size_t stop = 0;
  // With a stop pointer, text after the first expression is accepted: n gives 7 and stop is 2, the
  // index of r past the blank. Without the pointer the same text is a parse error, as the Messages
  // test expects.
  ASSERT_EQ(evaluate(model, "n r", &r, 1e-13, work, sizeof work, &stop), EvalNumber);
  EXPECT_EQ(r.datum.r, 7);
  EXPECT_EQ(stop, 2u);
}

TEST_F(Evaluator, Messages) {
  load("m", std::string("model m\n") + kDeclarations + "end-model\n");
  int exitcode = 0;
  ASSERT_EQ(TRNMrunmod(model, &exitcode, ""), 0);
  // Several texts depend on the declarations: N(1) has two elements, so N(1, 3) is out of range,
  // and M has two dimensions, so ndx3 is invalid. Positions start at 1, hence S(0) fails like
  // S(4). An unknown member such as n.foo is reported as the missing symbol getfoo.
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"1/0", "Division by zero."},
      {"1 div 0", "Division by zero."},
      {"5 mod 0", "Division by zero."},
      {"0^0", "Math error."},
      {"(-8)^0.5", "Math error."},
      {"1 = 1 = 1", "Parse error."},
      {"1 +", "Parse error."},
      {"n r", "Parse error."},
      {"A()", "Parse error."},
      {"n >> n", "Parse error."},
      {"true and 1", "Wrong type for `and'."},
      {"s + s", "Wrong type for `+'."},
      {"not 1", "Wrong type for `not'."},
      {"1 < 'x'", "Wrong type for `<'."},
      {"nosuch", "Symbol `nosuch' not found."},
      {"P", "Symbol `P' not found."},
      {"proc", "`proc' is a procedure."},
      {"twice", "`twice' is a function."},
      {"M(1)", "Wrong number of indices for `M'."},
      {"M(1, 4)", "An index is out of range for `M'."},
      {"M(1, 'x')", "Wrong type for index 2 of `M'."},
      {"C(1)", "Wrong type for index 1 of `C'."},
      {"N(1, 3)", "An index is out of range for `N(...)'."},
      {"S(0)", "An index is out of range for `S'."},
      {"S(4)", "An index is out of range for `S'."},
      {"S('a')", "Invalid indexing for `S'."},
      {"L(5)", "An index is out of range for `L'."},
      {"n(1)", "`n' is not an array."},
      {"q.z", "Field `z' not found."},
      {"n.foo", "Symbol `getfoo' not found."},
      {"M.ndx3", "Invalid index number."},
      {"nofunc(1)", "Symbol `nofunc' not found."},
      {"ceil('x')", "Wrong type for `ceil'."},
      {"ceil(1, 2)", "Parse error."},
      {"getmodprop(6)", "Invalid property 6."},
      {"getparam('nosuchmod.x')", "No module named `nosuchmod'."},
      {"getparam('nosuchparam')", "The parameter `nosuchparam' cannot be accessed."},
  };
  char work[4096];
  for (const Case &c : cases) {
    EvalResult r;
    EXPECT_EQ(evaluate(model, c.text, &r, 1e-13, work, sizeof work), EvalMessage) << c.text;
    EXPECT_STREQ(r.datum.s, c.message) << c.text;
  }
  /* fewer than 128 free bytes: every message is "Buffer overflow" */
  char small[100];
  EvalResult r;
  // The real message would fit in 100 bytes, but the limit depends on the free space, not on the
  // length of the text.
  EXPECT_EQ(evaluate(model, "1/0", &r, 1e-13, small, sizeof small), EvalMessage);
  EXPECT_STREQ(r.datum.s, "Buffer overflow");
  // Only 16 of the 100 bytes are offered, fewer than the string literal needs, so a plain value
  // overflows as well.
  EXPECT_EQ(evaluate(model, "'a very long string that does not fit'", &r, 1e-13, small, 16), EvalMessage);
  EXPECT_STREQ(r.datum.s, "Buffer overflow");
}

} // namespace
} // namespace qen
