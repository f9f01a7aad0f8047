/* Internal functions: the table, LoadIF, and each handler's edge cases
 * through the call driver. */
#include "uf_test.h"

#include <cmath>

// Adds nothing to the UfTest fixture; the separate type gives these tests their own suite name.
class UfInternal : public UfTest {};

TEST_F(UfInternal, TableRowsAsExported) {
  struct Row { int n; const char *name; int flags, nargs; };
  for (Row r : {Row{13, "LOG", 0x13, 1}, Row{45, "MATRIX", 0x1C000013, 1},
                Row{1, "TSLPuserfunc1", 0x13, -1}, Row{3, "TSLPuserfunca", 0x8013, -1},
                Row{36, "PARAM", 0x10000013, 1}, Row{46, "SIGN", 0x13, 1}}) {
    char name[32] = "";
    int flags = 0, nargs = 0;
    ASSERT_EQ(TSLPgetinternalfunc(r.n, name, &flags, &nargs), 0);
    EXPECT_STREQ(name, r.name);
    EXPECT_EQ(flags, r.flags) << r.name;
    EXPECT_EQ(nargs, r.nargs) << r.name;
  }
  // Rows 47 and 48 count in the problem's list of 48 but are refused here like 0: the call returns
  // 1 and leaves the caller's name and flags as they were.
  for (int n : {0, 47, 48}) {
    char name[8] = "keep";
    int flags = 7;
    EXPECT_EQ(TSLPgetinternalfunc(n, name, &flags, nullptr), 1);
    EXPECT_STREQ(name, "keep");
    EXPECT_EQ(flags, 7);
  }
  double b[2];
  ASSERT_EQ(slp_intfunc_result_bounds(31, b), 0);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 3.141592653589793);
  EXPECT_EQ(slp_intfunc_result_bounds(47, b), 1);
  /* the problem's list: record number = row number, bit 28 moved */
  int n = 0;
  TSLPgetintattrib(p, TSLP_IFS, &n);
  EXPECT_EQ(n, 48);
  EXPECT_STREQ(slp_uf_name(p, slp_if(p, 19)), "EQ");
  EXPECT_EQ(slp_if(p, 19)[UF_TYPE], (int)UFF_NODERIV);
  EXPECT_EQ(slp_if(p, 19)[UF_ARGTYPE], 0x13);
  // Bit 28 of an exported flag word (0x10000000) sits at bit 26 (0x04000000) in the problem's
  // record; the low bits 0x13 keep their place.
  EXPECT_EQ(slp_if(p, 37)[UF_ARGTYPE], 0x04000013);
  /* a reset loads the table again */
  ASSERT_EQ(TSLPresetprob(p, nullptr), 0);
  TSLPgetintattrib(p, TSLP_IFS, &n);
  EXPECT_EQ(n, 48);
}

