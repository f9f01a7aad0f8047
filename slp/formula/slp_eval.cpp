/* slp_eval.cpp: the stack evaluator of postfix formulas. Operators and the
 * thirteen mathematical functions are computed inline with their domain
 * substitutes (a division by near zero gives the library's infinity, a
 * logarithm of a non-positive number a large negative value, and so on),
 * so an evaluation never stops on a domain problem; every other call goes
 * to the host's function-call driver. Formulas of eliminated columns are
 * evaluated once per evaluation and cached in their records. */
#include "formula.h"

#include <cmath>
#include <cstdio>

namespace slpf {

namespace {

// One evaluation over a stack owned by the caller. run walks the tokens and token dispatches each
// one: operands are pushed, operators and calls replace their operands by one result, and an
// eliminated column re-enters run on its stored formula. Each step returns 0 or an error code, and
// the first nonzero code ends the walk; 32 stands for a formula that cannot be evaluated, such as
// an operator without enough operands.
struct evaluator {
  slpf_host *h;
  slp_formula_store *s;
  std::vector<slp_stack_entry> &st;
  double minmag;
  // Records whose cache flag this evaluation set, kept so that slp_evaluate_tokens clears just
  // those.
  std::vector<int> cached;
  std::vector<int> active;  /* eliminated-column formulas being evaluated */

  // The parameter order (type, then index) differs from the field order of the entry. noderiv is 1
  // for constants and markers, 0 for columns and function results.
  void push(double v, int type, int index, int aux, int noderiv) {
    st.push_back({v, index, type, aux, noderiv});
  }
  // The bounds are exclusive, so a tolerance of 0 would make not even an exact 0 count as near
  // zero.
  bool near_zero(double v) const { return v > -h->zero && v < h->zero; }
  void domain_error() { h->counters.evaluation_errors = 1; }

  // Lifts a small value of an unfixed column to the minimum magnitude, keeping its sign: with
  // minmag 0.01, -0.002 becomes -0.01 and 0 becomes 0.01.
  double column(int n, bool apply_min) {
    double v = h->column_value ? h->column_value(h->ctx, n) : 0;
    bool fixed = h->column_fixed && h->column_fixed(h->ctx, n);
    if (apply_min && minmag > 0 && !fixed && fabs(v) < minmag) v = v < 0 ? -minmag : minmag;
    return v;
  }

  // The exponent is tested before the base, so 0^0 gives 1. A negative base has no real power for
  // a fractional exponent, so either the base becomes 0 or the exponent is cut to an integer:
  // (-0.1)^1.5 is 0.5 from the nearest integer and gives 0, while (-2)^2.5 is computed as (-2)^2 =
  // 4. Both count as errors.
  double power(double a, double b) {
    if (near_zero(b)) return 1;
    if (near_zero(a)) return 0;
    if (a < 0) {
      double nearest = trunc(b + (b < 0 ? -0.5 : 0.5));
      if (a > -h->power_tol) {
        a = 0;
      } else if (a > -0.3 && fabs(b - nearest) > 0.25) {
        a = 0;
        ++h->counters.total_evaluation_errors;
        if (h->log_level >= 2)
          slpf_report(h, 0, "1WARNING: Questionable domains for power functions");
      } else {
        double bi = trunc(b);
        if (fabs(b - bi) > h->zero) {
          ++h->counters.total_evaluation_errors;
          if (h->log_level >= 2) {
            h->counters.evaluation_errors = 1;
            slpf_report(h, 12030, "4negative number, fractional exponent - truncated to integer");
          }
        }
        b = bi;
      }
    }
    if (b == 1) return a;
    if (b == 2) return a * a;
    if (b == 3) return a * a * a;
    if (b == -1) return 1 / a;
    return pow(a, b);
  }

  int op(int code) {
    if (code == TSLP_OPERATOR_NEGATE) {
      if (st.empty()) return 32;
      st.back().value = -st.back().value;
      st.back().type = 1;
      return 0;
    }
    if (st.size() < 2) return 32;
    // The right operand is on top: 7 2 - gives 5. It is copied before the pop, and the result then
    // overwrites the left operand in place.
    slp_stack_entry b = st.back();
    st.pop_back();
    slp_stack_entry &a = st.back();
    double r = 0;
    switch (code) {
      case 2: r = power(a.value, b.value); break;
      case 3: r = a.value * b.value; break;
      case 4:
        // The dividend is tested first, so 0/0 gives 0 without a warning; 5/0 gives the host's
        // infinity, 1e10 by default.
        if (near_zero(a.value)) {
          r = 0;
        } else if (near_zero(b.value)) {
          r = a.value < 0 ? -h->infinity : h->infinity;
          if (h->log_level != 0) slpf_report(h, 0, "1Warning: division by zero");
        } else {
          r = a.value / b.value;
        }
        break;
      case 5: r = a.value + b.value; break;
      case 6: r = a.value - b.value; break;
      default: return 32;
    }
    // A result stays free of derivatives only if both operands were: constant times constant keeps
    // 1, constant times column gives 0.
    a.noderiv = a.noderiv == 1 && b.noderiv == 1;
    a.value = r;
    a.type = 1;
    return 0;
  }

