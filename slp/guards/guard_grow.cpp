/* guard_grow.cpp: rows or columns added to the optimizer problem get
 * cleared SLP records (100 spare records when the records must grow). */
#include "guards.h"

#include <cstring>

/* Clears records first..last of every array of dimension dim. */
static void guard_clear_records(TSLPprob p, int dim, unsigned first, unsigned last) {
  for (int a = 0; a < A_COUNT; ++a) {
    const slp_array_def &def = slp_array_defs[a];
    char *base = (char *)p->arr[a];
    if (!base || def.dim != dim) continue;
    for (unsigned j = first; j <= last && j < p->dims[dim].capacity; ++j)
      memset(base + (size_t)j * (size_t)def.itemsize, 0, (size_t)def.itemsize);
  }
}

/* n records added over dim, the optimizer now holding total of them. */
static int guard_added(TSLPprob p, int dim, int total, int n, int model_code, int orig_code) {
  unsigned m = p->dims[dim].used;
  unsigned want = m + (unsigned)n + 100;
  /* room for every record cleared below, also when the optimizer has more
   * than the records counted */
  if (total >= 0 && (unsigned)total + 1 > want) want = (unsigned)total + 1;
  if (p->dims[dim].capacity < want)
    if (int rc = slp_grow_to(p, dim, want)) return rc;
  p->dims[dim].used = m + (unsigned)n;
  guard_clear_records(p, dim, m + 1, total > 0 ? (unsigned)total : m + (unsigned)n);
  slp_ia(p, model_code) += n;
  slp_ia(p, orig_code) += n;
  slp_ia(p, TSLP_STATE) &= ~GUARD_STATE_SYNCED;
  return 0;
}

static int guard_count(TSLPprob p, int attr) {
  int v = -1;
  if (p->trns && slp_trns(p, TRNSgetintattrib((TRNSprob)p->trns, attr, &v))) v = -1;
  return v;
}

int slp_revise_rows_added_cb(TRNSprob, void *data, int n, const char *) {
  TSLPprob p = (TSLPprob)data;
  if (!slp_handle_ok(p) || n <= 0) return 0;
  return guard_added(p, D_ROWS, guard_count(p, TRNS_ROWS), n, TSLP_MODELROWS, TSLP_ORIGINALROWS);
}

int slp_revise_cols_added_cb(TRNSprob, void *data, int n, const char *) {
  TSLPprob p = (TSLPprob)data;
  if (!slp_handle_ok(p) || n <= 0) return 0;
  return guard_added(p, D_COLS, guard_count(p, TRNS_COLS), n, TSLP_MODELCOLS, TSLP_ORIGINALCOLS);
}
