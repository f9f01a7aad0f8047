/* Controls and attributes: every registry entry by code and by name, the
 * alias codes, side effects of particular codes, string handles. */
#include "slp_test_util.h"

#include <cstring>

// Drives the typed setters and getters over the parameter registry and checks what they leave in
// the problem, such as the growth steps in dims and the working tolerances in wtol. A control
// answers to its code and to that code plus 10000, slp_param_code turns a name into the code, and
// optimizer codes pass through to the optimizer problem. Controls set to -1 have their working
// tolerance derived from other controls, so the order of setting, deriving and reading matters in
// the later tests.
class SlpParams : public SlpTest {};

TEST_F(SlpParams, EveryControlByCodeAndByName) {
  TSLPprob p = make_slp(make_lp(2, 2));
  int code, kind, n = 0;
  const char *name;
  // slp_param_at answers 0 past the last entry, which ends the loop; n then holds the number of
  // entries.
  for (int k = 0; slp_param_at(k, &code, &name, &kind); ++k, ++n) {
    ASSERT_EQ(slp_param_code(name), code) << name;
    int i = 0;
    double d = 0;
    char s[256];
    void *ptr;
    switch (kind) {
      case 5:  /* integer controls, written and read back, also by alias */
        // These codes are passed over. Setting TSLP_TRACE_TRNS can remove the change callbacks, so
        // it does more than store a number.
        if (code == TSLP_TRACE_TRNS || code == TSLP_CONTROL) break;
        EXPECT_EQ(TSLPsetintcontrol(p, code, 7), 0) << name;
        EXPECT_EQ(TSLPgetintcontrol(p, code, &i), 0) << name;
        EXPECT_EQ(i, 7) << name;
        EXPECT_EQ(TSLPgetintcontrol(p, code + 10000, &i), 0) << name;
        break;
      case 4:
        EXPECT_EQ(TSLPsetintcontrol(p, code, 5), 0) << name;
        EXPECT_EQ(TSLPgetintcontrol(p, code, &i), 0) << name;
        // Memory controls answer at least the capacity already reached, so the 5 just written is a
        // lower bound and not the exact answer.
        EXPECT_GE(i, 5) << name;
        break;
      case 6:
        // 0.125 is a power of two and has an exact binary form, so it can be compared with
        // equality.
        EXPECT_EQ(TSLPsetdblcontrol(p, code, 0.125), 0) << name;
        EXPECT_EQ(TSLPgetdblcontrol(p, code, &d), 0) << name;
        EXPECT_EQ(d, 0.125) << name;
        break;
      case 7:
        // Storing the control's own name gives each string control a different value, so two
        // controls sharing one slot could not go unnoticed if read later.
        EXPECT_EQ(TSLPsetstrcontrol(p, code, name), 0) << name;
        EXPECT_EQ(TSLPgetstrcontrol(p, code, s), 0) << name;
        EXPECT_STREQ(s, name);
        break;
      // Kinds 0 to 3 are attributes and are just read here. Reading can still have effects:
      // TSLP_EQUALSCOLUMN adds a column to the optimizer problem.
      case 0:
        EXPECT_EQ(TSLPgetintattrib(p, code, &i), 0) << name;
        break;
      case 1:
        EXPECT_EQ(TSLPgetdblattrib(p, code, &d), 0) << name;
        break;
      case 2:
        EXPECT_EQ(TSLPgetstrattrib(p, code, s), 0) << name;
        break;
      case 3:
        EXPECT_EQ(TSLPgetptrattrib(p, code, &ptr), 0) << name;
        break;
    }
  }
  // An entry added to or taken from the registry must be matched here.
  EXPECT_EQ(n, 422);
  // Names are found without regard to case, and an unknown name gives 0.
  EXPECT_EQ(slp_param_code("tslp_log"), TSLP_LOG);
  EXPECT_EQ(slp_param_code("TSLP_NOSUCH"), 0);
}

