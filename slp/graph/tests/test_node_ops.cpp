/* The interval rules of single nodes against the hand cases: the
 * tightening step, sums, differences, products, quotients, powers, the
 * mathematical functions and row nodes. */
#include "mem_problem.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace slpg;

namespace {

// Checks the interval rules by writing intervals straight into nodes, running a rule and comparing
// the new ends and the status. one_node supplies the graph for one formula, with x, y and z as
// nodes 0 to 2 and the row as node 3, and its up and down pick the rule by node type. The status
// goes in and out: the tightening cases expect 1 after a change, 0 without one and -1 for a
// contradiction. The last tests work on whole rows, up to slp_boundtighten.
const double INF = 1e40;

/* One expression over columns x, y, z in the equals column of a free row. */
struct one_node {
  mem_problem m;
  slp_etrn *n = nullptr;
  explicit one_node(const std::string &f, char xtype = 'C') {
    m.add_col("x", -INF, INF, xtype);
    m.add_col("y", -INF, INF);
    m.add_col("z", -INF, INF);
    // Without the separate linear part, the row's first child is the root of the formula, which n
    // relies on below.
    m.ints[G_LINQUADBR] = 0;
    m.add_coef(m.add_row('N', 0), "", f);
    EXPECT_EQ(0, slp_build_etrntrees(&m.prob));
    n = m.prob.trees->nodes[3]->children[0];
    slp_etrn_walk(&m.prob, m.prob.trees->nodes[3], slp_etrn_reset_interval, nullptr);
  }
  slp_etrn *col(int i) { return m.prob.trees->nodes[i]; }
  slp_etrn *x() { return col(0); }
  slp_etrn *y() { return col(1); }
  static void set(slp_etrn *e, double l, double u) { e->lb = l, e->ub = u; }
  int up(int *st) { return slp_etrn_ops[n->type].propagate_up(&m.prob, n, nullptr, st); }
  int down(int *st) { return slp_etrn_ops[n->type].propagate_down(&m.prob, n, nullptr, st); }
};

// Near 1e40 neighbouring doubles lie far more than 1e-9 apart, so an infinite end has to match
// exactly.
#define EXPECT_IV(e, l, u)               \
  do {                                   \
    EXPECT_NEAR(l, (e)->lb, 1e-9) << #e; \
    EXPECT_NEAR(u, (e)->ub, 1e-9) << #e; \
  } while (0)

}  // namespace

TEST(SlpgTighten, StepsRoundingAndInfeasibility) {
  one_node t("x");
  slp_etrn *x = t.x();
  // Each case gives the old interval, the end and value proposed, the column type, and the
  // expected interval and status. A gain of 5e-7 is ignored; for an integer column 3.0000005 and
  // 3.2 both become 3 as upper bounds. A lower bound of 5 over an upper of 4 is a contradiction,
  // but 4.0000001 is close enough to fix x at 4.
  struct { double l, u; int end; double v; char type; double nl, nu; int st; } cases[] = {
      {0, 10, END_UPPER, 9.9999995, 'C', 0, 10, 0},
      {0, 10, END_UPPER, 9.99, 'C', 0, 9.99, 1},
      {0, 10, END_UPPER, 3.0000005, 'I', 0, 3, 1},
      {0, 10, END_UPPER, 3.2, 'I', 0, 3, 1},
      {0, 10, END_LOWER, 2.9999995, 'I', 3, 10, 1},
      {0, 4, END_LOWER, 5, 'C', 0, 4, -1},
      {0, 4, END_LOWER, 4.0000001, 'C', 4, 4, 1},
      {0, 4, END_LOWER, 2e20, 'C', 0, 4, -1},
      {0, 4, END_UPPER, 2e20, 'C', 0, 4, 0},
  };
  for (auto &c : cases) {
    t.m.cols[0].type = c.type;
    t.set(x, c.l, c.u);
    int st = 0;
    ASSERT_EQ(0, slp_etrn_tighten(&t.m.prob, x, nullptr, c.end, DIR_UP, &st, c.v, nullptr));
    EXPECT_IV(x, c.nl, c.nu);
    EXPECT_EQ(c.st, st) << c.v;
  }
  // A status of -1 on entry stops the step: 1 would tighten the upper bound, yet it stays 4 and
  // the status returns to 0.
  int st = -1;
  t.set(x, 0, 4);
  slp_etrn_tighten(&t.m.prob, x, nullptr, END_UPPER, DIR_UP, &st, 1, nullptr);
  EXPECT_EQ(0, st);
  EXPECT_IV(x, 0, 4);
  t.m.fail_coltype = 7;                       /* the optimizer's code is returned */
  EXPECT_EQ(7, slp_etrn_tighten(&t.m.prob, x, nullptr, END_UPPER, DIR_UP, &st, 1, nullptr));
  EXPECT_IV(x, 0, 4);
}

