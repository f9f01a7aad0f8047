/* slp_eval_derivative.cpp: the value of a symbolic derivative formula at
 * the current point, on the calculation stack used as a plain postfix
 * value stack (one entry per value, the token type in the kind field, a
 * constant flag in the last field). The edges of the functions' domains
 * are softened rather than failed: columns at or near zero can be moved to
 * a small shift, a questionable negative base of a power becomes zero,
 * and domain errors are counted (100 each) with substitute values.
 *
 * The questionable-base test takes the exponent's nearest integer
 * (rounded half away from zero), so that a negative exponent close to a
 * whole number (x^-1.1 is 0.1 from -1) is not taken for a fractional one. */
#include "partials.h"
#include "analytic.h"

#include <cmath>

using namespace slpf;

int slp_partials_call(TSLPprob p, int pos, int *res, void *stack);
int slp_partials_ufderivative(TSLPprob p, int instance, int argpos, int offset, int list,
                              double *v);

namespace {

struct dv_eval {
  TSLPprob p;
  double shift, base_tol, zero;
  int errors = 0;
  TSLPdim *dim;
  slp_calcstack_entry *st() { return slp_items<slp_calcstack_entry>(p, A_CALCSTAK); }
  void put(int i, double v, int kind, int number, bool constant) {
    st()[i] = slp_calcstack_entry{v, number, kind, 0, constant ? 1 : 0};
  }
  double column(int c);
  int ufderivative(int k, double *v);
  int call(int i, const ftok &t, int *len);
  void function(int i, int fn, int *len);
  void power(slp_calcstack_entry &a, slp_calcstack_entry &b, double *r);
  int run(const ftok *t, double *value);
};

double dv_eval::column(int c) {
  slp_col *col = slp_items<slp_col>(p, A_COLS);
  double x = col[c].value;
  if (std::fabs(x) < shift && !(col[c].flags & 0x2000000)) x = x < 0 ? -shift : shift;
  return x;
}

/* The stored derivative a user-function derivative marker names. */
int dv_eval::ufderivative(int k, double *v) {
  const slpa::slp_symb_ufdiff *d = slp_items<slpa::slp_symb_ufdiff>(p, A_SYMBUF);
  if (!d || k < 1 || (unsigned)k > p->dims[D_SYMBUF].used) return SLP_ERR_CHECK;
  return slp_partials_ufderivative(p, d[k].instance, d[k].argpos, d[k].offset, d[k].list, v);
}

/* A call through the function-call driver: the call entry at i above its
 * arguments; the result takes the delimiter's place. */
int dv_eval::call(int i, const ftok &t, int *len) {
  st()[i] = slp_calcstack_entry{0.0, t.v.w.index, t.type, t.v.w.aux, 0};
  int &state = slp_ia(p, SLP_C_STATE);
  state = (state & ~0x70) | 0x40;
  int res = -1;
  if (slp_partials_call(p, i, &res, st()) || res < 0 || res > i)
    return SLP_ERR_CHECK;
  st()[res].kind = SLP_K_VALUE;
  st()[res].second = 0;
  *len = res + 1;
  return 0;
}

void dv_eval::function(int i, int fn, int *len) {
  slp_calcstack_entry &top = st()[i - 1];
  double u = top.value, r = 0;
  bool err = false;
  switch (fn) {
    case SLPF_LOG: case SLPF_LOG10: err = !(u > 0); r = err ? 1e20 : std::log10(u); break;
    case SLPF_LN: err = !(u > 0); r = err ? 1e17 : std::log(u); break;
    case SLPF_EXP: r = std::exp(u); break;
    case SLPF_ABS: r = std::fabs(u); break;
    case SLPF_SQRT: err = u < 0; r = err ? 0.0 : std::sqrt(u); break;
    case SLPF_SIN: r = std::sin(u); break;
    case SLPF_COS: r = std::cos(u); break;
    case SLPF_TAN: r = std::tan(u); break;
    case SLPF_ARCSIN: case SLPF_ARCCOS:
      err = u < -1 || u > 1;
      r = err ? 1e17 : fn == SLPF_ARCSIN ? std::asin(u) : std::acos(u);
      break;
    case SLPF_ARCTAN: r = std::atan(u); break;
    case SLPF_SIGN: r = !(std::fabs(u) > shift) ? 0.0 : u < 0 ? -1.0 : 1.0; break;
  }
  if (err) ++errors;
  /* the result takes the place of the delimiter below the argument */
  int at = i >= 2 && st()[i - 2].kind == TSLP_TOKEN_RIGHTBRACKET ? i - 2 : i - 1;
  put(at, r, SLP_K_VALUE, 0, false);
  *len = at + 1;
}

void dv_eval::power(slp_calcstack_entry &a, slp_calcstack_entry &b, double *r) {
  if (std::fabs(b.value) < zero) {
    *r = 1;
    return;
  }
  if (std::fabs(a.value) < zero) {
    *r = 0;
    return;
  }
  if (a.value < 0) {
    double near = std::round(b.value);
    if (a.value > -base_tol) {
      a.value = 0;
    } else if (a.value > -0.3 && std::fabs(b.value - near) > 0.25) {
      a.value = 0;
      if (slp_ic(p, TSLP_LOG) >= 2) ts_printf(p, "1WARNING: Questionable domains for power functions");
    } else {
      double n = std::trunc(b.value), frac = b.value - n;
      b.value = n;
      if (frac > zero || frac < -zero) ++errors;
    }
  }
  *r = std::pow(a.value, b.value);
}

bool inline_function(int fn) {
  return (fn >= 13 && fn <= 18) || (fn >= 27 && fn <= 32) || fn == 46;
}

int dv_eval::run(const ftok *t, double *value) {
  int len = 0;
  bool trace = slp_debug(p);
  for (int k = 0; t[k].type != TSLP_TOKEN_END; ++k) {
    int i = len;
    if (dim->capacity < (unsigned)i + 3) {
      dim->need = (unsigned)(1.1 * i + 1) + 3;
      if (slp_grow(p, dim)) return SLP_ERR_CHECK;
    }
    const ftok &tk = t[k];
    switch (tk.type) {
      case TSLP_TOKEN_CONSTANT:
        put(i, tk.v.d, SLP_K_VALUE, 0, true);
        if (trace)
          slp_ts_dprintf(p, "\nCalcFormStack[%d] Type=%-3d Number=%d Value=%lg", i, SLP_K_VALUE, 0,
                         tk.v.d);
        len = i + 1;
        break;
      case TSLP_TOKEN_CHARVAR: case TSLP_TOKEN_STRING: case TSLP_TOKEN_RIGHTBRACKET:
      case TSLP_TOKEN_SEPARATOR:
        put(i, 0.0, tk.type, tk.v.w.index, true);
        if (trace) slp_ts_dprintf(p, "\nCalcFormStack[%d] Type=%-3d Number=%d", i, tk.type, tk.v.w.index);
        len = i + 1;
        break;
      case TSLP_TOKEN_COLUMN:
        if (tk.v.w.index < 1 || tk.v.w.index > slp_ncols(p)) return SLP_ERR_CHECK;
        put(i, column(tk.v.w.index), TSLP_TOKEN_COLUMN, tk.v.w.index, false);
        len = i + 1;
        break;
      case TSLP_TOKEN_UFDERIVATIVE: {
        double v = 0;
        if (ufderivative(tk.v.w.index, &v)) return SLP_ERR_CHECK;
        put(i, v, SLP_K_VALUE, 0, false);
        len = i + 1;
        break;
      }
      case TSLP_TOKEN_USERFUNC: case 95:
        if (call(i, tk, &len)) return SLP_ERR_CHECK;
        break;
      case TSLP_TOKEN_INTLFUNC:
        if (inline_function(tk.v.w.index)) {
          if (i < 1) return SLP_ERR_CHECK;
          function(i, tk.v.w.index, &len);
        } else if (call(i, tk, &len)) {
          return SLP_ERR_CHECK;
        }
        break;
      case TSLP_TOKEN_OPERATOR: {
        if (trace) slp_ts_dprintf(p, "\nCalcFormStack[%d] Type=%-3d Number=%d", i, tk.type, st()[i].number);
        int op = tk.v.w.index;
        if (op == TSLP_OPERATOR_NEGATE) {
          if (i < 1) return SLP_ERR_CHECK;
          st()[i - 1].value = -st()[i - 1].value;
          break;
        }
        if (i < 2 || op < 2 || op > 6) return SLP_ERR_CHECK;
        slp_calcstack_entry &a = st()[i - 2], &b = st()[i - 1];
        double r = 0;
        switch (op) {
          case TSLP_OPERATOR_TIMES: r = a.value * b.value; break;
          case TSLP_OPERATOR_PLUS: r = a.value + b.value; break;
          case TSLP_OPERATOR_MINUS: r = a.value - b.value; break;
          case TSLP_OPERATOR_DIVIDE:
            if (std::fabs(a.value) < zero) r = 0;
            else if (std::fabs(b.value) < zero) r = a.value < 0 ? -1e20 : 1e20, ++errors;
            else r = a.value / b.value;
            break;
          case TSLP_OPERATOR_POWER: power(a, b, &r); break;
        }
        bool constant = a.second && b.second;
        put(i - 2, r, SLP_K_VALUE, 0, constant);
        len = i - 1;
        break;
      }
      default:
        return SLP_ERR_CHECK;   /* no such token is written into derivative formulas */
    }
  }
  if (value) *value = len > 0 ? st()[0].value : 0.0;
  dim->used = (unsigned)len;
  return 100 * errors;
}

}  // namespace

