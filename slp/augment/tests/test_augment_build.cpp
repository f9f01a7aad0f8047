/* The augmented problem as the optimizer holds it after the augment
 * phase: the new rows and columns in their order, their names, types,
 * bounds and matrix entries, the SLP records and the statistics, checked
 * on small problems whose layout follows by hand. */
#include "aug_test_util.h"

typedef std::vector<std::pair<int, double>> Col;

class AugBuild : public AugTest {
 protected:
  /* x1 x2 x3; r1 (E): x1 + x3 + x1*x2 on x2; r2 (L): x2; r3 (N): x3 */
  void base(const char *types = "ELN") {
    make("x1 x2 x3", types, {{0, 0, 1}, {0, 2, 1}, {1, 1, 1}, {2, 2, 1}});
    vars({0, 1});
    coef(0, 1, "c0 c1 *");
  }
  std::string A() { return prefix(); }
};

TEST_F(AugBuild, ErrorVectorsAndDeltasInTheirOrder) {
  base();
  ASSERT_EQ(augment(0x4 | 0x8), 0);
  /* columns: x1 x2 x3 = | PC_ERR D_x1 D_x2 E+r1 E-r1 */
  ASSERT_EQ(ncols(), 9);
  ASSERT_EQ(nrows(), 6);
  EXPECT_EQ(colname(4), "=");
  const char *cn[] = {"PC_ERR", "D_x1", "D_x2", "E+r1", "E-r1"};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(colname(5 + k), A() + cn[k]) << k;
  const char *rn[] = {"PR_ERR", "U_x1", "U_x2"};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(rowname(4 + k), A() + rn[k]) << k;
  EXPECT_EQ(std::string() + rowtype(4) + rowtype(5) + rowtype(6), "EEE");
  EXPECT_EQ(column(5), (Col{{4, -1.0}}));
  EXPECT_EQ(column(6), (Col{{5, -1.0}}));
  EXPECT_EQ(column(7), (Col{{6, -1.0}}));
  EXPECT_EQ(column(8), (Col{{1, 1.0}}));
  EXPECT_EQ(column(9), (Col{{1, -1.0}}));
  /* each update row reads x - d = x0: the variable's own +1 */
  EXPECT_EQ(column(1), (Col{{1, 1.0}, {5, 1.0}}));
  EXPECT_EQ(column(2), (Col{{2, 1.0}, {6, 1.0}}));
  EXPECT_EQ(lb(4), 1.0);
  EXPECT_EQ(ub(4), 1.0);
  for (int c : {6, 7}) {
    EXPECT_EQ(lb(c), -1e20);
    EXPECT_EQ(ub(c), 1e20);
  }
  for (int c : {5, 8, 9}) {
    EXPECT_EQ(lb(c), 0.0);
    EXPECT_EQ(ub(c), 1e20);
  }
  /* the records */
  EXPECT_EQ(var_of(1).deltacol, 6);
  EXPECT_EQ(var_of(2).deltacol, 7);
  EXPECT_EQ(var_of(1).updaterow, 5);
  EXPECT_EQ(var_of(2).updaterow, 6);
  EXPECT_EQ(var_of(4).deltacol, 0);          /* the "=" column keeps none */
  EXPECT_EQ(slp_col_owner(col(7)), (int)slp_items<slp_col>(p, A_COLS)[2].var);
  EXPECT_EQ(col(6).flags & 0x3f00, 0x100);
  EXPECT_EQ(col(8).flags & 0x3f00, 0x800);
  EXPECT_EQ(col(9).flags & 0x3f00, 0x1000);
  EXPECT_EQ(col(5).flags & 0x3f00, 0x2000);
  EXPECT_EQ(slp_row_flags(row(1)) & 0x1300, 0x1300);
  EXPECT_EQ(slp_row_flags(row(4)), 0x4);
  EXPECT_EQ(slp_row_flags(row(5)) & ~0x10000, 0x2);   /* 0x10000: holds x1's entry */
  int x = row(1).xrow;
  ASSERT_GT(x, 0);
  EXPECT_EQ(slp_items<slp_xrow>(p, A_XROWS)[x].pencol, 8);
  /* the two lists: delta bounds and update-row right-hand sides */
  ASSERT_EQ(p->dims[20].used, 2u);
  ASSERT_EQ(p->dims[19].used, 2u);
  EXPECT_EQ(slp_items<int32_t>(p, A_BDCL)[slp_var_bdslot(var_of(2))], 7);
  EXPECT_EQ(slp_items<int32_t>(p, A_RHRW)[slp_var_rhslot(var_of(2))], 6);
  /* attributes and statistics */
  int v = 0;
  const std::pair<int, int> attrs[] = {{12041, 2}, {12018, 2}, {12019, 1}, {12020, 1},
                                       {12026, 1}, {12011, 4}, {12012, 5}, {12009, 0},
                                       {12015, 0}, {12017, 0}};
  for (auto &a : attrs) {
    ASSERT_EQ(TSLPgetintattrib(p, a.first, &v), 0);
    EXPECT_EQ(v, a.second) << a.first;
  }
  EXPECT_TRUE(slp_ia(p, TSLP_STATE) & 1);
  for (const char *s : {"Tarnel-SLP Augmentation Statistics:", "  Columns:",
                        "           2 delta vectors",
                        "           2 penalty error vectors (1 positive, 1 negative)", "  Rows:",
                        "           1 nonlinear constraints", "           2 update rows",
                        "           1 penalty error rows"})
    EXPECT_TRUE(said(s)) << s;
  EXPECT_FALSE(said("           0 implicit SLP variables"));
}

