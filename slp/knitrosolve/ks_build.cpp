/* ks_build.cpp: the external solver's problem made from the SLP problem:
 * variables and bounds from the optimizer problem's first columns,
 * constraints from its first rows (linear entries constant in the
 * Jacobian, quadratic terms and SLP coefficients not), the objective with
 * the objective transfer row folded in, the initial point, the integer
 * checks of a mixed-integer solve, the Jacobian and Hessian structure and
 * the coefficient Jacobian map. */
#include "knitrosolve.h"

#include "../construct/construct.h"
#include "../steps/steps.h"

#include <algorithm>
#include <cmath>
#include <map>

/* validate/: the sum of infeasibilities at a point (0-based columns) */
int slp_validatevector(TSLPprob p, const double *x, double *sumabs, double *sumscaled,
                       double *obj);

namespace {

// Bounds at or beyond this size are cut to it in bounds(), and row_bounds() writes it for the open
// side of a G or L row, so one value stands for infinity throughout the link.
constexpr double INF = 1e20;

// Working state of one build. Results go to L and the vectors here are scratch. The methods depend
// on each other's output: variables() sets L.n for bounds() and objective(), constraints() sets
// L.m, and rows() must have read rtype and rhs before quadratics() and row_bounds() use them.
struct builder {
  TSLPprob p;
  slp_knitro_link &L;
  TRNSprob o;
  // eq, otrow and otcol are 1-based with values below 1 meaning none, while the vectors below and
  // the TRNS calls count from 0; hence the many "- 1" shifts.
  int eq, otrow, otcol, ncols, nrows, noart = 0;
  double f = 1;
  std::vector<char> rtype;
  std::vector<double> rhs, range;
  /* per passed row: its linear entries (column 0-based, value) */
  std::vector<int> rstart, rind;
  std::vector<double> rval;

  builder(TSLPprob p_, slp_knitro_link &L_) : p(p_), L(L_), o((TRNSprob)p_->trns) {
    eq = slp_ia(p, KS_EQUALSCOLUMN);
    otrow = slp_ia(p, KS_OBJTRANSFERROW);
    otcol = slp_ia(p, KS_OBJTRANSFERCOL);
    ncols = slp_ncols(p);
    nrows = slp_nrows(p);
  }
  int trns(int rc) { return slp_trns(p, rc); }
  bool auto_mode(int code) { int v = slp_ia(p, code); return v == -1 || v == 3; }

