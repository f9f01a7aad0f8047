/*
** Value texts of a compiled and run model: every kind of value in every
** mode, the cuts of long sets, lists and arrays (a set of a million
** elements among them), records, decision variables before any solve, and
** what the user types (identifiers, array elements, expressions).
*/
#include <gtest/gtest.h>

#include "debugfixture.h"
#include "value_text.h"

namespace qen {
namespace {

// Checks the value texts against a real model: the fixture compiles and runs it once per test, so
// the values come from the model's own assignments. Tests then ask through `of`, which hands over
// the shared ctx, and change ctx fields such as listing or executing to switch the behaviour under
// test. Google Test builds a new fixture for each test, so such changes do not leak into the next
// one. The quoting test needs no model, and the tests after it use a second, smaller fixture whose
// array indices contain quotes and commas.
class ValueTexts : public ModelFixture {
protected:
  void SetUp() override {
    ModelFixture::SetUp();
    // The sizes sit on the limits where texts are cut: S9 and S10 for sets, A10 and A11 for array
    // summaries. BIG holds the even numbers up to 2000000, so its last five elements are known. E
    // and Z are never filled and stand for the empty cases, and x and c are never solved, so their
    // solution values are expected as 0.
    load("vt", "model vt\n"
               "declarations\n"
               "  i: integer\n"
               "  r, tiny: real\n"
               "  s: string\n"
               "  b: boolean\n"
               "  S3: set of integer\n"
               "  S9, S10, BIG: set of integer\n"
               "  E: set of string\n"
               "  W: set of string\n"
               "  L: list of integer\n"
               "  L12: list of integer\n"
               "  A: array(1..3) of integer\n"
               "  A10: array(1..10) of integer\n"
               "  A11: array(1..11) of integer\n"
               "  D: dynamic array(W) of real\n"
               "  Z: dynamic array(W) of real\n"
               "  M: array(1..2, 1..2) of real\n"
               "  P = record\n    a: integer\n    x: real\n  end-record\n"
               "  q: P\n"
               "  x: mpvar\n"
               "  c: linctr\n"
               "  pb: mpproblem\n"
               "end-declarations\n"
               "i := -42; r := 2.5; tiny := 1e-12; s := \"two words\"; b := true\n"
               "S3 := {1, 2, 3}\n"
               "forall(k in 1..9) S9 += {k}\n"
               "forall(k in 1..10) S10 += {k}\n"
               "forall(k in 1..1000000) BIG += {2 * k}\n"
               "W := {\"a\", \"b\"}\n"
               "L := [4, 5, 6]\n"
               "forall(k in 1..12) L12 += [k]\n"
               "A:: [10, 20, 30]\n"
               "forall(k in 1..10) A10(k) := k\n"
               "forall(k in 1..11) A11(k) := k\n"
               "D(\"a\") := 1.5; D(\"b\") := -2\n"
               "M:: [1, 2, 3, 4.5]\n"
               "q.a := 1; q.x := 2.5\n"
               "c := 2 * x >= 1\n"
               "end-model\n");
    int exitcode = 0;
    // Declarations alone leave the variables unassigned, so the run must succeed first. A fatal
    // failure in SetUp keeps the test body from running.
    ASSERT_EQ(TRNMrunmod(model, &exitcode, ""), 0);
    ctx.model = model;
    // Lies between tiny (1e-12), which must print as 0, and the ordinary values, which must stay
    // unchanged.
    ctx.zeroTolerance = 1e-9;
  }
  std::string of(const std::string &text, int mode) { return evaluateText(ctx, text, mode); }
  ValueTextContext ctx;
};

// The table pins the differences between modes and kinds. An inline set is whole at 9 elements,
// but at 10 it already gets " ... " between its first and last five, although none is left out. An
// inline array shows only its first five entries and then "...". An unknown name gives a message
// inline but an empty text in brief mode.
TEST_F(ValueTexts, EveryKindInEveryMode) {
  struct Case {
    const char *text;
    int mode;
    std::string want;
  } cases[] = {
      {"i", TextInline, "-42"},
      {"i", TextBrief, "-42"},
      {"i", TextSummary, "-42"},
      {"r", TextInline, "2.5"},
      {"tiny", TextInline, "0"}, /* within the zero tolerance */
      {"s", TextInline, "\"two words\""},
      {"b", TextBrief, "true"},
      {"S3", TextInline, "{1,2,3}"},
      {"S3", TextBrief, "set<3>"},
      {"S3", TextSummary, "S3 contains 3 elements of type 'integer'\r\n1\r\n2\r\n3"},
      {"S9", TextInline, "{1,2,3,4,5,6,7,8,9}"},
      {"S10", TextInline, "{1,2,3,4,5, ... ,6,7,8,9,10}"},
      {"BIG", TextInline, "{2,4,6,8,10, ... ,1999992,1999994,1999996,1999998,2000000}"},
      {"BIG", TextBrief, "set<1000000>"},
      {"BIG", TextSummary, "BIG contains 1000000 elements of type 'integer'\r\n2\r\n4\r\n6\r\n8\r\n10\r\n"
                           " ... \n1999992\r\n1999994\r\n1999996\r\n1999998\r\n2000000"},
      {"E", TextSummary, "E contains 0 elements of type 'string'\r\n"},
      {"E", TextInline, "{}"},
      {"W", TextInline, "{\"a\",\"b\"}"},
      {"L", TextInline, "<4,5,6>"},
      {"L", TextBrief, "list<3>"},
      {"L", TextSummary, "L lists 3 elements.\r\n4\r\n5\r\n6"},
      {"L12", TextInline, "<1,2,3,4,5,...,8,9,10,11,12>"},
      {"A", TextInline, "[A(1)=10,   A(2)=20,   A(3)=30]"},
      {"A", TextSummary, "A has 1 dimension(s) and contains a total of 3 elements of type 'integer'\r\n"
                         "A(1)=10\r\nA(2)=20\r\nA(3)=30"},
      {"A10", TextInline, "[A10(1)=1,   A10(2)=2,   A10(3)=3,   A10(4)=4,   A10(5)=5,   ...]"},
      {"D", TextInline, "[D(\"a\")=1.5,   D(\"b\")=-2]"},
      {"Z", TextInline, "Array is empty"},
      {"Z", TextSummary, "Array is empty"},
      {"M", TextInline, "[M(1,1)=1,   M(1,2)=2,   M(2,1)=3,   M(2,2)=4.5]"},
      {"q", TextInline, "|a=1 x=2.5|"},
      {"P", TextInline, "|a:'integer' x:'real'|"},
      {"x", TextInline, "Solution: 0, Reduced cost: 0"},
      {"c", TextInline, "Activity: 0, Slack: 0, Dual: 0"},
      /* a problem: its type's name is no identifier of the model, so it has
         no text of its own */
      {"pb", TextInline, ""},
      {"pb", TextBrief, ""},
      /* array elements and expressions */
      {"A(2)", TextInline, "20"},
      {"M(2, 2)", TextInline, "4.5"},
      {"D(\"b\")", TextInline, "-2"},
      {"i + 1", TextInline, "-41"},
      {"r * 2", TextSummary, "5"},
      {"s", TextInline, "\"two words\""},
      {"s + 'x'", TextInline, "Wrong type for `+'."},
      {"'lit'", TextInline, "'lit'"},
      {"i > 0", TextInline, "false"},
      {"A.ndx1", TextInline, "{1,2,3}"},
      {"nosuch", TextInline, "Symbol `nosuch' not found."},
      {"nosuch", TextBrief, ""},
      {"i + 1", TextListing, ""},
  };
  // EXPECT rather than ASSERT, so that one wrong text does not hide the cases after it; name and
  // mode identify the row.
  for (const Case &c : cases) EXPECT_EQ(of(c.text, c.mode), c.want) << c.text << " mode " << c.mode;
}

// An array summary holds ten elements at most: A10 ends with its tenth, while A11 stops there and
// adds "..." on a line of its own.
TEST_F(ValueTexts, SummaryCutsOfArrays) {
  // The compared tails are exact lengths: "A10(10)=10" has 10 characters, and A11's tail has 15
  // with the line end and the dots.
  std::string ten = of("A10", TextSummary), eleven = of("A11", TextSummary);
  EXPECT_EQ(ten.substr(ten.size() - 10), "A10(10)=10") << ten; /* no "..." and no line end */
  EXPECT_EQ(eleven.substr(eleven.size() - 15), "A11(10)=10\r\n...") << eleven;
}

TEST_F(ValueTexts, ListingAppendsEveryElement) {
  std::string view;
  // In listing mode the text is appended here and the returned string stays empty, so the three
  // calls below must leave their blocks in call order.
  ctx.listing = &view;
  EXPECT_EQ(of("S3", TextListing), "");
  EXPECT_EQ(of("A", TextListing), "");
  EXPECT_EQ(of("L", TextListing), "");
  EXPECT_EQ(view, "S3 contains 3 elements of type 'integer'\r\n1\r\n2\r\n3\r\n"
                  "A has 1 dimension(s) and contains a total of 3 elements of type 'integer'\r\n"
                  "A(1)=10\r\nA(2)=20\r\nA(3)=30\r\n"
                  "L lists 3 elements of type 'integer'\r\n4\r\n5\r\n6\r\n");
  // Emptied so that the count below covers BIG alone.
  view.clear();
  EXPECT_EQ(of("BIG", TextListing), "");
  // A listing is not cut: one heading line plus 1000000 element lines make 1000001 line ends.
  EXPECT_EQ(std::count(view.begin(), view.end(), '\n'), 1000001);
}

// While executing is set, inline and summary texts are refused but brief ones still read the
// model.
TEST_F(ValueTexts, NotWhileTheModelRuns) {
  ctx.executing = true;
  EXPECT_EQ(of("i", TextInline), kValueNotAvailable);
  EXPECT_EQ(of("i", TextSummary), kValueNotAvailable);
  EXPECT_EQ(of("i", TextBrief), "-42"); /* allowed beside traced lines */
  // A break lifts the refusal even though executing is still true.
  ctx.inBreak = true;
  EXPECT_EQ(of("i", TextInline), "-42");
  // A context that was given no model yields an empty text, not the not-available one.
  ValueTextContext none;
  EXPECT_EQ(evaluateText(none, "i", TextInline), "");
}

TEST_F(ValueTexts, TheRunContextsEvaluator) {
  RunContext rc;
  rc.model = model;
  rc.zeroTolerance = 1e-9;
  // The evaluator is built once and must follow later changes of rc, as the end of this test flips
  // its fields without building another.
  RunValueTexts eval(rc);
  WatchList w;
  w.setIdentifier(0, "i");
  w.setIdentifier(1, "A");
  w.setIdentifier(2, "tiny + 1");
  std::vector<std::string> lines = w.printLines(eval);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], " i=-42 ");
  EXPECT_EQ(lines[2], " A=[A(1)=10,   A(2)=20,   A(3)=30] ");
  // The sum is 1.000000000001, which prints as 1.
  EXPECT_EQ(lines[3], " tiny + 1=1 ");
  rc.executing = true;
  EXPECT_EQ(eval.evaluateText("i", ValueInline), kValueNotAvailable);
  EXPECT_EQ(eval.evaluateText("S3", ValueBrief), "set<3>");
  rc.model = nullptr;
  // Cleared together with the model, so that the empty text below can only come from the missing
  // model.
  rc.executing = false;
  EXPECT_EQ(eval.evaluateText("i", ValueInline), "");
}

