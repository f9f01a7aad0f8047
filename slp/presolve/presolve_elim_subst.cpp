/* presolve_elim_subst.cpp: what the chosen eliminations do to the problem.
 * Each chosen row p*c + R(x) = 0 becomes the definition -c + R/(-p) = 0 of
 * type N, whose formula term is c's substitution formula; every other row
 * loses its linear entries in eliminated columns to a formula term that
 * sums them; every column token of an eliminated column in the formula
 * store becomes a reference to that column's substitution formula. At
 * presolve level 4 and above the eliminated rows and columns are then
 * deleted, with maps from the old numbers to the new ones. */
#include "presolve_elim.h"

#include "../slp_revise.h"

#include <cstdlib>

namespace {

using slpf::slp_tok_const;
using slpf::slp_tok_index;

int change_entries(TSLPprob p, const std::vector<int> &rows, const std::vector<int> &cols,
                   const std::vector<double> &vals) {
  if (rows.empty()) return 0;
  return slp_trns(p, TRNSchgmcoef((TRNSprob)p->trns, (int)rows.size(), rows.data(), cols.data(),
                                  vals.data()));
}

int row_entries(TSLPprob p, int r, std::vector<int> &cols, std::vector<double> &vals) {
  TRNSprob o = (TRNSprob)p->trns;
  int nz = 0, start[2] = {0, 0};
  if (int rc = slp_trns(p, TRNSgetrows(o, nullptr, nullptr, nullptr, 0, &nz, r - 1, r - 1)))
    return rc;
  cols.assign((size_t)nz + 1, 0);
  vals.assign((size_t)nz + 1, 0);
  if (nz > 0)
    if (int rc = slp_trns(p, TRNSgetrows(o, start, cols.data(), vals.data(), nz, &nz, r - 1,
                                         r - 1)))
      return rc;
  cols.resize((size_t)nz);
  vals.resize((size_t)nz);
  return 0;
}

/* new coefficients in the "=" column, one formula (store tokens) per row */
int add_formula_terms(TSLPprob p, const std::vector<int> &rows1,
                      const std::vector<std::vector<ftok>> &formulas) {
  if (rows1.empty()) return 0;
  std::vector<int> rows, cols, starts, types;
  std::vector<double> values;
  int eq0 = slp_ia(p, TSLP_EQUALSCOLUMN) - 1;
  for (size_t i = 0; i < rows1.size(); ++i) {
    std::vector<int> t;
    std::vector<double> v;
    slp_elim_user_tokens(formulas[i], t, v);
    rows.push_back(rows1[i] - 1);
    cols.push_back(eq0);
    starts.push_back((int)types.size());
    types.insert(types.end(), t.begin(), t.end());
    values.insert(values.end(), v.begin(), v.end());
  }
  return slp_addcoefs(p, (int)rows.size(), rows.data(), cols.data(), nullptr, starts.data(), 1,
                      types.data(), values.data());
}

void free_maps(TSLPprob p) {
  free(p->elim_colmap);
  free(p->elim_rowmap);
  p->elim_colmap = p->elim_rowmap = nullptr;
}

void push_op(std::vector<ftok> &t, int op) {
  t.push_back(slp_tok_index(slpf::TSLP_TOKEN_OPERATOR, op));
}

}  // namespace

void slp_elim_user_tokens(const std::vector<ftok> &t, std::vector<int> &types,
                          std::vector<double> &values) {
  types.clear();
  values.clear();
  for (const ftok &k : t) {
    if (k.type == slpf::TSLP_TOKEN_END) break;
    types.push_back(k.type);
    values.push_back(k.type == slpf::TSLP_TOKEN_CONSTANT ? k.v.d : (double)k.v.w.index);
  }
  types.push_back(slpf::TSLP_TOKEN_END);
  values.push_back(0);
}