  int no_artificial();
  void variables();
  int bounds();
  void objective();
  void constraints();
  int rows();
  void quadratics();
  void row_bounds();
  void initial_point();
  int mixed_integer(int *mip);
  int row_entries();
  void counting_and_filling();
  void hessian();
};

// The equals and transfer columns can be left out only if they are the last ones, so that no other
// index shifts. With 10 columns this needs eq 10 and otcol either 0 or 9; in the second case the
// transfer row must also be the last row.
int builder::no_artificial() {
  int v = 0;
  if (auto_mode(KS_HESSIAN_MODE) && auto_mode(KS_JACOBIAN_MODE) && eq == ncols &&
      (otcol == 0 || (otcol == ncols - 1 && otrow == nrows)))
    v = 1;
  if (slp_ncoefs(p) == 0) v = 0;
  slp_ia(p, KS_NOARTIFICALINDERIVATIVES) = v;
  noart = v;
  return 0;
}

/* A column is passed when it is the user's own (no kind bits, or marked
 * 0x100000), no delta/penalty kind, and not the equals or transfer
 * column in no-artificial mode. The passed columns come first. */
void builder::variables() {
  // Items are numbered from 1. With no column array the flags read as 0, so every column counts as
  // the user's own.
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  int n = 0;
  for (int j = 1; j <= ncols; ++j) {
    unsigned fl = c ? (unsigned)c[j].flags : 0;
    bool own = (fl & 0xFFFF) == 0 || (fl & 0x100000);
    bool kind = (fl & (0x200 | 0x400 | 0x800 | 0x1000)) != 0;
    bool skip = noart && (j == eq || j == otcol);
    if (own && !kind && !skip) ++n;
  }
  // Only a count is kept, not a list of columns: every later step takes columns 0 to n - 1 as the
  // passed ones.
  L.n = n;
  L.obj_goal = slp_dc(p, KS_OBJSENSE) > 0 ? 0 : 1;
  L.obj_type = 0;
}

int builder::bounds() {
  int n = L.n;
  L.x_lo.assign(n, 0);
  L.x_up.assign(n, 0);
  L.x_type.assign(n, 0);
  // The range 0 to n - 1 would be empty or inverted for n = 0, so the calls are skipped then.
  if (n && (trns(TRNSgetlb(o, L.x_lo.data(), 0, n - 1)) || trns(TRNSgetub(o, L.x_up.data(), 0, n - 1))))
    return 1;
  for (int j = 0; j < n; ++j) {
    if (L.x_lo[j] <= -INF) L.x_lo[j] = -INF;
    if (L.x_up[j] >= INF) L.x_up[j] = INF;
  }
  return 0;
}

/* The quadratic objective and the linear objective coefficients. */
void builder::objective() {
  int nq = 0;
  trns(TRNSgetintattrib(o, KS_O_QELEMS, &nq));
  if (nq > 0) {
    int nz = 0;
    // With null arrays the call yields only the number of triplets; the second call fills arrays
    // of that size.
    trns(TRNSgetqrowqmatrixtriplets(o, -1, &nz, nullptr, nullptr, nullptr));
    L.obj_quad_col1.assign(std::max(nz, 1), 0);
    L.obj_quad_col2.assign(std::max(nz, 1), 0);
    L.obj_quad_coef.assign(std::max(nz, 1), 0);
    if (trns(TRNSgetqrowqmatrixtriplets(o, -1, &nz, L.obj_quad_col1.data(), L.obj_quad_col2.data(),
                                        L.obj_quad_coef.data())))
      nz = 0;
    // If the second read failed, nz is 0 here and the build goes on without quadratic objective
    // terms.
    L.n_obj_quad = nz;
  }
  L.obj_quad_aux.assign(L.n_obj_quad, 0);
  // These are the plain costs; counting_and_filling() later adds the transfer row to them, so
  // obj_cols can be drawn up only after that.
  L.obj_coef.assign(L.n, 0);
  if (L.n) trns(TRNSgetobj(o, L.obj_coef.data(), 0, L.n - 1));
}

/* The passed rows: the user's own (no kind bits in the low byte, or
 * marked 0x40000), not marked 0x2, and not the transfer row in
 * no-artificial mode. */
void builder::constraints() {
  slp_row *r = slp_items<slp_row>(p, A_ROWS);
  int m = 0;
  for (int i = 1; i <= nrows; ++i) {
    unsigned fl = r ? (unsigned)r[i].status : 0;
    bool own = (fl & 0xFF) == 0 || (fl & 0x40000);
    if (own && !(fl & 0x2) && !(noart && i == otrow)) ++m;
  }
  L.m = m;
  // Each row starts as type 1; quadratics() changes it to 2 for a row with quadratic terms and
  // then to 0 for a row with any SLP coefficient.
  L.c_type.assign(m, 1);
  L.c_fn_type.assign(m, 1);
  L.c_lo.assign(std::max(nrows, 1), 0);
  L.c_up.assign(std::max(nrows, 1), 0);
}

// All rows are read, not just the first L.m, because the transfer row may lie beyond the passed
// ones and its right-hand side is still needed for the objective constant.
int builder::rows() {
  rtype.assign(std::max(nrows, 1), 'N');
  rhs.assign(std::max(nrows, 1), 0);
  range.assign(std::max(nrows, 1), 0);
  if (nrows && (trns(TRNSgetrhs(o, rhs.data(), 0, nrows - 1)) ||
                trns(TRNSgetrhsrange(o, range.data(), 0, nrows - 1)) ||
                trns(TRNSgetrowtype(o, rtype.data(), 0, nrows - 1))))
    return 1;
  return 0;
}

void builder::quadratics() {
  int total = 0;
  trns(TRNSgetintattrib(o, KS_O_QCELEMS, &total));
  L.quad_row_start.assign(L.m + 1, 0);
  if (total > 0) {
    for (int i = 0; i < L.m; ++i) {
      int nz = 0;
      // A row of type N, or one whose count query fails or gives nothing, keeps its type and a
      // zero count.
      if (rtype[i] == 'N' || TRNSgetqrowqmatrixtriplets(o, i, &nz, nullptr, nullptr, nullptr) || nz <= 0)
        continue;
      std::vector<int> a(nz), b(nz);
      std::vector<double> v(nz);
      if (trns(TRNSgetqrowqmatrixtriplets(o, i, &nz, a.data(), b.data(), v.data()))) continue;
      L.c_type[i] = 2;
      L.quad_rows.push_back(i);
      for (int k = 0; k < nz; ++k) {
        L.quad_col1.push_back(a[k]);
        L.quad_col2.push_back(b[k]);
        L.quad_coef.push_back(v[k]);
      }
      // The count goes one slot ahead so that the running sum below turns counts into starts. With
      // three rows and two terms in the second, 0 0 2 0 becomes 0 0 2 2, and row i owns the terms
      // from start[i] up to start[i + 1].
      L.quad_row_start[i + 1] = nz;
    }
  }
  for (int i = 0; i < L.m; ++i) L.quad_row_start[i + 1] += L.quad_row_start[i];
  L.n_quad_terms = (int)L.quad_coef.size();
  L.n_quad_rows = (int)L.quad_rows.size();
  // Only sized here: hessian() fills quad_aux, and counting_and_filling() fills the two Jacobian
  // position arrays.
  L.quad_aux.assign(L.n_quad_terms, 0);
  L.quad_jac_pos1.assign(L.n_quad_terms, 0);
  L.quad_jac_pos2.assign(L.n_quad_terms, 0);
  const slp_coef *c = slp_coefs(p);
  // This runs after the quadratic pass on purpose, so a row with both quadratic terms and
  // coefficients ends as type 0.
  for (int k = 1; k <= slp_ncoefs(p); ++k)
    if (c[k].row >= 1 && c[k].row <= L.m) L.c_type[c[k].row - 1] = 0, L.c_fn_type[c[k].row - 1] = 0;
}

void builder::row_bounds() {
  for (int i = 0; i < L.m; ++i) {
    switch (rtype[i]) {
      case 'E': L.c_lo[i] = L.c_up[i] = rhs[i]; break;
      case 'G': L.c_lo[i] = rhs[i], L.c_up[i] = INF; break;
      case 'L': L.c_lo[i] = -INF, L.c_up[i] = rhs[i]; break;
      // An N row keeps its place, since row numbers are used without any mapping;
      // counting_and_filling() gives it no Jacobian entries.
      case 'N': L.c_lo[i] = L.c_up[i] = 0; break;
      // The range extends downwards from the right-hand side: rhs 10 with range 4 gives 6 to 10.
      case 'R': L.c_lo[i] = rhs[i] - range[i], L.c_up[i] = rhs[i]; break;
      default: ts_printf(p, "1Unknown row type");
    }
  }
  double k0 = 0;
  trns(TRNSgetdblattrib(o, KS_O_OBJCONSTANT, &k0));
  L.obj_constant = k0;
  // For example, with f = 1 and the row -t + g(x) = 5, t equals g(x) - 5, so the objective gets
  // g(x) and its constant drops by 5.
  if (otrow >= 1 && otrow <= nrows) {
    // A transfer row that is still passed is left without Jacobian entries and its formula terms
    // go to the objective, so bounds of 0 fit the emptied row.
    if (otrow <= L.m) L.c_lo[otrow - 1] = L.c_up[otrow - 1] = 0;
    /* coef t = rhs - (the rest of the row): the objective's cost times t
     * is f (the rest) - f rhs */
    L.obj_constant -= f * rhs[otrow - 1];
    L.transfer_rhs = rhs[otrow - 1];
  }
}

// Needs the clamped bounds from bounds(). Starting values come from defaults, then from the
// variables' own values, and k counts the passed columns that have one of their own; k then
// decides whether a point is handed over and which trial points are worth testing.
void builder::initial_point() {
  int n = L.n;
  double div = slp_dc(p, KS_DEFAULTIV);
  std::vector<double> x(std::max(ncols, 1), 0);
  // The default is used only where the column's bounds admit it; elsewhere the start is 0.
  for (int j = 0; j < n; ++j) x[j] = (div >= L.x_lo[j] && div <= L.x_up[j]) ? div : 0;
  int k = 0;
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  // Flag 0x4 marks a variable with an initial value. Columns beyond n are filled too, because
  // validation takes the full vector, but they do not count in k.
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i)
    if ((v[i].flags & 0x4) && v[i].col >= 1 && v[i].col <= ncols) {
      x[v[i].col - 1] = v[i].iv;
      if (v[i].col <= n) ++k;
    }
  if (k == 0) {
    // Without any initial value, a problem with coefficients gets no starting point from here,
    // while one without them starts at all ones.
    if (slp_ncoefs(p) > 0) {
      L.have_initial = false;
      L.x_initial.clear();
    } else {
      L.have_initial = true;
      L.x_initial.assign(n, 1.0);
    }
  } else {
    if (slp_ic(p, KS_FINDIV) != 0) {
      std::vector<double> t = x;
      // Both columns are set to 1 in x and in the trial copy, so that the sums compared below
      // differ only through the trial values.
      if (otcol >= 1) x[otcol - 1] = t[otcol - 1] = 1;
      if (eq >= 1) x[eq - 1] = t[eq - 1] = 1;
      double cur = 0, s2 = 0, ob = 0, inf = 0;
      slp_validatevector(p, x.data(), &cur, &s2, &ob);
      // The trial puts pi/2 (half of acos(-1)) into columns that have no initial value and whose
      // bounds admit it. It replaces the point only if the sum of infeasibilities strictly falls.
      if (k < n && slp_ia(p, KS_TRIGONOMETRIALS) != 0) {
        for (int j = 0; j < n; ++j) {
          slp_var *sv = slp_var_of(p, j + 1);
          if ((sv && (sv->flags & 0x4)) || std::acos(-1.0) / 2 < L.x_lo[j] ||
              std::acos(-1.0) / 2 > L.x_up[j])
            continue;
          t[j] = std::acos(-1.0) / 2;
        }
        slp_validatevector(p, t.data(), &inf, &s2, &ob);
        if (inf < cur) {
          ts_printf(p, "1Adjusting missing initial values");
          x = t, cur = inf;
        }
      }
      if (k == n - 1) {
        bool took = false;
        // Each trial sets all passed columns to one value and must beat the best sum so far. With
        // a current sum of 3 and trial sums 4, 2.5 and 2.7, the second trial is kept.
        for (double val : {div, 1.0, 2.0}) {
          t = x;
          for (int j = 0; j < n; ++j) t[j] = val;
          slp_validatevector(p, t.data(), &inf, &s2, &ob);
          if (inf < cur) x = t, cur = inf, took = true;
        }
        if (took) ts_printf(p, "1Overwriting provided initial values");
      }
    }
    L.have_initial = true;
    L.x_initial.assign(x.begin(), x.begin() + n);
  }
  slp_dc(p, KS_VALIDATIONINDEX_A) = 0;
  slp_dc(p, KS_VALIDATIONINDEX_R) = 0;
  // The test on k also protects the loop: with k = 0 x_initial may have been cleared, and indexing
  // it would read past its end.
  if (slp_ic(p, KS_LOG) >= 5 && k > 0) {
    ts_printf(p, "1Initial point passed to Knitro:");
    for (int j = 0; j < n; ++j) {
      char buf[32];
      slpf::slp_format_double(L.x_initial[j], buf, sizeof buf, 0);
      ts_printf(p, "1%s : %s", slp_colname(p, j + 1), buf);
    }
  }
}