TEST(SlpgTighten, TraceAtLogFourAndQueueingOfNeighbours) {
  one_node t("x y * x z * +");
  slp_etrn *x = t.x();
  t.set(x, 0, 10);
  t.m.ints[G_LOG] = 3;
  int st = 0;
  slp_etrn_tighten(&t.m.prob, x, nullptr, END_UPPER, DIR_UP, &st, 5, nullptr);
  EXPECT_TRUE(t.m.log.empty());
  t.m.ints[G_LOG] = 4;
  ASSERT_EQ(2, x->nparents);
  slp_etrn *p0 = x->parents[0], *p1 = x->parents[1];
  slp_queue *q;
  slp_queue_create(&t.m.prob, &q);
  // The change comes from p0, so p0 is not queued itself: x comes out first with link naming p0,
  // then its other parent p1 with cursor naming x. The 5 in the message shows that the silent step
  // at log level 3 still changed the bound.
  slp_etrn_tighten(&t.m.prob, x, p0, END_UPPER, DIR_DOWN, &st, 4, q);
  EXPECT_TRUE(t.m.logged("1Variable x (1) tightened upper bound from 5 to 4"));
  void *a, *b;
  slp_queue_pop(&t.m.prob, q, &a);
  slp_queue_pop(&t.m.prob, q, &b);
  EXPECT_EQ(x, a);
  EXPECT_EQ(p0, x->link);
  EXPECT_EQ(p1, b);
  EXPECT_EQ(x, p1->cursor);
  int empty;
  slp_queue_is_empty(q, &empty);
  EXPECT_EQ(1, empty);
  slp_queue_free(&t.m.prob, &q);
}

TEST(SlpgArith, SumsDifferencesAndSums) {
  {
    one_node t("x y +");
    // x = 10 - y gives [7, 10]; y = 10 - x then gives [0, 3], which changes nothing.
    t.set(t.n, 10, 10), t.set(t.x(), 0, 20), t.set(t.y(), 0, 3);
    int st = 0;
    t.down(&st);
    EXPECT_IV(t.x(), 7, 10);
    EXPECT_IV(t.y(), 0, 3);
  }
  {
    one_node t("x y -");
    t.set(t.n, 1, 2), t.set(t.x(), 0, 10), t.set(t.y(), 0, 10);
    int st = 0;
    t.down(&st);
    EXPECT_IV(t.x(), 1, 10);
    EXPECT_IV(t.y(), 0, 9);
  }
  // With b unbounded below, only b can be limited: 6 - 0 - 2 = 4. With all lower ends finite, a
  // gets 6 - 1 - 2 = 3 and b gets 4, while c would get 5 and keeps 4.
  struct { double c[3][2]; double up[3]; } sums[] = {
      {{{0, 5}, {-INF, 9}, {2, 4}}, {5, 4, 4}},
      {{{0, 5}, {1, 9}, {2, 4}}, {3, 4, 4}},
  };
  for (auto &c : sums) {
    mem_problem m;
    for (auto nm : {"a", "b", "c"}) m.add_col(nm, 0, 0);
    m.ints[G_LINQUADBR] = 0;
    int r = m.add_row('L', 6);
    for (auto nm : {"a", "b", "c"}) m.add_coef(r, "", nm);
    ASSERT_EQ(0, slp_build_etrntrees(&m.prob));
    slp_etrn *s = m.prob.trees->nodes[3]->children[0];
    ASSERT_EQ(ET_SUM, s->type);
    for (int i = 0; i < 3; ++i) m.prob.trees->nodes[i]->lb = c.c[i][0], m.prob.trees->nodes[i]->ub = c.c[i][1];
    s->lb = -INF, s->ub = 6;
    int st = 0;
    slp_etrn_ops[ET_SUM].propagate_down(&m.prob, s, nullptr, &st);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.up[i], m.prob.trees->nodes[i]->ub, 1e-12);
    EXPECT_EQ(1, st);
  }
}

