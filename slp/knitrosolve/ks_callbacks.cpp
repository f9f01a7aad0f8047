/* ks_callbacks.cpp: the solver's requests answered from the problem's
 * formulas: objective and constraint values, the objective gradient and
 * the Jacobian, the Hessian of the Lagrangian. The linear and quadratic
 * parts come from the link record; the formula terms are evaluated at the
 * solver's point, serially or by the tasks of the parallel passes, whose
 * results the formula cache of the link carries (marks 0x1 value, 0x2
 * partial derivatives). */
#include "knitrosolve.h"
#include "../partials/partials.h"

#include <cmath>
#include <map>
#include <utility>

namespace {

enum { KS_CB_INTERRUPT = 18 };

/* The point into the columns (and the call's private copy of them), the
 * equals column at 1. */
void take_point(TSLPprob p, slp_knitro_link &L, const double *x) {
  slp_col *cols = slp_items<slp_col>(p, A_COLS);
  int nc = slp_ncols(p), eq = slp_ia(p, KS_EQUALSCOLUMN);
  for (int j = 0; j < L.n && cols; ++j) cols[j + 1].value = x[j];
  if (cols && eq >= 1 && eq <= nc) cols[eq].value = 1.0;
  L.point.assign(nc + 1, 0.0);
  for (int j = 1; cols && j <= nc; ++j) L.point[j] = cols[j].value;
}

void clear_marks(slp_knitro_link &L, unsigned char bits) {
  for (int f = 0; f <= L.fc.nformulas; ++f) {
    L.fc.mark[f] &= (unsigned char)~bits;
    L.fc.claim[f] &= (unsigned char)~bits;
  }
}

/* A coefficient's formula value: from the cache when a pass left it,
 * else evaluated here (errors counted into *e); the evaluator's failure
 * is returned. */
int formula_value(TSLPprob p, slp_knitro_link &L, int f, double *v, int *e) {
  if (L.fc.mark[f] & 0x1) {
    *v = L.fc.value[f];
    return 0;
  }
  int errors = 0;
  slp_ia(p, KS_EVALUATIONERRORS) = 0;
  int rc = ks_eval_formula_at(p, f, L.point.data(), v, &errors);
  if (errors) {
    slp_ia(p, KS_EVALUATIONERRORS) = 1;
    slp_ia(p, KS_TOTALEVALUATIONERRORS) += errors;
  }
  *e += slp_ia(p, KS_EVALUATIONERRORS);
  return rc;
}

/* The problem is the solve's own and checked by the driver: the internal
 * check, without the exported call's handle lookup under the global lock
 * at every function evaluation. */
bool interrupted(TSLPprob p) {
  if (slp_checkinterrupt(p)) return true;
  slp_callback &cb = p->cb[KS_CB_INTERRUPT];
  return cb.fn && ((TSLPcbvoid)cb.fn)(p, cb.data) != 0;
}

double quad_sum(const double *x, int count, const double *q, const int *a, const int *b) {
  double s = 0;
  for (int t = 0; t < count; ++t) s += a[t] == b[t] ? q[t] * x[a[t]] * x[a[t]] : 2 * q[t] * x[a[t]] * x[b[t]];
  return s;
}

/* The partial derivatives of formula f at the call's point, into the
 * cache (computed once per point). */
void formula_partials(TSLPprob p, slp_knitro_link &L, int f) {
  ks_formula_cache &fc = L.fc;
  if (fc.mark[f] & 0x2) return;
  int rc = ks_formula_partials_at(p, f, fc.cols.data() + fc.start[f], fc.count[f], L.point.data(),
                                  fc.part.data() + fc.start[f]);
  if (rc >= 100) slp_ia(p, KS_TOTALEVALUATIONERRORS) += rc / 100;
  fc.mark[f] |= 0x2;
}

/* The derivatives of every formula term: x_col f + ... adds f to the
 * column's entry and x_col df/dx_j to each formula variable's; the
 * transfer row's go to the objective gradient scaled by d. */
void coefficient_derivatives(TSLPprob p, slp_knitro_link &L, double *J, double *g) {
  const slp_coef *c = slp_coefs(p);
  ks_formula_cache &fc = L.fc;
  int eq = slp_ia(p, KS_EQUALSCOLUMN), otrow = slp_ia(p, KS_OBJTRANSFERROW), e = 0;
  for (int k = 1; k <= slp_ncoefs(p); ++k) {
    int s = L.map_start[k], f = c[k].formula;
    if (s < 0 || f < 1 || f > fc.nformulas) continue;
    bool toobj = c[k].row == otrow && otrow >= 1;
    double xc = c[k].col == eq ? 1.0 : L.point[c[k].col];
    formula_partials(p, L, f);
    if (c[k].col != eq) {
      double v = 0;
      formula_value(p, L, f, &v, &e);
      if (toobj) {
        if (c[k].col <= L.n) g[c[k].col - 1] += L.objfactor * v;
      } else if (L.map[s] >= 0) {
        J[L.map[s]] += v;
      }
    }
    for (int q = 0; q < fc.count[f]; ++q) {
      int j = fc.cols[fc.start[f] + q];
      double d = xc * fc.part[fc.start[f] + q];
      if (toobj) {
        if (j != eq && j <= L.n) g[j - 1] += L.objfactor * d;
      } else if (L.map[s + 2 + q] >= 0) {
        J[L.map[s + 2 + q]] += d;
      }
    }
  }
}

/* The second derivative of element k by differences of x_mult f at four
 * points around the call's point (steps from the differencing controls). */
double numerical_element(TSLPprob p, slp_knitro_link &L, int k) {
  int f = L.hess_elem_formula[k], a = L.hess_elem_col1[k], b = L.hess_elem_col2[k];
  int mult = L.hess_elem_mult[k];
  std::vector<double> &x = L.point;
  double xa = x[a], xb = x[b], da = slp_dc(p, KS_DELTA_A), dr = slp_dc(p, KS_DELTA_R);
  double hb = std::fabs(da + dr * std::fabs(xb)), ha = std::fabs(da + dr * std::fabs(xa));
  const double sb[4] = {hb, -hb, hb, -hb}, sa[4] = {ha, ha, -ha, -ha};
  double u[4];
  for (int q = 0; q < 4; ++q) {
    x[b] = xb;
    x[a] = xa;
    x[b] += sb[q];
    x[a] += sa[q];
    int errors = 0;
    ks_eval_formula_at(p, f, x.data(), &u[q], &errors);
    if (mult) u[q] *= x[mult];
  }
  x[b] = xb;
  x[a] = xa;
  return (u[0] - u[2] - u[1] + u[3]) / (4 * hb * ha);
}

/* A formula's first and second partial derivatives at the call's point
 * (the columns hold it), from the library's evaluation with exact second
 * derivatives; ok false when that evaluation did not take the formula. */
struct second_order {
  bool ok = false;
  std::map<int, double> first;
  std::map<std::pair<int, int>, double> second;
  double d1(int c) const {
    auto it = first.find(c);
    return it == first.end() ? 0.0 : it->second;
  }
  double d2(int a, int b) const {
    auto it = second.find({std::min(a, b), std::max(a, b)});
    return it == second.end() ? 0.0 : it->second;
  }
};

second_order analytic_partials(TSLPprob p, int f) {
  second_order r;
  int start = slp_formula_start(p, f);
  if (start <= 0) return r;
  TSLPdim *dim = &p->dims[D_CALCSTAK], *wd = &p->dims[D_HESSWORK];
  if (wd->capacity < 1000) {
    wd->need = 1000;
    if (slp_grow(p, wd)) return r;
  }
  if (slp_grow_to(p, D_CALCSTAK, 2u * (unsigned)slp_ncols(p) + 100u)) return r;
  slp_calcstack_entry **st = (slp_calcstack_entry **)&p->arr[A_CALCSTAK];
  slp_hess_work **w1 = (slp_hess_work **)&p->arr[A_HESS1];
  slp_hess_work **w2 = (slp_hess_work **)&p->arr[A_HESS2];
  dim->used = 0;
  int rc = slp_analytic_eval_stack(p, slp_coef_tokens(p) + start, 0.0, SLP_EVAL_PLAIN, st, dim,
                                   0, nullptr, nullptr, w1, w2, wd);
  if (rc && !(rc > 0 && rc % 100 == 0)) return r;
  int end = (int)dim->used - 1;
  if (end < 1 || (*st)[end].kind != SLP_K_END) return r;
  for (int q = end - 2; q >= end - (*st)[end].number; --q) {
    const slp_calcstack_entry &e = (*st)[q];
    if (e.kind == SLP_K_FIRST) r.first[e.number] += e.value;
    else if (e.kind == SLP_K_SECOND)
      r.second[{std::min(e.number, e.second), std::max(e.number, e.second)}] += e.value;
  }
  dim->used = 0;
  r.ok = true;
  return r;
}

/* The second derivative of element k, x_mult f by columns a and b:
 * x_mult f_ab plus f_b where mult is a and f_a where mult is b. */
double analytic_element(const slp_knitro_link &L, int k, const second_order &d) {
  int a = L.hess_elem_col1[k], b = L.hess_elem_col2[k], m = L.hess_elem_mult[k];
  if (!m) return d.d2(a, b);
  double v = L.point[m] * d.d2(a, b);
  if (m == a) v += d.d1(b);
  if (m == b) v += d.d1(a);
  return v;
}

/* Whether formula f takes the four-point differences: the Hessian mode
 * asks for them, or the formula is marked not to be differentiated. */
bool numerical_only(TSLPprob p, int f) {
  if (slp_ia(p, KS_HESSIAN_MODE) == 1) return true;
  const std::vector<slpf::slp_formula> &fs = slp_formula_store_of(p).formulas;
  return f < 1 || (size_t)f >= fs.size() || (fs[(size_t)f].flags & 0x10000000);
}

}  // namespace