int builder::mixed_integer(int *mip) {
  if (!*mip) return 0;
  int sets = 0, ents = 0;
  trns(TRNSgetintattrib(o, KS_O_SETS, &sets));
  if (sets) {
    ts_printf(p, "1SOS sets are not supported by the selected solver");
    return 1;
  }
  trns(TRNSgetintattrib(o, KS_O_ENTITIES, &ents));
  // Without integer entities the flag is cleared for the caller, and the problem is continuous.
  if (ents == 0) {
    *mip = 0;
    return 0;
  }
  std::vector<char> t(std::max(ncols, 1), 'C');
  if (ncols && trns(TRNSgetcoltype(o, t.data(), 0, ncols - 1))) return 1;
  for (int j = 0; j < ncols; ++j) {
    if (t[j] == 'C') continue;
    if (t[j] != 'B' && t[j] != 'I') {
      ts_printf(p, "1PI, SI and SO variables are not supported by the selected solver");
      return 1;
    }
    // Types are checked for all columns but recorded only for passed ones: 2 for binary, 1 for
    // integer, 0 left for continuous.
    if (j < L.n) L.x_type[j] = t[j] == 'B' ? 2 : 1;
  }
  return 0;
}

// Two calls, first for the number of entries and then for the entries themselves. Row i (0-based)
// owns rind and rval from rstart[i] up to rstart[i + 1].
int builder::row_entries() {
  rstart.assign(nrows + 1, 0);
  if (!nrows) return 0;
  int nz = 0;
  if (int rc = slp_counted_TRNSgetrows(p, o, nullptr, nullptr, nullptr, 0, &nz, 0, nrows - 1)) return rc;
  rind.assign(std::max(nz, 1), 0);
  rval.assign(std::max(nz, 1), 0);
  return slp_counted_TRNSgetrows(p, o, rstart.data(), rind.data(), rval.data(), nz, &nz, 0, nrows - 1);
}

