/* diff.cpp: the derivative of a linked, marked analytic work tree with
 * respect to one column, written as postfix tokens into the tree's output
 * arrays. The walk keeps its work on an explicit stack of actions, so deep
 * formulas cost no call stack. The output is not simplified. */
#include "analytic.h"

#include <cmath>

namespace slpa {

using namespace slpf;

namespace {

// A_DIFF and A_COPY name a node and expand into further actions; A_EMIT carries a finished token
// and leaves node at 0.
enum { A_DIFF, A_COPY, A_EMIT };
struct action {
  int what, node;
  int type;
  double value;
  int inst;
};

struct differ {
  slpa_host *h = nullptr;
  slp_difftree *t = nullptr;
  int mark = 1, column = 0, n = 0;
  std::vector<action> todo;

  // Node 0 stands for no operand, so it never depends on the column.
  bool dep(int v) const { return v && (t->FBNeed[v] & mark); }
  // Keeps at least 50 spare entries past n. Growth asks for about a tenth more than n plus 1000,
  // so n = 2000 requests 3200; a nonzero result ends the walk.
  int room(int extra) {
    if (t->capacity >= n + 50 + extra) return 0;
    t->request = (int)(n + 1000 + 0.1 * n + extra);
    return slp_analytic_grow(h, t, t->request);
  }
  void out(int ty, double v, int in) {
    t->SType[n] = ty; t->SValu[n] = v; t->FBSInst[n] = in; ++n;
  }
  /* actions are pushed last first; these helpers take them in written order */
  std::vector<action> seq;
  void D(int v) { seq.push_back({A_DIFF, v, 0, 0, 0}); }
  void C(int v) { seq.push_back({A_COPY, v, 0, 0, 0}); }
  void E(int ty, double v, int in = 0) { seq.push_back({A_EMIT, 0, ty, v, in}); }
  void c(double v) { E(TSLP_TOKEN_CONSTANT, v); }
  void op(int code) { E(TSLP_TOKEN_OPERATOR, code); }
  void fn(int num) { E(TSLP_TOKEN_INTLFUNC, num); }
  void br(double v) { E(TSLP_TOKEN_RIGHTBRACKET, v); }
  void flush() {
    for (size_t i = seq.size(); i-- > 0;) todo.push_back(seq[i]);
    seq.clear();
  }

  int flags(int inst) const { return inst && h->instance_flags ? h->instance_flags(h->ctx, inst) : 0; }

  // The record is added at once, while its token is only queued. Record 0 is a filler, so the
  // first real marker has index 1, and the token's value is that index. Returns 32 without a table
  // and -1 when the table cannot grow.
  int marker(int call, int col, int argpos, int offset, int list) {
    std::vector<slp_symb_ufdiff> *s = h->symb_ufdiff;
    if (!s) return 32;
    try {
      if (s->empty()) s->resize(1);
      if (s->capacity() < s->size() + 5) s->reserve(s->capacity() + 1000);
      s->push_back({(int32_t)t->FBValu[call], t->FBInst[call], col, argpos, offset, list});
    } catch (...) {
      return -1;
    }
    E(TSLP_TOKEN_UFDERIVATIVE, (double)(s->size() - 1), t->FBInst[call]);
    return 0;
  }

  // Queues the subtree of v unchanged. A user call without the last-argument flag is taken
  // straight from the node range between its bracket and v, which relies on those nodes lying in
  // postfix order.
  void copy(int v) {
    int kind = t->FBType[v];
    if (kind == TSLP_TOKEN_USERFUNC && !(flags(t->FBInst[v]) & SLPA_INST_LASTARG)) {
      for (int j = t->FBBck1[v]; j <= v; ++j) E(t->FBType[j], t->FBValu[j], t->FBInst[j]);
      return;
    }
    if (kind == TSLP_TOKEN_INTLFUNC) {
      /* every argument, so that a call of several arguments stays whole */
      br(0);
      std::vector<int> args;
      slp_analytic_call_arguments(t, v, args);
      for (int a : args) C(a);
      E(kind, t->FBValu[v], t->FBInst[v]);
      return;
    }
    if (kind == TSLP_TOKEN_USERFUNC || kind == SLPA_KIND_FUNC1) {
      br(0);
      if (t->FBBck2[v]) C(t->FBBck2[v]);
      E(kind == SLPA_KIND_FUNC1 ? TSLP_TOKEN_INTLFUNC : kind, t->FBValu[v], t->FBInst[v]);
      return;
    }
    if (t->FBBck1[v]) C(t->FBBck1[v]);
    if (t->FBBck2[v]) C(t->FBBck2[v]);
    E(kind, t->FBValu[v], t->FBInst[v]);
  }

