/* partials_diff.h: the symbolic derivative of a stored formula with
 * respect to one column, made with the analytic work tree and kept as a
 * formula of the problem (the analyse phase does this for coefficients;
 * the tests and the SymPy tool make their own). Header only, shared by
 * the tests and the tool. */
#ifndef PARTIALS_DIFF_H
#define PARTIALS_DIFF_H

#include "partials.h"
#include "analytic.h"

/* The first token of the derivative's formula, or -1; 0 when the
 * derivative is empty (the formula does not depend on the column). */
inline int partials_test_derivative(TSLPprob p, int formula, int column) {
  slpa::slpa_host h;
  slp_partials_analytic_host(p, &h);
  slpa::slp_difftree t;
  slpa::slp_analytic_init_tree(&h, &t);
  t.used = 1;
  int start = slp_coef_formula_first(p, formula);
  if (start < 0 || slpa::slp_analytic_expand_formula(&h, start, &t, 0, 0)) return -1;
  slpa::slp_analytic_end_node(&h, &t);
  slpa::AnalyticTree(&h, &t, 1, t.used);
  int root = t.used - 1;
  for (int k = 1; k <= t.occurrences; ++k)
    if (t.FBTerm[k] == column) slpa::slp_analytic_mark_path(&h, &t, t.FBStrt[k]);
  int n = 0, out = -1;
  if (!slpa::slp_analytic_differentiate_tree(&h, &t, root, &n, 1, column)) {
    std::vector<slpf::slp_token> d;
    if (n > 0) d = slpa::slp_analytic_output_tokens(&t, n);
    else d.push_back(slpf::slp_tok_index(slpf::TSLP_TOKEN_END, 0));
    int k = 0;
    if (!slp_coef_store_tokens(p, d, &k)) out = slp_coef_formula_first(p, k);
  }
  slpa::slp_analytic_free_tree(&h, &t);
  return out;
}

#endif
