/* construct_host.cpp: the analytic routines see a problem through one host
 * table (its formula store, the controls they read, the trace); and the
 * few lookups of coefficient formulas that construction shares. */
#include "construct.h"
#include "coef.h"

using namespace slpf;

static void host_trace(void *ctx, const char *text) {
  // The text goes through "%s" so that a percent sign in it is not read as a conversion.
  slp_ts_dprintf((TSLPprob)ctx, "%s", text);
}

// Columns count from 1 here; a number out of range, or a missing column array, reads as 0.0.
static double host_column_value(void *ctx, int n) {
  TSLPprob p = (TSLPprob)ctx;
  slp_col *c = slp_construct_cols(p);
  return c && n >= 1 && n <= slp_ncols(p) ? c[n].value : 0.0;
}

// The host borrows the problem and its store, so token edits show through it, but debug and zero
// are copies taken now.
void slp_construct_analytic_host(TSLPprob p, slpa::slpa_host *h) {
  *h = slpa::slpa_host();
  h->ctx = p;
  h->store = &slp_formula_store_of(p);
  h->column_value = host_column_value;
  h->trace = host_trace;
  h->debug = slp_ic(p, SLPK_DEBUG);
  h->zero = slp_dc(p, SLPK_ZERO);
}

slpf::slp_formula *slp_construct_coef_formula(TSLPprob p, int k, int *number) {
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  int f = slp_coefs(p)[k].formula;
  // Set before the checks, so the caller gets the number even when the result is null; k itself is
  // not checked.
  if (number) *number = f;
  if (f < 1 || f > s.count()) return nullptr;
  slpf::slp_formula &r = s.formulas[(size_t)f];
  if (r.start < 1 || (size_t)r.start >= s.tokens.size()) return nullptr;
  return &r;
}

int slp_construct_formula_columns(TSLPprob p, int formula, std::vector<int> &out) {
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  // Cleared first: an unusable formula number or start gives success with an empty list.
  out.clear();
  if (formula < 1 || formula > s.count()) return 0;
  int start = s.formulas[(size_t)formula].start;
  if (start < 1 || (size_t)start >= s.tokens.size()) return 0;
  return slpf::slp_formula_columns(s, &s.tokens[(size_t)start], formula, out, nullptr);
}

// Returns a reference, so callers can assign the field through it.
int &slp_formula_ncols(slpf::slp_formula &f) { return f.ncols; }
int &slp_formula_colstart(slpf::slp_formula &f) { return f.fvstart; }