TEST_F(SlpParams, DefaultsOfTheRegistry) {
  TSLPprob p = make_slp(make_lp(1, 1));
  struct { int code; int v; } ints[] = {{TSLP_LOG, 0}, {TSLP_SOLVER, -1}, {TSLP_EXTRACVS, 10},
                                       {TSLP_EXTRAXVS, 100}, {TSLP_DCLIMIT, 5}, {12301, 166},
                                       {TSLP_TRACE_TRNS, 1}, {TSLP_MEM_VAR, 1000}};
  for (auto c : ints) {
    // Starts at -5, which is none of the expected defaults, so a getter that wrote nothing would
    // fail the comparison.
    int v = -5;
    EXPECT_EQ(TSLPgetintcontrol(p, c.code, &v), 0) << c.code;
    EXPECT_EQ(v, c.v) << c.code;
  }
  double d = 0;
  EXPECT_EQ(TSLPgetdblcontrol(p, TSLP_MEMORYFACTOR, &d), 0);
  EXPECT_EQ(d, 1.6);
  EXPECT_EQ(TSLPgetdblattrib(p, TSLP_OBJSENSE, &d), 0);
  EXPECT_EQ(d, 1.0);
}

TEST_F(SlpParams, EdgeCasesOfTheSetters) {
  TRNSprob o = make_lp(1, 1);
  TSLPprob p = make_slp(o);
  record(p);
  int v = 0;
  EXPECT_EQ(TSLPsetintcontrol(p, 22316, 2), 0);  /* alias of TSLP_LOG */
  EXPECT_EQ(TSLPgetintcontrol(p, TSLP_LOG, &v), 0);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(TSLPsetintcontrol(p, TSLP_EXTRAXVS, 500), 0);
  // The control sets the growth step of the D_XV dimension directly.
  EXPECT_EQ(p->dims[D_XV].step, 500u);
  EXPECT_EQ(TSLPgetintcontrol(p, TSLP_EXTRAXVS, &v), 0);
  EXPECT_EQ(v, 500);
  EXPECT_EQ(TSLPsetintcontrol(p, TSLP_SOLVER, 0), 0);
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_SOLVERSELECTED, &v), 0);
  // Solver 0 leaves the selected solver at -1, whereas 2 is taken over at once.
  EXPECT_EQ(v, -1);
  EXPECT_EQ(TSLPsetintcontrol(p, TSLP_SOLVER, 2), 0);
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_SOLVERSELECTED, &v), 0);
  EXPECT_EQ(v, 2);
  /* a memory control answers at least the capacity grown to */
  ASSERT_EQ(slp_grow_to(p, D_VARS, 3000), 0);
  EXPECT_EQ(TSLPgetintcontrol(p, TSLP_MEM_VAR, &v), 0);
  EXPECT_GE(v, 3000);
  // The growth shows in the answer alone; the stored control keeps its default of 1000.
  EXPECT_EQ(p->mc[TSLP_MEM_VAR - SLP_MC0], 1000);
  char s[64] = "x";
  EXPECT_EQ(TSLPsetstrcontrol(p, 12451, ""), 0);
  EXPECT_EQ(TSLPgetstrcontrol(p, 12451, s), 0);
  EXPECT_STREQ(s, "");
  msgs.clear();
  // A read-only attribute answers 1 with a message of its own, unlike the 32 of an invalid
  // parameter.
  EXPECT_EQ(TSLPsetdblattrib(p, 12701, 1.0), 1);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].text, "Attribute 12701 cannot be changed");
  EXPECT_EQ(TSLPsetdblattrib(p, TSLP_CURRENTERRORCOST, 2.5), 0);
  // The problem's own handle cannot be set, not even to the value it already has.
  EXPECT_EQ(TSLPsetpointercontrol(p, TSLP_TSLPPROBLEM, p), 32);
  EXPECT_EQ(msgs.back().text, "Tarnel-SLP error: invalid parameter number 12602");
  // A handle far beyond the strings stored is refused.
  EXPECT_EQ(TSLPgetstring(p, 1 << 20, s), 32);
  EXPECT_EQ(TSLPsetintcontrol(p, 12999, 1), 32);
  /* optimizer codes go to the optimizer problem */
  EXPECT_EQ(TSLPsetintcontrol(p, TRNS_MAXNODE, 42), 0);
  EXPECT_EQ(TRNSgetintcontrol(o, TRNS_MAXNODE, &v), 0);
  EXPECT_EQ(v, 42);
  void *ptr = nullptr;
  EXPECT_EQ(TSLPgetptrattrib(p, TSLP_MIPPROBLEM, &ptr), 0);
  EXPECT_EQ(ptr, (void *)o);
  int h = 0;
  // The handle starts at 0 and is filled in by the call; the text is then fetched through it.
  EXPECT_EQ(TSLPsetstring(p, &h, "hello"), 0);
  const char *t = nullptr;
  EXPECT_EQ(TSLPgetstringptr(p, h, &t), 0);
  EXPECT_STREQ(t, "hello");
}

