/* Node QPs of the MIQP search solved and bounded at the tolerance the
 * search checks a node's point at. The nodes are those of models with
 * logical constraints whose branches fixed the integers at an indicator's
 * boundary, which its rows exclude by a shift of 1e-5: the rows then hold
 * only to within the primal tolerance (or on a single point with no
 * interior). Ipopt at its own tighter bound relaxation ended "infeasible
 * problem detected" on such nodes, and the LP of the objective's
 * linearisation, solved at the simplex's tighter default, had no point,
 * so that no answer was proven: each such node went on to the QP primal
 * simplex, run twice in a child process, and took its bound from an
 * unproven point's objective. Each case's answer holds the rows and
 * bounds at the node's tolerance, has the node's optimum (worked out by
 * hand from the values the rows force), and its linearisation gives a
 * bound at most that optimum and near it. */
#include "trns_internal.h"
#include "trns_test_util.h"

#include "ClpSimplex.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace {

/* A node: the columns' bounds and costs, the rows, the quadratic terms
 * (the library's triplets), maximised, and the optimum. */
struct Row {
  char type;
  double rhs;
  std::vector<std::pair<int, double>> terms;
};
struct NodeQp {
  const char *what;
  std::vector<double> lb, ub, obj;
  std::vector<Row> rows;
  std::vector<int> q1, q2;
  std::vector<double> qv;
  double optimum;
};