/* The Jacobian: constant positions first (row by row), the others after
 * them; a column has one position per row, which serves its linear entry
 * and every nonlinear term of that column in the row. */
void builder::counting_and_filling() {
  const slp_coef *c = slp_coefs(p);
  ks_formula_cache &fc = L.fc;
  int n = L.n;
  /* the transfer row's linear entries go to the objective, scaled by f */
  if (otrow >= 1 && otrow <= nrows)
    for (int q = rstart[otrow - 1]; q < rstart[otrow]; ++q)
      if (rind[q] < n) {
        // The transfer column's own entry is added here as well, but it is kept out of
        // transfer_cols, which lists the rest of the row.
        L.obj_coef[rind[q]] += f * rval[q];
        if (rind[q] == otcol - 1) continue;
        L.transfer_cols.push_back(rind[q]);
        L.transfer_vals.push_back(rval[q]);
      }
  // Algebraically the cost c and f times the matrix coefficient cancel, as f is -c / coefficient;
  // storing 0 outright keeps a rounding remainder from putting the column into obj_cols.
  if (!noart && otcol >= 1 && otcol <= n) L.obj_coef[otcol - 1] = 0;
  for (int j = 0; j < n; ++j)
    if (L.obj_coef[j] != 0) L.obj_cols.push_back(j);
  L.n_obj_lin = (int)L.obj_cols.size();

  // The constant entries are counted ahead because nonlinear positions start at nlin. The row and
  // column tests here must match those of the main loop below, or the positions would be shifted.
  int nlin = 0;
  for (int i = 1; i <= L.m; ++i)
    if (rtype[i - 1] != 'N' && i != otrow)
      for (int q = rstart[i - 1]; q < rstart[i]; ++q)
        if (rind[q] < n) ++nlin;
  L.n_lin_jac = nlin;
  L.lin_row_start.assign(L.m + 1, 0);
  // A start of -1 marks a coefficient without a map record; the gradient callback skips such a
  // coefficient.
  L.map_start.assign(slp_ncoefs(p) + 1, -1);
  L.map.clear();
  std::vector<int> pos(n, -1);   /* the column's position in the current row */
  std::vector<std::pair<int, int>> lin, nonlin;   /* (variable, constraint) */
  std::vector<double> linv;
  int ad_warned = 0;
  // Returns the column's position in row i, creating one only if the row has none yet. A column
  // with a linear entry keeps its constant position, so nonlinear terms add onto the linear value.
  // With nlin = 5 and two nonlinear entries so far, a new column gets 7. Columns that are not
  // passed give -1.
  auto nonconst = [&](int col0, int i) {
    if (col0 < 0 || col0 >= n) return -1;
    if (pos[col0] < 0) {
      pos[col0] = nlin + (int)nonlin.size();
      nonlin.push_back({col0, i - 1});
    }
    return pos[col0];
  };
  for (int i = 1; i <= L.m; ++i) {
    L.lin_row_start[i] = L.lin_row_start[i - 1];
    if (rtype[i - 1] == 'N' || i == otrow) continue;
    std::vector<int> touched;
    for (int q = rstart[i - 1]; q < rstart[i]; ++q)
      if (rind[q] < n) {
        pos[rind[q]] = (int)lin.size();
        lin.push_back({rind[q], i - 1});
        linv.push_back(rval[q]);
        touched.push_back(rind[q]);
        ++L.lin_row_start[i];
      }
    for (int t = L.quad_row_start[i - 1]; t < L.quad_row_start[i]; ++t) {
      int a = L.quad_col1[t], b = L.quad_col2[t];
      int pa = nonconst(a, i), pb = nonconst(b, i);
      touched.push_back(a), touched.push_back(b);
      // Stored 1-based, so 0 means the column is not passed; the gradient callback subtracts 1
      // again.
      L.quad_jac_pos1[t] = pa + 1;
      L.quad_jac_pos2[t] = pb + 1;
    }
    // r walks coef_row_index from the row's first coefficient and stops at the first one of
    // another row, which relies on the index being grouped by row.
    int r = L.row_first_coef[i];
    for (; r >= 1 && r < (int)L.coef_row_index.size() && L.coef_row_index[r] &&
           c[L.coef_row_index[r]].row == i;
         ++r) {
      int k = L.coef_row_index[r];
      // A record holds the position of the coefficient's column (-1 for the equals column), a 0,
      // and then one position per formula column. A formula of three columns thus takes five
      // words, and the callback reads the variables from the third word on.
      L.map_start[k] = (int)L.map.size();
      int col = c[k].col;
      if (col != eq) {
        // One coefficient that multiplies a real column is enough to turn caching off for the
        // whole link; the flag keeps the message to a single printing.
        if (L.ad_caching == 1 && !ad_warned) {
          ts_printf(p, "1Limited AD caching in the presence of formula*variable constraints");
          ad_warned = 1;
          L.ad_caching = 0;
        }
        L.map.push_back(nonconst(col - 1, i));
        touched.push_back(col - 1);
      } else {
        L.map.push_back(-1);
      }
      L.map.push_back(0);
      int f0 = c[k].formula;
      // The order must be that of fc.cols, as the callback uses the same offset for the partial
      // derivative and for its map word.
      for (int q = 0; f0 >= 1 && f0 <= fc.nformulas && q < fc.count[f0]; ++q) {
        int j = fc.cols[fc.start[f0] + q];
        L.map.push_back(j == eq ? -1 : nonconst(j - 1, i));
        touched.push_back(j - 1);
      }
    }
    // Only the columns used in this row are reset, which avoids clearing all n per row. Left set,
    // they would make the next row write into this row's positions.
    for (int j : touched)
      if (j >= 0 && j < n) pos[j] = -1;
  }
  L.nnz_j = nlin + (int)nonlin.size();
  L.n_nonlin_jac = (int)nonlin.size();
  L.jac_vars.resize(L.nnz_j);
  L.jac_cons.resize(L.nnz_j);
  for (int q = 0; q < nlin; ++q) L.jac_vars[q] = lin[q].first, L.jac_cons[q] = lin[q].second;
  for (size_t q = 0; q < nonlin.size(); ++q)
    L.jac_vars[nlin + q] = nonlin[q].first, L.jac_cons[nlin + q] = nonlin[q].second;
  L.lin_jac_values = linv;
  /* the transfer row's coefficients in no-artificial mode still need
   * their map words for the objective gradient */
  if (otrow >= 1)
    for (int k = 1; k <= slp_ncoefs(p); ++k)
      if (c[k].row == otrow && L.map_start[k] < 0) {
        // The words are only placeholders: the callback sends the transfer row's derivatives to
        // the objective gradient by column number and needs just a start that is not negative.
        L.map_start[k] = (int)L.map.size();
        L.map.push_back(-1);
        L.map.push_back(0);
        int f0 = c[k].formula;
        for (int q = 0; f0 >= 1 && f0 <= fc.nformulas && q < fc.count[f0]; ++q) L.map.push_back(-1);
      }
  ts_printf(p, "1Size of Jacobian: %i (constant %i)", L.nnz_j, L.n_lin_jac);
}

