/* The formula store (hashing, modes, rebuilds, infix read-back) and the
 * formula and token texts. */
#include "formula.h"
#include "support/test_host.h"
#include "support/tok_helpers.h"

#include <gtest/gtest.h>

using namespace slpf;

// Tests the formula store and the two ways back out of its tokens, to the user's infix arrays and
// to text. Store cases go through add, which puts the formula and an end token at the tail of the
// token array before it asks slp_store_formula for an id. Text cases build postfix vectors from
// col, op and num, and text_of supplies the end token before it writes them through a test_host,
// which provides names and collects messages.
static int add(slp_formula_store &s, std::vector<slp_token> f, int mode = 1) {
  int start = (int)s.tokens.size();
  f.push_back(slp_tok_index(0, 0));
  s.tokens.insert(s.tokens.end(), f.begin(), f.end());
  int before = s.count();
  int k = slp_store_formula(s, start, mode);
  // A nonzero id with an unchanged count means an equal formula was found, so the copy just
  // appended is cut off again. FindsEqualFormulasOnce relies on this when it compares the token
  // array size.
  if (k && s.count() == before) s.tokens.resize(start);  /* the loader's side */
  return k;
}

// Column numbers count from 1: col(1) prints as x and col(3) as z.
static slp_token col(int n) { return slp_tok_index(4, n); }
// Codes used below: 1 negation, 2 power, 3 times, 4 divide, 5 plus, 6 minus.
static slp_token op(int c) { return slp_tok_index(31, c); }
static slp_token num(double d) { return slp_tok_const(d); }

TEST(SlpStore, FindsEqualFormulasOnce) {
  slp_formula_store s;
  int a = add(s, {col(1), num(2), op(3)});
  size_t used = s.tokens.size();
  EXPECT_EQ(a, add(s, {col(1), num(2.0), op(3)}));
  EXPECT_EQ(used, s.tokens.size());
  // Swapped operands give a different formula with the same signature, so a signature match alone
  // does not prove equality.
  int b = add(s, {num(2), col(1), op(3)});
  EXPECT_NE(a, b);
  EXPECT_EQ(s.formulas[a].signature, s.formulas[b].signature);
  // Mode 0 searches without storing, and 0 means not found.
  EXPECT_EQ(0, add(s, {col(2)}, 0));
  // Mode 2 stores a second copy although an equal formula exists, so the count is 3: a, b and c.
  int c = add(s, {col(1), num(2), op(3)}, 2);
  EXPECT_NE(a, c);
  EXPECT_EQ(3, s.count());
}

TEST(SlpStore, RebuildsAndFindsAfterClear) {
  slp_formula_store s;
  s.formula_hash = 1000;
  add(s, {col(1)});
  EXPECT_EQ(1009, s.used_hash);
  std::vector<int> ids;
  for (int i = 0; i < 2000; ++i) ids.push_back(add(s, {col(i + 2), num(i), op(5)}));
  // 2001 formulas make the right side 6003, so the table must have grown from 1009 to at least
  // 3002 slots, less than two thirds full.
  EXPECT_GT(s.used_hash * 2, 3 * s.count());
  slp_clear_formula_hash(s);
  EXPECT_EQ(0, s.used_hash);
  // Searching in mode 0 after the clear shows that the table is rebuilt from the stored formulas
  // with their old ids, since nothing new can be added.
  for (int i = 0; i < 2000; i += 97) EXPECT_EQ(ids[i], add(s, {col(i + 2), num(i), op(5)}, 0));
  EXPECT_EQ(3u, slp_next_odd_prime(2));
  EXPECT_EQ(1009u, slp_next_odd_prime(1000));
  EXPECT_EQ(1201u, slp_next_odd_prime(1200));
}

TEST(SlpStore, FormulaToUserInfix) {
  // Postfix for ( x + y ) * 2. Infix adds two brackets, which makes 7 entries, and the end entry
  // needs an eighth.
  std::vector<slp_token> f = {col(1), col(2), op(5), num(2), op(3), slp_tok_index(0, 0)};
  int types[8], count = 0;
  double values[8];
  ASSERT_EQ(0, slp_formula_to_user(nullptr, f.data(), 8, &count, types, values));
  EXPECT_EQ(7, count);
  int et[] = {21, 4, 31, 4, 22, 31, 1, 0};
  double ev[] = {21, 1, 5, 2, 22, 3, 2, 0};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(et[i], types[i]) << i;
    EXPECT_EQ(ev[i], values[i]) << i;
  }
  test_host t;
  // Room for 7 fails because the end entry counts too.
  EXPECT_EQ(32, slp_formula_to_user(&t.h, f.data(), 7, &count, types, values));
  EXPECT_TRUE(t.has_message(12192));
  /* an eliminated column comes back as the column itself */
  std::vector<slp_token> e = {slp_tok_index(100, 4, 3), slp_tok_index(0, 0)};
  ASSERT_EQ(0, slp_formula_to_user(nullptr, e.data(), 2, &count, types, values));
  EXPECT_EQ(4, types[0]);
  EXPECT_EQ(3.0, values[0]);
}

// The result is read as a C string from a buffer of exactly size bytes, so the writer has to place
// its NUL inside that size.
static std::string text_of(test_host &t, std::vector<slp_token> f, size_t size = 4000,
                           int *rc = nullptr) {
  f.push_back(slp_tok_index(0, 0));
  std::vector<char> buf(size);
  int r = slp_formula_to_text(&t.h, f.data(), buf.data(), size);
  if (rc) *rc = r;
  return buf.data();
}

