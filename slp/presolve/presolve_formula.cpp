/* presolve_formula.cpp: the interval of a formula's value while every
 * column stays within given bounds, by running its postfix tokens on the
 * interval work stack "cbstack" instead of on numbers, and the items of
 * extended variable arrays pushed on the same stack. */
#include "presolve.h"

#include "../userfunc/userfunc.h"

#include <cstring>

using namespace slpf;

namespace {

const double INF = SLP_PRESOLVE_INF;

struct walker {
  TSLPprob p;
  TSLPdim *dim;
  slp_cbstack_entry **stack;
  const double *lower, *upper;
  double zero;

  slp_cbstack_entry &at(unsigned k) { return (*stack)[k]; }

  /* room for n more entries above the used count */
  int room(unsigned n) {
    if ((uint64_t)dim->used + n < dim->capacity) return 0;
    dim->need = dim->used + n + 1;
    return slp_grow(p, dim);
  }

  slp_cbstack_entry &push() { return at(dim->used++); }

  void set(slp_cbstack_entry &e, double lo, double up, int fixed) {
    e.lower = lo;
    e.upper = up;
    e.fixed = fixed;
  }

  void column(const slp_token &t) {
    slp_cbstack_entry &e = push();
    int c = t.v.w.index;
    slp_col *cols = slp_items<slp_col>(p, A_COLS);
    e.value = cols && c >= 1 && c <= slp_ncols(p) ? cols[c].value : 0;
    e.index = c;
    e.kind = t.type;
    e.info = t.v.w.aux;
    double lo = c >= 1 && c <= slp_ncols(p) ? lower[c] : -INF;
    double up = c >= 1 && c <= slp_ncols(p) ? upper[c] : INF;
    set(e, lo, up, lo == up);
  }

  int op(int code) {
    unsigned n = dim->used;
    if (code == TSLP_OPERATOR_NEGATE) {
      if (n < 1) return SLP_ERR_CHECK;
      slp_cbstack_entry &e = at(n - 1);
      slp_ival r = slp_ival_negate({e.lower, e.upper, e.fixed});
      set(e, r.lo, r.up, r.fixed);
      e.kind = 1;
      return 0;
    }
    if (n < 2) return SLP_ERR_CHECK;
    slp_cbstack_entry &l = at(n - 2), &rt = at(n - 1);
    slp_ival a{l.lower, l.upper, l.fixed}, b{rt.lower, rt.upper, rt.fixed}, r;
    switch (code) {
      case TSLP_OPERATOR_POWER: r = slp_ival_pow(a, b, zero); break;
      case TSLP_OPERATOR_TIMES: r = slp_ival_mul(a, b); break;
      case TSLP_OPERATOR_DIVIDE: r = slp_ival_div(a, b, zero, slp_dc(p, SLP_C_EVALINFINITY)); break;
      case TSLP_OPERATOR_PLUS: r = slp_ival_add(a, b); break;
      case TSLP_OPERATOR_MINUS: r = slp_ival_sub(a, b); break;
      default: r = {-INF, INF, 0}; break;   /* no other operator is evaluated */
    }
    set(l, r.lo, r.up, r.fixed);
    l.kind = 1;
    dim->used = n - 1;
    return 0;
  }

  /* entries down to the nearest argument-list marker are the arguments;
   * the marker's entry takes the result */
  void function(const slp_token &t) {
    int m = (int)dim->used - 1;
    while (m > 0 && at((unsigned)m).kind != TSLP_TOKEN_RIGHTBRACKET) --m;
    if (m < 0) {   /* an empty stack: the result takes entry 0 */
      m = 0;
      dim->used = 1;
      at(0).fixed = 1;
    }
    int fixed = 1;
    for (unsigned k = (unsigned)m + 1; k < dim->used; ++k) fixed = fixed && at(k).fixed;
    double b[2] = {-INF, INF};
    if (t.type == TSLP_TOKEN_INTLFUNC && slp_intfunc_result_bounds(t.v.w.index, b) != 0) {
      b[0] = -INF;
      b[1] = INF;
    }
    slp_cbstack_entry &e = at((unsigned)m);
    e.kind = 1;
    e.index = t.v.w.index;
    set(e, b[0], b[1], fixed);
    dim->used = (unsigned)m + 1;
  }

