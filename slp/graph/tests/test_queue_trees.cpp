/* Work queue ring growth, graph building, formula trees and the merge of
 * equal subexpressions. */
#include "mem_problem.h"

#include <gtest/gtest.h>

using namespace slpg;

namespace {

// Tests the work queue by its ring positions and pop order, and the graph by the nodes that small
// problems produce. The queue tests push numbered dummy pointers and use drain to pop until the
// queue reports empty. The graph tests fill a mem_problem, build the trees and then look into the
// node array, where the columns come first and the rows follow, so the first row of a three-column
// problem is node 3. Formula trees are built on top of such a graph, and the merge and signature
// tests compare node pointers, parent counts and hashes.
std::vector<void *> drain(slpg_problem *p, slp_queue *q) {
  std::vector<void *> out;
  int empty;
  for (slp_queue_is_empty(q, &empty); !empty; slp_queue_is_empty(q, &empty)) {
    void *it;
    slp_queue_pop(p, q, &it);
    out.push_back(it);
  }
  return out;
}

// Adding 1 keeps item(0) from being the null pointer, which a pop from an empty queue yields.
void *item(intptr_t k) { return (void *)(k + 1); }

}  // namespace

TEST(SlpgQueue, GrowsByFourKeepingPushOrder) {
  mem_problem m;
  // Each case ends with 256 waiting items, which fills the first ring and makes it grow to 1024.
  // In the second, head is 50 and the 50 wrapped items move to 256..305, so tail becomes 306. In
  // the third, the 106 items at 150..255 are the shorter part; they move to 1024 - 106 = 918 and
  // tail stays 150.
  struct wrap { int pushes1, pops, pushes2, cap, head, tail; } cases[] = {
      {256, 0, 0, 1024, 0, 256},        /* fills at the 256th push */
      {100, 50, 206, 1024, 50, 306},    /* front part shorter: copied behind */
      {200, 150, 206, 1024, 918, 150},   /* back part shorter: moved to the end */
  };
  for (auto &c : cases) {
    slp_queue *q;
    ASSERT_EQ(0, slp_queue_create(&m.prob, &q));
    EXPECT_EQ(256, q->capacity);
    intptr_t next = 0, first = 0;
    for (int i = 0; i < c.pushes1; ++i) slp_queue_push(&m.prob, q, item(next++));
    for (int i = 0; i < c.pops; ++i) {
      void *it;
      slp_queue_pop(&m.prob, q, &it);
      EXPECT_EQ(item(first++), it);
    }
    for (int i = 0; i < c.pushes2; ++i) slp_queue_push(&m.prob, q, item(next++));
    EXPECT_EQ(c.cap, q->capacity);
    EXPECT_EQ(c.head, q->head);
    EXPECT_EQ(c.tail, q->tail);
    auto rest = drain(&m.prob, q);
    ASSERT_EQ((size_t)(next - first), rest.size());
    for (size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(item(first + (intptr_t)i), rest[i]);
    EXPECT_EQ(-1, q->head);
    EXPECT_EQ(0, q->tail);
    slp_queue_free(&m.prob, &q);
    EXPECT_EQ(nullptr, q);
  }
}

TEST(SlpgQueue, EmptyNullAndDuplicates) {
  mem_problem m;
  int empty = 0;
  slp_queue_is_empty(nullptr, &empty);
  EXPECT_EQ(1, empty);
  // A null queue reads as empty and takes a push without an error.
  EXPECT_EQ(0, slp_queue_push(&m.prob, nullptr, item(1)));
  slp_queue *q;
  slp_queue_create(&m.prob, &q);
  slp_queue_push(&m.prob, q, item(7));
  void *it;
  slp_queue_pop(&m.prob, q, &it);
  EXPECT_EQ(-1, q->head);
  slp_queue_push(&m.prob, q, item(7));
  // The queue does not filter duplicates; both entries come out.
  slp_queue_push(&m.prob, q, item(7));
  EXPECT_EQ(0, q->head);
  EXPECT_EQ(2u, drain(&m.prob, q).size());
  slp_queue_pop(&m.prob, q, &it);
  EXPECT_EQ(nullptr, it);
  slp_queue_free(&m.prob, &q);
  // The first call left q null, so this one checks that freeing a null queue is accepted.
  slp_queue_free(&m.prob, &q);
}

TEST(SlpgTrees, TermsProductsSumsAndEqualsColumn) {
  mem_problem m;
  m.add_col("x", 0, 10);
  m.add_col("y", 0, 10);
  m.add_col("eq", 1, 1);
  // A coefficient in this column adds its formula to the row directly, without a product node with
  // the column.
  m.ints[G_EQUALSCOLUMN] = 3;
  m.ints[G_LINQUADBR] = 0;
  int r1 = m.add_row('L', 4), r2 = m.add_row('L', 4);
  m.add_coef(r1, "x", "y 2 ^");     /* product node (x, y^2) */
  m.add_coef(r2, "x", "y");
  m.add_coef(r2, "eq", "x y *");    /* the formula's root itself */
  ASSERT_EQ(0, slp_build_etrntrees(&m.prob));
  slp_etrn_trees *t = m.prob.trees;
  ASSERT_NE(nullptr, t);
  slp_etrn *row1 = t->nodes[3 + 0], *row2 = t->nodes[3 + 1];
  ASSERT_EQ(ET_CON, row1->type);
  EXPECT_EQ(1, row1->index);
  // A row with one term has that term as its child; with two terms, as in row2, a sum node stands
  // in between.
  slp_etrn *prod = row1->children[0];
  ASSERT_EQ(ET_TIMES, prod->type);
  EXPECT_EQ(t->nodes[0], prod->children[0]);
  slp_etrn *pw = prod->children[1];
  ASSERT_EQ(ET_POW, pw->type);
  EXPECT_EQ(t->nodes[1], pw->children[0]);
  EXPECT_EQ(ET_CONST, pw->children[1]->type);
  EXPECT_EQ(2.0, pw->children[1]->lb);
  slp_etrn *sum = row2->children[0];
  ASSERT_EQ(ET_SUM, sum->type);
  ASSERT_EQ(2, sum->nchildren);
  EXPECT_EQ(ET_TIMES, sum->children[0]->type);
  EXPECT_EQ(ET_TIMES, sum->children[1]->type);   /* x*y from the equals column */
  EXPECT_EQ(t->nodes[0], sum->children[1]->children[0]);
  EXPECT_EQ(t->nodes[1], sum->children[1]->children[1]);
}

TEST(SlpgTrees, LinearPartNodeHoldsLinearAndQuadraticColumnsInOrder) {
  mem_problem m;
  for (auto n : {"c1", "c2", "c3"}) m.add_col(n, 0, 1);
  int r = m.add_row('L', 1);
  // c3 occurs in a linear and a quadratic term and is added first, yet the node is expected to
  // list each column once, in column order.
  m.lin(r, "c3", 1);
  m.lin(r, "c1", 2);
  m.quad(r, "c2", "c3", 1);
  ASSERT_EQ(0, slp_build_etrntrees(&m.prob));
  slp_etrn *row = m.prob.trees->nodes[3];
  ASSERT_NE(nullptr, row);
  slp_etrn *lp = row->children[0];
  ASSERT_EQ(ET_NULL, lp->type);
  EXPECT_EQ(0, lp->index);
  ASSERT_EQ(3, lp->nchildren);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m.prob.trees->nodes[i], lp->children[i]);
}

