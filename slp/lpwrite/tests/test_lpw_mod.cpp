/* test_lpw_mod.cpp: whole model files of small problems against texts
 * worked out by hand: declarations by type and bounds, the reformulation
 * of semi-continuous and partial-integer columns with the shared counter,
 * the objective, constraints behind an indicator, rows left out, ranges,
 * initial values, the quadratic objective and the name modes. */
#include "lpw_fixture.h"

#include <sstream>

/* Entities of LpwMod's columns with their limits. */
static int lpw_mod_getglobal(TSLPprob, TRNSprob, int *nent, int *nsets, char *types, int *cols,
                             double *limits, char *, int *, int *, double *) {
  // The three arrays run in parallel over 0-based columns: b is binary, i and k are integer, sc2
  // and sc semi-continuous, sci semi-continuous integer and pi partial integer. Column 5, fix, is
  // no entity and is left out.
  static const char t[] = "BIISSRP";
  static const int c[] = {2, 3, 4, 6, 7, 8, 9};
  static const double l[] = {0, 0, 0, 3, 2, 4, 5};
  *nent = 7;
  *nsets = 0;
  for (int k = 0; k < 7; ++k) {
    // Arrays passed as null are skipped, so the same function serves a first call for the counts
    // and a second one for the data.
    if (types) types[k] = t[k];
    if (cols) cols[k] = c[k];
    if (limits) limits[k] = l[k];
  }
  return 0;
}

class LpwMod : public LpwTest {
 protected:
  // Builds the problem directly, not through make, because it needs entities and an indicator. No
  // message callback is set, so msgs stays empty in tests that use it.
  void load() {
    /* x y b i k fix sc2 sc sci pi; rows r1..r6 */
    const double lo[] = {0, -1e20, 0, 1, -1e20, 2, 0, 0, 0, 0};
    // The upper bounds choose the form of the semi-continuous columns: sc has the finite bound 8
    // and is written as an interval, while sc2 has 1e20, counted as infinite, and needs a binary.
    const double up[] = {1e20, 5, 1, 10, 1e20, 2, 1e20, 8, 20, 100};
    const double obj[] = {1, -2, 0, 0, 0, 0, 0, 0, 0, 0};
    // Row r5 is a range row with right-hand side 10 and range 4, so its lower limit is 10 - 4 = 6.
    const double rhs[] = {4, 1, 0, 5, 10, 0}, range[] = {0, 0, 0, 0, 4, 0};
    /* r1: x + y, r5: x + i, r6: y */
    int start[] = {0, 2, 4, 4, 5, 5, 5, 5, 5, 5, 5};
    // With starts 0, 2, 4, 4, 5, column x takes rows 0 and 4, y takes rows 0 and 5, b takes none
    // and i takes row 4.
    int rows[] = {0, 4, 0, 5, 4};
    double vals[] = {1, 1, 1, 1, 1};
    const char et[] = "BIISSRP";
    const int ec[] = {2, 3, 4, 6, 7, 8, 9};
    const double el[] = {0, 0, 0, 3, 2, 4, 5};
    ASSERT_EQ(TRNScreateprob(&o), 0);
    ASSERT_EQ(TRNSloadglobal(o, "tm", 10, 6, "LGEERN", rhs, range, obj, start, nullptr, rows, vals,
                             lo, up, 7, 0, et, ec, el, nullptr, nullptr, nullptr, nullptr),
              0);
    // The names are separated by embedded nulls, and the literal's own final null ends the last
    // one.
    const char cn[] = "x\0y\0b\0i\0k\0fix\0sc2\0sc\0sci\0pi";
    ASSERT_EQ(TRNSaddnames(o, 2, cn, 0, 9), 0);
    ASSERT_EQ(TRNSaddnames(o, 1, "r1\0r2\0r3\0r4\0r5\0r6", 0, 5), 0);
    // Row r1 holds only when column 2, b, is 1; this is the source of "b = 1 ==> " in the expected
    // text.
    int irow = 0, icol = 2, sense = 1;
    ASSERT_EQ(TRNSsetindicators(o, 1, &irow, &icol, &sense), 0);
    ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
    // Makes the writer take its entities from the table above. TearDown puts the saved query table
    // back.
    slp_lpwrite_table.getglobal = lpw_mod_getglobal;
    // Flag 4 marks the 1.5 of x as a given initial value. The 0 of y has no flag and so gets no
    // let of its own.
    int vc[] = {0, 1}, vf[] = {4, 0};
    double iv[] = {1.5, 0};
    ASSERT_EQ(TSLPaddvars(p, 2, vc, vf, nullptr, nullptr, nullptr, iv, nullptr), 0);
    coef(1, 0, "y ^ 2");
    // Gives y an initial-value formula. The tokens are in postfix order and end with a zero token,
    // and the writer prints them as x + 1.
    int fcol = 1, fstart = 0;
    int ft[] = {4, 1, 31, 0};  /* x 1 + */
    double fv[] = {1, 1, 5, 0};
    ASSERT_EQ(TSLPaddivfs(p, 1, &fcol, &fstart, 1, ft, fv), 0);
  }
};

