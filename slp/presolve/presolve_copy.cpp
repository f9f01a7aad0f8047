/* presolve_copy.cpp: what a problem copy does with the presolve's saved
 * copy and the eliminations' maps. The destination's own belong to the
 * problem it held before: the copy discards them, so that a postsolve of
 * the destination cannot restore that problem over the copied one. The
 * source's are copied along, so that the destination can be postsolved as
 * the source could. */
#include "presolve.h"
#include "solve/solve.h"

#include <cstdlib>
#include <cstring>

namespace {

/* The map of n + 1 entries copied; *to stays null when there is none. */
int copy_map(TSLPprob d, const int32_t *from, int n, int32_t **to) {
  if (!from) return 0;
  size_t bytes = ((size_t)(n > 0 ? n : 0) + 1) * sizeof(int32_t);
  *to = (int32_t *)malloc(bytes);
  if (!*to) {
    slp_report(d, 12005);
    return -1;
  }
  memcpy(*to, from, bytes);
  return 0;
}

/* The maps span the columns and rows of the problem the eliminations
 * worked on: the saved copy when there is one, else the problem as loaded. */
int copy_maps(TSLPprob d, TSLPprob s) {
  TSLPprob w = s->presolve_saved_slp;
  int ncols = w ? slp_ncols(w) : slp_ia(s, TSLP_ORIGINALCOLS);
  int nrows = w ? slp_nrows(w) : slp_ia(s, TSLP_ORIGINALROWS);
  int rc = copy_map(d, s->elim_colmap, ncols, &d->elim_colmap);
  if (!rc) rc = copy_map(d, s->elim_rowmap, nrows, &d->elim_rowmap);
  if (rc) slp_presolve_free_maps(d);
  return rc;
}

}  // namespace

void slp_presolve_discard_for_copy(TSLPprob d) {
  if (d->presolve_saved_slp || d->presolve_saved_trns) {
    slp_presolve_drop_saved(d);
    slp_ia(d, TSLP_STATE) &= ~SLP_STATE_NLPRESOLVED;
  }
  /* maps without a saved copy (an irreversible presolve) are as stale */
  slp_presolve_free_maps(d);
}

int slp_presolve_keep_copy(TSLPprob owner, TSLPprob from, TRNSprob named, int mode) {
  std::string name;
  if (int rc = slp_counted_TRNSgetprobname(owner, named, &name)) return rc;
  TRNSprob o = nullptr;
  if (int rc = slp_trns(owner, TRNScreateprob(&o))) return rc;
  TSLPprob w = nullptr;
  TSLPtrnsprob t = (TSLPtrnsprob)o;
  int rc = TSLPcreateprob(&w, &t);
  if (!rc) rc = slp_copyprob_ex(w, from, name.c_str(), mode);
  if (rc) {
    if (w) TSLPdestroyprob(w);
    TRNSdestroyprob(o);
    return rc;
  }
  owner->presolve_saved_slp = w;
  owner->presolve_saved_trns = o;
  return 0;
}

int slp_presolve_copy_for_copy(TSLPprob d, TSLPprob s) {
  try {
    if (s->presolve_saved_slp && s->presolve_saved_trns)
      if (int rc = slp_presolve_keep_copy(d, s->presolve_saved_slp,
                                          (TRNSprob)s->presolve_saved_trns, 6))
        return rc;
    return copy_maps(d, s);
  } catch (const std::bad_alloc &) {
    slp_report(d, 12005);
    return -1;
  }
}
