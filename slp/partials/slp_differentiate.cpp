/* slp_differentiate.cpp: the console's test of the symbolic derivatives of
 * one formula. The formula is parsed and its tokens put at the end of the
 * token store (not entered as a formula), written back, expanded into the
 * analytic work tree and, for every variable it holds, its term, its
 * derivative and the folded derivative are printed; with
 * TSLP_TESTDERIVATIVES set each derivative is also checked against finite
 * differences, and the direct-Hessian test runs at the end. The token
 * store goes back to its length before the command on every exit. */
#include "partials.h"
#include "analytic.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const int SLP_C_TESTDERIVATIVES = 12353;

/* The token store's length at entry, restored when the command ends. */
struct token_mark {
  std::vector<slpf::slp_token> &tokens;
  size_t mark;
  explicit token_mark(TSLPprob p)
      : tokens(slp_formula_store_of(p).tokens), mark(slp_formula_store_of(p).tokens.size()) {}
  ~token_mark() { tokens.resize(mark); }
};

/* The analytic work tree of the command, freed on every exit. */
struct work_tree {
  slpa::slpa_host h;
  slpa::slp_difftree t;
  explicit work_tree(TSLPprob p) {
    slp_partials_analytic_host(p, &h);
    slpa::slp_analytic_init_tree(&h, &t);
  }
  ~work_tree() { slpa::slp_analytic_free_tree(&h, &t); }
};

/* Appends tokens (ended by an end token) to the store: their first position. */
int append_tokens(TSLPprob p, const std::vector<slpf::slp_token> &t) {
  std::vector<slpf::slp_token> &tokens = slp_formula_store_of(p).tokens;
  int first = (int)tokens.size();
  tokens.insert(tokens.end(), t.begin(), t.end());
  if (tokens.empty() || tokens.back().type != slpf::TSLP_TOKEN_END)
    tokens.push_back(slpf::slp_tok_index(slpf::TSLP_TOKEN_END, 0));
  return first;
}

/* Prints the label and the text of the tokens as one information line. */
int print_tokens(TSLPprob p, const char *label, const std::vector<slpf::slp_token> &t,
                 size_t room) {
  std::vector<slpf::slp_token> f = t;
  if (f.empty() || f.back().type != slpf::TSLP_TOKEN_END) f.push_back(slpf::slp_tok_index(slpf::TSLP_TOKEN_END, 0));
  slpf::slpf_host h;
  slp_coef_host(p, &h);
  std::vector<char> buf(room + 5, 0);
  if (int rc = slpf::slp_formula_to_text(&h, f.data(), buf.data(), buf.size())) return rc;
  ts_printf(p, "1%s%s\n", label, buf.data());
  return 0;
}

/* The tree's output arrays (count entries) as tokens. */
std::vector<slpf::slp_token> output_of(const slpa::slp_difftree &t, int count) {
  if (count <= 0) return {slpf::slp_tok_index(slpf::TSLP_TOKEN_END, 0)};
  return slpa::slp_analytic_output_tokens(&t, count);
}

/* Runs one of the tree's writers into scratch arrays sized to the tree. */
template <class Writer>
std::vector<slpf::slp_token> written(const slpa::slp_difftree &t, Writer write) {
  size_t n = (size_t)t.capacity + 2;
  std::vector<int32_t> ty(n), in(n);
  std::vector<double> va(n);
  int count = 0;
  write(ty.data(), va.data(), in.data(), &count);
  return slpa::slp_analytic_tokens(ty.data(), va.data(), in.data(), count);
}

void mark_column(work_tree &w, int col, bool on) {
  for (int k = 1; k <= w.t.occurrences; ++k)
    if (w.t.FBTerm[(size_t)k] == col) {
      if (on) slpa::slp_analytic_mark_path(&w.h, &w.t, w.t.FBStrt[(size_t)k]);
      else slpa::slp_analytic_clear_path(&w.h, &w.t, w.t.FBStrt[(size_t)k]);
    }
}

/* The derivative with respect to col, folded: its tokens. */
int folded_derivative(work_tree &w, int root, int m, std::vector<slpf::slp_token> *out) {
  if (m <= 0) {
    *out = {slpf::slp_tok_const(0.0), slpf::slp_tok_index(slpf::TSLP_TOKEN_END, 0)};
    return 0;
  }
  slpa::slp_difftree d;
  slpa::slp_analytic_init_tree(&w.h, &d);
  int rc = slpa::slp_analytic_grow(&w.h, &d, m + 10);
  if (!rc) rc = slpa::slp_analytic_tree_from_tokens(&w.h, &d, w.t.SType.data(), w.t.SValu.data(),
                                                   w.t.FBSInst.data(), m);
  if (!rc) {
    slpa::AnalyticTree(&w.h, &d, 1, m + 1);
    slpa::slp_analytic_fold_constants(&w.h, &d, m);
    *out = written(d, [&](int32_t *ty, double *va, int32_t *in, int *n) {
      slpa::slp_analytic_unroll_tree(&w.h, &d, m, ty, va, in, n);
    });
  }
  slpa::slp_analytic_free_tree(&w.h, &d);
  (void)root;
  return rc;
}

