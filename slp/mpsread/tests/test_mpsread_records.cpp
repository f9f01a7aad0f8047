/* The extended MPS reader on a hand-written file with every kind of
 * SLPDATA record, checked through the library's query functions. */
#include "mpsread_fixture.h"

#include <cmath>

namespace {

const char *kFull =
    "NAME          slpfix\n"
    "ROWS\n"
    " N  obj\n"
    " L  r1\n"
    " E  r2\n"
    " G  r3\n"
    "COLUMNS\n"
    "    x         obj       1.0          r1        1.0\n"
    "    x         r2        =  y ^ 2 + LN ( x )\n"
    "    y         r1        1.0\n"
    "    y         r3        = x * y\n"
    "    z         r3        1.0\n"
    "    z         r2        = x*y + w * 2\n"
    "RHS\n"
    "    RHS00001  r1        10           r2        4\n"
    "BOUNDS\n"
    " UP BOUND001  x         5\n"
    "SLPDATA\n"
    " UF myf      = ext ( DOUBLE , DOUBLE ) DLLC = mylib\n"
    " CV CVSET1    a         10\n"
    " CV CVSET2    b         20\n"
    " XV arr       x\n"
    " XV arr       = tagname\n"
    " XV arr       x 1.5 , 3\n"
    " DC r3        2 = x - 1\n"
    " EC r1\n"
    " WT r2        3.5\n"
    " WT r3\n"
    " IV IVSET1    x         2.5\n"
    " IV IVSET2    y         7\n"
    " IV IVSET2    w         = x + 1\n"
    " DR x         r1        0 5\n"
    " DL x         5\n"
    " SB SBSET1    y         0.5\n"
    " TC TOLSET1   x         0.001\n"
    " TA TOLSET1   x         0.002\n"
    " TC TOLSET1   y         0.001\n"
    " TA TOLSET1   y         0.002\n"
    " RC TOLSET1   z         0.01\n"
    " GR           y         2.5\n"
    " SW           x         1\n"
    " CC x         y\n"
    "ENDATA";

class MpsReadRecords : public MpsReadTest {};

TEST_F(MpsReadRecords, EveryRecordKindReachesTheProblem) {
  ASSERT_EQ(read("full.mps", kFull), 0);
  EXPECT_FALSE(said("no problem read"));
  EXPECT_EQ(intattr(12078), 2);  /* the problem came from an extended MPS file */
  /* the linear core */
  EXPECT_EQ(nrows(), 3);
  /* x, y, z, then the new columns of formula words: x*y is one name */
  ASSERT_EQ(ncols(), 5);
  EXPECT_EQ(col("x*y"), 3);
  EXPECT_EQ(col("w"), 4);
  double lb = -1, ub = -1;
  TRNSgetlb(o, &lb, 3, 3);
  TRNSgetub(o, &ub, 3, 3);
  EXPECT_EQ(lb, 0);
  EXPECT_EQ(ub, 1e20);
  /* formulas */
  EXPECT_EQ(coef("r2", "x"), "y ^ 2 + LN ( x )");
  EXPECT_EQ(coef("r3", "y"), "x * y");
  EXPECT_EQ(coef("r2", "z"), "x*y + w * 2");
  /* the user function */
  char name[256] = "", i1[256] = "", i2[256] = "", i3[256] = "";
  int argtype = 0, type = 0;
  ASSERT_EQ(TSLPgetuserfunc(p, 1, name, &argtype, &type, i1, i2, i3), 0);
  EXPECT_EQ(argtype, 27);
  EXPECT_EQ(type & 7, 1);
  EXPECT_TRUE(type & (1 << 8));
  EXPECT_STREQ(i1, "mylib");
  /* one character variable, of the first set read */
  EXPECT_EQ(strcontrol(12451), "CVSET1");
  char cv[256] = "";
  ASSERT_EQ(TSLPgetcvar(p, 1, cv), 0);
  EXPECT_STREQ(cv, "10");
  EXPECT_NE(TSLPgetcvar(p, 2, cv), 0);
  /* the array's three items */
  int items = 0;
  ASSERT_EQ(TSLPgetxv(p, 1, &items), 0);
  EXPECT_EQ(items, 3);
  /* delayed and enforced constraints, weights */
  char dctype = 0;
  int delay = -1, count = 0;
  ASSERT_EQ(TSLPgetdc(p, row("r3"), &dctype, &delay, &count, 0, nullptr, nullptr), 0);
  EXPECT_EQ(delay, 2);
  int st = 0;
  ASSERT_EQ(TSLPgetrow(p, row("r1"), &st), 0);
  EXPECT_TRUE(st & (1 << 11));
  double w = 0;
  ASSERT_EQ(TSLPgetrowwt(p, row("r2"), &w), 0);
  EXPECT_EQ(w, 3.5);
  ASSERT_EQ(TSLPgetrowwt(p, row("r3"), &w), 0);
  EXPECT_EQ(w, 0);
  /* variables: initial values of the first set only, determining row,
   * step bound, cascade limit, delta types with truncated steps */
  ASSERT_TRUE(var("x") && var("y"));
  EXPECT_EQ(var("x")->iv, 2.5);
  EXPECT_TRUE(var("x")->flags & 0x4);
  EXPECT_EQ(strcontrol(12453), "IVSET1");
  EXPECT_FALSE(var("y")->flags & 0x4);
  int drow = -1;
  ASSERT_EQ(TSLPgetvar(p, col("x"), &drow, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(drow, row("r1"));
  EXPECT_EQ(var("y")->sb, 0.5);
  int lim = 0;
  ASSERT_EQ(TSLPgetcascadenlimit(p, col("x"), &lim), 0);
  EXPECT_EQ(lim, 5);
  EXPECT_EQ(var("y")->deltatype, 2);
  EXPECT_EQ(var("y")->stepvalue, 2.0);
  EXPECT_EQ(var("x")->deltatype, 1);
  /* x and y share one tolerance set with two places given */
  EXPECT_NE(var("x")->tolset, 0);
  EXPECT_EQ(var("x")->tolset, var("y")->tolset);
  int mask = 0;
  double tols[9] = {0};
  ASSERT_EQ(TSLPgettolset(p, var("x")->tolset, &mask, tols), 0);
  EXPECT_EQ(mask, 3);
  EXPECT_EQ(tols[0], 0.001);
  EXPECT_EQ(tols[1], 0.002);
  /* z holds a formula but is used in none: an SLP variable with flag
   * word 0 (and a tolerance that is kept, since it is a variable) */
  ASSERT_TRUE(var("z"));
  EXPECT_EQ(var("z")->flags & 2, 0);
  /* a formula word's column is a variable */
  ASSERT_TRUE(var("w"));
  EXPECT_TRUE(var("w")->flags & 2);
  /* the initial-value formula is taken whatever its set */
  int len = 0;
  EXPECT_EQ(TSLPgetivformula(p, col("w"), 0, 0, &len, nullptr, nullptr), 0);
  EXPECT_GT(len, 0);
  EXPECT_TRUE(said("Statistics"));
}

}  // namespace
