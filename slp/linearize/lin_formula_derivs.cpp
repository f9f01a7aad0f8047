/* lin_formula_derivs.cpp: a formula's value and its partial derivatives at
 * the current point into its FormValue run (item 0 the value, item i the
 * derivative with respect to its i-th column), by the route the problem
 * was analysed for: automatic differentiation, the calculation stack with
 * partials, or the derivative formulas. Analytic derivatives that fail or
 * overflow fall back to central differences for that variable; derivatives
 * too small to inform the linearization are repaired; and with
 * TSLP_TESTDERIVATIVES the analytic values are checked against central
 * differences in a printed table. */
#include "linearize.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

slpf::slp_formula *lin_formula(TSLPprob p, int f) {
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  return f >= 1 && f <= s.count() ? &s.formulas[(size_t)f] : nullptr;
}

int lin_eval_formula(TSLPprob p, int f, double shift, double *value) {
  slpf::slp_formula *r = lin_formula(p, f);
  *value = 0;
  if (!r || r->start <= 0) return SLP_ERR_CHECK;
  slpf::slpf_host h;
  slp_coef_host(p, &h);
  std::vector<slpf::slp_stack_entry> st;
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  std::vector<ftok> t(s.tokens.begin() + r->start,
                      s.tokens.begin() + r->start + slp_formula_length(p, r->start) + 1);
  int rc = slpf::slp_evaluate_tokens(&h, &s, t.data(), shift, value, 64, st);
  if (h.counters.evaluation_errors) slp_ia(p, SLP_C_EVALERRORS) = 1;
  return rc ? SLP_ERR_CHECK : 0;
}

namespace {

double signed_z(double x, double z) { return x < 0 ? -z : z; }

/* One call: the formula, its run and the settings it was called with. */
struct fd_pass {
  TSLPprob p;
  int f, c;
  bool ad, iteration, zh, keep, direction;
  int jmode;
  int *domain;
  slpf::slp_formula *rec;
  slp_formvalue *F;
  int n;
  double m, z, fx = 0;
  bool have_fx = false, marked = false, gradient = false, stack_tried = false;  /* one analytic pass per call */
  bool header = false;

