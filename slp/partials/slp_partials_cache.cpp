/* slp_partials_cache.cpp: the cache of embedded formulas evaluated with
 * second partials. A cached group sits in CalcCache as the group, one
 * spare entry and a kind-90 entry (number: the formula, start: the
 * group's first position, second: SLP_HESS_CACHE_TAG); the formula carries
 * the mark SLP_HESS_CACHED and the kind-90 entry's position in hess_cache.
 * The forward gradient pass keeps its own groups (another layout) under
 * its own mark and position in the same array, so neither reads the
 * other's. A position is used only while it still names the formula's own
 * tagged entry inside the cache's used length: a cache emptied by any of
 * the clearing routines invalidates every position at once.
 *
 * Evaluation tasks on several threads share the cache: it is read and
 * written under the library-wide lock; only the mark is tested without. */
#include "partials.h"

namespace {

slp_calcstack_entry *cache(TSLPprob p) { return slp_items<slp_calcstack_entry>(p, A_CALCCACHE); }

bool valid(TSLPprob p, const slpf::slp_formula &f, int formula) {
  int e = f.hess_cache;
  const slp_calcstack_entry *c = cache(p);
  if (!c || e < 1 || (unsigned)e >= p->dims[D_CALCCACHE].used) return false;
  const slp_calcstack_entry &k = c[e];
  return k.kind == SLP_K_CACHED && k.number == formula && k.second == SLP_HESS_CACHE_TAG &&
         k.start >= 0 && k.start < e;
}

}  // namespace

/* 1 with the cached group copied to the stack at `at` (count entries);
 * 0 when the formula is not cached; -1 when the stack cannot grow. */
int slp_partials_cache_fetch(TSLPprob p, int formula, slp_calcstack_entry **stack, TSLPdim *dim,
                             int at, int *count) {
  slpf::slp_formula &f = slp_formula_store_of(p).formulas[(size_t)formula];
  if (!(f.flags & SLP_HESS_CACHED)) return 0;
  int rc = 0;
  slp_lock_global();
  if (valid(p, f, formula)) {
    int e = f.hess_cache, s = cache(p)[e].start;
    *count = e - s - 1;
    rc = slp_analytic_push_partials(p, cache(p), s, *count, stack, dim, at) ? -1 : 1;
  }
  slp_unlock_global();
  return rc;
}

/* Keeps the group of count entries at `at` (and the entry above it) for
 * the formula, unless a valid group of it is there already. */
int slp_partials_cache_store(TSLPprob p, int formula, const slp_calcstack_entry *stack, int at,
                             int count) {
  int rc = 0;
  slp_lock_global();
  slpf::slp_formula &f = slp_formula_store_of(p).formulas[(size_t)formula];
  if (!(f.flags & SLP_HESS_CACHED) || !valid(p, f, formula)) {
    TSLPdim *cd = &p->dims[D_CALCCACHE];
    int c0 = (int)cd->used;
    slp_calcstack_entry **c = (slp_calcstack_entry **)&p->arr[A_CALCCACHE];
    if (slp_analytic_push_partials(p, stack, at, count + 1, c, cd, c0)) {
      rc = -1;
    } else {
      int e = c0 + count + 1;
      (*c)[e] = slp_calcstack_entry{0.0, formula, SLP_K_CACHED, c0, SLP_HESS_CACHE_TAG};
      f.flags |= SLP_HESS_CACHED;
      f.hess_cache = e;
      cd->used = (unsigned)(e + 1);
    }
  }
  f.flags &= ~0x40000;
  slp_unlock_global();
  return rc;
}
