/* amplsol_order.cpp: the .nl file's order of constraints and variables,
 * rebuilt with the .nl writer's rules so that a solution file matches the
 * .nl file written with the same flags line for line: the written rows
 * and columns come from the writer's own map routine; then the quadratic
 * and formula marks, the column classes, the variable order (nonlinear in
 * both, in constraints only, in objectives only, each with its discrete
 * ones last; linear continuous, binary, integer) and the constraint order
 * (rows with nonlinear terms first). The reformulation of global entities
 * (semi-continuous and partial-integer columns, SOS sets) takes the
 * places the .nl writer gives it (amplsol_extras.cpp). */
#include "nlread.h"
#include "coef.h"
#include "trns_revise.h"

namespace {

struct order_work {
  int n = 0, m = 0, objrow = 0, eq = 0;
  std::vector<int> marks, var_index, con_index, row_terms;
};

bool written_col(const order_work &w, int c) { return c >= 1 && c <= w.n && w.var_index[c] >= 0; }
bool written_row(const order_work &w, int r) { return r >= 1 && r <= w.m && w.con_index[r] >= 0; }

/* Step 9: rows (and the objective) with quadratic terms. */
int quadratic_marks(TSLPprob p, order_work &w) {
  TRNSprob o = (TRNSprob)p->trns;
  for (int i = 0; i <= w.m; ++i) {
    if (!written_row(w, i) && i != w.objrow) continue;
    int nz = 0;
    if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets(o, i - 1, &nz, nullptr, nullptr, nullptr)))
      return rc;
    if (nz <= 0) continue;
    w.row_terms[i] = -1;
    std::vector<int> c1((size_t)nz), c2((size_t)nz);
    std::vector<double> v((size_t)nz);
    if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets(o, i - 1, &nz, c1.data(), c2.data(), v.data())))
      return rc;
    int flag = i == w.objrow ? 1 : 2;
    for (int k = 0; k < nz; ++k)
      for (int c : {c1[(size_t)k] + 1, c2[(size_t)k] + 1})
        if (written_col(w, c)) w.marks[c] |= flag;
  }
  return 0;
}

/* Step 10: rows with formula terms, and the columns in them (the
 * coefficient's own column too, unless it is the "=" column: it stands
 * inside the written product). */
void formula_marks(TSLPprob p, order_work &w) {
  const slp_coef *c = slp_coefs(p);
  const ftok *t = slp_coef_tokens(p);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k) {
    const slp_coef &r = c[k];
    if (r.flags & SLP_COEF_DELETED) continue;
    bool row_ok = written_row(w, r.row) || (r.row == w.objrow && w.objrow > 0);
    bool col_ok = written_col(w, r.col) || r.col == w.eq;
    if (!row_ok || !col_ok) continue;
    int first = slp_coef_formula_first(p, r.formula);
    if (first < 0) continue;
    w.row_terms[r.row] = w.row_terms[r.row] == -1 ? 1 : w.row_terms[r.row] + 1;
    int flag = r.row == w.objrow ? 1 : 2;
    if (r.col != w.eq && written_col(w, r.col)) w.marks[r.col] |= flag;
    for (int i = first; t[i].type != slpf::TSLP_TOKEN_END; ++i)
      if (t[i].type == slpf::TSLP_TOKEN_COLUMN && written_col(w, t[i].v.w.index))
        w.marks[t[i].v.w.index] |= flag;
  }
}

enum { BOTH, BOTH_D, CON, CON_D, OBJ, OBJ_D, LIN, LIN_B, LIN_I, NCLASS };

/* Steps 12 and 14: the column classes and the variable positions, with
 * the places of the reformulation left free as the .nl writer leaves
 * them: G continuous parts of partial integers after the linear
 * continuous columns, E extra binaries after the linear binaries and F
 * integer parts after the linear integers. */