TEST(SlpgArith, IntervalProductTable) {
  // [0, 0] times the whole line is expected to give the whole line, and infinite products are held
  // at 1e40, so -2 times -1e40 does not become 2e40.
  struct { double a, b, c, d, lo, up; } cases[] = {
      {-2, 3, -INF, 0, -INF, INF}, {0, 3, 2, INF, 0, INF}, {0, 0, -INF, INF, -INF, INF},
      {1, 2, 3, 4, 3, 8}, {-2, -1, 3, 4, -8, -3}, {-1, 2, -3, 4, -6, 8}};
  for (auto &c : cases) {
    double lo, up;
    slp_interval_product(c.a, c.b, c.c, c.d, &lo, &up);
    EXPECT_EQ(c.lo, lo);
    EXPECT_EQ(c.up, up);
  }
}

TEST(SlpgArith, ProductsAndQuotients) {
  {
    one_node t("x y *");
    // x * y lies in [2, 4], above the node's [0, 1]; the node is expected to close at 1 without
    // the contradiction status.
    t.set(t.n, 0, 1), t.set(t.x(), 1, 2), t.set(t.y(), 2, 2);
    int st = 0;
    t.up(&st);
    EXPECT_IV(t.n, 1, 1);
    EXPECT_NE(-1, st);
    t.set(t.n, 4, 4), t.set(t.x(), 1, 10), t.set(t.y(), 1, 10);
    t.down(&st);
    EXPECT_IV(t.x(), 1, 4);
    EXPECT_IV(t.y(), 1, 4);
  }
  {
    one_node t("x y /");
    int st = 0;
    t.set(t.x(), 2, 4), t.set(t.y(), -1, 1);
    t.up(&st);
    EXPECT_IV(t.n, -INF, INF);
    t.set(t.y(), 1, 2);
    t.up(&st);
    EXPECT_IV(t.n, 1, 4);
    t.set(t.n, 0, 0), t.set(t.x(), -3, 5);
    t.down(&st);
    EXPECT_IV(t.x(), 0, 0);
  }
}

TEST(SlpgArith, PowersWithConstantExponent) {
  // An even power across 0 starts at 0, the 0.5 power of a negative end keeps the sign (-4 gives
  // -2), and 1e-30 to the power -2 is capped at 1e40. A column as exponent gives no bound, even
  // when fixed at 2.
  struct { const char *f; double xl, xu, nl, nu; } ups[] = {
      {"x 2 ^", -3, 2, 0, 9},   {"x 2 ^", -3, -1, 1, 9},   {"x 3 ^", -2, 1, -8, 1},
      {"x 0.5 ^", -4, 9, -2, 3}, {"x -2 ^", -2, -1, 0.25, 1}, {"x -2 ^", 1e-30, 2, 0.25, INF},
      {"x 0 ^", -5, 5, 1, 1},   {"x y ^", 1, 2, -INF, INF}};
  for (auto &c : ups) {
    one_node t(c.f);
    t.set(t.x(), c.xl, c.xu);
    t.set(t.y(), 2, 2);
    int st = 0;
    t.up(&st);
    EXPECT_IV(t.n, c.nl, c.nu);
  }
  // x^2 in [4, 9] leaves 2 <= |x| <= 3: a one-sided x takes its own branch, while [-5, 5] keeps
  // both and gets [-3, 3].
  struct { double xl, xu, nl, nu; } downs[] = {{1, 5, 2, 3}, {-5, 5, -3, 3}, {-5, -1, -3, -2}};
  for (auto &c : downs) {
    one_node t("x 2 ^");
    t.set(t.n, 4, 9), t.set(t.x(), c.xl, c.xu);
    int st = 0;
    t.down(&st);
    EXPECT_IV(t.x(), c.nl, c.nu);
  }
}

