/* finish_qrows.cpp: the row marks RowQualify that the classification
 * reads. A row with an SLP coefficient in an ordinary column is marked 2;
 * a coefficient in the "=" column that is a product of exactly two
 * columns marks 4, any other formula there 0x400. A row with mark 2 or
 * 0x400 keeps only those, so that 4 stays only on rows whose whole
 * nonlinear part is a sum of two-column products. */
#include "finish.h"
#include "coef.h"

/* column, column, multiply, end */
static bool two_column_product(TSLPprob p, int formula) {
  int start = slp_formula_start(p, formula);
  const std::vector<slp_token> &t = slp_formula_store_of(p).tokens;
  if (start <= 0 || (size_t)start + 3 >= t.size()) return false;
  const slp_token *k = &t[(size_t)start];
  return k[0].type == slpf::TSLP_TOKEN_COLUMN && k[1].type == slpf::TSLP_TOKEN_COLUMN &&
         k[2].type == slpf::TSLP_TOKEN_OPERATOR && k[2].v.w.index == slpf::TSLP_OPERATOR_TIMES &&
         k[3].type == slpf::TSLP_TOKEN_END;
}

int slp_mark_quadratic_rows(TSLPprob p) {
  int32_t *mark = slp_items<int32_t>(p, A_ROWQUAL);
  int m = slp_nrows(p);
  if (!mark || p->dims[D_ROWS].capacity <= (unsigned)m) return 0;
  for (int i = 1; i <= m; ++i) mark[i] = 0;
  const slp_coef *c = slp_items<slp_coef>(p, A_COEF);
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  for (int i = 1; c && i <= slp_ncoefs(p); ++i) {
    if (c[i].flags & SLP_COEF_DELETED) continue;
    int r = c[i].row;
    if (r < 1 || r > m) continue;
    if (c[i].col != eq) mark[r] |= 0x2;
    else mark[r] |= p->fm && two_column_product(p, c[i].formula) ? 0x4 : 0x400;
  }
  for (int i = 1; i <= m; ++i)
    if (mark[i] & 0x402) mark[i] &= 0x402;
  return 0;
}
