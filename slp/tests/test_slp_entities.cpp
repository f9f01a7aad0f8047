/* Names, SLP variables, rows, character variables, delayed constraints
 * and tolerance sets: added, changed, read, renumbered and deleted. */
#include "slp_test_util.h"

#include <cmath>
#include <cstring>

// Runs the calls that add, change, read and delete a problem's entities, and checks what becomes
// of references between them. Each test builds a small LP with make_lp, wraps it with make_slp
// and, where texts matter, calls record first so that msgs.back() is the latest message. Formulas
// link the entities: they are token and value arrays closed by a type 0 token, and they refer to
// columns and character variables by numbers from 1, while most calls take indices from 0.
// Deleting an entity must therefore either renumber such references or be refused while one
// exists.
class SlpEntities : public SlpTest {};

// Reads the flags alone by passing null for the other outputs. The return code is dropped, so -1
// is what a caller sees if nothing was written.
static int slp_flags_of(TSLPprob p, int col) {
  int f = -1;
  TSLPgetvar(p, col, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
             nullptr, nullptr, &f, nullptr, nullptr, nullptr, nullptr);
  return f;
}

TEST_F(SlpEntities, NamesOfItemsAndOfRowsAndColumns) {
  TRNSprob o = make_lp(2, 2);
  TRNSaddnames(o, 1, "cap\0mix", 0, 1);
  TSLPprob p = make_slp(o);
  record(p);
  // The two character variables must exist before they can be named: the call further down with
  // the range 0 to 5 is refused at both ends, with one message for each.
  ASSERT_EQ(TSLPaddcvars(p, 2, "v1\0v2"), 0);
  EXPECT_EQ(TSLPaddnames(p, 3, "Alpha\0two words", 1, 2), 0);
  const char *s = nullptr;
  EXPECT_EQ(TSLPgetname(p, 3, &s, 2), 0);
  EXPECT_STREQ(s, "two words");
  EXPECT_EQ(TSLPgetname(p, 1, &s, 2), 0);  /* rows by 1-based index */
  EXPECT_STREQ(s, "mix");
  char buf[64];
  EXPECT_EQ(TSLPgetnames(p, 1, buf, 0, 0), 0);  /* rows by 0-based index */
  EXPECT_STREQ(buf, "cap");
  int k = -1;
  EXPECT_EQ(TSLPgetindex(p, 3, "two", &k), 0);  /* a name ends at its first blank */
  EXPECT_EQ(k, 2);
  // Lookup respects case, so "alpha" does not find "Alpha". The call still returns 0 and reports
  // the miss as index 0, which no character variable has, as they count from 1.
  EXPECT_EQ(TSLPgetindex(p, 3, "alpha", &k), 0);
  EXPECT_EQ(k, 0);
  // Columns count from 0 here, so C2 gives 1, whereas the character variable "two" above gave its
  // 1-based number 2.
  EXPECT_EQ(TSLPgetindex(p, 2, "C2", &k), 0);
  EXPECT_EQ(k, 1);
  msgs.clear();
  EXPECT_EQ(TSLPaddnames(p, 3, "x", 0, 5), 32);
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].text, "Tarnel-SLP error: addnames: CVar 0 out of range");
  EXPECT_EQ(msgs[1].text, "Tarnel-SLP error: addnames: CVar 5 out of range");
  EXPECT_EQ(TSLPaddnames(p, 2, "x", 1, 1), 32);
  EXPECT_EQ(TSLPgetname(p, 3, &s, 3), 32);
}

