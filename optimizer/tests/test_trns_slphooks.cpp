/* The MPS reader's hooks for the SLP library: what each callback receives
 * for formula coefficients and for each kind of SLPDATA record, a refusing
 * callback, and the hooks removed again. */
#include "trns_test_util.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One log shared by both callbacks through their data pointer, so lines keeps formula and SLPDATA
// calls in the order they arrive.
struct Seen {
  std::vector<std::string> lines;
  // Status that on_formula hands back. on_data reports 0 whatever this holds, so a refusal comes
  // from a formula coefficient.
  int refuse = 0;
};

void on_formula(TRNSprob, void *data, int col, int row, const char *text, int *status) {
  Seen &s = *(Seen *)data;
  s.lines.push_back("F " + std::to_string(col) + " " + std::to_string(row) + " [" + text + "]");
  *status = s.refuse;
}

void on_data(TRNSprob, void *data, const char *type, const char *name, int col, int row,
             const char *text, int *status) {
  Seen &s = *(Seen *)data;
  // A null text is logged as "(null)" to tell it from an empty one: EC r1 has nothing after its
  // name and gives "EC r1 -1 0 [(null)]".
  s.lines.push_back(std::string(type) + " " + name + " " + std::to_string(col) + " " +
                    std::to_string(row) + " [" + (text ? text : "(null)") + "]");
  *status = 0;
}

// The name depends on the process id alone, so a later call in the same process overwrites the
// file. The temporary stream closes at the end of its statement, so the text is on disk before the
// path is returned.
std::string write(const std::string &text) {
  std::string f = "/tmp/trns_slphooks_" + std::to_string(getpid()) + ".mps";
  std::ofstream(f) << text;
  return f;
}

const char *kFile =
    "NAME t\nROWS\n N obj\n L r1\n G r2\nCOLUMNS\n"
    "    x  r1  1\n"
    "    x  r2  =  y * x   + 1\n"
    "    y  obj = x ^ 2\n"
    "RHS\n    RHS r1 4\n"
    "SETS\n S1 SET1\n    SET1  x  1\n    SET1  y  2\n"
    "SLPDATA\n"
    " CV CVSET1  a  two words\n"
    " XV arr  x = tag\n"
    " UF f  = ext ( DOUBLE ) DLL\n"
    " DC r2  3 = x - 1\n"
    " EC r1\n"
    " WT r9  2\n"
    " IV IVSET1  y  = x + 1\n"
    " DR x  r2  1 5\n"
    " SB SBSET1  nosuch  0.5\n"
    " TA TOLSET1  x  0.01\n"
    " GR          y  2\n"
    " DL SETX  x  4\n"
    " CC x  y\n"
    "ENDATA";

TEST_F(TrnsTest, SlpHooksReceiveTheFieldsOfEachRecord) {
  Seen s;
  ASSERT_EQ(TRNSsetcbSLPparseformula(p, on_formula, &s), 0);
  ASSERT_EQ(TRNSsetcbSLPparsedata(p, on_data, &s), 0);
  std::string f = write(kFile);
  ASSERT_EQ(TRNSreadprob(p, f.c_str(), ""), 0);
  // Columns count from 0 as x, y and rows as r1, r2. The objective is row -1, hence "F 1 -1" for
  // y, and -1 also marks a name that matches nothing, such as r9 or nosuch. Inner spacing is kept,
  // and GR without a set name gives an empty name.
  const std::vector<std::string> want = {
      "F 0 1 [y * x   + 1]",
      "F 1 -1 [x ^ 2]",
      "CV CVSET1 -1 -1 [a  two words]",
      "XV arr -1 -1 [arr  x = tag]",
      "UF f -1 -1 [f  = ext ( DOUBLE ) DLL]",
      "DC r2 -1 1 [3 = x - 1]",
      "EC r1 -1 0 [(null)]",
      "WT r9 -1 -1 [2]",
      "IV IVSET1 1 -1 [= x + 1]",
      "DR x 0 1 [1 5]",
      "SB SBSET1 -1 -1 [0.5]",
      "TA TOLSET1 0 -1 [0.01]",
      "GR  1 -1 [2]",
      "DL SETX 0 -1 [4]",
      "CC x 0 1 [(null)]",
  };
  // Compared before the next read, which would append to the same log.
  EXPECT_EQ(s.lines, want);
  /* the linear part and the set are read as without the hooks */
  int cols = 0, sets = 0;
  TRNSgetintattrib(p, 1018, &cols);
  TRNSgetintattrib(p, 1004, &sets);
  EXPECT_EQ(cols, 2);
  EXPECT_EQ(sets, 1);
  /* a refusing callback fails the read */
  s.refuse = -1;
  EXPECT_NE(TRNSreadprob(p, f.c_str(), ""), 0);
  /* removed hooks: the SLP lines are an error of the file again */
  ASSERT_EQ(TRNSsetcbSLPparseformula(p, nullptr, nullptr), 0);
  ASSERT_EQ(TRNSsetcbSLPparsedata(p, nullptr, nullptr), 0);
  EXPECT_NE(TRNSreadprob(p, f.c_str(), ""), 0);
  remove(f.c_str());
}

TEST_F(TrnsTest, UnloadLeavesAnEmptyProblem) {
  std::string f = write("NAME t\nROWS\n N obj\n L r1\nCOLUMNS\n    x r1 1\nRHS\n    RHS r1 4\nENDATA\n");
  ASSERT_EQ(TRNSreadprob(p, f.c_str(), ""), 0);
  ASSERT_EQ(TRNSunloadprob(p), 0);
  // Starting at -1 makes a query that writes nothing fail the checks for 0.
  int rows = -1, cols = -1;
  TRNSgetintattrib(p, 1001, &rows);
  TRNSgetintattrib(p, 1018, &cols);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(cols, 0);
  remove(f.c_str());
}

}  // namespace