TEST(SlpgTrees, SkippedRowsAugmentationColumnsAndObjectiveNode) {
  mem_problem m;
  m.add_col("x", 0, 1);
  m.add_col("aug", 0, 1);
  m.add_col("obj", -1e20, 1e20);
  // Both columns are flagged, but obj is column 3, the objective transfer column, and so keeps its
  // node; row 2 is kept in the same way as the transfer row.
  m.cols[1].aug = m.cols[2].aug = 1;
  m.ints[G_OBJTRANSFERCOL] = 3;
  m.ints[G_OBJTRANSFERROW] = 2;
  m.ints[G_LINQUADBR] = 0;
  int r1 = m.add_row('L', 1), r2 = m.add_row('N', 0);
  m.rows[0].skip = m.rows[1].skip = 1;
  m.add_coef(r1, "x", "x");
  m.add_coef(r2, "x", "x");
  ASSERT_EQ(0, slp_build_etrntrees(&m.prob));
  slp_etrn_trees *t = m.prob.trees;
  EXPECT_NE(nullptr, t->nodes[0]);
  EXPECT_EQ(nullptr, t->nodes[1]);
  EXPECT_NE(nullptr, t->nodes[2]);            /* the objective transfer column */
  EXPECT_EQ(nullptr, t->nodes[3]);            /* free/augmentation row */
  ASSERT_NE(nullptr, t->nodes[4]);
  EXPECT_EQ(ET_OBJ, t->nodes[4]->type);
  int count = 5;
  m.ints[G_OBJTRANSFERROW] = 0;               /* now every row is skipped */
  // The graph is built again here, so the nodes are read from prob.trees and no longer through t.
  ASSERT_EQ(0, slp_boundtighten(&m.prob, &count));
  EXPECT_EQ(0, count);
  EXPECT_EQ(nullptr, m.prob.trees->nodes[3]);
  EXPECT_EQ(nullptr, m.prob.trees->nodes[4]);
}