TEST_F(SlpParams, CopyControlsAndDefaults) {
  TSLPprob a = make_slp(make_lp(1, 1)), b = make_slp(make_lp(1, 1));
  // The failing self-copy below reports through this problem, so its messages are the ones
  // recorded.
  record(a);
  ASSERT_EQ(TSLPsetintcontrol(a, TSLP_LOG, 3), 0);
  ASSERT_EQ(TSLPsetstrcontrol(a, 12452, "d_%s"), 0);
  ASSERT_EQ(TSLPsetdblcontrol(a, TSLP_ATOL_A, 0.5), 0);
  EXPECT_EQ(TSLPcopycontrols(b, a), 0);
  int v = 0;
  char s[64];
  double d = 0;
  EXPECT_EQ(TSLPgetintcontrol(b, TSLP_LOG, &v), 0);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(TSLPgetstrcontrol(b, 12452, s), 0);
  EXPECT_STREQ(s, "d_%s");
  EXPECT_EQ(TSLPgetdblcontrol(b, TSLP_ATOL_A, &d), 0);
  EXPECT_EQ(d, 0.5);
  EXPECT_EQ(TSLPcopycontrols(a, a), 32);
  EXPECT_EQ(msgs.back().text, "Tarnel-SLP error: TSLPcopycontrols has the same source and destination problems");
  // A null source puts the destination back to its defaults, so the log level falls from 3 to 0.
  EXPECT_EQ(TSLPcopycontrols(b, nullptr), 0);
  EXPECT_EQ(TSLPgetintcontrol(b, TSLP_LOG, &v), 0);
  EXPECT_EQ(v, 0);
}

/* Reading the equals-column attribute makes the column "=" fixed at 1
 * (once) and answers its 0-based number; a column of that name made by the
 * host is taken as it is. */
TEST_F(SlpParams, EqualsColumnIsMadeWhenAskedFor) {
  TRNSprob o = make_lp(2, 1);
  TSLPprob p = make_slp(o);
  int eq = -5, n = 0;
  ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq), 0);
  // The problem had columns 0 and 1, so the new one is number 2.
  EXPECT_EQ(eq, 2);
  TRNSgetintattrib(o, TRNS_COLS, &n);
  EXPECT_EQ(n, 3);
  const char *name = nullptr;
  ASSERT_EQ(TRNSgetnamepointer(o, 2, &name, 2), 0);
  EXPECT_STREQ(name, "=");
  double lb = 0, ub = 0;
  TRNSgetlb(o, &lb, 2, 2);
  TRNSgetub(o, &ub, 2, 2);
  EXPECT_EQ(lb, 1.0);
  EXPECT_EQ(ub, 1.0);
  EXPECT_EQ(slp_ncols(p), 3);
  ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN + 10000, &eq), 0);  /* the alias */
  EXPECT_EQ(eq, 2);
  // The second read must find the existing column; the count stays at 3.
  TRNSgetintattrib(o, TRNS_COLS, &n);
  EXPECT_EQ(n, 3);

  TRNSprob o2 = make_lp(3, 1);
  // Names are packed one after another, each ended by a zero byte, so "=" belongs to column 1. The
  // terminator of the literal closes the last name.
  TRNSaddnames(o2, 2, "a\0=\0b", 0, 2);
  TSLPprob q = make_slp(o2);
  ASSERT_EQ(TSLPgetintattrib(q, TSLP_EQUALSCOLUMN, &eq), 0);
  EXPECT_EQ(eq, 1);
  TRNSgetintattrib(o2, TRNS_COLS, &n);
  EXPECT_EQ(n, 3);
}

