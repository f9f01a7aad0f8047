/* slp_placeholders.cpp: lookups in the placeholder store of the
 * linearization: the placeholders of one row sit in consecutive positions
 * sorted by column, from the row's first position up to the next row's.
 * A row's run ends before the first position of the next row that has
 * placeholders (at N when none has): a following row without placeholders
 * (first position 0) never makes an unsigned bound wrap and the search
 * leave the arrays. */
#include "coef.h"

static const int32_t *slp_ph_col(TSLPprob p) { return slp_items<int32_t>(p, A_PHCOL); }
static const int32_t *slp_ph_row(TSLPprob p) { return slp_items<int32_t>(p, A_PHROW); }
static unsigned slp_ph_count(TSLPprob p) { return p->dims[D_PLACEHOLDER].used; }

static int slp_ph_first(TSLPprob p, int r) {
  slp_row *rw = slp_items<slp_row>(p, A_ROWS);
  if (!rw || r < 1 || r > slp_nrows(p)) return 0;
  return slp_row_first_placeholder(rw[r]);
}

/* Halving search of column c in positions lo..hi; 0 when absent. */
static unsigned slp_ph_search(const int32_t *col, unsigned lo, unsigned hi, int c) {
  if (!lo || hi < lo) return 0;
  for (;;) {
    unsigned mid = lo + (hi - lo) / 2;
    if (col[mid] == c) return mid;
    if (hi <= lo) return 0;
    if (col[mid] < c) {
      lo = mid + 1;
      if (lo > hi) return 0;
    } else {
      if (mid == lo) return 0;
      hi = mid - 1;
    }
  }
}

static unsigned slp_ph_run_end(TSLPprob p, int r, unsigned lo) {
  unsigned n = slp_ph_count(p);
  if (r >= slp_nrows(p)) return n;
  int next = 0;
  for (int q = r + 1; q <= slp_nrows(p) && next <= 0; ++q) next = slp_ph_first(p, q);
  if (next <= 0) return n;         /* no later row has a run: this one ends at N */
  if ((unsigned)next <= lo) return lo;
  unsigned hi = (unsigned)next - 1;
  return hi > n ? n : hi;
}

int slp_coef_find_position(TSLPprob p, int r, int c) {
  const int32_t *col = slp_ph_col(p);
  int first = slp_ph_first(p, r);
  if (!col || first <= 0 || (unsigned)first > slp_ph_count(p)) return 0;
  unsigned lo = (unsigned)first, hi = slp_ph_run_end(p, r, lo);
  unsigned at = slp_ph_search(col, lo, hi, c);
  /* a hit counts only in the row's own run: an empty row whose first
   * position is the next row's must not answer with that row's entry */
  const int32_t *row = slp_ph_row(p);
  if (at && row && row[at] != r) at = 0;
  return at ? (int)at + 1 : 0;
}

int slp_coef_add_to_placeholder(TSLPprob p, int r, int c, double value, unsigned char mark) {
  slp_profile_start(p, 256, 4);
  int at = slp_coef_find_position(p, r, c);
  if (!at) {
    slp_report(p, 12031);
    slp_profile_stop(p, 256, 4);
    return SLP_ERR_CHECK;
  }
  slp_items<double>(p, A_PHVALUE)[at - 1] += value;
  unsigned char *e = slp_items<unsigned char>(p, A_ETYP);
  if (e && (unsigned)(at - 1) < p->dims[D_ETYP].capacity) e[at - 1] |= mark;
  slp_profile_stop(p, 256, 4);
  return 0;
}

int slp_coef_has_placeholder(TSLPprob p, int r, int c) {
  const int32_t *col = slp_ph_col(p), *row = slp_ph_row(p);
  if (!col || !row) return 0;
  int at = slp_coef_find_position(p, r, c);
  return at && row[at - 1] == r && col[at - 1] == c ? 1 : 0;
}
