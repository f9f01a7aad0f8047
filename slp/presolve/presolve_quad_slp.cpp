/* presolve_quad_slp.cpp: quadratic rows of the optimizer problem that it
 * cannot keep (equalities, and inequalities whose matrix is not convex for
 * the row's sense) become SLP coefficient formulas in the "=" column, so
 * that the SLP solve linearizes them; convex inequalities stay. Also the
 * formula tokens of a triplet list and the counted optimizer calls of the
 * transformations.
 *
 * The coefficients of all converted rows are added in one call, and only
 * then are the rows' quadratic matrices deleted: a failure before that
 * leaves every row as it was. Should a deletion fail, the coefficients of
 * the rows whose matrices are still there are deleted again, so that no
 * row holds its quadratic part twice. */
#include "presolve_quad.h"

#include "../coef/coef.h"
#include "../mpsfile/mpsfile.h"

using namespace slpf;

int slp_quad_read(TSLPprob p, TRNSprob o, int row, slp_qtriplets *t) {
  int nz = 0;
  if (int rc = slp_counted_TRNSgetqrowqmatrixtriplets(p, o, row, &nz, nullptr, nullptr, nullptr))
    return rc;
  t->c1.assign((size_t)nz + 10, 0);
  t->c2.assign((size_t)nz + 10, 0);
  t->v.assign((size_t)nz + 10, 0.0);
  if (nz > 0)
    if (int rc = slp_counted_TRNSgetqrowqmatrixtriplets(p, o, row, &nz, t->c1.data(), t->c2.data(),
                                                        t->v.data()))
      return rc;
  t->c1.resize((size_t)nz);
  t->c2.resize((size_t)nz);
  t->v.resize((size_t)nz);
  return 0;
}

void slp_quad_tokens(const slp_qtriplets &t, std::vector<int> *types, std::vector<double> *values) {
  auto put = [&](int type, double value) {
    types->push_back(type);
    values->push_back(value);
  };
  for (size_t k = 0; k < t.size(); ++k) {
    if (k > 0) put(TSLP_TOKEN_OPERATOR, TSLP_OPERATOR_PLUS);
    put(TSLP_TOKEN_CONSTANT, t.c1[k] == t.c2[k] ? t.v[k] : 2 * t.v[k]);
    put(TSLP_TOKEN_OPERATOR, TSLP_OPERATOR_TIMES);
    put(TSLP_TOKEN_COLINDEX, t.c1[k]);
    put(TSLP_TOKEN_OPERATOR, TSLP_OPERATOR_TIMES);
    put(TSLP_TOKEN_COLINDEX, t.c2[k]);
  }
  put(TSLP_TOKEN_END, 0);
}

int slp_quad_live_coefs(TSLPprob p) {
  const slp_coef *c = slp_coefs(p);
  int n = 0;
  for (int k = 1; c && k <= slp_ncoefs(p); ++k)
    if (!(c[k].flags & SLP_COEF_DELETED)) ++n;
  return n;
}

