/* nl_fixture.h: what the .nl writer tests share: a problem pair (optimizer
 * and SLP) with the library's messages collected, the Hock-Schittkowski
 * table problems built as the C host builds them, the SLP evaluator at a
 * point, and files read back as lines. */
#ifndef NL_FIXTURE_H
#define NL_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hs_table.h"
#include "trns.h"
#include "tslp.h"

class NlFixture : public ::testing::Test {
 protected:
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  std::string log;  /* every message of the SLP problem, one a line */
  void SetUp() override;
  void TearDown() override;
  /* a fresh file name in the test's temporary directory */
  std::string path(const std::string &leaf);
  /* the table problem: rows' linear parts in the optimizer, nonlinear
   * parts and the objective (through the transfer column objf and row
   * objrow) as formulas on the "=" column, SLP variables with their
   * starting points; names x1.., objf, c1.., objrow */
  void build_hs(const hs_problem &pb);
  /* the objective and the row functions at x by the SLP evaluator */
  void evaluate_hs(const hs_problem &pb, const double *x, double *f, double *g);
};

std::vector<std::string> nl_lines(const std::string &file);
bool nl_exists(const std::string &file);
/* the position of a name in the name map's block (constraints: first
 * block, variables: second), -1 when absent */
int nl_map_position(const std::vector<std::string> &map, bool variables, const std::string &name);

#endif
