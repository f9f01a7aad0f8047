/* knitro_fixture.h: the link tests' fixture: the libraries initialised
 * per test, an SLP problem on a one-column optimizer problem with its
 * messages recorded, and the solver library's search variable put back. */
#ifndef KNITRO_FIXTURE_H
#define KNITRO_FIXTURE_H

#include "../../knitro_api.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

class TslpKnitroTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TSLPprob make();                           /* another problem, destroyed at the end */
  int said(const std::string &part) const;   /* messages holding part */
  std::string messages() const;
  std::vector<std::pair<std::string, int>> msgs;
  std::vector<TRNSprob> opt;
  std::vector<TSLPprob> slp;
  TSLPprob p = nullptr;
};

#endif
