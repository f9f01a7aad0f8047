/* The change guard: host edits of the optimizer problem reach the SLP
 * problem through the change callbacks; the library's own edits do not. */
#include "slp_test_util.h"

// Checks how edits made directly on an optimizer problem show in the SLP problem built over it.
// The fixture's helper reads bit 4 of the problem status, which is set while the two agree and
// drops when a host edit has been followed but not yet synchronised. The guard field reads 1 while
// the change callbacks are attached and 0 without them. The tests edit one side, then look at the
// bit, the guard and the counts.
class SlpGuard : public SlpTest {
 protected:
  bool synced(TSLPprob p) {
    int st = 0;
    TSLPgetprobstatus(p, &st);
    return st & 4;
  }
};

TEST_F(SlpGuard, HostEditsAreFollowed) {
  TRNSprob o = make_lp(3, 2);
  TSLPprob p = make_slp(o);
  ASSERT_TRUE(synced(p));
  int cols[2] = {0, 2};
  ASSERT_EQ(TSLPaddvars(p, 2, cols, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  int gone = 0;
  EXPECT_EQ(TRNSdelcols(o, 1, &gone), TRNS_ERR_REFUSED);  /* column 0 is an SLP variable */
  // A refused deletion must not count as a change, so the status bit stays set.
  EXPECT_TRUE(synced(p));
  gone = 1;
  ASSERT_EQ(TRNSdelcols(o, 1, &gone), 0);       /* the host deletes column 1 */
  EXPECT_FALSE(synced(p));
  int v = 0;
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_VARIABLES, &v), 0);
  // Column 1 lay between the variables on columns 0 and 2, so both survive and just the second one
  // moves.
  EXPECT_EQ(v, 2);
  int flags = 0;
  EXPECT_EQ(TSLPgetvar(p, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, &flags, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(flags & 0x100000, 0);                /* old column 2 is now column 1 */
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_MODELCOLS, &v), 0);
  EXPECT_EQ(v, 2);
  int st = 0;
  double rhs = 1, val = 1;
  // st is 0 and serves both as the start of the row and as its column index, so the new row is C1
  // <= 1 with a single entry.
  ASSERT_EQ(TRNSaddrows(o, 1, 1, "L", &rhs, nullptr, &st, &st, &val), 0);
  EXPECT_FALSE(synced(p));
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_ORIGINALROWS, &v), 0);
  ASSERT_EQ(TSLPsetuniqueprefix(p), 0);          /* any synchronising operation */
  EXPECT_TRUE(synced(p));
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_MODELROWS, &v), 0);
  EXPECT_EQ(v, 3);
  /* a host reload resets the SLP data */
  TRNSprob other = make_lp(1, 1);
  ASSERT_EQ(TRNScopyprob(o, other, "again"), 0);
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_VARIABLES, &v), 0);
  EXPECT_EQ(v, 0);
}

TEST_F(SlpGuard, LibraryEditsAreNotReportedBack) {
  TRNSprob o = make_lp(2, 2);
  TSLPprob p = make_slp(o);
  int row = 1, delay = 2;
  ASSERT_EQ(TSLPadddcs(p, 1, &row, &delay, nullptr, 1, nullptr, nullptr), 0);
  ASSERT_EQ(slp_update_delayed_rows(p, nullptr), 0);  /* switches row 1 to N */
  char t = 0;
  TRNSgetrowtype(o, &t, 1, 1);
  EXPECT_EQ(t, 'N');
  // The row type changed on the optimizer problem, but by the library's own hand, so the bit must
  // not drop.
  EXPECT_TRUE(synced(p));
  EXPECT_EQ(p->guard, 1);
}

TEST_F(SlpGuard, TracingOffRemovesTheCallbacksForGood) {
  TRNSprob o = make_lp(2, 1);
  TSLPprob p = make_slp(o);
  ASSERT_EQ(TSLPsetintcontrol(p, TSLP_TRACE_TRNS, 0), 0);
  EXPECT_EQ(p->guard, 0);
  int gone = 0;
  ASSERT_EQ(TRNSdelcols(o, 1, &gone), 0);
  EXPECT_TRUE(synced(p));                        /* nobody told the SLP problem */
  // Setting the control back to 1 does not attach the callbacks again, and neither does the begin
  // and end pair below, so the second deletion goes as unnoticed as the first.
  ASSERT_EQ(TSLPsetintcontrol(p, TSLP_TRACE_TRNS, 1), 0);
  slp_begin_change(p);
  slp_end_change(p);
  EXPECT_EQ(p->guard, 0);
  ASSERT_EQ(TRNSdelcols(o, 1, &gone), 0);
  EXPECT_TRUE(synced(p));
}

TEST_F(SlpGuard, NullOptimizerProblemAndRelease) {
  TSLPprob p = make_slp(nullptr);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->guard, 0);
  TRNSprob o = make_lp(2, 1);
  TSLPprob q = make_slp(o);
  EXPECT_EQ(TSLPreleaseTRNS(q), 0);
  // Starts non-null, so the null read below shows that the call wrote it.
  void *ptr = &ptr;
  EXPECT_EQ(TSLPgetptrattrib(q, TSLP_TRNSPROBLEM, &ptr), 0);
  EXPECT_EQ(ptr, nullptr);
  int gone = 0;
  ASSERT_EQ(TRNSdelcols(o, 1, &gone), 0);         /* no callback left on o */
  // Setting the pointer control attaches the callbacks anew, so the next deletion clears the bit
  // again.
  EXPECT_EQ(TSLPsetpointercontrol(q, TSLP_TRNSPROBLEM, o), 0);
  EXPECT_EQ(q->guard, 1);
  ASSERT_EQ(TRNSdelcols(o, 1, &gone), 0);
  int st = 0;
  TSLPgetprobstatus(q, &st);
  EXPECT_EQ(st & 4, 0);
}

TEST_F(SlpGuard, ResetWithAKeepList) {
  TSLPprob p = make_slp(make_lp(2, 1));
  int col = 0;
  ASSERT_EQ(TSLPaddvars(p, 1, &col, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(TSLPaddcvars(p, 1, "kept"), 0);
  // The list ends with 0; what it names survives the reset, here the character variable, while the
  // SLP variable goes.
  int keep[] = {D_CVAR, 0};
  ASSERT_EQ(TSLPresetprob(p, keep), 0);
  int v = 0;
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_CVS, &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_VARIABLES, &v), 0);
  EXPECT_EQ(v, 0);
  char buf[16];
  EXPECT_EQ(TSLPgetcvar(p, 1, buf), 0);  /* the string store went: the value is empty */
}
