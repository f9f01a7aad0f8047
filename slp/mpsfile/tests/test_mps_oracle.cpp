/* Problems without SLP data written by the writer and solved by the clp
 * and cbc command lines reach the optimizer's own optimum: ranged rows,
 * every continuous bound form, an objective constant, integer columns, a
 * quadratic objective. */
#include "mps_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

std::string run(const std::string &cmd) {
  std::string out;
  FILE *f = popen(cmd.c_str(), "r");
  if (!f) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, f)) out += buf;
  pclose(f);
  return out;
}

/* the objective of the command line's solution listing */
double clp_objective(const std::string &mps, const std::string &sol) {
  run("clp '" + mps + "' -solve -solution '" + sol + "' 2>&1");
  std::string text = mps_read_file(sol);
  size_t at = text.find("objective value");
  return at == std::string::npos ? NAN : atof(text.c_str() + at + 15);
}
double cbc_objective(const std::string &mps) {
  std::string out = run("cbc '" + mps + "' solve 2>&1");
  size_t at = out.find("Objective value:");
  return at == std::string::npos ? NAN : atof(out.c_str() + at + 16);
}

class MpsOracle : public MpsTest {
 protected:
  void SetUp() override {
    MpsTest::SetUp();
    ASSERT_EQ(system("clp -quit > /dev/null 2>&1"), 0) << "the clp command line is missing (scripts/install-deps installs it)";
  }
  double own(bool mip) {
    EXPECT_EQ(mip ? TRNSmipoptimize(o, "") : TRNSlpoptimize(o, ""), 0);
    int status = 0;
    EXPECT_EQ(TRNSgetintattrib(o, mip ? 1011 : 1010, &status), 0);
    EXPECT_EQ(status, mip ? 6 : 1);
    double v = NAN;
    EXPECT_EQ(TRNSgetdblattrib(o, mip ? 2003 : 2001, &v), 0);
    return v;
  }
};

/* min x + 2y - z + 3w + 5 over ranged and one-sided rows; y free below
 * with an upper bound, w free, z with a lower bound, v fixed */
TEST_F(MpsOracle, LinearProblemWithRangesBoundsAndConstant) {
  make("RGLE", {{"x", 1, 1, 10, 'C', 0}, {"y", 2, -1e20, 4, 'C', 0}, {"z", -1, 2, 8, 'C', 0},
                {"w", 3, -1e20, 1e20, 'C', 0}, {"v", 0, 1.5, 1.5, 'C', 0}},
       {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 2, 1}, {1, 3, 1}, {2, 2, 1}, {2, 4, 1},
        {3, 3, 1}, {3, 0, -1}},
       nullptr, {1, 2, 4, 4});
  int col = -1;
  double c = -5;   /* objective constant 5 */
  ASSERT_EQ(TRNSchgobj(o, 1, &col, &c), 0);
  std::string text = write("");
  ASSERT_NE(text.find("RANGES"), std::string::npos);
  double mine = own(false);
  double clp = clp_objective(dir + "/out.mps", dir + "/out.sol");
  ASSERT_FALSE(std::isnan(clp)) << text;
  EXPECT_NEAR(clp, mine, 1e-7) << text;
  /* the optimizer's own reader agrees too */
  TRNSprob back = nullptr;
  ASSERT_EQ(TRNScreateprob(&back), 0);
  ASSERT_EQ(TRNSreadprob(back, (dir + "/out.mps").c_str(), ""), 0);
  ASSERT_EQ(TRNSlpoptimize(back, ""), 0);
  double v = NAN;
  ASSERT_EQ(TRNSgetdblattrib(back, 2001, &v), 0);
  EXPECT_NEAR(v, mine, 1e-7);
  TRNSdestroyprob(back);
}

/* integer columns in the bound forms UI, LI, UI+LO, and a binary */
TEST_F(MpsOracle, IntegerColumns) {
  make("LLG", {{"a", -1, 0, 10, 'I', 0}, {"b", -2, 0, 1e20, 'I', 0}, {"c", -1, 2, 9, 'I', 0},
               {"d", -3, 0, 1, 'B', 0}},
       {{0, 0, 2}, {0, 1, 3}, {0, 3, 2}, {1, 1, 1}, {1, 2, 2}, {2, 0, 1}, {2, 2, 1}},
       nullptr, {17.5, 21, 3});
  std::string text = write("");
  double mine = own(true);
  double cbc = cbc_objective(dir + "/out.mps");
  ASSERT_FALSE(std::isnan(cbc)) << text;
  EXPECT_NEAR(cbc, mine, 1e-6) << text;
}

/* min x^2 + x*y + 2 y^2 - 3x - y (loaded as 0.5 x'Qx) */
TEST_F(MpsOracle, QuadraticObjective) {
  make("L", {{"x", -3, 0, 10, 'C', 0}, {"y", -1, 0, 10, 'C', 0}, {"q", 0, 0, 10, 'C', 0}},
       {{0, 0, 1}, {0, 1, 1}});
  int q1[3] = {0, 0, 1}, q2[3] = {0, 1, 1};
  double qv[3] = {2, 1, 4};
  ASSERT_EQ(TRNSaddqmatrix(o, -1, 3, q1, q2, qv), 0);
  std::string text = write("");
  EXPECT_EQ(section(text, "QUADOBJ"),
            (std::vector<std::string>{"    x         x                  4.0",
                                      "    y         x                  2.0",
                                      "    y         y                  8.0"}));
  /* the clp command line takes QUADOBJ only as the last section: the
   * same file with that block moved after BOUNDS */
  std::string quad, rest;
  bool inq = false;
  for (auto &l : lines(text)) {
    if (!l.empty() && l[0] != ' ') inq = l == "QUADOBJ";
    (inq ? quad : rest) += l == "ENDATA" ? "" : l + "\n";
  }
  FILE *f = fopen((dir + "/clp.mps").c_str(), "w");
  ASSERT_TRUE(f);
  fprintf(f, "%s%sENDATA\n", rest.c_str(), quad.c_str());
  fclose(f);
  double mine = own(false);
  double clp = clp_objective(dir + "/clp.mps", dir + "/out.sol");
  ASSERT_FALSE(std::isnan(clp)) << text;
  EXPECT_NEAR(clp, mine, 1e-6) << text;
}

}  // namespace
