/* nl_order.cpp: which rows and columns a .nl file holds and in which
 * order: the written columns and rows, the counts of the reformulated
 * global entities, the nonlinear marks from quadratic triplets and
 * coefficient formulas, the objective's linear part, the classes of the
 * variables and the positions the nl format's ordering rules give them. */
#include "nlwrite.h"
#include "coef.h"
#include "construct.h"

#include <algorithm>

namespace {

TRNSprob trns(TSLPprob p) { return (TRNSprob)p->trns; }

/* The fields of the state that come from the problem itself. */
int nl_context(TSLPprob p, slp_nl_state &s) {
  if (int rc = slp_trns(p, TRNSgetintattrib(trns(p), TRNS_COLS, &s.ncols))) return rc;
  if (int rc = slp_trns(p, TRNSgetintattrib(trns(p), TRNS_ROWS, &s.nrows))) return rc;
  s.equals = slp_ia(p, TSLP_EQUALSCOLUMN);
  s.transfercol = slp_ia(p, TSLP_OBJTRANSFERCOL);
  /* a constructed problem is written with its own (linearized) objective */
  s.objrow = s.constructed ? 0 : slp_ia(p, TSLP_OBJTRANSFERROW);
  if (s.objrow < 0 || s.objrow > s.nrows) s.objrow = 0;
  s.obj_scale = 1;
  if (s.objrow) {
    /* objective = oc * t and the row holds mc * t + rest = rhs, so the
     * objective is -(oc / mc) * (rest - rhs) */
    double oc = slp_da(p, SLPK_OBJTRANSFEROBJCOEFF), mc = slp_da(p, SLPK_OBJTRANSFERMATRIXCOEFF);
    if (oc != 0 && mc != 0) s.obj_scale = -oc / mc;
  }
  return 0;
}

/* The entity counts of step "global entities" (columns already marked). */
int nl_count_entities(TSLPprob p, const int *var_index, int ncols, int *E, int *F, int *G,
                      int *R, int *jac) {
  std::vector<char> types, settypes;
  std::vector<int> cols, setstart, setcols;
  std::vector<double> limits;
  if (int rc = slp_nl_entities(p, trns(p), types, cols, limits, settypes, setstart, setcols))
    return rc;
  for (size_t k = 0; k < types.size(); ++k) {
    int c = cols[k] + 1;
    if (c < 1 || c > ncols || var_index[c] < 0) continue;
    switch (types[k]) {
      case 'B': case 'I': break;
      case 'P': *E += 1, *F += 1, *G += 1, *R += 5, *jac += 11; break;
      case 'R': case 'S': *E += 1, *R += 2, *jac += 4; break;
      default:
        ts_printf(p, "4Error: unknown global entity type %d found in problem", (int)types[k]);
        return -3;
    }
  }
  /* a set of k members: its binaries (k, or k - 1 for SOS2), k definition
   * rows and a sum row; Jacobian entries: each binary in its definition
   * row(s) and in the sum row, each written member in its own row */
  for (size_t s = 0; s < settypes.size(); ++s) {
    int first = setstart[s], k = setstart[s + 1] - first, written = 0;
    for (int m = first; m < first + k; ++m) {
      int c = setcols[(size_t)m] + 1;
      written += c >= 1 && c <= ncols && var_index[c] >= 0;
    }
    if (settypes[s] == '2') {
      *E += k > 1 ? k - 1 : 0, *R += k + 1, *jac += (k > 1 ? 3 * (k - 1) : 0) + written;
    } else {
      *E += k, *R += k + 1, *jac += 2 * k + written;
    }
  }
  return 0;
}

/* Flags 1 (objective) or 2 (constraint) on a written column, which
 * joins the row's nonlinear columns. */
void nl_mark(slp_nl_state &s, int row, int col, bool objective) {
  if (col < 1 || col > s.ncols || s.nl_var_index[(size_t)col] < 0) return;
  s.nl_col_marks[(size_t)col] |= objective ? NL_MARK_OBJ : NL_MARK_CON;
  s.nl_nonlinear_cols[(size_t)row].push_back(col);
}

bool nl_in_order(const slp_nl_state &s, int row) {
  return row == s.objrow || (row >= 1 && row <= s.nrows && s.nl_con_index[row] >= 0);
}

/* Rows with quadratic triplets: counted nonlinear, their columns marked. */
int nl_quadratic_marks(TSLPprob p, slp_nl_state &s) {
  std::vector<int> c1, c2;
  std::vector<double> v;
  for (int i = 0; i <= s.nrows; ++i) {
    if (!nl_in_order(s, i)) continue;
    int nq = 0;
    if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets(trns(p), i - 1, &nq, nullptr, nullptr,
                                                         nullptr)))
      return rc;
    if (nq <= 0) continue;
    bool obj = i == s.objrow;
    if (obj) s.obj_quad = nq, s.nl_objs = 1;
    else ++s.nl_cons;
    s.nl_row_terms[(size_t)i] = -1;
    if ((int)c1.size() < nq) c1.resize((size_t)nq), c2.resize((size_t)nq), v.resize((size_t)nq);
    if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets(trns(p), i - 1, &nq, c1.data(),
                                                         c2.data(), v.data())))
      return rc;
    for (int k = 0; k < nq; ++k) {
      nl_mark(s, i, c1[(size_t)k] + 1, obj);
      nl_mark(s, i, c2[(size_t)k] + 1, obj);
    }
  }
  return 0;
}