TEST(SlpgFunctions, UpRulesOfTheHandCases) {
  const double pi = 3.14159265358979323846;
  // [1, 2] contains pi/2, so sine peaks at 1 inside it; [3, 3.5] contains pi, so cosine reaches
  // -1. Logarithms of arguments just below 0 give no bound, while [-1, -0.5] is a contradiction. A
  // tabled status of 1 is not compared.
  struct { const char *f; double xl, xu, nl, nu; int st; } cases[] = {
      {") x SIN", 0.5, 1, sin(0.5), sin(1.0), 1},
      {") x SIN", 1, 2, std::min(sin(1.0), sin(2.0)), 1, 1},
      {") x SIN", 0, 7, -1, 1, 1},
      {") x COS", 3, 3.5, -1, std::max(cos(3.0), cos(3.5)), 1},
      {") x ARCTAN", -INF, INF, -pi / 2, pi / 2, 1},
      {") x LN", -1e-7, -1e-8, -INF, INF, 0},
      {") x LOG10", -1e-7, -1e-8, -INF, INF, 0},
      {") x LN", -1, -0.5, -INF, INF, -1},
      {") x TAN", 1, 2, -INF, INF, 0},
  };
  for (auto &c : cases) {
    one_node t(c.f);
    t.set(t.x(), c.xl, c.xu);
    int st = 0;
    t.up(&st);
    EXPECT_IV(t.n, c.nl, c.nu);
    if (c.st != 1) { EXPECT_EQ(c.st, st) << c.f; }
  }
  one_node e(") x EXP");
  e.set(e.x(), 50, 60);
  int st = 0;
  e.up(&st);
  EXPECT_EQ(-1, st);
}

TEST(SlpgFunctions, DownRulesOfTheHandCases) {
  const double pi = 3.14159265358979323846;
  // The periodic functions need the branch that meets x: for TAN, x near pi shifts the arctangents
  // by pi. ABS keeps only the negative branch, since [2, 5] misses [-10, 1]. MIN raises x to 3 but
  // leaves its upper end, because y may be the smaller one.
  struct { const char *f; double nl, nu, xl, xu, wl, wu; } cases[] = {
      {") x SQRT", 2, 3, -INF, INF, 4, 9},
      {") x SIN", 0.5, 1, 0, 3, asin(0.5), pi - asin(0.5)},
      {") x TAN", -0.1, 0.1, 3, 4, atan(-0.1) + pi, atan(0.1) + pi},
      {") x ABS", 2, 5, -10, 1, -5, -2},
      {") x , y MIN", 3, 4, 0, 10, 3, 10},
      {") x SIGN", 1, 1, -5, 5, 0, 5},
      {") x SIGN", -1, 1, -5, 5, -5, 5},
      {") x ARCSIN", 1.2, 1.5, -5, 5, -1, 1},
  };
  for (auto &c : cases) {
    one_node t(c.f);
    t.set(t.n, c.nl, c.nu), t.set(t.x(), c.xl, c.xu), t.set(t.y(), 0, 10);
    int st = 0;
    t.down(&st);
    EXPECT_IV(t.x(), c.wl, c.wu);
  }
  one_node t(") x , y MIN");
  // Both arguments have to reach 3, which y <= 2 cannot.
  t.set(t.n, 3, 4), t.set(t.x(), 0, 10), t.set(t.y(), 0, 2);
  int st = 0;
  t.down(&st);
  EXPECT_EQ(-1, st);
  EXPECT_EQ(-3, slp_etrn_reserved_error(&t.m.prob, t.n, nullptr, &st));
  EXPECT_TRUE(t.m.logged("4Error: reserved node cannot be used for bound reduction"));
}

