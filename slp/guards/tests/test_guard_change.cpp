/* test_guard_change.cpp: the allow-change guard (value changes always,
 * structural changes of an augmented problem never unless the checks are
 * off), rows and columns added by the host, a reset and a change of names. */
#include "guards_test_util.h"

/* the embedded-formula store of the eliminator (nonempty after an
 * irreversible presolve) */
static const int GUARDS_D_EMBED = 43;

class GuardChange : public GuardsTest {};

/* A problem made augmented by the construction: bounds and new rows may
 * change, deleting a column is refused naming the entry point; with the
 * checks off it goes through. */
TEST_F(GuardChange, AnAugmentedProblemKeepsItsStructure) {
  make(3, 2);
  vars({0}, {-1});
  coef(0, 0, "x1 ^ 2");
  ASSERT_EQ(TSLPconstruct(p), 0);
  ASSERT_TRUE(slp_ia(p, TSLP_STATE) & GUARD_STATE_AUGMENTED);
  int cols = 0;
  TRNSgetintattrib(o, TRNS_COLS, &cols);
  int col = 2;
  char u = 'U';
  double v = 5;
  EXPECT_EQ(TRNSchgbounds(o, 1, &col, &u, &v), 0) << trns_error();
  int st = 0;
  double rhs = 1;
  EXPECT_EQ(TRNSaddrows(o, 1, 0, "L", &rhs, nullptr, &st, nullptr, nullptr), 0) << trns_error();
  EXPECT_EQ(TRNSdelcols(o, 1, &col), TRNS_ERR_REFUSED);
  EXPECT_EQ(trns_error(), "Cannot change the structure of the augmented problem (TRNSdelcols)");
  EXPECT_EQ(TRNSaddnames(o, 2, "y", 2, 2), TRNS_ERR_REFUSED);
  ASSERT_EQ(TSLPsetintcontrol(p, GUARD_DISABLEAPICHECKS, 1), 0);
  EXPECT_EQ(TRNSdelcols(o, 1, &col), 0) << trns_error();
  int now = 0;
  TRNSgetintattrib(o, TRNS_COLS, &now);
  EXPECT_EQ(now, cols - 1);
  EXPECT_EQ(slp_ncols(p), now);
}

TEST_F(GuardChange, AllowAnswersWithoutABufferAndForUnknownEntryPoints) {
  make(2, 1);
  slp_ia(p, TSLP_STATE) |= GUARD_STATE_AUGMENTED;
  EXPECT_EQ(slp_revise_allow_change_cb(o, p, TRNS_FN_DELROWS, nullptr), 1);
  EXPECT_EQ(slp_revise_allow_change_cb(o, p, TRNS_FN_CHGRHSRANGE, nullptr), 0);
  EXPECT_EQ(slp_revise_allow_change_cb(o, p, TRNS_FN_RESTORE, nullptr), 0);
  char msg[256];
  EXPECT_EQ(slp_revise_allow_change_cb(o, p, 999, msg), 1);
  EXPECT_STREQ(msg, "Cannot change the structure of the augmented problem ()");
  slp_ia(p, TSLP_STATE) &= ~GUARD_STATE_AUGMENTED;
  EXPECT_EQ(slp_revise_allow_change_cb(o, p, TRNS_FN_DELROWS, msg), 0);
}

/* Once the nonlinear presolve has made eliminations that cannot be undone
 * (embedded formulas exist), the structure stays; values may change. */
TEST_F(GuardChange, AnIrreversiblePresolveKeepsTheStructure) {
  make(3, 2);
  ASSERT_EQ(slp_sync_dimensions(p), 0);
  p->dims[GUARDS_D_EMBED].used = 1;
  int col = 1;
  EXPECT_EQ(TRNSdelcols(o, 1, &col), TRNS_ERR_REFUSED);
  EXPECT_EQ(trns_error(),
            "Cannot change the structure of the problem due to presolve operations (TRNSdelcols)");
  double v = 2;
  EXPECT_EQ(TRNSchgrhs(o, 1, &col, &v), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, GUARD_DISABLEAPICHECKS, 1), 0);
  EXPECT_EQ(TRNSdelcols(o, 1, &col), 0) << trns_error();
  p->dims[GUARDS_D_EMBED].used = 0;
}

/* Rows and columns added by the host get cleared records at once, with
 * room for 100 more. */
TEST_F(GuardChange, AddedRowsAndColumnsGetClearedRecords) {
  make(2, 2);
  ASSERT_EQ(slp_sync_dimensions(p), 0);
  slp_row *r = slp_items<slp_row>(p, A_ROWS);
  unsigned cap = p->dims[D_ROWS].capacity;
  if (cap > 3) r[3].slack = 99;   /* a stale spare record */
  int st[3] = {0, 0, 0};
  double rhs[3] = {1, 2, 3};
  ASSERT_EQ(TRNSaddrows(o, 3, 0, "LLL", rhs, nullptr, st, nullptr, nullptr), 0) << trns_error();
  EXPECT_EQ(slp_nrows(p), 5);
  EXPECT_GE(p->dims[D_ROWS].capacity, 105u);
  EXPECT_EQ(slp_items<slp_row>(p, A_ROWS)[3].slack, 0.0);
  EXPECT_EQ(attr(TSLP_MODELROWS), 5);
  EXPECT_EQ(attr(TSLP_ORIGINALROWS), 5);
  double zero = 0;
  ASSERT_EQ(TRNSaddcols(o, 1, 0, &zero, st, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(slp_ncols(p), 3);
  EXPECT_EQ(attr(TSLP_MODELCOLS), 3);
  EXPECT_EQ(slp_ia(p, TSLP_STATE) & GUARD_STATE_SYNCED, 0);
}

/* The host replaces the problem: the SLP data go (tolerance sets and the
 * user functions stay) and the records follow the new problem. */
TEST_F(GuardChange, AResetKeepsToleranceSetsAndFollowsTheNewProblem) {
  make(3, 2);
  vars({0, 1}, {-1, -1});
  double tols[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(TSLPaddtolsets(p, 1, tols), 0);
  int before = attr(TSLP_TOLSETS);
  TRNSprob other = nullptr;
  ASSERT_EQ(TRNScreateprob(&other), 0);
  int start[2] = {0, 0};
  double r = 1;
  ASSERT_EQ(TRNSloadlp(other, "o", 1, 1, "L", &r, nullptr, nullptr, start, nullptr, nullptr,
                       nullptr, nullptr, nullptr),
            0);
  ASSERT_EQ(TRNScopyprob(o, other, "again"), 0);
  TRNSdestroyprob(other);
  EXPECT_EQ(attr(TSLP_VARIABLES), 0);
  EXPECT_EQ(attr(TSLP_TOLSETS), before);
  EXPECT_EQ(slp_ncols(p), 1);
  EXPECT_EQ(slp_nrows(p), 1);
  EXPECT_TRUE(slp_ia(p, TSLP_STATE) & GUARD_STATE_SYNCED);
  ASSERT_EQ(TRNSaddnames(o, 2, "z", 0, 0), 0);
  EXPECT_EQ(slp_ia(p, TSLP_STATE) & GUARD_STATE_SYNCED, 0);
}
