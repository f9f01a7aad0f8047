/* lin_coef_derivs.cpp: the values and derivative terms of every nonlinear
 * coefficient at the current point, written into the placeholders of the
 * linearization: x_k * df/dx_j (scaled by TSLP_DELTASCALE) under the delta
 * column of each variable j of the formula, and the value f at the
 * coefficient's own place (or, when the augmentation works in deltas only,
 * under the delta column of k's variable with the constant f * x_k in the
 * equals column). Derivatives come from a simplex-difference scheme here
 * or, formula by formula, from slp_coef_formula_derivatives. */
#include "linearize.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// State of one pass over the coefficients. W1 holds the current point, W2 the base point of the
// differences and W3 the half-widths, all indexed by variable from 1; W4 holds function values by
// position in a formula's column list. Bit 0x01 of flags keeps the base at the current point, bit
// 0x02 asks for values without derivatives.
struct cd_pass {
  cd_pass(TSLPprob p_, int f_, double *v_, double *g_) : p(p_), flags(f_), values(v_), gradient(g_) {}
  TSLPprob p;
  int flags;
  double *values, *gradient;
  double s = 1, z = 0, eps = 0;
  bool zh = false, simplex = false;
  unsigned char mark = 0;
  int domain_total = 0;
  std::vector<double> W1, W2, W3, W4;
  bool shifted = false;

  int setup();
  void perturbations();
  int coefficient(int k);
  int simplex_derivatives(int fn, slpf::slp_formula *f, slp_formvalue *F, double m);
  int terms(int k, slpf::slp_formula *f, slp_formvalue *F);
  int own_terms(int k, double F0);
  void move_columns(slp_formvalue *F, int n, const std::vector<double> &to);
  int var_of(int col) {
    slp_col &c = lin_cols(p)[col];
    return c.var >= 1 && c.var <= lin_nvars(p) ? c.var : 0;
  }
};