void ks_hessian_values(TSLPprob p, slp_knitro_link &L, int request, const double *lambda,
                       double *H) {
  for (int q = 0; q < L.nnz_h; ++q) H[q] = 0;
  if (request == 3)
    for (int t = 0; t < L.n_obj_quad; ++t) H[L.obj_quad_aux[t]] += 2 * L.obj_quad_coef[t];
  for (int r : L.quad_rows)
    if (lambda[r] != 0)
      for (int t = L.quad_row_start[r]; t < L.quad_row_start[r + 1]; ++t)
        H[L.quad_aux[t]] += 2 * L.quad_coef[t] * lambda[r];
  int otrow = slp_ia(p, KS_OBJTRANSFERROW);
  /* by formula, at this point; embedded formulas' groups kept from an
     earlier point are dropped first */
  std::map<int, second_order> partials;
  if (slp_ia(p, KS_HESSIAN_MODE) != 1) slp_analytic_clear_calc_cache(p, ~(0x2 | SLP_HESS_CACHED));
  for (int k = 0; k < L.n_hess_elems; ++k) {
    int r = L.hess_elem_row[k];
    double w;
    if (r == otrow && otrow >= 1) {
      if (request == 8) continue;
      w = L.objfactor;
    } else {
      w = lambda[r - 1];
      if (w == 0) continue;
    }
    int f = L.hess_elem_formula[k];
    if (numerical_only(p, f)) {
      H[L.hess_elem_pos[k]] += w * numerical_element(p, L, k);
      continue;
    }
    auto it = partials.find(f);
    if (it == partials.end()) it = partials.emplace(f, analytic_partials(p, f)).first;
    H[L.hess_elem_pos[k]] += w * (it->second.ok ? analytic_element(L, k, it->second)
                                                : numerical_element(p, L, k));
  }
}

