/* slp_coef_rowindex.cpp: a compressed row-wise index over the coefficient
 * list: for every row, the numbers of its coefficients in one run, in
 * ascending number. A snapshot, rebuilt (not updated) after the list
 * changes; coefficients of free rows are left out unless asked for. */
#include "coef.h"

#include <cstdlib>

void slp_coef_free_row_index(TSLPprob, slp_coef_row_index *x) {
  free(x->numbers);
  free(x->starts);
  x->numbers = x->starts = nullptr;
}

static bool slp_indexed(const slp_coef &c, const char *types, int rows) {
  if (!c.row || !c.col || c.row > rows) return false;
  return !types || types[c.row - 1] != 'N';
}

int slp_coef_build_row_index(TSLPprob p, slp_coef_row_index *x, int include_free) {
  if (x->numbers) slp_coef_free_row_index(p, x);
  int count = slp_ncoefs(p), rows = slp_nrows(p);
  x->numbers = (int32_t *)slp_calloc((size_t)count + 1, sizeof(int32_t));
  if (x->numbers) x->starts = (int32_t *)slp_calloc((size_t)rows + 1, sizeof(int32_t));
  if (!x->numbers || !x->starts) {
    slp_report(p, 12005);
    return -1;
  }
  x->count = count;
  char *types = nullptr;
  int32_t *rt = slp_items<int32_t>(p, A_RTEMP);
  if (!include_free && rows > 0 && rt) {
    types = (char *)rt;
    if (p->trns) slp_trns_ok(p, TRNSgetrowtype((TRNSprob)p->trns, types, 0, rows - 1));
  }
  const slp_coef *c = slp_coefs(p);
  for (int j = 1; c && j <= count; ++j)
    if (slp_indexed(c[j], types, rows)) x->starts[c[j].row]++;
  for (int r = 1, s = 1; r <= rows; ++r) {
    int n = x->starts[r];
    x->starts[r] = s;
    s += n;
  }
  for (int j = 1; c && j <= count; ++j)
    if (slp_indexed(c[j], types, rows)) x->numbers[x->starts[c[j].row]++] = j;
  for (int r = 1; r <= rows; ++r) x->starts[r] = 0;
  for (int q = 1; q <= count && x->numbers[q]; ++q) {
    int r = c[x->numbers[q]].row;
    if (!x->starts[r]) x->starts[r] = q;
  }
  if (types) for (int r = 0; r < rows; ++r) types[r] = 0;
  return 0;
}
