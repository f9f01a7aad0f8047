/* The evaluator: operators, the power rules, the inline functions with
 * their domain substitutes, minimum magnitudes, function calls and the
 * once-per-evaluation formulas of eliminated columns; and the dependency
 * scan. */
#include "formula.h"
#include "support/test_host.h"
#include "support/tok_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace slpf;

// The start value is one that no case expects, so an evaluation that stores no result shows up in
// the comparison.
static double eval(test_host &t, const std::string &text, double minmag = 0) {
  auto f = parse_text(t, text);
  double v = -12345;
  EXPECT_EQ(0, slp_evaluate_formula(&t.h, nullptr, f.data(), minmag, &v)) << text;
  return v;
}

TEST(SlpEval, DomainSubstitutes) {
  struct { const char *text; double value; int error; } cases[] = {
      {"", 0, 0},
      {"y / y", 0, 0},           /* the numerator test comes first */
      {"x / y", 1e10, 0},         /* x = 5, y = 0 */
      {"- x / y", -1e10, 0},
      {"LN ( 0 )", -690, 1},
      {"LOG ( -1 )", -300, 1},
      {"LOG10 ( 1000 )", 3, 0},
      {"SQRT ( -4 )", 0, 1},
      {"ARCCOS ( 2 )", 0, 1},
      {"ARCCOS ( -2 )", M_PI, 1},
      {"ARCSIN ( -2 )", -M_PI / 2, 1},
      {"ARCSIN ( 2 )", M_PI / 2, 1},
      {"SIGN ( -3 ) + SIGN ( 0 ) * 10 + SIGN ( x ) * 100", 99, 0},
      {"ABS ( -2 ) + EXP ( 0 )", 3, 0},
      {"y ^ 0", 1, 0},
      {"y ^ 2", 0, 0},
      {"x ^ 3", 125, 0},
      {"x ^ -1", 0.2, 0},
      {"x ^ 0.5", std::sqrt(5.0), 0},
  };
  // Each case gets its own host, so evaluation_errors counts that case alone. The SIGN case adds
  // -1, 0 and 100 to 99.
  for (auto &c : cases) {
    test_host t;
    t.values = {5, 0, 0};
    EXPECT_NEAR(c.value, eval(t, c.text), 1e-12) << c.text;
    EXPECT_EQ(c.error, t.h.counters.evaluation_errors) << c.text;
  }
}

TEST(SlpEval, NegativeBases) {
  test_host t;
  t.h.log_level = 2;
  t.values = {-8, -0.1, -1.1};
  // The base is -8, and with the exponent cut to 0 the result is 1, not the real cube root -2.
  EXPECT_EQ(1.0, eval(t, "x ^ ( 1 / 3 )"));  /* exponent truncated to 0 */
  EXPECT_TRUE(t.has_message(12030));
  EXPECT_EQ(1, t.h.counters.total_evaluation_errors);
  EXPECT_EQ(0.0, eval(t, "y ^ 0.5"));        /* questionable: base taken as 0 */
  EXPECT_EQ(2, t.h.counters.total_evaluation_errors);
  /* an exponent of -1.1 lies 0.1 from an integer: truncated, not zeroed */
  t.values = {-0.2, 0, 0};
  // With the exponent cut to -1 this is 1 / -0.2 = -5.
  EXPECT_NEAR(-5.0, eval(t, "x ^ -1.1"), 1e-12);
  EXPECT_EQ(0.0, eval(t, "x ^ 0.5"));
  t.values = {-1e-8, 0, 0};
  EXPECT_EQ(0.0, eval(t, "x ^ 0.5 + 0"));    /* within the tolerance: 0 */
  // Without the raised log_level the result and the error count stay the same; only message 12030
  // is missing.
  test_host quiet;
  quiet.values = {-8, 0, 0};
  EXPECT_EQ(1.0, eval(quiet, "x ^ ( 1 / 3 )"));
  EXPECT_FALSE(quiet.has_message(12030));
  EXPECT_EQ(1, quiet.h.counters.total_evaluation_errors);
}

TEST(SlpEval, BothBindingsOfMinusAndPower) {
  test_host t;
  t.values = {3, 0, 0};
  EXPECT_EQ(9.0, eval(t, "- x ^ 2"));  /* general: (-x)^2 */
  std::vector<int> ty;
  std::vector<double> va;
  // The same text now goes through the coefficient conversion, which expects its names already
  // resolved to columns.
  infix_arrays(t, "- x ^ 2", ty, va);
  std::vector<slp_token> f;
  int read = 0;
  ASSERT_EQ(0, slp_parse_infix(&t.h, &read, ty.data(), va.data(), f));
  double v = 0;
  ASSERT_EQ(0, slp_evaluate_formula(&t.h, nullptr, f.data(), 0, &v));
  EXPECT_EQ(-9.0, v);                  /* coefficient: -(x^2) */
}