TEST(SlpgFormulaTrees, ShapesOfFormulas) {
  mem_problem m;
  m.add_col("x", 0, 1);
  m.add_col("y", 0, 1);
  m.ints[G_LINQUADBR] = 0;
  m.add_row('L', 1);
  // Creates the column nodes that the formulas below refer to; the trees built by
  // slp_build_etrn_tokens share them.
  ASSERT_EQ(0, slp_build_etrntrees(&m.prob));
  // LOG and LOG10 both give ET_LOG10, while LN gives ET_LOG. The same column used twice still
  // counts as two children.
  struct { const char *f; int type; int n; } cases[] = {
      {"x 2 ^", ET_POW, 2}, {"x ~", ET_NEG, 1}, {") x EXP", ET_EXP, 1},
      {") x LOG", ET_LOG10, 1}, {") x LOG10", ET_LOG10, 1}, {") x LN", ET_LOG, 1},
      {") x , y , 1 MAX", ET_MAX, 3}, {"x x *", ET_TIMES, 2}, {"x x ~ -", ET_MINUS, 2},
      {") x , y UF", ET_USERF, 2}};
  for (auto &c : cases) {
    auto f = postfix(m, c.f);
    slp_etrn *root;
    ASSERT_EQ(0, slp_build_etrn_tokens(&m.prob, f.data(), 10, &root)) << c.f;
    EXPECT_EQ(c.type, root->type) << c.f;
    EXPECT_EQ(c.n, root->nchildren) << c.f;
  }
  slp_etrn *x = m.prob.trees->nodes[0], *y = m.prob.trees->nodes[1], *root;
  auto f = postfix(m, "x y -");
  slp_build_etrn_tokens(&m.prob, f.data(), 0, &root);
  EXPECT_EQ(x, root->children[0]);            /* operand order kept */
  EXPECT_EQ(y, root->children[1]);
  f = postfix(m, "x x ~ -");
  slp_build_etrn_tokens(&m.prob, f.data(), 0, &root);
  EXPECT_EQ(ET_NEG, root->children[1]->type);
  f = postfix(m, ") y , x UF");                /* user-function arguments keep their order */
  slp_build_etrn_tokens(&m.prob, f.data(), 0, &root);
  EXPECT_EQ(y, root->children[0]);
  EXPECT_EQ(x, root->children[1]);
  f = postfix(m, ") y , 1 , x MAX");           /* sorted: column x, column y, constant */
  slp_build_etrn_tokens(&m.prob, f.data(), 0, &root);
  for (int i = 1; i < root->nchildren; ++i)
    EXPECT_LE(slp_etrn_compare_deep(root->children[i - 1], root->children[i]), 0);
  // x stands twice under the product, so it gains two parent entries from one node.
  int before = x->nparents;
  f = postfix(m, "x x *");
  slp_build_etrn_tokens(&m.prob, f.data(), 0, &root);
  EXPECT_EQ(before + 2, x->nparents);
}

TEST(SlpgFormulaTrees, UnreadableFormulasDisableTheGraph) {
  // message tells whether a read error is logged besides the line about disabling. IF with two
  // arguments and CV cause one; XV and an empty formula turn the graph off without it.
  struct { const char *f; bool message; } cases[] = {
      {") x , 1 IF", true}, {"CV", true}, {"XV x +", false}, {"", false}};
  for (auto &c : cases) {
    mem_problem m;
    m.add_col("x", 0, 1);
    m.ints[G_LOG] = 1;
    int r = m.add_row('L', 1);
    m.add_coef(r, "x", c.f);
    int count = 9;
    // A disabled graph is not an error: the call returns 0, count goes from 9 to 0, and prob.trees
    // is null.
    EXPECT_EQ(0, slp_boundtighten(&m.prob, &count)) << c.f;
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, m.prob.trees) << c.f;
    EXPECT_TRUE(m.logged("4Bound reduction cannot be performed, disabled")) << c.f;
    EXPECT_EQ(c.message, m.logged("4Error: cannot read")) << c.f;
  }
}