TEST_F(AugBuild, PenaltyDeltasAndStepBoundRows) {
  base();
  ASSERT_EQ(augment(0x10 | 0x100), 0);
  /* rows: PR_DELT, SB-x1 SB+x1 U_x1, SB-x2 SB+x2 U_x2 */
  ASSERT_EQ(nrows(), 10);
  const char *rn[] = {"PR_DELT", "SB-x1", "SB+x1", "U_x1", "SB-x2", "SB+x2", "U_x2"};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(rowname(4 + k), A() + rn[k]) << k;
  EXPECT_EQ(std::string() + rowtype(5) + rowtype(6) + rowtype(7), "GLE");
  /* columns: PC_DELT, D_x1 D+x1 D-x1, D_x2 D+x2 D-x2 */
  ASSERT_EQ(ncols(), 11);
  const char *cn[] = {"PC_DELT", "D_x1", "D+x1", "D-x1", "D_x2", "D+x2", "D-x2"};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(colname(5 + k), A() + cn[k]) << k;
  EXPECT_EQ(column(5), (Col{{4, -1.0}}));
  EXPECT_EQ(column(6), (Col{{7, -1.0}}));
  EXPECT_EQ(column(7), (Col{{7, 1.0}}));
  EXPECT_EQ(column(8), (Col{{7, -1.0}}));
  EXPECT_EQ(column(10), (Col{{10, 1.0}}));
  EXPECT_TRUE(column(5).size() == 1);
  /* step-bound rows hold nothing yet: the coefficient loader fills them */
  EXPECT_EQ(slp_var_sbrow(var_of(1)), 5);
  EXPECT_EQ(slp_var_sbrow(var_of(2)), 8);
  EXPECT_EQ(var_of(1).pdeltacol, 7);
  EXPECT_EQ(lb(7), 0.0);
  EXPECT_EQ(ub(7), 1e20);
  EXPECT_EQ(lb(6), -1e20);    /* step-bound rows bound the delta instead */
  int v = 0;
  ASSERT_EQ(TSLPgetintattrib(p, 12017, &v), 0);
  EXPECT_EQ(v, 4);
  ASSERT_EQ(TSLPgetintattrib(p, 12009, &v), 0);
  EXPECT_EQ(v, 4);
  ASSERT_EQ(TSLPgetintattrib(p, 12010, &v), 0);
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(said("           4 penalty delta vectors"));
  EXPECT_TRUE(said("           4 step bound rows"));
}