// In these codes the last digit selects the element type and the leading one the structure: 0x2002
// is an array of real, 0x3001 a set of integer. 0x1002 still reads as plain real, and 0x7000 gives
// an empty text.
TEST_F(ValueTexts, TypeDescriptions) {
  struct Case {
    int type;
    std::string want;
  } cases[] = {
      {1, "'integer'"}, {0x1002, "'real'"}, {3, "'string'"}, {4, "'boolean'"},
      {5, "'decision variable'"}, {6, "'linear constraint'"},
      {0x2002, "'array(...) of 'real''"}, {0x3001, "'set of 'integer''"},
      {0x4003, "'list of 'string''"}, {0x7000, ""},
  };
  for (const Case &c : cases) EXPECT_EQ(typeToString(model, c.type), c.want) << c.type;
}

// Spaces around indices do not matter. An index outside 1..3, too many indices, a name that is no
// array and a string index without quotes all give an empty text instead of a message.
TEST_F(ValueTexts, ArrayElementTexts) {
  struct Case {
    const char *text, *want;
  } cases[] = {
      {"A(2)", "20"}, {"A( 3 )", "30"}, {"M(1, 2)", "2"}, {"M(1,2)", "2"},
      {"D(\"a\")", "1.5"}, {"A(4)", ""}, {"A(1,1)", ""}, {"i(1)", ""}, {"D(a)", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(arrayElementText(ctx, c.text), c.want) << c.text;
}

// Double quotes are the default. Single quotes are used when the text has double quotes but no
// single ones; with both present, double quotes enclose it and the inner ones get a backslash. A
// lone backslash is not doubled.
TEST(QuotedIndexValues, EachKindOfQuoteInside) {
  struct Case {
    const char *text, *quoted;
  } cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"it's", "\"it's\""},
      {"say \"hi\"", "'say \"hi\"'"},
      {"it's \"hi\"", "\"it's \\\"hi\\\"\""},
      {"back\\slash", "\"back\\slash\""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(quoteParameterValue(c.text), c.quoted) << c.text;
    std::string back;
    // Quoting must be reversible, because a listed entry name is later used to look the entry up.
    ASSERT_TRUE(unquoteParameterValue(c.quoted, &back)) << c.quoted;
    EXPECT_EQ(back, c.text) << c.quoted;
  }
  std::string out;
  // Refused are an empty text, one without quotes, an unclosed one, one closed by the other quote,
  // and a single character that would have to both open and close.
  for (const char *bad : {"", "x", "\"open", "'mixed\"", "\""})
    EXPECT_FALSE(unquoteParameterValue(bad, &out)) << bad;
}

/* Entries of an array over texts with quotes: written with the quotes
   that keep them whole, and found again by those names. */
class QuotedEntries : public ModelFixture {
protected:
  void SetUp() override {
    ModelFixture::SetUp();
    // Two levels of escapes apply: the C++ literal leaves \" for the model, whose strings then
    // hold bare double quotes. The third index has a comma, which must not be taken for a
    // separator between indices.
    load("qe", "model qe\n"
               "declarations\n"
               "  T = {\"say \\\"hi\\\"\", \"it's \\\"x\\\"\", \"plain, too\"}\n"
               "  V: array(T) of integer\n"
               "end-declarations\n"
               "V(\"say \\\"hi\\\"\") := 1; V(\"it's \\\"x\\\"\") := 2; V(\"plain, too\") := 3\n"
               "end-model\n");
    int exitcode = 0;
    ASSERT_EQ(TRNMrunmod(model, &exitcode, ""), 0);
    ctx.model = model;
    ctx.zeroTolerance = 1e-9;
  }
  ValueTextContext ctx;
};

// The names the listing prints are the ones typed back below, so writing and parsing of indices
// must agree.
TEST_F(QuotedEntries, ListedAndFoundAgain) {
  std::string listing;
  ctx.listing = &listing;
  evaluateText(ctx, "V", TextListing);
  for (const char *line : {"V('say \"hi\"')=1", "V(\"it's \\\"x\\\"\")=2", "V(\"plain, too\")=3"})
    EXPECT_NE(listing.find(line), std::string::npos) << line << " in\n" << listing;
  ctx.listing = nullptr;
  EXPECT_EQ(arrayElementText(ctx, "V('say \"hi\"')"), "1");
  EXPECT_EQ(arrayElementText(ctx, "V(\"it's \\\"x\\\"\")"), "2");
  EXPECT_EQ(arrayElementText(ctx, "V(\"plain, too\")"), "3");
}

} // namespace
} // namespace qen
