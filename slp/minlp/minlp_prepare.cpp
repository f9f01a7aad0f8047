/* minlp_prepare.cpp: the secondary problem, on which the mixed-integer
 * strategies run the optimizer's branch and bound: a fresh copy of the
 * augmented problem named "<name>_SLPG" with the main problem's controls
 * and callbacks; the global entities read again, the search fields reset
 * and the root and best node records sized. */
#include "minlp.h"

static void reset_search(TSLPprob p, int globals) {
  slp_minlp_block *b = p->minlp;
  slp_minlp_best_node(p) = -1;
  b->node_count = 0;
  b->global_column_count = globals;
  b->tree_slp_iterations = 0;
  b->tree_evaluation_errors = 0;
  b->search_error = 0;
}

static int count_global_columns(TSLPprob p, int columns) {
  const slp_col *cols = slp_items<slp_col>(p, A_COLS);
  int n = 0;
  for (int j = 1; cols && j <= columns; ++j) n += ((uint32_t)cols[j].flags & MN_COL_GLOBAL) != 0;
  return n;
}

/* Steps 8 to 11: the old secondary problem replaced by a new copy. */
static int make_secondary(TSLPprob p, const std::string &name) {
  if (int rc = slp_minlp_drop_secondary(p)) return rc;
  TRNSprob o = slp_opt(p), s = nullptr;
  if (int rc = slp_trns(p, TRNScreateprob(&s))) return rc;
  p->minlp->secondary = s;
  p->ptrattr[TSLP_MIPPROBLEM - SLP_PA0] = s;
  if (int rc = slp_trns(p, TRNScopyprob(s, o, name.c_str()))) return rc;
  if (int rc = slp_trns(p, TRNScopycontrols(s, o))) return rc;
  if (int rc = slp_trns(p, TRNScopycallbacks(s, o))) return rc;
  if (int rc = slp_trns(p, TRNSsetintattrib(s, MA_SLPCHANGED, -1))) return rc;
  int miplog = 1;
  slp_minlp_getintc(p, o, MO_MIPLOG, &miplog);
  if (miplog < 1 && slp_ic(p, MN_LOG) == 0) slp_minlp_setintc(p, s, MO_OUTPUTLOG, 4);
  return 0;
}

int slp_minlp_prepare(TSLPprob p) {
  if (!slp_minlp(p)) return -1;
  std::string name = slp_minlp_probname(p, slp_opt(p));
  int columns = slp_ncols(p), vars = (int)p->dims[D_VARS].used;
  if (int rc = slp_minlp_load_global_entities(p)) return rc;
  int globals = count_global_columns(p, columns);
  reset_search(p, globals);
  if (!(slp_ia(p, MN_STATE) & 1))
    if (int rc = slp_construct(p)) return rc;
  if (int rc = make_secondary(p, name + "_SLPG")) return rc;
  TSLPdim &d = p->dims[MN_D_NODESTATE];
  if (int rc = slp_clear_arrays(p, &d)) return rc;
  if (int rc = slp_grow_to(p, MN_D_NODESTATE, (unsigned)(vars + 2 * globals + 3))) return rc;
  slp_ia(p, MN_MIPSOLS) = 0;
  slp_ia(p, MN_STATE) |= 0x80;
  return 0;
}