std::vector<NodeQp> nodes() {
  NodeQp one;
  /* x8 = 1 and x7 = 1 leave x9 = 0; x0 = 12 puts x0 - 8.00001 x5 <=
   * 3.99999 exactly on its limit at x5 = 1, so x6 = 1, x1 = 4, x2 = 7: a
   * single point in every column but x3, which rests at its bound 6 */
  one.what = "a node whose rows hold on a single point";
  one.lb = {12, 4, 7, 6, 0, 0, 0, 0, 1, 0};
  one.ub = {12, 9, 10, 8, 1, 1, 1, 1, 1, 1};
  one.obj = {44, 11, 46, 32, 0, 0, 0, 0, 0, 0};
  one.rows = {{'E', 1, {{7, 1}}},
              {'L', 2, {{7, 1}, {8, 1}, {9, 1}}},
              {'G', 0, {{7, 1}, {8, -1}, {9, 1}}},
              {'G', 0, {{7, 1}, {8, 1}, {9, -1}}},
              {'L', 0, {{7, 1}, {8, -1}, {9, -1}}},
              {'L', 11, {{1, 1}, {2, 1}, {9, -8.00001}}},
              {'G', 0, {{1, 1}, {2, 1}, {9, -11}}},
              {'G', 9.00001, {{2, 1}, {8, 9.00001}}},
              {'L', 10, {{2, 1}, {8, 1}}},
              {'E', 1, {{4, 1}}},
              {'L', 1, {{4, 1}, {5, 1}, {6, -1}}},
              {'L', 9, {{1, 1}, {6, 5}}},
              {'L', 3.99999, {{0, 1}, {5, -8.00001}}}};
  one.q1 = {0, 0, 1, 2, 3};
  one.q2 = {0, 1, 1, 2, 3};
  one.qv = {-4, 2, -4, -6, -6};
  one.optimum = 607;
  NodeQp two;
  /* x7 = 1, x8 = 0 and x0 = 10 force x10 = 1 (x0 - 5.00001 x10 <=
   * 4.99999), then x9 = 0 and x1 >= 12.00001 over x1 <= 12: the rows
   * hold only within the tolerance (x9 near 8.3e-7); x1 = 12, x2 = 7,
   * x3 at its bound 4 */
  two.what = "a node whose rows hold only within the tolerance";
  two.lb = {10, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
  two.ub = {10, 12, 9, 11, 1, 1, 1, 1, 1, 1, 1};
  two.obj = {38, 59, 28, 12, 0, 0, 0, 0, 0, 0, 0};
  two.rows = {{'E', 1, {{7, 1}}},
              {'E', 1, {{7, 1}, {8, 1}}},
              {'G', -1, {{8, 1}, {9, -1}, {10, -1}}},
              {'L', 4.99999, {{0, 1}, {10, -5.00001}}},
              {'L', -2.00001, {{0, 1}, {1, -1}, {9, -12}}},
              {'E', 1, {{4, 1}}},
              {'L', 0, {{4, 1}, {5, -1}, {6, -1}}},
              {'L', 16, {{3, 1}}},
              {'G', 0, {{3, 1}, {6, -16}}},
              {'L', 11, {{1, -1}, {3, 1}, {5, 10}}}};
  two.q1 = {0, 0, 1, 2, 3};
  two.q2 = {0, 3, 1, 2, 3};
  two.qv = {-4, 1, -6, -4, -6};
  two.optimum = 594;
  return {one, two};
}

/* The node's problem loaded column-wise as the search's copy holds it,
 * maximised. */
void load(TRNSprob p, const NodeQp &c) {
  int n = (int)c.lb.size(), r = (int)c.rows.size();
  std::vector<std::vector<std::pair<int, double>>> cols(n);
  std::vector<char> type;
  std::vector<double> rhs;
  for (int i = 0; i < r; ++i) {
    type.push_back(c.rows[i].type);
    rhs.push_back(c.rows[i].rhs);
    for (const auto &t : c.rows[i].terms) cols[t.first].push_back({i, t.second});
  }
  std::vector<int> start, index;
  std::vector<double> value;
  for (const auto &col : cols) {
    start.push_back((int)index.size());
    for (const auto &e : col) index.push_back(e.first), value.push_back(e.second);
  }
  start.push_back((int)index.size());
  ASSERT_EQ(TRNSloadqp(p, "node", n, r, type.data(), rhs.data(), nullptr, c.obj.data(),
                       start.data(), nullptr, index.data(), value.data(), c.lb.data(),
                       c.ub.data(), (int)c.qv.size(), c.q1.data(), c.q2.data(), c.qv.data()),
            0);
  ASSERT_EQ(TRNSchgobjsense(p, -1), 0);
}

/* Whether x holds c's rows and bounds within tol scaled as a node's
 * check scales it. */
bool holds(const NodeQp &c, const std::vector<double> &x, double tol) {
  for (size_t j = 0; j < c.lb.size(); ++j)
    if (x[j] < c.lb[j] - tol * (1 + std::fabs(x[j])) || x[j] > c.ub[j] + tol * (1 + std::fabs(x[j])))
      return false;
  for (const Row &row : c.rows) {
    double act = 0, t = tol * (1 + std::fabs(row.rhs));
    for (const auto &e : row.terms) act += e.second * x[e.first];
    if ((row.type != 'G' && act > row.rhs + t) || (row.type != 'L' && act < row.rhs - t))
      return false;
  }
  return true;
}

class TrnsQpNode : public TrnsTest {};

TEST_F(TrnsQpNode, NodesWhoseRowsHoldOnlyAtTheToleranceAreSolvedByIpopt) {
  const double tol = 1e-6; /* the primal tolerance a node's point is checked at */
  for (const NodeQp &c : nodes()) {
    SCOPED_TRACE(c.what);
    load(p, c);
    std::vector<double> x, dual, dj;
    ASSERT_TRUE(trns_ipopt_qp(p, c.lb.data(), c.ub.data(), tol, &x, &dual, &dj));
    EXPECT_TRUE(holds(c, x, tol));
    /* the rows relaxed by tol leave the objective within tol of the
     * optimum, relative to its size */
    EXPECT_NEAR(trns_objective_of(p, x.data()), c.optimum, tol * (1 + std::fabs(c.optimum)));
  }
}

TEST_F(TrnsQpNode, TheLinearisationOfANodeAtTheToleranceBoundsItsOptimum) {
  const double tol = 1e-6;
  for (const NodeQp &c : nodes()) {
    SCOPED_TRACE(c.what);
    load(p, c);
    std::vector<double> x, dual, dj;
    ASSERT_TRUE(trns_ipopt_qp(p, c.lb.data(), c.ub.data(), tol, &x, &dual, &dj));
    ASSERT_NE(p->lp, nullptr);
    ClpSimplex lp(*p->lp); /* a node's copy, checked at the tolerance */
    lp.setPrimalTolerance(tol);
    double bound = trns_qp_bound(p, lp, x.data()); /* minimised: the optimum negated */
    /* a bound never above the optimum, and near it: the rows widened by
     * the tolerance take a little off */
    double size = 1 + std::fabs(c.optimum);
    EXPECT_LE(bound, -c.optimum + 1e-9 * size);
    EXPECT_GT(bound, -c.optimum - 10 * tol * size);
  }
}

}  // namespace
