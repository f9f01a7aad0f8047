/* Solution text files and initial values read from a file. */
#include "slp_test_util.h"

#include <fstream>
#include <sstream>

// Writes solution files in two layouts and compares their whole text, then loads initial values
// from a file. The tests put values straight into the row and column records, whose numbers start
// at 1, so record 1 is column 0. Each test uses its own temporary file, read back through the
// fixture's helper and removed at the end.
class SlpFiles : public SlpTest {
 protected:
  // Returns the whole file, or an empty string if it cannot be opened, so a missing file fails the
  // comparison.
  std::string read(const std::string &f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(SlpFiles, FilesolLinesPerColumn) {
  TRNSprob o = make_lp(3, 1);
  TRNSaddnames(o, 2, "alpha\0beta\0gamma", 0, 2);
  TSLPprob p = make_slp(o);
  double iv = 0.5, x = 2;
  ASSERT_EQ(TSLPchgvar(p, 1, nullptr, nullptr, nullptr, nullptr, nullptr, &iv, &x, nullptr,
                       nullptr, nullptr, nullptr), 0);
  // Record 3 is column 2, so gamma is left out of the file. Only beta has a second number, as only
  // it was given an initial value.
  slp_items<slp_col>(p, A_COLS)[3].flags = 1;  /* a column construction added */
  std::string f = slp_temp_path("sol.txt");
  ASSERT_EQ(TSLPfilesol(p, f.c_str()), 0);
  EXPECT_EQ(read(f), "alpha            0.000000e+00\n"
                     "beta             2.000000e+00 5.000000e-01\n");
  remove(f.c_str());
  EXPECT_EQ(TSLPfilesol(p, "/nonexistent-dir/sol.txt"), 32);
}

TEST_F(SlpFiles, SlxLayout) {
  TRNSprob o = make_lp(2, 2, "LG");
  TRNSaddnames(o, 1, "r1\0r2", 0, 1);
  TRNSaddnames(o, 2, "x\0eq", 0, 1);
  TSLPprob p = make_slp(o);
  slp_items<slp_row>(p, A_ROWS)[2].status = 1;     /* added by construction ... */
  TSLPsetintattrib(p, TSLP_OBJTRANSFERROW, 2);     /* ... but the objective transfer row */
  TSLPsetintattrib(p, TSLP_EQUALSCOLUMN, 2);       /* the equals column is never written */
  slp_items<slp_row>(p, A_ROWS)[1].slack = 1.5;
  slp_items<slp_col>(p, A_COLS)[1].value = 0.25;
  std::string f = slp_temp_path("sol");
  // The name has no extension, so ".slx" is added.
  ASSERT_EQ(TSLPwriteslxsol(p, f.c_str(), ""), 0);
  EXPECT_EQ(read(f + ".slx"),
            "NAME lp\n"
            "SLACKS\n"
            "*SENSE  ROW         SLACK VALUE     DUAL VALUE\n"
            "  L    r1                  1.5             0\n"
            "  G    r2                    0             0\n"
            "SOLUTION\n"
            "*      COLUMN    SOLTUION VALUE     REDUCED COST\n"
            "  C    x                  0.25             0\n"
            "END\n");
  remove((f + ".slx").c_str());
  std::string g = slp_temp_path("sol.out");
  slp_items<slp_col>(p, A_COLS)[1].value = 0.1;
  ASSERT_EQ(TSLPwriteslxsol(p, g.c_str(), "p"), 0);  /* an extension: used as is */
  // Values are written with 17 significant digits, enough to read the same double back; 0.1
  // therefore shows its rounding.
  EXPECT_NE(read(g).find("0.10000000000000001"), std::string::npos);
  remove(g.c_str());
}

TEST_F(SlpFiles, SlxWithoutRows) {
  TSLPprob p = make_slp(make_lp(1, 0));
  std::string f = slp_temp_path("norows.slx");
  ASSERT_EQ(TSLPwriteslxsol(p, f.c_str(), nullptr), 0);
  // With no rows the whole SLACKS section is left out, heading included.
  EXPECT_EQ(read(f), "NAME lp\nSOLUTION\n*      COLUMN    SOLTUION VALUE     REDUCED COST\n"
                     "  C    C1                    0             0\nEND\n");
  remove(f.c_str());
}

TEST_F(SlpFiles, LoadivsReadsNamesAndValues) {
  TRNSprob o = make_lp(3, 1);
  TRNSaddnames(o, 2, "a\0b\0c", 0, 2);
  TSLPprob p = make_slp(o);
  int col = 1;
  ASSERT_EQ(TSLPaddvars(p, 1, &col, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(TSLPsetdblcontrol(p, TSLP_ATOL_A, 0.5), 0);
  ASSERT_EQ(TSLPsetdblcontrol(p, TSLP_ATOL_R, 0.1), 0);
  std::string f = slp_temp_path("iv.txt");
  // The call takes names from field 1 and values from field 3. The line with too few fields, the
  // unknown name and the value that is no number are skipped without failing the call, so c keeps
  // 0. The carriage return and the trailing word do no harm.
  std::ofstream(f) << "a x 1.25\r\nb y -20e0 trailing\nshort 3\nnobody z 4\nc z junk\n";
  ASSERT_EQ(TSLPloadivs(p, f.c_str(), 1, 3, 1), 0);
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  EXPECT_EQ(c[1].value, 1.25);
  EXPECT_EQ(c[2].value, -20.0);
  EXPECT_EQ(c[3].value, 0.0);
  double iv = 0, sb = 0;
  int flags = 0;
  EXPECT_EQ(TSLPgetvar(p, 1, nullptr, &sb, nullptr, nullptr, nullptr, &iv, nullptr, nullptr,
                       nullptr, nullptr, &flags, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(iv, -20.0);
  EXPECT_EQ(flags & 4, 4);
  // Follows from the tolerances set above: 0.1 * |-20| = 2, which is larger than the absolute 0.5.
  EXPECT_EQ(sb, 2.0);
  remove(f.c_str());
  EXPECT_EQ(TSLPloadivs(p, "/nonexistent-dir/iv", 1, 2, 0), 32);
}
