/* slp_tokens.cpp: the least of the formula token store that character
 * variables, delayed constraints and initial-value formulas need: formulas
 * given in postfix token form are appended to the store (types 1 constant,
 * 2 character variable, 4 column, 31 operator; ended by type 0), entered
 * as formulas, read back, evaluated (constants, columns, add and
 * multiply), and searched for the items they use. The parser of infix
 * formulas comes with the formula machinery. */
#include "slp_internal.h"

#include <cstring>

#define T_END 0
#define T_CONST 1
#define T_CVAR 2
#define T_COL 4
#define T_OP 31
#define OP_MUL 3
#define OP_ADD 5

int slp_check_parsed(TSLPprob p, int parsed) {
  if (parsed) return 0;
  TSLPprintmsg(p, 4, "Tarnel-SLP error: formulas in infix form are not accepted here; give them parsed");
  return SLP_ERR_CHECK;
}

int slp_user_to_tokens(TSLPprob p, const int *types, const double *values, int *start) {
  int n = 0;
  while (types[n] != T_END) ++n;
  TSLPdim *d = &p->dims[D_TOKEN];
  unsigned first = d->used;
  if (d->capacity < first + (unsigned)n + 2) {
    d->need = first + (unsigned)n + 2;
    if (int rc = slp_grow(p, d)) return rc;
  }
  slp_token *t = slp_items<slp_token>(p, A_TOKEN);
  for (int i = 0; i <= n; ++i) {
    t[first + i].type = types[i];
    t[first + i].value = i < n && values ? values[i] : 0.0;
    t[first + i].pad = 0;
  }
  d->used = first + (unsigned)n + 1;
  *start = (int)first;
  return 0;
}

int slp_formula_length(TSLPprob p, int start) {
  slp_token *t = slp_items<slp_token>(p, A_TOKEN);
  if (!t || start < 0 || (unsigned)start >= p->dims[D_TOKEN].used) return 0;
  int n = 0;
  while ((unsigned)(start + n) < p->dims[D_TOKEN].used && t[start + n].type != T_END) ++n;
  return n;
}

int slp_store_formula(TSLPprob p, int start) {
  int n = slp_formula_length(p, start);
  slp_token *t = slp_items<slp_token>(p, A_TOKEN);
  slp_formula *f = slp_items<slp_formula>(p, A_FORMULA);
  unsigned nf = p->dims[D_FORMULA].used;
  for (unsigned k = 1; f && k <= nf; ++k) {
    if (f[k].count != n) continue;
    bool same = true;
    for (int i = 0; i < n && same; ++i)
      same = t[f[k].start + i].type == t[start + i].type &&
             memcmp(&t[f[k].start + i].value, &t[start + i].value, sizeof(double)) == 0;
    if (same) return (int)k;
  }
  if (slp_grow_to(p, D_FORMULA, nf + 3)) return 0;
  f = slp_items<slp_formula>(p, A_FORMULA);
  f[nf + 1].start = start;
  f[nf + 1].count = n;
  p->dims[D_FORMULA].used = nf + 1;
  return (int)nf + 1;
}

int slp_formula_start(TSLPprob p, int formula) {
  slp_formula *f = slp_items<slp_formula>(p, A_FORMULA);
  if (!f || formula < 1 || (unsigned)formula > p->dims[D_FORMULA].used) return 0;
  return f[formula].start;
}

/* Copies the stored tokens out; size counts tokens with the end token. */
int slp_tokens_out(TSLPprob p, int start, int size, int *len, int *types, double *values) {
  int n = start ? slp_formula_length(p, start) : 0;
  if (len) *len = n + 1;
  if (!types && !values) return 0;
  if (size >= 0 && size < n + 1) {
    slp_report(p, 12192);
    return SLP_ERR_CHECK;
  }
  slp_token *t = slp_items<slp_token>(p, A_TOKEN);
  for (int i = 0; i < n; ++i) {
    if (types) types[i] = t[start + i].type;
    if (values) values[i] = t[start + i].value;
  }
  if (types) types[n] = T_END;
  if (values) values[n] = 0.0;
  return 0;
}

int slp_evaluate_formula(TSLPprob p, int start, double *value) {
  slp_token *t = slp_items<slp_token>(p, A_TOKEN);
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  double stack[64];
  int sp = 0;
  for (int i = start; t && (unsigned)i < p->dims[D_TOKEN].used && t[i].type != T_END; ++i) {
    const slp_token &k = t[i];
    if (k.type == T_CONST || k.type == T_COL) {
      if (sp >= 64) return SLP_ERR_CHECK;
      int col = (int)k.value;
      if (k.type == T_COL && (col < 1 || col > slp_ncols(p) || !c)) return SLP_ERR_CHECK;
      stack[sp++] = k.type == T_CONST ? k.value : c[col].value;
    } else if (k.type == T_OP && ((int)k.value == OP_ADD || (int)k.value == OP_MUL)) {
      if (sp < 2) {
        slp_report(p, 12017);
        return SLP_ERR_CHECK;
      }
      double b = stack[--sp], a = stack[--sp];
      stack[sp++] = (int)k.value == OP_ADD ? a + b : a * b;
    } else {
      return SLP_ERR_CHECK;
    }
  }
  *value = sp ? stack[sp - 1] : 0.0;
  return 0;
}

/* Sets flag on every item of kind (1 SLP variables, 8 character
 * variables) that the formula at start refers to. */
void slp_mark_usage(TSLPprob p, int kind, int start, int flag) {
  slp_token *t = slp_items<slp_token>(p, A_TOKEN);
  for (int i = start; start > 0 && t && (unsigned)i < p->dims[D_TOKEN].used && t[i].type != T_END; ++i) {
    int n = (int)t[i].value;
    if (kind == 1 && t[i].type == T_COL && n >= 1 && n <= slp_ncols(p)) {
      slp_col *c = slp_items<slp_col>(p, A_COLS);
      slp_var *v = slp_items<slp_var>(p, A_VARS);
      if (c && v && c[n].var > 0 && (unsigned)c[n].var <= p->dims[D_VARS].used) v[c[n].var].flags |= flag;
    } else if (kind == 8 && t[i].type == T_CVAR && n >= 1 && (unsigned)n <= p->dims[D_CVAR].used) {
      slp_items<slp_cvar>(p, A_CVAR)[n].flags |= flag;
    }
  }
}