TEST(SlpText, LeadingFactorAndBrackets) {
  test_host t;
  // A constant multiplied onto a compound formula moves to the front, and -1 becomes a bare minus.
  // Negation binds tighter than power, so - ( x ^ 2 ) needs its brackets while "- x ^ y" means ( -
  // x ) ^ y. Power groups to the right. Function arguments stand last first in the tokens.
  struct { std::vector<slp_token> f; const char *text; } cases[] = {
      {{col(1), num(2.5), op(3)}, "x * 2.5"},
      {{col(1), col(2), op(3), num(2.5), op(3)}, "2.5 * x * y"},
      {{col(1), col(2), op(3), num(-1), op(3)}, "- x * y"},
      {{col(1), col(2), op(5), num(2.5), op(3)}, "2.5 * ( x + y )"},
      {{col(1), num(2), op(2), num(-1), op(3)}, "- ( x ^ 2 )"},
      {{col(1), col(2), op(3), num(1e-9), op(3)}, "1.0E-9 * x * y"},
      {{col(1), col(2), col(3), op(5), op(6)}, "x - ( y + z )"},
      {{col(1), col(2), col(3), op(3), op(4)}, "x / ( y * z )"},
      {{col(1), col(2), op(5), col(3), op(1), op(3)}, "( x + y ) * - z"},
      {{col(1), col(2), op(3), op(1)}, "- ( x * y )"},
      {{col(1), col(2), op(3), col(3), op(4)}, "x * y / z"},
      {{col(1), col(2), col(3), op(2), op(2)}, "x ^ y ^ z"},
      {{col(1), col(2), op(2), col(3), op(2)}, "( x ^ y ) ^ z"},
      {{col(1), op(1), col(2), op(2)}, "- x ^ y"},
      {{col(1), col(2), op(1), op(2)}, "x ^ - y"},
      {{slp_tok_index(22, 0), col(3), slp_tok_index(24, 2), col(2), col(1), slp_tok_index(12, 40)},
       "MAX ( x , y : z )"},
      {{num(1e7)}, "1.000000e+07"},
  };
  for (auto &c : cases) EXPECT_EQ(c.text, text_of(t, c.f)) << c.text;
}

TEST(SlpText, NameModes) {
  test_host t;
  t.columns[2] = "my col";
  t.columns[1] = "y   ";
  t.ufuncs = {"f", "g"};
  char buf[100];
  // Item 2 is columns[1], and its trailing blanks are dropped.
  slp_itemtext(&t.h, 4, 2, buf, sizeof buf);
  EXPECT_STREQ("y", buf);
  slp_itemtext(&t.h, 4, 3, buf, sizeof buf);
  EXPECT_STREQ("my col", buf);
  // Mode 2 rewrites just the name with a blank in it; mode 1 below replaces names by type and
  // number.
  t.h.scramble_names = 2;
  slp_itemtext(&t.h, 4, 3, buf, sizeof buf);
  EXPECT_STREQ("COL3_my_col", buf);
  slp_itemtext(&t.h, 4, 2, buf, sizeof buf);
  EXPECT_STREQ("y", buf);
  t.h.scramble_names = 1;
  slp_itemtext(&t.h, 4, 3, buf, sizeof buf);
  EXPECT_STREQ("COL3", buf);
  slp_itemtext(&t.h, 11, 2, buf, sizeof buf);
  EXPECT_STREQ("UFUN2 (", buf);
  t.h.unique_prefix = "P_";
  slp_itemtext(&t.h, 8, 7, buf, sizeof buf);
  EXPECT_STREQ("P_ROW7", buf);
  t.h.scramble_names = 0;
  slp_itemtext(&t.h, 10, 0, buf, sizeof buf);
  EXPECT_STREQ("x", buf);
  slp_itemtext(&t.h, 24, 2, buf, sizeof buf);
  EXPECT_STREQ(":", buf);
  slp_itemtext(&t.h, 11, 1, buf, sizeof buf);
  EXPECT_STREQ("f (", buf);
  slp_itemtext(&t.h, 2, 5, buf, sizeof buf);
  EXPECT_STREQ("P_CV5", buf);
  // Type 6 writes nothing, so the old buffer content must survive.
  strcpy(buf, "keep");
  slp_itemtext(&t.h, 6, 1, buf, sizeof buf);
  EXPECT_STREQ("keep", buf);
  slp_itemtext(&t.h, 99, 1, buf, sizeof buf);
  EXPECT_STREQ("???", buf);
}

TEST(SlpText, ShortBufferCutsAndTerminates) {
  test_host t;
  for (const char *n : {"a", "b", "c", "d", "e"}) t.column(n);
  int rc = 0;
  // Columns 4 to 8 are a to e. Ten bytes hold the nine characters of "a + b + c" and the NUL, and
  // the cut is reported as 1.
  std::string s = text_of(t, {col(4), col(5), op(5), col(6), op(5), col(7), op(5), col(8), op(5)},
                          10, &rc);
  EXPECT_EQ(1, rc);
  EXPECT_EQ("a + b + c", s);
  EXPECT_EQ("a + b + c + d + e",
            text_of(t, {col(4), col(5), op(5), col(6), op(5), col(7), op(5), col(8), op(5)}, 100, &rc));
  EXPECT_EQ(0, rc);
}
