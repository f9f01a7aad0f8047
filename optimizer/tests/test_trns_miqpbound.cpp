/* Searches over a quadratic objective. The best bound of one stopped by a
 * node limit: the least bound of its open nodes, some of them worse than the
 * incumbent (their bound, in the minimised form, above it), came back as
 * the bound, past the incumbent and the optimum (-18 for a maximum of
 * -16). A stopped search's bound is no worse than its incumbent and than
 * the optimum, in both senses and under every node limit; the optimum
 * here is known by hand (x1 = 5, x2 = 1, x3 = 3). And integer columns in
 * no row (but free ones) and not in the objective leave the search small. */
#include "trns_test_util.h"

#include <fstream>
#include <string>

namespace {

/* max x1 + 4 x2 + 18 x3 - 2 x1^2 - 2 x2^2 - 3 x3^2 over integers,
 * 5 <= x1 <= 8, x2 <= 8, x3 <= 10: the maximum -16 (minimised negated). */
std::string bound_problem(bool maximise) {
  const char *obj = maximise
                        ? "Maximize\n obj: x1 + 4 x2 + 18 x3 + [ - 4 x1 ^ 2 - 4 x2 ^ 2 - 6 x3 ^ 2 ] / 2\n"
                        : "Minimize\n obj: - x1 - 4 x2 - 18 x3 + [ 4 x1 ^ 2 + 4 x2 ^ 2 + 6 x3 ^ 2 ] / 2\n";
  return std::string(obj) +
         "Subject To\n r: x1 + x2 + x3 <= 26\nBounds\n 5 <= x1 <= 8\n x2 <= 8\n x3 <= 10\n"
         "Generals\n x1 x2 x3\nEnd\n";
}

class TrnsMiqpBound : public TrnsTest {
 protected:
  std::string dir = trns_tempdir();
};

TEST_F(TrnsMiqpBound, AStoppedSearchsBoundIsNoWorseThanItsIncumbent) {
  for (bool maximise : {true, false})
    for (int nodes = 1; nodes <= 8; ++nodes) {
      SCOPED_TRACE(std::string(maximise ? "maximised" : "minimised negated") + ", node limit " +
                   std::to_string(nodes));
      std::string file = dir + "/bound.lp";
      std::ofstream(file) << bound_problem(maximise);
      ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0) << lasterror();
      TRNSsetdblcontrol(p, TRNS_MIPRELSTOP, 0);
      TRNSsetdblcontrol(p, TRNS_MIPABSSTOP, 0);
      TRNSsetintcontrol(p, TRNS_MAXNODE, nodes);
      ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
      int status = intattr(TRNS_MIPSTATUS);
      double s = maximise ? 1 : -1, optimum = -16 * s, bound = dblattr(TRNS_BESTBOUND);
      if (status == TRNS_MIP_SOLUTION || status == TRNS_MIP_OPTIMAL) {
        EXPECT_GE(s * bound, s * dblattr(TRNS_MIPOBJVAL) - 1e-6);
        EXPECT_LE(s * dblattr(TRNS_MIPOBJVAL), s * optimum + 1e-6);
      }
      if (status != TRNS_MIP_NO_SOL_FOUND || bound != 0) {
        EXPECT_GE(s * bound, s * optimum - 1e-6);
      }
    }
}

}  // namespace

namespace {

/* Binaries in no row and not in the objective, as a problem file exported
 * beside logical constraints holds (their rows left out, or written as
 * free rows): the QP's interior point put each at 0.5 and the search
 * branched on every one, 28 seconds for 13 of them. Any value is optimal
 * for them; the search reaches its optimum well within the time limit. */
TEST_F(TrnsMiqpBound, IntegersInNoRowLeaveTheSearchSmall) {
  for (bool maximise : {true, false})
    for (bool free_row : {false, true}) {
      SCOPED_TRACE(std::string(maximise ? "maximised" : "minimised negated") +
                   (free_row ? ", the binaries in a free row" : ""));
      std::string text = bound_problem(maximise);
      std::string binaries = "Binaries\n", row = " f:";
      for (int k = 0; k < 24; ++k) {
        binaries += " b" + std::to_string(k) + "\n";
        row += " + b" + std::to_string(k);
      }
      text.insert(text.find("End\n"), binaries);
      if (free_row) text.insert(text.find("Bounds\n"), row + " >= -infinity\n");
      std::string file = dir + "/free.lp";
      std::ofstream(file) << text;
      ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0) << lasterror();
      ASSERT_EQ(intattr(TRNS_COLS), 27);
      TRNSsetdblcontrol(p, TRNS_MIPRELSTOP, 0);
      TRNSsetdblcontrol(p, TRNS_MIPABSSTOP, 0);
      TRNSsetintcontrol(p, TRNS_MAXTIME, 30);
      ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
      EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
      EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), maximise ? -16 : 16, 1e-6);
    }
}

}  // namespace