  bool inline_fn(int n, double x, double *r) {
    switch (n) {
      case SLPF_LOG: case SLPF_LOG10:
        // The substitutes continue the curve at the limit: log10(1e-300) is -300 and ln(1e-300)
        // about -690.8.
        if (x < 1e-300) { domain_error(); *r = -300; } else *r = log10(x);
        return true;
      case SLPF_LN:
        if (x < 1e-300) { domain_error(); *r = -690; } else *r = log(x);
        return true;
      case SLPF_EXP: *r = exp(x); return true;
      case SLPF_ABS: *r = fabs(x); return true;
      case SLPF_SQRT:
        /* the root of a negative number is substituted by 0, as everywhere
         * else in the library, rather than by the number itself */
        if (x < 0) { domain_error(); *r = 0; } else *r = sqrt(x);
        return true;
      case SLPF_SIN: *r = sin(x); return true;
      case SLPF_COS: *r = cos(x); return true;
      case SLPF_TAN: *r = tan(x); return true;
      case SLPF_ARCSIN:
        // Arguments outside -1 to 1 take the value at the nearer end, so 1.0000001 gives the
        // arcsine of 1.
        if (x > 1) { domain_error(); *r = M_PI / 2; }
        else if (x < -1) { domain_error(); *r = -M_PI / 2; }
        else *r = asin(x);
        return true;
      case SLPF_ARCCOS:
        if (x > 1) { domain_error(); *r = 0; }
        else if (x < -1) { domain_error(); *r = M_PI; }
        else *r = acos(x);
        return true;
      case SLPF_ARCTAN: *r = atan(x); return true;
      case SLPF_SIGN: *r = x < 0 ? -1 : x > 0 ? 1 : x; return true;
    }
    // False sends the call on to the host's function driver.
    return false;
  }

  // Finds the bracket marker nearest the top, which belongs to the innermost open call, since
  // finished calls have overwritten their own markers.
  int marker_position() const {
    for (int m = (int)st.size() - 1; m >= 0; --m)
      if (st[m].type == TSLP_TOKEN_RIGHTBRACKET) return m;
    return -1;
  }

  int call(const slp_token &t) {
    int m = marker_position();
    if (m < 0) return 32;
    double r = 0;
    if (t.type == TSLP_TOKEN_INTLFUNC && m + 1 < (int)st.size() &&
        inline_fn(t.v.w.index, st[m + 1].value, &r)) {
      st.resize(m + 1);
      st[m] = {r, 0, 1, 0, 0};
      return 0;
    }
    std::vector<double> args;
    // Arguments lie last to first above the marker, so reading down from the top restores their
    // order: marker, 4, 3 becomes {3, 4}.
    for (int k = (int)st.size() - 1; k > m; --k) args.push_back(st[k].value);
    /* without a modelling-language link its functions give 0 */
    int rc = h->call_function
                 ? h->call_function(h->ctx, t.type, t.v.w.index, args.data(),
                                    (int)args.size(), &r)
                 : t.type == TSLP_TOKEN_VORLAFUNC ? 0 : 32;
    if (rc) {
      char msg[300];
      const char *name = h->object_name ? h->object_name(h->ctx, t.type, t.v.w.index) : "";
      slp_snprintf(msg, sizeof msg, "1Error evaluating function '%s'", name ? name : "");
      slpf_report(h, 0, msg);
      return rc;
    }
    st.resize(m + 1);
    // The result takes the marker's place, so a call leaves exactly one entry for whatever
    // encloses it.
    st[m] = {r, 0, 1, 0, 0};
    return 0;
  }

  // Without a store or a valid record number the column counts as the constant 0. Otherwise the
  // first reference evaluates the formula and later ones push the cached value, which holds only
  // for the current column values and minimum magnitude.
  int eliminated(const slp_token &t) {
    int k = t.v.w.index;
    if (!s || k < 1 || k > s->count()) {
      push(0, 1, 0, 0, 1);
      return 0;
    }
    slp_formula &f = s->formulas[k];
    if (f.flags & 0x1000) {
      push(f.cached, 1, 0, 0, 0);
      return 0;
    }
    /* a defining formula that reaches itself would never end */
    for (int a : active)
      if (a == k) {
        char msg[120];
        slp_snprintf(msg, sizeof msg, "4Error: the formula of eliminated column %d refers to itself",
                     t.v.w.aux);
        slpf_report(h, 0, msg);
        return 32;
      }
    active.push_back(k);
    size_t base = st.size();
    int rc = run(&s->tokens[f.start]);
    active.pop_back();
    if (rc) return rc;
    // The enclosing formula expects one entry: extra ones above the lowest are dropped, and a
    // formula that left nothing gets a zero entry.
    if (st.size() != base + 1) st.resize(base + 1);
    f.cached = st.back().value;
    f.flags |= 0x1000;
    cached.push_back(k);
    return 0;
  }

