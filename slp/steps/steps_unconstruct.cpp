/* steps_unconstruct.cpp: slp_unconstruct takes the augmentation out of the
 * optimizer problem again: the rows and columns construction added go,
 * bounds the solve changed come back, and the SLP data that belong to the
 * augmentation are reset, so that the problem can be changed and
 * constructed anew. */
#include "steps.h"
#include "slp_revise.h"

#include <new>
#include <vector>

namespace {

/* Step 3: the complementarity pairs' coefficients (the last ones that
 * construction added) and their links. */
void drop_pairs(TSLPprob p) {
  unsigned k = p->dims[D_CMPL].used;
  slp_cmpl *q = slp_items<slp_cmpl>(p, A_CMPL);
  if (!k || !q) return;
  unsigned n = p->dims[D_COEF].used;
  p->dims[D_COEF].used = n > k ? n - k : 0;
  for (unsigned i = 0; i < k; ++i) q[i].c = 0;
}

/* Step 4: the placeholders zeroed in the optimizer problem. */
int zero_placeholders(TSLPprob p, TRNSprob o) {
  int N = lin_nph(p);
  if (N <= 0) return 0;
  int32_t *pr = lin_phrow(p), *pc = lin_phcol(p);
  double *pv = lin_phval(p);
  for (int i = 1; i <= N; ++i) pv[i] = 0, --pr[i], --pc[i];
  int rc = slp_coef_chgmcoef_tol(p, o, N, pr + 1, pc + 1, pv + 1);
  for (int i = 1; i <= N; ++i) ++pr[i], ++pc[i];
  return rc;
}

/* Step 7: the penalty columns leave the objective. */
int penalty_columns(TSLPprob p, TRNSprob o) {
  for (int code : {ST_PECOL, ST_PDCOL}) {
    int c = slp_ia(p, code);
    if (c > 0 && c <= slp_ncols(p)) {
      int j = c - 1;
      double z = 0;
      if (int rc = slp_trns(p, TRNSchgobj(o, 1, &j, &z))) return rc;
    }
  }
  slp_ia(p, ST_PECOL) = slp_ia(p, ST_PDCOL) = 0;
  return 0;
}

/* What must stay: no variable's determining row, no coefficient's row or
 * column, and no SLP variable among what is removed. A determining row
 * that construction gave a complementarity pair is released. */
int check_removal(TSLPprob p, const std::vector<char> &rgone, const std::vector<char> &cgone) {
  slp_var *v = st_vars(p);
  for (int i = 1; i <= st_nvars(p); ++i) {
    int d = v[i].drow;
    if (d >= 1 && d <= slp_nrows(p) && rgone[(size_t)d]) v[i].drow = 0;
    if (v[i].col >= 1 && v[i].col <= slp_ncols(p) && cgone[(size_t)v[i].col]) {
      ts_printf(p, "4Error removing columns in unconstruct");
      return SLP_ERR_CHECK;
    }
  }
  slp_coef *k = slp_coefs(p);
  for (int i = 1; i <= slp_ncoefs(p); ++i) {
    if (k[i].flags & SLP_COEF_DELETED) continue;
    if (k[i].row >= 1 && k[i].row <= slp_nrows(p) && rgone[(size_t)k[i].row]) {
      ts_printf(p, "4Error removing rows in unconstruct");
      return SLP_ERR_CHECK;
    }
    if (k[i].col >= 1 && k[i].col <= slp_ncols(p) && cgone[(size_t)k[i].col]) {
      ts_printf(p, "4Error removing columns in unconstruct");
      return SLP_ERR_CHECK;
    }
  }
  return 0;
}

/* Steps 10 to 12: the SLP data follow the deletion, then the optimizer. */
int remove(TSLPprob p, TRNSprob o, const std::vector<int> &rows, const std::vector<int> &cols) {
  slp_ia(p, ST_MODELCOLS) += (int)cols.size();
  slp_ia(p, ST_ORIGINALCOLS) += (int)cols.size();
  slp_ia(p, ST_MODELROWS) += (int)rows.size();
  slp_ia(p, ST_ORIGINALROWS) += (int)rows.size();
  char msg[256] = "";
  if (!rows.empty())
    if (int rc = slp_revise_rows_deleted_cb(o, p, (int)rows.size(), rows.data(), msg)) {
      ts_printf(p, "4Error removing rows in unconstruct");
      return rc;
    }
  /* the records follow the rows first: they are in step again */
  slp_ia(p, ST_STATE) |= (int)ST_S_SYNC;
  if (!cols.empty())
    if (int rc = slp_revise_cols_deleted_cb(o, p, (int)cols.size(), cols.data(), msg)) {
      ts_printf(p, "4Error removing columns in unconstruct");
      return rc;
    }
  if (!rows.empty())
    if (int rc = slp_trns(p, TRNSdelrows(o, (int)rows.size(), rows.data()))) return rc;
  if (!cols.empty())
    if (int rc = slp_trns(p, TRNSdelcols(o, (int)cols.size(), cols.data()))) return rc;
  slp_sync_dimensions(p);
  return 0;
}

/* Step 13: the records lose what belongs to the augmentation. */
void reset_records(TSLPprob p) {
  const unsigned vmask = 0x2 | 0x8 | 0x20000 | 0x200000 | 0x400000 | 0x2000000 | 0x4000000 |
                         0x8000000 | LIN_V_SBLOADED;
  slp_var *v = st_vars(p);
  for (int i = 1; i <= st_nvars(p); ++i) {
    v[i].flags &= ~(int)vmask;
    v[i].csb = 0;
    slp_var_sbrow(v[i]) = slp_var_bdslot(v[i]) = slp_var_rhslot(v[i]) = 0;
    v[i].deltacol = v[i].pdeltacol = v[i].updaterow = 0;
    v[i].converged = v[i].history = 0;
    v[i].iw5 = 0;
  }
  slp_col *c = st_cols(p);
  for (int j = 1; j <= slp_ncols(p); ++j) {
    c[j].flags &= ~(int)(0x1 | 0x3f00 | 0x400000);
    slp_set_col_owner(c[j], 0);
  }
  slp_row *r = st_rows(p);
  for (int i = 1; i <= slp_nrows(p); ++i) {
    slp_row_flags(r[i]) &= ~(int)ST_R_HASVAR;
    slp_set_row_first_placeholder(r[i], 0);
  }
  slp_xrow *x = st_xrows(p);
  for (unsigned i = 1; x && i <= p->dims[D_XROWS].used; ++i) x[i].pencol = x[i].iter = 0;
  slp_coef *k = slp_coefs(p);
  for (int i = 1; i <= slp_ncoefs(p); ++i) k[i].phrun = 0;
  p->dims[19].used = p->dims[20].used = 0;
  p->dims[D_PHCACHE].used = 0;
  p->dims[D_PLACEHOLDER].used = 0;
  for (int code : {ST_IMPLICIT, ST_DELTAS, ST_PDELTAS, ST_PERRORS, ST_PLUSERR, ST_MINUSERR, ST_NLCONS})
    slp_ia(p, code) = 0;
}

int unconstruct_body(TSLPprob p, TRNSprob o) {
  if (!((unsigned)slp_ia(p, ST_STATE) & ST_S_AUGMENTED)) {
    ts_printf(p, "4Problem is not augmented");
    return 1;
  }
  drop_pairs(p);
  if (int rc = zero_placeholders(p, o)) return rc;
  int m = 0, n = 0;
  if (int rc = slp_trns(p, TRNSgetintattrib(o, 1001, &m))) return rc;
  if (int rc = slp_trns(p, TRNSgetintattrib(o, 1018, &n))) return rc;
  std::vector<int> rows, cols;
  std::vector<char> rgone((size_t)m + 2, 0), cgone((size_t)n + 2, 0);
  slp_row *rw = st_rows(p);
  for (int i = 1; i <= m && i <= slp_nrows(p); ++i) {
    int f = slp_row_flags(rw[i]);
    if ((f & 0xff) && !(f & (int)ST_R_KEPT)) rows.push_back(i - 1), rgone[(size_t)i] = 1;
  }
  if (int rc = penalty_columns(p, o)) return rc;
  if (int rc = slp_steps_restore_fixed(p)) return rc;
  slp_col *c = st_cols(p);
  for (int j = 1; j <= n && j <= slp_ncols(p); ++j)
    if ((c[j].flags & 0xffff) && !(c[j].flags & (int)ST_C_KEPT))
      cols.push_back(j - 1), cgone[(size_t)j] = 1;
  if (int rc = check_removal(p, rgone, cgone)) return rc;
  if (int rc = remove(p, o, rows, cols)) return rc;
  reset_records(p);
  slp_clear_arrays(p, &p->dims[D_ITERLOG]);
  slp_clear_arrays(p, &p->dims[D_XF]);
  slp_formulas_clear(p, false, false, true);
  /* user-function calls lose their instance numbers: the instances are
   * found again by the next analysis */
  for (auto &k : slp_formula_store_of(p).tokens)
    if (k.type == 11) k.v.w.aux = 0;
  slp_ia(p, ST_STATE) &= ~(int)(0x1 | 0x200000 | 0x1000000 | 0x2000000 | 0x4000000 | 0x8000000 |
                                0x10000000);
  slp_trns(p, TRNSsetintcontrol(o, 8054, 0));
  ts_printf(p, "1Augmentation removed");
  return 0;
}

}  // namespace

int slp_unconstruct(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!p->trns) return SLP_ERR_CHECK;
  slp_begin_change(p);
  int rc;
  try {
    rc = unconstruct_body(p, (TRNSprob)p->trns);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    rc = -1;
  }
  slp_end_change(p);
  return rc;
}

extern "C" TSLP_API int TSLPunconstruct(TSLPprob p) { SLP_WRAP(slp_unconstruct(p)); }