  int value_at_x(double *v) {
    if (!have_fx) {
      if (int rc = lin_eval_formula(p, f, 0.0, &fx)) return rc;
      F[0].value = fx;
      have_fx = true;
    }
    *v = fx;
    return 0;
  }
  /* f with column j at the point (the value at x for the point x itself
   * when unshifted); the column is put back */
  int value_at(int j, double x, double point, double shift, double *v) {
    if (point == x && shift == 0) return value_at_x(v);
    slp_col &col = lin_cols(p)[j];
    col.value = point;
    int rc = lin_eval_formula(p, f, shift, v);
    col.value = x;
    return rc;
  }
  int derivative_at(int j, double x, double point, int df, double shift, double *t) {
    slp_col &col = lin_cols(p)[j];
    col.value = point;
    int rc = lin_route.eval_derivative(p, df, shift, t);
    col.value = x;
    return rc;
  }
  double step(int var, double h) {
    slp_deltatype_round_step(p, var, &h);
    return h;
  }
  /* the two points of a difference around x' (its steps 2 to 4) */
  void points(double x, double xs, double h, double lb, double ub, double *lo, double *hi) {
    *lo = xs - h;
    *hi = xs + h;
    if (iteration) {
      *hi = std::min(ub, *hi);
      *lo = std::max(lb, *lo);
    }
    if (xs < 0) {
      if (*hi > 0) *hi = -z;
      if (*hi - *lo < h) *hi = *lo + h;
    } else if (xs > 0) {
      if (*lo < 0) *lo = z;
      if (*hi - *lo < h) *lo = *hi - h;
    }
    if ((rec->flags & LIN_F_ONESIDED) && std::fabs(*lo - x) > h / 2 && std::fabs(*hi - x) > h / 2)
      *lo = x;
  }
  double quotient(double fhi, double flo, double hi, double lo) {
    double tiny = std::max(slp_dc(p, SLP_C_ZERO), 1e-20);
    return std::fabs(hi - lo) < tiny ? 0.0 : (fhi - flo) / (hi - lo);
  }
  /* The largest magnitude among the formula's columns at the point: the
   * scale of the rounding that the point itself carries. */
  double point_magnitude() {
    double X = 0;
    for (int k = 1; k <= n; ++k) {
      int j = F[k].column;
      if (j >= 1 && j <= slp_ncols(p)) X = std::max(X, std::fabs(lin_cols(p)[j].value));
    }
    return X;
  }
  /* A derivative t is zero within rounding when the point where it
   * vanishes (along the variable, by the derivative's rate of change
   * there) lies within the rounding of the point's own coordinates:
   * |t / slope| <= 64 eps max |x_j|. Such a t has no sign of its own (an
   * optimum that the LP answered a few units in the last place away from
   * its exact value), and raising it to +-DELTA_Z would push the next step
   * to a corner of the step-bound box in a direction chosen by the
   * rounding. A derivative that does not change along the variable
   * (slope 0, or unknown) is taken as it is. */
  bool within_rounding(double t, double slope) {
    slope = std::fabs(slope);
    if (t == 0 || !(slope > 0) || !std::isfinite(slope)) return false;
    return std::fabs(t) <= 64 * DBL_EPSILON * slope * point_magnitude();
  }
  /* the rate of change of the derivative from its values at hi and lo */
  bool rounding_zero(double t, double thi, double tlo, double hi, double lo) {
    return hi != lo && within_rounding(t, (thi - tlo) / (hi - lo));
  }
  int central(int j, int var, double x, double lb, double ub, double *d);
  int analytic_formula(int i, int j, int var, double x, double lb, double ub, double *t, bool *ok);
  int choose_sign(int j, double x, double lb, double ub, double *sign);
  void check_line(int j, double t, double d);
  int bounds(int j, double *lb, double *ub);
  int stack_partials(bool *ok);
};

int fd_pass::bounds(int j, double *lb, double *ub) {
  *lb = -1e20;
  *ub = 1e20;
  TRNSprob o = (TRNSprob)p->trns;
  if (!o) return 0;
  if (int rc = slp_trns(p, TRNSgetlb(o, lb, j - 1, j - 1))) return rc;
  return slp_trns(p, TRNSgetub(o, ub, j - 1, j - 1));
}

int fd_pass::central(int j, int var, double x, double lb, double ub, double *d) {
  double xs = x;
  if (zh && z > std::fabs(x)) xs = signed_z(x, z);
  double h = step(var, std::fabs(xs) * slp_dc(p, LIN_DELTA_R) + slp_dc(p, LIN_DELTA_A));
  const slp_var *v = var ? &lin_vars(p)[var] : nullptr;
  double lo, hi, fhi, flo;
  for (;;) {
    points(x, xs, h, lb, ub, &lo, &hi);
    if (int rc = value_at(j, x, hi, 0, &fhi)) return rc;
    if (int rc = value_at(j, x, lo, 0, &flo)) return rc;
    *d = quotient(fhi, flo, hi, lo);
    if (!v || v->deltatype != 3 || !(z > std::fabs(*d) * m) || !(h < v->stepvalue)) break;
    /* an explore-type variable on a flat stretch: widen the step; a zero
     * step jumps to the step value so that the widening ends */
    h = h > 0 ? std::min(v->stepvalue, 1.1 * h) : v->stepvalue;
  }
  if (slp_ic(p, LIN_DELTAZLIMIT) >= 0 && zh && z > std::fabs(*d) * m) {
    /* the second difference through lo, x and hi: the derivative's rate
     * of change for the rounding test (none for a one-sided difference) */
    double a = x - lo, b = hi - x, curvature = 0, fx;
    if (a > 0 && b > 0) {
      if (int rc = value_at_x(&fx)) return rc;
      curvature = 2 * ((fhi - fx) / b - (fx - flo) / a) / (a + b);
    }
    if (int rc = value_at(j, x, hi, z, &fhi)) return rc;
    if (int rc = value_at(j, x, lo, z, &flo)) return rc;
    *d = quotient(fhi, flo, hi, lo);
    if (within_rounding(*d, curvature)) *d = 0;
    if (*d != 0) *d = std::copysign(z / m, *d);
  }
  if (!keep && std::fabs(*d) < z) *d = 0;
  return 0;
}

/* The sign given to a zero derivative: towards the farther bound; on a
 * tie by the row type of the coefficient's row, else by the objective. */
int fd_pass::choose_sign(int j, double x, double lb, double ub, double *sign) {
  double a = std::fabs(lb - x), b = std::fabs(ub - x);
  if (a != b) {
    *sign = a > b ? -1 : 1;
    return 0;
  }
  TRNSprob o = (TRNSprob)p->trns;
  if (c && o) {
    char type = 0;
    if (int rc = slp_trns(p, TRNSgetrowtype(o, &type, slp_coefs(p)[c].row - 1,
                                            slp_coefs(p)[c].row - 1)))
      return rc;
    /* a less-than row prefers a negative slope, a greater-than row a
     * positive one */
    if (type == 'L' || type == 'G') {
      *sign = type == 'L' ? -1 : 1;
      return 0;
    }
  }
  double obj = 0, S = slp_dc(p, LIN_OBJSENSE);
  if (o)
    if (int rc = slp_trns(p, TRNSgetobj(o, &obj, j - 1, j - 1))) return rc;
  if (obj * S < 0) *sign = 1;
  else if (obj * S > 0) *sign = -1;
  else *sign = S < 0 ? 1 : -1;
  return 0;
}

/* The derivative formula of variable i with the repair of small values;
 * *ok false when an evaluation failed (central differences then). */
int fd_pass::analytic_formula(int i, int j, int var, double x, double lb, double ub, double *t,
                              bool *ok) {
  int df = F[i].pad;
  *ok = false;
  if (df <= 0 || lin_route.eval_derivative(p, df, 0.0, t) || !(std::fabs(*t) <= 1e20)) return 0;
  if (z > std::fabs(*t) * m) {
    if (lin_route.eval_derivative(p, df, z, t)) return 0;
    if (z > std::fabs(*t) * m && std::fabs(*t) > slp_dc(p, LIN_DELTA_ZERO)) {
      double h = step(var, std::min((ub - lb) * 2 / 3,
                                    std::fabs(x) * slp_dc(p, LIN_DELTA_R) + slp_dc(p, LIN_DELTA_A)));
      double lo = x - h, hi = x + h;
      if (iteration) {
        lo = std::max(lb, lo);
        hi = std::min(ub, hi);
      }
      double centre = (hi + lo) / 2;
      if (iteration) {
        if (x + h > ub) centre = ub - h / 2;
        if (x - h < lb) centre = lb + h / 2;
      }
      if (centre != x && derivative_at(j, x, centre, df, z, t)) return 0;
    }
    if (z > std::fabs(*t) * m) {
      double xs = x;
      if (zh && z > std::fabs(x)) xs = signed_z(x, z);
      double h = step(var, std::fabs(xs) * slp_dc(p, LIN_DELTA_R) + slp_dc(p, LIN_DELTA_A));
      double lo, hi, thi, tlo;
      points(x, xs, h, lb, ub, &lo, &hi);
      if (derivative_at(j, x, hi, df, z, &thi) || derivative_at(j, x, lo, df, z, &tlo)) return 0;
      *t = (thi + tlo) / 2;
      if (rounding_zero(*t, thi, tlo, hi, lo)) *t = 0;
    }
    if (z > std::fabs(*t) * m) {
      if (*t != 0) {
        *t = std::copysign(z / m, *t);
      } else if (direction) {
        double sign = 1;
        if (int rc = choose_sign(j, x, lb, ub, &sign)) return rc;
        *t = sign * z / m;
      }
    }
  }
  if (!keep && std::fabs(*t) < z) *t = 0;
  *ok = true;
  return 0;
}

/* The partials of the calculation stack for the coefficient's column,
 * collected into the run. */
int fd_pass::stack_partials(bool *ok) {
  *ok = false;
  const slp_coef *cf = c ? &slp_coefs(p)[c] : nullptr;
  int col = cf ? cf->col : 0;
  if (int rc = lin_route.eval_with_derivatives(p, f, col, z, 3)) {
    (void)rc;
    if (cf) {
      if (slp_coef_note_eval_error(p, c) == -100) return -100;
    }
    return 0;
  }
  int32_t *map = slp_items<int32_t>(p, A_BTEMP);
  slp_calcstack_entry *st = slp_items<slp_calcstack_entry>(p, A_CALCSTAK);
  if (!map || !st) return 0;
  for (int k = 1; k <= n; ++k) {
    map[F[k].column] = rec->fvstart + k;
    F[k].value = 0;
  }
  int pos = (int)p->dims[D_CALCSTAK].used;
  /* Without a Hessian slot of its own the selector would store second
   * partials from FormValue item 1 on, over another formula's run: they
   * are dropped instead. */
  bool slot = cf && cf->hessian;
  for (int q = pos - 1; !slot && q >= 0 && st[q].kind != SLP_K_END; --q)
    if (st[q].kind == SLP_K_SECOND) st[q].kind = SLP_K_VALUE;
  slp_analytic_collect_partials(p, st, &pos, slot ? cf->hessian : 1, map);
  p->dims[D_CALCSTAK].used = (unsigned)pos;
  for (int k = 1; k <= n; ++k) map[F[k].column] = 0;
  rec->flags |= LIN_F_DERIVS;
  *ok = true;
  return 0;
}

void fd_pass::check_line(int j, double t, double d) {
  double tol = std::max(std::max(std::fabs(fx) * 1e-6, 1e-3), std::min(std::fabs(d), std::fabs(t)) * 1e-6);
  if (!(std::fabs(t - d) > tol)) return;
  if (!header) {
    if (c)
      ts_printf(p, "1 * Numerical vs. analitical derivative errors for formula in row '%s'",
                slp_rowname(p, slp_coefs(p)[c].row));
    else
      ts_printf(p, "1  Numerical vs. analitical derivative errors for formula '%i'", f);
    ts_printf(p, "1          Variable     Analitical        Numerical    Difference       AcceptanceTol");
    header = true;
  }
  char a[16], b[16], e[16], g[16];
  slpf::slp_format_width12(t, a, sizeof a, 12);
  slpf::slp_format_width12(d, b, sizeof b, 12);
  slpf::slp_format_width12(t - d, e, sizeof e, 12);
  slpf::slp_format_width12(tol, g, sizeof g, 12);
  ts_printf(p, "1   %*s        %s       %s       %s        %s", 10, slp_colname(p, j), a, b, e, g);
}

}  // namespace

