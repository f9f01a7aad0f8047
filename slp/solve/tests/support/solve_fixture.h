/* solve_fixture.h: the fixture of the solve tests: the libraries
 * initialised per test, the small problem min (x1-2)^2 + (x2-1)^2 subject
 * to x1 + x2 <= 2 given through the API (the objective through the free
 * column x3 and an equality row whose "=" coefficient is the formula),
 * messages recorded, and a journal of the stages the loop called, with
 * stand-ins for the stages other parts of the library own. */
#ifndef SOLVE_FIXTURE_H
#define SOLVE_FIXTURE_H

#include "../../solve.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class SolveTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void make_nlp();                        /* the problem above */
  void make_lp();                         /* min -x1 - x2, x1 + x2 <= 2 */
  void journal_stages();                  /* every route entry records its name */
  std::string calls() const;              /* the journal, names joined by blanks */
  int said(const std::string &part) const;
  double column(int j);                   /* current value of a 0-based column */
  std::vector<std::pair<std::string, int>> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  slp_solve_routes saved;
};

/* the journal the stand-ins write to */
extern std::vector<std::string> solve_journal;

#endif