  // Needs at least one operand that depends on the column: with a single dependent operand the
  // other's term is left out, and the else branches assume w depends when u does not. The literal
  // codes 1 to 6 are negate, power, times, divide, plus and minus.
  void diff_operator(int v) {
    int u = t->FBBck1[v], w = t->FBBck2[v];
    int code = (int)t->FBValu[v];
    bool du = dep(u), dw = dep(w);
    switch (code) {
      case TSLP_OPERATOR_NEGATE: D(u); op(1); return;
      case TSLP_OPERATOR_PLUS:
        if (du && dw) { D(u); D(w); op(5); } else D(du ? u : w);
        return;
      case TSLP_OPERATOR_MINUS:
        if (du && dw) { D(u); D(w); op(6); }
        else if (du) D(u);
        else { D(w); op(1); }
        return;
      case TSLP_OPERATOR_TIMES:
        if (du && dw) { D(u); C(w); op(3); C(u); D(w); op(3); op(5); }
        else if (du) { D(u); C(w); op(3); }
        else { C(u); D(w); op(3); }
        return;
      case TSLP_OPERATOR_DIVIDE:
        // (u'w - uw') / w^2; with w free of the column, u'/w is enough and no square is written.
        if (du && dw) { D(u); C(w); op(3); C(u); D(w); op(3); op(6); C(w); c(2); op(2); op(4); }
        else if (du) { D(u); C(w); op(4); }
        else { C(u); D(w); op(3); C(w); c(2); op(2); op(4); op(1); }
        return;
      case TSLP_OPERATOR_POWER:
        // w * u^(w-1) * u'. Lowering the exponent instead of dividing by u keeps x^2 at x = 0 at 2
        // * 0^1 * 1 = 0.
        if (du && !dw) { C(w); C(u); C(w); c(1); op(6); op(2); op(3); D(u); op(3); }
        else if (!du) { D(w); br(0); C(u); fn(SLPF_LN); op(3); C(u); C(w); op(2); op(3); }
        else {
          // u^w * (u' * w / u + w' * ln u), for a base and an exponent that both depend on the
          // column.
          C(u); C(w); op(2); D(u); C(w); op(3); C(u); op(4);
          D(w); br(0); C(u); fn(SLPF_LN); op(3); op(5); op(3);
        }
        return;
    }
  }

  // Chain rule: u' is queued first, each case adds f'(u), and the closing product joins them. SIGN
  // must return before D(u), since its derivative is the lone constant 0.
  void diff_function(int v) {
    int u = t->FBBck2[v];
    int f = (int)t->FBValu[v];
    if (f == SLPF_SIGN) { c(0); return; }
    D(u);
    switch (f) {
      case SLPF_LOG: case SLPF_LOG10: C(u); c(-1); op(2); c(1 / log(10.0)); op(3); break;
      case SLPF_LN: C(u); c(-1); op(2); break;
      case SLPF_EXP: br(1); C(u); fn(SLPF_EXP); break;
      case SLPF_ABS: br(1); C(u); fn(SLPF_SIGN); break;
      case SLPF_SQRT: C(u); c(-0.5); op(2); c(0.5); op(3); break;
      case SLPF_SIN: br(1); C(u); fn(SLPF_COS); break;
      case SLPF_COS: br(1); C(u); fn(SLPF_SIN); op(1); break;
      case SLPF_TAN: br(1); C(u); fn(SLPF_TAN); c(2); op(2); c(1); op(5); break;
      // 1 - u^2 is built as -(u^2) + 1. For u = 0.6 that is 0.64, and the power -0.5 gives 1.25;
      // ARCCOS negates the same value.
      case SLPF_ARCSIN: C(u); c(2); op(2); op(1); c(1); op(5); c(-0.5); op(2); break;
      case SLPF_ARCCOS: C(u); c(2); op(2); op(1); c(1); op(5); c(-0.5); op(2); op(1); break;
      case SLPF_ARCTAN: C(u); c(2); op(2); c(1); op(5); c(-1); op(2); break;
      default: return;  /* no rule: the set-up never differentiates these */
    }
    op(3);
  }

