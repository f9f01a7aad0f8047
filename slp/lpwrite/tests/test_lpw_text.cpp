/* test_lpw_text.cpp: whole nonlinear LP text files of small problems,
 * against texts worked out by hand: header, objective, the four row types
 * with linear and formula terms, bounds of every kind, sets, the options,
 * the name modes and the failures. */
#include "lpw_fixture.h"

/* x, y, z; r1: x + 2y <= 4, r2: x - z >= 1, r3: x + y * (x ^ 2) = 5,
 * r4: 6 <= x + y + z <= 10; min x - 2y; y free, 1 <= z <= 5. */
class LpwText : public LpwTest {
 protected:
  void small() {
    make("x y z", "r1 r2 r3 r4", "LGER",
         {{0, 0, 1}, {0, 1, 2}, {1, 0, 1}, {1, 2, -1}, {2, 0, 1}, {3, 0, 1}, {3, 1, 1}, {3, 2, 1}},
         {1, -2, 0}, {4, 1, 5, 10}, {0, -1e20, 1}, {1e20, 1e20, 5}, {0, 0, 0, 4});
    coef(2, 1, "x ^ 2");
  }
};

static const char *const small_text =
    "\\Nonlinear LP file\n"
    "\\Problem name: tl\n"
    "\nOptimize __OBJ___ :\n  x - 2 * y"
    "\n\nSubject To:"
    "\nr1 :  x + 2 * y <=  4"
    "\nr2 :  x - z >=  1"
    "\nr3 :  x + y * ( x ^ 2 ) =  5"
    "\nr4 :  x + y + z >=  6 & <=  10"
    "\n\nBounds:"
    "\ny free"
    "\n1 <= z <= 5"
    "\nEnd\n\n";

TEST_F(LpwText, SmallProblemWithAFormulaTerm) {
  small();
  EXPECT_EQ(slp_write_lp_text(p, path("small").c_str(), ""), 0);
  EXPECT_EQ(slurp(path("small.txt")), small_text);
}

/* r1: no terms, rhs 5; r2: no terms, rhs 0; r3: a formula term only;
 * r4: a formula term on the "=" column; r5: a matrix entry on the "="
 * column, a constant; r6: a coefficient with a constant factor beside a
 * linear element of the same pair, which it replaces. */
TEST_F(LpwText, RowsWithoutTermsWithFormulasOnlyAndTheEqualsColumn) {
  make("x y", "r1 r2 r3 r4 r5 r6", "EELGGE", {{5, 1, 7}, {5, 0, 1}}, {}, {5, 0, 0, 1, 3, 2});
  int eq = 0;
  ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq), 0);
  eq = slp_ia(p, TSLP_EQUALSCOLUMN);  /* 1-based inside the library */
  ASSERT_EQ(eq, 3);
  ASSERT_EQ(TRNSchgcoef(o, 4, eq - 1, 2.0), 0);
  coef(2, 0, "y");
  coef(3, eq - 1, "x * y");
  coef(5, 1, "x ^ 2", 3);
  EXPECT_EQ(slp_write_lp_text(p, path("rows.txt").c_str(), nullptr), 0);
  EXPECT_EQ(slurp(path("rows.txt")),
            "\\Nonlinear LP file\n\\Problem name: tl\n"
            "\nOptimize __OBJ___ :\n  "
            "\n\nSubject To:"
            "\nr1 :  0  =  5"
            "\nr2 :  0  = 0"
            "\nr3 :   x * ( y ) <= 0"
            "\nr4 :   ( x * y ) >=  1"
            "\nr5 :  2 >=  3"
            "\nr6 :  x + 3 * y * ( x ^ 2 ) =  2"
            "\nEnd\n\n");
}

/* A row named "__OBJ___" is the objective row when the objective has no
 * name: its formula terms follow the objective vector's terms and the row
 * is not among the constraints. */
TEST_F(LpwText, TheRowNamedObjIsTheObjective) {
  make("x y", "c1 __OBJ___", "LN", {{0, 0, 1}, {1, 1, 5}}, {0, 1}, {4, 0});
  coef(1, 0, "y ^ 2");
  EXPECT_EQ(slp_write_lp_text(p, path("obj").c_str(), "D"), 0);
  EXPECT_EQ(slurp(path("obj.txt")),
            "\\Nonlinear LP file\n\\Problem name: tl\n"
            "\nOptimize __OBJ___ :\n  y + x * ( y ^ 2 )"
            "\n\nSubject To:"
            "\nc1 :  x <=  4"
            "\nEnd\n\n");
}