bool nl_coef_written(TSLPprob p, const slp_nl_state &s, const slp_coef &c) {
  if (c.flags & SLP_COEF_DELETED) return false;
  if (!nl_in_order(s, c.row) || c.row < 1) return false;
  return c.col == s.equals || slp_nl_column_written(p, s, c.col);
}

/* Rows with written coefficients: counted nonlinear, the columns of their
 * formulas marked, and so the coefficient's own column, which the file
 * holds inside the product with its formula. */
void nl_formula_marks(TSLPprob p, slp_nl_state &s) {
  const slp_coef *c = slp_coefs(p);
  const ftok *t = slp_coef_tokens(p);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k) {
    if (!nl_coef_written(p, s, c[k])) continue;
    int &terms = s.nl_row_terms[(size_t)c[k].row];
    bool obj = c[k].row == s.objrow;
    if (terms == 0) {
      if (obj) s.nl_objs = 1;
      else ++s.nl_cons;
    }
    terms = terms == -1 ? 1 : terms + 1;
    s.nl_row_coefs[(size_t)c[k].row].push_back(k);
    if (c[k].col != s.equals) nl_mark(s, c[k].row, c[k].col, obj);
    int first = slp_coef_formula_first(p, c[k].formula);
    for (int j = first; t && j >= 0 && t[j].type != slpf::TSLP_TOKEN_END; ++j)
      if (t[j].type == slpf::TSLP_TOKEN_COLUMN) nl_mark(s, c[k].row, t[j].v.w.index, obj);
  }
}

void nl_unique_columns(slp_nl_state &s) {
  for (std::vector<int> &v : s.nl_nonlinear_cols) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  }
}

/* The linear objective, the transfer row's entries merged in with their
 * factor, and the Jacobian counts and row kinds of the written rows. */