  /* the derivative of a user-function call, by its instance's flags */
  int diff_userfunc(int v) {
    int inst = t->FBInst[v], fl = flags(inst);
    int bracket = t->FBBck1[v];
    int list = bracket ? t->FBInst[bracket] : 0;
    // One marker times the derivative of the last argument.
    if (fl & SLPA_INST_LASTARG) {
      D(t->FBBck2[v]);
      if (int rc = marker(v, column, 0, 1, 0)) return rc;
      op(3);
      return 0;
    }
    if (fl & SLPA_INST_CHAIN) {
      int nargs = h->instance_argcount ? h->instance_argcount(h->ctx, inst) : 0;
      int j = bracket + 1;
      if (j + 1 < v && t->FBType[j + 1] == TSLP_TOKEN_SEPARATOR) j += 2;
      int ordinal = 0, terms = 0;
      while (j < v) {
        if (t->FBType[j] == TSLP_TOKEN_SEPARATOR && t->FBFwd[j] == v) { ++j; continue; }
        // An argument spans the nodes from first to the first node whose parent is the call. In (
        // x y x z * f4 the third argument covers x, z and the product.
        int first = j;
        while (j < v && t->FBFwd[j] != v) ++j;   /* the argument's root */
        int root = j++;
        // Arguments without the column are counted too, otherwise the positions of later ones
        // would shift.
        ++ordinal;
        bool has = false;
        for (int k = first; k <= root; ++k)
          if (t->FBType[k] == TSLP_TOKEN_COLUMN && (int)t->FBValu[k] == column) has = true;
        if (!has) continue;
        // Positions count from the end: of three arguments the first gets 3 and the last 1.
        if (int rc = marker(v, -1, nargs - ordinal + 1, -1, list)) return rc;
        D(root);
        op(3);
        // The plus follows from the second term on, joining it to the sum so far.
        if (++terms > 1) op(5);
      }
      return 0;
    }
    int pos = 1;
    for (int k = v - 1; k > bracket && (int)t->FBValu[k] != column; --k) ++pos;
    return marker(v, column, pos, -1, list);
  }

  // Call it only for nodes that depend on the column: a column node yields 1 without its index
  // being compared.
  int diff(int v) {
    switch (t->FBType[v]) {
      case TSLP_TOKEN_COLUMN: c(1); return 0;
      case TSLP_TOKEN_OPERATOR: diff_operator(v); return 0;
      case TSLP_TOKEN_INTLFUNC: diff_function(v); return 0;
      case TSLP_TOKEN_USERFUNC: return diff_userfunc(v);
      case SLPA_KIND_SUM: {
        // FBSpecB[p] is the number of marked terms and their nodes follow it. All k derivatives
        // are written first, then k - 1 additions.
        int p = (int)t->FBValu[v], k = t->FBSpecB[p];
        for (int i = 1; i <= k; ++i) D(t->FBSpecB[p + i]);
        for (int i = 1; i < k; ++i) op(5);
        return 0;
      }
    }
    return 0;
  }

  int run(int root) {
    todo.push_back({A_DIFF, root, 0, 0, 0});
    while (!todo.empty()) {
      // Checked before every action, because an emit writes its entry without a check of its own.
      if (int rc = room(0)) return rc;
      action a = todo.back();
      todo.pop_back();
      if (a.what == A_EMIT) { out(a.type, a.value, a.inst); continue; }
      if (a.what == A_COPY) {
        int v = a.node;
        if (t->FBType[v] == TSLP_TOKEN_USERFUNC && t->FBBck1[v])
          if (int rc = room(v - t->FBBck1[v] + 2)) return rc;
        copy(v);
      } else if (int rc = diff(a.node)) {
        return rc;
      }
      flush();
    }
    if (int rc = room(0)) return rc;
    // The closing entry is not counted in n.
    t->SType[n] = 0; t->SValu[n] = 0; t->FBSInst[n] = 0;
    return 0;
  }
};

}  // namespace

// Returns 0 with a zero count, and writes nothing, not even the closing entry, when root is 0 or
// lacks the mark. After a failure, count tells how many tokens were written before it.
int slp_analytic_differentiate_tree(slpa_host *h, slp_difftree *t, int root, int *count,
                                    int mark, int column) {
  *count = 0;
  if (!root || !(t->FBNeed[root] & mark)) return 0;
  differ d;
  d.h = h;
  d.t = t;
  d.mark = mark;
  d.column = column;
  int rc = d.run(root);
  *count = d.n;
  return rc;
}

}  // namespace slpa