TEST_F(AugBuild, DeltaBoundsFromTheStepBoundWhenStartedAtOnce) {
  base();
  double sb = 0.5;
  ASSERT_EQ(TSLPchgvar(p, 0, nullptr, &sb, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr),
            0);
  ASSERT_EQ(TSLPsetintcontrol(p, 12320, 0), 0);   /* TSLP_SBSTART */
  ASSERT_EQ(augment(0), 0);
  int d = var_of(1).deltacol;
  EXPECT_EQ(var_of(1).csb, 0.5);
  EXPECT_EQ(lb(d), -0.5);
  EXPECT_EQ(ub(d), 0.5);
  EXPECT_EQ(lb(var_of(2).deltacol), -1e20);   /* no step bound: free delta */
}

/* Which rows get error columns, by row type and augmentation bits. */
TEST_F(AugBuild, ErrorColumnsByRowType) {
  struct Case { int aug; int plus, minus; unsigned eflags[5]; };
  const Case cases[] = {
      {0x4, 2, 2, {0x300, 0, 0, 0, 0x300}},
      {0x8, 3, 3, {0x300, 0x100, 0x200, 0, 0x300}},
  };
  for (const Case &c : cases) {
    make("x1 x2", "EGLNR", {});
    vars({0, 1});
    for (int r = 0; r < 5; ++r) coef(r, 1, "c0 c0 *");
    ASSERT_EQ(augment(c.aug), 0);
    int v = 0;
    TSLPgetintattrib(p, 12019, &v);
    EXPECT_EQ(v, c.plus) << c.aug;
    TSLPgetintattrib(p, 12020, &v);
    EXPECT_EQ(v, c.minus) << c.aug;
    TSLPgetintattrib(p, 12026, &v);
    EXPECT_EQ(v, 4) << c.aug;          /* the N row is no constraint */
    for (int r = 1; r <= 5; ++r)
      EXPECT_EQ((unsigned)slp_row_flags(row(r)) & 0x300u, c.eflags[r - 1]) << c.aug << " " << r;
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    p = nullptr, o = nullptr;
  }
}

TEST_F(AugBuild, NothingToAugment) {
  make("x1 x2", "LL", {{0, 0, 1}, {1, 1, 1}});
  ASSERT_EQ(augment(0x4 | 0x8 | 0x10), 0);
  EXPECT_EQ(ncols(), 3);              /* the "=" column only */
  EXPECT_EQ(nrows(), 2);
  EXPECT_FALSE(said("Tarnel-SLP Augmentation Statistics:"));
  int v = -1;
  TSLPgetintattrib(p, 12011, &v);
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(slp_ia(p, TSLP_STATE) & 1);
}

TEST_F(AugBuild, SecondConstructionIsRefusedWithAWarning) {
  base();
  int trap = slp_ia(p, TSLP_ERRORTRAP);
  ASSERT_EQ(augment(0x4), 0);
  EXPECT_EQ(slp_ia(p, TSLP_ERRORTRAP), trap);   /* no optimizer call failed */
  int n = ncols(), m = nrows();
  msgs.clear();
  EXPECT_EQ(slp_construct_augment(p, 0), 0);
  EXPECT_EQ(ncols(), n);
  EXPECT_EQ(nrows(), m);
  EXPECT_TRUE(said("Tarnel-SLP warning: problem already has augmented SLP structure"));
}