/* Term, derivative and folded derivative of one variable; the finite
 * difference check when asked for. */
int report_variable(TSLPprob p, work_tree &w, int root, int base, int col, size_t room) {
  const char *name = slp_colname(p, col);
  char label[300];
  mark_column(w, col, true);
  std::vector<slpf::slp_token> term = written(w.t, [&](int32_t *ty, double *va, int32_t *in, int *n) {
    slpa::slp_analytic_extract_term(&w.h, &w.t, root, ty, va, in, n, 1);
  });
  snprintf(label, sizeof label, "%s (term): ", name);
  int rc = print_tokens(p, label, term, room);
  int m = 0;
  if (!rc) rc = slpa::slp_analytic_differentiate_tree(&w.h, &w.t, root, &m, 1, col);
  std::vector<slpf::slp_token> diff = output_of(w.t, m), simpl;
  mark_column(w, col, false);
  if (!rc) {
    snprintf(label, sizeof label, "%s (diff): ", name);
    rc = print_tokens(p, label, diff, room + 20 * (size_t)m);
  }
  if (!rc) rc = folded_derivative(w, root, m, &simpl);
  if (!rc) {
    snprintf(label, sizeof label, "%s (simpl): ", name);
    rc = print_tokens(p, label, simpl, room + 20 * simpl.size());
  }
  if (!rc && slp_ic(p, SLP_C_TESTDERIVATIVES))
    rc = slp_analytic_selftest(p, base, append_tokens(p, simpl), nullptr, col, 1);
  return rc;
}

/* The distinct columns of the tree in order of first occurrence. */
std::vector<int> tree_columns(const slpa::slp_difftree &t) {
  std::vector<int> cols;
  for (int k = 1; k <= t.occurrences; ++k) {
    int c = t.FBTerm[(size_t)k];
    if (c >= 1 && std::find(cols.begin(), cols.end(), c) == cols.end()) cols.push_back(c);
  }
  return cols;
}

int differentiate(TSLPprob p, const char *text) {
  int words = slpf::TSLPtokencount(text);
  if (words < 0) return SLP_ERR_CHECK;
  std::vector<int> types((size_t)words + 5, 0);
  std::vector<double> values((size_t)words + 5, 0.0);
  slpf::slpf_host fh;
  slp_coef_host(p, &fh);
  int count = 0;
  if (int rc = slpf::slp_parsecformula(&fh, text, &count, types.data(), values.data(), words + 5))
    return rc;
  std::vector<slpf::slp_token> tokens;
  if (int rc = slpf::slp_user_to_tokens(nullptr, types.data(), values.data(), nullptr, tokens))
    return rc;
  int base = append_tokens(p, tokens);
  size_t room = 10 * strlen(text) + 5;
  std::vector<slpf::slp_token> stored(slp_formula_store_of(p).tokens.begin() + base,
                                      slp_formula_store_of(p).tokens.end());
  if (int rc = print_tokens(p, "Onstack: ", stored, room)) return rc;
  int rc = 0;
  {
    work_tree w(p);
    w.t.used = 1;
    rc = slpa::slp_analytic_expand_formula(&w.h, base, &w.t, 0, 0);
    if (!rc) rc = slpa::slp_analytic_end_node(&w.h, &w.t);
    if (rc) return rc;
    slpa::AnalyticTree(&w.h, &w.t, 1, w.t.used);
    int root = w.t.used - 1;
    std::vector<slpf::slp_token> unrolled = written(w.t, [&](int32_t *ty, double *va, int32_t *in, int *n) {
      slpa::slp_analytic_unroll_tree(&w.h, &w.t, root, ty, va, in, n);
    });
    if ((rc = print_tokens(p, "Tree unroll: ", unrolled, room))) return rc;
    std::vector<int> cols = tree_columns(w.t);
    if (cols.empty()) {
      ts_printf(p, "1No variables.\n");
      return 0;
    }
    ts_printfbit(p, "1Variables (%i): ", (int)cols.size());
    for (int c : cols) ts_printfbit(p, "1%s ", slp_colname(p, c));
    ts_printf(p, "1\n");
    for (int c : cols)
      if ((rc = report_variable(p, w, root, base, c, room))) return rc;
  }
  slp_ad_formula rec{base, 0, 0, nullptr, nullptr};
  return slp_analytic_hessian_selftest(p, &rec);
}

}  // namespace

int slp_differentiate_console(TSLPprob p, const char *text) {
  if (int rc = slp_check_problem(p)) return rc;
  token_mark keep(p);
  try {
    return differentiate(p, text ? text : "");
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
}