/* Each chosen row becomes the definition of its column. */
int slp_elim_define(TSLPprob p, slp_elim_work *w) {
  TRNSprob o = (TRNSprob)p->trns;
  std::vector<int> rows, cols;
  std::vector<double> vals;
  for (const slp_elim_choice &e : w->chosen) {
    rows.push_back(e.row1 - 1);
    cols.push_back(e.col1 - 1);
    vals.push_back(0.0);
  }
  if (int rc = change_entries(p, rows, cols, vals)) return rc;
  rows.clear(), cols.clear(), vals.clear();
  std::vector<int> defrows;
  std::vector<std::vector<ftok>> formulas;
  slp_coef *c = slp_coefs(p);
  for (const slp_elim_choice &e : w->chosen) {
    std::vector<ftok> f;
    if (int rc = slp_row_formula_tokens(p, e.row1, f)) return rc;
    w->formula_size += (int)f.size();
    if (e.pivot != -1.0) {
      f.push_back(slp_tok_const(-e.pivot));
      push_op(f, slpf::TSLP_OPERATOR_DIVIDE);
    }
    f.push_back(slp_tok_index(slpf::TSLP_TOKEN_END, 0));
    defrows.push_back(e.row1);
    formulas.push_back(f);
    std::vector<int> lc;
    std::vector<double> lv;
    if (int rc = row_entries(p, e.row1, lc, lv)) return rc;
    for (size_t k = 0; k < lc.size(); ++k) {
      rows.push_back(e.row1 - 1);
      cols.push_back(lc[k]);
      vals.push_back(0.0);
    }
    rows.push_back(e.row1 - 1);
    cols.push_back(e.col1 - 1);
    vals.push_back(-1.0);
    int r0 = e.row1 - 1;
    double zero = 0;
    if (int rc = slp_trns(p, TRNSchgrhs(o, 1, &r0, &zero))) return rc;
    c = slp_coefs(p);
    for (int k = 1; c && k <= slp_ncoefs(p); ++k)
      if (c[k].row == e.row1) c[k].flags |= SLP_COEF_DELETED;
  }
  if (int rc = change_entries(p, rows, cols, vals)) return rc;
  slp_revise_compact_coefs(p);
  if (int rc = add_formula_terms(p, defrows, formulas)) return rc;
  std::vector<char> types(w->chosen.size(), 'N');
  std::vector<int> r0;
  for (const slp_elim_choice &e : w->chosen) r0.push_back(e.row1 - 1);
  if (int rc = slp_trns(p, TRNSchgrowtype(o, (int)r0.size(), r0.data(), types.data()))) return rc;
  /* the records of the eliminations */
  unsigned need = p->dims[D_EMBED].used + (unsigned)w->chosen.size() + 10;
  if (p->dims[D_EMBED].capacity < need && slp_grow_to(p, D_EMBED, need)) {
    slp_report(p, 12005);
    return -1;
  }
  std::vector<slpf::slp_formula> &fs = slp_formula_store_of(p).formulas;
  slp_row *rrec = slp_items<slp_row>(p, A_ROWS);
  slp_col *crec = slp_items<slp_col>(p, A_COLS);
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  for (slp_elim_choice &e : w->chosen) {
    int k = slp_coef_find(p, e.row1, eq);
    int f = k > 0 ? slp_coefs(p)[k].formula : 0;
    if (f < 1 || f >= (int)fs.size()) return SLP_ERR_CHECK;
    e.formula = f;
    w->subst[(size_t)e.col1] = f;
    slp_embedform *item = slp_items<slp_embedform>(p, A_EMBED);
    item[++p->dims[D_EMBED].used] = slp_embedform{e.col1, f};
    fs[(size_t)f].flags |= SLP_ELIM_FORMULA;
    rrec[e.row1].status |= SLP_ELIM_ROW;
    crec[e.col1].flags |= SLP_ELIM_COL;
    w->elim_row[(size_t)e.row1] = 1;
  }
  return slp_ensure_equals_column(p);
}

/* Linear entries in eliminated columns move into formula terms, then every
 * column token of an eliminated column refers to its formula. */