int nl_linear_parts(TSLPprob p, slp_nl_state &s) {
  s.nl_obj_linear.assign((size_t)s.ncols, 0.0);
  if (s.ncols)
    if (int rc = slp_trns(p, TRNSgetobj(trns(p), s.nl_obj_linear.data(), 0, s.ncols - 1)))
      return rc;
  std::vector<int> start(2), idx((size_t)s.ncols + 1);
  std::vector<double> val((size_t)s.ncols + 1);
  for (int i = 1; i <= s.nrows; ++i) {
    if (!nl_in_order(s, i)) continue;
    int nz = 0;
    if (int rc = slp_trns(p, TRNSgetrows(trns(p), start.data(), idx.data(), val.data(),
                                         s.ncols + 1, &nz, i - 1, i - 1)))
      return rc;
    std::vector<int> listed;
    for (int k = 0; k < nz; ++k) {
      int c = idx[(size_t)k] + 1;
      if (!slp_nl_column_written(p, s, c)) continue;
      if (i == s.objrow) {
        s.nl_obj_linear[(size_t)c - 1] += s.obj_scale * val[(size_t)k];
      } else {
        listed.push_back(c);
      }
    }
    if (i == s.objrow) continue;
    const std::vector<int> &nlc = s.nl_nonlinear_cols[(size_t)i];
    listed.insert(listed.end(), nlc.begin(), nlc.end());
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    for (int c : listed) ++s.nl_jac_count, ++s.nl_col_jac_counts[(size_t)c];
    char type = 'N';
    if (int rc = slp_nl_row_type(p, i, &type)) return rc;
    if (type == 'E') ++s.eqns;
    if (type == 'R') ++s.ranges;
  }
  s.nl_grad_count = 0;
  std::vector<char> nonlinear((size_t)s.ncols + 1, 0);
  for (int c : s.nl_nonlinear_cols[(size_t)s.objrow]) nonlinear[(size_t)c] = 1;
  for (int c = 1; c <= s.ncols; ++c)
    if (s.nl_var_index[(size_t)c] >= 0 && (s.nl_obj_linear[(size_t)c - 1] != 0 || nonlinear[(size_t)c]))
      ++s.nl_grad_count;
  return 0;
}

enum { K_BOTH, K_BOTH_D, K_CON, K_CON_D, K_OBJ, K_OBJ_D, K_LIN, K_BIN, K_INT, K_COUNT };

/* The class of each written column by its marks, type and bounds. */
int nl_classes(TSLPprob p, slp_nl_state &s, std::vector<int> &cls) {
  cls.assign((size_t)s.ncols + 1, -1);
  std::vector<char> type((size_t)s.ncols + 1, 'C');
  std::vector<double> lb((size_t)s.ncols + 1), ub((size_t)s.ncols + 1);
  if (s.ncols) {
    if (int rc = slp_trns(p, TRNSgetcoltype(trns(p), type.data(), 0, s.ncols - 1))) return rc;
    if (int rc = slp_trns(p, TRNSgetlb(trns(p), lb.data(), 0, s.ncols - 1))) return rc;
    if (int rc = slp_trns(p, TRNSgetub(trns(p), ub.data(), 0, s.ncols - 1))) return rc;
  }
  for (int c = 1; c <= s.ncols; ++c) {
    if (s.nl_var_index[(size_t)c] < 0) continue;
    int m = s.nl_col_marks[(size_t)c];
    bool d = m & NL_MARK_DISCRETE;
    int k;
    if ((m & 3) == 3) k = d ? K_BOTH_D : K_BOTH;
    else if (m & NL_MARK_OBJ) k = d ? K_OBJ_D : K_OBJ;
    else if (m & NL_MARK_CON) k = d ? K_CON_D : K_CON;
    else {
      char t = type[(size_t)c - 1];
      double l = lb[(size_t)c - 1], u = ub[(size_t)c - 1];
      if (t == 'B') k = K_BIN;
      else if (t == 'I' || t == 'R') k = l >= 0 && u <= 1 ? K_BIN : K_INT;
      else k = K_LIN;
    }
    cls[(size_t)c] = k;
  }
  return 0;
}

/* Positions: nonlinear in both, in constraints only, in objectives only
 * (each with its discrete ones last), linear continuous, the continuous
 * parts of partial integers, linear binaries, extra binaries, linear
 * integers, the integer parts of partial integers. */