int cd_pass::setup() {
  double mc = lin_da(p, LIN_OBJTRANSFERMATRIXCOEFF);
  // Turns a derivative of the transfer row into one of the objective. With a matrix coefficient of
  // -1 and an objective coefficient of 1, s is 1.
  s = mc == 0 ? 1 : -lin_da(p, LIN_OBJTRANSFEROBJCOEFF) / mc;
  z = slp_dc(p, LIN_DELTA_Z);
  int limit = slp_ic(p, LIN_DELTAZLIMIT);
  // Past the iteration limit z becomes 0, so small terms are no longer raised to it; a limit of 0
  // or less never switches it off.
  if (limit > 0 && slp_ia(p, LIN_ITER) > limit) z = 0;
  zh = z > 0 && !(slp_ia(p, TSLP_STATE) & 0x808);
  if (p->trns) slp_trns(p, TRNSgetdblcontrol((TRNSprob)p->trns, 7003, &eps));
  int N = lin_nph(p);
  if (slp_ic(p, LIN_ZEROCRITERION)) {
    if (int rc = slp_grow_to(p, D_ETYP, (unsigned)N + 2)) return rc;
    unsigned char *b = lin_etyp(p);
    bool early = slp_ia(p, LIN_ITER) < slp_ic(p, LIN_ZEROCRITERIONSTART);
    // Before the start iteration every placeholder carries the mark. Afterwards only that bit is
    // cleared, the others survive, and the terms written later in the pass set it again.
    for (int i = 0; i <= N; ++i) b[i] = early ? 0x80 : (unsigned char)(b[i] & 0x7f);
    mark = 0x80;
  }
  // Terms are added to the placeholders, so leftovers of an earlier pass would be counted twice.
  // The gradient is not cleared here; that is up to the caller.
  for (int i = 0; i <= N && values; ++i) values[i] = 0;
  simplex = (slp_ia(p, LIN_USEDERIVATIVES) & 0x08) != 0;
  try {
    size_t nv = (size_t)lin_nvars(p) + 1, nmax = nv;
    slpf::slp_formula_store &st = slp_formula_store_of(p);
    for (size_t f = 1; f < st.formulas.size(); ++f)
      nmax = std::max(nmax, (size_t)std::max(0, st.formulas[f].ncols) + 1);
    W1.assign(nv, 0);
    W2.assign(nv, 0);
    W3.assign(nv, 0);
    W4.assign(nmax, 0);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
  return 0;
}

void cd_pass::perturbations() {
  int use = slp_ia(p, LIN_USEDERIVATIVES);
  if (!(use & 0x0b)) return;
  slp_var *v = lin_vars(p);
  for (int i = 1; i <= lin_nvars(p); ++i) {
    int col = v[i].col;
    if (col < 1 || col > slp_ncols(p)) continue;
    double x = lin_cols(p)[col].value, lb = -1e20, ub = 1e20;
    if (p->trns) {
      slp_trns(p, TRNSgetlb((TRNSprob)p->trns, &lb, col - 1, col - 1));
      slp_trns(p, TRNSgetub((TRNSprob)p->trns, &ub, col - 1, col - 1));
    }
    W1[i] = W2[i] = x;
    double h = z;
    if (use & 0x03) h = std::min((ub - lb) / 3, z);
    // With x = 2, bounds 0 and 3 and both deltas 0.001, the smaller of 1 and 0.003 is taken and h
    // is 0.03. This replaces the step of the line before when both kinds of bit are set.
    if (use & 0x08)
      h = 10 * std::min((ub - lb) / 3, std::fabs(x) * slp_dc(p, LIN_DELTA_R) + slp_dc(p, LIN_DELTA_A));
    slp_deltatype_round_step(p, i, &h);
    double b = x;
    if (use & 0x08) {
      // Clipping to the bounds can make the interval one-sided. At x = ub = 3 with h = 0.03 it is
      // 2.97 to 3, so the half-width is 0.015 and the centred base 2.985. A fixed variable gets
      // half-width 0.
      double hi = std::min(ub, x + h), lo = std::max(lb, x - h);
      W3[i] = (hi - lo) / 2;
      /* in iteration mode the base stays at x; the half-width is the one
       * the bounds allow around it */
      if (!(flags & 0x01)) b = (hi + lo) / 2;
    } else if (!(flags & 0x01)) {
      if (x + h > ub) b = ub - h;
      if (x - h < lb) b = lb + h;
    }
    if (b != x) {
      W2[i] = b;
      shifted = true;
    }
  }
}

void cd_pass::move_columns(slp_formvalue *F, int n, const std::vector<double> &to) {
  for (int i = 1; i <= n; ++i) {
    int j = F[i].column;
    if (j < 1 || j > slp_ncols(p)) continue;
    if (int v = var_of(j)) lin_cols(p)[j].value = to[(size_t)v];
  }
}

// Evaluates the formula at n + 1 points: one with each variable raised alone by its half-width,
// and one with all lowered together. The offsets cancel, so for a linear formula the mean is the
// value at the base. For 2x + 3y at base 0 with half-widths 1 the values are 2, 3 and -5, the mean
// is 0 and the slopes are 2 and 3.
int cd_pass::simplex_derivatives(int fn, slpf::slp_formula *f, slp_formvalue *F, double m) {
  int n = f->ncols;
  if (shifted) move_columns(F, n, W2);
  int rc = 0;
  double fminus = 0, sum = 0;
  slp_col *cols = lin_cols(p);
  for (int i = 1; i <= n && !rc; ++i) {
    int j = F[i].column, v = j >= 1 && j <= slp_ncols(p) ? var_of(j) : 0;
    if (!v) continue;
    cols[j].value = W2[v] + W3[v];
    rc = lin_eval_formula(p, fn, 0.0, &W4[i]);
    cols[j].value = W2[v];
    sum += W4[i];
  }
  if (!rc) {
    for (int i = 1; i <= n; ++i) {
      int j = F[i].column, v = j >= 1 && j <= slp_ncols(p) ? var_of(j) : 0;
      if (v) cols[j].value = W2[v] - W3[v];
    }
    rc = lin_eval_formula(p, fn, 0.0, &fminus);
  }
  // Restores the current point before the error check, so a failed evaluation does not leave
  // shifted column values behind.
  move_columns(F, n, W1);
  if (rc) return rc;
  double mean = (sum + fminus) / (n + 1);
  for (int i = 1; i <= n; ++i) {
    int j = F[i].column, v = j >= 1 && j <= slp_ncols(p) ? var_of(j) : 0;
    /* a variable without room to move (fixed) has no slope here */
    double d = v && W3[v] != 0 ? (W4[i] - mean) / W3[v] : 0.0;
    // With z = 1e-4, m = 10 and d = 1e-6, the scaled slope 1e-5 is below z: it becomes 1e-5, which
    // is z / m, when zh holds, and 0 otherwise.
    if (z > std::fabs(d) * m) d = (!zh || d == 0) ? 0.0 : std::copysign(z / m, d);
    F[i].value = d;
  }
  // Coefficients sharing this formula find the flag and reuse the slopes.
  f->flags |= LIN_F_DERIVS;
  return 0;
}

int cd_pass::terms(int k, slpf::slp_formula *f, slp_formvalue *F) {
  slp_coef &c = slp_coefs(p)[k];
  slp_col *cols = lin_cols(p);
  double xk = cols[c.col].value, scale = slp_dc(p, LIN_DELTASCALE);
  bool unchanged = (cols[c.col].flags & LIN_C_UNCHANGED) != 0;
  bool rowkeep = (lin_row_flags(lin_rows(p)[c.row]) & LIN_R_KEEPSMALL) != 0;
  int32_t *cache = lin_phcache(p);
  unsigned char *b = lin_etyp(p);
  if (!cache || !values) return slp_report(p, 12031), SLP_ERR_CHECK;
  for (int i = 1; i <= f->ncols; ++i) {
    int j = F[i].column, v = j >= 1 && j <= slp_ncols(p) ? var_of(j) : 0;
    if (!v || !lin_vars(p)[v].deltacol) continue;
    double d = F[i].value, t = xk * d * scale;
    unsigned char tm = std::fabs(d) >= z ? mark : 0;
    // A small term is raised to z so that the delta column keeps an entry in the row. The simplex
    // scheme does this even when x_k is 0; otherwise the term must exceed LIN_DELTA_ZERO. A raised
    // term can lose its mark, since its size is no longer a real derivative.
    if (!unchanged && d != 0 && std::fabs(t) < z) {
      if (simplex) {
        t = std::copysign(z, d);
        tm = 0;
      } else if (std::fabs(t) > slp_dc(p, LIN_DELTA_ZERO)) {
        t = std::copysign(z, d);
        if (!rowkeep && slp_ia(p, LIN_ITER) > 1) tm = 0;
      }
    }
    if (t == 0) continue;
    if (gradient && c.row == slp_ia(p, LIN_OBJTRANSFERROW)) {
      gradient[j] += t * s;
      continue;
    }
    // A coefficient's run in the cache starts with the place of its value, then the delta column
    // of its own variable, then one entry per formula column, hence the offset 1 + i.
    int pos = cache[c.phrun + 1 + i];
    if (pos <= 0 || pos > lin_nph(p)) return slp_report(p, 12031), SLP_ERR_CHECK;
    values[pos] += t;
    if (b) b[pos] |= tm;
    // The pair of columns gets t and -t, so together they act as one difference of the two.
    if (int pd = lin_vars(p)[v].pdeltacol) {
      if (int rc = slp_coef_add_to_placeholder(p, c.row, pd, t, tm)) return rc;
      if (int rc = slp_coef_add_to_placeholder(p, c.row, pd + 1, -t, tm)) return rc;
    }
  }
  return 0;
}

int cd_pass::own_terms(int k, double F0) {
  slp_coef &c = slp_coefs(p)[k];
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  int32_t *cache = lin_phcache(p);
  unsigned char *b = lin_etyp(p);
  double xk = lin_cols(p)[c.col].value;
  if (!cache || !values) return slp_report(p, 12031), SLP_ERR_CHECK;
  // Expands f * x around the current point. With f = 3 and x_k = 2, the delta column gets 3 and
  // the equals column 6, as 3 * (2 + delta) = 6 + 3 * delta.
  if ((slp_ic(p, SLP_C_AUGMENTATION) & 0x02) && c.col != eq) {
    int v = var_of(c.col);
    if (v && lin_vars(p)[v].deltacol && F0 != 0) {
      int pos = cache[c.phrun + 1];
      if (pos <= 0 || pos > lin_nph(p)) return slp_report(p, 12031), SLP_ERR_CHECK;
      values[pos] += F0;
    }
    if (F0 * xk != 0) return slp_coef_add_to_placeholder(p, c.row, eq, F0 * xk, mark);
    return 0;
  }
  if (c.col == eq && std::fabs(F0) < eps) return 0;
  if (F0 == 0) return 0;
  // A constant in the equals column has no slope, so it leaves the gradient alone.
  if (gradient && c.row == slp_ia(p, LIN_OBJTRANSFERROW)) {
    if (c.col != eq) gradient[c.col] += F0 * s;
    return 0;
  }
  int pos = cache[c.phrun];
  if (pos > 0 && pos <= lin_nph(p)) {
    values[pos] += F0;
    if (b) b[pos] |= mark;
  }
  return 0;
}

int cd_pass::coefficient(int k) {
  slp_coef &c = slp_coefs(p)[k];
  if (c.row == 0 || c.col == 0 || (c.flags & 0x10)) return 0;
  slpf::slp_formula *f = lin_formula(p, c.formula);
  if (!f) return 0;
  slp_formvalue *F = lin_fv(p) + f->fvstart;
  double m = std::max(1.0, f->scale);
  int use = slp_ia(p, LIN_USEDERIVATIVES);
  bool ad = (use & 0x03) && !(f->flags & LIN_F_NOANALYTIC);
  bool wanted = !(c.flags & 0x04) && !(flags & 0x02);
  int kv = var_of(c.col);
  if (wanted && kv && (lin_vars(p)[kv].flags & 0x2000000)) {
    // Starts at -1 so that, without a solver problem to ask, the zero test below fails and the
    // derivatives stay wanted.
    double lb = -1;
    if (p->trns) slp_trns(p, TRNSgetlb((TRNSprob)p->trns, &lb, c.col - 1, c.col - 1));
    if (lb == 0) wanted = false;   /* fixed at a zero bound: every term is zero */
  }
  // The value must be taken before the simplex scheme moves the columns. On the remaining path
  // F[0] is left to slp_coef_formula_derivatives, and own_terms reads it in every case.
  if ((!wanted || simplex) && !(f->flags & LIN_F_VALUE)) {
    double v;
    if (int rc = lin_eval_formula(p, c.formula, 0.0, &v)) return rc;
    F[0].value = v;
    f->flags |= LIN_F_VALUE;
  }
  if (wanted) {
    if (simplex) {
      if (!(f->flags & LIN_F_DERIVS))
        if (int rc = simplex_derivatives(c.formula, f, F, m)) return rc;
    } else {
      int de = 0;
      bool direction = (lin_row_flags(lin_rows(p)[c.row]) & LIN_R_KEEPSMALL) ||
                       slp_ia(p, LIN_ITER) <= slp_ic(p, LIN_DELTAZLIMIT);
      if (int rc = slp_coef_formula_derivatives(p, c.formula, k, ad, flags & 0x01, zh, zh, direction,
                                                slp_ia(p, LIN_JACOBIANMODE) & 0x64, 1, &de))
        return rc;
      domain_total += de;
      // Domain errors are only counted and noted, and the pass goes on; -100 alone ends it.
      if (de && slp_coef_note_eval_error(p, k) == -100) return -100;
    }
    if (int rc = terms(k, f, F)) return rc;
  }
  if (int rc = own_terms(k, F[0].value)) return rc;
  c.value = F[0].value;
  return 0;
}

}  // namespace

// Null values means the problem's own placeholder array. A null gradient keeps the objective
// transfer row in the placeholders like any other row. The first nonzero code ends the pass, with
// the terms of earlier coefficients already written.
int slp_coef_eval_derivatives(TSLPprob p, int flags, double *values, double *gradient) {
  if (!values) values = lin_phval(p);
  cd_pass d(p, flags, values, gradient);
  if (int rc = d.setup()) return rc;
  d.perturbations();
  int rc = 0;
  for (int k = 1; k <= slp_ncoefs(p) && !rc; ++k) rc = d.coefficient(k);
  if (rc) return rc;
  if (d.domain_total && slp_ic(p, LIN_LOG) > 0)
    ts_printf(p, "1Warning: domain errors in auto differentiation, using numerical");
  return 0;
}