int variable_order(TSLPprob p, order_work &w, int E, int F, int G, slp_nl_order *out) {
  TRNSprob o = (TRNSprob)p->trns;
  std::vector<int> cls((size_t)w.n + 1, -1);
  int count[NCLASS] = {0};
  for (int c = 1; c <= w.n; ++c) {
    if (!written_col(w, c)) continue;
    int f = w.marks[c], k;
    bool d = (f & 4) != 0;
    if ((f & 3) == 3) k = d ? BOTH_D : BOTH;
    else if (f & 1) k = d ? OBJ_D : OBJ;
    else if (f & 2) k = d ? CON_D : CON;
    else {
      char type = 'C';
      double lb = 0, ub = 0;
      if (int rc = slp_trns(p, TRNSgetcoltype(o, &type, c - 1, c - 1))) return rc;
      if (int rc = slp_trns(p, TRNSgetlb(o, &lb, c - 1, c - 1))) return rc;
      if (int rc = slp_trns(p, TRNSgetub(o, &ub, c - 1, c - 1))) return rc;
      if (type == 'B') k = LIN_B;
      else if (type == 'I' || type == 'R') k = lb >= 0 && ub <= 1 ? LIN_B : LIN_I;
      else k = LIN;
    }
    cls[(size_t)c] = k;
    ++count[k];
  }
  int nlvb = count[BOTH] + count[BOTH_D], nlvc = count[CON] + count[CON_D];
  int nlvo = count[OBJ] + count[OBJ_D], n = 0;
  for (int k = 0; k < NCLASS; ++k) n += count[k];
  int first[NCLASS];
  first[BOTH] = 0;
  first[BOTH_D] = nlvb - count[BOTH_D];
  first[CON] = nlvb;
  first[CON_D] = nlvb + nlvc - count[CON_D];
  first[OBJ] = nlvb + nlvc;
  first[OBJ_D] = nlvb + nlvc + nlvo - count[OBJ_D];
  first[LIN] = nlvb + nlvc + nlvo;
  first[LIN_B] = n + G - count[LIN_B] - count[LIN_I];
  first[LIN_I] = first[LIN_B] + count[LIN_B] + E;
  int N = n + E + F + G;
  out->var_col.assign((size_t)N, 0);
  out->var_name.assign((size_t)N, std::string());
  out->var_extra.assign((size_t)N, slp_nl_extra());
  for (int c = 1; c <= w.n; ++c)
    if (cls[(size_t)c] >= 0) out->var_col[(size_t)first[cls[(size_t)c]]++] = c;
  return 0;
}

/* Step 15: rows with nonlinear terms first, then the others, each in row
 * order. */
void constraint_order(order_work &w, slp_nl_order *out) {
  for (int pass = 0; pass < 2; ++pass)
    for (int r = 1; r <= w.m; ++r)
      if (written_row(w, r) && (w.row_terms[r] != 0) == (pass == 0)) out->con_row.push_back(r);
  out->con_name.assign(out->con_row.size(), std::string());
}

}  // namespace

int slp_amplsol_order(TSLPprob p, bool free_rows, slp_nl_order *out) {
  if (!slp_nlread_route.nl_prepare_maps) {
    ts_printf(p, "4Error: the .nl writer is not available in this build\n");
    return SLP_ERR_CHECK;
  }
  order_work w;
  if (int rc = slp_sync_dimensions(p)) return rc;
  w.n = slp_ncols(p);
  w.m = slp_nrows(p);
  w.objrow = slp_ia(p, TSLP_OBJTRANSFERROW);
  w.eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  try {
    w.marks.assign((size_t)w.n + 1, 0);
    w.var_index.assign((size_t)w.n + 1, -1);
    w.con_index.assign((size_t)w.m + 1, -1);
    w.row_terms.assign((size_t)w.m + 1, 0);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
  int rows = 0, e = 0, f = 0, g = 0, r = 0, jac = 0;
  if (int rc = slp_nlread_route.nl_prepare_maps(p, w.marks.data(), &rows, &e, &f, &g, &r, &jac,
                                                w.var_index.data(), w.con_index.data(),
                                                free_rows ? 0 : 1))
    return rc;
  if (int rc = quadratic_marks(p, w)) return rc;
  formula_marks(p, w);
  if (int rc = variable_order(p, w, e, f, g, out)) return rc;
  constraint_order(w, out);
  if (e || f || g || r) return slp_amplsol_extras(p, w.var_index, g, e, out);
  return 0;
}
