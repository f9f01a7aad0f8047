/* uf_formula_link.cpp: what the coefficient formulas' host asks of this
 * folder: user and internal functions found by the name a formula writes
 * (case-insensitive, as the inline functions are), and their names for
 * the formula's text. The value of a call comes from
 * slp_call_function_args. */
#include "userfunc.h"

#include <strings.h>

/* Kind 11: a user function by its name (or external name when it has
 * none); kind 12: an internal function of the table. 0 when none. */
int slp_function_number(TSLPprob p, int kind, const char *name) {
  if (!name || !*name) return 0;
  bool internal = kind == TK_INTLFUNC;
  if (!internal && kind != TK_USERFUNC) return 0;
  int count = internal ? (p->arr[A_IF] ? (int)p->dims[D_IF].used : 0) : slp_uf_count(p);
  for (int n = 1; n <= count; ++n) {
    /* the linkage shims of the internal table are no functions of formulas */
    if (internal && (n <= 11 || n >= 47)) continue;
    const char *s = slp_uf_name(p, internal ? slp_if(p, n) : slp_uf(p, n));
    if (s && !strcasecmp(s, name)) return n;
  }
  return 0;
}

const char *slp_function_name(TSLPprob p, int kind, int n) {
  bool internal = kind == TK_INTLFUNC;
  int count = internal ? (p->arr[A_IF] ? (int)p->dims[D_IF].used : 0) : slp_uf_count(p);
  if (kind != TK_INTLFUNC && kind != TK_USERFUNC) return nullptr;
  if (n < 1 || n > count) return nullptr;
  return slp_uf_name(p, internal ? slp_if(p, n) : slp_uf(p, n));
}