/* The Hessian structure: every pair of the variables of each nonlinear
 * term (the coefficient's column with its formula's variables) and of
 * each quadratic term, upper triangle, one position per pair. */
void builder::hessian() {
  const slp_coef *c = slp_coefs(p);
  ks_formula_cache &fc = L.fc;
  int n = L.n;
  std::map<std::pair<int, int>, int> at;
  // The indices are ordered first, so (4, 2) and (2, 4) share one position and the structure has
  // no duplicates.
  auto position = [&](int a, int b) {
    if (a > b) std::swap(a, b);
    auto it = at.find({a, b});
    if (it != at.end()) return it->second;
    int q = (int)L.hess_rows.size();
    at[{a, b}] = q;
    L.hess_rows.push_back(a);
    L.hess_cols.push_back(b);
    return q;
  };
  for (int t = 0; t < L.n_obj_quad; ++t)
    if (L.obj_quad_col1[t] < n && L.obj_quad_col2[t] < n)
      L.obj_quad_aux[t] = position(L.obj_quad_col1[t], L.obj_quad_col2[t]);
  for (int t = 0; t < L.n_quad_terms; ++t)
    if (L.quad_col1[t] < n && L.quad_col2[t] < n) L.quad_aux[t] = position(L.quad_col1[t], L.quad_col2[t]);
  for (int k = 1; k <= slp_ncoefs(p); ++k) {
    int row = c[k].row, f0 = c[k].formula;
    bool passed = row >= 1 && row <= L.m && rtype[row - 1] != 'N';
    if (!(passed || (row == otrow && otrow >= 1)) || f0 < 1 || f0 > fc.nformulas) continue;
    std::vector<int> vars;
    // The multiplying column belongs to the list because x times f has cross derivatives with it.
    // For x3 f(x1, x3) the list is 3, 1 and the pairs are (3, 3), (3, 1) and (1, 1); the search
    // below keeps 3 from entering twice.
    if (c[k].col != eq && c[k].col <= n) vars.push_back(c[k].col);
    for (int q = 0; q < fc.count[f0]; ++q) {
      int j = fc.cols[fc.start[f0] + q];
      if (j != eq && j <= n && std::find(vars.begin(), vars.end(), j) == vars.end()) vars.push_back(j);
    }
    for (size_t a = 0; a < vars.size(); ++a)
      for (size_t b = a; b < vars.size(); ++b) {
        L.hess_elem_formula.push_back(f0);
        L.hess_elem_col1.push_back(vars[a]);
        L.hess_elem_col2.push_back(vars[b]);
        L.hess_elem_row.push_back(row);
        // Several elements may share a position, so the callback adds them up, and n_hess_elems
        // can exceed nnz_h.
        L.hess_elem_pos.push_back(position(vars[a] - 1, vars[b] - 1));
        // The value 0 stands for no multiplying variable, the equals column being constant at 1.
        L.hess_elem_mult.push_back(c[k].col != eq ? c[k].col : 0);
        L.hess_elem_slot.push_back(0);
      }
  }
  L.nnz_h = (int)L.hess_rows.size();
  L.n_hess_elems = (int)L.hess_elem_formula.size();
}

}  // namespace

