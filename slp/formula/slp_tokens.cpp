/* slp_tokens.cpp: the token record and the user token arrays through which
 * formulas enter and leave the library in postfix form, the word count that
 * sizes the parsers' arrays, and the search for the first unresolved name. */
#include "formula.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace slpf {

slp_token slp_tok_const(double d) {
  slp_token t;
  t.v.d = d;
  t.type = TSLP_TOKEN_CONSTANT;
  t.pad = 0;
  return t;
}

slp_token slp_tok_index(int type, int32_t index, int32_t aux) {
  slp_token t;
  t.v.w.index = index;
  t.v.w.aux = aux;
  t.type = type;
  t.pad = 0;
  return t;
}

void slpf_report(slpf_host *h, int code, const char *text) {
  if (h && h->message) h->message(h->ctx, code, text);
}

int slp_formula_length(const slp_token *f) {
  int n = 0;
  while (f[n].type != TSLP_TOKEN_END) ++n;
  return n;
}

int TSLPtokencount(const char *text) {
  int n = 0;
  bool in = false;
  for (const char *c = text ? text : ""; *c; ++c) {
    bool blank = *c == ' ' || *c == '\t';
    if (!blank && !in) ++n;
    in = !blank;
  }
  return n;
}

/* Whole-number values of user arrays become index words, truncated toward
 * zero; out-of-range values saturate instead of overflowing. */
static int32_t to_index(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return (int32_t)-2147483647 - 1;
  return (int32_t)v;
}

static slp_token user_entry(int type, double value, int aux) {
  if (type == TSLP_TOKEN_CONSTANT || type == TSLP_TOKEN_VORLAREF ||
      type == TSLP_TOKEN_UNRESOLVED) {
    slp_token t = slp_tok_const(value);
    t.type = type;
    t.pad = type != TSLP_TOKEN_CONSTANT;  /* raw 8 bytes kept */
    return t;
  }
  if (type == TSLP_TOKEN_COLINDEX)
    return slp_tok_index(TSLP_TOKEN_COLUMN, to_index(value) + 1);
  if (type == TSLP_TOKEN_ROWINDEX)
    return slp_tok_index(TSLP_TOKEN_ROW, to_index(value) + 1);
  return slp_tok_index(type, to_index(value),
                       type == TSLP_TOKEN_USERFUNC ? aux : 0);
}

int slp_user_to_tokens(int *count, const int *types, const double *values,
                       const int *aux, std::vector<slp_token> &out) {
  int n = 0;
  for (;; ++n) {
    out.push_back(user_entry(types[n], values[n], aux ? aux[n] : 0));
    if (types[n] == TSLP_TOKEN_END) {
      out.back() = slp_tok_index(TSLP_TOKEN_END, 0);
      break;
    }
  }
  if (count) *count = n;
  return 0;
}

/* Types 26 and 99 taken raw from parsed user arrays (marked in the pad word)
 * go back as the double they came in as; reading them as an index word
 * would lose their value. */
int slp_tokens_to_user_raw(slpf_host *h, const slp_token *f, int size,
                           int *count, int *types, double *values) {
  int n = slp_formula_length(f);
  if (count) *count = n;
  if (!types || !values) return 0;
  if (size < n + 1) {
    slpf_report(h, 12192, "4provided buffer is too short");
    return 32;
  }
  for (int i = 0; i <= n; ++i) {
    types[i] = f[i].type;
    int t = f[i].type;
    if (t == TSLP_TOKEN_CONSTANT || f[i].pad == 1)
      values[i] = f[i].v.d;
    else
      values[i] = (double)(uint32_t)f[i].v.w.index;
  }
  return 0;
}

int TSLPvalidformula(const int *types, const double *values, int *pos,
                     char *name, const char *names) {
  int found = 0;
  for (int i = 0; types[i] != TSLP_TOKEN_END; ++i)
    if (types[i] == TSLP_TOKEN_UNRESOLVED) {
      found = i + 1;
      break;
    }
  if (pos) *pos = found;
  if (name) {
    name[0] = 0;
    if (found && names) strcpy(name, names + (size_t)values[found - 1]);
  }
  return 0;
}

}  // namespace slpf
