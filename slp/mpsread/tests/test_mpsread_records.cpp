/* The extended MPS reader on a hand-written file with every kind of
 * SLPDATA record, checked through the library's query functions. */
#include "mpsread_fixture.h"
#include "userfunc/userfunc.h"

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
  int dlen = 0, dty[32] = {0};
  double dva[32] = {0};
  ASSERT_EQ(TSLPgetdcformula(p, row("r3"), &dctype, &delay, &count, 0, 32, &dlen, dty, dva), 0);
  /* its condition formula x - 1, in postfix form */
  EXPECT_EQ(dlen, 4);
  EXPECT_EQ(dty[0], slpf::TSLP_TOKEN_COLUMN);
  EXPECT_EQ(dva[0], col("x") + 1);
  EXPECT_EQ(dty[1], slpf::TSLP_TOKEN_CONSTANT);
  EXPECT_EQ(dty[2], slpf::TSLP_TOKEN_OPERATOR);
  int st = 0;
  ASSERT_EQ(TSLPgetrow(p, row("r1"), &st), 0);
  EXPECT_TRUE(st & (1 << 11));
  double w = 0;
  ASSERT_EQ(TSLPgetrowwt(p, row("r2"), &w), 0);
  EXPECT_EQ(w, 3.5);
  ASSERT_EQ(TSLPgetrowwt(p, row("r3"), &w), 0);
  EXPECT_EQ(w, 0);
  /* variables: initial values of the first set only, determining row,
   * step bound, cascade limit, delta types with their steps in full */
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
  EXPECT_EQ(var("y")->stepvalue, 2.5);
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

namespace {

class MpsReadItems : public MpsReadTest {};

/* Items of an extended variable array in each of their forms, user
 * functions with external names, further items and option letters. */
TEST_F(MpsReadItems, ArrayItemsAndUserFunctionForms) {
  const char *text =
      "NAME t\nROWS\n N obj\n L r1\n G r2\nCOLUMNS\n"
      "    x r1 1\n"
      "    x r2 = MV ( r1 ) * 2\n"
      "    y r1 = x * VORLASTR=abc + arr\n"
      "    y r2 = SIN ( x ) / ( 1 + y ^ 2 )\n"
      "RHS\n    RHS r1 10\n"
      "SLPDATA\n"
      " UF f = ext ( DOUBLE , INTEGER , CHAR ) VORLAIRT = lib = item = tpl\n"
      " UF g ( NULL ) XLF\n"
      " CV S a hello world\n"
      " UF h = a ( DOUBLE ) COM\n"
      " XV arr x = name1\n"
      " XV arr = = 2.5\n"
      " XV arr = = = y + 1\n"
      " XV arr x 3 , 4\n"
      "ENDATA\n";
  ASSERT_EQ(read("items.mps", text), 0);
  EXPECT_FALSE(said("no problem read"));
  /* user functions: argument words, linkage codes and option bits */
  char name[256], i1[256], i2[256], i3[256];
  int arg = 0, type = 0;
  ASSERT_EQ(TSLPgetuserfunc(p, 1, name, &arg, &type, i1, i2, i3), 0);
  EXPECT_EQ(arg, 3 | 2 << 3 | 6 << 6);
  EXPECT_EQ(type & 7, 5);                       /* VORLA */
  EXPECT_EQ(type & ~7, 1 << 9 | 1 << 3 | 1 << 29);   /* I, R, T */
  EXPECT_STREQ(i1, "lib");
  EXPECT_STREQ(i2, "item");
  EXPECT_STREQ(i3, "tpl");
  ASSERT_EQ(TSLPgetuserfunc(p, 2, name, &arg, &type, i1, i2, i3), 0);
  EXPECT_EQ(arg, 1);
  EXPECT_EQ(type, 3);
  /* h's external name is the character variable a */
  ASSERT_EQ(TSLPgetuserfunc(p, 3, name, &arg, &type, i1, i2, i3), 0);
  EXPECT_EQ(type, 7);
  EXPECT_EQ(slp_uf(p, 3)[UF_KIND + 0], slpf::TSLP_TOKEN_CHARVAR);
  char cv[256] = "";
  ASSERT_EQ(TSLPgetcvar(p, 1, cv), 0);
  EXPECT_STREQ(cv, "hello world");
  /* the array: four items */
  int items = 0;
  ASSERT_EQ(TSLPgetxv(p, 1, &items), 0);
  ASSERT_EQ(items, 4);
  int t = 0, idx = 0, param = 0, flags = 0;
  double v1 = 0, v2 = 0;
  ASSERT_EQ(TSLPgetxvitem(p, 1, 1, 0, &t, &idx, &param, &v1, &v2, &flags, nullptr, nullptr), 0);
  EXPECT_EQ(t, slpf::TSLP_TOKEN_COLUMN);
  EXPECT_EQ(idx, col("x") + 1);
  const char *pn = nullptr;
  ASSERT_EQ(TSLPgetstringptr(p, param, &pn), 0);
  EXPECT_STREQ(pn, "name1");
  ASSERT_EQ(TSLPgetxvitem(p, 1, 4, 0, &t, &idx, &param, &v1, &v2, &flags, nullptr, nullptr), 0);
  EXPECT_EQ(v1, 3);
  EXPECT_EQ(v2, 4);
  /* the Vorla string item is no new column; SIN is the internal function */
  EXPECT_EQ(ncols(), 2);
  char xvname[64] = "";
  EXPECT_EQ(TSLPgetnames(p, 4, xvname, 1, 1), 0);
  EXPECT_STREQ(xvname, "arr");
  /* x * VORLASTR=abc + arr: the string item and the array as tokens */
  int ty[20] = {0};
  double va[20] = {0};
  ASSERT_EQ(TSLPgetcoef(p, row("r1"), col("y"), nullptr, 0, ty, va), 0);
  char item[256] = "";
  ASSERT_EQ(ty[2], slpf::TSLP_TOKEN_VORLASTRING);
  TSLPitemname(p, ty[2], va[2], item);
  EXPECT_STREQ(item, "VORLASTR=abc");
  ASSERT_EQ(ty[4], slpf::TSLP_TOKEN_XV);
  TSLPitemname(p, ty[4], va[4], item);
  EXPECT_STREQ(item, "arr");
  EXPECT_EQ(coef("r2", "y"), "SIN ( x ) / ( 1 + y ^ 2 )");
  /* the argument of MV is a row, not a new column */
  ASSERT_EQ(TSLPgetcoef(p, row("r2"), col("x"), nullptr, 0, ty, va), 0);
  EXPECT_EQ(ty[0], slpf::TSLP_TOKEN_INTLFUNC);
  EXPECT_EQ(ty[2], slpf::TSLP_TOKEN_ROW);
  EXPECT_EQ(va[2], row("r1") + 1);
}

}  // namespace