/* The value and partial-derivative store of every formula of a
 * coefficient, with the formula's columns. */
void ks_link_formula_cache(TSLPprob p, slp_knitro_link &L) {
  ks_formula_cache &fc = L.fc;
  int nf = p->fm ? slp_formula_store_of(p).count() : 0;
  fc.nformulas = nf;
  fc.start.assign(nf + 1, 0);
  fc.count.assign(nf + 1, 0);
  fc.cols.clear();
  std::vector<char> seen(nf + 1, 0);
  const slp_coef *c = slp_coefs(p);
  for (int k = 1; k <= slp_ncoefs(p); ++k) {
    int f0 = c[k].formula;
    // A formula used by several coefficients is stored once, on its first appearance; formulas no
    // valid coefficient uses keep a count of 0.
    if (c[k].row < 1 || c[k].col < 1 || f0 < 1 || f0 > nf || seen[f0]) continue;
    seen[f0] = 1;
    std::vector<int> cols;
    // If the columns cannot be found the list is emptied, so the formula gets no derivative slots.
    if (slp_construct_formula_columns(p, f0, cols)) cols.clear();
    fc.start[f0] = (int)fc.cols.size();
    fc.count[f0] = (int)cols.size();
    fc.cols.insert(fc.cols.end(), cols.begin(), cols.end());
  }
  fc.value.assign(nf + 1, 0);
  // part runs parallel to cols: the derivative by cols[q] is at part[q]. At least one slot is kept
  // even without columns.
  fc.part.assign(std::max<size_t>(fc.cols.size(), 1), 0);
  fc.mark.reset(new std::atomic<unsigned char>[nf + 1]);
  fc.claim.reset(new std::atomic<unsigned char>[nf + 1]);
  // The flags are written one by one because atomics cannot be copied, and their arrays are not to
  // be read before this.
  for (int f0 = 0; f0 <= nf; ++f0) fc.mark[f0] = 0, fc.claim[f0] = 0;
}

