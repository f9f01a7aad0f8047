/* construct_analyse.cpp: the analyse phase of construction. Once per
 * problem it checks complementary pairs, finds the objective row, flags
 * and sizes the coefficient formulas, has the function instances found,
 * makes every column of a nonlinear formula an SLP variable, lists the
 * columns of every formula in FormValue, reads the variables' bounds,
 * settles the derivative modes and thread count, runs the analytic set-up
 * and gives the variables their starting values. Every return marks the
 * problem as analysed. */
#include "construct.h"
#include "coef.h"
#include "../userfunc/userfunc.h"

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct analyse_work {
  TRNSprob o;
  int ncols = 0;
  int maxlisted = 0;     /* the most columns of a listed formula */
  int longest = 0;       /* the largest expanded size of the "=" formulas */
};

int slp_analyse_complementary(TSLPprob p, analyse_work &w) {
  unsigned n = p->dims[D_CMPL].used;
  const slp_cmpl *q = slp_items<slp_cmpl>(p, A_CMPL);
  if (!n || !q || slp_ia(p, TSLP_SOLVERSELECTED) != 1) return 0;
  int bad = 0;
  for (unsigned k = 0; k < n; ++k)
    for (int c : {q[k].a, q[k].b}) {
      double lb = 0;
      if (int rc = slp_trns_ok(p, TRNSgetlb(w.o, &lb, c - 1, c - 1))) return rc;
      if (lb == 0) continue;   /* a NaN is no zero */
      if (!bad++)
        ts_printf(p, "1Complementary variable %s has a lower bound of %f\n", slp_colname(p, c), lb);
    }
  if (!bad) return 0;
  ts_printf(p, "1ERROR: Complementary variables must have a zero lower bound\n");
  return SLP_ERR_CHECK;
}

/* The objective row by the optimizer's name of it. The name buffer is
 * sized by the optimizer's own answer for the name's length (it reports
 * no name-length attribute), so no name is ever cut. */
int slp_analyse_objective_row(TSLPprob p, analyse_work &w) {
  int len = 0;
  if (int rc = slp_trns_ok(p, TRNSgetstrattrib(w.o, 3003, nullptr, 0, &len))) return rc;
  std::string name((size_t)(len > 0 ? len : 0) + 11, '\0');
  if (int rc = slp_trns_ok(p, TRNSgetstrattrib(w.o, 3003, &name[0], (int)name.size(), &len)))
    return rc;
  size_t cut = 0;
  while (cut < name.size() && (unsigned char)name[cut] > ' ') ++cut;
  name.resize(cut);
  if (name.empty()) return 0;
  int idx = -1;
  if (int rc = slp_trns_ok(p, TRNSgetindex(w.o, 1, name.c_str(), &idx))) return rc;
  slp_ia(p, SLPK_NLOBJROW) = idx + 1;
  return 0;
}

/* A coefficient of the "=" column: its row's type decides whether its
 * formula is listed and sized. */
int slp_analyse_equals_coef(TSLPprob p, analyse_work &w, slp_coef &c, int k) {
  c.errors = 0;
  char type = 0;
  if (int rc = slp_trns_ok(p, TRNSgetrowtype(w.o, &type, c.row - 1, c.row - 1))) return rc;
  if (type == 'N' && c.row == slp_ia(p, SLPK_NLOBJROW)) {
    ts_printf(p,
              "4TSLP ERROR: nonlinear coefficient in neutral objecive row '%s'. \nPlease use an "
              "objective transfer row instead.",
              slp_rowname(p, c.row));
    return SLP_ERR_CHECK;
  }
  if (type == 'N') {
    c.flags |= SLPCOEF_FREE_EQUALS;
    return 0;
  }
  c.flags &= ~SLPCOEF_FREE_EQUALS;
  int number = 0;
  slpf::slp_formula *f = slp_construct_coef_formula(p, k, &number);
  if (!f) return 0;
  std::vector<int> cols;
  if (int rc = slp_construct_formula_columns(p, number, cols)) return rc;
  if ((int)cols.size() > w.maxlisted) w.maxlisted = (int)cols.size();
  if (f->expanded > w.longest) w.longest = f->expanded;
  return 0;
}

int slp_analyse_scan_coefs(TSLPprob p, analyse_work &w) {
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  slp_coef *c = slp_coefs(p);
  for (int k = 1; k <= slp_ncoefs(p); ++k) {
    if (c[k].row < 1 || c[k].col < 1) continue;
    if (c[k].col != eq) {
      if (slpf::slp_formula *f = slp_construct_coef_formula(p, k, nullptr)) f->flags |= SLPF_ORDINARY;
      continue;
    }
    if (int rc = slp_analyse_equals_coef(p, w, c[k], k)) return rc;
  }
  return 0;
}

