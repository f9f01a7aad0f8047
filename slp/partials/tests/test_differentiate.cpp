/* The console's differentiate command: the formula written back and
 * unrolled, its variables with term, derivative and folded derivative,
 * the finite-difference check when asked for, the direct-Hessian test at
 * the end, and the token store as it was before the command. */
#include "support/partials_fixture.h"

#include <algorithm>

extern "C" int slptcl_differentiate(TSLPprob p, int n, char **w);

namespace {

class PartialsDifferentiate : public PartialsTest {
 protected:
  int run(const char *formula) {
    std::string cmd = "differentiate", f = formula;
    char *w[] = {&cmd[0], &f[0]};
    return slptcl_differentiate(p, 2, w);
  }
  /* the text of the first recorded line that starts with the prefix */
  std::string line(const std::string &prefix) const {
    for (const std::string &t : texts())
      if (t.compare(0, prefix.size(), prefix) == 0) return t;
    return "(no line " + prefix + ")";
  }
  size_t tokens() { return slp_formula_store_of(p).tokens.size(); }
};

TEST_F(PartialsDifferentiate, PrintsTermsDerivativesAndKeepsTheTokenStore) {
  make(2);
  size_t before = tokens();
  EXPECT_EQ(run("x1 * x1 + 3 * x2"), 0);
  EXPECT_EQ(tokens(), before);
  EXPECT_EQ(line("Input: "), "Input: x1 * x1 + 3 * x2\n");
  EXPECT_EQ(line("Onstack: "), "Onstack: x1 * x1 + x2 * 3\n");
  EXPECT_EQ(line("Tree unroll: "), "Tree unroll: x1 * x1 + x2 * 3\n");
  std::string all;
  for (const std::string &t : texts()) all += t;
  EXPECT_NE(all.find("Variables (2): x1 x2 "), std::string::npos) << all;
  EXPECT_EQ(line("x1 (term): "), "x1 (term): x1 * x1\n");
  EXPECT_EQ(line("x2 (simpl): "), "x2 (simpl): 3\n");
  EXPECT_EQ(line("x1 (diff): "), "x1 (diff): 1 * x1 + x1 * 1\n");
  EXPECT_EQ(line("x1 (simpl): "), "x1 (simpl): x1 + x1\n");
  EXPECT_EQ(line("x2 (term): "), "x2 (term): x2 * 3\n");
  EXPECT_NE(all.find("4 rounds passed"), std::string::npos) << all;   /* direct Hessian */
}

TEST_F(PartialsDifferentiate, CheckedAgainstDifferencesWhenAskedFor) {
  make(2);
  slp_ic(p, 12353) = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(run("EXP ( x1 ) * x2"), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Testing symbolic differentiation on (x1):"), std::string::npos) << out;
  EXPECT_NE(out.find("Testing symbolic differentiation on (x2):"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), 'D'), 0) << out;   /* no "Derivative error" */
}

TEST_F(PartialsDifferentiate, ConstantsAndBadText) {
  make(1);
  size_t before = tokens();
  EXPECT_EQ(run("3 + 4"), 0);
  EXPECT_EQ(line("No variables."), "No variables.\n");
  EXPECT_NE(run("x1 * * ("), 0);
  EXPECT_EQ(tokens(), before);
}

}  // namespace
