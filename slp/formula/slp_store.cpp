/* slp_store.cpp: the formula store. Every distinct formula is kept once;
 * a hash over token signatures (the wrapping sum of the tokens' first
 * words) finds an existing copy. The table is rebuilt to an odd prime
 * bucket count whenever its load would pass two thirds. */
#include "formula.h"

#include <cstring>

namespace slpf {

/* The smallest odd prime not below n for n >= 2; 1 for 0 and 1. */
unsigned slp_next_odd_prime(unsigned n) {
  unsigned c = n | 1;
  for (bool again = c >= 9; again;) {
    again = false;
    for (unsigned b = 3; (unsigned long long)b * b <= c; b += 2)
      if (c % b == 0) {
        c += 2;
        again = true;
        break;
      }
  }
  return c;
}

static int32_t signature(const slp_token *f, int *len) {
  uint32_t s = 0;
  int n = 0;
  for (; f[n].type != TSLP_TOKEN_END; ++n) s += (uint32_t)f[n].v.w.index;
  *len = n;
  return (int32_t)s;
}

static void link_in(slp_formula_store &s, int k) {
  unsigned b = (uint32_t)s.formulas[k].signature % (unsigned)s.used_hash;
  s.formulas[k].next = 0;
  if (!s.hash[b]) {
    s.hash[b] = k;
    return;
  }
  int j = s.hash[b];
  while (s.formulas[j].next) j = s.formulas[j].next;
  s.formulas[j].next = k;
}

static void rebuild(slp_formula_store &s) {
  unsigned old = (unsigned)s.used_hash;
  if (old > s.hash.size()) old = (unsigned)s.hash.size();
  double f = s.memory_factor > 1.2 ? s.memory_factor : 1.2;
  unsigned grown = (unsigned)(old * f);
  /* a preset of 0 or below asks for nothing */
  unsigned preset = s.formula_hash > 0 ? (unsigned)s.formula_hash : 0;
  unsigned want = preset > grown ? preset : grown;
  unsigned n = slp_next_odd_prime(want);
  s.hash.assign(n + 2, 0);
  s.used_hash = (int)n;
  for (int k = 1; k <= s.count(); ++k) link_in(s, k);
}

static bool same_tokens(const slp_token *a, const slp_token *b, int n) {
  for (int i = 0; i < n; ++i) {
    if (a[i].type != b[i].type) return false;
    if (a[i].type == TSLP_TOKEN_CONSTANT ? a[i].v.d != b[i].v.d
                                         : a[i].v.w.index != b[i].v.w.index)
      return false;
  }
  return true;
}

int slp_store_formula(slp_formula_store &s, int start, int mode) {
  if (3.0 * s.count() + 3 >= 2.0 * s.used_hash) rebuild(s);
  const slp_token *f = &s.tokens[start];
  int len = 0;
  int32_t sig = signature(f, &len);
  unsigned b = (uint32_t)sig % (unsigned)s.used_hash;
  if (mode != 2)
    for (int k = s.hash[b]; k; k = s.formulas[k].next) {
      const slp_formula &r = s.formulas[k];
      if (r.length == len && r.signature == sig &&
          same_tokens(&s.tokens[r.start], f, len))
        return k;
    }
  if (mode == 0) return 0;
  slp_formula r;
  r.start = start;
  r.length = len;
  r.signature = sig;
  s.formulas.push_back(r);
  link_in(s, s.count());
  return s.count();
}

int slp_clear_formula_hash(slp_formula_store &s) {
  std::fill(s.hash.begin(), s.hash.end(), 0);
  s.used_hash = 0;
  for (auto &f : s.formulas) f.next = 0;
  return 0;
}

}  // namespace slpf

namespace slpf {

int slp_formula_to_user(slpf_host *h, const slp_token *f, int size, int *count,
                        int *types, double *values) {
  std::vector<slp_token> toks;
  int outer = 0;
  if (slp_rebuild_infix(f, slp_formula_length(f), toks, &outer)) {
    slpf_report(h, 12005, "4memory manager error - allocation error");
    return -1;
  }
  int n = 0;
  for (const slp_token &t0 : toks) {
    slp_token t = t0;
    if (t.type == TSLP_TOKEN_ELIMINATED) t = slp_tok_index(TSLP_TOKEN_COLUMN, t.v.w.aux);
    if (n >= size) {
      slpf_report(h, 12192, "4provided buffer is too short");
      return 32;
    }
    if (types) types[n] = t.type;
    if (values)
      values[n] = t.type == TSLP_TOKEN_CONSTANT ? t.v.d : (double)(uint32_t)t.v.w.index;
    ++n;
  }
  if (n >= size) {
    slpf_report(h, 12192, "4provided buffer is too short");
    return 32;
  }
  if (types) types[n] = 0;
  if (values) values[n] = 0;
  if (count) *count = n;
  return 0;
}

}  // namespace slpf