  int token(const slp_token &t) {
    switch (t.type) {
      case TSLP_TOKEN_CONSTANT: {
        slp_cbstack_entry &e = push();
        e.value = t.v.d;
        e.index = 0;
        e.kind = t.type;
        e.info = 0;
        set(e, t.v.d, t.v.d, 1);
        return 0;
      }
      case TSLP_TOKEN_CHARVAR: case TSLP_TOKEN_STRING: case TSLP_TOKEN_RIGHTBRACKET:
      case TSLP_TOKEN_SEPARATOR: {
        slp_cbstack_entry &e = push();
        e.value = 0;
        e.index = t.v.w.index;
        e.kind = t.type;
        e.info = t.v.w.aux;
        set(e, 0, 0, 1);
        return 0;
      }
      case TSLP_TOKEN_COLUMN: column(t); return 0;
      case TSLP_TOKEN_XV: return slp_presolve_xv_bounds(p, t.v.w.index, &dim->used, dim, stack,
                                                        lower, upper);
      case TSLP_TOKEN_ELIMINATED: return embedded(t);
      case TSLP_TOKEN_OPERATOR: return op(t.v.w.index);
      case TSLP_TOKEN_USERFUNC: case TSLP_TOKEN_VORLAFUNC: case TSLP_TOKEN_INTLFUNC:
        function(t);
        return 0;
      default: {
        /* rows, column references, derivative markers, items of the
         * modelling language, unresolved names: an entry that may take
         * any value keeps every result that uses it conservative */
        slp_cbstack_entry &e = push();
        e.value = 0;
        e.index = t.v.w.index;
        e.kind = t.type;
        e.info = t.v.w.aux;
        set(e, -INF, INF, 0);
        return 0;
      }
    }
  }

  /* an embedded formula (the formula of an eliminated column) takes one
   * entry: its own interval */
  int embedded(const slp_token &t) {
    slp_formula_store &s = slp_formula_store_of(p);
    int k = t.v.w.index;
    if (k < 1 || k >= (int)s.formulas.size() || s.formulas[(size_t)k].start <= 0) {
      slp_cbstack_entry &e = push();
      e.kind = t.type;
      e.index = k;
      set(e, -INF, INF, 0);
      return 0;
    }
    unsigned base = dim->used;
    if (int rc = slp_presolve_formula_bounds(p, s.formulas[(size_t)k].start, nullptr, 1, dim,
                                             stack, lower, upper))
      return rc;
    if (dim->used != base + 1) {   /* a malformed formula: keep one, conservative entry */
      dim->used = base + 1;
      set(at(base), -INF, INF, 0);
    }
    at(base).kind = 1;
    return 0;
  }
};

}  // namespace