TEST_F(SlpParams, DefaultsOfOneControlAndOfAll) {
  TSLPprob p = make_slp(make_lp(2, 1));
  record(p);
  int v = 0;
  ASSERT_EQ(TSLPsetintcontrol(p, 12301, 170), 0);
  ASSERT_EQ(TSLPsetdefaultcontrol(p, 12301), 0);
  TSLPgetintcontrol(p, 12301, &v);
  EXPECT_EQ(v, 166);
  ASSERT_EQ(TSLPsetintcontrol(p, TSLP_LOG, 3), 0);
  ASSERT_EQ(TSLPsetdefaultcontrol(p, TSLP_LOG + 10000), 0);  /* the alias */
  TSLPgetintcontrol(p, TSLP_LOG, &v);
  EXPECT_EQ(v, 0);
  char s[256] = "x";
  ASSERT_EQ(TSLPsetdefaultcontrol(p, 12452), 0);
  ASSERT_EQ(TSLPgetstrcontrol(p, 12452, s), 0);
  // The doubled backslash is C++ notation; the control holds a single one.
  EXPECT_STREQ(s, "pD_\\%s");
  ASSERT_EQ(TSLPsetintcontrol(p, TSLP_EXTRAXVS, 7), 0);
  ASSERT_EQ(TSLPsetdefaultcontrol(p, TSLP_EXTRAXVS), 0);
  TSLPgetintcontrol(p, TSLP_EXTRAXVS, &v);
  EXPECT_EQ(v, 100);
  // 12001 is an attribute, so it has no default to go back to.
  EXPECT_EQ(TSLPsetdefaultcontrol(p, 12001), 32);
  EXPECT_EQ(msgs.back().text, "Tarnel-SLP error: parameter 12001 is not writable");
  EXPECT_EQ(TSLPsetdefaultcontrol(p, 12999), 32);
  EXPECT_EQ(msgs.back().text, "Tarnel-SLP error: parameter 12999 is not writable");
  EXPECT_EQ(TSLPsetdefaultcontrol(p, 12100), 32);  /* a range marker */
  // The handle is checked even for -1, which stands for all controls.
  EXPECT_EQ(TSLPsetdefaultcontrol(nullptr, -1), 32);
  ASSERT_EQ(TSLPsetdefaultcontrol(p, -1), 0);
  s[0] = 'x';
  ASSERT_EQ(TSLPgetstrcontrol(p, 12452, s), 0);
  // Resetting all controls leaves this string empty, whereas the single reset above gave it its
  // name pattern. Callers cannot treat the two ways as equal.
  EXPECT_STREQ(s, "");
  double d = 0;
  TSLPgetdblattrib(p, TSLP_OBJVAL, &d);
  EXPECT_EQ(d, 0.001);
  TSLPgetdblattrib(p, 12146, &d);  /* TSLP_OBJSENSE */
  EXPECT_EQ(d, 1.0);
}

/* A new problem's tolerances in force are those its default controls
 * derive (controls -1: 0.001, 0.0001 or 0.01 times the scales), never 0:
 * with 0 no move is small enough for the delta criteria and step bounds
 * contract without a floor. The defaults routine derives them again. */
