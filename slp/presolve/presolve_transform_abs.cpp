/* presolve_transform_abs.cpp: c * ABS(a) in a row of type L, with a
 * linear and c >= 0, becomes c * z with a free column z and the two rows
 * z - a >= 0 and z + a >= 0 (so z >= |a|, and z = |a| is always
 * possible). When the row has other linear terms (or a nonzero right-hand
 * side) they first move to a new equality row with a column t >= 0:
 * (linear part) + t = h, the row keeping -t; this is skipped when h minus
 * the linear part can be negative within the column bounds. */
#include "presolve_transform.h"

#include "../slp_revise.h"

namespace {

int add_column(TSLPprob p, double lb, double ub, int row0, double entry, int *col0) {
  TRNSprob o = (TRNSprob)p->trns;
  *col0 = slp_ncols(p);
  int start[2] = {0, 1};
  double obj = 0;
  if (int rc = slp_trns(p, TRNSaddcols(o, 1, 1, &obj, start, &row0, &entry, &lb, &ub))) return rc;
  return slp_revise_cols_added_cb(o, p, 1, "formula transformation");
}

int add_row(TSLPprob p, char type, double rhs, const std::vector<int> &cols,
            const std::vector<double> &vals) {
  TRNSprob o = (TRNSprob)p->trns;
  int start[2] = {0, (int)cols.size()};
  if (int rc = slp_trns(p, TRNSaddrows(o, 1, (int)cols.size(), &type, &rhs, nullptr, start,
                                       cols.data(), vals.data())))
    return rc;
  return slp_revise_rows_added_cb(o, p, 1, "formula transformation");
}

/* the least value of h minus the linear part over the column bounds */
int least_room(TSLPprob p, const slp_transform_row &r, double *room) {
  TRNSprob o = (TRNSprob)p->trns;
  *room = r.rhs;
  for (size_t k = 0; k < r.cols.size(); ++k) {
    double a = r.vals[k], b = 0;
    if (a == 0) continue;
    int c = r.cols[k];
    if (int rc = slp_trns(p, a < 0 ? TRNSgetlb(o, &b, c, c) : TRNSgetub(o, &b, c, c))) return rc;
    if (b <= -SLP_PRESOLVE_INF || b >= SLP_PRESOLVE_INF) {
      *room = -SLP_PRESOLVE_INF;
      return 0;
    }
    *room -= a * b;
  }
  return 0;
}

/* (linear part) + t = h in a new row, the row keeping -t */
int move_linear_part(TSLPprob p, const slp_transform_row &r) {
  TRNSprob o = (TRNSprob)p->trns;
  int t = 0;
  if (int rc = add_column(p, 0, SLP_PRESOLVE_INF, r.row0, 1.0, &t)) return rc;
  std::vector<int> cols = r.cols;
  std::vector<double> vals = r.vals;
  cols.push_back(t);
  vals.push_back(1.0);
  if (int rc = add_row(p, 'E', r.rhs, cols, vals)) return rc;
  double zero = 0;
  if (int rc = slp_trns(p, TRNSchgrhs(o, 1, &r.row0, &zero))) return rc;
  std::vector<int> rows(r.cols.size() + 1, r.row0);
  std::vector<double> nv(r.cols.size(), 0.0);
  nv.push_back(-1.0);
  return slp_trns(p, TRNSchgmcoef(o, (int)rows.size(), rows.data(), cols.data(), nv.data()));
}

}  // namespace

int slp_transform_abs(TSLPprob p, int row0, double c, const slp_polynomial_parts &a, bool *done) {
  *done = false;
  slp_transform_row r;
  if (int rc = slp_transform_read_row(p, row0, &r)) return rc;
  if (r.cols.size() > 1 || (r.cols.size() == 1 && r.rhs != 0)) {
    double room = 0;
    if (int rc = least_room(p, r, &room)) return rc;
    if (room < -slp_dc(p, SLP_C_ZERO)) return 0;
    if (int rc = move_linear_part(p, r)) return rc;
  }
  int z = 0;
  if (int rc = add_column(p, -SLP_PRESOLVE_INF, SLP_PRESOLVE_INF, row0, c, &z)) return rc;
  std::vector<int> cols{z};
  std::vector<double> minus{1.0}, plus{1.0};
  for (size_t k = 0; k < a.cols.size(); ++k) {
    cols.push_back(a.cols[k] - 1);
    minus.push_back(-a.lin[k]);
    plus.push_back(a.lin[k]);
  }
  if (int rc = add_row(p, 'G', a.constant, cols, minus)) return rc;
  if (int rc = add_row(p, 'G', -a.constant, cols, plus)) return rc;
  *done = true;
  return 0;
}