int slp_presolve_formula_bounds(TSLPprob p, int start, slp_formula_interval *result, int append,
                                TSLPdim *dim, slp_cbstack_entry **stack, const double *lower,
                                const double *upper) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!dim || !stack) return SLP_ERR_CHECK;
  slp_profile_start(p, 23, 3);
  if (!(p->ia[TSLP_STATE - SLP_IA0] & 0x4)) slp_sync_dimensions(p);
  if (!append) dim->used = 0;
  walker w{p, dim, stack, lower, upper, slp_dc(p, 12123)};
  const std::vector<slp_token> &toks = slp_formula_store_of(p).tokens;
  int rc = 0;
  for (size_t i = (size_t)start; start > 0 && i < toks.size() && toks[i].type != TSLP_TOKEN_END;
       ++i) {
    const slp_token &t = toks[i];
    unsigned need = 1;
    if (t.type == TSLP_TOKEN_XV) {
      int n = t.v.w.index;
      slp_xv *xv = slp_items<slp_xv>(p, A_XV);
      if (xv && n >= 1 && (unsigned)n <= p->dims[D_XV].used) need += (unsigned)xv[n].count;
    }
    if ((rc = w.room(need))) break;
    if ((rc = w.token(t))) break;
  }
  if (!rc && !append && dim->used == 0) {   /* an empty formula has the value 0 */
    if (!(rc = w.room(1))) {
      slp_cbstack_entry &e = w.push();
      memset(&e, 0, sizeof e);
      e.kind = 1;
      e.fixed = 1;
    }
  }
  if (!rc && result) {
    result->lower = (*stack)[0].lower;
    result->upper = (*stack)[0].upper;
    result->fixed = (*stack)[0].fixed ? 1.0 : 0.0;
  }
  slp_profile_stop(p, 23, 3);
  return rc;
}

int slp_presolve_xv_bounds(TSLPprob p, int xv, unsigned *used, TSLPdim *dim,
                           slp_cbstack_entry **stack, const double *lower, const double *upper) {
  slp_xv *arr = slp_items<slp_xv>(p, A_XV);
  if (!arr || xv < 1 || (unsigned)xv > p->dims[D_XV].used) return 0;
  const slp_xv x = arr[xv];
  dim->used = *used;
  walker w{p, dim, stack, lower, upper, slp_dc(p, 12123)};
  if (int rc = w.room((unsigned)x.count + 1)) return rc;
  int steps = 0;
  for (int k = x.first; k && steps < x.count; ++steps) {
    slp_xvitem it = slp_items<slp_xvitem>(p, A_XVITEM)[k];
    int next = it.next;
    if (int rc = w.room(1)) return rc;
    if (it.formula) {
      /* a formula item: its interval in append mode */
      unsigned base = dim->used;
      if (int rc = slp_presolve_formula_bounds(p, it.formula, nullptr, 1, dim, stack, lower, upper))
        return rc;
      if (dim->used != base + 1) {
        dim->used = base + 1;
        (*stack)[base].lower = -INF;
        (*stack)[base].upper = INF;
        (*stack)[base].fixed = 0;
      }
    } else if (it.index && it.type == TSLP_TOKEN_XV) {
      unsigned u = dim->used;
      if (int rc = slp_presolve_xv_bounds(p, it.index, &u, dim, stack, lower, upper)) return rc;
    } else {
      slp_cbstack_entry &e = w.push();
      memset(&e, 0, sizeof e);
      e.index = it.index;
      e.kind = it.type;
      if (it.index && it.type == TSLP_TOKEN_CHARVAR) {
        w.set(e, 0, 0, 1);
      } else if (it.index && it.type == TSLP_TOKEN_COLUMN) {
        int c = it.index;
        bool in = c >= 1 && c <= slp_ncols(p);
        double lo = in ? lower[c] : -INF, up = in ? upper[c] : INF;
        w.set(e, lo, up, lo == up);
      } else if (!it.index && (it.flags & 1)) {
        /* a constant item: the evaluator takes its value */
        e.value = it.value;
        w.set(e, it.value, it.value, 1);
      } else {
        /* no interval is known for this item: any value */
        w.set(e, -INF, INF, 0);
      }
    }
    k = next;
  }
  *used = dim->used;
  return 0;
}

/* The work stack, registered on the problem under its own dimension. */
int slp_cbstack_register(TSLPprob p, slp_cbstack *s) {
  return slp_register_array(p, "cbstack", (void **)&s->items, &s->dim,
                            (int)sizeof(slp_cbstack_entry), 0);
}

int slp_cbstack_drop(TSLPprob p, slp_cbstack *s) {
  int rc = slp_drop_arrays(p, &s->dim);
  s->items = nullptr;
  return rc;
}
