/* Terms of a formula for one variable, the term marks of the top-level
 * sum, and extended variable arrays in a tree. */
#include "analytic_fixture.h"

#include <gtest/gtest.h>

using namespace slpf;
using namespace slpa;

static std::string term(analytic_fixture &f, const std::string &words, int column) {
  slp_difftree t;
  int root = f.build_tokens(t, postfix(words));
  f.mark(t, column);
  std::vector<int32_t> ty(t.capacity + 1), in(t.capacity + 1);
  std::vector<double> va(t.capacity + 1);
  int n = -1;
  slp_analytic_extract_term(&f.h, &t, root, ty.data(), va.data(), in.data(), &n, 1);
  return n ? show_tokens(slp_analytic_tokens(ty.data(), va.data(), in.data(), n)) : "";
}

TEST(AnalyticTerms, TermOfOneVariable) {
  analytic_fixture f;
  const struct { const char *formula; int column; const char *term; } cases[] = {
      {"x y +", 1, "4:1"},
      {"x y +", 2, "4:2"},
      {"y x -", 1, "4:1 31:1"},
      {"x y -", 1, "4:1"},
      {"x y + z *", 1, "4:1 4:2 31:5 4:3 31:3"},   /* nothing skipped below a product */
      {"3 x 2 + -", 1, "4:1 31:1"},
      {"y z +", 1, ""},
      {"x y * z + x 2 ^ -", 1, "4:1 4:2 31:3 4:1 1:2 31:2 31:6"},
      {"y x neg -", 1, "4:1 31:1 31:1"},
      {"z ( x SIN +", 1, "22:0 4:1 12:27"},
      {"( y x MAX 1 +", 1, "22:0 4:2 4:1 12:34"},
  };
  for (auto &c : cases) EXPECT_EQ(term(f, c.formula, c.column), c.term) << c.formula;
}

/* the second words that the marks leave on the formula's own tokens */
static std::vector<int> marks(analytic_fixture &f, const std::string &words) {
  int n = f.add_tokens(postfix(words));
  slp_difftree t;
  int root = f.build(t, n);
  slp_analytic_mark_special_nodes(&f.h, &t, root, f.store.formulas[n].start);
  for (int v = 1; v <= root; ++v) EXPECT_EQ(t.FBSign[v], 0);
  std::vector<int> out;
  for (const slp_token *k = f.tokens(n); k->type; ++k) out.push_back(k->type == TSLP_TOKEN_CONSTANT ? 0 : k->v.w.aux);
  return out;
}

TEST(AnalyticTerms, TermMarksOfTheTopLevelSum) {
  analytic_fixture f;
  /* a b * c d * + e f * + : only the first + is marked */
  EXPECT_EQ(marks(f, "x y * z x * + y z * +"), (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  /* x - y*z: only the root, never written */
  EXPECT_EQ(marks(f, "x y z * -"), (std::vector<int>{0, 0, 0, 0, 0}));
  /* a*b - c*d + e: the - gets +1 */
  EXPECT_EQ(marks(f, "x y * z x * - y +"), (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 0, 0}));
  /* - (x*y) - z... : a negated product below a difference carries -1 */
  EXPECT_EQ(marks(f, "x y * neg z - 1 +"), (std::vector<int>{0, 0, 0, 1, 0, 1, 0, 0}));
  /* a subtracted sum of products: its + has the sign -1 */
  EXPECT_EQ(marks(f, "z x y * y z * + -"), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, -1, 0}));
}

TEST(AnalyticTerms, ExtendedVariableArraysExpandInPlace) {
  analytic_fixture f;
  int three = f.add_xv({{4, 1, 0}, {4, 2, 0}, {4, 3, 0}});
  int xv = f.add_xv({{4, 2, 0}, {4, 3, 0}});
  int outer = f.add_xv({{4, 1, 0}, {3, (uint32_t)three, 0}});
  slp_difftree t;
  slp_analytic_init_tree(&f.h, &t);
  t.used = 1;
  ASSERT_EQ(slp_analytic_expand_xv(&f.h, xv, &t), 0);
  EXPECT_EQ(t.used, 3);
  EXPECT_EQ((int)t.FBValu[1], 2);
  EXPECT_EQ((int)t.FBValu[2], 3);
  EXPECT_EQ(t.IsShft[1] + t.IsShft[2], 2);
  ASSERT_EQ(slp_analytic_expand_xv(&f.h, outer, &t), 0);
  EXPECT_EQ(t.used, 7);  /* x, then the nested array's three columns */
  for (int i = 3; i < 7; ++i) EXPECT_EQ(t.FBType[i], TSLP_TOKEN_COLUMN);
  EXPECT_EQ(slp_analytic_expand_xv(&f.h, 99, &t), 0);  /* no such array: nothing */
  EXPECT_EQ(t.used, 7);
}
