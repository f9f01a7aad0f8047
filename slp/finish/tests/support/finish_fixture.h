/* finish_fixture.h: the fixture of the finishing-step tests: the
 * libraries initialised per test, an optimizer problem loaded from dense
 * data, the SLP problem on it with its messages recorded, and the routes
 * table put back after each test. */
#ifndef FINISH_FIXTURE_H
#define FINISH_FIXTURE_H

#include "../../finish.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

class FinishTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /* min obj.x over rows (dense, row-major) with the row types and
   * right-hand sides; columns x1.., rows r1..; entities: 'I' per column
   * index in ints. */
  void load(int n, const std::vector<std::vector<double>> &a, const std::string &types,
            const std::vector<double> &rhs, const std::vector<double> &obj,
            const std::vector<double> &lb, const std::vector<double> &ub,
            const std::vector<int> &ints = {});
  int said(const std::string &part) const;   /* messages holding part */
  std::string messages() const;
  std::vector<std::pair<std::string, int>> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  slp_finish_routes saved;
};

#endif
