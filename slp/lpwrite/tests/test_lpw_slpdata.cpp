/* test_lpw_slpdata.cpp: the SLP data of the nonlinear LP text file: user
 * functions, character variables, extended variable arrays (single-member
 * ones first), and with L the delayed and enforced constraints, penalty
 * weights, initial values, grid and step variables, determining rows,
 * step bounds, tolerances and complementary pairs; without L the file
 * ends after the arrays. Field values are the 12-character field form. */
#include "lpw_fixture.h"

#include "../../userfunc/userfunc.h"

static std::string lpw_field(double v) {
  char b[64];
  slpf::slp_format_double(v, b, sizeof b, 0);
  return b;
}

class LpwSlpData : public LpwTest {
 protected:
  void SetUp() override {
    LpwTest::SetUp();
    make("x y", "r1 r2", "LG", {{0, 0, 1}, {1, 1, 1}}, {}, {4, 1});
    int argtype = 3 | (2 << 3) | (6 << 6), type = 1 | 0x100 | 0x10 | 0x1000000;
    ASSERT_EQ(TSLPchguserfunc(p, 0, "extfn", &argtype, &type, "libuf.so", nullptr, nullptr), 0);
    ASSERT_EQ(TSLPaddcvars(p, 1, "hello"), 0);
    int h = slp_intern_string(p, "lbl", -1);
    int starts[] = {0, 6, 8};
    int types[] = {71, 72, 74, 0, 1, 0, 73, 0};
    double values[] = {4, 1, 2, 0, 3, 0, (double)h, 0};
    ASSERT_EQ(TSLPaddxvs(p, 2, starts, 1, types, values), 0);
    int vc[] = {0, 1}, vf[] = {4, 0};
    double iv[] = {1.5, 0};
    ASSERT_EQ(TSLPaddvars(p, 2, vc, vf, nullptr, nullptr, nullptr, iv, nullptr), 0);
    int fcol = 1, fstart = 0, ft[] = {4, 1, 31, 0};
    double fv[] = {1, 1, 5, 0};
    ASSERT_EQ(TSLPaddivfs(p, 1, &fcol, &fstart, 1, ft, fv), 0);
    int dr = 1, delay = 2, ds = -1;
    ASSERT_EQ(TSLPadddcs(p, 1, &dr, &delay, &ds, 1, nullptr, nullptr), 0);
    double wt = 3.5;
    ASSERT_EQ(TSLPchgrowwt(p, 0, &wt), 0);
    slp_items<slp_row>(p, A_ROWS)[1].status |= 0x800;
    double tols[9] = {1e-3, 0, 0.01, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(TSLPaddtolsets(p, 1, tols), 0);
    int a = 0, b = 1;
    ASSERT_EQ(TSLPaddcomplementaryvars(p, 1, &a, &b), 0);
    slp_var *v = slp_items<slp_var>(p, A_VARS);
    v[1].deltatype = 1, v[1].stepvalue = 2, v[1].drow = 2, v[1].given = 3, v[1].sb = 0.25;
    v[1].tolset = 2;  /* set 1 exists from creation */
    v[2].deltatype = 2, v[2].stepvalue = 0.5, v[2].drow = 1, v[2].nlimit = 4;
    v[2].flags |= (int)0x80000000u;
  }
};

static const std::string lpw_head =
    "\\Nonlinear LP file\n\\Problem name: tl\n"
    "\nOptimize __OBJ___ :\n  "
    "\n\nSubject To:"
    "\nr1 :  x <=  4"
    "\nr2 :  y >=  1";

static const std::string lpw_uf_to_xvs =
    "\n"
    "\nUser Function: UFUN1 "  /* known by its external name only */
    "\n  External name: extfn"
    "\n  Arguments:     ( DOUBLE , INTEGER , CHAR )"
    "\n  Function type: DLL  (__cdecl standard)"
    "\n    Recalculate if outside tolerances"
    "\n    Multivalued"
    "\n  Library      : libuf.so"
    "\n\nCharacter variables:\n CV1 : hello\n"
    "\n\nSingle-member extended variable arrays:"
    "\nXV2:   = lbl"
    "\n\nExtended variable arrays:"
    "\nXV1:  \n  x         2\n   = = 3";

TEST_F(LpwSlpData, WithoutLTheFileEndsAfterTheArrays) {
  EXPECT_EQ(slp_write_lp_text(p, path("d").c_str(), "T"), 0);
  EXPECT_EQ(slurp(path("d.txt")), lpw_head + lpw_uf_to_xvs + "\nEnd\n\n");
}

TEST_F(LpwSlpData, WithLEverySection) {
  EXPECT_EQ(slp_write_lp_text(p, path("d").c_str(), "L"), 0);
  EXPECT_EQ(slurp(path("d.lp")),
            lpw_head + lpw_uf_to_xvs +
                "\n\nDelayed constraints:\n r2:  2\n"
                "\n\nEnforced nonlinear constraints:\n r1\n"
                "\n\nExplicit row penalty weigths:\n r1 : " + lpw_field(3.5) + "\n" +
                "\n\nInitial values:\n x = " + lpw_field(1.5) + "\n y = x + 1\n" +
                "\n\nGrid and stepwise variables:\n x with step " + lpw_field(2) +
                "\n y over grid " + lpw_field(0.5) + "\n" +
                "\n\nDetermining rows:\n x : r2  3\n y : r1  0 4  (defines variable)\n"
                "\n\nInitial step bounds:\n x : " + lpw_field(0.25) + "\n" +
                "\n\nTolerances:\n Closure for x = " + lpw_field(1e-3) +
                "\n Relative delta for x = " + lpw_field(0.01) + "\n" +
                "\n\nComplementary variable pairs:\n x complements y\n"
                "\nEnd\n\n");
}

/* The marks of an array item: a label alone gives one " =", a constant
 * formula two, another formula three; after a label the formula's marks
 * are one fewer. Values follow, the second after " , ". */
TEST_F(LpwTest, ExtendedVariableArrayItems) {
  make("x y", "r1", "L", {{0, 0, 1}}, {}, {1});
  int h = slp_intern_string(p, "lbl", -1);
  /* XV1: items {column x, value 1}, {values 2 and 5}, {formula x 2 *},
   * {lbl, formula 7}, {lbl, formula y 1 +} */
  int t2[] = {71, 72, 74, 0, 74, 75, 0, 4, 1, 31, 0, 73, 1, 0, 73, 4, 1, 31, 0};
  double v2[] = {4, 1, 1, 0, 2, 5, 0, 1, 2, 3, 0, (double)h, 7, 0, (double)h, 2, 1, 5, 0};
  int starts[] = {0, 19};
  ASSERT_EQ(TSLPaddxvs(p, 1, starts, 1, t2, v2), 0);
  EXPECT_EQ(slp_write_lp_text(p, path("x.txt").c_str(), ""), 0);
  std::string s = slurp(path("x.txt"));
  EXPECT_NE(s.find("\n\nExtended variable arrays:\nXV1:  \n  x         1\n    2 ,  5\n   = = = x * 2"
                   "\n   = lbl = 7\n   = lbl = = y + 1\nEnd"),
            std::string::npos)
      << s;
}
