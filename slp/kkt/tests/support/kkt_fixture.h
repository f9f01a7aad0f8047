/* kkt_fixture.h: the fixture of the KKT and Slater tests: the libraries
 * initialised per test, problems given through the API, messages
 * recorded. */
#ifndef KKT_FIXTURE_H
#define KKT_FIXTURE_H

#include "../../kkt.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class KktTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /* loads a problem with columns x1.., rows r1.. (dense rows) and an
   * optional quadratic objective (x'Qx/2 triplets as TRNSloadqp takes)
   * and row ranges */
  void load(int n, int m, const char *types, std::vector<double> rhs, std::vector<double> obj,
            std::vector<double> dense, std::vector<double> lb, std::vector<double> ub,
            std::vector<int> q1 = {}, std::vector<int> q2 = {}, std::vector<double> qv = {},
            std::vector<double> range = {});
  int said(const std::string &part) const;
  std::string log() const;
  std::vector<std::pair<std::string, int>> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
};

#endif
