/* slp_test_util.h: fixtures of the SLP tests: the libraries initialised
 * once per test, small optimizer problems, a message recorder. */
#ifndef SLP_TEST_UTIL_H
#define SLP_TEST_UTIL_H

#include "slp_internal.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

struct SlpMessage {
  std::string text;
  int type;
};

class SlpTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /* An LP with ncols columns C1.. and nrows rows R1.. of types types
   * (default all L), each row summing all columns. */
  TRNSprob make_lp(int ncols, int nrows, const char *types = nullptr);
  TSLPprob make_slp(TRNSprob o);
  void record(TSLPprob p);
  std::vector<SlpMessage> msgs;
  std::vector<TRNSprob> trns;
  std::vector<TSLPprob> slps;
};

std::string slp_temp_path(const char *name);

#endif
