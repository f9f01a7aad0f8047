/* construct_fixed.cpp: the presolve pass over the coefficient formulas:
 * columns with equal bounds become constants (TSLP_PRESOLVELEVEL at least
 * 1), and each formula is marked by what it holds for the analytic
 * routes: calls of user functions, arrays and separators (0x20000), and
 * whatever has no analytic derivatives (0x10000000). */
#include "construct.h"
#include "coef.h"
#include "../userfunc/userfunc.h"

using namespace slpf;

namespace {

bool slp_fixed_analytic_function(int n) {
  switch (n) {
    case SLPF_LOG: case SLPF_LOG10: case SLPF_LN: case SLPF_EXP: case SLPF_ABS: case SLPF_SQRT:
    case SLPF_SIN: case SLPF_COS: case SLPF_TAN: case SLPF_ARCSIN: case SLPF_ARCCOS:
    case SLPF_ARCTAN: case SLPF_SIGN:
      return true;
  }
  return false;
}

/* The column tokens of the formula with equal bounds become constants. */
int slp_fixed_columns(TSLPprob p, int start, int *count) {
  std::vector<slp_token> &t = slp_formula_store_of(p).tokens;
  TRNSprob o = (TRNSprob)p->trns;
  for (size_t i = (size_t)start; i < t.size() && t[i].type != TSLP_TOKEN_END; ++i) {
    if (t[i].type != TSLP_TOKEN_COLUMN) continue;
    int c = t[i].v.w.index - 1;
    double lb = 0, ub = 0;
    if (int rc = TRNSgetlb(o, &lb, c, c)) return slp_trns_ok(p, rc);
    if (int rc = TRNSgetub(o, &ub, c, c)) return slp_trns_ok(p, rc);
    if (lb != ub) continue;
    t[i] = slp_tok_const(lb);
    ++*count;
  }
  return 0;
}

/* The marks of one expanded formula; true when it holds an embedded
 * formula. */
bool slp_fixed_marks(TSLPprob p, const slpa::slp_difftree &t, slpf::slp_formula &f) {
  bool embedded = false;
  for (int i = 1; i < t.used; ++i) {
    int kind = t.FBType[(size_t)i], n = (int)t.FBValu[(size_t)i];
    if (kind == TSLP_TOKEN_USERFUNC) {
      unsigned type = n >= 1 && n <= slp_uf_count(p) ? (unsigned)slp_uf(p, n)[UF_TYPE] : 0;
      if ((type & 0x1000000u) || !(type & 0x1000u)) f.flags |= SLPF_NO_ANALYTIC;
      f.flags |= SLPF_ORDINARY;
    } else if (kind == TSLP_TOKEN_XV || kind == TSLP_TOKEN_SEPARATOR) {
      f.flags |= SLPF_NO_ANALYTIC | SLPF_ORDINARY;
    } else if (kind == TSLP_TOKEN_INTLFUNC && !slp_fixed_analytic_function(n)) {
      f.flags |= SLPF_NO_ANALYTIC;
    } else if (kind == TSLP_TOKEN_ELIMINATED) {
      embedded = true;
    }
  }
  return embedded;
}

int slp_fixed_formula(TSLPprob p, slpa::slpa_host &h, slpa::slp_difftree &t, slpf::slp_formula &f,
                      int *count) {
  if (slp_ic(p, SLPK_PRESOLVELEVEL) >= 1)
    if (int rc = slp_fixed_columns(p, f.start, count)) return rc;
  t.used = 1;
  int rc = slpa::slp_analytic_expand_formula(&h, f.start, &t, 0, 0);
  if (!rc) rc = slpa::slp_analytic_end_node(&h, &t);
  if (rc) return rc;
  if (t.used - 1 > 1) {
    if (slp_fixed_marks(p, t, f) || (f.flags & SLPF_NO_ANALYTIC)) return 0;
  } else if (f.flags & SLPF_NO_ANALYTIC) {
    return 0;
  }
  rc = slpa::AnalyticTree(&h, &t, 1, t.used);
  for (int i = 1; i < t.used; ++i) t.FBNeed[(size_t)i] = 0;
  return rc;
}

}  // namespace

int slp_analytic_presolve_formulas(TSLPprob p, int *count) {
  *count = 0;
  if (!p->trns) return SLP_ERR_CHECK;
  slpa::slpa_host h;
  slpa::slp_difftree t;
  slp_construct_analytic_host(p, &h);
  if (int rc = slpa::slp_analytic_init_tree(&h, &t)) return rc;
  int rc = 0;
  for (int k = 1; !rc && k <= slp_ncoefs(p); ++k)
    if (slpf::slp_formula *f = slp_construct_coef_formula(p, k, nullptr))
      rc = slp_fixed_formula(p, h, t, *f, count);
  slpa::slp_analytic_free_tree(&h, &t);
  return rc;
}