int slp_elim_substitute(TSLPprob p, slp_elim_work *w) {
  std::vector<int> rows, cols, defrows;
  std::vector<double> vals;
  std::vector<std::vector<ftok>> formulas;
  for (int r = 1; r <= slp_nrows(p); ++r) {
    if (w->elim_row[(size_t)r]) continue;
    std::vector<int> lc;
    std::vector<double> lv;
    if (int rc = row_entries(p, r, lc, lv)) return rc;
    std::vector<ftok> f;
    int terms = 0;
    for (size_t k = 0; k < lc.size(); ++k) {
      int j = lc[k] + 1;
      if (!w->subst[(size_t)j] || lv[k] == 0) continue;
      if (lv[k] != 1.0) f.push_back(slp_tok_const(lv[k]));
      f.push_back(slp_tok_index(slpf::TSLP_TOKEN_COLUMN, j));
      if (lv[k] != 1.0) push_op(f, slpf::TSLP_OPERATOR_TIMES);
      rows.push_back(r - 1);
      cols.push_back(lc[k]);
      vals.push_back(0.0);
      ++terms;
    }
    if (!terms) continue;
    for (int k = 1; k < terms; ++k) push_op(f, slpf::TSLP_OPERATOR_PLUS);
    f.push_back(slp_tok_index(slpf::TSLP_TOKEN_END, 0));
    defrows.push_back(r);
    formulas.push_back(f);
    w->linear_subst += terms;
  }
  if (int rc = change_entries(p, rows, cols, vals)) return rc;
  if (int rc = add_formula_terms(p, defrows, formulas)) return rc;
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  for (int f = 1; f <= s.count(); ++f) {
    int start = s.formulas[(size_t)f].start;
    if (start < 1 || (size_t)start >= s.tokens.size()) continue;
    for (size_t i = (size_t)start; i < s.tokens.size() && s.tokens[i].type != slpf::TSLP_TOKEN_END;
         ++i) {
      ftok &t = s.tokens[i];
      int j = t.v.w.index;
      if (t.type != slpf::TSLP_TOKEN_COLUMN || j < 1 || j >= (int)w->subst.size() ||
          !w->subst[(size_t)j])
        continue;
      t = slp_tok_index(slpf::TSLP_TOKEN_ELIMINATED, w->subst[(size_t)j], j);
      ++w->formula_subst;
    }
  }
  /* formulas whose tokens changed no longer match their hash entries */
  return slpf::slp_clear_formula_hash(s);
}

/* An eliminated column is no SLP variable any more: nothing determines it
 * in the linearizations (its only entry is in its row of type N, which no
 * longer constrains), so as a variable it would never converge; its value
 * is its substitution formula's. Rows that were eliminated determine no
 * other variable either (they no longer hold it). */
int slp_elim_release_vars(TSLPprob p, slp_elim_work *w) {
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i)
    if (v[i].drow >= 1 && (size_t)v[i].drow < w->elim_row.size() && w->elim_row[(size_t)v[i].drow])
      v[i].drow = 0;
  std::vector<int> varcols;
  const slp_col *c = slp_items<slp_col>(p, A_COLS);
  for (const slp_elim_choice &e : w->chosen)
    if (c[e.col1].var > 0) varcols.push_back(e.col1 - 1);
  if (varcols.empty()) return 0;
  return slp_delvars(p, (int)varcols.size(), varcols.data());
}

/* The eliminated rows and columns leave the problem; the maps give every
 * old number its new one (0 for an eliminated row or column). */
int slp_elim_remove(TSLPprob p, slp_elim_work *w) {
  TRNSprob o = (TRNSprob)p->trns;
  int ncols = slp_ncols(p), nrows = slp_nrows(p);
  free_maps(p);
  p->elim_colmap = (int32_t *)calloc((size_t)ncols + 1, sizeof(int32_t));
  p->elim_rowmap = (int32_t *)calloc((size_t)nrows + 1, sizeof(int32_t));
  if (!p->elim_colmap || !p->elim_rowmap) {
    free_maps(p);
    slp_report(p, 12005);
    return -1;
  }
  std::vector<int> dcols, drows;
  for (int j = 1, n = 0; j <= ncols; ++j) {
    if (w->subst[(size_t)j]) dcols.push_back(j - 1);
    else p->elim_colmap[j] = ++n;
  }
  for (int r = 1, n = 0; r <= nrows; ++r) {
    if (w->elim_row[(size_t)r]) drows.push_back(r - 1);
    else p->elim_rowmap[r] = ++n;
  }
  slp_coef *c = slp_coefs(p);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k)
    if (c[k].row >= 1 && c[k].row <= nrows && w->elim_row[(size_t)c[k].row])
      c[k].flags |= SLP_COEF_DELETED;
  slp_revise_compact_coefs(p);
  char msg[256] = "";
  if (int rc = slp_revise_cols_deleted_cb(o, p, (int)dcols.size(), dcols.data(), msg)) return rc;
  if (int rc = slp_trns(p, TRNSdelcols(o, (int)dcols.size(), dcols.data()))) return rc;
  slp_ia(p, TSLP_ORIGINALCOLS) += (int)dcols.size();
  if (int rc = slp_revise_rows_deleted_cb(o, p, (int)drows.size(), drows.data(), msg)) return rc;
  if (int rc = slp_trns(p, TRNSdelrows(o, (int)drows.size(), drows.data()))) return rc;
  slp_ia(p, TSLP_ORIGINALROWS) += (int)drows.size();
  slp_ia(p, SLP_E_STATE) |= 0x4;
  return 0;
}