int slp_analyse_sizes(TSLPprob p, analyse_work &w) {
  int q1 = 0, q2 = 0;
  if (int rc = slp_counted_TRNSgetintattrib(p, w.o, TRNS_QELEMS, &q1)) return rc;
  if (int rc = slp_counted_TRNSgetintattrib(p, w.o, 1232, &q2)) return rc;
  if (w.longest) ts_printf(p, "1Maximum expanded nl-formula size: %i", w.longest);
  if (q1 + q2) ts_printf(p, "1Quadratic formula size: %i", q1 + q2);
  slp_ia(p, SLPK_LONGESTEXPANDEDFORMULA) = w.longest;
  return 0;
}

int slp_analyse_make_var(TSLPprob p, int col1) {
  if (col1 < 1 || col1 > slp_ncols(p)) return 0;
  return slp_make_var(p, col1 - 1) ? 0 : -1;
}

int slp_analyse_coef_vars(TSLPprob p) {
  const slp_coef *c = slp_coefs(p);
  for (int k = 1; k <= slp_ncoefs(p); ++k)
    if (c[k].row >= 1 || c[k].col >= 1) slp_analyse_make_var(p, c[k].col);
  return 0;
}

/* The column lists of the formulas in FormValue, in coefficient order: the
 * run of a formula starts with its value item, followed by its columns.
 * The first run starts at item 1: item 0 holds no run, as entry 0 of
 * every array, so nothing that addresses "item 1 of no run" (second
 * partials without a Hessian slot) lands in the first formula's slots. */
int slp_analyse_column_lists(TSLPprob p) {
  std::vector<int> cols;
  unsigned total = 0;
  for (int k = 1; k <= slp_ncoefs(p); ++k) {
    int number = 0;
    if ((slp_coefs(p)[k].flags & SLPCOEF_FREE_EQUALS) || !slp_construct_coef_formula(p, k, &number))
      continue;
    if (int rc = slp_construct_formula_columns(p, number, cols)) return rc;
    total += (unsigned)cols.size() + 1;
  }
  if (total == 0) {
    p->dims[D_FORMVALUE].used = 0;
    return 0;
  }
  if (int rc = slp_grow_to(p, D_FORMVALUE, total + 2)) return rc;
  memset(slp_items<slp_formvalue>(p, A_FORMVALUE), 0, sizeof(slp_formvalue));
  int start = 1;
  for (int k = 1; k <= slp_ncoefs(p); ++k) {
    int number = 0;
    slpf::slp_formula *f = (slp_coefs(p)[k].flags & SLPCOEF_FREE_EQUALS)
                               ? nullptr : slp_construct_coef_formula(p, k, &number);
    if (!f) continue;
    if (int rc = slp_construct_formula_columns(p, number, cols)) return rc;
    slp_formula_ncols(*f) = (int)cols.size();
    slp_formula_colstart(*f) = start;
    slp_formvalue *fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
    memset(&fv[start], 0, sizeof(slp_formvalue) * (cols.size() + 1));
    for (size_t i = 0; i < cols.size(); ++i) {
      fv[start + 1 + (int)i].column = cols[i];
      if (int rc = slp_analyse_make_var(p, cols[i])) return rc;
      if (slp_var *v = slp_var_of(p, cols[i] - 1)) v->flags |= SLPV_IN_FORMULA;
    }
    start += (int)cols.size() + 1;
  }
  p->dims[D_FORMVALUE].used = (unsigned)start;
  return 0;
}

int slp_analyse_ivf_vars(TSLPprob p) {
  std::vector<int> cols;
  for (int i = 1; i <= slp_nvars(p); ++i) {
    int ivf = slp_construct_vars(p)[i].ivf;
    if (!ivf) continue;
    if (int rc = slp_construct_formula_columns(p, ivf, cols)) return rc;
    for (int c : cols)
      if (int rc = slp_analyse_make_var(p, c)) return rc;
  }
  return 0;
}

int slp_analyse_bounds(TSLPprob p, analyse_work &w) {
  for (int i = 1; i <= slp_nvars(p); ++i) {
    slp_var &v = slp_construct_vars(p)[i];
    if (v.flags & SLPV_BOUNDS_READ) continue;
    if (v.col < 1 || v.col > slp_ncols(p)) continue;
    if (int rc = slp_trns_ok(p, TRNSgetlb(w.o, &slp_var_lower(v), v.col - 1, v.col - 1))) return rc;
    if (int rc = slp_trns_ok(p, TRNSgetub(w.o, &slp_var_upper(v), v.col - 1, v.col - 1))) return rc;
    v.flags |= SLPV_BOUNDS_READ;
    if (slp_var_lower(v) == slp_var_upper(v)) {
      v.flags |= SLPV_FIXED;
      slp_construct_cols(p)[v.col].flags |= SLPV_FIXED;
    }
  }
  return 0;
}