int slp_knitro_func_cb(int, int, int, int, int, const double *x, const double *, double *obj,
                       double *c, double *, double *, double *, double *, void *user) {
  TSLPprob p = ((slp_knitro_user *)user)->problem;
  slp_knitro_link *Lp = slp_knitro_link_of(p);
  if (!Lp) return KS_EVAL_FAILED;
  slp_knitro_link &L = *Lp;
  int total0 = slp_ia(p, KS_TOTALEVALUATIONERRORS);
  if (interrupted(p)) return KS_EVAL_STOP;
  for (int i = 0; i < L.m; ++i) {
    double s = 0;
    for (int k = L.lin_row_start[i]; k < L.lin_row_start[i + 1]; ++k) s += L.lin_jac_values[k] * x[L.jac_vars[k]];
    c[i] = s;
  }
  take_point(p, L, x);
  int e = 0;
  if (L.parallel_mode != 0 && L.n_tasks > 0) {
    clear_marks(L, 0x1 | 0x2);
    slp_ia(p, KS_EVALUATIONERRORS) = 0;
    if (ks_run_pass(p, L, 0) == 0) e = L.task_errors.load() ? 1 : 0;
  } else {
    clear_marks(L, 0x1 | 0x2);
  }
  const slp_coef *cf = slp_coefs(p);
  int eq = slp_ia(p, KS_EQUALSCOLUMN), otrow = slp_ia(p, KS_OBJTRANSFERROW);
  int ncoef = (int)L.coef_row_index.size() - 1;
  auto row_terms = [&](int r, auto add) {
    int q = r >= 1 && r < (int)L.row_first_coef.size() ? L.row_first_coef[r] : 0;
    for (; q >= 1 && q <= ncoef && L.coef_row_index[q] && cf[L.coef_row_index[q]].row == r; ++q) {
      const slp_coef &k = cf[L.coef_row_index[q]];
      double v = 0;
      if (formula_value(p, L, k.formula, &v, &e)) return (int)KS_EVAL_FAILED;
      add(k, v);
    }
    return 0;
  };
  for (int i = 0; i < L.m; ++i) {
    int r = i + 1;
    if (r == otrow) continue;
    if (row_terms(r, [&](const slp_coef &k, double v) {
          c[i] += k.col == eq ? v : L.point[k.col] * v;
        }))
      return KS_EVAL_FAILED;
  }
  double o = L.obj_constant, t = 0;
  if (otrow >= 1 && row_terms(otrow, [&](const slp_coef &k, double v) {
        t += k.col == eq ? v : L.point[k.col] * v;
      }))
    return KS_EVAL_FAILED;
  L.transfer_terms = t;
  o += L.objfactor * t;
  for (int i : L.quad_rows)
    c[i] += quad_sum(x, L.quad_row_start[i + 1] - L.quad_row_start[i], L.quad_coef.data() + L.quad_row_start[i],
                     L.quad_col1.data() + L.quad_row_start[i], L.quad_col2.data() + L.quad_row_start[i]);
  for (int j : L.obj_cols) o += L.obj_coef[j] * x[j];
  o += quad_sum(x, L.n_obj_quad, L.obj_quad_coef.data(), L.obj_quad_col1.data(), L.obj_quad_col2.data());
  *obj = o;
  return e || slp_ia(p, KS_TOTALEVALUATIONERRORS) != total0 ? KS_EVAL_ERRORS : 0;
}

