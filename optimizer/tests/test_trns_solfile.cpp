/* Solution files (both value forms, partial files, malformed files),
 * solution measures on known points and MIP solution refinement. */
#include "trns_test_util.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

static void write_file(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

static std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

/* min -x - y: 2x + y <= 4, x + 3y <= 6, x and y in [0, 3]. */
static TrnsDense smallLp() {
  return {2, 2, {'L', 'L'}, {4, 6}, {-1, -1}, {0, 0}, {3, 3}, {2, 1, 1, 3}};
}

class TrnsSolFileTest : public TrnsTest {
 protected:
  std::string dir = trns_tempdir();
  std::vector<double> lpx() {
    std::vector<double> x(intattr(TRNS_COLS));
    EXPECT_EQ(TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr), 0) << lasterror();
    return x;
  }
};

TEST_F(TrnsSolFileTest, RoundTripGivesTheSameValuesInBothForms) {
  for (const char *flags : {"", "x"}) {
    ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "afiro.mps", ""), 0);
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
    std::vector<double> before = lpx();
    std::string file = dir + "/afiro.slx";
    ASSERT_EQ(TRNSwriteslxsol(p, file.c_str(), flags), 0) << lasterror();
    ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "afiro.mps", ""), 0);  /* a fresh load */
    ASSERT_EQ(TRNSreadslxsol(p, file.c_str(), ""), 0) << lasterror();
    EXPECT_EQ(lpx(), before) << "flags '" << flags << "'";
    double obj = 0;
    TRNSgetdblattrib(p, TRNS_LPOBJVAL, &obj);
    EXPECT_NEAR(obj, -464.75314, 1e-5);
  }
}

TEST_F(TrnsSolFileTest, HexadecimalFormIsTheBitPattern) {
  /* min x: x >= 1, the optimum is exactly 1 and 0.1 is fixed by bounds. */
  TrnsDense d{2, 1, {'G'}, {1}, {1, 0}, {0, 0.1}, {10, 0.1}, {1, 0}};
  ASSERT_EQ(d.load(p), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  std::string file = dir + "/one.slx";
  ASSERT_EQ(TRNSwriteslxsol(p, file.c_str(), "x"), 0);
  EXPECT_EQ(read_file(file),
            "NAME dense\n C C1 0x3ff0000000000000\n C C2 0x3fb999999999999a\nENDATA\n");
  ASSERT_EQ(TRNSwriteslxsol(p, file.c_str(), ""), 0);
  EXPECT_EQ(read_file(file), "NAME dense\n C C1 1\n C C2 0.1\nENDATA\n");
}

/* The solution print: the names alone before a solve, the LP's values with
   its duals, the file beside the problem's name when none is given. */
TEST_F(TrnsSolFileTest, SolutionPrintOfTheLpAndOfNoSolution) {
  TrnsDense d{2, 1, {'G'}, {1}, {1, 0}, {0, 0.1}, {10, 0.1}, {1, 0}};
  ASSERT_EQ(d.load(p), 0);
  std::string file = dir + "/one.prt";
  ASSERT_EQ(TRNSwriteprtsol(p, file.c_str(), ""), 0) << lasterror();
  const std::string head = "Problem: dense\n\nRows:\n  Number  Type  Name  Activity  Slack  Dual\n";
  const std::string cols = "\nColumns:\n  Number  Type  Name  Value  Reduced cost\n";
  EXPECT_EQ(read_file(file), head + "  0  G  R1  -  -  -\n" + cols + "  0  C  C1  -  -\n  1  C  C2  -  -\n");
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  ASSERT_EQ(TRNSwriteprtsol(p, file.c_str(), ""), 0);
  EXPECT_EQ(read_file(file), head + "  0  G  R1  1  0  1\n" + cols + "  0  C  C1  1  0\n  1  C  C2  0.1  0\n");
  /* no file: the problem's name and ".prt", in the current directory */
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  int rc = TRNSwriteprtsol(p, nullptr, nullptr);
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(read_file(dir + "/dense.prt"), read_file(file));
  /* a folder that does not exist: refused */
  EXPECT_NE(TRNSwriteprtsol(p, (dir + "/no/such/dir/x.prt").c_str(), ""), 0);
}

/* The incumbent of a MIP: its values and slacks, no duals or reduced costs. */
TEST_F(TrnsSolFileTest, SolutionPrintOfTheIncumbent) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  std::string file = dir + "/p0033.prt";
  ASSERT_EQ(TRNSwriteprtsol(p, file.c_str(), ""), 0) << lasterror();
  std::string text = read_file(file);
  int ncols = 0, nrows = 0;
  TRNSgetintattrib(p, TRNS_COLS, &ncols);
  TRNSgetintattrib(p, TRNS_ROWS, &nrows);
  std::vector<double> x(ncols), slack(nrows);
  ASSERT_EQ(TRNSgetmipsol(p, x.data(), slack.data()), 0);
  /* every column's line ends in its value and "-" */
  size_t at = text.find("\nColumns:\n");
  ASSERT_NE(at, std::string::npos);
  std::istringstream in(text.substr(at));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  std::getline(in, line);  /* the heading */
  double sum = 0;
  int seen = 0;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    int j;
    std::string type, name, value, dj;
    ASSERT_TRUE(bool(w >> j >> type >> name >> value >> dj)) << line;
    EXPECT_TRUE(type == "B" || type == "I") << line;
    EXPECT_EQ(dj, "-");
    EXPECT_NEAR(std::stod(value), x[j], 1e-9);
    sum += std::stod(value);
    ++seen;
  }
  EXPECT_EQ(seen, ncols);
  EXPECT_GT(sum, 0);
}

