/* presolve_quad_cone.cpp: the test for a second-order cone problem in
 * standard form. Every quadratic row must read sum x_i^2 - z^2 <= 0 (or
 * the same turned around as ">="): right-hand side exactly 0, no linear
 * coefficients, only diagonal terms of magnitude exactly 1, at most one
 * head term (negative for the row's sense) whose column cannot change
 * sign, and no column in more than one term of all the rows. */
#include "presolve_quad.h"

#include "../mpsfile/mpsfile.h"

namespace {

/* The verdict on one row: 1 passes, 0 fails, -1 passed over. */
int cone_row(TSLPprob p, TRNSprob o, int row, const slp_qtriplets &t, std::vector<int> &uses,
             int *verdict) {
  *verdict = 0;
  double rhs = 0;
  char type = 0;
  int nz = 0;
  if (int rc = slp_counted_TRNSgetrhs(p, o, &rhs, row, row)) return rc;
  if (int rc = slp_counted_TRNSgetrows(p, o, nullptr, nullptr, nullptr, 0, &nz, row, row))
    return rc;
  if (int rc = slp_counted_TRNSgetrowtype(p, o, &type, row, row)) return rc;
  if (rhs != 0 || nz != 0 || type == 'E' || type == 'R') return 0;
  if (type != 'L' && type != 'G') {
    *verdict = -1;
    return 0;
  }
  double sign = type == 'L' ? 1 : -1;
  int heads = 0;
  for (size_t k = 0; k < t.size(); ++k) {
    int c = t.c1[k];
    if (c != t.c2[k] || (t.v[k] != 1.0 && t.v[k] != -1.0) || c < 0) return 0;
    if ((size_t)c >= uses.size()) uses.resize((size_t)c + 1, 0);
    if (++uses[(size_t)c] > 1) return 0;
    if (t.v[k] * sign > 0) continue;
    if (++heads > 1) return 0;
    double lb = 0, ub = 0;
    if (int rc = slp_counted_TRNSgetlb(p, o, &lb, c, c)) return rc;
    if (int rc = slp_counted_TRNSgetub(p, o, &ub, c, c)) return rc;
    if (lb < 0 && ub > 0) return 0;
  }
  *verdict = 1;
  return 0;
}

}  // namespace

int slp_quad_standard_cones(TSLPprob p, TRNSprob o, int *standard) {
  *standard = 0;
  int count = 0;
  if (int rc = slp_counted_TRNSgetqrows(p, o, &count, nullptr)) return rc;
  std::vector<int> list((size_t)count + 1), uses((size_t)slp_ncols(p) + 1, 0);
  if (count > 0)
    if (int rc = slp_counted_TRNSgetqrows(p, o, &count, list.data())) return rc;
  slp_qtriplets t;
  for (int k = 0; k < count; ++k) {
    if (int rc = slp_quad_read(p, o, list[(size_t)k], &t)) return rc;
    if (t.size() == 0) continue;
    int verdict = 0;
    if (int rc = cone_row(p, o, list[(size_t)k], t, uses, &verdict)) return rc;
    if (verdict == 0) return 0;
  }
  *standard = 1;
  return 0;
}
