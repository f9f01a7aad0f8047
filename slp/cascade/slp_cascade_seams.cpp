/* slp_cascade_seams.cpp: the least of what cascading needs from parts of
 * the library that are not built yet: the merit
 * values of a point and the merit test, the grid snap of integer-delta
 * variables and the view of function instances. Each definition here is
 * weak, so that the owner's own definition replaces it when it is linked
 * in. */
#include "cascade.h"

#include <cmath>
#include <vector>

#define SLP_WEAK __attribute__((weak))

/* Activity of every row at the current column values: the matrix entries
 * of the columns without a coefficient at that place, plus each
 * coefficient's value times its column's value. */
static int seam_row_activities(TSLPprob p, std::vector<double> &act) {
  TRNSprob o = (TRNSprob)p->trns;
  int rows = slp_nrows(p), cols = slp_ncols(p);
  act.assign((size_t)rows + 1, 0.0);
  if (!o || rows <= 0) return 0;
  const slp_col *c = slp_cascade_cols(p);
  std::vector<int> start((size_t)rows + 1);
  int nz = 0;
  if (int rc = slp_trns_ok(p, TRNSgetrows(o, start.data(), nullptr, nullptr, 0, &nz, 0, rows - 1)))
    return rc;
  std::vector<int> idx((size_t)nz + 1);
  std::vector<double> val((size_t)nz + 1);
  if (int rc = slp_trns_ok(p, TRNSgetrows(o, start.data(), idx.data(), val.data(), nz + 1, &nz, 0,
                                          rows - 1)))
    return rc;
  for (int r = 0; r < rows; ++r)
    for (int q = start[r]; q < start[r + 1]; ++q) {
      int j = idx[q] + 1;
      if (j < 1 || j > cols || (c[j].flags & 0xFFFF)) continue;
      if (slp_coef_find(p, r + 1, j)) continue;
      act[r + 1] += val[q] * c[j].value;
    }
  const slp_coef *k = slp_coefs(p);
  for (int q = 1; k && q <= slp_ncoefs(p); ++q) {
    if ((k[q].flags & SLP_COEF_DELETED) || k[q].row < 1 || k[q].row > rows) continue;
    double v = 0;
    if (int rc = slp_coef_evaluate_index(p, q, &v)) return rc;
    act[k[q].row] += v * c[k[q].col].value;
  }
  return 0;
}

/* Objective: the optimizer's objective at the current point. Sum of
 * infeasibilities: the violations of the rows by their types. Penalty: 0
 * (error costs belong to the merit function proper). */
SLP_WEAK int slp_linesearch_evaluate_merit(TSLPprob p, int, double *obj, double *infeas, void *,
                                           void *, double *penalty, void *, void *, void *,
                                           void *) {
  TRNSprob o = (TRNSprob)p->trns;
  int rows = slp_nrows(p), cols = slp_ncols(p);
  double f = 0, s = 0;
  std::vector<double> act;
  if (int rc = seam_row_activities(p, act)) return rc;
  const slp_col *c = slp_cascade_cols(p);
  if (o && cols > 0) {
    std::vector<double> cost((size_t)cols);
    if (int rc = slp_trns_ok(p, TRNSgetobj(o, cost.data(), 0, cols - 1))) return rc;
    for (int j = 0; j < cols; ++j) f += cost[(size_t)j] * c[j + 1].value;
  }
  if (o && rows > 0) {
    std::vector<char> type((size_t)rows);
    std::vector<double> rhs((size_t)rows), range((size_t)rows);
    if (int rc = slp_trns_ok(p, TRNSgetrowtype(o, type.data(), 0, rows - 1))) return rc;
    if (int rc = slp_trns_ok(p, TRNSgetrhs(o, rhs.data(), 0, rows - 1))) return rc;
    if (int rc = slp_trns_ok(p, TRNSgetrhsrange(o, range.data(), 0, rows - 1))) return rc;
    for (int r = 0; r < rows; ++r) {
      double a = act[(size_t)r + 1], b = rhs[(size_t)r];
      switch (type[(size_t)r]) {
        case 'E': s += fabs(a - b); break;
        case 'L': s += a > b ? a - b : 0; break;
        case 'G': s += a < b ? b - a : 0; break;
        case 'R': s += a > b ? a - b : (a < b - range[(size_t)r] ? b - range[(size_t)r] - a : 0);
                  break;
        default: break;
      }
    }
  }
  if (obj) *obj = f;
  if (infeas) *infeas = s;
  if (penalty) *penalty = 0;
  return 0;
}

/* A point is accepted when it is clearly more feasible (below 0.98 of
 * the old infeasibility), refused when clearly less feasible (above 1.02
 * of it), and otherwise by the merit sense x objective + lambda x
 * (infeasibility + penalty). */
SLP_WEAK int slp_merit_accepts(TSLPprob p, double obj0, double inf0, double pen0, double obj1,
                               double inf1, double pen1) {
  const double tiny = 1e-9;
  if (inf1 < 0.98 * inf0 - tiny) return 1;
  if (inf1 > 1.02 * inf0 + tiny) return 0;
  double sense = slp_dc(p, SLP_K_OBJSENSE) < 0 ? -1 : 1;
  double lambda = slp_dc(p, SLP_K_MERITLAMBDA);
  double m0 = sense * obj0 + lambda * (inf0 + pen0), m1 = sense * obj1 + lambda * (inf1 + pen1);
  return m1 <= m0 + tiny * (1 + fabs(m0));
}

/* Integer delta type: the value becomes the nearest whole multiple of the
 * variable's step value. */
SLP_WEAK int slp_grid_snap_variable(TSLPprob p, int var, int) {
  slp_var *v = slp_cascade_vars(p);
  if (!v || var < 1 || var > slp_cascade_nvars(p)) return 0;
  if (v[var].deltatype != 2 || !(v[var].stepvalue > 0)) return 0;
  slp_col &c = slp_cascade_cols(p)[v[var].col];
  c.value = std::round(c.value / v[var].stepvalue) * v[var].stepvalue;
  return 0;
}

static int seam_instance_count(TSLPprob p) {
  return (int)p->dims[slp_array_defs[A_XF].dim].used;
}
static int seam_instance_qualifies(TSLPprob, int) { return 0; }
static void seam_row_instances(TSLPprob p, int row, void (*mark)(void *, int), void *ctx) {
  const slp_coef *c = slp_coefs(p);
  const ftok *t = slp_coef_tokens(p);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k) {
    if (c[k].row != row || (c[k].flags & SLP_COEF_DELETED)) continue;
    int s = slp_coef_formula_first(p, c[k].formula);
    for (int i = s; s >= 0 && t[i].type != slpf::TSLP_TOKEN_END; ++i)
      if (t[i].type == slpf::TSLP_TOKEN_USERFUNC && t[i].v.w.aux > 0) mark(ctx, t[i].v.w.aux);
  }
}
slp_cascade_instance_view slp_cascade_instances = {seam_instance_count, seam_instance_qualifies,
                                                   seam_row_instances};