TEST_F(TrnsSolFileTest, PartialFileLeavesOtherColumnsAtZero) {
  ASSERT_EQ(smallLp().load(p, 2, "II", std::vector<int>{0, 1}.data()), 0);
  std::string file = dir + "/part.slx";
  write_file(file, "NAME other\n C C2   0x4000000000000000\n C _CS7 5\n\nENDATA\n");
  ASSERT_EQ(TRNSreadslxsol(p, file.c_str(), ""), 0) << lasterror();
  EXPECT_EQ(lpx(), (std::vector<double>{0, 2}));
  std::vector<double> mx(2), slack(2);
  ASSERT_EQ(TRNSgetmipsol(p, mx.data(), slack.data()), 0) << lasterror();
  EXPECT_EQ(mx, (std::vector<double>{0, 2}));
  EXPECT_EQ(slack, (std::vector<double>{2, 0}));
}

struct BadSol {
  const char *what;
  std::string text;
};

TEST_F(TrnsSolFileTest, MalformedFilesAreRefusedAndChangeNothing) {
  const BadSol cases[] = {
      {"truncated", "NAME s\n C C1 1\n"},
      {"no NAME", " C C1 1\nENDATA\n"},
      {"unknown name", "NAME s\n C X9 1\nENDATA\n"},
      {"unknown mark", "NAME s\n C _CSx 1\nENDATA\n"},
      {"twice", "NAME s\n C C1 1\n C C1 2\nENDATA\n"},
      {"bad value", "NAME s\n C C1 1.5e\nENDATA\n"},
      {"short hex", "NAME s\n C C1 0x3ff00000\nENDATA\n"},
      {"not a number", "NAME s\n C C1 nan\nENDATA\n"},
      {"no value", "NAME s\n C C1\nENDATA\n"},
      {"other line", "NAME s\n X C1 1\nENDATA\n"},
      {"after ENDATA", "NAME s\nENDATA\n C C1 1\n"},
      {"zero byte", std::string("NAME s\n C C1 1\0\nENDATA\n", 22)},
  };
  ASSERT_EQ(smallLp().load(p), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  std::vector<double> before = lpx();
  std::string file = dir + "/bad.slx";
  for (const BadSol &c : cases) {
    write_file(file, c.text);
    EXPECT_EQ(TRNSreadslxsol(p, file.c_str(), ""), TRNS_ERR_FORMAT) << c.what;
    EXPECT_FALSE(lasterror().empty()) << c.what;
    EXPECT_EQ(lpx(), before) << c.what;
  }
  EXPECT_EQ(TRNSreadslxsol(p, (dir + "/missing.slx").c_str(), ""), TRNS_ERR_FILE);
}

TEST_F(TrnsSolFileTest, NoSolutionToWrite) {
  ASSERT_EQ(smallLp().load(p), 0);
  EXPECT_EQ(TRNSwriteslxsol(p, (dir + "/none.slx").c_str(), ""), TRNS_ERR_NOSOL);
}

struct SolInfo {
  double x, y;
  int code;
  double expect;
};

TEST_F(TrnsSolFileTest, MeasuresOfKnownPoints) {
  ASSERT_EQ(smallLp().load(p, 1, "I", std::vector<int>{0}.data()), 0);
  const SolInfo cases[] = {
      {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 4, 0},
      /* 2x + y = 5 is 1 over its limit; relative to the coefficient 2. */
      {2.5, 0, 0, 1}, {2.5, 0, 1, 0.5}, {2.5, 0, 4, 0.5},
      /* y = 3.25 is over its bound 3 by 0.25 and x + 3y = 9.75 over 6. */
      {0, 3.25, 0, 3.75}, {0, 3.25, 1, 1.25}, {0, 3.25, 4, 0},
      /* x = -0.5 under its bound; 0.5 from an integer. */
      {-0.5, 0, 0, 0.5}, {-0.5, 0, 4, 0.5},
  };
  for (const SolInfo &c : cases) {
    double x[2] = {c.x, c.y}, r = -1;
    ASSERT_EQ(TRNScalcsolinfo(p, x, nullptr, c.code, &r), 0) << lasterror();
    EXPECT_DOUBLE_EQ(r, c.expect) << c.x << "," << c.y << " code " << c.code;
  }
  double r;
  EXPECT_EQ(TRNScalcsolinfo(p, nullptr, nullptr, 0, &r), TRNS_ERR_NOSOL);
  double x[2] = {0, 0};
  EXPECT_EQ(TRNScalcsolinfo(p, x, nullptr, 2, &r), TRNS_ERR_ARG);
}

TEST_F(TrnsSolFileTest, RefinementFixesIntegersAndResolves) {
  /* x integer, y continuous: from x = 0.8 the refined point is x = 1,
   * y = 5/3 (x + 3y <= 6 binds first). */
  ASSERT_EQ(smallLp().load(p, 1, "I", std::vector<int>{0}.data()), 0);
  double xin[2] = {0.8, 0.3}, xout[2] = {-1, -1};
  int status = -1;
  ASSERT_EQ(TRNSrefinemipsol(p, 0, "", xin, xout, &status), 0) << lasterror();
  EXPECT_EQ(status, 1);
  EXPECT_DOUBLE_EQ(xout[0], 1);
  EXPECT_NEAR(xout[1], 5.0 / 3, 1e-9);
  /* x = 2.6 rounds to 3: 2x + y <= 4 cannot hold, nothing is refined. */
  double bad[2] = {2.6, 0};
  ASSERT_EQ(TRNSrefinemipsol(p, 0, "", bad, xout, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(xout[0], 2.6);
  EXPECT_EQ(xout[1], 0);
}
