/* guard_rows.cpp: rows about to be deleted from the optimizer problem.
 * Determining rows of SLP variables and rows holding SLP coefficients may
 * not go; otherwise the extended rows of deleted rows are dropped and
 * every SLP reference to a row is renumbered before the optimizer deletes
 * them. */
#include "guards.h"

#include "coef.h"

static void guard_unmark_rows(TSLPprob p) {
  slp_row *r = slp_items<slp_row>(p, A_ROWS);
  for (int i = 1; r && i <= slp_nrows(p); ++i) r[i].status &= ~GUARD_ROW_MARK;
}

static bool guard_row_marked(TSLPprob p, int row) {
  slp_row *r = slp_items<slp_row>(p, A_ROWS);
  return row >= 1 && row <= slp_nrows(p) && (r[row].status & GUARD_ROW_MARK);
}

static int guard_mark_rows(TSLPprob p, int n, const int *rows, char *msg) {
  int nrows = 0;
  if (p->trns) slp_trns(p, TRNSgetintattrib((TRNSprob)p->trns, TRNS_ROWS, &nrows));
  for (int k = 0; rows && k < n; ++k)
    if (rows[k] >= 0 && rows[k] < nrows) guard_catch_up(p, D_ROWS, rows[k] + 1);
  slp_row *r = slp_items<slp_row>(p, A_ROWS);
  for (int k = 0; k < n; ++k)
    if (!rows || rows[k] < 0 || rows[k] > nrows - 1 || rows[k] + 1 > slp_nrows(p) || !r) {
      guard_message(msg, "Invalid row index passed to tq__delrows", nullptr);
      return 1;
    }
  for (int k = 0; k < n; ++k) r[rows[k] + 1].status |= GUARD_ROW_MARK;
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i)
    if (guard_row_marked(p, v[i].drow)) {
      guard_message(msg, "Cannot delete SLP determining rows", nullptr);
      return 1;
    }
  slp_coef *c = slp_coefs(p);
  for (int i = 1; c && i <= slp_ncoefs(p); ++i)
    if (guard_row_marked(p, c[i].row)) {
      guard_message(msg, "Cannot delete rows containing SLP formula", nullptr);
      return 1;
    }
  return 0;
}

/* Extended rows of deleted rows go; the others follow their rows. */
static void guard_drop_xrows(TSLPprob p, const std::vector<int> &shift) {
  slp_xrow *x = slp_items<slp_xrow>(p, A_XROWS);
  unsigned kept = 0, used = p->dims[D_XROWS].used;
  for (unsigned i = 1; x && i <= used; ++i) {
    int row = x[i].row;
    if (row >= 1 && row <= slp_nrows(p)) row = guard_row_marked(p, row) ? 0 : row + shift[(size_t)row];
    if (!row) continue;
    x[++kept] = x[i];
    x[kept].row = row;
  }
  for (unsigned i = kept + 1; x && i <= used; ++i) x[i] = slp_xrow();
  p->dims[D_XROWS].used = kept;
}

int slp_revise_rows_deleted_cb(TRNSprob, void *data, int n, const int *rows, char *msg) {
  TSLPprob p = (TSLPprob)data;
  if (!slp_handle_ok(p) || n <= 0) return 0;
  if (int rc = guard_mark_rows(p, n, rows, msg)) {
    guard_unmark_rows(p);
    return rc;
  }
  std::vector<char> marked((size_t)slp_nrows(p) + 1, 0);
  int gone = 0;
  for (int i = 1; i <= slp_nrows(p); ++i)
    if (guard_row_marked(p, i)) marked[(size_t)i] = 1, ++gone;
  std::vector<int> shift;
  if (!guard_shift_table(p, slp_nrows(p), marked, shift)) {
    guard_unmark_rows(p);
    return -1;
  }
  bool relink = p->dims[D_XROWS].used > 0 && !(slp_ia(p, TSLP_STATE) & GUARD_STATE_AUGMENTED);
  if (relink) guard_drop_xrows(p, shift);
  int count = slp_nrows(p);
  auto moved = [&](int i) { return i >= 1 && i <= count ? i + shift[(size_t)i] : i; };
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i)
    if (v[i].drow) v[i].drow = moved(v[i].drow);
  slp_coef *c = slp_coefs(p);
  for (int i = 1; c && i <= slp_ncoefs(p); ++i) c[i].row = moved(c[i].row);
  guard_move_records(p, D_ROWS, 0, A_COUNT - 1, shift.data(), gone);
  p->dims[D_ROWS].used -= (unsigned)gone;
  slp_row *r = slp_items<slp_row>(p, A_ROWS);
  slp_xrow *x = slp_items<slp_xrow>(p, A_XROWS);
  for (unsigned i = 1; relink && r && x && i <= p->dims[D_XROWS].used; ++i)
    if (x[i].row >= 1 && x[i].row <= slp_nrows(p)) r[x[i].row].xrow = (int)i;
  slp_ia(p, TSLP_MODELROWS) -= gone;
  slp_ia(p, TSLP_ORIGINALROWS) -= gone;
  slp_ia(p, TSLP_STATE) &= ~GUARD_STATE_SYNCED;
  guard_unmark_rows(p);
  return 0;
}