void nl_positions(slp_nl_state &s, const std::vector<int> &cls) {
  int count[K_COUNT] = {};
  for (int c = 1; c <= s.ncols; ++c)
    if (cls[(size_t)c] >= 0) ++count[cls[(size_t)c]];
  s.nlvb = count[K_BOTH] + count[K_BOTH_D], s.nlvbi = count[K_BOTH_D];
  s.nlvc_only = count[K_CON] + count[K_CON_D], s.nlvci = count[K_CON_D];
  s.nlvo_only = count[K_OBJ] + count[K_OBJ_D], s.nlvoi = count[K_OBJ_D];
  s.nbin = count[K_BIN], s.nint = count[K_INT];
  int n = s.nl_cols_written, G = s.nl_partial_count;
  int next[K_COUNT];
  next[K_BOTH] = 0;
  next[K_BOTH_D] = s.nlvb - s.nlvbi;
  next[K_CON] = s.nlvb;
  next[K_CON_D] = s.nlvb + s.nlvc_only - s.nlvci;
  next[K_OBJ] = s.nlvb + s.nlvc_only;
  next[K_OBJ_D] = s.nlvb + s.nlvc_only + s.nlvo_only - s.nlvoi;
  next[K_LIN] = s.nlvb + s.nlvc_only + s.nlvo_only;
  next[K_BIN] = n + G - s.nbin - s.nint;
  next[K_INT] = next[K_BIN] + s.nbin + s.nl_extra_binaries;
  for (int c = 1; c <= s.ncols; ++c)
    if (cls[(size_t)c] >= 0) s.nl_var_index[(size_t)c] = next[cls[(size_t)c]]++;
}

/* Rows with nonlinear parts first, then the linear ones, each in row order. */
void nl_constraint_order(slp_nl_state &s) {
  int next = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 1; i <= s.nrows; ++i)
      if (s.nl_con_index[(size_t)i] >= 0 && (s.nl_row_terms[(size_t)i] != 0) == (pass == 0))
        s.nl_con_index[(size_t)i] = next++;
}

}  // namespace

bool slp_nl_column_written(TSLPprob p, const slp_nl_state &s, int col) {
  if (col < 1 || col > s.ncols) return false;
  if (s.constructed) return true;
  if (col == s.equals || col == s.transfercol) return false;
  const slp_col *cols = slp_items<slp_col>(p, A_COLS);
  int f = cols && col <= slp_ncols(p) ? cols[col].flags : 0;
  return ((f & 0xFFFF) == 0 || (f & 0x100000)) && !(f & 0x1e00);
}

bool slp_nl_row_candidate(TSLPprob p, const slp_nl_state &s, int row) {
  if (row < 1 || row > s.nrows) return false;
  if (s.constructed) return true;
  if (row == slp_ia(p, TSLP_OBJTRANSFERROW)) return false;
  const slp_row *rows = slp_items<slp_row>(p, A_ROWS);
  int f = rows && row <= slp_nrows(p) ? rows[row].status : 0;
  return (f & 0xFF) == 0 || (f & 0x40000);
}

int slp_nl_prepare_maps(TSLPprob p, int *nl_col_marks, int *rows_written, int *E, int *F, int *G,
                        int *R, int *jac, int *nl_var_index, int *nl_con_index, int keep_free) {
  slp_nl_state s;
  s.constructed = (slp_ia(p, TSLP_STATE) & 1) != 0;
  s.keep_free = keep_free;
  if (int rc = nl_context(p, s)) return rc;
  std::vector<char> type((size_t)s.ncols + 1, 'C');
  if (s.ncols)
    if (int rc = slp_trns(p, TRNSgetcoltype(trns(p), type.data(), 0, s.ncols - 1))) return rc;
  for (int c = 0; c <= s.ncols; ++c) nl_var_index[c] = -1;
  for (int i = 0; i <= s.nrows; ++i) nl_con_index[i] = -1;
  int provisional = 0;
  for (int c = 1; c <= s.ncols; ++c) {
    if (!slp_nl_column_written(p, s, c)) continue;
    nl_var_index[c] = provisional++;
    char t = type[(size_t)c - 1];
    if (t == 'B' || t == 'I' || t == 'R') nl_col_marks[c] |= NL_MARK_DISCRETE;
  }
  int next = 0;
  for (int i = 1; i <= s.nrows; ++i) {
    if (!slp_nl_row_candidate(p, s, i)) continue;
    if (!keep_free) {
      char t = 'N';
      if (int rc = slp_nl_row_type(p, i, &t)) return rc;
      if (t == 'N') continue;
    }
    nl_con_index[i] = next++;
  }
  *rows_written = next;
  return nl_count_entities(p, nl_var_index, s.ncols, E, F, G, R, jac);
}

