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

/* Only the top-level chain of sums, differences and negations is walked:
 * an operand that is none of these is a term written whole (nothing is
 * left out below a product, a quotient, a power or a call, and a call
 * keeps all its arguments). In the chain an operand without the variable
 * is left out: a + then writes nothing in its own place, a - whose first
 * operand is left out writes a unary minus. */
void slp_analytic_extract_term(slpa_host *h, slp_difftree *t, int root, int32_t *types,
                               double *values, int32_t *insts, int *count, int mark) {
  *count = 0;
  if (!root || !(t->FBNeed[root] & mark)) return;
  struct step { int node; int what; };  /* 0 visit, 1 emit the node, 2 emit neg */
  std::vector<step> todo{{root, 0}};
  while (!todo.empty()) {
    step s = todo.back();
    todo.pop_back();
    int v = s.node;
    if (s.what == 1) {
      types[*count] = t->FBType[v]; values[*count] = t->FBValu[v]; insts[*count] = t->FBInst[v];
      ++*count;
      continue;
    }
    if (s.what == 2) {
      types[*count] = TSLP_TOKEN_OPERATOR; values[*count] = TSLP_OPERATOR_NEGATE; insts[*count] = 0;
      ++*count;
      continue;
    }
    if (is_op(t, v, TSLP_OPERATOR_NEGATE)) {
      todo.push_back({v, 1});
      todo.push_back({t->FBBck1[v], 0});
      continue;
    }
    if (is_op(t, v, TSLP_OPERATOR_PLUS) || is_op(t, v, TSLP_OPERATOR_MINUS)) {
      int a = t->FBBck1[v], b = t->FBBck2[v];
      bool keep_a = a && (t->FBNeed[a] & mark), keep_b = b && (t->FBNeed[b] & mark);
      if (keep_a && keep_b) todo.push_back({v, 1});
      else if (keep_b && is_op(t, v, TSLP_OPERATOR_MINUS)) todo.push_back({v, 2});
      if (keep_b) todo.push_back({b, 0});
      if (keep_a) todo.push_back({a, 0});
      continue;
    }
    int n = 0;
    slp_analytic_unroll_tree(h, t, v, types + *count, values + *count, insts + *count, &n);
    *count += n;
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