/* 0; 1 for the error end; -1 when memory ran out; else the failing
 * routine's code. May clear *mip. */
int slp_knitro_build(TSLPprob p, slp_knitro_link &L, int *mip) {
  builder b(p, L);
  double mc = ks_da(p, KS_OBJTRANSFERMATRIXCOEFF);
  // For example, an objective coefficient of 1 with a matrix coefficient of 2 gives f = -0.5; a
  // matrix coefficient of 0 would divide by zero and takes 1 instead.
  b.f = mc != 0 ? -ks_da(p, KS_OBJTRANSFEROBJCOEFF) / mc : 1.0;
  L.objfactor = b.f;
  L.transfer_coef = mc;
  // Undoing the construction may change the problem's size, so the counts taken by the builder's
  // constructor are read again right after it.
  if ((slp_ia(p, KS_STATE) & 0x1) && slp_unconstruct(p)) return 1;
  b.ncols = slp_ncols(p);
  b.nrows = slp_nrows(p);
  b.no_artificial();
  // Set before counting_and_filling(), which may withdraw it.
  L.ad_caching = slp_ia(p, KS_JACOBIAN_MODE) == 3 && slp_ia(p, KS_HESSIAN_MODE) == 3;
  b.variables();
  b.objective();
  if (b.bounds()) return 1;
  b.constraints();
  if (b.rows()) return 1;
  b.quadratics();
  b.row_bounds();
  b.initial_point();
  if (b.mixed_integer(mip)) return 1;
  slp_coef_row_index ri;
  if (int rc = slp_coef_build_row_index(p, &ri, 0)) return rc;
  // Entry 0 is copied along so that positions stay 1-based; the link needs its own copy because ri
  // is freed below.
  L.coef_row_index.assign(ri.numbers, ri.numbers + ri.count + 1);
  L.row_first_coef.assign(b.nrows + 2, 0);
  for (int r = 1; r <= b.nrows; ++r) L.row_first_coef[r] = ri.starts[r];
  slp_coef_free_row_index(p, &ri);
  // Must come before counting_and_filling() and hessian(), which both read the formulas' columns
  // from the cache.
  ks_link_formula_cache(p, L);
  if (int rc = b.row_entries()) return rc;
  b.counting_and_filling();
  double t0 = slp_now();
  b.hessian();
  ks_da(p, KS_TIME_GEN_HESSIAN) = (double)(long)(slp_now() - t0);
  return 0;
}
