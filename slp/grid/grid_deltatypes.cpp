/* grid_deltatypes.cpp: setting delta types, rounding a perturbation step
 * to a variable's delta type, and snapping a grid variable onto its grid.
 * The problem writers' written row type sits with the file subsystem
 * (mpsfile/mps_util.cpp). */
#include "grid.h"

#include <cmath>

namespace {

slp_var *vars(TSLPprob p) { return slp_items<slp_var>(p, A_VARS); }
int nvars(TSLPprob p) { return p->arr[A_VARS] ? (int)p->dims[D_VARS].used : 0; }
slp_var *var_at(TSLPprob p, int var) {
  return var >= 1 && var <= nvars(p) ? &vars(p)[var] : nullptr;
}

int check_columns(TSLPprob p, int n, const int *cols) {
  int nc = slp_ncols(p);
  for (int i = 0; i < n; ++i)
    if (cols[i] < 0 || cols[i] >= nc) {
      slp_report(p, 12015, "chgdeltatype", "Column", cols[i]);
      return SLP_ERR_CHECK;
    }
  return 0;
}

int make_variables(TSLPprob p, int n, const int *cols) {
  for (int i = 0; i < n; ++i)
    if (int rc = TSLPchgvar(p, cols[i], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr))
      return rc;
  return 0;
}

void recount(TSLPprob p) {
  int semicont = 0, integer = 0;
  for (int i = 1; i <= nvars(p); ++i) {
    semicont += vars(p)[i].deltatype == SLP_DELTA_SEMICONT;
    integer += vars(p)[i].deltatype == SLP_DELTA_INTEGER;
  }
  slp_ia(p, GR_SEMICONTDELTAS) = semicont;
  slp_ia(p, GR_INTEGERDELTAS) = integer;
}

int set_types(TSLPprob p, int n, const int *cols, const int *types, const double *values) {
  if (n > 0) {
    if (int rc = check_columns(p, n, cols)) return rc;
    if (int rc = make_variables(p, n, cols)) return rc;
    for (int i = 0; i < n; ++i) {
      slp_var *v = slp_var_of(p, cols[i]);
      if (!v) return SLP_ERR_CHECK;
      v->deltatype = types[i];
      v->stepvalue = values[i];
    }
  }
  recount(p);
  return 0;
}

/* The base of a snap: the previous value when it lies on the grid (within
 * 1e-5 of a step, or just below a whole step), else the origin. */
double snap_base(const slp_var &v) {
  double q = (v.prev - v.iv) / std::fabs(v.stepvalue);
  double f = q - std::trunc(q);
  if (std::fabs(f) <= 1e-5 || f > 0.99999) return v.prev;
  return v.iv;
}

}  // namespace

int slp_chgdeltatype(TSLPprob p, int n, const int *cols, const int *types,
                     const double *values) {
  if (int rc = slp_check_problem(p)) return rc;
  if (n > 0 && (!cols || !types || !values)) {
    ts_printf(p, "4Tarnel-SLP error: chgdeltatype: missing array");
    return SLP_ERR_CHECK;
  }
  slp_begin_change(p);
  slp_sync_dimensions(p);
  int rc = set_types(p, n, cols, types, values);
  slp_end_change(p);
  return rc;
}

extern "C" TSLP_API int TSLPchgdeltatype(TSLPprob p, int n, const int *cols, const int *types,
                                         const double *values) {
  SLP_WRAP(slp_chgdeltatype(p, n, cols, types, values));
}

void slp_deltatype_round_step(TSLPprob p, int var, double *step) {
  double d = std::fabs(*step);
  *step = d;
  slp_var *v = var_at(p, var);
  if (!v) return;
  double s = v->stepvalue;
  if (v->deltatype == SLP_DELTA_INTEGER) {
    s = std::fabs(s);   /* the grid of -s is the grid of s */
    double t = std::ceil(std::fabs(d / s));
    /* a 32-bit whole number of steps; a step value of 0 gives no finite count */
    if (!(t < 2147483647.0)) return;
    *step = s * (double)(int32_t)t;
  } else if (v->deltatype == SLP_DELTA_SEMICONT) {
    *step = std::max(s, d);
  }
}

void slp_grid_var_bounds(TSLPprob p, int var, double *lb, double *ub) {
  *lb = -1e20, *ub = 1e20;
  slp_var *v = var_at(p, var);
  if (!v || v->col < 1) return;
  /* the bound snapshot of the construction, else the optimizer's bounds */
  const double *lu = slp_items<double>(p, A_LU);
  if (lu && p->dims[35].used > (unsigned)v->col) {
    *lb = lu[2 * v->col], *ub = lu[2 * v->col + 1];
    return;
  }
  if (p->trns) {
    TRNSgetlb((TRNSprob)p->trns, lb, v->col - 1, v->col - 1);
    TRNSgetub((TRNSprob)p->trns, ub, v->col - 1, v->col - 1);
  }
}

int slp_grid_snap_variable(TSLPprob p, int var, int mode) {
  slp_var *v = var_at(p, var);
  if (!v || v->deltatype != SLP_DELTA_INTEGER || v->col < 1) return 0;
  slp_col *cols = slp_items<slp_col>(p, A_COLS);
  double s = std::fabs(v->stepvalue), B = snap_base(*v);
  double D = cols[v->col].value - B;
  double k = std::floor(std::fabs(D / s) + 1e-4);
  /* a step value of 0 (or a distance of no finite count of steps) keeps
   * the value as it is */
  if (!(k < 2147483647.0)) return 0;
  double snapped = D > 0 ? B + (double)(int32_t)k * s : B - (double)(int32_t)k * s;
  double *csol = slp_items<double>(p, A_CSOL);
  if (csol) csol[v->col] = snapped;
  double lb, ub;
  slp_grid_var_bounds(p, var, &lb, &ub);
  double clamped = std::min(ub, std::max(lb, snapped));
  cols[v->col].value = clamped;
  if (!p->trns) return 0;
  int c[2] = {v->col - 1, v->col - 1};
  if (mode == 1) {
    char t = 'B';
    return slp_trns(p, TRNSchgbounds((TRNSprob)p->trns, 1, c, &t, &clamped));
  }
  if (mode == -1) {
    char t[2] = {'L', 'U'};
    double b[2] = {lb, ub};
    return slp_trns(p, TRNSchgbounds((TRNSprob)p->trns, 2, c, t, b));
  }
  return 0;
}