int slp_coef_formula_derivatives(TSLPprob p, int f, int c, int ad, int iteration, int zerohandling,
                                 int keep, int direction, int jmode, int skip_nodelta,
                                 int *domain_errors) {
  slpf::slp_formula *rec = lin_formula(p, f);
  slp_formvalue *fvs = lin_fv(p);
  if (!rec || !fvs) return SLP_ERR_CHECK;
  fd_pass d{p, f, c, ad != 0, iteration != 0, zerohandling != 0, keep != 0, direction != 0, jmode,
            domain_errors, rec, fvs + rec->fvstart, rec->ncols, std::max(1.0, rec->scale),
            slp_dc(p, LIN_DELTA_Z)};
  d.marked = (rec->flags & LIN_F_DERIVS) != 0;
  int jm = slp_ia(p, LIN_JACOBIANMODE);
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  if (rec->flags & LIN_F_VALUE) {
    d.fx = d.F[0].value;
    d.have_fx = true;
  } else if (!(ad && d.n > 0 && (jm == 3 || jm == 100))) {
    double v;
    if (int rc = d.value_at_x(&v)) return rc;
  }
  bool test = slp_ic(p, LIN_TESTDERIVATIVES) >= 1;
  slp_col *cols = lin_cols(p);
  for (int i = 1; i <= d.n; ++i) {
    int j = d.F[i].column;
    if (j < 1 || j > slp_ncols(p)) continue;
    double x = cols[j].value;
    int var = cols[j].var >= 1 && cols[j].var <= lin_nvars(p) ? cols[j].var : 0;
    const slp_var *v = var ? &lin_vars(p)[var] : nullptr;
    double lb, ub;
    if (int rc = d.bounds(j, &lb, &ub)) return rc;
    bool analytic = false;
    double t = 0;
    if (v && v->deltatype != 0) {
    } else if (skip_nodelta && (!v || !v->deltacol)) {
      continue;
    } else if (ad) {
      bool ok = false;
      if (jm == 3 && !(rec->flags & LIN_F_NOANALYTIC)) {
        if (!d.marked && !d.stack_tried) {
          d.stack_tried = true;
          slp_ad_formula desc{rec->start, d.n, rec->fvstart, &rec->flags, &rec->calc_cache};
          if (slp_analytic_eval_automatic(p, &desc, d.z) == 0) {
            d.gradient = true;
            d.fx = d.F[0].value;
            d.have_fx = true;
          }
        }
        ok = d.marked || d.gradient;
        t = d.F[i].value;
      } else if (jmode & 0x64) {
        bool equals = c && slp_coefs(p)[c].col == eq;
        /* one evaluation per call gives all partials; a coefficient outside
         * the equals column takes them fresh even when the formula is marked */
        if (d.stack_tried) {
          ok = d.gradient;
        } else if ((c && !equals) || !(rec->flags & LIN_F_DERIVS)) {
          d.stack_tried = true;
          if (int rc = d.stack_partials(&d.gradient)) return rc;
          ok = d.gradient;
        } else {
          ok = true;
        }
        t = d.F[i].value;
      } else if (d.marked) {
        /* derivative formulas already evaluated at this point */
        ok = true;
        t = d.F[i].value;
      } else {
        if (int rc = d.analytic_formula(i, j, var, x, lb, ub, &t, &ok)) return rc;
      }
      if (ok) {
        analytic = true;
        d.F[i].value = t;
      } else if (domain_errors) {
        ++*domain_errors;
      }
      if (ok && !test) continue;
    }
    if (d.marked && !analytic) continue;   /* the stored difference stands */
    double dd = 0;
    if (int rc = d.central(j, var, x, lb, ub, &dd)) return rc;
    if (analytic) {
      double fxv;
      if (int rc = d.value_at_x(&fxv)) return rc;
      d.check_line(j, t, dd);
    } else {
      d.F[i].value = dd;
    }
  }
  if (!d.have_fx) {
    double v;
    if (int rc = d.value_at_x(&v)) return rc;
  }
  rec->flags |= LIN_F_VALUE | LIN_F_DERIVS;
  return 0;
}
