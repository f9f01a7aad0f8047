/* construct_ivprop.cpp: initial values moved away from the edges of the
 * domains of the functions their variables occur in. For each occurrence
 * of a variable in a coefficient formula its bounds (limited to
 * [-1000, 1000]) are carried back through the simple operations above it;
 * when the default initial value lies outside the interval that results,
 * the variable starts in the middle of it. The walk is deliberately
 * shallow: the highest operation below the formula's root is not applied,
 * short paths change nothing, and the interval found for one occurrence
 * is where the next occurrence of the same column starts from. */
#include "construct.h"
#include "coef.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace slpf;

namespace {

const int kOccurrenceLimit = 999;

/* The internal functions whose derivatives the analytic routes know. */
bool slp_ivprop_analytic_function(int n) {
  switch (n) {
    case SLPF_LOG: case SLPF_LOG10: case SLPF_LN: case SLPF_EXP: case SLPF_ABS: case SLPF_SQRT:
    case SLPF_SIN: case SLPF_COS: case SLPF_TAN: case SLPF_ARCSIN: case SLPF_ARCCOS:
    case SLPF_ARCTAN: case SLPF_SIGN:
      return true;
  }
  return false;
}

/* A trailing constant factor ("c *", unary minus) cut off the formula at
 * start by an end token, and put back afterwards. */
struct factor_cut {
  int at = -1;
  slp_token saved{};
};

factor_cut slp_ivprop_split(std::vector<slp_token> &t, int start) {
  factor_cut c;
  int end = start;
  while (t[(size_t)end].type != TSLP_TOKEN_END) ++end;
  int k = end - 1;
  while (k >= start) {
    const slp_token &a = t[(size_t)k];
    bool op = a.type == TSLP_TOKEN_OPERATOR;
    if (op && a.v.w.index == TSLP_OPERATOR_TIMES && k - 1 >= start &&
        t[(size_t)k - 1].type == TSLP_TOKEN_CONSTANT)
      k -= 2;
    else if (op && a.v.w.index == TSLP_OPERATOR_NEGATE)
      k -= 1;
    else
      break;
  }
  if (k + 1 < end && k >= start) {
    c.at = k + 1;
    c.saved = t[(size_t)c.at];
    t[(size_t)c.at] = slp_tok_index(TSLP_TOKEN_END, 0);
  }
  return c;
}

void slp_ivprop_restore(std::vector<slp_token> &t, const factor_cut &c) {
  if (c.at >= 0) t[(size_t)c.at] = c.saved;
}

struct ivprop {
  TSLPprob p;
  slpa::slpa_host h;
  slpa::slp_difftree t;
  double dflt = 100, zero = 1e-15;
  unsigned modified = 0;
  bool partial = false;
};

/* Whether the pass skips the formula in the tree, marking a formula with
 * internal functions that have no analytic derivatives. */
bool slp_ivprop_skips(ivprop &w, slpf::slp_formula &f) {
  for (int i = 1; i < w.t.used; ++i) {
    int kind = w.t.FBType[(size_t)i];
    if (kind == TSLP_TOKEN_XV || kind == TSLP_TOKEN_USERFUNC || kind == TSLP_TOKEN_SEPARATOR ||
        kind == TSLP_TOKEN_ELIMINATED)
      return true;
    if (kind == TSLP_TOKEN_INTLFUNC && !slp_ivprop_analytic_function((int)w.t.FBValu[(size_t)i])) {
      f.flags |= SLPF_NO_ANALYTIC;
      return true;
    }
  }
  return false;
}

/* The value of the other operand of node n beside its child c: absent
 * (0), a constant or a bracket; false for anything else. */
bool slp_ivprop_sibling(const slpa::slp_difftree &t, int n, int c, double *j) {
  int s = t.FBBck1[(size_t)n] == c ? t.FBBck2[(size_t)n] : t.FBBck1[(size_t)n];
  if (s == c) s = 0;
  *j = 0;
  if (!s) return true;
  int kind = t.FBType[(size_t)s];
  if (kind != TSLP_TOKEN_CONSTANT && kind != TSLP_TOKEN_RIGHTBRACKET) return false;
  *j = t.FBValu[(size_t)s];
  return true;
}

/* One node's operation on [lo, hi]; false when the node is unsupported. */
bool slp_ivprop_apply(const ivprop &w, int n, int c, double &lo, double &hi) {
  const slpa::slp_difftree &t = w.t;
  double j;
  if (!slp_ivprop_sibling(t, n, c, &j)) return false;
  int kind = t.FBType[(size_t)n], code = (int)t.FBValu[(size_t)n];
  if (kind == TSLP_TOKEN_OPERATOR) {
    switch (code) {
      case TSLP_OPERATOR_NEGATE: { double l = lo; lo = -hi; hi = -l; return true; }
      case TSLP_OPERATOR_PLUS: lo -= j; hi -= j; return true;
      case TSLP_OPERATOR_TIMES:
        if (!(std::fabs(j) > w.zero)) return false;
        lo /= j; hi /= j;
        if (j < 0) std::swap(lo, hi);
        return true;
      case TSLP_OPERATOR_POWER:
        if (j == 0) return false;
        lo = std::pow(std::max(lo, w.zero), 1 / j);
        hi = std::pow(std::max(hi, w.zero), 1 / j);
        return true;
    }
    return false;
  }
  if (kind != TSLP_TOKEN_INTLFUNC) return false;
  if (code == SLPF_EXP) {
    lo = std::log(std::max(lo, w.zero));
    hi = std::log(std::max(hi, w.zero));
    return true;
  }
  if (code == SLPF_SIN || code == SLPF_COS) {
    lo = std::max(lo, 0.0);
    hi = std::min(hi, 3.15);
    return true;
  }
  return false;
}

/* The nodes from the occurrence up to, not including, the root; empty
 * when a user function lies on the way. */
std::vector<int> slp_ivprop_path(const slpa::slp_difftree &t, int node) {
  std::vector<int> path{node};
  int root = t.used - 1;
  for (int x = t.FBFwd[(size_t)node]; x && x != root && x != path.back();
       x = t.FBFwd[(size_t)x]) {
    if (t.FBType[(size_t)x] == TSLP_TOKEN_USERFUNC) return {};
    path.push_back(x);
    if ((int)path.size() > t.used) return {};   /* a linking fault: no loops */
  }
  return path;
}

/* One occurrence with the interval carried from the previous one. */
void slp_ivprop_occurrence(ivprop &w, slp_var &v, int col, int node, double &lo, double &hi) {
  lo = std::max(lo, slp_var_lower(v));
  hi = std::min(hi, slp_var_upper(v));
  if ((v.flags & SLPV_IV_GIVEN) || lo == hi) return;
  std::vector<int> path = slp_ivprop_path(w.t, node);
  if (path.size() < 3) return;
  double lo0 = lo, hi0 = hi;
  bool applied = false;
  for (size_t k = path.size() - 2; k >= 1; --k) {
    applied = slp_ivprop_apply(w, path[k], path[k - 1], lo, hi);
    if (!applied) { lo = lo0; hi = hi0; }
  }
  if (!applied || hi < lo) {
    lo = lo0;
    hi = hi0;
    return;
  }
  double hi1 = std::min(hi, slp_var_upper(v)), lo1 = std::max(lo, slp_var_lower(v));
  if ((w.dflt < lo || w.dflt > hi) && !(v.flags & SLPV_IV_GIVEN)) {
    v.iv = std::max(lo1, std::min(hi1, (lo + hi) / 2));
    v.flags |= SLPV_IV_GIVEN;
    slp_construct_cols(w.p)[col].value = v.iv;
    ++w.modified;
  }
  lo = lo1;
  hi = hi1;
}

/* The variable's copies of its column's bounds, and the fixed marks. */
void slp_ivprop_bounds(TSLPprob p, slp_var &v, int col) {
  if (v.flags & SLPV_BOUNDS_READ) return;
  TRNSprob o = (TRNSprob)p->trns;
  slp_trns_ok(p, TRNSgetlb(o, &slp_var_lower(v), col - 1, col - 1));
  slp_trns_ok(p, TRNSgetub(o, &slp_var_upper(v), col - 1, col - 1));
  v.flags |= SLPV_BOUNDS_READ;
  if (slp_var_lower(v) == slp_var_upper(v)) {
    v.flags |= SLPV_FIXED;
    slp_construct_cols(p)[col].flags |= SLPV_FIXED;
  }
}

/* The occurrences of one column, from position k of the sorted list;
 * returns the position after them. */
int slp_ivprop_column(ivprop &w, int k) {
  int col = w.t.FBTerm[(size_t)k], end = k;
  while (end <= w.t.occurrences && w.t.FBTerm[(size_t)end] == col) ++end;
  slp_var *v = col >= 1 && col <= slp_ncols(w.p) ? slp_var_of(w.p, col - 1) : nullptr;
  if (!v || (v->flags & (SLPV_IV_GIVEN | SLPV_IV_COMPUTED))) return end;
  slp_ivprop_bounds(w.p, *v, col);
  double lo = -1000, hi = 1000;
  for (int i = k, seen = 0; i < end; ++i, ++seen) {
    if (seen == kOccurrenceLimit) {
      w.partial = true;
      break;
    }
    slp_ivprop_occurrence(w, *v, col, w.t.FBStrt[(size_t)i], lo, hi);
  }
  return end;
}

int slp_ivprop_formula(ivprop &w, slpf::slp_formula &f) {
  std::vector<slp_token> &tokens = w.h.store->tokens;
  factor_cut cut = slp_ivprop_split(tokens, f.start);
  w.t.used = 1;
  int rc = slpa::slp_analytic_expand_formula(&w.h, f.start, &w.t, 0, 0);
  if (!rc) rc = slpa::slp_analytic_end_node(&w.h, &w.t);
  if (!rc && w.t.used - 1 > 1 && !slp_ivprop_skips(w, f)) {
    rc = slpa::AnalyticTree(&w.h, &w.t, 1, w.t.used);
    for (int i = 1; i < w.t.used; ++i) w.t.FBNeed[(size_t)i] = w.t.FBSign[(size_t)i] = 0;
    for (int k = 1; !rc && k <= w.t.occurrences;) k = slp_ivprop_column(w, k);
  }
  slp_ivprop_restore(tokens, cut);
  return rc;
}

}  // namespace

int slp_analytic_propagate_ivs(TSLPprob p) {
  if (slp_ic(p, SLPK_AUGMENTATION) & 0x800) return 0;
  if (!p->trns) return SLP_ERR_CHECK;
  ivprop w;
  w.p = p;
  w.dflt = slp_dc(p, SLPK_DEFAULTIV);
  w.zero = slp_dc(p, SLPK_ZERO);
  slp_construct_analytic_host(p, &w.h);
  if (int rc = slpa::slp_analytic_init_tree(&w.h, &w.t)) return rc;
  int rc = 0;
  for (int k = 1; !rc && k <= slp_ncoefs(p); ++k)
    if (slpf::slp_formula *f = slp_construct_coef_formula(p, k, nullptr)) rc = slp_ivprop_formula(w, *f);
  if (!rc && w.modified) ts_printf(p, "1%12u initial values modified", w.modified);
  if (!rc && w.partial) ts_printf(p, "1Partial initial value propagations due to complex expressions");
  slpa::slp_analytic_free_tree(&w.h, &w.t);
  return rc;
}
