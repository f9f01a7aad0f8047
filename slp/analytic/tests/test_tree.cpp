/* The work tree: expansion, linking, write-back, path marks. */
#include "analytic_fixture.h"
#include "tok_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace slpf;
using namespace slpa;

TEST(AnalyticTree, ConstantIsItsOwnRoot) {
  analytic_fixture f;
  slp_difftree t;
  int root = f.build(t, f.add("5"));
  EXPECT_EQ(root, 1);
  EXPECT_EQ(t.FBType[1], TSLP_TOKEN_CONSTANT);
  EXPECT_EQ(t.FBFwd[1], 0);
  EXPECT_EQ(t.occurrences, 0);
}

TEST(AnalyticTree, OccurrencesSortedByColumn) {
  analytic_fixture f;
  slp_difftree t;
  f.build(t, f.add("y * x + x ^ 2 + z * x"));
  ASSERT_EQ(t.occurrences, 5);
  std::vector<int> cols;
  for (int k = 1; k <= 5; ++k) cols.push_back(t.FBTerm[k]);
  EXPECT_EQ(cols, (std::vector<int>{1, 1, 1, 2, 3}));
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(t.FBType[t.FBStrt[k]], TSLP_TOKEN_COLUMN);
    EXPECT_EQ((int)t.FBValu[t.FBStrt[k]], t.FBTerm[k]);
  }
}

TEST(AnalyticTree, WriteBackReproducesTheFormula) {
  analytic_fixture f;
  for (const char *text : {"LOG ( x + 1 )", "x * y - z / 2", "- x ^ 2 + EXP ( SIN ( y ) ) * 3",
                           "( x + y ) ^ ( z - 1 )", "SQRT ( ABS ( x - y ) ) / ( 1 + z )",
                           "MAX ( x , y * 2 , z ) + 1", "MAX ( MAX ( x , y ) , z - 3 )"}) {
    int n = f.add(text);
    slp_difftree t;
    int root = f.build(t, n);
    std::vector<slp_token> back = f.unroll(t, root);
    std::vector<slp_token> orig(f.tokens(n), f.tokens(n) + f.store.formulas[n].length + 1);
    ASSERT_EQ(back.size(), orig.size()) << text;
    for (size_t i = 0; i < orig.size(); ++i) {
      EXPECT_EQ(back[i].type, orig[i].type) << text << " at " << i;
      if (orig[i].type == TSLP_TOKEN_CONSTANT) {
        EXPECT_EQ(back[i].v.d, orig[i].v.d);
      } else if (orig[i].type != TSLP_TOKEN_RIGHTBRACKET) {
        EXPECT_EQ(back[i].v.w.index, orig[i].v.w.index);
      }
    }
    /* the stand-in computes no MAX: the tokens are compared above */
    if (!strstr(text, "MAX")) { EXPECT_DOUBLE_EQ(f.eval(back, 0.3, 1.7, 2.2), f.eval(orig, 0.3, 1.7, 2.2)) << text; }
  }
}

TEST(AnalyticTree, LogWriteBackIsBracketArgumentFunction) {
  analytic_fixture f;
  slp_difftree t;
  int n = f.add("LOG ( x + 1 )");
  int root = f.build(t, n);
  EXPECT_EQ(show_tokens(f.unroll(t, root)), "22:0 4:1 1:1 31:5 12:13");
}

TEST(AnalyticTree, XvItemsAndEmbeddedFormulasAreShifted) {
  analytic_fixture f;
  int inner = f.add("y * 2");
  int nested = f.add_xv({{4, 1, 0}, {4, 2, 0}, {4, 3, 0}});
  int xv = f.add_xv({{4, 1, 0}, {0, 0, inner}, {3, (uint32_t)nested, 0}});
  std::vector<slp_token> toks{slp_tok_index(TSLP_TOKEN_XV, xv), slp_tok_index(TSLP_TOKEN_END, 0)};
  int n = f.add_tokens(toks);
  slp_difftree t;
  slp_analytic_init_tree(&f.h, &t);
  t.used = 1;
  ASSERT_EQ(slp_analytic_expand_formula(&f.h, f.store.formulas[n].start, &t, 1, 0), 0);
  /* x, then y 2 *, then the nested array's three columns */
  ASSERT_EQ(t.used, 8);
  std::vector<int> kinds;
  for (int i = 1; i < t.used; ++i) {
    kinds.push_back(t.FBType[i]);
    EXPECT_EQ(t.IsShft[i], 1) << i;
  }
  EXPECT_EQ(kinds, (std::vector<int>{4, 4, 1, 31, 4, 4, 4}));

  /* nodes after an expanded embedded formula carry the shift too */
  int e = f.add_tokens({slp_tok_index(TSLP_TOKEN_COLUMN, 1), slp_tok_index(TSLP_TOKEN_ELIMINATED, inner),
                        slp_tok_index(TSLP_TOKEN_OPERATOR, 5), slp_tok_index(TSLP_TOKEN_COLUMN, 3),
                        slp_tok_index(TSLP_TOKEN_OPERATOR, 3)});
  slp_difftree u;
  int root = f.build(u, e);
  std::vector<int> shift;
  for (int i = 1; i <= root; ++i) shift.push_back(u.IsShft[i]);
  EXPECT_EQ(shift, (std::vector<int>{0, 1, 1, 1, 1, 1, 1}));
  EXPECT_DOUBLE_EQ(f.eval(f.unroll(u, root), 1, 2, 3), (1 + 4) * 3.0);
}

TEST(AnalyticTree, SumNodeRegistersATermOnceAndClearsBack) {
  /* the root + of (x*x + y) + (x+1) taken as a sum node of its two
   * operands (term list at position 0) */
  analytic_fixture f;
  slp_difftree t;
  int root = f.build(t, f.add("x * x + y + ( x + 1 )"));
  /* the root + becomes a sum node with its terms listed */
  t.FBType[root] = SLPA_KIND_SUM;
  t.FBValu[root] = 0;
  t.FBSpec[0] = 2;
  t.FBSpec[1] = t.FBBck1[root];
  t.FBSpec[2] = t.FBBck2[root];
  t.FBSpecB[0] = 0;
  /* three occurrences of x, two of them inside the left operand */
  f.mark(t, 1);
  EXPECT_EQ(t.FBSpecB[0], 2);  /* each operand registered once */
  f.mark(t, 1, true);
  EXPECT_EQ(t.FBSpecB[0], 0);
  for (int i = 1; i <= root; ++i) EXPECT_EQ(t.FBNeed[i], 0);
}

TEST(AnalyticTree, UserFunctionCallRaisesTheInstanceArgumentCount) {
  analytic_fixture f;
  /* (bracket) x y (delimiter) z f  with instance 7 */
  std::vector<slp_token> toks{slp_tok_index(TSLP_TOKEN_RIGHTBRACKET, 0), slp_tok_index(TSLP_TOKEN_COLUMN, 1),
                              slp_tok_index(TSLP_TOKEN_COLUMN, 2), slp_tok_index(TSLP_TOKEN_COLUMN, 3),
                              slp_tok_index(TSLP_TOKEN_USERFUNC, 1, 7)};
  slp_difftree t;
  int root = f.build_tokens(t, toks);
  EXPECT_EQ(f.inst_args[7], 3);
  EXPECT_EQ(t.FBBck1[root], 1);        /* the bracket */
  EXPECT_EQ(t.FBBck2[root], root - 1); /* the last argument */
  EXPECT_EQ(t.FBInst[1], 1);           /* list number 1: no delimiter */
  for (int i = 1; i < root; ++i) EXPECT_EQ(t.FBFwd[i], root);
}
