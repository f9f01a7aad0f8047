/* presolve_elim_choice.cpp: the choice of the eliminations. In cascade
 * order, an SLP variable is eliminated through its determining row when
 * the row is an equality that is not the objective transfer row, holds no
 * SLP coefficient outside the "=" column, and gives the variable's column
 * a pivot of at least TSLP_PRESOLVE_ELIMTOL; the column is continuous,
 * free, has no objective coefficient, carries no SLP coefficient of its
 * own, is not used by a row chosen before and does not occur in the row's
 * own formula. A chosen row marks all its columns used, so none of them is
 * eliminated later and the substitutions never form a cycle. */
#include "presolve_elim.h"

#include "../cascade/cascade.h"

#include <cmath>

namespace {

struct chooser {
  TSLPprob p;
  TRNSprob o;
  slp_elim_work *w;
  int ncols = 0, nrows = 0, eq = 0;
  std::vector<double> obj{}, lb{}, ub{};
  std::vector<char> coltype{}, rowtype{};
  std::vector<int> used{};                 /* per column: rows chosen that use it */
  std::vector<char> carries_coef{};        /* per column: has an SLP coefficient */
  std::vector<std::vector<int>> rowcoefs{};  /* per row: its live coefficients */
  std::vector<int> lincols{};
  std::vector<double> linvals{};

  int load() {
    ncols = slp_ncols(p);
    nrows = slp_nrows(p);
    eq = slp_ia(p, TSLP_EQUALSCOLUMN);
    obj.assign((size_t)ncols + 1, 0);
    lb.assign((size_t)ncols + 1, 0);
    ub.assign((size_t)ncols + 1, 0);
    coltype.assign((size_t)ncols + 1, 0);
    rowtype.assign((size_t)nrows + 1, 0);
    used.assign((size_t)ncols + 1, 0);
    carries_coef.assign((size_t)ncols + 1, 0);
    rowcoefs.assign((size_t)nrows + 1, {});
    if (ncols > 0) {
      if (int rc = slp_trns(p, TRNSgetobj(o, obj.data() + 1, 0, ncols - 1))) return rc;
      if (int rc = slp_trns(p, TRNSgetlb(o, lb.data() + 1, 0, ncols - 1))) return rc;
      if (int rc = slp_trns(p, TRNSgetub(o, ub.data() + 1, 0, ncols - 1))) return rc;
      if (int rc = slp_trns(p, TRNSgetcoltype(o, coltype.data() + 1, 0, ncols - 1))) return rc;
    }
    if (nrows > 0)
      if (int rc = slp_trns(p, TRNSgetrowtype(o, rowtype.data() + 1, 0, nrows - 1))) return rc;
    const slp_coef *c = slp_coefs(p);
    for (int k = 1; c && k <= slp_ncoefs(p); ++k) {
      if (c[k].flags & SLP_COEF_DELETED) continue;
      if (c[k].row >= 1 && c[k].row <= nrows) rowcoefs[(size_t)c[k].row].push_back(k);
      if (c[k].col >= 1 && c[k].col <= ncols && c[k].col != eq) carries_coef[(size_t)c[k].col] = 1;
    }
    return 0;
  }

  int row_entries(int r) {
    int nz = 0, start[2] = {0, 0};
    if (int rc = slp_trns(p, TRNSgetrows(o, nullptr, nullptr, nullptr, 0, &nz, r - 1, r - 1)))
      return rc;
    lincols.assign((size_t)nz + 1, 0);
    linvals.assign((size_t)nz + 1, 0);
    if (nz > 0)
      if (int rc = slp_trns(p, TRNSgetrows(o, start, lincols.data(), linvals.data(), nz, &nz,
                                           r - 1, r - 1)))
        return rc;
    lincols.resize((size_t)nz);
    linvals.resize((size_t)nz);
    return 0;
  }

  /* the columns of the row's formula term (its last coefficient), or
   * false when the row has a coefficient outside the "=" column */
  bool formula_columns(int r, std::vector<int> &cols, int *term) {
    cols.clear();
    *term = 0;
    for (int k : rowcoefs[(size_t)r])
      if (slp_coefs(p)[k].col != eq) return false;
    if (rowcoefs[(size_t)r].empty()) return true;
    *term = rowcoefs[(size_t)r].back();
    int s = slp_coef_formula_first(p, slp_coefs(p)[*term].formula);
    if (s >= 0)
      slpf::slp_formula_columns(slp_formula_store_of(p), slp_coef_tokens(p) + s, 0, cols, nullptr);
    return true;
  }

  bool column_free(int c) const {
    return obj[(size_t)c] == 0 && used[(size_t)c] == 0 && coltype[(size_t)c] == 'C' &&
           lb[(size_t)c] <= -SLP_PRESOLVE_INF && ub[(size_t)c] >= SLP_PRESOLVE_INF &&
           !carries_coef[(size_t)c];
  }

  /* one variable at its cascade position; 0 with *chosen when taken */
  int consider(const slp_var &v, bool *chosen) {
    *chosen = false;
    int r = v.drow, c = v.col;
    if (r < 1 || r > nrows || c < 1 || c > ncols) return 0;
    if (r == slp_ia(p, TSLP_OBJTRANSFERROW) || !column_free(c)) return 0;
    if (rowtype[(size_t)r] != 'E') return 0;
    std::vector<int> fcols;
    int term = 0;
    if (!formula_columns(r, fcols, &term)) return 0;
    if (int rc = row_entries(r)) return rc;
    double pivot = 0;
    for (size_t e = 0; e < lincols.size(); ++e)
      if (lincols[e] + 1 == c && linvals[e] != 0) pivot = linvals[e];
    if (pivot == 0 || std::fabs(pivot) < slp_dc(p, SLP_E_ELIMTOL)) return 0;
    for (int j : fcols)
      if (j == c) return 0;
    for (size_t e = 0; e < lincols.size(); ++e)
      if (linvals[e] != 0) used[(size_t)lincols[e] + 1]++;
    for (int j : fcols)
      if (j >= 1 && j <= ncols) used[(size_t)j]++;
    w->chosen.push_back(slp_elim_choice{r, c, pivot});
    if (slp_ic(p, TSLP_LOG) >= 5)
      ts_printf(p, "1  Eliminating variable %s on row %s", slp_colname(p, c), slp_rowname(p, r));
    *chosen = true;
    return 0;
  }
};

}  // namespace

int slp_elim_choose(TSLPprob p, slp_elim_work *w) {
  chooser s{p, (TRNSprob)p->trns, w};
  int nvars = (int)p->dims[D_VARS].used;
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  if (int rc = slp_cascadeorder(p)) return rc;
  /* the variable at each cascade position, then the order is spent */
  std::vector<int> at((size_t)nvars + 1, 0);
  for (int i = 1; v && i <= nvars; ++i) {
    unsigned pos = slp_var_cascade_position(v[i]);
    if (pos >= 1 && pos <= (unsigned)nvars && !at[pos]) at[pos] = i;
    slp_var_set_cascade_position(v[i], 0);
  }
  slp_ia(p, SLP_E_STATE) &= ~(int)SLP_ST_ORDERED;
  if (nvars == 0 || !v) return 0;
  if (int rc = s.load()) return rc;
  for (int pos = 1; pos <= nvars; ++pos) {
    if (!at[(size_t)pos]) continue;
    bool chosen = false;
    if (int rc = s.consider(v[at[(size_t)pos]], &chosen)) return rc;
  }
  return 0;
}
