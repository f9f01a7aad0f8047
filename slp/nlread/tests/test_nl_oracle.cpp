/* test_nl_oracle.cpp: the fixtures checked by the AMPL solver library
 * (the tool nl_asl_check): the text and binary forms read there to the
 * same problem, with the known values at the start, and our reader's
 * evaluation of the formulas at other points agrees with the library's. */
#include "test_paths.h"
#include "nl_fixture.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace {

std::map<std::string, std::string> oracle(const std::string &file, const std::string &x = "") {
  std::string cmd = std::string(NL_ASL_CHECK) + " " + file + " " + x + " 2>&1";
  std::map<std::string, std::string> out;
  FILE *f = popen(cmd.c_str(), "r");
  if (!f) return out;
  char line[512];
  while (fgets(line, sizeof line, f)) {
    std::string s(line);
    size_t sp = s.rfind(' ');
    if (sp != std::string::npos) out[s.substr(0, sp)] = s.substr(sp + 1, s.size() - sp - 2);
  }
  out["rc"] = std::to_string(pclose(f));
  return out;
}

TEST_F(NlTest, SlpNlOracleReadsTheFixturesAlike) {
  ASSERT_TRUE(*NL_ASL_CHECK) << "the .nl oracle tool was not built: scripts/install-deps installs the solver library it needs";
  std::string t = write("hs071.nl", hs071_text()), b = write("hs071b.nl", hs071_binary());
  auto a = oracle(t), c = oracle(b);
  ASSERT_EQ(a["rc"], "0") << a["rc"];
  EXPECT_EQ(a, c);
  EXPECT_EQ(a["vars"], "4");
  EXPECT_EQ(a["cons"], "2");
  EXPECT_EQ(a["obj 0"], "16");          /* 1 * 1 * (1 + 5 + 5) + 5 at the start */
  EXPECT_EQ(a["body 0"], "25");
  EXPECT_EQ(a["body 1"], "52");
  EXPECT_EQ(a["con 1 40"], "40");
  auto l = oracle(write("lin.nl", linear_text()), "3 1");
  EXPECT_EQ(l["obj 1"], "5");
}

TEST_F(NlTest, SlpNlOracleAgreesWithOurFormulasAtOtherPoints) {
  ASSERT_TRUE(*NL_ASL_CHECK) << "the .nl oracle tool was not built: scripts/install-deps installs the solver library it needs";
  std::string b = write("hs071b.nl", hs071_binary());
  ASSERT_EQ(slp_read_nl_file(p, b.c_str()), 0) << messages();
  int eq = iattr(TSLP_EQUALSCOLUMN);
  const double points[][4] = {{1.5, 2, 3.25, 4}, {4.5, 1.25, 2, 3}, {1, 4.743, 3.8211, 1.3794}};
  for (const auto &x : points) {
    std::ostringstream args;
    for (double v : x) args << v << " ";
    auto a = oracle(b, args.str());
    double mine[3];
    for (int j = 0; j < 4; ++j) ASSERT_EQ(TSLPchgvar(p, j, 0, 0, 0, 0, 0, 0, &x[j], 0, 0, 0, 0), 0);
    for (int r = 0; r < 3; ++r) ASSERT_EQ(TSLPevaluatecoef(p, r, eq, &mine[r]), 0);
    EXPECT_NEAR(mine[0], std::stod(a["body 0"]), 1e-12);
    EXPECT_NEAR(mine[1], std::stod(a["body 1"]), 1e-12);
    EXPECT_NEAR(mine[2] + x[2], std::stod(a["obj 0"]), 1e-12);   /* with its linear x3 */
  }
}

/* HS071 read, solved, its solution written here and read by the library
 * for the same .nl file: the same values and multipliers. */
TEST_F(NlTest, SlpNlOracleReadsOurSolutionFile) {
  ASSERT_TRUE(*NL_ASL_CHECK) << "the .nl oracle tool was not built: scripts/install-deps installs the solver library it needs";
  slp_nlread_route.nl_prepare_maps = nl_stand_in_prepare_maps;
  std::string f = write("hs071.nl", hs071_text());
  ASSERT_EQ(slp_read_nl_file(p, f.c_str()), 0) << messages();
  ASSERT_EQ(TRNSaddnames(o, 2, "x1\0x2\0x3\0x4", 0, 3), 0);
  ASSERT_EQ(TRNSaddnames(o, 1, "c0\0c1", 0, 1), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, TSLP_SOLVER, 0), 0);
  ASSERT_EQ(TSLPminim(p, ""), 0) << messages();
  ASSERT_EQ(slp_writeamplsol(p, f.c_str(), ""), 0) << messages();
  auto a = oracle(f, "-sol " + path("hs071.sol"));
  ASSERT_EQ(a["rc"], "0");
  EXPECT_EQ(a["message"], "1");
  std::vector<double> x(6), d(3);
  ASSERT_EQ(TSLPgetslpsol(p, x.data(), nullptr, d.data(), nullptr), 0);
  for (int j = 0; j < 4; ++j)
    EXPECT_NEAR(std::stod(a["x " + std::to_string(j)]), x[(size_t)j], 1e-5 * (1 + std::fabs(x[(size_t)j])));
  for (int i = 0; i < 2; ++i)
    EXPECT_NEAR(std::stod(a["y " + std::to_string(i)]), d[(size_t)i], 1e-5 * (1 + std::fabs(d[(size_t)i])));
  EXPECT_GT(std::fabs(d[1]), 1e-3);   /* the equality row's multiplier is not 0 */
}

/* A solution file written by the library for HS071 is read back by ours
 * (in order, no name map) to its values and multipliers. */
TEST_F(NlTest, SlpNlOracleSolutionFileOfTheLibraryIsReadBack) {
  ASSERT_TRUE(*NL_ASL_CHECK) << "the .nl oracle tool was not built: scripts/install-deps installs the solver library it needs";
  std::string f = write("lib.nl", hs071_text());
  ASSERT_EQ(slp_read_nl_file(p, f.c_str()), 0) << messages();
  auto a = oracle(f, "-write 1.25 4.5 3.75 1.5 -0.5 2.25");
  ASSERT_EQ(a["rc"], "0");
  ASSERT_EQ(slp_readamplsol(p, f.c_str(), "n"), 0) << messages();
  std::vector<double> x(6), d(3);
  ASSERT_EQ(TSLPgetslpsol(p, x.data(), nullptr, d.data(), nullptr), 0);
  EXPECT_EQ(std::vector<double>(x.begin(), x.begin() + 4), (std::vector<double>{1.25, 4.5, 3.75, 1.5}));
  EXPECT_EQ(std::vector<double>(d.begin(), d.begin() + 2), (std::vector<double>{-0.5, 2.25}));
}

}  // namespace