  int xv(const slp_token &t) {
    // The first call, with no room, only asks for the item count; the second fills the values.
    int n = h->xv_values ? h->xv_values(h->ctx, t.v.w.index, nullptr, 0) : 0;
    if (n < 0) {
      slpf_report(h, 0, "4Error: an extended variable array could not be evaluated");
      return 32;
    }
    if (n == 0) return 0;
    std::vector<double> v(n);
    h->xv_values(h->ctx, t.v.w.index, v.data(), n);
    // Pushed backwards so that the first item ends on top, the order in which call collects
    // arguments. An empty array adds no argument.
    for (int i = n - 1; i >= 0; --i) push(v[i], 1, 0, 0, 0);
    return 0;
  }

  int token(const slp_token &t) {
    switch (t.type) {
      case TSLP_TOKEN_CONSTANT: push(t.v.d, 1, 0, 0, 1); return 0;
      case TSLP_TOKEN_CHARVAR: case TSLP_TOKEN_STRING:
      case TSLP_TOKEN_RIGHTBRACKET: case TSLP_TOKEN_SEPARATOR:
        push(0, t.type, t.v.w.index, t.v.w.aux, 1);
        return 0;
      case TSLP_TOKEN_ROW: push(0, t.type, t.v.w.index, 0, 1); return 0;
      case TSLP_TOKEN_COLUMN: case TSLP_TOKEN_COLUMNREF:
        // Only a plain column gets the minimum magnitude; a column reference keeps its actual
        // value.
        push(column(t.v.w.index, t.type == TSLP_TOKEN_COLUMN), t.type, t.v.w.index, 0, 0);
        return 0;
      case TSLP_TOKEN_XV: return xv(t);
      case TSLP_TOKEN_OPERATOR: return op(t.v.w.index);
      case TSLP_TOKEN_USERFUNC: case TSLP_TOKEN_INTLFUNC: case TSLP_TOKEN_VORLAFUNC:
        return call(t);
      case TSLP_TOKEN_UNRESOLVED: {
        double r = 0;
        if (h->formula_callback) h->formula_callback(h->ctx, t.v.d, &r);
        push(r, 1, 0, 0, 1);
        return 0;
      }
      case TSLP_TOKEN_ELIMINATED: return eliminated(t);
    }
    push(0, 1, 0, 0, 1);
    return 0;
  }

  int run(const slp_token *f) {
    // An empty formula counts as 0, so the caller still finds an entry.
    if (f[0].type == TSLP_TOKEN_END) {
      push(0, 1, 0, 0, 1);
      return 0;
    }
    for (int i = 0; f[i].type != TSLP_TOKEN_END; ++i)
      if (int rc = token(f[i])) return rc;
    return 0;
  }
};

}  // namespace

int slp_evaluate_tokens(slpf_host *h, slp_formula_store *s, const slp_token *f,
                        double minmag, double *value, int flags,
                        std::vector<slp_stack_entry> &stack) {
  if (!(flags & 4)) stack.clear();
  size_t base = stack.size();
  evaluator e{h, s, stack, minmag, {}, {}};
  int rc = e.run(f);
  // The value is the lowest entry this formula added, above anything flag 4 kept. On an error
  // *value stays unchanged.
  if (!rc && stack.size() > base && value) *value = stack[base].value;
  // Done after a failure too, or the next evaluation would reuse old values. Flag 0x10000 keeps
  // the caches, and the flags must then be cleared elsewhere before column values change.
  if (!(flags & 0x10000))
    for (int k : e.cached) s->formulas[k].flags &= ~0x1000;
  return rc;
}

int slp_evaluate_formula(slpf_host *h, slp_formula_store *s, const slp_token *f,
                         double minmag, double *value) {
  std::vector<slp_stack_entry> stack;
  return slp_evaluate_tokens(h, s, f, minmag, value, 0, stack);
}

int slp_evaluateformula(slpf_host *h, slp_formula_store &s, int parsed,
                        const int *types, const double *values, double *value,
                        int flags, std::vector<slp_stack_entry> &stack) {
  size_t mark = s.tokens.size();
  int read = 0;
  int rc = parsed ? slp_user_to_tokens(nullptr, types, values, nullptr, s.tokens)
                  : slp_infix_to_postfix(h, &read, types, values, s.tokens);
  if (!rc) {
    size_t base = flags & 4 ? stack.size() : 0;
    // Evaluates a copy, so the token pointer does not depend on the store's vector staying in
    // place.
    std::vector<slp_token> f(s.tokens.begin() + mark, s.tokens.end());
    double v = 0;
    rc = slp_evaluate_tokens(h, &s, f.data(), 0, &v, flags, stack);
    if (!rc && value) *value = stack.size() > base ? stack.back().value : v;
  }
  // Runs on every path, so tokens appended by a failed conversion are dropped as well.
  s.tokens.resize(mark);
  return rc;
}

}  // namespace slpf
