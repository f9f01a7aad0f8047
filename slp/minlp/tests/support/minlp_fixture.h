/* minlp_fixture.h: the test fixture over the problems of minlp_cases.h:
 * a case built into o and p with the messages recorded. */
#ifndef MINLP_FIXTURE_H
#define MINLP_FIXTURE_H

#include "minlp_cases.h"
#include "minlp_moved.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

/* Whether the optimizer runs its own branch and bound with a solve-node
 * callback (until it does, the tree strategies cannot run). */
bool minlp_own_tree_available();

class MinlpTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /* builds the case into o and p; continuous: every column 'C' with the
   * given bounds overriding the case's */
  void build(const minlp_case &c, bool continuous = false, const std::vector<double> *lb = nullptr,
             const std::vector<double> *ub = nullptr);
  void drop();
  double column(int j) { return minlp_column(p, j); }
  double objective(const minlp_case &c) { return column(c.n); }
  std::string log() const;
  double brute_force(const minlp_case &c, std::vector<double> *best = nullptr) {
    return minlp_enumerate(c, best);
  }
  /* after a search on a case of minlp_moved.h: the presolve moved the
   * objective row, and the objective column holds the objective of the
   * final columns, in its record and through the solution getter */
  void expect_moved_objective_value(const minlp_case &c, const minlp_moved_objective &m);
  std::vector<std::pair<std::string, int>> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
};

#endif
