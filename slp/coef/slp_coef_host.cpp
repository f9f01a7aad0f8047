/* slp_coef_host.cpp: the formula routines (parsers, text, evaluator) see a
 * problem through a host table: column names and values, row names, name
 * lookups for the text parser, and the message path. Tokens of the problem
 * live in its formula store (slp_formulas.cpp). */
#include "coef.h"

#include <cstdarg>
#include <cstring>
#include <strings.h>

using namespace slpf;

ftok *slp_coef_tokens(TSLPprob p) {
  return slp_formula_store_of(p).tokens.data();
}

int slp_coef_formula_first(TSLPprob p, int formula) {
  int s = slp_formula_start(p, formula);
  return s > 0 ? s : -1;
}

int slp_trns_ok(TSLPprob p, int rc) {
  if (rc) p->ia[TSLP_ERRORTRAP - SLP_IA0]++;
  return rc;
}

int slp_ts_dprintf(TSLPprob p, const char *fmt, ...) {
  char buf[1200];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return ts_printfbit(p, "0%s", buf);
}

static TSLPprob host_prob(void *ctx) { return (TSLPprob)ctx; }

/* A catalogue message without arguments goes out with its catalogue text
 * (and is counted and kept as the last error); others as formatted. */
static void host_message(void *ctx, int code, const char *text) {
  TSLPprob p = host_prob(ctx);
  if (code >= 12001 && code <= 12194 && !strchr(slp_msgtext(code), '%')) {
    slp_report(p, code);
    return;
  }
  int type = text && text[0] >= '0' && text[0] <= '9' ? text[0] - '0' : 4;
  TSLPprintmsg(p, type, text && text[0] ? text + 1 : "");
  if (code == 12029 || code == 12030 || code == 12033 || code == 12124)
    slp_ia(p, SLP_C_EVALERRORS) = 1;
}

static int host_name(const char *s, char *buf, size_t size) {
  if (!s || !*s) return 1;
  snprintf(buf, size, "%s", s);
  return 0;
}
static int host_column_name(void *ctx, int n, char *buf, size_t size) {
  return host_name(slp_colname(host_prob(ctx), n), buf, size);
}
static int host_row_name(void *ctx, int n, char *buf, size_t size) {
  return host_name(slp_rowname(host_prob(ctx), n), buf, size);
}

/* The internal functions that the evaluators compute inline, by name;
 * other internal functions and user functions are found in their tables. */
static const struct { const char *name; int n; } host_inline_fns[] = {
    {"LOG", 13}, {"LOG10", 14}, {"LN", 15}, {"EXP", 16}, {"ABS", 17}, {"SQRT", 18},
    {"SIN", 27}, {"COS", 28}, {"TAN", 29}, {"ARCSIN", 30}, {"ARCCOS", 31},
    {"ARCTAN", 32}, {"SIGN", 46}};

static int host_inline_function(const char *name) {
  for (const auto &f : host_inline_fns)
    if (!strcasecmp(f.name, name)) return f.n;
  return 0;
}

static const char *host_object_name(void *ctx, int type, int n) {
  for (const auto &f : host_inline_fns)
    if (type == 12 && f.n == n) return f.name;
  const char *s = slp_function_name(host_prob(ctx), type, n);
  return s ? s : "";
}

static int host_find(void *ctx, int kind, const char *name) {
  TSLPprob p = host_prob(ctx);
  if (kind == 12 && host_inline_function(name)) return host_inline_function(name);
  if (kind == 11 || kind == 12) return slp_function_number(p, kind, name);
  if (kind != 4 || !p->trns) return 0;
  int k = -1;
  if (TRNSgetindex((TRNSprob)p->trns, 2, name, &k) || k < 0) return 0;
  return k + 1;
}

static double host_column_value(void *ctx, int n) {
  TSLPprob p = host_prob(ctx);
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  if (!c || n < 1 || n > slp_ncols(p)) return 0.0;
  return c[n].value;
}

/* User and internal functions go through the call driver; functions of
 * the modelling language give 0 here, as without a link to it. */
static int host_call_function(void *ctx, int type, int n, const double *args, int nargs,
                              double *result) {
  if (type != TSLP_TOKEN_USERFUNC && type != TSLP_TOKEN_INTLFUNC) {
    *result = 0;
    return 0;
  }
  return slp_call_function_args(ctx, type, n, args, nargs, result);
}

void slp_coef_host(TSLPprob p, slpf_host *h) {
  *h = slpf_host();
  h->ctx = p;
  h->message = host_message;
  h->column_name = host_column_name;
  h->row_name = host_row_name;
  h->find = host_find;
  h->object_name = host_object_name;
  h->column_value = host_column_value;
  h->call_function = host_call_function;
  /* texts of user-function arguments go to the problem's string store;
   * its two entries are set once with the problem, and are read here
   * without refreshing the problem's host, which threads evaluating
   * formulas at once would write together */
  h->string_at = slp_problem_host(p)->string_at;
  h->string_add = slp_problem_host(p)->string_add;
  h->names_must_resolve = 1;
  h->zero = slp_dc(p, SLP_C_ZERO);
  h->log_level = slp_ic(p, TSLP_LOG);
  /* texts name items as every formula text does: by the problem's name
   * mode and unique prefix */
  slp_host_names(p, h);
}