namespace {

/* The rows taken up and their formula tokens. */
struct conversion {
  std::vector<int> rows, cols, starts;
  std::vector<double> factors;
  std::vector<int> types;
  std::vector<double> values;
};

/* Whether a quadratic row must become an SLP formula. */
int must_convert(TSLPprob p, TRNSprob o, int row, const slp_qtriplets &t, bool *convert) {
  *convert = false;
  char type = 0;
  if (int rc = slp_counted_TRNSgetrowtype(p, o, &type, row, row)) return rc;
  if (type == 'E') {
    *convert = true;
    return 0;
  }
  if (type != 'L' && type != 'G') return 0;
  int answer = 0;
  if (int rc = slp_counted_TRNScheckqconvexity(p, o, (int)t.size(), t.c1.data(), t.c2.data(),
                                               t.v.data(), type == 'L' ? 1 : -1, &answer))
    return rc;
  *convert = answer != 0;
  return 0;
}

int gather(TSLPprob p, TRNSprob o, int eq, conversion *cv) {
  int count = 0;
  if (int rc = slp_counted_TRNSgetqrows(p, o, &count, nullptr)) return rc;
  std::vector<int> list((size_t)count + 1);
  if (count > 0)
    if (int rc = slp_counted_TRNSgetqrows(p, o, &count, list.data())) return rc;
  slp_qtriplets t;
  for (int k = 0; k < count; ++k) {
    int row = list[(size_t)k];
    if (int rc = slp_quad_read(p, o, row, &t)) return rc;
    if (t.size() == 0) continue;
    bool convert = false;
    if (int rc = must_convert(p, o, row, t, &convert)) return rc;
    if (!convert) continue;
    cv->starts.push_back((int)cv->types.size());
    cv->factors.push_back(1.0);
    cv->rows.push_back(row);
    cv->cols.push_back(eq);
    slp_quad_tokens(t, &cv->types, &cv->values);
  }
  return 0;
}

/* Deletes the converted rows' matrices; on a failure the coefficients of
 * the rows not yet cleared are taken back. */
int drop_matrices(TSLPprob p, TRNSprob o, const conversion &cv) {
  for (size_t k = 0; k < cv.rows.size(); ++k) {
    int rc = slp_trns(p, TRNSdelqmatrix(o, cv.rows[k]));
    if (!rc) continue;
    int n = (int)(cv.rows.size() - k);
    slp_delcoefs(p, n, cv.rows.data() + k, cv.cols.data() + k);
    return rc;
  }
  return 0;
}

}  // namespace

int slp_transform_quadratic_to_slp(TSLPprob p) {
  TRNSprob o = (TRNSprob)p->trns;
  int elems = 0;
  slp_counted_TRNSgetintattrib(p, o, SLP_TRNS_QCELEMS, &elems);
  if (elems == 0) return 0;
  if (int rc = slp_ensure_equals_column(p)) return rc;
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN) - 1;
  conversion cv;
  if (int rc = gather(p, o, eq, &cv)) return rc;
  if (cv.rows.empty()) return 0;
  if (int rc = slp_addcoefs(p, (int)cv.rows.size(), cv.rows.data(), cv.cols.data(),
                            cv.factors.data(), cv.starts.data(), 0, cv.types.data(),
                            cv.values.data()))
    return rc;
  if (int rc = drop_matrices(p, o, cv)) return rc;
  ts_printf(p, "1Converted %i quadratic matrix to SLP", (int)cv.rows.size());
  return 0;
}

/* ---- counted optimizer calls ---- */

int slp_counted_TRNSchgcoef(TSLPprob p, TRNSprob o, int row, int col, double value) {
  return slp_trns(p, TRNSchgcoef(o, row, col, value));
}
int slp_counted_TRNSgetcoef(TSLPprob p, TRNSprob o, int row, int col, double *value) {
  return slp_trns(p, TRNSgetcoef(o, row, col, value));
}
int slp_counted_TRNSchgrhs_one(TSLPprob p, TRNSprob o, int row, double value) {
  return slp_trns(p, TRNSchgrhs(o, 1, &row, &value));
}
int slp_counted_TRNSchgbounds_one(TSLPprob p, TRNSprob o, int col, char type, double value) {
  return slp_trns(p, TRNSchgbounds(o, 1, &col, &type, &value));
}
int slp_counted_TRNSaddrows_one(TSLPprob p, TRNSprob o, int nz, char type, double rhs,
                                double range, const int *start, const int *cols,
                                const double *vals) {
  return slp_trns(p, TRNSaddrows(o, 1, nz, &type, &rhs, &range, start, cols, vals));
}
int slp_counted_TRNSaddcols_one(TSLPprob p, TRNSprob o, double obj, const int *start, int row,
                                double value, double lb, double ub) {
  return slp_trns(p, TRNSaddcols(o, 1, 1, &obj, start, &row, &value, &lb, &ub));
}
int slp_counted_TRNScheckqconvexity(TSLPprob p, TRNSprob o, int n, const int *col1,
                                    const int *col2, const double *value, int sense,
                                    int *result) {
  return slp_trns(p, TRNScheckqconvexity(o, n, col1, col2, value, sense, result));
}
