/* Initial values from the LP solution (SLP variables only, or every model
 * column with the console's all-columns flag; the "=" column and marked
 * variables left alone) and perturbed initial values (the generator
 * re-implemented here from its definition; bounds cases). */
#include "tools_fixture.h"

#include <algorithm>
#include <cstdint>

extern "C" int slptcl_setcurrentiv(TSLPprob, int, char **);

namespace {

uint32_t next_state(uint32_t s) {
  if (!s) s = 666;
  s += s << 12; s ^= s >> 22; s += s << 4; s ^= s >> 9;
  s += s << 10; s ^= s >> 2; s += s << 7; s ^= s >> 12;
  return s;
}

class Ivs : public ToolsTest {
 protected:
  /* min 2x + y + z + w: x >= 1, y >= 2, x + z >= 4, w in no row: x = 1,
   * y = 2, z = 3, w = 0 */
  void solved() {
    make("x y z w", "GGG", {{0, 0, 1}, {1, 1, 1}, {2, 0, 1}, {2, 2, 1}}, {2, 1, 1, 1},
         {1, 2, 4});
    TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
    vars({0, 1, 2});
    ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
    ASSERT_EQ(lpstatus(), 1);
  }
  double iv(int col1) { return var_of(col1).iv; }
};

}  // namespace

TEST_F(Ivs, CurrentSolutionBecomesTheInitialValuesOfTheSlpVariables) {
  solved();
  var_of(2).flags |= TL_V_EQUALS;   /* y carries the "=" mark: left alone */
  var_of(2).iv = 42;
  EXPECT_EQ(TSLPsetcurrentiv(p), 1);
  EXPECT_EQ(iv(1), 1);
  EXPECT_EQ(iv(3), 3);
  EXPECT_TRUE(var_of(1).flags & TL_V_IVGIVEN);
  EXPECT_EQ(iv(2), 42);
  EXPECT_EQ(slp_ia(p, TSLP_EQUALSCOLUMN), 2);
  EXPECT_EQ(slp_var_of(p, 3), nullptr);   /* w is still no SLP variable */
  EXPECT_EQ(count("2 current solution values converted to IV"), 1);
}

TEST_F(Ivs, AllColumnsFormMakesEveryModelColumnAVariable) {
  solved();
  EXPECT_EQ(slp_setcurrentiv_console(p, 1), 1);
  ASSERT_NE(slp_var_of(p, 3), nullptr);
  EXPECT_EQ(iv(4), 0);
  EXPECT_TRUE(var_of(4).flags & TL_V_IVGIVEN);
  EXPECT_EQ(iv(2), 2);
  EXPECT_EQ(count("All current solution values converted to IV"), 1);
  /* the console command without the flag is the plain form */
  char w0[] = "setcurrentiv";
  char *w[] = {w0};
  EXPECT_EQ(slptcl_setcurrentiv(p, 1, w), 1);
  EXPECT_EQ(count("4 current solution values converted to IV"), 1);
}

TEST_F(Ivs, TheExportRefusesANullHandle) {
  EXPECT_EQ(TSLPsetcurrentiv(nullptr), 32);
}

TEST_F(Ivs, PerturbationDrawsWithinTheBoundsAsDefined) {
  /* bounds: [0, inf), [-5, 5], [10, 20], [3, 3] */
  make("a b c d", "N", {}, {}, {}, {0, -5, 10, 3}, {1e20, 5, 20, 3});
  vars({0, 1, 2, 3});
  for (int round = 0; round < 2; ++round) {
    uint32_t s = slp_perturb_state();
    testing::internal::CaptureStdout();
    ASSERT_EQ(slp_perturbiv(p), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "seed = " + std::to_string((int)s) + "\n");
    double lo[4] = {0, -5, 10, 3}, up[4] = {1e20, 5, 20, 3};
    for (int k = 0; k < 4; ++k) {
      s = next_state(s);
      double r = s / 4294967295.0;
      double want = std::min(up[k], std::max(lo[k], (std::min(up[k], 1000.0) -
                                                     std::max(lo[k], -1000.0)) * r));
      EXPECT_EQ(var_of(k + 1).iv, want) << "column " << k << " round " << round;
      EXPECT_TRUE(var_of(k + 1).flags & TL_V_IVGIVEN);
    }
    EXPECT_EQ(slp_perturb_state(), s);   /* the state left for the next call */
    EXPECT_GE(var_of(1).iv, 0);
    EXPECT_LE(var_of(1).iv, 1000);
    EXPECT_TRUE(var_of(2).iv == 5 || (var_of(2).iv >= 0 && var_of(2).iv <= 5));
    EXPECT_EQ(var_of(3).iv, 10);
    EXPECT_EQ(var_of(4).iv, 3);
  }
}

TEST_F(Ivs, FirstPerturbationOfTheProcessStartsAt12134) {
  /* each test runs in a process of its own under ctest */
  if (slp_perturb_state() != 12134u) GTEST_SKIP() << "not the first draw of this process";
  make("a", "N", {}, {}, {}, {-5}, {5});
  vars({0});
  testing::internal::CaptureStdout();
  ASSERT_EQ(slp_perturbiv(p), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "seed = 12134\n");
  double r = next_state(12134) / 4294967295.0;
  EXPECT_EQ(var_of(1).iv, std::min(5.0, 10 * r));
}