void slp_analyse_report_modes(TSLPprob p) {
  static const char *const jac[] = {"  Jacobian: numerical derivatives",
                                    "  Jacobian: symbolic differentiation",
                                    "  Jacobian: automatic differentiation"};
  static const char *const hes[] = {"  Hessian:  numerical derivatives",
                                    "  Hessian:  symbolic differentiation",
                                    "  Hessian:  automatic differentiation"};
  int j = slp_ia(p, SLPK_JACOBIAN_MODE), h = slp_ia(p, SLPK_HESSIAN_MODE);
  if (j >= 1 && j <= 3) ts_printf(p, "1%s", jac[j - 1]);
  if (slp_ia(p, TSLP_SOLVERSELECTED) == 1 && h >= 1 && h <= 3) ts_printf(p, "1%s", hes[h - 1]);
}

int slp_analyse_setup(TSLPprob p) {
  slp_da(p, SLPK_TIME_GEN_JACOBIAN) = 0;
  if (slp_ia(p, SLPK_JACOBIAN_MODE) == 2) {
    time_t t0 = time(nullptr);
    if (int rc = slp_analytic_setup(p)) return rc;
    slp_da(p, SLPK_TIME_GEN_JACOBIAN) = (double)(time(nullptr) - t0);
    return 0;
  }
  for (int k = 1; k <= slp_ncoefs(p); ++k)
    if (slpf::slp_formula *f = slp_construct_coef_formula(p, k, nullptr)) f->flags &= ~SLPF_NO_ANALYTIC;
  return 0;
}

void slp_analyse_clear_calls(TSLPprob p) {
  for (int i = 1; i <= slp_uf_count(p); ++i) {
    slp_uf(p, i)[UF_CALLS] = 0;
    slp_uf_settime(slp_uf(p, i), 0);
  }
  for (int i = 1; p->arr[A_IF] && i <= (int)p->dims[D_IF].used; ++i) {
    slp_if(p, i)[UF_CALLS] = 0;
    slp_uf_settime(slp_if(p, i), 0);
  }
  slp_ia(p, SLPK_BARSTALLING) = 0;
}

int slp_analyse_steps(TSLPprob p, analyse_work &w, int flag) {
  if (int rc = slp_analyse_complementary(p, w)) return rc;
  if (int rc = slp_analyse_objective_row(p, w)) return rc;
  w.maxlisted = w.ncols;
  if (int rc = slp_analyse_scan_coefs(p, w)) return rc;
  if (int rc = slp_analyse_sizes(p, w)) return rc;
  if (int rc = slp_construct_find_instances(p)) return rc;
  if (int rc = slp_construct_instance_names(p)) return rc;
  if (int rc = slp_construct_dependency_matrices(p)) return rc;
  if (int rc = slp_analyse_coef_vars(p)) return rc;
  if (int rc = slp_analyse_column_lists(p)) return rc;
  if (int rc = slp_analyse_ivf_vars(p)) return rc;
  if (int rc = slp_analyse_bounds(p, w)) return rc;
  if (int rc = slp_construct_derivative_modes(p, w.longest)) return rc;
  if (int rc = slp_construct_threads(p)) return rc;
  slp_analyse_report_modes(p);
  if (int rc = slp_analyse_setup(p)) return rc;
  slp_analyse_clear_calls(p);
  if (flag == 0 && slp_nvars(p) > 0 && slp_ncoefs(p) > 0) return slp_construct_starting_values(p);
  return 0;
}

}  // namespace

int slp_construct_analyse(TSLPprob p, int flag) {
  if (!p->trns) return SLP_ERR_CHECK;
  if (int rc = slp_sync_dimensions(p)) return rc;
  analyse_work w;
  w.o = (TRNSprob)p->trns;
  int rc = slp_counted_TRNSgetintattrib(p, w.o, TRNS_COLS, &w.ncols);
  if (!rc && !(slp_ia(p, TSLP_STATE) & SLP_STATE_ANALYSED)) rc = slp_analyse_steps(p, w, flag);
  slp_construct_instances_done(p);
  slp_construct_list_instances(p);
  /* only a finished analysis counts as done: after a failure the next
   * construction analyses again (every step starts afresh), since a
   * problem never augmented cannot be unconstructed to clear the mark */
  if (rc == 0) slp_ia(p, TSLP_STATE) |= SLP_STATE_ANALYSED;
  return rc;
}
