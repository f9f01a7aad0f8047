/* mps_fixture.h: the fixture of the writer tests: a small optimizer
 * problem (named rows and columns, bounds, entities) with an SLP problem
 * over it built through the public API, recorded messages, a scratch
 * directory, and the written file read back. */
#ifndef MPS_FIXTURE_H
#define MPS_FIXTURE_H

#include "../../mpsfile.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

struct MpsCol {
  const char *name;
  double obj, lb, ub;
  char type;                  /* C I B S R P */
  double limit;
};
struct MpsEntry { int row, col; double value; };

class MpsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /* rows r1.. of the given types ("R" rows get range 2), right-hand side
   * 1 + row number, the columns and entries */
  void make(const char *types, const std::vector<MpsCol> &cols,
            const std::vector<MpsEntry> &entries, const char *rownames = nullptr,
            const std::vector<double> &rhs = {});
  void formula(int row, int col, const char *text, double factor = 1.0);
  std::string write(const char *flags, const char *name = "out");  /* the file's text */
  std::vector<std::string> lines(const std::string &text);
  std::vector<std::string> section(const std::string &text, const char *name);
  bool said(const std::string &part);
  std::string dir;
  std::vector<std::string> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
};

std::string mps_read_file(const std::string &path);

#endif
