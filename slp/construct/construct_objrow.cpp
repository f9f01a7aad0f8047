/* construct_objrow.cpp: the search for an objective transfer row: a free
 * column with an objective coefficient whose only other entry is in one
 * linear equality row, so that the objective is in effect that row. The
 * search runs once per problem (TSLP_STATE bit 0x200000) and leaves its
 * result in four attributes and a column flag. */
#include "construct.h"
#include "coef.h"

#include <vector>

namespace {

struct candidate {
  int col = 0, row = 0;   /* 1-based; 0: none */
  double value = 0;
};

/* A free column (bounds exactly -1e20 and 1e20) with one entry in an 'E'
 * row, or two entries in an 'E' and an 'N' row, gives that 'E' row and its
 * entry; *qualifies stays false otherwise. */
int slp_objrow_qualify(TSLPprob p, TRNSprob o, int i, bool *qualifies, int *row, double *value) {
  *qualifies = false;
  double lb = 0, ub = 0;
  if (int rc = slp_trns_ok(p, TRNSgetlb(o, &lb, i, i))) return rc;
  if (int rc = slp_trns_ok(p, TRNSgetub(o, &ub, i, i))) return rc;
  if (lb != -1e20 || ub != 1e20) return 0;
  int nz = 0, start[2], idx[3];
  double val[3];
  /* the count first: a column with more entries than the room of three
   * does not qualify, and is no optimizer failure */
  if (int rc = slp_trns_ok(p, TRNSgetcols(o, nullptr, nullptr, nullptr, 0, &nz, i, i))) return rc;
  if (nz < 1 || nz > 2) return 0;
  if (int rc = slp_trns_ok(p, TRNSgetcols(o, start, idx, val, 3, &nz, i, i))) return rc;
  char type[2] = {0, 0};
  for (int k = 0; k < nz; ++k)
    if (int rc = slp_trns_ok(p, TRNSgetrowtype(o, &type[k], idx[k], idx[k]))) return rc;
  int e = -1;
  if (nz == 1 && type[0] == 'E') e = 0;
  if (nz == 2 && type[0] == 'E' && type[1] == 'N') e = 0;
  if (nz == 2 && type[0] == 'N' && type[1] == 'E') e = 1;
  if (e < 0) return 0;
  *qualifies = true;
  *row = idx[e];
  *value = val[e];
  return 0;
}

int slp_objrow_quad_count(TSLPprob p, TRNSprob o, int row, int *nz) {
  return slp_trns_ok(p, TRNSgetqrowqmatrixtriplets(o, row, nz, nullptr, nullptr, nullptr));
}

/* The scan over the columns: the one candidate, or none when there are
 * none or more than one. */
int slp_objrow_scan(TSLPprob p, TRNSprob o, int ncols, candidate *found) {
  for (int i = 0; i < ncols; ++i) {
    bool ok = false;
    int row = 0;
    double value = 0, obj = 0;
    if (int rc = slp_objrow_qualify(p, o, i, &ok, &row, &value)) return rc;
    if (!ok) continue;
    if (int rc = slp_trns_ok(p, TRNSgetobj(o, &obj, i, i))) return rc;
    if (obj == 0) continue;
    int nq = 0;
    if (int rc = slp_objrow_quad_count(p, o, row, &nq)) return rc;
    if (nq != 0) continue;
    if (found->col) {
      *found = candidate();
      return 0;
    }
    found->col = i + 1;
    found->row = row + 1;
    found->value = value;
  }
  return 0;
}

bool slp_objrow_in_formulas(TSLPprob p, int col1) {
  const std::vector<slpf::slp_token> &t = slp_formula_store_of(p).tokens;
  for (size_t k = 1; k < t.size(); ++k) {
    if (t[k].type == slpf::TSLP_TOKEN_COLUMN && t[k].v.w.index == col1) return true;
    if (t[k].type == slpf::TSLP_TOKEN_COLINDEX && t[k].v.w.index == col1 - 1) return true;
  }
  return false;
}

/* The candidate column in a quadratic term of the objective or of a row.
 * The optimizer lists a row's quadratic terms but not the objective's by
 * column: a quadratic objective counts as holding the column. */
int slp_objrow_in_quadratics(TSLPprob p, TRNSprob o, int col, int nrows, bool *used) {
  *used = false;
  int qobj = 0;
  if (int rc = slp_counted_TRNSgetintattrib(p, o, TRNS_QELEMS, &qobj)) return rc;
  if (qobj > 0) {
    *used = true;
    return 0;
  }
  for (int r = 0; r < nrows && !*used; ++r) {
    int nq = 0;
    if (int rc = slp_objrow_quad_count(p, o, r, &nq)) return rc;
    if (nq == 0) continue;
    std::vector<int> c1((size_t)nq), c2((size_t)nq);
    std::vector<double> q((size_t)nq);
    if (int rc = slp_trns_ok(p, TRNSgetqrowqmatrixtriplets(o, r, &nq, c1.data(), c2.data(),
                                                           q.data())))
      return rc;
    for (int k = 0; k < nq; ++k)
      if (c1[(size_t)k] == col || c2[(size_t)k] == col) *used = true;
  }
  return 0;
}

void slp_objrow_record(TSLPprob p, const candidate &c, double obj, int report) {
  if (report)
    ts_printf(p, "1Unique objective transfer row %s through variable %s", slp_rowname(p, c.row),
              slp_colname(p, c.col));
  slp_ia(p, TSLP_OBJTRANSFERCOL) = c.col;
  slp_col *cols = slp_construct_cols(p);
  if (cols && c.col <= slp_ncols(p)) cols[c.col].flags |= SLPC_OBJTRANSFER;
  slp_ia(p, TSLP_OBJTRANSFERROW) = c.row;
  slp_da(p, SLPK_OBJTRANSFEROBJCOEFF) = obj;
  slp_da(p, SLPK_OBJTRANSFERMATRIXCOEFF) = c.value;
}

int slp_objrow_search(TSLPprob p, TRNSprob o, int report) {
  int ncols = 0, nrows = 0;
  if (int rc = slp_counted_TRNSgetintattrib(p, o, TRNS_COLS, &ncols)) return rc;
  if (int rc = slp_counted_TRNSgetintattrib(p, o, TRNS_ROWS, &nrows)) return rc;
  slp_ia(p, TSLP_OBJTRANSFERCOL) = slp_ia(p, TSLP_OBJTRANSFERROW) = 0;
  slp_da(p, SLPK_OBJTRANSFEROBJCOEFF) = slp_da(p, SLPK_OBJTRANSFERMATRIXCOEFF) = 0;
  if (ncols < 1) return 0;
  candidate c;
  if (int rc = slp_objrow_scan(p, o, ncols, &c)) return rc;
  if (!c.col || c.value == 0) return 0;
  double obj = 0;
  if (int rc = slp_trns_ok(p, TRNSgetobj(o, &obj, c.col - 1, c.col - 1))) return rc;
  if (obj == 0 || slp_objrow_in_formulas(p, c.col)) return 0;
  bool quad = false;
  if (int rc = slp_objrow_in_quadratics(p, o, c.col - 1, nrows, &quad)) return rc;
  if (!quad) slp_objrow_record(p, c, obj, report);
  return 0;
}

}  // namespace

int slp_construct_find_objective_row(TSLPprob p, int report) {
  int &state = slp_ia(p, TSLP_STATE);
  if (state & SLP_STATE_OBJROW_SEARCHED) return 0;
  if (!p->trns) return SLP_ERR_CHECK;
  int rc = slp_objrow_search(p, (TRNSprob)p->trns, report);
  state |= SLP_STATE_OBJROW_SEARCHED;
  return rc;
}