TEST_F(AugBuild, FixedVariableLosesItsDeltaOnlyUnderPresolve) {
  for (int ops : {56, 56 | 0x400}) {
    make("x1 x2 x3", "ELN", {{0, 0, 1}, {0, 2, 1}, {1, 1, 1}, {2, 2, 1}});
    int c = 0;
    double two = 2;
    ASSERT_EQ(TRNSchgbounds(o, 1, &c, "B", &two), 0);
    vars({0, 1});
    coef(0, 1, "c0 c1 *");
    ASSERT_EQ(TSLPsetintcontrol(p, 12393, ops), 0);   /* TSLP_PRESOLVEOPS */
    ASSERT_EQ(augment(0), 0);
    EXPECT_EQ(var_of(1).deltacol != 0, (ops & 0x400) != 0) << ops;
    EXPECT_EQ(var_of(1).iv, 2.0);
    EXPECT_TRUE(var_of(1).flags & 0x4);
    EXPECT_TRUE(var_of(1).flags & 0x2000000);
    EXPECT_NE(var_of(2).deltacol, 0);
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    p = nullptr, o = nullptr;
  }
}

TEST_F(AugBuild, ComplementarityPairsGetTheirRows) {
  make("x1 x2 x3 x4", "L", {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}});
  int drow = 0;
  ASSERT_EQ(TSLPchgvar(p, 2, &drow, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr),
            0);
  int a[2] = {0, 2}, b[2] = {1, 3};
  ASSERT_EQ(TSLPaddcomplementaryvars(p, 2, a, b), 0);
  ASSERT_EQ(augment(0), 0);
  EXPECT_EQ(rowtype(2), 'E');
  EXPECT_EQ(rowtype(3), 'E');
  EXPECT_TRUE(slp_row_flags(row(2)) & 0x40);
  char text[64];
  double f = 0;
  ASSERT_EQ(TSLPgetccoef(p, 1, 0, &f, text, sizeof text), 0);
  EXPECT_STREQ(text, "x2");
  ASSERT_EQ(TSLPgetccoef(p, 2, 2, &f, text, sizeof text), 0);
  EXPECT_STREQ(text, "x4");
  EXPECT_EQ(var_of(2).drow, 2);       /* the pair's row determines the second */
  EXPECT_EQ(var_of(3).drow, 1);       /* an existing determining row stays */
  EXPECT_EQ(var_of(4).drow, 0);
  const slp_cmpl *q = slp_items<slp_cmpl>(p, A_CMPL);
  EXPECT_EQ(q[0].c, 1);
  EXPECT_EQ(q[1].c, 2);
}

TEST_F(AugBuild, IntegerDeltasPutTheBoundsOnTheGrid) {
  struct Case { double lb, ub, iv, step, nlb, nub; };
  const Case cases[] = {{0, 10, 1, 3, 1, 10},   {-5, 10, 1, 3, -5, 10},
                        {0, 1e20, 1, 3, 1, 1e20}, {-1e20, 4, 0.5, 1, -1e20, 3.5},
                        {0, 10, 1, 1e-9, 0, 10}};
  for (const Case &c : cases) {
    make("x1 x2", "L", {{0, 0, 1}, {0, 1, 1}});
    int col = 0;
    double b[2] = {c.lb, c.ub};
    ASSERT_EQ(TRNSchgbounds(o, 1, &col, "L", &b[0]), 0);
    ASSERT_EQ(TRNSchgbounds(o, 1, &col, "U", &b[1]), 0);
    ASSERT_EQ(TSLPchgvar(p, 0, nullptr, nullptr, nullptr, nullptr, nullptr, &c.iv, nullptr,
                         nullptr, nullptr, nullptr, nullptr),
              0);
    var_of(1).deltatype = 2;
    var_of(1).stepvalue = c.step;
    slp_ia(p, 11995) = 1;              /* TSLP_INTEGERDELTAS */
    ASSERT_EQ(augment(0), 0);
    EXPECT_EQ(lb(1), c.nlb) << c.step;
    EXPECT_EQ(ub(1), c.nub) << c.step;
    EXPECT_EQ(var_of(1).deltatype, c.step < 1e-3 ? 0 : 2);
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    p = nullptr, o = nullptr;
  }
}

