/* fold.cpp: constant folding of an analytic work tree in place. Operators
 * and one-argument internal functions of constants become constants, and
 * multiplications by 1, powers 1, nested constant powers and negated
 * constants are removed. Undefined operations are left as they are. */
#include "analytic.h"

#include <cmath>

namespace slpa {

using namespace slpf;

namespace {

struct folder {
  slp_difftree *t;

  bool is_const(int v) const { return v && t->FBType[v] == TSLP_TOKEN_CONSTANT; }
  double val(int v) const { return t->FBValu[v]; }

  /* operands that drop out lose their parent link: a call's arguments
   * are found by their parent links, so a stale one would be taken for an
   * argument */
  void drop_operands(int v) {
    if (t->FBBck1[v]) t->FBFwd[t->FBBck1[v]] = 0;
    if (t->FBBck2[v]) t->FBFwd[t->FBBck2[v]] = 0;
  }
  void make_const(int v, double x) {
    drop_operands(v);
    t->FBType[v] = TSLP_TOKEN_CONSTANT;
    t->FBValu[v] = x;
    t->FBBck1[v] = t->FBBck2[v] = 0;
  }
  /* v takes over its operand o: kind, value and links; the children of o
   * (all arguments of a call) become children of v */
  void take_over(int v, int o) {
    std::vector<int> kids;
    int kind = t->FBType[o];
    if ((kind == TSLP_TOKEN_USERFUNC || kind == TSLP_TOKEN_INTLFUNC) && t->FBBck1[o])
      slp_analytic_call_arguments(t, o, kids);
    kids.push_back(t->FBBck1[o]);
    kids.push_back(t->FBBck2[o]);
    drop_operands(v);
    t->FBType[v] = kind;
    t->FBValu[v] = t->FBValu[o];
    t->FBBck1[v] = t->FBBck1[o];
    t->FBBck2[v] = t->FBBck2[o];
    for (int k : kids)
      if (k) t->FBFwd[k] = v;
  }

  static bool whole(double x) { return std::isfinite(x) && x == std::trunc(x); }
  static bool even(double x) { return whole(x) && std::fmod(x, 2.0) == 0; }

  /* (x^l)^m = x^(l*m) for every x where the left side is defined, unless
   * x^l is defined for negative x (l a whole number) and the power m does
   * not keep the sign: (x^2)^0.5 is |x|, not x */
  static bool merge_keeps_value(double l, double m) {
    if (!whole(l)) return true;
    if (whole(m)) return true;
    return even(l) && even(l * m);
  }

  /* operator rules; 1 changed (try again), 2 moved to the parent, 0 none */
  int operator_rules(int v, int depth) {
    int u = t->FBBck1[v], w = t->FBBck2[v];
    int code = (int)val(v);
    if (code != TSLP_OPERATOR_NEGATE && is_const(u) && is_const(w)) {
      double a = val(u), b = val(w);
      switch (code) {
        /* 0 to a negative power is not folded: the evaluators give it a
         * domain substitute, not the infinity of pow */
        case TSLP_OPERATOR_POWER:
          if (a > 0 || (a == 0 && b >= 0)) { make_const(v, pow(a, b)); return 1; }
          break;
        case TSLP_OPERATOR_TIMES: make_const(v, a * b); return 1;
        case TSLP_OPERATOR_DIVIDE:
          if (fabs(b) > 1e-20) { make_const(v, a / b); return 1; }
          break;
        case TSLP_OPERATOR_PLUS: make_const(v, a + b); return 1;
        case TSLP_OPERATOR_MINUS: make_const(v, a - b); return 1;
      }
    }
    if (code == TSLP_OPERATOR_NEGATE && is_const(u)) { make_const(v, -val(u)); return 1; }
    if (code == TSLP_OPERATOR_TIMES) {
      if (is_const(u) && val(u) == 1) { take_over(v, w); return 1; }
      if (is_const(w) && val(w) == 1) { take_over(v, u); return 1; }
    }
    if (code == TSLP_OPERATOR_POWER && is_const(w)) {
      double l = val(w);
      if (l == 1) { take_over(v, u); return 1; }
      int p = t->FBFwd[v];
      if (depth > 1 && p && p != v && t->FBType[p] == TSLP_TOKEN_OPERATOR &&
          (int)val(p) == TSLP_OPERATOR_POWER && t->FBBck1[p] == v && is_const(t->FBBck2[p])) {
        double m = val(t->FBBck2[p]);
        if (!(l > 0 && m < 0) && merge_keeps_value(l, m)) {
          t->FBBck1[p] = u;
          t->FBFwd[u] = p;
          t->FBValu[t->FBBck2[p]] = l * m;
          return 2;
        }
      }
    }
    return 0;
  }

  bool function_rule(int v) {
    int w = t->FBBck2[v];
    if (!is_const(w)) return false;
    double a = val(w), r;
    switch ((int)val(v)) {
      case SLPF_LOG: case SLPF_LOG10: if (!(a > 0)) return false; r = log10(a); break;
      case SLPF_LN: if (!(a > 0)) return false; r = log(a); break;
      case SLPF_EXP: r = exp(a); break;
      case SLPF_ABS: r = fabs(a); break;
      case SLPF_SQRT: if (!(a > 0)) return false; r = sqrt(a); break;
      case SLPF_SIN: r = sin(a); break;
      case SLPF_COS: r = cos(a); break;
      case SLPF_TAN: r = tan(a); break;
      case SLPF_ARCSIN: if (a < -1 || a > 1) return false; r = asin(a); break;
      case SLPF_ARCCOS: if (a < -1 || a > 1) return false; r = acos(a); break;
      case SLPF_ARCTAN: r = atan(a); break;
      case SLPF_SIGN: r = a == 0 ? 0 : a < 0 ? -1 : 1; break;
      default: return false;
    }
    make_const(v, r);
    return true;
  }

  void run(int root) {
    std::vector<int> node{0, root}, state{0, 0};
    int d = 1;
    while (d >= 1) {
      int v = node[d];
      if (t->FBType[v] == TSLP_TOKEN_OPERATOR) {
        int r = operator_rules(v, d);
        if (r == 1) continue;
        if (r == 2) { --d; continue; }
      } else if (t->FBType[v] == TSLP_TOKEN_INTLFUNC) {
        function_rule(v);
      }
      int kind = t->FBType[v];
      bool call = kind == TSLP_TOKEN_USERFUNC || kind == TSLP_TOKEN_INTLFUNC;
      int &s = state[d];
      int next = 0;
      if (s == 0 && t->FBBck1[v] && !call) { s = 1; next = t->FBBck1[v]; }
      else if (s <= 1 && t->FBBck2[v] && kind != SLPA_KIND_FUNC1) {
        s = 2; next = t->FBBck2[v];
      }
      if (s == 0) s = 1;
      if (next) {
        if ((int)node.size() <= d + 1) { node.resize(d + 2); state.resize(d + 2); }
        node[++d] = next;
        state[d] = 0;
        continue;
      }
      --d;
    }
  }
};

}  // namespace

void slp_analytic_fold_constants(slpa_host *, slp_difftree *t, int root) {
  if (root) folder{t}.run(root);
}

}  // namespace slpa
