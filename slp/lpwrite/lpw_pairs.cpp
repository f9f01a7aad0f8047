/* lpw_pairs.cpp: the coefficient pair index. A table of about twice the
 * number of coefficient records (the next odd prime) with linear probing
 * answers whether a (row, column) pair carries a coefficient record, one
 * lookup per linear element. */
#include "lpwrite.h"

static unsigned lpw_slot(const slp_coef_pair_index *x, int row, int col) {
  unsigned long long k = (unsigned long long)x->rows * (unsigned)col + (unsigned)row;
  return (unsigned)(k % x->P) + 1;
}

/* The next slot after s; a third wrap past slot P is the hash error. */
static bool lpw_next(const slp_coef_pair_index *x, unsigned *s, int *wraps) {
  if (++*s > x->P) {
    *s = 1;
    if (++*wraps >= 3) return false;
  }
  return true;
}

int slp_coef_pairs_build(TSLPprob p, int rows, int cols, slp_coef_pair_index *x) {
  int K = slp_ncoefs(p);
  const slp_coef *c = slp_coefs(p);
  x->rows = rows;
  x->P = slp_next_odd_prime(2u * (unsigned)K);
  if (x->P < 3) x->P = 3;
  x->first_of_column.assign((size_t)cols + 1, 0);
  x->row_has_coefs.assign((size_t)rows + 1, 0);
  x->table.assign((size_t)x->P + 2, 0);
  for (int k = K; k >= 1; --k) {
    if (c[k].flags & SLP_COEF_DELETED) continue;
    int r = c[k].row, j = c[k].col;
    if (j >= 1 && j <= cols) x->first_of_column[j] = k;
    if (r >= 1 && r <= rows) x->row_has_coefs[r] = 1;
  }
  for (int k = 1; k <= K; ++k) {
    int r = c[k].row, j = c[k].col;
    if (!r || !j || (c[k].flags & SLP_COEF_DELETED)) continue;
    unsigned s = lpw_slot(x, r, j);
    int wraps = 0;
    while (x->table[s]) {
      if (!lpw_next(x, &s, &wraps)) {
        slp_report(p, 12002);
        return 32;
      }
    }
    x->table[s] = k;
  }
  x->row_start.assign((size_t)rows + 2, 0);
  for (int k = 1; k <= K; ++k)
    if (c[k].col && c[k].row >= 1 && c[k].row <= rows && !(c[k].flags & SLP_COEF_DELETED))
      ++x->row_start[(size_t)c[k].row + 1];
  for (int r = 1; r <= rows + 1; ++r) x->row_start[(size_t)r] += x->row_start[(size_t)r - 1];
  x->row_records.assign((size_t)x->row_start[(size_t)rows + 1] + 1, 0);
  std::vector<int> at(x->row_start.begin(), x->row_start.end());
  for (int k = 1; k <= K; ++k)
    if (c[k].col && c[k].row >= 1 && c[k].row <= rows && !(c[k].flags & SLP_COEF_DELETED))
      x->row_records[(size_t)at[(size_t)c[k].row]++] = k;
  return 0;
}

int slp_coef_pairs_find(TSLPprob p, const slp_coef_pair_index *x, int row, int col) {
  const slp_coef *c = slp_coefs(p);
  unsigned s = lpw_slot(x, row, col);
  int wraps = 0;
  for (int k; (k = x->table[s]) != 0;) {
    if (c[k].row == row && c[k].col == col) return 1;
    if (!lpw_next(x, &s, &wraps)) {
      slp_report(p, 12002);
      return -32;
    }
  }
  return 0;
}