// A column value smaller in size than the minimum is raised to it with its sign kept: 1e-9 becomes
// 1e-6 and -1e-9 becomes -1e-6. Zero counts as positive.
TEST(SlpEval, MinimumMagnitude) {
  test_host t;
  t.values = {1e-9, 0, -1e-9};
  EXPECT_EQ(1e-6, eval(t, "x", 1e-6));
  EXPECT_EQ(1e-6, eval(t, "y", 1e-6));
  EXPECT_EQ(-1e-6, eval(t, "z", 1e-6));
  // A reference of type 20 to the same column is exempt from the minimum and gives the plain 1e-9.
  std::vector<slp_token> ref = {slp_tok_index(20, 1), slp_tok_index(0, 0)};
  double v = 0;
  slp_evaluate_formula(&t.h, nullptr, ref.data(), 1e-6, &v);
  EXPECT_EQ(1e-9, v);
  // A fixed column is exempt as well, so x keeps its 1e-9 even though a minimum is passed.
  t.fixed[0] = 1;
  EXPECT_EQ(1e-9, eval(t, "x", 1e-6));
}

// Counts the callbacks made, which is how the tests see whether a stored formula was computed
// again or its kept result reused.
static int g_calls = 0;
// Stands in for the host's function calls: MAX is type 12 number 40, and user function 1 takes
// exactly two arguments. The difference is used because it depends on the argument order, which a
// sum would hide. Anything else returns 32, the failure the evaluator must pass on.
static int call_counter(void *, int type, int n, const double *args, int nargs, double *r) {
  ++g_calls;
  if (type == 12 && n == 40 && nargs >= 1) {
    *r = args[0];
    for (int i = 1; i < nargs; ++i) *r = std::max(*r, args[i]);
    return 0;
  }
  if (type == 11 && n == 1 && nargs == 2) {
    *r = args[0] - args[1];  /* first argument minus second */
    return 0;
  }
  return 32;
}

TEST(SlpEval, CallsAndEliminatedFormulas) {
  test_host t;
  t.ufuncs = {"f"};
  t.h.call_function = call_counter;
  t.values = {1, 5, 2};
  g_calls = 0;
  EXPECT_EQ(5.0, eval(t, "MAX ( x , y , z )"));
  EXPECT_EQ(-4.0, eval(t, "f ( x , y )"));  /* arguments in their order */
  // The host knows no function g, so the parse fails and the helper returns an empty vector.
  auto f = parse_text(t, "g ( x )", nullptr);
  EXPECT_TRUE(f.empty());
  // One argument for f makes call_counter return 32. The message must name the function, which the
  // host supplies through object_name.
  std::vector<slp_token> bad = {slp_tok_index(22, 0), slp_tok_index(4, 1), slp_tok_index(11, 1),
                                slp_tok_index(0, 0)};
  double v = 0;
  EXPECT_EQ(32, slp_evaluate_formula(&t.h, nullptr, bad.data(), 0, &v));
  EXPECT_EQ("1Error evaluating function 'f'", t.messages.back().second);

  /* a modelling-language function without its link gives 0 and takes its
   * arguments off the stack */
  test_host nolink;
  // The 3 lies below the bracket mark on the stack. The call of type 28 drops its argument and
  // leaves 0, so the sum is 3 + 0; an argument left behind would upset the addition.
  std::vector<slp_token> ml = {slp_tok_const(3), slp_tok_index(22, 0), slp_tok_index(4, 1),
                               slp_tok_index(28, 1), slp_tok_index(31, 5), slp_tok_index(0, 0)};
  ASSERT_EQ(0, slp_evaluate_formula(&nolink.h, nullptr, ml.data(), 0, &v));
  EXPECT_EQ(3.0, v);

  /* formula 1 = f ( y , z ); x2 = two references to it */
  slp_formula_store s;
  // With y = 5 and z = 2 the stored formula is worth 3, so the two references below add up to 6.
  auto d = parse_text(t, "f ( y , z )");
  s.tokens = d;
  ASSERT_EQ(1, slp_store_formula(s, 0, 1));
  std::vector<slp_token> e = {slp_tok_index(100, 1, 4), slp_tok_index(100, 1, 4),
                              slp_tok_index(31, 5), slp_tok_index(0, 0)};
  // The counter is reset once for both evaluations that follow. The two references in one
  // evaluation share a single call, and the second evaluation must call again, which brings the
  // count to 2.
  g_calls = 0;
  ASSERT_EQ(0, slp_evaluate_formula(&t.h, &s, e.data(), 0, &v));
  EXPECT_EQ(6.0, v);
  EXPECT_EQ(1, g_calls);
  // The flag must be clear once the evaluation ends; a result still marked as current would go
  // stale when column values change.
  EXPECT_EQ(0, s.formulas[1].flags & 0x1000);
  ASSERT_EQ(0, slp_evaluate_formula(&t.h, &s, e.data(), 0, &v));
  EXPECT_EQ(2, g_calls);

  /* a formula that reaches itself through an eliminated column fails */
  size_t start = s.tokens.size();
  // The first token refers to formula 2, the number this very formula receives when it is stored
  // below, so evaluating it leads back to itself.
  std::vector<slp_token> loop = {slp_tok_index(100, 2, 1), slp_tok_const(1), slp_tok_index(31, 5),
                                 slp_tok_index(0, 0)};
  s.tokens.insert(s.tokens.end(), loop.begin(), loop.end());
  ASSERT_EQ(2, slp_store_formula(s, (int)start, 1));
  EXPECT_EQ(32, slp_evaluate_formula(&t.h, &s, loop.data(), 0, &v));

  // The scan follows the references into formula 1 and finds y and z there. Bit 256 comes from the
  // function call inside it.
  std::vector<int> cols;
  int bits = 0;
  ASSERT_EQ(0, slp_formula_columns(s, e.data(), 0, cols, &bits));
  EXPECT_EQ((std::vector<int>{2, 3}), cols);
  EXPECT_EQ(256, bits);
}

