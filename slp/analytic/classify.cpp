/* classify.cpp: what a formula is, for the reformulation: a constant (with
 * its value), a polynomial of degree at most 2 in the columns, one internal
 * function applied to such an expression (with a constant factor), or
 * something else. One walk over the postfix tokens on a value stack that
 * carries each operand's value at the current point and its degree. */
#include "analytic.h"

#include <cmath>
#include <new>

namespace slpa {

using namespace slpf;

namespace {

struct entry {
  double value;
  int number, kind, degree;
};

struct classifier {
  slpa_host *h;
  std::vector<entry> st;
  bool zero(double x) const { return h->zero > x && x > -h->zero; }

  /* evaluation of f on a constant argument; false when it fails */
  static bool fold(int f, double x, double *r) {
    switch (f) {
      case SLPF_LOG: case SLPF_LOG10: if (x <= 0) return false; *r = log10(x); return true;
      case SLPF_LN: if (x <= 0) return false; *r = log(x); return true;
      case SLPF_EXP: *r = exp(x); return true;
      case SLPF_ABS: *r = fabs(x); return true;
      case SLPF_SQRT: if (x < 0) return false; *r = sqrt(x); return true;
      case SLPF_SIN: *r = sin(x); return true;
      case SLPF_COS: *r = cos(x); return true;
      case SLPF_TAN: *r = tan(x); return true;
      case SLPF_ARCSIN: if (x < -1 || x > 1) return false; *r = asin(x); return true;
      case SLPF_ARCCOS: if (x < -1 || x > 1) return false; *r = acos(x); return true;
      case SLPF_ARCTAN: *r = atan(x); return true;
      case SLPF_SIGN: *r = x == 0 ? 0 : x < 0 ? -1 : 1; return true;
    }
    return false;
  }

  /* operator rules; false when the formula leaves the classes */
  bool op(int code) {
    if (code == TSLP_OPERATOR_NEGATE) {
      if (st.empty()) return false;
      st.back().value = -st.back().value;
      st.back().kind = 1;
      return true;
    }
    if (st.size() < 2) return false;
    entry B = st.back();
    st.pop_back();
    entry &A = st.back();
    double a = A.value, b = B.value, r;
    int da = A.degree, db = B.degree, deg;
    switch (code) {
      case TSLP_OPERATOR_PLUS: r = a + b; deg = std::max(da, db); break;
      case TSLP_OPERATOR_MINUS: r = a - b; deg = std::max(da, db); break;
      case TSLP_OPERATOR_TIMES:
        if (da + db > 2) return false;
        r = a * b; deg = da + db; break;
      case TSLP_OPERATOR_DIVIDE:
        if (db != 0 || (!zero(a) && zero(b))) return false;
        r = zero(a) ? 0 : a / b; deg = da; break;
      case TSLP_OPERATOR_POWER:
        if (db != 0 || da > 1 || (da == 1 && fabs(b - 2) > h->zero)) return false;
        if (a < 0 && !zero(a) && !zero(b - trunc(b))) return false;
        deg = da == 1 ? 2 : 0;
        if (zero(b)) r = 1;
        else if (zero(a)) r = 0;
        else if (a < 0) r = pow(a, trunc(b));
        else r = pow(a, b);
        break;
      default: return false;
    }
    A = {r, 0, 1, deg};
    return true;
  }
};

}  // namespace

static int classify(slpa_host *h, int formula, int *kind, int *function, double *value) {
  *kind = SLPA_CLASS_POLY;
  *function = 0;
  *value = 1;
  if (!h->store || formula < 1 || formula > h->store->count()) return 32;
  const std::vector<slp_token> &tk = h->store->tokens;
  classifier c{h, {}};
  std::vector<int> back;  /* "RecourseStck": where each embedded formula was met */
  auto other = [&]() { *kind = SLPA_CLASS_OTHER; *function = 0; *value = 1; return 0; };
  int p = h->store->formulas[formula].start;
  if (tk[p].type == TSLP_TOKEN_END) { *kind = SLPA_CLASS_CONSTANT; *value = 0; return 0; }
  for (;; ++p) {
    const slp_token &k = tk[p];
    switch (k.type) {
      case TSLP_TOKEN_END:
        if (!back.empty()) { p = back.back(); back.pop_back(); continue; }
        if (!c.st.empty() && c.st.back().degree == 0) {
          *kind = SLPA_CLASS_CONSTANT;
          *value = c.st.back().value;
        }
        return 0;
      case TSLP_TOKEN_CONSTANT: c.st.push_back({k.v.d, 0, 1, 0}); break;
      case TSLP_TOKEN_COLUMN: {
        int n = k.v.w.index;
        c.st.push_back({h->column_value ? h->column_value(h->ctx, n) : 0, n, 4, 1});
        break;
      }
      case TSLP_TOKEN_CHARVAR: case TSLP_TOKEN_STRING: case TSLP_TOKEN_RIGHTBRACKET:
      case TSLP_TOKEN_SEPARATOR:
        c.st.push_back({0, k.v.w.index, k.type, 0});
        break;
      case TSLP_TOKEN_XV: case TSLP_TOKEN_UFDERIVATIVE: case TSLP_TOKEN_USERFUNC: case 95:
        return other();
      case TSLP_TOKEN_INTLFUNC: {
        int f = k.v.w.index;
        const slp_token &n1 = tk[p + 1];
        /* the function forms: f last, f times a constant last, or a
         * constant times f last (the constant, the bracket and f's
         * argument being all that is on the stack) */
        if (n1.type == TSLP_TOKEN_END && back.empty()) { *function = f; return 0; }
        if (n1.type == TSLP_TOKEN_CONSTANT && back.empty()) {
          const slp_token &n2 = tk[p + 2];
          if (n2.type == TSLP_TOKEN_OPERATOR && n2.v.w.index == TSLP_OPERATOR_TIMES &&
              tk[p + 3].type == TSLP_TOKEN_END) {
            *function = f;
            *value = n1.v.d;
            return 0;
          }
        }
        if (c.st.size() == 3 && c.st[0].kind == 1 && c.st[0].degree == 0 &&
            c.st[1].kind == TSLP_TOKEN_RIGHTBRACKET && c.st[2].kind == 1 &&
            c.st[2].degree <= 2 && back.empty() && n1.type == TSLP_TOKEN_OPERATOR &&
            n1.v.w.index == TSLP_OPERATOR_TIMES && tk[p + 2].type == TSLP_TOKEN_END) {
          *function = f;
          *value = c.st[0].value;
          return 0;
        }
        if (c.st.empty() || c.st.back().degree != 0) return other();
        double r;
        if (!classifier::fold(f, c.st.back().value, &r)) return other();
        c.st.pop_back();
        if (!c.st.empty() && c.st.back().kind == TSLP_TOKEN_RIGHTBRACKET) c.st.pop_back();
        c.st.push_back({r, 0, 1, 0});
        break;
      }
      case TSLP_TOKEN_OPERATOR:
        if (!c.op(k.v.w.index)) return other();
        break;
      case TSLP_TOKEN_ELIMINATED: {
        int f = k.v.w.index;
        if (f < 1 || f > h->store->count()) return other();
        back.push_back(p);
        p = h->store->formulas[f].start - 1;
        break;
      }
      default: break;
    }
  }
}

int slp_analytic_classify_formula(slpa_host *h, int formula, int *kind, int *function,
                                  double *value) {
  try {
    return classify(h, formula, kind, function, value);
  } catch (const std::bad_alloc &) {
    return 32;  /* the value stack could not grow */
  }
}

}  // namespace slpa