// The whole file is compared, so spacing counts. The name "m" gains the .mod extension. The helper
// variables share one counter, giving suffixes 1, 2 and 3 for sc2, sci and pi. The empty row r3
// with right-hand side 0 and the free row r6 are left out, but the empty r4 stays as 0 = 5.
TEST_F(LpwMod, DeclarationsReformulationsConstraintsAndLets) {
  load();
  EXPECT_EQ(slp_write_ampl_mod(p, path("m").c_str(), "ignored"), 0);
  EXPECT_EQ(slurp(path("m.mod")),
            "# Generated file for \n# Problem name: tm\n\n"
            " var x >= 0.000000;\n"
            " var y <= 5.000000;\n"
            " var b, binary;\n"
            " var i >= 1.000000, <= 10.000000, integer;\n"
            " var k, integer;\n"
            " var fix >= 2.000000, <= 2.000000;\n"
            " var sc2 >= 0;\n"
            " var binary_for_sc_var_1 is binary;\n"
            " binary_for_sc_var_1 = 0 ==> sc2 = 0;\n"
            "       else sc2 > 3.000000;\n"
            " var sc is {0} union interval[2.000000, 8.000000];\n"
            " var sci >= 0, integer;\n"
            " var binary_for_sci_var_2 is binary;\n"
            " binary_for_sci_var_2 = 0 ==> sci = 0;\n"
            "       else sci > 4.000000;\n"
            " var pi >= 0.000000, <= 100.000000;\n"
            " var binary_for_pi_var_3 is binary;\n"
            " var int_for_pi_var_3_y integer;\n"
            " var cont_for_pi_var_3_z;\n"
            " subject to decompCon_binary_for_pi_var_3_int_for_pi_var_3_y: "
            "pi = int_for_pi_var_3_y + cont_for_pi_var_3_z;\n"
            " binary_for_pi_var_3 = 0 ==> cont_for_pi_var_3_z  = 0;\n"
            " binary_for_pi_var_3 = 0 ==> int_for_pi_var_3_y <= 5.000000;\n"
            " binary_for_pi_var_3 = 1 ==> cont_for_pi_var_3_z >= 5.000000;\n"
            " binary_for_pi_var_3 = 1 ==> int_for_pi_var_3_y  = 0;\n"
            "\nmaximize obj:\n  x - 2 * y;\n  "
            "\nsubject to r1:  b = 1 ==> x + y <=  4;"
            "\nsubject to r2:   x * ( y ^ 2 ) >=  1;"
            "\nsubject to r4:  0  =  5;"
            "\nsubject to r5:  x + i >=  6 , <=  10;"
            "\n\n\n"
            "let x :=  1.5;\n"
            "let y  := x + 1;\n"
            "\n\n\n");
}

