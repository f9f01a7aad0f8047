/* The sample instances read from MPS and solved through the library give
 * the optimal objectives that the clp and cbc command lines give. */
#include "trns_test_util.h"

#include <cmath>

// Each case names a sample file, says whether to run the MIP or the LP search, and gives the
// expected objective. The parameterised test reads the file, optimises, and compares status and
// objective; a last test solves one sample with several algorithm letters.
struct SampleCase {
  const char *file;
  bool mip;
  double objective;
};

class TrnsSamples : public TrnsTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(TrnsSamples, SolvesToTheOracleObjective) {
  const SampleCase &c = GetParam();
  ASSERT_EQ(TRNSreadprob(p, (std::string(TRNS_SAMPLES) + c.file).c_str(), ""), 0)
      << lasterror();
  double obj;
  if (c.mip) {
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    obj = dblattr(TRNS_MIPOBJVAL);
    std::vector<double> x(intattr(TRNS_COLS));
    ASSERT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0);
    // Every column is checked for integrality, so a case marked mip must have no continuous
    // columns.
    for (double v : x) EXPECT_NEAR(v, std::round(v), 1e-6);
  } else {
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
    obj = dblattr(TRNS_LPOBJVAL);
  }
  // Relative tolerance, absolute below 1: for 172791 it allows about 0.17.
  EXPECT_NEAR(obj, c.objective, 1e-6 * std::max(1.0, std::fabs(c.objective))) << c.file;
  // Masked, because other state bits may be set too.
  EXPECT_EQ(intattr(TRNS_PRESOLVESTATE) & TRNS_PS_SOLUTION, TRNS_PS_SOLUTION);
}

INSTANTIATE_TEST_SUITE_P(
    Oracle, TrnsSamples,
    ::testing::Values(SampleCase{"afiro.mps", false, -464.75314286},
                      SampleCase{"brandy.mps", false, 1518.50989649},
                      SampleCase{"finnis.mps", false, 172791.065595},
                      SampleCase{"share2qp.mps", false, -415.7322407},
                      SampleCase{"p0033.mps", true, 3089},
                      SampleCase{"p0201.mps", true, 7615},
                      SampleCase{"p0548.mps", true, 8691},
                      SampleCase{"lseu.mps", true, 1120}),
    [](const ::testing::TestParamInfo<SampleCase> &i) {
      // Test names may not contain a dot, so afiro.mps becomes afiro.
      std::string s = i.param.file;
      return s.substr(0, s.find('.'));
    });

TEST_F(TrnsTest, EveryAlgorithmLetterReachesTheSameOptimum) {
  for (const char *letters : {"d", "p", "b", "n", ""}) {
    // Read again for every letter, so no run starts from the problem the previous one solved.
    ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "brandy.mps", ""), 0);
    ASSERT_EQ(TRNSlpoptimize(p, letters), 0) << letters;
    EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL) << letters;
    EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), 1518.50989649, 1e-5) << letters;
  }
}