int slp_nl_build_order(TSLPprob p, slp_nl_state &s) {
  if (int rc = nl_context(p, s)) return rc;
  if (s.nrows >= 1) {
    if (int rc = slp_construct_find_objective_row(p, 0)) return rc;
    if (int rc = nl_context(p, s)) return rc;
  }
  try {
    s.nl_col_marks.assign((size_t)s.ncols + 1, 0);
    s.nl_var_index.assign((size_t)s.ncols + 1, -1);
    s.nl_con_index.assign((size_t)s.nrows + 1, -1);
    s.nl_row_terms.assign((size_t)s.nrows + 1, 0);
    s.nl_col_jac_counts.assign((size_t)s.ncols + 1, 0);
    s.nl_nonlinear_cols.assign((size_t)s.nrows + 1, std::vector<int>());
    s.nl_row_coefs.assign((size_t)s.nrows + 1, std::vector<int>());
    if (int rc = slp_nl_prepare_maps(p, s.nl_col_marks.data(), &s.nl_rows_written,
                                     &s.nl_extra_binaries, &s.nl_extra_integers,
                                     &s.nl_partial_count, &s.nl_extra_rows, &s.nl_jac_count,
                                     s.nl_var_index.data(), s.nl_con_index.data(), s.keep_free))
      return rc;
    s.nl_cols_written = 0;
    for (int c = 1; c <= s.ncols; ++c) s.nl_cols_written += s.nl_var_index[(size_t)c] >= 0;
    if (int rc = nl_quadratic_marks(p, s)) return rc;
    if (!s.constructed) nl_formula_marks(p, s);
    nl_unique_columns(s);
    if (int rc = nl_linear_parts(p, s)) return rc;
    std::vector<int> cls;
    if (int rc = nl_classes(p, s, cls)) return rc;
    nl_positions(s, cls);
    nl_constraint_order(s);
  } catch (const std::bad_alloc &) {
    return slp_nl_alloc_failed(p);
  }
  return 0;
}

/* Every written coefficient: constants, written columns (or "="),
 * internal functions with a .nl operator, brackets and operators only. */
bool slp_nl_formulas_writable(TSLPprob p, const slp_nl_state &s) {
  const slp_coef *c = slp_coefs(p);
  const ftok *t = slp_coef_tokens(p);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k) {
    if (!nl_coef_written(p, s, c[k])) continue;
    int first = slp_coef_formula_first(p, c[k].formula);
    for (int j = first; t && j >= 0 && t[j].type != slpf::TSLP_TOKEN_END; ++j) {
      int type = t[j].type, v = t[j].v.w.index;
      if (type == slpf::TSLP_TOKEN_CONSTANT || type == slpf::TSLP_TOKEN_RIGHTBRACKET) continue;
      if (type == slpf::TSLP_TOKEN_OPERATOR && v >= 1 && v <= 6) continue;
      if (type == slpf::TSLP_TOKEN_INTLFUNC && v >= 13 && v <= 34) continue;
      if (type == slpf::TSLP_TOKEN_COLUMN && (v == s.equals || slp_nl_column_written(p, s, v)))
        continue;
      return false;
    }
  }
  return true;
}