TEST(SlpEval, Dependencies) {
  test_host t;
  slp_formula_store s;
  std::vector<int> cols;
  int bits = 0;
  // Columns come back in ascending order and without repeats, although z stands first and appears
  // twice. The bits belong to the product, the quotient and the power; no function is called, so
  // 256 is absent.
  auto f = parse_text(t, "z * y + z / x ^ 2");
  slp_formula_columns(s, f.data(), 0, cols, &bits);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), cols);
  EXPECT_EQ(32 | 64 | 128, bits);
  // A column named through type 20 as a function argument is not reported as a dependency, but the
  // call still sets 256.
  std::vector<slp_token> lo = {slp_tok_index(22, 0), slp_tok_index(20, 1), slp_tok_index(12, 41),
                               slp_tok_index(0, 0)};
  slp_formula_columns(s, lo.data(), 0, cols, &bits);
  EXPECT_TRUE(cols.empty());
  EXPECT_EQ(256, bits);
  s.tokens = parse_text(t, "x * y");  /* 3 tokens */
  slp_store_formula(s, 0, 1);
  size_t start = s.tokens.size();
  // Both references name formula 1, which holds x and y, while z stands here directly; the scan
  // must merge them to 1, 2, 3.
  std::vector<slp_token> e = {slp_tok_index(100, 1, 3), slp_tok_index(4, 3), slp_tok_index(31, 5),
                              slp_tok_index(100, 1, 3), slp_tok_index(31, 5), slp_tok_index(0, 0)};
  s.tokens.insert(s.tokens.end(), e.begin(), e.end());
  ASSERT_EQ(2, slp_store_formula(s, (int)start, 1));
  slp_formula_columns(s, &s.tokens[start], 2, cols, &bits);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), cols);
  // The length counts the formula's own 5 tokens. The expanded size of 8 matches those 5 plus the
  // 3 of formula 1 taken once, although it is referenced twice.
  EXPECT_EQ(5, s.formulas[2].length);
  EXPECT_EQ(8, s.formulas[2].expanded);
}

TEST(SlpEval, UserFormulasAreNotKept) {
  test_host t;
  t.values = {2, 3, 0};
  slp_formula_store s;
  s.tokens = parse_text(t, "x");
  // The third argument 0 selects infix input. With x = 2 and y = 3 the result is 2 * ( 3 + 1 ) =
  // 8.
  int infix[] = {4, 31, 21, 4, 31, 1, 22, 0};
  double iv[] = {1, 3, 21, 2, 5, 1, 22, 0};  /* x * ( y + 1 ) */
  double v = 0;
  std::vector<slp_stack_entry> stack;
  ASSERT_EQ(0, slp_evaluateformula(&t.h, s, 0, infix, iv, &v, 0, stack));
  EXPECT_EQ(8.0, v);
  // The store holds x and its end token as before the call; tokens of a formula passed in by the
  // user must not stay behind.
  EXPECT_EQ(2u, s.tokens.size());
  // The same call with 1 takes postfix: x - y = 2 - 3 = -1.
  int post[] = {4, 4, 31, 0};
  double pv[] = {1, 2, 6, 0};
  ASSERT_EQ(0, slp_evaluateformula(&t.h, s, 1, post, pv, &v, 4, stack));
  EXPECT_EQ(-1.0, v);                /* on top of what the stack held */
  // Both successful evaluations left their result on the shared stack, one entry each.
  EXPECT_EQ(2u, stack.size());
  // "x *" lacks its right operand. The store must return to its 2 tokens on this failing path too.
  int bad[] = {4, 31, 0};
  double bv[] = {1, 3, 0};
  EXPECT_EQ(32, slp_evaluateformula(&t.h, s, 0, bad, bv, &v, 0, stack));
  EXPECT_EQ(2u, s.tokens.size());
}
