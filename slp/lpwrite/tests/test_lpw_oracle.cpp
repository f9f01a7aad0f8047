/* test_lpw_oracle.cpp: a linear problem written as LP text, its keywords
 * and multiplication signs mapped to the common LP format, is read by the
 * optimizer's own LP reader and by the clp command line, and both solve it
 * to the same optimum as the problem itself. */
#include "lpw_fixture.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

static std::string lpw_to_lp_format(const std::string &text) {
  std::istringstream in(text);
  std::string out, line;
  const std::regex times("([0-9][0-9.eE+-]*) \\* ");
  const std::regex range("^(\\S+) :  (.*) >= +(\\S+) & <= +(\\S+)$");
  const std::regex row("^(\\S+) :  ");
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '\\') continue;
    if (line.rfind("Optimize ", 0) == 0) line = "minimize";
    else if (line == "Subject To:") line = "subject to";
    else if (line == "Bounds:") line = "bounds";
    else if (line == "End") line = "end";
    line = std::regex_replace(line, times, "$1 ");
    line = std::regex_replace(line, range, "$1: $3 <= $2 <= $4");
    line = std::regex_replace(line, row, "$1: ");
    out += line + "\n";
  }
  return out;
}

static double lpw_clp_objective(const std::string &file) {
  std::string cmd = "clp -import " + file + " -solve -quit 2>/dev/null";
  FILE *f = popen(cmd.c_str(), "r");
  if (!f) return NAN;
  char line[512];
  double v = NAN;
  while (fgets(line, sizeof line, f)) {
    const char *k = strstr(line, "Optimal objective ");
    if (k) v = atof(k + strlen("Optimal objective "));
  }
  pclose(f);
  return v;
}

static double lpw_solve(TRNSprob o) {
  double v = 0;
  EXPECT_EQ(TRNSlpoptimize(o, ""), 0);
  int st = 0;
  TRNSgetintattrib(o, 1010, &st);
  EXPECT_EQ(st, 1);
  TRNSgetdblattrib(o, 2001, &v);
  return v;
}

TEST_F(LpwTest, TheOptimizersLpReaderFindsTheSameOptimum) {
  /* min -x - 2y + z; x + 2y <= 14, x - z >= -3, 3 <= x + y + z <= 10,
   * y - 2.5 x = -1; y free, 1 <= z <= 5, -INF <= w <= 4 (w in r1) */
  make("x y z w", "r1 r2 r3 r4", "LGRE",
       {{0, 0, 1}, {0, 1, 2}, {0, 3, 1}, {1, 0, 1}, {1, 2, -1}, {2, 0, 1}, {2, 1, 1}, {2, 2, 1},
        {3, 1, 1}, {3, 0, -2.5}},
       {-1, -2, 1, -0.5}, {14, -3, 10, -1}, {0, -1e20, 1, -1e20}, {1e20, 1e20, 5, 4},
       {0, 0, 7, 0});
  double direct = lpw_solve(o);
  ASSERT_EQ(slp_write_lp_text(p, path("o").c_str(), ""), 0);
  std::string text = lpw_to_lp_format(slurp(path("o.txt")));
  std::ofstream(path("o.lp")) << text;
  if (getenv("LPW_SHOW")) printf("%s\n----\n%s\n", slurp(path("o.txt")).c_str(), text.c_str());
  TRNSprob back = nullptr;
  ASSERT_EQ(TRNScreateprob(&back), 0);
  ASSERT_EQ(TRNSreadprob(back, path("o.lp").c_str(), "l"), 0) << text;
  int n = 0, m = 0;
  TRNSgetintattrib(back, 1018, &n);
  TRNSgetintattrib(back, 1001, &m);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(m, 4);
  EXPECT_NEAR(lpw_solve(back), direct, 1e-7) << text;
  TRNSdestroyprob(back);
  EXPECT_NEAR(lpw_clp_objective(path("o.lp")), direct, 1e-6) << text;
}
