/* test_guard_delete.cpp: columns and rows deleted directly in the
 * optimizer problem: refusals (SLP variables, determining rows, rows and
 * columns holding coefficients, bad indices) that leave everything as it
 * was, and the renumbering of every SLP reference when the deletion may go
 * ahead. */
#include "guards_test_util.h"

class GuardDelete : public GuardsTest {
 protected:
  slp_col *cols() { return slp_items<slp_col>(p, A_COLS); }
  slp_var *var(int i) { return &slp_items<slp_var>(p, A_VARS)[i]; }
  int marks() {
    int n = 0;
    for (int j = 1; j <= slp_ncols(p); ++j) n += (cols()[j].flags & GUARD_COL_MARK) != 0;
    slp_row *r = slp_items<slp_row>(p, A_ROWS);
    for (int i = 1; i <= slp_nrows(p); ++i) n += (r[i].status & GUARD_ROW_MARK) != 0;
    return n;
  }
};

/* Columns 1 and 3 (0-based) of five go: the records of 0, 2 and 4 become
 * the first three, references to 2 drop by one and to 4 by two. */
TEST_F(GuardDelete, ColumnsGoneRenumberEveryReference) {
  make(5, 2);
  vars({0, 2, 4}, {-1, 0, -1});
  coef(1, 2, "x5 * x3 + x1");
  ASSERT_EQ(slp_sync_dimensions(p), 0);
  for (int j = 1; j <= 5; ++j) cols()[j].value = 10.0 * j;
  slp_xvitem *it = slp_items<slp_xvitem>(p, A_XVITEM);
  ASSERT_GE(p->dims[D_XVITEM].capacity, 2u);
  it[1].type = slpf::TSLP_TOKEN_COLUMN;   /* an array item naming column 5 */
  it[1].index = 5;
  p->dims[D_XVITEM].used = 1;
  slp_ia(p, TSLP_EQUALSCOLUMN) = 5;
  int gone[2] = {3, 1};
  ASSERT_EQ(TRNSdelcols(o, 2, gone), 0) << trns_error();
  EXPECT_EQ(slp_ncols(p), 3);
  EXPECT_EQ(attr(TSLP_MODELCOLS), 3);
  EXPECT_EQ(attr(TSLP_ORIGINALCOLS), 3);
  EXPECT_EQ(cols()[1].value, 10.0);
  EXPECT_EQ(cols()[2].value, 30.0);
  EXPECT_EQ(cols()[3].value, 50.0);
  EXPECT_EQ(cols()[4].value, 0.0);
  EXPECT_EQ(var(1)->col, 1);
  EXPECT_EQ(var(2)->col, 2);
  EXPECT_EQ(var(3)->col, 3);
  EXPECT_EQ(cols()[3].var, 3);
  EXPECT_EQ(slp_coefs(p)[1].col, 2);
  EXPECT_EQ(it[1].index, 3);
  EXPECT_EQ(slp_ia(p, TSLP_EQUALSCOLUMN), 3);
  /* the formula's column tokens follow: its text names the same columns */
  EXPECT_EQ(coef_text(1, 1), "x5 * x3 + x1");
  EXPECT_EQ(slp_ia(p, TSLP_STATE) & GUARD_STATE_SYNCED, 0);
  EXPECT_EQ(marks(), 0);
}

struct Refusal {
  const char *what;
  bool rows;
  std::vector<int> idx;
  const char *message;
};

/* Each refusal answers through the optimizer (nothing deleted, the
 * message as its error) and leaves the SLP data as it was, with no mark. */
TEST_F(GuardDelete, RefusalsLeaveEverythingAsItWas) {
  const Refusal cases[] = {
      {"SLP variable", false, {4, 0}, "Cannot delete SLP columns marked as SLP variables"},
      {"coefficient column", false, {1}, "Cannot delete columns containing SLP formula"},
      {"determining row", true, {2}, "Cannot delete SLP determining rows"},
      {"coefficient row", true, {0, 1}, "Cannot delete rows containing SLP formula"},
  };
  for (const Refusal &c : cases) {
    make(5, 3);
    vars({0, 3}, {-1, 2});
    coef(1, 1, "x1 ^ 2");
    ASSERT_EQ(slp_sync_dimensions(p), 0);
    int before_cols = slp_ncols(p), before_rows = slp_nrows(p);
    int rc = c.rows ? TRNSdelrows(o, (int)c.idx.size(), c.idx.data())
                    : TRNSdelcols(o, (int)c.idx.size(), c.idx.data());
    EXPECT_EQ(rc, TRNS_ERR_REFUSED) << c.what;
    EXPECT_EQ(trns_error(), c.message) << c.what;
    int n = 0;
    TRNSgetintattrib(o, c.rows ? TRNS_ROWS : TRNS_COLS, &n);
    EXPECT_EQ(n, c.rows ? 3 : 5) << c.what;
    EXPECT_EQ(slp_ncols(p), before_cols) << c.what;
    EXPECT_EQ(slp_nrows(p), before_rows) << c.what;
    EXPECT_EQ(var(1)->col, 1) << c.what;
    EXPECT_EQ(var(2)->col, 4) << c.what;
    EXPECT_EQ(var(2)->drow, 3) << c.what;
    EXPECT_EQ(slp_coefs(p)[1].row, 2) << c.what;
    EXPECT_EQ(marks(), 0) << c.what;
    EXPECT_TRUE(slp_ia(p, TSLP_STATE) & GUARD_STATE_SYNCED) << c.what;
    TearDown();
    SetUp();
    o = nullptr;
    p = nullptr;
  }
}

