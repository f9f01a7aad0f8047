/* presolve_transfer.cpp: the value of the transfer column of an objective
 * transfer row that the reformulation moved into the quadratic objective.
 * The row is free afterwards and its formula belongs to no coefficient,
 * so nothing in the solve gives the column a value; at a solution it takes
 * the value for which the row  lin . x + m t + f(x) = b  holds. */
#include "presolve.h"
#include "coef.h"

#include <vector>

namespace {

/* The row's linear part at the current column values, column skip left out. */
int linear_part(TSLPprob p, int row, int skip, double *value) {
  TRNSprob o = (TRNSprob)p->trns;
  int nz = 0, r = row - 1;
  if (int rc = slp_trns(p, TRNSgetrows(o, nullptr, nullptr, nullptr, 0, &nz, r, r))) return rc;
  std::vector<int> start(2), idx((size_t)nz + 1);
  std::vector<double> val((size_t)nz + 1);
  if (int rc = slp_trns(p, TRNSgetrows(o, start.data(), idx.data(), val.data(), nz + 1, &nz, r, r)))
    return rc;
  const slp_col *c = slp_items<slp_col>(p, A_COLS);
  double v = 0;
  for (int k = 0; k < nz; ++k)
    if (idx[(size_t)k] + 1 != skip) v += val[(size_t)k] * c[idx[(size_t)k] + 1].value;
  *value = v;
  return 0;
}

}  // namespace

int slp_presolve_transfer_value(TSLPprob p) {
  int row = p->moved_transfer_row, col = p->moved_transfer_col, f = p->moved_transfer_formula;
  double m = p->moved_transfer_coef;
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  if (!c || !p->trns || m == 0) return 0;
  if (row < 1 || row > slp_nrows(p) || col < 1 || col > slp_ncols(p)) return 0;
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  if (f < 1 || f > s.count()) return 0;
  try {
    double lin = 0, fx = 0;
    if (int rc = linear_part(p, row, col, &lin)) return rc;
    if (int rc = slp_evaluate_formula(p, s.formulas[(size_t)f].start, &fx)) return rc;
    double t = (p->moved_transfer_rhs - lin - fx) / m;
    c[col].value = t;
    if (double *cs = slp_items<double>(p, A_CSOL)) cs[col] = t;
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
  return 0;
}
