/* inst_args.cpp: the argument analysis of a new function instance.
 *
 * The tokens of the call, from its bracket to its own function token, are
 * walked once with a simulated operand stack. Each token has a rank and
 * each stack level a first token (levels are runs of positions, as
 * postfix operands are) and the smallest first token merged into it.
 * Two answers come out: A, "the call is a function of its last argument
 * alone" (cleared when two argument levels meet without a colon between
 * them, or by an array or embedded formula), and B, "the chain rule over
 * the arguments is needed" (a repeated column, an operator, a nested call,
 * an array or embedded formula). The symbolic differentiation reads them
 * as the instance flags 2 (A) and 4 (B, only when A is false). */
#include "instances.h"
#include "../userfunc/userfunc.h"

#include <new>
#include <vector>

namespace {

enum { T_XV = 3, T_COL = 4, T_UF = 11, T_IF = 12, T_BRACKET = 22, T_DELIM = 24, T_OP = 31,
       T_EMBED = 100 };

struct analysis {
  const slpf::slp_token *t;   /* the call's tokens, t[0] its bracket */
  int n;                      /* position of the call's own function token */
  std::vector<int> rank, first, minfirst;
  int top = 0;
  bool a = true, b = false;

  analysis(const slpf::slp_token *tk, int len)
      : t(tk), n(len), rank((size_t)len + 3, 0), first((size_t)len + 3, 0),
        minfirst((size_t)len + 3, 0) {}

  void push(int i) {
    ++top;
    rank[(size_t)i] = i;
    first[(size_t)top] = minfirst[(size_t)top] = i;
  }
  /* one past the last token of level l while token i is being read */
  int level_end(int l, int i) const { return l < top ? first[(size_t)l + 1] : i; }

  void op(int i) {
    b = true;
    if (top < 1) { push(i); return; }
    int r = top, lo = t[i].v.w.index == 1 || top < 2 ? top : top - 1;
    for (int k = first[(size_t)r]; k < i; ++k) rank[(size_t)k] += 1;
    rank[(size_t)i] = minfirst[(size_t)r];
    if (lo != r) {
      if (minfirst[(size_t)r] < minfirst[(size_t)lo]) minfirst[(size_t)lo] = minfirst[(size_t)r];
      top = lo;
    }
  }

  void call(int i) {
    if (i != n) b = true;
    int g = 0;
    for (int l = top; l >= 1; --l) {
      int f = first[(size_t)l];
      if (t[f].type == T_BRACKET && level_end(l, i) == f + 1) { g = l; break; }
    }
    if (!g) { push(i); return; }
    int bp = first[(size_t)g];
    rank[(size_t)i] = rank[(size_t)bp];
    int offset = -rank[(size_t)bp];
    bool prev_real = false, have_prev = false;
    for (int l = top; l > g; --l) {
      int from = first[(size_t)l], to = level_end(l, i);
      int m = from;
      for (int k = from + 1; k < to; ++k)
        if (rank[(size_t)k] < rank[(size_t)m]) m = k;
      int rm = rank[(size_t)m];
      for (int k = from; k < to; ++k) {
        rank[(size_t)k] -= rm + offset - 1;
        --offset;
      }
      bool real = t[m].type != T_DELIM;
      if (real && have_prev && prev_real) a = false;
      prev_real = real;
      have_prev = true;
      if (minfirst[(size_t)l] < minfirst[(size_t)g]) minfirst[(size_t)g] = minfirst[(size_t)l];
    }
    rank[(size_t)bp] = i;
    top = g;
  }
};

}  // namespace

/* The flags 2 or 4 (or 0) of the call whose bracket is at start and whose
 * function token is at call; message 12005 and flag 2 when the work
 * vectors cannot be had. Column counters in itempvec, columns in atempvec. */
int slp_inst_argument_flags(TSLPprob p, int start, int call) {
  const std::vector<slpf::slp_token> &tk = slp_formula_store_of(p).tokens;
  if (start < 0 || call <= start || (size_t)call >= tk.size()) return SLP_XF_LASTARG;
  int32_t *count = slp_items<int32_t>(p, A_ITEMP), *list = slp_items<int32_t>(p, A_ATEMP);
  int ncols = slp_ncols(p), listed = 0;
  analysis *w = nullptr;
  try {
    w = new analysis(&tk[(size_t)start], call - start);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return SLP_XF_LASTARG;
  }
  for (int i = 0; i <= w->n && !(!w->a && w->b); ++i) {
    const slpf::slp_token &k = w->t[i];
    switch (k.type) {
      case T_COL: {
        w->push(i);
        int c = k.v.w.index;
        if (count && list && c >= 1 && c <= ncols) {
          if (count[c]++ == 0) list[++listed] = c;
          else w->b = true;
        }
        break;
      }
      case T_XV: case T_EMBED:
        w->push(i);
        w->a = false;
        w->b = true;
        break;
      case T_OP: w->op(i); break;
      case T_UF: case T_IF: w->call(i); break;
      default: w->push(i); break;
    }
  }
  for (int i = 1; i <= listed; ++i) {
    count[list[i]] = 0;
    list[i] = 0;
  }
  int flags = w->a ? SLP_XF_LASTARG : w->b ? SLP_XF_CHAIN : 0;
  delete w;
  return flags;
}
