/* slp_revise.cpp: keeping the SLP data in step with changes that a host
 * makes directly to the optimizer problem. Columns and rows deleted there
 * take their SLP records with them (the survivors are renumbered); added
 * ones get empty records at the next synchronisation; a replaced problem
 * resets the SLP data (user functions survive). Every shape change clears
 * the in-sync bit of the status word. */
#include "slp_revise.h"

#include <cstring>
#include <vector>

static TSLPprob slp_of(void *data) {
  TSLPprob p = (TSLPprob)data;
  return slp_handle_ok(p) ? p : nullptr;
}

static void slp_unsync(TSLPprob p) { slp_ia(p, TSLP_STATE) &= ~4; }

int slp_revise_allow_change_cb(TRNSprob, void *, int, char *) { return 0; }

int slp_revise_cols_added_cb(TRNSprob, void *data, int, const char *) {
  if (TSLPprob p = slp_of(data)) slp_unsync(p);
  return 0;
}

int slp_revise_rows_added_cb(TRNSprob, void *data, int, const char *) {
  if (TSLPprob p = slp_of(data)) slp_unsync(p);
  return 0;
}

/* Moves the records of kept items down; gone is sorted (0-based). */
static void slp_compact(TSLPprob p, int arr, int dim, int count, const int *gone) {
  const slp_array_def &def = slp_array_defs[arr];
  char *base = (char *)p->arr[arr];
  unsigned used = p->dims[dim].used;
  if (!base || !used) return;
  unsigned out = 1;
  int g = 0;
  for (unsigned i = 1; i <= used && i < p->dims[dim].capacity; ++i) {
    if (g < count && gone[g] == (int)i - 1) {
      ++g;
      continue;
    }
    if (out != i) memcpy(base + out * def.itemsize, base + i * def.itemsize, def.itemsize);
    ++out;
  }
  memset(base + out * def.itemsize, 0, (size_t)(used + 1 - out) * def.itemsize);
}

int slp_revise_cols_deleted_cb(TRNSprob, void *data, int count, const int *cols, char *) {
  TSLPprob p = slp_of(data);
  if (!p) return 0;
  if (slp_ia(p, TSLP_STATE) & 4) {
    std::vector<int> map(slp_ncols(p) + 1, 0);
    int g = 0, next = 1;
    for (int j = 1; j <= slp_ncols(p); ++j) map[j] = (g < count && cols[g] == j - 1) ? (++g, 0) : next++;
    slp_var *v = slp_items<slp_var>(p, A_VARS);
    slp_col *c = slp_items<slp_col>(p, A_COLS);
    unsigned keep = 1;
    for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i) {
      if (v[i].col < 1 || v[i].col >= (int)map.size() || !map[v[i].col]) continue;
      v[keep] = v[i];
      v[keep].col = map[v[i].col];
      ++keep;
    }
    if (v) p->dims[D_VARS].used = keep - 1;
    for (int a = A_COLS; a <= A_LSBASE; ++a) slp_compact(p, a, D_COLS, count, cols);
    p->dims[D_COLS].used -= (unsigned)count;
    for (unsigned i = 1; v && c && i < keep; ++i) c[v[i].col].var = (int)i;
    slp_ia(p, TSLP_MODELCOLS) = slp_ia(p, TSLP_ORIGINALCOLS) = slp_ncols(p);
  }
  slp_unsync(p);
  return 0;
}

int slp_revise_rows_deleted_cb(TRNSprob, void *data, int count, const int *rows, char *) {
  TSLPprob p = slp_of(data);
  if (!p) return 0;
  if (slp_ia(p, TSLP_STATE) & 4) {
    for (int a = A_ROWS; a <= A_ROWQUAL; ++a) slp_compact(p, a, D_ROWS, count, rows);
    p->dims[D_ROWS].used -= (unsigned)count;
    slp_row *r = slp_items<slp_row>(p, A_ROWS);
    slp_xrow *x = slp_items<slp_xrow>(p, A_XROWS);
    for (unsigned i = 1; x && i <= p->dims[D_XROWS].used; ++i) x[i].row = 0;
    for (int i = 1; r && x && i <= slp_nrows(p); ++i)
      if (r[i].xrow > 0 && r[i].xrow <= (int)p->dims[D_XROWS].used) x[r[i].xrow].row = i;
    slp_ia(p, TSLP_MODELROWS) = slp_ia(p, TSLP_ORIGINALROWS) = slp_nrows(p);
  }
  slp_unsync(p);
  return 0;
}

int slp_revise_resetprob_cb(TRNSprob, void *data) {
  TSLPprob p = slp_of(data);
  if (!p) return 0;
  static const int keep[] = {D_UF, D_IF, 0};
  slp_resetprob_checked(p, keep);
  TSLPresetattributes(p);
  slp_unsync(p);
  return 0;
}

int slp_revise_names_changed_cb(TRNSprob, void *) { return 0; }