TEST_F(SlpEntities, QparseAndUniquePrefix) {
  const char *w[5];
  EXPECT_EQ(TSLPqparse("one  two\tthree", w, 5), 3);
  // The entry after the last word is set to null when there is room for it. The words point into
  // the text and are not ended there, hence the comparison by length.
  EXPECT_EQ(w[3], nullptr);
  EXPECT_EQ(strncmp(w[2], "three", 5), 0);
  const char *w2[2] = {nullptr, nullptr};
  // With room for two words the third is dropped and the count is 2, so the result never tells
  // that more text followed.
  EXPECT_EQ(TSLPqparse("one  two\tthree", w2, 2), 2);
  TSLPprob p = make_slp(nullptr);
  char s[16];
  EXPECT_EQ(TSLPsetuniqueprefix(p), 0);
  EXPECT_EQ(TSLPgetstrattrib(p, TSLP_UNIQUEPREFIX, s), 0);
  EXPECT_STREQ(s, "B");  /* the internal functions ABS, ACT, ARC... take "A" */
  std::string all;
  // Builds 32 names, Ax to Zx and then ax to fx, each closed by a null character as the name calls
  // expect. Every capital letter then starts a name, so no single capital is free and the prefix
  // grows to two letters.
  for (const char *c = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef"; *c; ++c) all += std::string(1, *c) + "x" + '\0';
  ASSERT_EQ(TSLPaddcvars(p, 32, all.c_str()), 0);
  ASSERT_EQ(TSLPaddnames(p, 3, all.c_str(), 1, 32), 0);
  EXPECT_EQ(TSLPsetuniqueprefix(p), 0);
  EXPECT_EQ(TSLPgetstrattrib(p, TSLP_UNIQUEPREFIX, s), 0);
  EXPECT_STREQ(s, "AA");
}

TEST_F(SlpEntities, VariablesAddGetChangeDelete) {
  TSLPprob p = make_slp(make_lp(4, 2));
  record(p);
  // 0x100000 is the answer for a column that is not an SLP variable; the same value comes back
  // below once column 1 is deleted.
  EXPECT_EQ(slp_flags_of(p, 0), 0x100000);
  int drow = 5;
  EXPECT_EQ(TSLPgetvar(p, 0, &drow, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(drow, -1);
  double iv = 3.5;
  // Changing a column that is no SLP variable yet makes it one. Bit 0x4 records that an initial
  // value was given, unlike the addvars call below, whose explicit flags of 0 leave it unmarked.
  EXPECT_EQ(TSLPchgvar(p, 1, nullptr, nullptr, nullptr, nullptr, nullptr, &iv, nullptr, nullptr,
                       nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(slp_flags_of(p, 1), 0x4);
  int cols[2] = {2, 3}, fl[2] = {0, 0}, drows[2] = {1, -1};
  double ivs[2] = {1, 2};
  EXPECT_EQ(TSLPaddvars(p, 2, cols, fl, drows, nullptr, nullptr, ivs, nullptr), 0);
  EXPECT_EQ(slp_flags_of(p, 2), 0);  /* values stored but not marked as given */
  EXPECT_EQ(TSLPgetvar(p, 2, &drow, nullptr, nullptr, nullptr, nullptr, &iv, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(drow, 1);
  EXPECT_EQ(iv, 1.0);
  int bad = 9;
  EXPECT_EQ(TSLPaddvars(p, 1, &bad, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 32);
  // The limit calls return 1 for a refused value, not 32, and leave a message. Column 2 has
  // determining row 1 and so accepts a limit of 4, while column 3 was added with -1, meaning none.
  EXPECT_EQ(TSLPchgcascadenlimit(p, 2, 0), 1);
  EXPECT_EQ(msgs.back().text, "Cascade iteration limit must be positive (0)");
  EXPECT_EQ(TSLPchgcascadenlimit(p, 3, 4), 1);
  EXPECT_EQ(msgs.back().text, "Column 3 has no determining row");
  EXPECT_EQ(TSLPchgcascadenlimit(p, 2, 4), 0);
  int lim = 0;
  EXPECT_EQ(TSLPgetcascadenlimit(p, 2, &lim), 0);
  EXPECT_EQ(lim, 4);
  /* loading column 2 again: reported, and the column takes the new record */
  EXPECT_EQ(TSLPaddvars(p, 1, cols, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 32);
  EXPECT_EQ(msgs.back().text, "Tarnel-SLP error: column #2 is defined more than once as an SLP variable");
  int v = 0;
  TSLPgetintattrib(p, TSLP_VARIABLES, &v);
  EXPECT_EQ(v, 4);  /* columns 1, 2, 3 and the repeated 2 */
  /* the second entry is no SLP variable: the first is deleted, a warning */
  int del[2] = {1, 0};
  EXPECT_EQ(TSLPdelvars(p, 2, del), 0);
  EXPECT_EQ(msgs.back().text, "Column 0 is not an SLP variable");
  EXPECT_EQ(slp_flags_of(p, 1), 0x100000);
  TSLPgetintattrib(p, TSLP_VARIABLES, &v);
  EXPECT_EQ(v, 3);
  // Column 3 was added after the deleted variable, and its own record must still be found: flags
  // 0, not 0x100000.
  EXPECT_EQ(slp_flags_of(p, 3), 0);
  // Starts at 0 so that -1 proves the optimizer problem was marked as changed.
  int cm = 0;
  EXPECT_EQ(TRNSgetintattrib((TRNSprob)p->trns, TRNS_SLPCHANGED, &cm), 0);
  EXPECT_EQ(cm, -1);
}

TEST_F(SlpEntities, AVariableUsedByAFormulaStays) {
  TSLPprob p = make_slp(make_lp(3, 2));
  record(p);
  int col = 0, row = 0;
  ASSERT_EQ(TSLPaddvars(p, 1, &col, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  // A one-token condition formula, the value of column 0, closed by type 0. It is the only thing
  // that keeps the variable from being deleted.
  int types[] = {4, 0};
  double values[] = {1, 0};  /* column 0, 1-based */
  int start = 0;
  ASSERT_EQ(TSLPadddcs(p, 1, &row, nullptr, &start, 1, types, values), 0);
  EXPECT_EQ(TSLPdelvars(p, 1, &col), 32);
  EXPECT_EQ(msgs.back().text, "Varible 0 is still in use in nonlinear expressions");
  int v = 0;
  TSLPgetintattrib(p, TSLP_VARIABLES, &v);
  EXPECT_EQ(v, 1);
  // The same pair is given twice but stored once. Columns 1 and 2 become SLP variables on the way,
  // which takes the count from 1 to 3.
  int a[2] = {1, 1}, b[2] = {2, 2};
  EXPECT_EQ(TSLPaddcomplementaryvars(p, 2, a, b), 0);
  EXPECT_EQ(p->dims[D_CMPL].used, 1u);
  TSLPgetintattrib(p, TSLP_VARIABLES, &v);
  EXPECT_EQ(v, 3);
}

TEST_F(SlpEntities, RowsWeightsAndInformation) {
  TSLPprob p = make_slp(make_lp(2, 2, "ER"));
  record(p);
  double w = 7;
  EXPECT_EQ(TSLPgetrowwt(p, 0, &w), 0);
  EXPECT_EQ(w, 0.0);
  // A null weight changes no value but still creates the row's extra record, as the count of 1
  // shows. Reading the weight before that gave 0 without needing a record.
  EXPECT_EQ(TSLPchgrowwt(p, 0, nullptr), 0);
  EXPECT_EQ(p->dims[D_XROWS].used, 1u);
  w = 2.5;
  EXPECT_EQ(TSLPchgrowwt(p, 0, &w), 0);
  EXPECT_EQ(TSLPgetrowwt(p, 0, &w), 0);
  EXPECT_EQ(w, 2.5);
  int st = 0x300;
  EXPECT_EQ(TSLPchgrow(p, 1, &st), 0);
  st = 0;
  EXPECT_EQ(TSLPgetrow(p, 1, &st), 0);
  EXPECT_EQ(st, 0x300);
  EXPECT_EQ(TSLPgetrow(p, 2, &st), 32);
  EXPECT_EQ(msgs.back().text, "Tarnel-SLP error: TSLPgetrow: Row 2 out of range");
  double d = 9;
  EXPECT_EQ(TSLProwinfo(p, 0, 204, &d), 0);
  EXPECT_EQ(d, 0.0);
  /* a range row with a penalty pair: 209 answers -1, info 11 the second */
  ASSERT_EQ(TSLPchgrowwt(p, 1, &w), 0);
  // Records count from 1 and row 0 took the first, so row 1 has number 2. The weight call above
  // must come first, since it creates this record.
  slp_items<slp_xrow>(p, A_XROWS)[2].pencol = 1;
  int i = 0;
  EXPECT_EQ(TSLProwinfo(p, 1, 209, &i), 0);
  EXPECT_EQ(i, -1);
  // This form returns a tagged answer: kind 1 means that the integer member holds the value. The
  // plain rowinfo calls above write through an untyped pointer instead, so the caller must pass a
  // double for 204 and an int for 209.
  TSLProwanswer a;
  EXPECT_EQ(TSLPgetrowinfo(p, 11, 1, &a), 0);
  EXPECT_EQ(a.kind, 1);
  EXPECT_EQ(a.value.i, 1);
  EXPECT_EQ(TSLPgetrowinfo(p, 14, 1, &a), -3);
  EXPECT_EQ(TSLPgetrowinfo(p, 1, -1, &a), 32);
  EXPECT_EQ(msgs.back().text, "Tarnel-SLP error: row index -1 is invalid");
}

TEST_F(SlpEntities, CharacterVariablesRenumberFormulas) {
  TSLPprob p = make_slp(make_lp(1, 2));
  record(p);
  ASSERT_EQ(TSLPaddcvars(p, 3, "a\0b\0c"), 0);
  // Index 0 adds a new variable instead of changing one, so "d" becomes number 4. Reading number 5
  // then fails and leaves an empty string in the buffer.
  EXPECT_EQ(TSLPchgcvar(p, 0, "d"), 0);
  char buf[16];
  EXPECT_EQ(TSLPgetcvar(p, 4, buf), 0);
  EXPECT_STREQ(buf, "d");
  EXPECT_EQ(TSLPgetcvar(p, 5, buf), 32);
  EXPECT_STREQ(buf, "");
  /* a condition formula that refers to character variable 3 */
  int types[] = {2, 0};
  double values[] = {3, 0};
  int row = 0, start = 0;
  ASSERT_EQ(TSLPadddcs(p, 1, &row, nullptr, &start, 1, types, values), 0);
  // Deletion takes indices from 0, so this removes number 1. The numbers above it drop by one, and
  // the formula's reference must follow from 3 to 2.
  int del0 = 0;
  EXPECT_EQ(TSLPdelcvars(p, 1, &del0), 0);
  int t[4];
  double v[4];
  char ty;
  EXPECT_EQ(TSLPgetdc(p, 0, &ty, nullptr, nullptr, 1, t, v), 0);
  EXPECT_EQ(t[0], 2);
  EXPECT_EQ(v[0], 2.0);
  int used = 1;  /* now number 2, still used */
  EXPECT_EQ(TSLPdelcvars(p, 1, &used), 32);
  EXPECT_EQ(msgs.back().text, "Character variable 1 is still in use");
  int bad = 9;
  EXPECT_EQ(TSLPdelcvars(p, 1, &bad), 32);
  int n = 0;
  TSLPgetintattrib(p, TSLP_CVS, &n);
  // Four variables less the one deleted; the two refused calls removed nothing.
  EXPECT_EQ(n, 3);
}

TEST_F(SlpEntities, DelayedConstraintsSwitchRowTypes) {
  TRNSprob o = make_lp(2, 2, "GL");
  TSLPprob p = make_slp(o);
  int rows[2] = {0, 1}, delays[2] = {3, -2};
  ASSERT_EQ(TSLPadddcs(p, 2, rows, delays, nullptr, 1, nullptr, nullptr), 0);
  // Reads the type from the optimizer problem, which is where the switching takes effect.
  auto type = [&](int r) { char t = 0; TRNSgetrowtype(o, &t, r, r); return t; };
  int change = 0;
  // A non-null second argument only asks whether rows would change. It must leave the types alone,
  // so row 0 is still G afterwards.
  ASSERT_EQ(slp_update_delayed_rows(p, &change), 0);  /* check mode */
  EXPECT_EQ(change, 1);
  EXPECT_EQ(type(0), 'G');
  // Each real update advances the counts by one. Update 1 makes both rows N, update 2 gives row 1
  // its L back as |-2| is reached, and update 3 restores G on row 0, whose delay is 3.
  ASSERT_EQ(slp_update_delayed_rows(p, nullptr), 0);
  EXPECT_EQ(type(0), 'N');
  EXPECT_EQ(type(1), 'N');
  ASSERT_EQ(slp_update_delayed_rows(p, nullptr), 0);
  EXPECT_EQ(type(1), 'L');                           /* |delay| 2 reached */
  EXPECT_EQ(type(0), 'N');
  ASSERT_EQ(slp_update_delayed_rows(p, nullptr), 0);
  EXPECT_EQ(type(0), 'G');
  char t;
  int d, c;
  // The constraint keeps the row's true type, its delay and its count, which is how G could be
  // restored after the row had been N.
  EXPECT_EQ(TSLPgetdc(p, 0, &t, &d, &c, 1, nullptr, nullptr), 0);
  EXPECT_EQ(t, 'G');
  EXPECT_EQ(d, 3);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(TSLPadddcs(p, 1, rows, nullptr, nullptr, 1, nullptr, nullptr), 32);  /* again */
  EXPECT_EQ(TSLPdeldcs(p, 2, rows), 0);
  EXPECT_EQ(TSLPgetdc(p, 1, &t, &d, &c, 1, nullptr, nullptr), 0);
  EXPECT_EQ(t, 0);
  int tt[2] = {9, 9};
  double vv[2];
  int len = 0;
  // A row without a delayed constraint gives an empty formula: just the closing token, so the
  // length is 1 and not 0.
  EXPECT_EQ(TSLPgetdcformula(p, 1, &t, &d, &c, 1, 2, &len, tt, vv), 0);
  EXPECT_EQ(tt[0], 0);
  EXPECT_EQ(len, 1);
}

TEST_F(SlpEntities, ConditionFormulaStartsTheCount) {
  TRNSprob o = make_lp(1, 1, "L");
  TSLPprob p = make_slp(o);
  int row = 0, delay = 1, start = 0;
  int types[] = {4, 0};
  double values[] = {1, 0};  /* the value of column 0 */
  ASSERT_EQ(TSLPadddcs(p, 1, &row, &delay, &start, 1, types, values), 0);
  auto type = [&] { char t = 0; TRNSgetrowtype(o, &t, 0, 0); return t; };
  // Column 0 has the value 0, so the condition is false: the row is made N and the count does not
  // start.
  ASSERT_EQ(slp_update_delayed_rows(p, nullptr), 0);
  EXPECT_EQ(type(), 'N');
  double x = 1;
  ASSERT_EQ(TSLPchgvar(p, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &x, nullptr,
                       nullptr, nullptr, nullptr), 0);
  // With the value 1 the condition holds, the count becomes 1 and meets the delay of 1, so the row
  // returns in this same update.
  ASSERT_EQ(slp_update_delayed_rows(p, nullptr), 0);
  EXPECT_EQ(type(), 'L');
}

TEST_F(SlpEntities, ToleranceSets) {
  TSLPprob p = make_slp(make_lp(3, 1));
  record(p);
  // Only entry 2 is nonzero, so the status that marks the given tolerances is 1 << 2 = 0x4.
  double t[9] = {0, 0, 0.5, 0, 0, 0, 0, 0, 0}, out[9];
  int st = -1;
  // The first set added gets number 2; number 1 reads back as a set with no tolerance given.
  ASSERT_EQ(TSLPaddtolsets(p, 1, t), 0);
  EXPECT_EQ(TSLPgettolset(p, 2, &st, out), 0);
  EXPECT_EQ(st, 0x4);
  EXPECT_EQ(TSLPgettolset(p, 1, &st, out), 0);
  EXPECT_EQ(st, 0);
  double four[36] = {};
  // Puts each set's own number in its first entry, so that a set can be recognised after it has
  // been renumbered.
  for (int i = 0; i < 4; ++i) four[9 * i] = i + 1;
  ASSERT_EQ(TSLPloadtolsets(p, 4, four), 0);
  int n = 0;
  TSLPgetintattrib(p, TSLP_TOLSETS, &n);
  EXPECT_EQ(n, 4);
  int col = 0, ts = 4;
  ASSERT_EQ(TSLPchgvar(p, col, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &ts,
                       nullptr, nullptr, nullptr), 0);
  // Numbers count from 1, and the repeated 3 is deleted once: 4 - 2 = 2 sets remain. Old set 4
  // becomes set 2, and the variable that used it must be changed to 2 as well.
  int del[3] = {2, 3, 3};
  EXPECT_EQ(TSLPdeltolsets(p, 3, del), 0);
  TSLPgetintattrib(p, TSLP_TOLSETS, &n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(TSLPgetvar(p, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &ts,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ts, 2);
  EXPECT_EQ(TSLPgettolset(p, 2, nullptr, out), 0);
  EXPECT_EQ(out[0], 4.0);
  int one = 1;
  // Set 1 cannot be deleted, and neither can a set that a variable refers to.
  EXPECT_EQ(TSLPdeltolsets(p, 1, &one), 32);
  EXPECT_EQ(msgs.back().text, "Invalid tolarence set index 1");
  EXPECT_EQ(TSLPdeltolsets(p, 1, &ts), 32);
  EXPECT_EQ(msgs.back().text, "Cannot delete tolerance set index 2 being referenced by a variable");
  double zeros[9] = {};
  // Set number 0 appends a new set, here one with all tolerances zero, so the count goes from 2 to
  // 3.
  EXPECT_EQ(TSLPchgtolset(p, 0, nullptr, zeros), 0);
  TSLPgetintattrib(p, TSLP_TOLSETS, &n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(TSLPchgtolset(p, 9, nullptr, zeros), 32);
}

TEST_F(SlpEntities, InitialValueFormulas) {
  TSLPprob p = make_slp(make_lp(3, 1));
  int col = 1, starts[1] = {0};
  int types[] = {1, 4, 31, 0};
  double values[] = {2, 1, 3, 0};
  ASSERT_EQ(TSLPaddivfs(p, 1, &col, starts, 1, types, values), 0);
  int t[8], len = 0;
  double v[8];
  // Null buffers ask for the length alone: three tokens and the closing one make 4. A buffer of 2
  // is refused below for the same reason.
  EXPECT_EQ(TSLPgetivformula(p, 1, 1, 8, &len, nullptr, nullptr), 0);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(TSLPgetivf(p, 1, 1, t, v), 0);
  EXPECT_EQ(t[2], 31);
  EXPECT_EQ(v[0], 2.0);
  EXPECT_EQ(TSLPgetivformula(p, 1, 1, 2, &len, t, v), 32);  /* buffer too short */
  double iv = 4;
  ASSERT_EQ(TSLPchgvar(p, 2, nullptr, nullptr, nullptr, nullptr, nullptr, &iv, nullptr, nullptr,
                       nullptr, nullptr, nullptr), 0);
  // A plain initial value is read back as a formula of one constant, type 1 with value 4, then the
  // end.
  EXPECT_EQ(TSLPgetivf(p, 2, 1, t, v), 0);
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(v[0], 4.0);
  EXPECT_EQ(t[1], 0);
  int empty[] = {0};
  EXPECT_EQ(TSLPchgivf(p, 2, 1, empty, nullptr), 0);
  EXPECT_EQ(TSLPgetivf(p, 2, 1, t, v), 0);
  EXPECT_EQ(v[0], 4.0);  /* the plain initial value stays */
  EXPECT_EQ(TSLPdelivfs(p, 1, &col), 0);
  EXPECT_EQ(TSLPgetivf(p, 1, 1, t, v), 0);
  EXPECT_EQ(t[0], 0);
  /* read as infix, "2 C1 *" is no formula */
  EXPECT_EQ(TSLPaddivfs(p, 1, &col, starts, 0, types, values), 32);
}

/* Infix formulas go through the formula parser with the problem's names;
 * the store keeps one copy of a formula however it was given. */
TEST_F(SlpEntities, InfixFormulasAreParsedAndStoredOnce) {
  TSLPprob p = make_slp(make_lp(3, 1));
  /* C1 + 2 * C2 - SQRT ( C3 ), infix with names resolved */
  int it[] = {4, 31, 1, 31, 4, 31, 12, 21, 4, 22, 0};
  double iv[] = {1, 5, 2, 3, 2, 6, 18, 0, 3, 0, 0};
  int col = 0, starts[1] = {0};
  ASSERT_EQ(TSLPaddivfs(p, 1, &col, starts, 0, it, iv), 0);
  /* the same text parsed with the problem's names, given in postfix */
  int pt[32], n = 0;
  double pv[32];
  ASSERT_EQ(slpf::slp_parsecformula(slp_formula_host(p), "C1 + 2 * C2 - SQRT ( C3 )", &n, pt,
                                    pv, 32), 0);
  col = 1;
  ASSERT_EQ(TSLPaddivfs(p, 1, &col, starts, 1, pt, pv), 0);
  // Both inputs reduce to the same postfix tokens, so the store holds one formula and the two
  // variables share its number.
  EXPECT_EQ(slp_formula_store_of(p).count(), 1);
  EXPECT_EQ(slp_var_of(p, 0)->ivf, slp_var_of(p, 1)->ivf);
  int rt[32], len = 0;
  double rv[32];
  ASSERT_EQ(TSLPgetivformula(p, 1, 1, 32, &len, rt, rv), 0);
  // The parser's count n leaves out the closing token, while the stored length includes it.
  ASSERT_EQ(len, n + 1);
  for (int i = 0; i < len; ++i) EXPECT_EQ(rt[i], pt[i]) << i;
  double x[3] = {1, 2, 9};
  for (int j = 0; j < 3; ++j)
    ASSERT_EQ(TSLPchgvar(p, j, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &x[j],
                         nullptr, nullptr, nullptr, nullptr), 0);
  double v = 0;
  ASSERT_EQ(slp_evaluate_formula(p, slp_formula_start(p, slp_var_of(p, 0)->ivf), &v), 0);
  EXPECT_DOUBLE_EQ(v, 1 + 2 * 2 - 3);
  /* an unknown function name is refused by the text parser */
  EXPECT_EQ(slpf::slp_parsecformula(slp_formula_host(p), "NOSUCH ( C1 )", &n, pt, pv, 32), 32);
  /* a malformed infix formula leaves nothing in the store */
  size_t tokens = slp_formula_store_of(p).tokens.size();
  int bad[] = {4, 31, 0};
  double badv[] = {1, 5, 0};  /* "C1 +" */
  col = 2;
  EXPECT_NE(TSLPaddivfs(p, 1, &col, starts, 0, bad, badv), 0);
  EXPECT_EQ(slp_formula_store_of(p).tokens.size(), tokens);
}

/* The formula exports on a problem: text to tokens with the problem's
 * names, infix to postfix, one token's text, evaluation at the current
 * point; bad handles are refused. */
TEST_F(SlpEntities, FormulaExports) {
  TSLPprob p = make_slp(make_lp(2, 1));
  int t[32], n = 0, nb = 0;
  double v[32];
  char names[128];
  ASSERT_EQ(TSLPpreparseformula(p, "C1 * ( 3 + C2 )", &n, t, v, names, &nb), 0);
  // Blanks separate the tokens: C1, *, (, 3, +, C2 and ) make 7, with the end not counted.
  EXPECT_EQ(n, 7);
  EXPECT_EQ(t[0], 99);  /* the name is left unresolved */
  // For an unresolved name the token's value is the offset of its text in the names buffer.
  EXPECT_STREQ(names + (int)v[0], "C1");
  int pos = 0;
  char name[64];
  // Reports the first unresolved token by its position from 1, together with its name.
  ASSERT_EQ(TSLPvalidformula(t, v, &pos, name, names), 0);
  EXPECT_EQ(pos, 1);
  EXPECT_STREQ(name, "C1");
  EXPECT_EQ(TSLPtokencount("C1 * ( 3 + C2 )"), 7);
  ASSERT_EQ(TSLPparsecformula(p, "C1 * ( 3 + C2 )", &n, t, v), 0);
  double x[2] = {2, 5};
  for (int j = 0; j < 2; ++j)
    ASSERT_EQ(TSLPchgvar(p, j, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &x[j],
                         nullptr, nullptr, nullptr, nullptr), 0);
  double r = 0;
  // The current values are used: 2 * (3 + 5) = 16. The infix formula further down gives 5 ^ 2 - 2
  // = 23.
  ASSERT_EQ(TSLPevaluateformula(p, 1, t, v, &r), 0);
  EXPECT_DOUBLE_EQ(r, 16);
  size_t before = slp_formula_store_of(p).tokens.size();
  /* infix: C2 ^ 2 - C1 */
  int it[] = {4, 31, 1, 31, 4, 0};
  double iv[] = {2, 2, 2, 6, 1, 0};
  ASSERT_EQ(TSLPevaluateformula(p, 0, it, iv, &r), 0);
  EXPECT_DOUBLE_EQ(r, 23);
  EXPECT_EQ(slp_formula_store_of(p).tokens.size(), before);  /* not kept */
  int pt[16];
  double pv[16];
  ASSERT_EQ(TSLPparseformula(p, it, iv, &n, pt, pv), 0);
  // Postfix order is C2 2 ^ C1 -, five tokens, and an operator comes last.
  EXPECT_EQ(n, 5);
  EXPECT_EQ(pt[n - 1], 31);
  char buf[64];
  ASSERT_EQ(TSLPitemname(p, 10, 0, buf), 0);
  EXPECT_STREQ(buf, "C1");
  ASSERT_EQ(TSLPitemname(p, 24, 2, buf), 0);
  EXPECT_STREQ(buf, ":");
  EXPECT_EQ(TSLPparsecformula(nullptr, "C1", &n, t, v), 32);
  EXPECT_EQ(TSLPevaluateformula(nullptr, 1, t, v, &r), 32);
  EXPECT_EQ(TSLPitemname(nullptr, 10, 0, buf), 32);
}

TEST_F(SlpEntities, FormatValueGivesTheLogField) {
  char buf[20], want[20];
  for (double v : {0.0, 1.5, -2.25e-7, 123456789.0, 1e300}) {
    // The fill shows how much is written: the last byte must come back as 0, so callers need a
    // buffer of the full 20 bytes.
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(TSLPformatvalue(v, buf), 12);
    slpf::slp_format_width12(v, want, 13, 12);
    EXPECT_STREQ(buf, want) << v;
    EXPECT_EQ(buf[19], 0);
  }
  // NaN and infinities give a fixed text of 11 characters, so the returned length is not always
  // 12.
  EXPECT_EQ(TSLPformatvalue(NAN, buf), 11);
  EXPECT_STREQ(buf, "float error");
  EXPECT_EQ(TSLPformatvalue(-INFINITY, buf), 11);
  EXPECT_STREQ(buf, "float error");
}