TEST_F(LpwMod, QuadraticObjectiveAndAnEmptyOne) {
  double obj[] = {1, 0}, rhs = 4, range = 0, lo[] = {0, 0}, up[] = {1e20, 1e20};
  int start[] = {0, 1, 2}, rows[] = {0, 0};
  double vals[] = {1, 1};
  // The matrix stands for 1/2 x'Qx. The diagonal 4 therefore becomes 2 * x ^ 2, while the
  // off-diagonal 3 is given once for both symmetric places and stays 3 * x * y.
  int q1[] = {0, 0}, q2[] = {0, 1};
  double qv[] = {4, 3};
  ASSERT_EQ(TRNScreateprob(&o), 0);
  ASSERT_EQ(TRNSloadqp(o, "q", 2, 1, "L", &rhs, &range, obj, start, nullptr, rows, vals, lo, up, 2,
                       q1, q2, qv),
            0);
  ASSERT_EQ(TRNSaddnames(o, 2, "x\0y", 0, 1), 0);
  ASSERT_EQ(TRNSaddnames(o, 1, "r1", 0, 0), 0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  EXPECT_EQ(slp_write_ampl_mod(p, path("q.mod").c_str(), nullptr), 0);
  std::string s = slurp(path("q.mod"));
  EXPECT_NE(s.find("\nmaximize obj:\n  x +  + 2 * x  ^ 2 + 3 * x  *y;\n  \nsubject to r1:  x + y <=  4;"),
            std::string::npos)
      << s;
  // Only the first two elements of start are read here, and they happen to be the column numbers 0
  // and 1.
  double zero[] = {0, 0};
  ASSERT_EQ(TRNSchgobj(o, 2, start, zero), 0);
  // The index -1 selects the quadratic part of the objective. With the linear part zeroed as well,
  // only the closing semicolon is left to print.
  ASSERT_EQ(TRNSdelqmatrix(o, -1), 0);
  EXPECT_EQ(slp_write_ampl_mod(p, path("e.mod").c_str(), nullptr), 0);
  EXPECT_NE(slurp(path("e.mod")).find("\nmaximize obj:\n  ;\n  \nsubject to"), std::string::npos);
}

/* Names as the name mode in force gives them: as stored (inner blanks
 * kept), generic, or blank-free. */
TEST_F(LpwMod, NamesUnderEachNameMode) {
  // make splits names at blanks, so this creates two columns, "my" and "col", but one row, as
  // there is one row type. The next two calls then give column 0 and row 0 names with a real inner
  // blank.
  make("my col", "a row", "L", {{0, 0, 1}}, {}, {1});
  ASSERT_EQ(TRNSaddnames(o, 2, "my col", 0, 0), 0);
  ASSERT_EQ(TRNSaddnames(o, 1, "a row", 0, 0), 0);
  const struct { int mode; const char *decl, *row; } cases[] = {
      {0, " var my col >= 0.000000;\n", "\nsubject to a row:  my col <=  1;"},
      {1, " var COL1 >= 0.000000;\n", "\nsubject to ROW1:  COL1 <=  1;"},
      {2, " var COL1_my_col >= 0.000000;\n", "\nsubject to ROW1_a_row:  COL1_my_col <=  1;"},
  };
  for (auto &c : cases) {
    // The control is set directly in the problem, so one problem serves all three modes; the last
    // check in the loop confirms that writing leaves the mode unchanged.
    slp_ic(p, SLP_LPW_SCRAMBLENAMES) = c.mode;
    ASSERT_EQ(slp_write_ampl_mod(p, path("n.mod").c_str(), ""), 0);
    std::string s = slurp(path("n.mod"));
    EXPECT_NE(s.find(c.decl), std::string::npos) << c.mode << s;
    EXPECT_NE(s.find(c.row), std::string::npos) << c.mode << s;
    EXPECT_EQ(slp_ic(p, SLP_LPW_SCRAMBLENAMES), c.mode);
  }
}

/* An indicator with complement flag -1 gives "0 ==> "; the "=" column is
 * not declared; a variable with an initial-value formula and a given
 * value gets both lets, the formula's first. */
TEST_F(LpwMod, ComplementedIndicatorEqualsColumnAndBothLets) {
  load();
  int irow = 0, icol = 2, sense = -1, eq = 0;
  // Replaces the indicator set by load on the same row and column, so only the sense differs from
  // the first test.
  ASSERT_EQ(TRNSsetindicators(o, 1, &irow, &icol, &sense), 0);
  ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq), 0);
  // Variable records start at index 1, so index 2 is y, the second variable added by load.
  slp_var &y = slp_items<slp_var>(p, A_VARS)[2];
  // Marks y's value as given while the formula from load stays in place, so y has both sources of
  // an initial value.
  y.flags |= 4;
  y.iv = -2;
  EXPECT_EQ(slp_write_ampl_mod(p, path("c.mod").c_str(), ""), 0);
  std::string s = slurp(path("c.mod"));
  EXPECT_NE(s.find("\nsubject to r1:  b = 0 ==> x + y <=  4;"), std::string::npos) << s;
  // The "=" column would show up as a declaration of a variable named "=", so the search is for
  // exactly that text.
  EXPECT_EQ(s.find(" var = "), std::string::npos) << s;
  EXPECT_NE(s.find("\n\n\nlet x :=  1.5;\nlet y  := x + 1;\nlet y := -2.0;\n\n\n\n"),
            std::string::npos)
      << s;
}