TEST_F(AugBuild, NamesFromFormatsPrefixAndOffsets) {
  base();
  ASSERT_EQ(TSLPsetstrcontrol(p, 12462, "upd(%s)"), 0);   /* TSLP_UPDATEFORMAT */
  ASSERT_EQ(TSLPsetstrcontrol(p, 12459, "%s%n%x"), 0);    /* conversions stay text */
  ASSERT_EQ(TSLPsetintcontrol(p, 12348, 1), 0);           /* TSLP_DELTAOFFSET */
  ASSERT_EQ(TSLPsetintcontrol(p, 12350, 7), 0);           /* beyond the row name */
  ASSERT_EQ(augment(0x4), 0);
  /* a prefix that no name of the problem (or of its functions) starts with */
  const std::string A = prefix();
  ASSERT_EQ(A.size(), 1u);
  EXPECT_EQ(colname(var_of(1).deltacol), A + "D_1");
  EXPECT_EQ(rowname(var_of(2).updaterow), "upd(x2)");
  EXPECT_EQ(colname(8), "%n%x");
  EXPECT_EQ(colname(9), A + "E-");
}

/* A variable whose column holds no entry and no coefficient is implicit;
 * without an initial value it is a removal candidate and, under the
 * presolve, keeps no delta. */
TEST_F(AugBuild, ImplicitVariables) {
  for (bool iv : {false, true}) {
    base();
    vars({2});
    int rows[2] = {0, 2}, cols[2] = {2, 2};
    double zero[2] = {0, 0};
    ASSERT_EQ(TRNSchgmcoef(o, 2, rows, cols, zero), 0);   /* x3 left empty */
    double one = 1;
    if (iv) {
      ASSERT_EQ(TSLPchgvar(p, 2, nullptr, nullptr, nullptr, nullptr, nullptr, &one, nullptr,
                           nullptr, nullptr, nullptr, nullptr),
                0);
    }
    ASSERT_EQ(augment(0), 0);
    int v = 0;
    ASSERT_EQ(TSLPgetintattrib(p, 12015, &v), 0);
    EXPECT_EQ(v, 1) << iv;
    EXPECT_EQ(var_of(3).deltacol != 0, iv);
    EXPECT_TRUE(var_of(3).flags & 0x8000000 ? !iv : iv);
    EXPECT_TRUE(said("           1 implicit SLP variables"));
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    p = nullptr, o = nullptr;
    msgs.clear();
  }
}

/* A failing optimizer call ends the construction with its code, counted
 * in the error trap; the problem is not augmented and the change guard
 * is balanced again. */
TEST_F(AugBuild, OptimizerFailureLeavesTheProblemUnaugmented) {
  base();
  /* TSLP_DELTASCALE beyond what the optimizer's matrix takes */
  ASSERT_EQ(TSLPsetdblcontrol(p, 12149, 1e25), 0);
  int guard = p->guard, trap = slp_ia(p, TSLP_ERRORTRAP);
  int rc = augment(0);
  EXPECT_NE(rc, 0);
  EXPECT_GT(slp_ia(p, TSLP_ERRORTRAP), trap);
  EXPECT_FALSE(slp_ia(p, TSLP_STATE) & 1);
  EXPECT_EQ(p->guard, guard);
}

TEST_F(AugBuild, DebugTraceOfTheDeltaDecisions) {
  base();
  vars({2});
  ASSERT_EQ(TSLPsetintcontrol(p, 12310, 1), 0);      /* TSLP_DEBUG */
  ASSERT_EQ(augment(0), 0);
  std::string all;
  for (auto &m : msgs) all += m;
  EXPECT_NE(all.find("TSLPconstruct"), std::string::npos);
  EXPECT_NE(all.find("Col x3 no coefs no NL coefs no IV removed delta"), std::string::npos);
  EXPECT_NE(all.find("Col x2 no IV"), std::string::npos);
  EXPECT_NE(all.find("In-coefficient variables"), std::string::npos);
}