TEST_F(SlpParams, NewProblemHasTheDerivedWorkingTolerances) {
  TSLPprob p = make_slp(make_lp(2, 1));
  const struct { int slot; double want; } cases[] = {
      {0, 1e-3},  /* CTOL */    {1, 1e-3},   /* ATOL_A */ {2, 1e-3},  /* ATOL_R */
      {9, 1e-3},  /* MVTOL */   {13, 1e-4},  /* OTOL_R */ {16, 1e-4}, /* ETOL_A */
      {20, 1e-2}, /* ECFTOL_A */ {23, 1e-4}, /* WTOL_R */
  };
  // Compared within a small margin, because derived values are products and may carry rounding.
  for (auto &c : cases) EXPECT_NEAR(p->wtol[c.slot], c.want, 1e-15) << c.slot;
  ASSERT_EQ(TSLPsetdblcontrol(p, 12209, 1e-5), 0);  /* validation target R */
  ASSERT_EQ(TSLPsetdblcontrol(p, TSLP_ATOL_A, 0.5), 0);
  ASSERT_EQ(TSLPsetdefaults(p), 0);                  /* back to 1e-6 and -1 */
  // Slot 0 follows target R: with 1e-5 it would be 0.01, as the next test shows, so 1e-3 confirms
  // that the target went back to 1e-6. Slot 1 would still be 0.5 if its control had kept the value
  // set above.
  EXPECT_NEAR(p->wtol[0], 1e-3, 1e-15);
  EXPECT_NEAR(p->wtol[1], 1e-3, 1e-15);
}

TEST_F(SlpParams, ResetAttributesAndWorkingTolerances) {
  TSLPprob p = make_slp(make_lp(2, 1));
  ASSERT_EQ(TSLPsetdblcontrol(p, TSLP_CTOL, -1.0), 0);
  ASSERT_EQ(TSLPsetdblcontrol(p, 12209, 1e-5), 0);   /* validation target R */
  ASSERT_EQ(TSLPsetdblcontrol(p, 12210, 0.0), 0);    /* target K: counts as 1e-6 */
  ASSERT_EQ(TSLPsetdblcontrol(p, 12151, -1.0), 0);   /* OTOL_R, derived from K */
  // Written past the setters, so that the reset meets values it must keep and values it must
  // clear.
  slp_ia(p, TSLP_ERRORTRAP) = 4;
  slp_ia(p, TSLP_STATE) |= 0x100;
  slp_ia(p, 12001) = 9;
  p->da[12718 - SLP_DA0] = 5;
  p->da[12701 - SLP_DA0] = 5;
  ASSERT_EQ(TSLPresetattributes(p), 0);
  // CTOL is derived as 1000 times target R: 1000 * 1e-5 = 0.01.
  EXPECT_NEAR(p->wtol[0], 0.01, 1e-15);
  // OTOL_R is derived as 100 times target K, and K counts as 1e-6: 100 * 1e-6 = 1e-4.
  EXPECT_NEAR(p->wtol[13], 1e-4, 1e-18);
  double d = 0;
  TSLPgetdblcontrol(p, TSLP_CTOL, &d);
  // The derived tolerance goes to wtol alone; the control still reads -1, so it can be derived
  // again when a target changes.
  EXPECT_EQ(d, -1.0);
  ASSERT_EQ(TSLPsetdblcontrol(p, TSLP_CTOL, 0.002), 0);
  // An explicit value takes effect as soon as it is set, without another reset.
  EXPECT_EQ(p->wtol[0], 0.002);
  // The reset keeps the error trap and bit 0x100 of the state. Of the others checked here, the
  // solver selected and attribute 12718 go to -1 and the rest to 0.
  EXPECT_EQ(slp_ia(p, TSLP_ERRORTRAP), 4);
  EXPECT_TRUE(slp_ia(p, TSLP_STATE) & 0x100);
  EXPECT_EQ(slp_ia(p, 12001), 0);
  EXPECT_EQ(slp_ia(p, TSLP_SOLVERSELECTED), -1);
  EXPECT_EQ(p->da[12718 - SLP_DA0], -1.0);
  EXPECT_EQ(p->da[12701 - SLP_DA0], 0.0);
  /* the solve-state snapshot goes back by plain copy */
  slp_settings_snapshot snap;
  slp_ia(p, 12002) = 3;
  slp_dc(p, TSLP_OBJVAL) = 7.5;
  slp_save_settings(p, &snap);
  // Both values are overwritten, so that the checks below pass just when the restore brings them
  // back.
  slp_ia(p, 12002) = 0;
  slp_dc(p, TSLP_OBJVAL) = 0;
  slp_restore_settings(p, &snap);
  EXPECT_EQ(slp_ia(p, 12002), 3);
  EXPECT_EQ(slp_dc(p, TSLP_OBJVAL), 7.5);
}