TEST_F(UfInternal, HandlerEdgeCases) {
  const double pi = 3.141592653589793;
  struct Case { int fn; std::vector<double> args; double want; };
  // Arguments outside a function's domain give a substitute value, not an error: LOG of 0 is -300,
  // SQRT of -4 is 0, and 30 and 31 treat 2 as 1. Function 35 takes x, then (x, y) pairs, and holds
  // the end values outside them; for x = 15 between (10, 100) and (20, 0) it gives 100 - 5 * 10 =
  // 50.
  const Case cases[] = {
      {12, {2, 1, 3, 5}, 3.75}, {12, {0, 1, 3, 5}, 0}, {12, {2, 1, 2, 3, 4, 5, 6}, (4 * 2 + 5 * 3 + 6 * 6) / 4.0},
      {13, {0}, -300}, {14, {0}, -300}, {15, {1e-301}, -690}, {13, {1000}, 3},
      {18, {-4}, 0}, {18, {9}, 3}, {31, {2}, 0}, {31, {-2}, pi}, {30, {2}, pi / 2},
      {30, {-2}, -pi / 2}, {46, {0}, 0}, {46, {-3}, -1}, {46, {0.5}, 1}, {17, {-2}, 2},
      {19, {1, 1 + 1e-12}, 1}, {19, {1, 2}, 0}, {20, {1, 2}, 1}, {21, {1, 2}, 0},
      {22, {1, 2}, 1}, {23, {1, 1}, 0}, {24, {3, 1}, 1}, {25, {0}, 0}, {25, {2}, 1},
      {26, {0}, 1}, {26, {1}, 0}, {33, {}, 0}, {34, {3, 7, 5}, 7}, {33, {3, -7, 5}, -7},
      {35, {5, 0, 0, 10, 100}, 50}, {35, {-1, 0, 0, 10, 100}, 0}, {35, {20, 0, 0, 10, 100}, 100},
      {35, {3}, 0}, {35, {15, 0, 0, 10, 100, 20, 0}, 50}, {36, {12601}, 0}, {36, {500}, 0},
      {37, {0}, 0}, {43, {0}, 0}, {45, {0, 1}, 0},
      {40, {1}, 10}, {43, {1}, 0}, {44, {2}, 1e20}};
  for (const Case &c : cases) {
    msgs.clear();
    double v = ifun(c.fn, c.args);
    // The tolerance is relative for large results such as 1e20 and absolute, 1e-12, for those
    // below 1 in size.
    EXPECT_NEAR(v, c.want, 1e-12 * std::max(1.0, fabs(c.want))) << "function " << c.fn;
    // The streamed text is evaluated only on failure, so msgs[0] is not read while msgs is empty.
    EXPECT_TRUE(msgs.empty()) << "function " << c.fn << ": " << msgs[0].text;
  }
  double range = 0;
  TRNSgetrhsrange((TRNSprob)p->trns, &range, 1, 1);
  // The argument counts rows from 1, the library call from 0: 2 here is row 1 there.
  EXPECT_EQ(ifun(41, {2}), range);
  // Zeroed first because the cases above also ran out-of-domain calls; the single LOG of 0 must
  // then count exactly one.
  slp_ia(p, TSLP_EVALUATIONERRORS) = 0;
  ifun(13, {0});
  EXPECT_EQ(slp_ia(p, TSLP_EVALUATIONERRORS), 1);
  TSLPsetintcontrol(p, TSLP_LOG, 3);
  EXPECT_EQ(ifun(36, {TSLP_LOG}), 3);
  EXPECT_EQ(ifun(36, {TSLP_DELTA_Z}), 1e-5);
}

TEST_F(UfInternal, WrongCountsAndStopsOutOfRange) {
  struct Case { int fn; std::vector<double> args; const char *name; };
  for (Case c : {Case{19, {1}, "EQ"}, Case{12, {2, 1, 3}, "IAC"}, Case{12, {}, "IAC"},
                 Case{13, {1, 2}, "LOG"}, Case{36, {}, "PARAM"}, Case{45, {1}, "MATRIX"}}) {
    msgs.clear();
    // Cleared for each case, so that the check below proves this call set the bit.
    slp_ia(p, TSLP_STATE) &= ~(int)ST_FUNCERROR;
    double v = 1;
    EXPECT_EQ(call(TK_INTLFUNC, c.fn, c.args, &v), 32) << c.name;
    std::string want = "wrong number (" + std::to_string(c.args.size()) + ") of arguments to function " + c.name;
    EXPECT_TRUE(has_msg(want.c_str())) << c.name;
    EXPECT_TRUE(has_msg("terminated with errors")) << c.name;
    EXPECT_TRUE(state() & ST_FUNCERROR);
  }
  // Rows 1 and 3 can be looked up in the table, yet calling them by number fails too.
  for (int shim : {1, 3, 11, 47, 48}) {
    msgs.clear();
    double v = 1;
    EXPECT_EQ(call(TK_INTLFUNC, shim, {1, 2}, &v), 32) << shim;
    EXPECT_TRUE(has_msg("is not correctly defined")) << shim;
  }
  // With this control at 1, the SQRT of -4 that gave 0 by default ends in error 32.
  TSLPsetintcontrol(p, 12354, 1);  /* stop out of range */
  msgs.clear();
  double v = 1;
  EXPECT_EQ(call(TK_INTLFUNC, 18, {-4}, &v), 32);
  EXPECT_TRUE(has_msg("out of range in function SQRT"));
}

TEST_F(UfInternal, InterpExportAndCounters) {
  double a[] = {5, 0, 0, 10, 100};
  int ctx[12] = {5};
  // Works without a problem: the count comes from ctx[0], and x = 5 lies halfway from (0, 0) to
  // (10, 100).
  EXPECT_EQ(TSLP_interp(nullptr, 0, a, ctx), 50);
  int before = slp_ia(p, A_INTERNALFUNCCALLS);
  ifun(17, {1});
  EXPECT_EQ(slp_ia(p, A_INTERNALFUNCCALLS), before + 1);
  EXPECT_EQ(slp_if(p, 17)[UF_CALLS], 1);
  // Only the sign is checked, as one short call may measure as zero time.
  EXPECT_GE(slp_uf_time(slp_if(p, 17)), 0);
}