int slp_analytic_eval_derivative(TSLPprob p, int start, double *value, double shift) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_profile_start(p, 303, 3);
  int &state = slp_ia(p, SLP_C_STATE);
  if (!(state & 0x4)) slp_sync_dimensions(p);
  double tol = 0;
  if (p->trns && TRNSgetdblcontrol((TRNSprob)p->trns, 7003, &tol)) slp_ia(p, 12027) += 1;
  dv_eval e{p, shift, tol, slp_dc(p, SLP_C_ZERO), 0, &p->dims[D_CALCSTAK]};
  e.dim->used = 0;
  state |= 0x40000000;
  const std::vector<slpf::slp_token> &toks = slp_formula_store_of(p).tokens;
  int rc = 0;
  if (start < 1 || (size_t)start >= toks.size()) {
    rc = SLP_ERR_CHECK;
  } else if (toks[(size_t)start].type == TSLP_TOKEN_END) {
    if (slp_grow_to(p, D_CALCSTAK, 2)) {
      rc = SLP_ERR_CHECK;
    } else {
      e.st()[0].value = 0;
      if (value) *value = 0;
    }
  } else {
    rc = e.run(slp_coef_tokens(p) + start, value);
  }
  slp_ia(p, SLP_C_STATE) &= ~0x40000000;
  if (slp_ic(p, SLP_C_DEBUG) != 0 && rc >= 100) ts_printf(p, "1Domain error evaluating derivative");
  slp_profile_stop(p, 303, 3);
  return rc;
}

int slp_analytic_eval_derivative_unshifted(TSLPprob p, int start, double *value) {
  return slp_analytic_eval_derivative(p, start, value, 0.0);
}
