/* guard_cols.cpp: columns about to be deleted from the optimizer problem.
 * Columns of SLP variables and columns holding SLP coefficients may not
 * go; otherwise every SLP reference to a column is renumbered before the
 * optimizer deletes them (records, variables, coefficients, the "="
 * column, formula tokens and array items). */
#include "guards.h"

#include "coef.h"

static void guard_unmark_cols(TSLPprob p) {
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  for (int j = 1; c && j <= slp_ncols(p); ++j) c[j].flags &= ~GUARD_COL_MARK;
}

/* Marks the listed columns; 1 with a message when one is out of range or
 * belongs to an SLP variable. */
static int guard_mark_cols(TSLPprob p, int n, const int *cols, char *msg) {
  int ncols = 0;
  if (p->trns) slp_trns(p, TRNSgetintattrib((TRNSprob)p->trns, TRNS_COLS, &ncols));
  for (int k = 0; cols && k < n; ++k)
    if (cols[k] >= 0 && cols[k] < ncols) guard_catch_up(p, D_COLS, cols[k] + 1);
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  for (int k = 0; k < n; ++k)
    if (!cols || cols[k] < 0 || cols[k] > ncols - 1 || cols[k] + 1 > slp_ncols(p) || !c) {
      guard_message(msg, "Invalid column index passed to TRNSdelcol", nullptr);
      return 1;
    }
  bool var = false;
  for (int k = 0; k < n; ++k) {
    c[cols[k] + 1].flags |= GUARD_COL_MARK;
    if (c[cols[k] + 1].var > 0) var = true;
  }
  if (var) {
    guard_message(msg, "Cannot delete SLP columns marked as SLP variables", nullptr);
    return 1;
  }
  slp_coef *k = slp_coefs(p);
  for (int i = 1; k && i <= slp_ncoefs(p); ++i)
    if (k[i].col >= 1 && k[i].col <= slp_ncols(p) && (c[k[i].col].flags & GUARD_COL_MARK)) {
      guard_message(msg, "Cannot delete columns containing SLP formula", nullptr);
      return 1;
    }
  return 0;
}

static void guard_shift_col_refs(TSLPprob p, const std::vector<int> &shift) {
  int count = slp_ncols(p);
  auto moved = [&](int j) { return j >= 1 && j <= count ? j + shift[(size_t)j] : j; };
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i)
    if (v[i].col) v[i].col = moved(v[i].col);
  slp_coef *k = slp_coefs(p);
  for (int i = 1; k && i <= slp_ncoefs(p); ++i) k[i].col = moved(k[i].col);
  int &eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  if (eq) eq = moved(eq);
  std::vector<int> map((size_t)count + 1);
  for (int j = 1; j <= count; ++j) map[(size_t)j] = moved(j);
  slp_renumber_tokens(p, slpf::TSLP_TOKEN_COLUMN, map.data(), count);
  slp_xvitem *it = slp_items<slp_xvitem>(p, A_XVITEM);
  for (unsigned i = 1; it && i <= p->dims[D_XVITEM].used; ++i)
    if (it[i].type == slpf::TSLP_TOKEN_COLUMN) it[i].index = moved(it[i].index);
}

int slp_revise_cols_deleted_cb(TRNSprob, void *data, int n, const int *cols, char *msg) {
  TSLPprob p = (TSLPprob)data;
  if (!slp_handle_ok(p) || n <= 0) return 0;
  if (int rc = guard_mark_cols(p, n, cols, msg)) {
    guard_unmark_cols(p);
    return rc;
  }
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  std::vector<char> marked((size_t)slp_ncols(p) + 1, 0);
  int gone = 0;
  for (int j = 1; j <= slp_ncols(p); ++j)
    if (c[j].flags & GUARD_COL_MARK) marked[(size_t)j] = 1, ++gone;
  std::vector<int> shift;
  if (!guard_shift_table(p, slp_ncols(p), marked, shift)) {
    guard_unmark_cols(p);
    return -1;
  }
  guard_shift_col_refs(p, shift);
  guard_move_records(p, D_COLS, 0, A_COUNT - 1, shift.data(), gone);
  p->dims[D_COLS].used -= (unsigned)gone;
  slp_ia(p, TSLP_MODELCOLS) -= gone;
  slp_ia(p, TSLP_ORIGINALCOLS) -= gone;
  slp_ia(p, TSLP_STATE) &= ~GUARD_STATE_SYNCED;
  guard_unmark_cols(p);
  return 0;
}
