/* inst_host.cpp: the analytic routines' view of a problem: its formula
 * store, extended variable arrays, function instances, column values,
 * traces, and the user-function derivative markers ("SymbUFDiff"), kept
 * in the problem's managed array between uses. */
#include "instances.h"

#include <cstring>

// Records are reached through a cast of the problem's managed array, so a change in their size
// must stop the build here.
static_assert(sizeof(slpa::slp_symb_ufdiff) == 24, "derivative marker record");

namespace {

TSLPprob prob(void *ctx) { return (TSLPprob)ctx; }

// Array numbers start at 1. A bad number or an absent array returns 1 and leaves the outputs
// untouched.
int xv_head(void *ctx, int n, int *count, int *first) {
  TSLPprob p = prob(ctx);
  if (n < 1 || (unsigned)n > p->dims[D_XV].used || !p->arr[A_XV]) return 1;
  const slp_xv &x = slp_items<slp_xv>(p, A_XV)[n];
  *count = x.count;
  *first = x.first;
  return 0;
}

int xv_item(void *ctx, int item, int *type, uint32_t *ref, int *formula, int *next) {
  TSLPprob p = prob(ctx);
  if (item < 1 || (unsigned)item > p->dims[D_XVITEM].used || !p->arr[A_XVITEM]) return 1;
  // An item with a formula reports ref 0, so its index is not taken for a reference: index 7 with
  // formula 3 gives ref 0 and formula 3.
  const slp_xvitem &it = slp_items<slp_xvitem>(p, A_XVITEM)[item];
  *type = it.type;
  *ref = it.formula ? 0u : (uint32_t)it.index;
  *formula = it.formula;
  *next = it.next;
  return 0;
}

// The mask passes flags 1, 2 and 4 and drops SLP_XF_MULTI: 0x10005 becomes 5.
int inst_flags(void *ctx, int n) { return slp_inst_flags(prob(ctx), n) & 7; }
int inst_argcount(void *ctx, int n) { return slp_inst_argcount(prob(ctx), n); }
void inst_raise(void *ctx, int n, int count) { slp_inst_raise_argcount(prob(ctx), n, count); }

double column_value(void *ctx, int n) {
  TSLPprob p = prob(ctx);
  if (n < 1 || n > slp_ncols(p) || !p->arr[A_COLS]) return 0.0;
  return slp_items<slp_col>(p, A_COLS)[n].value;
}

void trace(void *ctx, const char *text) { slp_ts_dprintf(prob(ctx), "%s", text); }

}  // namespace

// h keeps pointers to p's formula store and to *symb, so both must outlive its use.
void slp_inst_host(TSLPprob p, slpa::slpa_host *h, std::vector<slpa::slp_symb_ufdiff> *symb) {
  *h = slpa::slpa_host();
  h->ctx = p;
  h->store = &slp_formula_store_of(p);
  h->xv_head = xv_head;
  h->xv_item = xv_item;
  h->instance_flags = inst_flags;
  h->instance_argcount = inst_argcount;
  h->instance_raise_argcount = inst_raise;
  h->column_value = column_value;
  h->trace = trace;
  h->debug = slp_ic(p, 12310);
  h->zero = slp_dc(p, 12123);
  // Record 0 is a filler, so record k has index k in the vector as it has in the array.
  symb->assign(1, slpa::slp_symb_ufdiff{});
  const slpa::slp_symb_ufdiff *r = slp_items<slpa::slp_symb_ufdiff>(p, A_SYMBUF);
  for (unsigned k = 1; r && k <= p->dims[SLP_D_SYMBUF].used; ++k) symb->push_back(r[k]);
  h->symb_ufdiff = symb;
}

int slp_inst_host_done(TSLPprob p, const std::vector<slpa::slp_symb_ufdiff> &symb) {
  unsigned n = symb.empty() ? 0u : (unsigned)symb.size() - 1;
  // Grown before r is fetched, because growing may move the array. The filler is not counted: a
  // vector of 4 records stores 3.
  if (int rc = slp_grow_to(p, SLP_D_SYMBUF, n + 2)) return rc;
  slpa::slp_symb_ufdiff *r = slp_items<slpa::slp_symb_ufdiff>(p, A_SYMBUF);
  for (unsigned k = 1; k <= n; ++k) r[k] = symb[k];
  p->dims[SLP_D_SYMBUF].used = n;
  return 0;
}
