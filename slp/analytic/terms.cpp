/* terms.cpp: the terms of a formula that depend on one variable, the term
 * marks of a formula's top-level sum, and the expansion of extended
 * variable arrays into a work tree. */
#include "analytic.h"

namespace slpa {

using namespace slpf;

static bool is_op(const slp_difftree *t, int v, int code) {
  return t->FBType[v] == TSLP_TOKEN_OPERATOR && (int)t->FBValu[v] == code;
}
static bool is_sum_op(const slp_difftree *t, int v) {
  return is_op(t, v, TSLP_OPERATOR_PLUS) || is_op(t, v, TSLP_OPERATOR_MINUS) ||
         is_op(t, v, TSLP_OPERATOR_NEGATE);
}
static bool is_call(int kind) {
  return kind == TSLP_TOKEN_USERFUNC || kind == TSLP_TOKEN_INTLFUNC || kind == SLPA_KIND_FUNC1;
}

void slp_analytic_extract_term(slpa_host *, slp_difftree *t, int root, int32_t *types,
                               double *values, int32_t *insts, int *count, int mark) {
  *count = 0;
  if (!root || !(t->FBNeed[root] & mark)) return;
  struct frame { int node, state, sign; bool skip1, skip2; };
  std::vector<frame> st;
  int n = 0;  /* enclosing nodes that are not sums, differences or negations */
  auto enter = [&](int v) {
    frame f{v, 0, 0, false, false};
    if (n == 0 && (is_op(t, v, TSLP_OPERATOR_PLUS) || is_op(t, v, TSLP_OPERATOR_MINUS))) {
      bool plus = is_op(t, v, TSLP_OPERATOR_PLUS);
      int a = t->FBBck1[v], b = t->FBBck2[v];
      if (a && !(t->FBNeed[a] & mark)) { f.skip1 = true; f.sign = plus ? 1 : -1; }
      if (b && !(t->FBNeed[b] & mark)) { f.skip2 = true; if (!f.skip1) f.sign = 1; }
    }
    st.push_back(f);
  };
  auto emit = [&](int ty, double v, int in) {
    types[*count] = ty; values[*count] = v; insts[*count] = in; ++*count;
  };
  enter(root);
  while (!st.empty()) {
    frame &f = st.back();
    int v = f.node;
    if (f.state == 0) {
      f.state = 1;
      if (t->FBBck1[v] && !f.skip1) {
        if (!is_sum_op(t, v)) ++n;
        if (is_call(t->FBType[v])) { emit(TSLP_TOKEN_RIGHTBRACKET, 0, 0); continue; }
        enter(t->FBBck1[v]);
        continue;
      }
      if (t->FBBck1[v] && !is_sum_op(t, v)) ++n;  /* skipped only for sums */
    }
    if (f.state == 1) {
      f.state = 2;
      int b = t->FBBck2[v];
      if (b && !f.skip2 && t->FBType[v] != SLPA_KIND_FUNC1) { enter(b); continue; }
    }
    frame done = f;
    st.pop_back();
    if (done.sign == 0) {
      int ty = t->FBType[v];
      emit(ty == SLPA_KIND_FUNC1 ? TSLP_TOKEN_INTLFUNC : ty, t->FBValu[v], t->FBInst[v]);
    } else if (done.sign == -1) {
      emit(TSLP_TOKEN_OPERATOR, TSLP_OPERATOR_NEGATE, 0);
    }
    if (t->FBBck1[v] && !is_sum_op(t, v)) --n;
  }
}

void slp_analytic_mark_special_nodes(slpa_host *h, slp_difftree *t, int root, int start) {
  /* marks: the sign the sub-expression has in the formula, on sums,
   * differences and negations reached through such nodes only */
  for (int v = 1; v <= root && v < t->capacity; ++v) t->FBSign[v] = 0;
  std::vector<std::pair<int, int>> st{{root, 1}};
  std::vector<int> marked;
  while (!st.empty()) {
    auto [v, sign] = st.back();
    st.pop_back();
    if (!v || !is_sum_op(t, v)) continue;
    t->FBSign[v] = sign;
    marked.push_back(v);
    bool neg = is_op(t, v, TSLP_OPERATOR_NEGATE), minus = is_op(t, v, TSLP_OPERATOR_MINUS);
    st.push_back({t->FBBck1[v], neg ? -sign : sign});
    if (!neg) st.push_back({t->FBBck2[v], minus ? -sign : sign});
  }
  std::vector<slp_token> &tk = h->store->tokens;
  auto has = [&](int o) { return o && t->FBSign[o] != 0; };
  for (int v : marked) {
    if (v >= root || t->IsShft[v]) continue;
    int m = t->FBSign[v], w;
    if (is_op(t, v, TSLP_OPERATOR_NEGATE)) w = has(t->FBBck1[v]) ? 0 : m;
    else w = has(t->FBBck1[v]) && has(t->FBBck2[v]) ? 0 : m;
    tk[start + v - 1].v.w.aux = w;
  }
  for (int v : marked) t->FBSign[v] = 0;
}

int slp_analytic_expand_xv(slpa_host *h, int n, slp_difftree *t) {
  int count = 0, item = 0;
  if (!h->xv_head || h->xv_head(h->ctx, n, &count, &item)) return 0;
  for (int k = 0; k < count && item; ++k) {
    if (t->capacity < t->used + 4) {
      t->request = (int)(unsigned)(t->used + 0.1 * t->used + 4);
      if (int rc = slp_analytic_grow(h, t, t->request)) return rc;
    }
    int type = 0, formula = 0, next = 0;
    uint32_t ref = 0;
    if (!h->xv_item || h->xv_item(h->ctx, item, &type, &ref, &formula, &next)) break;
    int rc = 0;
    if (type == TSLP_TOKEN_XV) {
      rc = slp_analytic_expand_xv(h, (int)ref, t);
    } else if (ref) {
      int i = t->used++;
      t->FBType[i] = type;
      t->FBValu[i] = (double)ref;
      t->FBInst[i] = 0;
      t->FBFwd[i] = t->FBBck1[i] = t->FBBck2[i] = t->FBUsed[i] = t->FBNeed[i] = 0;
      t->IsShft[i] = 1;
    } else if (formula >= 1 && h->store && formula <= h->store->count()) {
      rc = slp_analytic_expand_formula(h, h->store->formulas[formula].start, t, 1, 1);
    }
    if (rc) return rc;
    item = next;
  }
  return 0;
}

}  // namespace slpa