TEST(SlpgMerge, EqualProductsAndSubexpressions) {
  struct { std::vector<std::pair<std::string, std::string>> coefs; int pairs; } cases[] = {
      {{{"x", "y"}, {"x", "y"}}, 1},                 /* same product in two rows */
      {{{"x", "y"}, {"x", "y"}, {"x", "y"}}, 2},     /* three: two pairs */
      {{{"x", "y"}, {"x", "z"}}, 0},                 /* different children */
      {{{"", "2 3 *"}, {"", "2 3 *"}}, 0},           /* constants are separate nodes */
      {{{"", "2 y *"}, {"", "2 y *"}}, 1},           /* they share the column y */
  };
  for (auto &c : cases) {
    mem_problem m;
    m.add_col("x", 0, 1), m.add_col("y", 0, 1), m.add_col("z", 0, 1);
    m.ints[G_LOG] = 1;
    m.ints[G_LINQUADBR] = 0;
    // add_row runs first and returns the new row's number, so each formula gets a row of its own.
    for (auto &k : c.coefs) m.add_coef(m.add_row('L', 1), k.first, k.second);
    ASSERT_EQ(0, slp_build_etrntrees(&m.prob));
    if (c.pairs == 0) {
      EXPECT_FALSE(m.logged("equal expressions"));
      continue;
    }
    char want[64];
    snprintf(want, sizeof want, "1Found %d pair%s of equal expressions", c.pairs,
             c.pairs > 1 ? "s" : "");
    EXPECT_TRUE(m.logged(want)) << want;
    slp_etrn_trees *t = m.prob.trees;
    slp_etrn *prod = t->nodes[3]->children[0];
    for (size_t r = 1; r < c.coefs.size(); ++r) EXPECT_EQ(prod, t->nodes[3 + r]->children[0]);
    // The shared product collects one parent per row: three equal rows give two merged pairs and
    // three parents.
    EXPECT_EQ((int)c.coefs.size(), prod->nparents);
    // No node in the array may be left as ET_RESERVED after the merge; empty slots are skipped.
    for (int i = 0; i < t->nnodes; ++i)
      if (t->nodes[i]) { EXPECT_NE(ET_RESERVED, t->nodes[i]->type); }
  }
}

TEST(SlpgMerge, RowNodesAreNeverMergedAndEmptyGraphIsQuiet) {
  mem_problem m;
  m.add_col("x", 0, 1);
  m.ints[G_LOG] = 1;
  ASSERT_EQ(0, slp_build_etrntrees(&m.prob));
  EXPECT_FALSE(m.logged("equal expressions"));
  mem_problem n;
  n.add_col("x", 0, 1);
  n.ints[G_LINQUADBR] = 0;
  n.add_coef(n.add_row('L', 1), "x", "x");
  // Both rows hold x * x with the same type and right-hand side, but each keeps its own node: 1
  // and 2, after the one column.
  n.add_coef(n.add_row('L', 1), "x", "x");
  ASSERT_EQ(0, slp_build_etrntrees(&n.prob));
  EXPECT_NE(n.prob.trees->nodes[1], n.prob.trees->nodes[2]);
  EXPECT_EQ(ET_CON, n.prob.trees->nodes[1]->type);
  EXPECT_EQ(ET_CON, n.prob.trees->nodes[2]->type);
}

TEST(SlpgSignature, SumAndProductDifferByRotationConstantsByBits) {
  mem_problem m;
  m.add_col("x", 0, 1), m.add_col("y", 0, 1);
  m.ints[G_LINQUADBR] = 0;
  m.add_row('L', 1);
  ASSERT_EQ(0, slp_build_etrntrees(&m.prob));
  slp_etrn *a, *b, *c2, *c3;
  auto f1 = postfix(m, "x y +"), f2 = postfix(m, "x y *"), f3 = postfix(m, "2"),
       f4 = postfix(m, "2.0000000001");
  slp_build_etrn_tokens(&m.prob, f1.data(), 0, &a);
  slp_build_etrn_tokens(&m.prob, f2.data(), 0, &b);
  slp_build_etrn_tokens(&m.prob, f3.data(), 0, &c2);
  slp_build_etrn_tokens(&m.prob, f4.data(), 0, &c3);
  // The columns come before a and b, which are built over them, so children are signed ahead of
  // their parents.
  for (slp_etrn *n : {m.prob.trees->nodes[0], m.prob.trees->nodes[1], a, b, c2, c3})
    slp_etrn_signature(&m.prob, n, nullptr);
  // s has to lie between 1 and 63, because shifting a 64-bit value by 64 is undefined.
  auto rotl = [](uint64_t w, int s) { return (w << s) | (w >> (64 - s)); };
  EXPECT_EQ(rotl(a->signature, 4), b->signature);
  // The constants differ by only 1e-10; distinct signatures show that no tolerance is applied.
  EXPECT_NE(c2->signature, c3->signature);
}