TEST(SlpgRows, LinearAndQuadraticPartsOfARow) {
  // With y >= 0, 2x + 3y <= 1 gives x <= 1/2, and with x >= 0 it gives y <= 1/3; a right-hand side
  // of 4 gives 2 and 4/3, beyond the old bounds.
  struct { double xl, xu, rl, ru, wxu, wyu, wrl; } cases[] = {
      {0, 1, -INF, 4, 1, 1, 0},
      {0, 1, -INF, 1, 0.5, 1.0 / 3, 0},
      {-INF, 1, -INF, 4, 1, 1, -INF},   /* x unbounded below: only x gets a bound */
  };
  for (auto &c : cases) {
    mem_problem m;
    m.add_col("x", c.xl, c.xu), m.add_col("y", 0, 1), m.add_col("z", 0, 0);
    int r = m.add_row('L', c.ru);
    m.lin(r, "x", 2), m.lin(r, "y", 3);
    m.add_coef(r, "", "z");
    ASSERT_EQ(0, slp_build_etrntrees(&m.prob));
    slp_etrn_trees *t = m.prob.trees;
    ASSERT_EQ(0, slp_etrn_column_intervals(&m.prob));
    ASSERT_EQ(0, slp_etrn_row_intervals(&m.prob));
    slp_etrn *R = t->nodes[3];
    R->children[0]->lb = R->children[0]->ub = 0;   /* the child (z + linear part) is 0 */
    int st = 0;
    ASSERT_EQ(0, slp_etrn_row_up(&m.prob, R, nullptr, &st));
    EXPECT_NEAR(c.wxu, t->nodes[0]->ub, 1e-12);
    EXPECT_NEAR(c.wyu, t->nodes[1]->ub, 1e-12);
    EXPECT_NEAR(c.wrl, R->lb, 1e-12);
  }
}

/* A row x + y + z - u^2 <= 4 with x unbounded below (the one infinite
 * term of the lower sum), y and z unbounded above (the upper sum is
 * unbounded twice) and u free: x may grow with u, so no upper bound of x
 * may come from the row; the quadratic part has to be read for it. */
TEST(SlpgRows, QuadraticTermsEnterBoundsWithOneUnboundedLinearTerm) {
  mem_problem m;
  m.add_col("x", -INF, 10), m.add_col("y", 0, INF), m.add_col("z", 0, INF);
  m.add_col("u", -INF, INF);
  int r = m.add_row('L', 4);
  m.lin(r, "x", 1), m.lin(r, "y", 1), m.lin(r, "z", 1);
  // Leaving this term out would give x <= 4 - 0 - 0 and cut the bound from 10 to 4.
  m.quad(r, "u", "u", -1);
  int count = 0;
  ASSERT_EQ(0, slp_boundtighten(&m.prob, &count));
  EXPECT_EQ(10, m.cols[0].ub);
  EXPECT_EQ(0, count);
  mem_problem n;                             /* with a bounded quadratic part it tightens */
  n.add_col("x", -INF, 10), n.add_col("y", 0, INF), n.add_col("z", 0, INF);
  n.add_col("u", 1, 2);
  r = n.add_row('L', 4);
  n.lin(r, "x", 1), n.lin(r, "y", 1), n.lin(r, "z", 1);
  n.quad(r, "u", "u", 1);
  ASSERT_EQ(0, slp_boundtighten(&n.prob, &count));
  EXPECT_NEAR(3, n.cols[0].ub, 1e-12);       /* x <= 4 - 0 - 0 - 1 */
}