/* The deterministic timers the problem's work is charged to (the node's
 * optimizer problem of the mixed-integer search, a multistart job's task
 * queue), each advanced by one per gradient; a failure is counted. */
static void advance_timers(TSLPprob p) {
  if (p->node_timer_problem && TRNSadvancedetimer((TRNSprob)p->node_timer_problem, 1))
    ++slp_ia(p, KS_ERRORTRAP);
  if (p->work_timer && TRNS_dpq_advancetimer((TRNSdpq)p->work_timer, 1)) ++slp_ia(p, KS_ERRORTRAP);
}

int slp_knitro_grad_cb(int, int, int, int, int, const double *x, const double *, double *,
                       double *, double *g, double *J, double *, double *, void *user) {
  TSLPprob p = ((slp_knitro_user *)user)->problem;
  slp_knitro_link *Lp = slp_knitro_link_of(p);
  if (!Lp) return 0;
  slp_knitro_link &L = *Lp;
  slp_ia(p, KS_STATE) = (slp_ia(p, KS_STATE) & ~0x70) | 0x40;
  take_point(p, L, x);
  double dz = slp_dc(p, KS_DELTA_Z);
  int jmode = slp_ia(p, KS_JACOBIAN_MODE);
  slp_dc(p, KS_DELTA_Z) = 0;
  if (L.ad_caching == 1) {
    L.ad_point.assign(x, x + L.n);
    L.grad_ad_cached = 1;
  } else {
    L.grad_ad_cached = 0;
  }
  slp_ia(p, KS_EVALUATIONERRORS) = 0;
  clear_marks(L, 0x1 | 0x2);
  if (L.parallel_mode != 0 && L.n_tasks > 0) ks_run_pass(p, L, 2);
  for (int j = 0; j < L.n; ++j) g[j] = L.obj_coef[j];
  for (int t = 0; t < L.n_obj_quad; ++t) {
    int a = L.obj_quad_col1[t], b = L.obj_quad_col2[t];
    double q = L.obj_quad_coef[t];
    g[a] += 2 * q * x[b];
    if (a != b) g[b] += 2 * q * x[a];
  }
  for (int k = 0; k < L.n_lin_jac; ++k) J[k] = L.lin_jac_values[k];
  for (int k = L.n_lin_jac; k < L.nnz_j; ++k) J[k] = 0;
  for (int t = 0; t < L.n_quad_terms; ++t) {
    int a = L.quad_col1[t], b = L.quad_col2[t];
    double q = L.quad_coef[t];
    if (a != b) {
      J[L.quad_jac_pos1[t] - 1] += 2 * q * x[b];
      J[L.quad_jac_pos2[t] - 1] += 2 * q * x[a];
    } else {
      J[L.quad_jac_pos1[t] - 1] += 2 * q * x[a];
    }
  }
  coefficient_derivatives(p, L, J, g);
  slp_ia(p, KS_JACOBIAN_MODE) = jmode;
  slp_dc(p, KS_DELTA_Z) = dz;
  advance_timers(p);
  return 0;
}

int slp_knitro_hess_cb(int request, int, int, int, int, const double *x, const double *lambda,
                       double *, double *, double *, double *, double *H, double *, void *user) {
  TSLPprob p = ((slp_knitro_user *)user)->problem;
  slp_knitro_link *Lp = slp_knitro_link_of(p);
  if (!Lp) return 0;
  slp_knitro_link &L = *Lp;
  slp_ia(p, KS_STATE) = (slp_ia(p, KS_STATE) & ~0x70) | 0x40;
  take_point(p, L, x);
  if (request != 3 && request != 8) return 0;
  bool same = L.grad_ad_cached == 1 && (int)L.ad_point.size() == L.n;
  for (int j = 0; same && j < L.n; ++j) same = L.ad_point[j] == x[j];
  if (!same) {
    if (L.grad_ad_cached == 1) ++L.hess_cache_misses, L.grad_ad_cached = 0;
    clear_marks(L, 0x1 | 0x2);
  }
  ks_hessian_values(p, L, request, lambda, H);
  if (slp_ic(p, KS_TESTDERIVATIVES) == 2) slp_knitro_hess_cb_tests(request, L, p, x, lambda, H);
  return 0;
}
