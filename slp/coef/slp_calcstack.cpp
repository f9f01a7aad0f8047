/* slp_calcstack.cpp: the small operations on the calculation stack with
 * which callers take an evaluated operand group off it: copying entries
 * between stacks, accumulating a group's derivatives into FormValue slots
 * or into a caller's derivative record, counting second-order entries, and
 * clearing the cache of evaluated embedded formulas. Entries are told
 * apart by kind alone: 79 first partial, 80 second partial, 81 end of a
 * group, any other a value entry. */
#include "coef.h"

#include <cstring>

static double slp_clamp20(double d) { return d > 1e20 ? 1e20 : d < -1e20 ? -1e20 : d; }

int slp_analytic_push_partials(TSLPprob p, const slp_calcstack_entry *src, int from, int count,
                               slp_calcstack_entry **dest, TSLPdim *ddim, int to) {
  unsigned need = (unsigned)(count + to + 100);
  if (need >= ddim->capacity) {
    ddim->need = need;
    if (slp_grow(p, ddim)) return -1;
  }
  if (count > 0) memmove(*dest + to, src + from, (size_t)count * sizeof(slp_calcstack_entry));
  return 0;
}

/* Replaces the group just taken (its walk stopped at q) by the constant 0. */
static void slp_replace_by_zero(slp_calcstack_entry *st, int q, int *pos) {
  st[q + 1] = slp_calcstack_entry{0.0, 0, SLP_K_VALUE, 0, 0};
  st[q + 2] = slp_calcstack_entry{0.0, 1, SLP_K_END, 0, 0};
  *pos = q + 2;
}

void slp_analytic_collect_partials(TSLPprob p, slp_calcstack_entry *st, int *pos, int selector,
                                   const int32_t *map) {
  if (!map) map = slp_items<int32_t>(p, A_BTEMP);
  slp_formvalue *fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
  double sign = selector <= 0 ? -1.0 : 1.0;
  int slot = selector < 0 ? -selector : selector;
  int q = *pos - 1;
  for (; q >= 0 && st[q].kind != SLP_K_END; --q) {
    if (st[q].kind == SLP_K_FIRST) {
      fv[map[st[q].number]].value += sign * slp_clamp20(st[q].value);
    } else if (st[q].kind == SLP_K_SECOND) {
      fv[slot++].value = sign * slp_clamp20(st[q].value);
    }
  }
  slp_replace_by_zero(st, q, pos);
}

void slp_analytic_stack_frame_size(TSLPprob p, slp_calcstack_entry *st, int *pos) {
  int q = *pos - 1, n = 0;
  for (; q >= 0 && st[q].kind != SLP_K_END; --q)
    if (st[q].kind == SLP_K_SECOND) ++n;
  slp_ia(p, 12064) += n;
  slp_replace_by_zero(st, q, pos);
}

void slp_analytic_stack_copy_partials(int *pos, slp_calcstack_entry *st, int selector,
                                      slp_derivative_record *rec) {
  double sign = selector <= 0 ? -1.0 : 1.0;
  int q = *pos - 1;
  for (; q >= 0 && st[q].kind != SLP_K_END; --q) {
    const slp_calcstack_entry &e = st[q];
    if (e.kind == SLP_K_FIRST) {
      if (rec->present[e.number]++ == 0) rec->cols[rec->ncols++] = e.number;
      rec->first[e.number] += sign * e.value;
    } else if (e.kind == SLP_K_SECOND) {
      int k = rec->nsecond++;
      rec->second_col2[k] = e.second;
      rec->second_col1[k] = e.number;
      rec->second[k] = sign * e.value;
    } else {
      rec->value += sign * e.value;
    }
  }
  slp_replace_by_zero(st, q, pos);
}

void slp_analytic_clear_calc_cache(TSLPprob p, int mask) {
  std::vector<slpf::slp_formula> &f = slp_formula_store_of(p).formulas;
  unsigned nf = (unsigned)slp_formula_store_of(p).count();
  const slp_coef *c = slp_coefs(p);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k)
    if (c[k].formula >= 1 && (unsigned)c[k].formula <= nf) f[c[k].formula].flags &= mask;
  const int32_t *e = slp_items<int32_t>(p, A_EMBED);
  for (unsigned k = 1; e && k <= p->dims[D_EMBED].used; ++k) {
    int n = e[2 * k + 1];
    if (n >= 1 && (unsigned)n <= nf) {
      f[n].flags &= mask;
      f[n].calc_cache = 0;
    }
  }
  p->dims[D_CALCCACHE].used = 0;
}