/* Called directly (as the library's own callers do), an index outside
 * the optimizer problem is refused before anything is marked. */
TEST_F(GuardDelete, IndicesOutsideTheProblemAreRefused) {
  make(3, 2);
  ASSERT_EQ(slp_sync_dimensions(p), 0);
  char msg[256] = "";
  int bad[2] = {0, 3};
  EXPECT_EQ(slp_revise_cols_deleted_cb(o, p, 2, bad, msg), 1);
  EXPECT_STREQ(msg, "Invalid column index passed to TRNSdelcol");
  EXPECT_EQ(marks(), 0);
  int badrow = 2;
  EXPECT_EQ(slp_revise_rows_deleted_cb(o, p, 1, &badrow, msg), 1);
  EXPECT_STREQ(msg, "Invalid row index passed to tq__delrows");
  int neg = -1;
  EXPECT_EQ(slp_revise_rows_deleted_cb(o, p, 1, &neg, nullptr), 1);  /* no buffer */
  EXPECT_EQ(slp_ncols(p), 3);
  EXPECT_EQ(slp_nrows(p), 2);
}

/* Rows with delayed constraints own extended rows: the deleted row's goes,
 * the others follow their rows and the links are made again. */
TEST_F(GuardDelete, RowsGoneTakeTheirExtendedRows) {
  make(3, 4);
  vars({0, 1}, {3, -1});
  int rows[2] = {1, 3}, delays[2] = {2, 3};
  ASSERT_EQ(TSLPadddcs(p, 2, rows, delays, nullptr, 1, nullptr, nullptr), 0);
  coef(2, 2, "x1 * x2");
  ASSERT_EQ(slp_sync_dimensions(p), 0);
  slp_row *r = slp_items<slp_row>(p, A_ROWS);
  for (int i = 1; i <= 4; ++i) r[i].slack = i;
  ASSERT_EQ(p->dims[D_XROWS].used, 2u);
  int gone = 1;
  ASSERT_EQ(TRNSdelrows(o, 1, &gone), 0) << trns_error();
  r = slp_items<slp_row>(p, A_ROWS);
  slp_xrow *x = slp_items<slp_xrow>(p, A_XROWS);
  EXPECT_EQ(slp_nrows(p), 3);
  EXPECT_EQ(attr(TSLP_MODELROWS), 3);
  EXPECT_EQ(p->dims[D_XROWS].used, 1u);
  EXPECT_EQ(x[1].row, 3);        /* old row 4 */
  EXPECT_EQ(x[1].delay, 3);
  EXPECT_EQ(r[3].xrow, 1);
  EXPECT_EQ(r[1].slack, 1.0);
  EXPECT_EQ(r[2].slack, 3.0);
  EXPECT_EQ(r[3].slack, 4.0);
  EXPECT_EQ(var(1)->drow, 3);
  EXPECT_EQ(slp_coefs(p)[1].row, 2);
  EXPECT_EQ(coef_text(1, 2), "x1 * x2");
  EXPECT_EQ(marks(), 0);
}

/* Records behind the optimizer problem are brought into step first: a
 * deletion of a column the records have not seen yet goes through. */
TEST_F(GuardDelete, RecordsBehindTheOptimizerCatchUp) {
  make(4, 2);
  ASSERT_EQ(slp_sync_dimensions(p), 0);
  p->dims[D_COLS].used = 1;                         /* records behind */
  slp_ia(p, TSLP_STATE) &= ~GUARD_STATE_SYNCED;
  int col = 3;
  ASSERT_EQ(TRNSdelcols(o, 1, &col), 0) << trns_error();
  EXPECT_EQ(slp_ncols(p), 3);
  EXPECT_EQ(attr(TSLP_MODELCOLS), 3);
}
