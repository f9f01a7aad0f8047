/* Problem files the system writes, read back by the library. Files
 * written by TRNSwriteprob hold every column kind: a partial-integer
 * column (integer below its limit, any value from it up to its bound) was
 * written as a continuous one in both formats, so the file read back was
 * another problem (-2.333 where -5 is right). Each problem here, read
 * from the LP form the runtime's export writes, is written in LP and MPS
 * form, read back and searched again: every column keeps its kind, both
 * bounds, and the problem its optimum. And an LP file of the export for
 * a problem without objective ("\ No objective defined" and no objective
 * section) is read as one with a zero objective: the reader refused it. */
#include "trns_test_util.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

struct KindCase {
  const char *what;
  const char *lp; /* the problem, in the export's LP form */
  double optimum;
};

/* x in {0, 1, 2} or [3, 3] twice; as continuous columns -7/3 */
const char *k_two_partial =
    "Maximize\n x1 - 4 x2\nSubject To\n r1: -3 x1 + 2 x2 <= 3\n r2: -x1 - 3 x2 <= -7\n"
    "Bounds\n x1 <= 3\n x2 <= 3\nPartial Integers\n x1 > 3\n x2 > 3\nEnd\n";
/* x in {0, 1} or [2, 5], x <= 1.5: 1 (continuous: 1.5); y integer beside it */
const char *k_below_limit =
    "Maximize\n x + y\nSubject To\n r1: 2 x <= 3\n r2: y + x <= 3.5\nBounds\n x <= 5\n y <= 3\n"
    "Generals\n y\nPartial Integers\n x > 2\nEnd\n";
/* x in {-2, -1, 0} or [1, 4], 2x >= -3: -1 (continuous: -1.5); a
 * semi-continuous s and a semi-continuous integer t beside it */
const char *k_negative_lower =
    "Minimize\n x + s - t\nSubject To\n r1: 2 x >= -3\n r2: s - t >= 0.5\n r3: t <= 2.5\n"
    "Bounds\n -2 <= x <= 4\n s <= 6\n t <= 5\nSemi Continuous\n s > 2\nSemi Integers\n t > 1\n"
    "Partial Integers\n x > 1\nEnd\n";

class TrnsReadBack : public TrnsTest {
 protected:
  std::string dir = trns_tempdir();

  void read(const std::string &file) {
    ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0) << lasterror();
  }

  /* The columns' kinds and bounds, one text. */
  std::string columns() {
    int n = intattr(TRNS_COLS);
    std::vector<char> type(n);
    std::vector<double> lb(n), ub(n);
    EXPECT_EQ(TRNSgetcoltype(p, type.data(), 0, n - 1), 0);
    EXPECT_EQ(TRNSgetlb(p, lb.data(), 0, n - 1), 0);
    EXPECT_EQ(TRNSgetub(p, ub.data(), 0, n - 1), 0);
    std::string text;
    for (int j = 0; j < n; ++j)
      text += std::string(1, type[j]) + " [" + std::to_string(lb[j]) + ", " + std::to_string(ub[j]) + "] ";
    return text;
  }

  double searched() {
    TRNSsetdblcontrol(p, TRNS_MIPRELSTOP, 0);
    TRNSsetdblcontrol(p, TRNS_MIPABSSTOP, 0);
    EXPECT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    return dblattr(TRNS_MIPOBJVAL);
  }
};

TEST_F(TrnsReadBack, WrittenProblemsKeepEveryColumnKindAndTheirOptimum) {
  const KindCase cases[] = {
      {"two partial integers at their limit", k_two_partial, -5},
      {"a partial integer below its limit", k_below_limit, 3},
      {"a partial integer with a negative lower bound, semi-continuous beside it", k_negative_lower,
       -0.5},
  };
  for (const KindCase &c : cases) {
    SCOPED_TRACE(c.what);
    std::string source = dir + "/source.lp";
    std::ofstream(source) << c.lp;
    read(source);
    std::string kinds = columns();
    EXPECT_NEAR(searched(), c.optimum, 1e-9);
    for (const char *flags : {"l", ""}) {
      SCOPED_TRACE(*flags ? "LP form" : "MPS form");
      std::string file = dir + (*flags ? "/written.lp" : "/written.mps");
      ASSERT_EQ(TRNSwriteprob(p, file.c_str(), flags), 0) << lasterror();
      read(file);
      EXPECT_EQ(columns(), kinds);
      EXPECT_NEAR(searched(), c.optimum, 1e-9);
      read(source);
    }
  }
}

TEST_F(TrnsReadBack, AnExportWithoutObjectiveIsReadWithAZeroObjective) {
  const char *head =
      "\\ Using Tarnel-MP extensions\n\\ No objective defined\n\nSubject To\n"
      "_R1: 3 x(1) - 2 x(2) >= 0\nR(1): x(1) + x(2) + x(3) <= ";
  const char *tail =
      "\nQ(1): [ 2 x(2)^2 - 2 x(2) * x(3) + 2 x(3)^2 ] <= 9\n\nBounds\nx(1) <= 1\n"
      "-1 <= x(2) <= 1\nx(3) <= 1\n\nIntegers\nx(1) x(2) x(3) \n\nEnd\n";
  struct Case {
    const char *what, *rhs;
    int status;
  } cases[] = {{"feasible (x = 0, -1, 0)", "-1", TRNS_MIP_OPTIMAL},
               {"infeasible", "-3", TRNS_MIP_INFEAS}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = dir + "/export.lp";
    std::ofstream(file) << head << c.rhs << tail;
    read(file);
    EXPECT_EQ(intattr(TRNS_COLS), 3);
    EXPECT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), c.status);
    if (c.status == TRNS_MIP_OPTIMAL) {
      EXPECT_EQ(dblattr(TRNS_MIPOBJVAL), 0);
    }
  }
}

}  // namespace
