/* presolve_transform_parts.cpp: a polynomial formula of degree at most two
 * taken apart into its constant, linear and second-order parts: evaluated
 * with exact first and second partials at the point where every column is
 * 0 (the "=" column 1), its value is the constant, its first partials the
 * linear coefficients and half its second partials the quadratic terms.
 * The columns' values are put back afterwards. Also the row data the
 * transformations read. */
#include "presolve_transform.h"

#include "../partials/partials.h"

slp_transform_point::slp_transform_point(TSLPprob q) : p(q) {
    slp_col *c = slp_items<slp_col>(p, A_COLS);
    int eq = slp_ia(p, TSLP_EQUALSCOLUMN);
    kept.assign((size_t)slp_ncols(p) + 1, 0);
    for (int j = 1; c && j <= slp_ncols(p); ++j) {
      kept[(size_t)j] = c[j].value;
      c[j].value = j == eq ? 1.0 : 0.0;
    }
}

slp_transform_point::~slp_transform_point() {
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  for (int j = 1; c && j <= slp_ncols(p) && (size_t)j < kept.size(); ++j) c[j].value = kept[(size_t)j];
}

int slp_transform_decompose(TSLPprob p, int start, slp_polynomial_parts *out) {
  *out = slp_polynomial_parts();
  slp_transform_point at(p);
  slp_ad_formula f{start, 0, 0, nullptr, nullptr};
  int rc = slp_analytic_eval_with_derivatives(p, &f, slp_dc(p, SLP_C_ZERO), 0, SLP_EVAL_PLAIN,
                                              nullptr);
  if (rc) return rc;
  const slp_calcstack_entry *st = slp_items<slp_calcstack_entry>(p, A_CALCSTAK);
  unsigned used = p->dims[D_CALCSTAK].used;
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  for (unsigned i = 0; st && i < used; ++i) {
    const slp_calcstack_entry &e = st[i];
    if (e.kind == SLP_K_VALUE) {
      out->constant = e.value;
    } else if (e.kind == SLP_K_FIRST && e.number != eq && e.value != 0) {
      out->cols.push_back(e.number);
      out->lin.push_back(e.value);
    } else if (e.kind == SLP_K_SECOND && e.value != 0) {
      int a = e.number < e.second ? e.number : e.second, b = e.number ^ e.second ^ a;
      out->q1.push_back(a);
      out->q2.push_back(b);
      out->q.push_back(0.5 * e.value);
    }
  }
  return 0;
}

int slp_transform_read_row(TSLPprob p, int row0, slp_transform_row *r) {
  TRNSprob o = (TRNSprob)p->trns;
  r->row0 = row0;
  if (int rc = slp_trns(p, TRNSgetrowtype(o, &r->type, row0, row0))) return rc;
  if (int rc = slp_trns(p, TRNSgetrhs(o, &r->rhs, row0, row0))) return rc;
  int nz = 0, st[2] = {0, 0};
  if (int rc = slp_trns(p, TRNSgetrows(o, nullptr, nullptr, nullptr, 0, &nz, row0, row0)))
    return rc;
  r->cols.assign((size_t)nz + 1, 0);
  r->vals.assign((size_t)nz + 1, 0);
  if (nz > 0)
    if (int rc = slp_trns(p, TRNSgetrows(o, st, r->cols.data(), r->vals.data(), nz, &nz, row0, row0)))
      return rc;
  r->cols.resize((size_t)nz);
  r->vals.resize((size_t)nz);
  return 0;
}
