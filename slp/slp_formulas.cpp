/* slp_formulas.cpp: the problem's formulas. Tokens, formulas and their hash
 * live in the formula road's store (slp/formula, namespace slpf), one per
 * problem; this file fills the store's host table from the problem object
 * (names, values, the string store, messages, controls) and gives the
 * entity code its few entry points: append user arrays (postfix, or infix
 * through the general parser), store a formula once, read tokens back,
 * evaluate, mark and renumber what formulas use. The managed arrays
 * "ToknStak" and "Formula" are only the image that save files carry: they
 * are filled before a save and read back, checked, after a restore. */
#include "slp_internal.h"
#include "formula.h"

#include <cstring>
#include <new>
#include <strings.h>

using slpf::slp_token;

struct slp_formulas {
  slpf::slp_formula_store store;
  slpf::slpf_host host;
};

#define SLP_ZERO_CODE 12123
#define SLP_INFINITY_CODE 12119
#define SLP_SCRAMBLE_CODE 12331
#define SLP_FORMULAHASH_CODE 12371
#define SLP_TOTALEVALERRORS_CODE 12093

static TSLPprob slp_of(void *ctx) { return (TSLPprob)ctx; }

static void h_message(void *ctx, int code, const char *text) {
  TSLPprob p = slp_of(ctx);
  if (!text || !*text) return;
  int type = text[0] >= '0' && text[0] <= '9' ? text[0] - '0' : 1;
  TSLPprintmsg(p, type, text + 1);
  if (code) p->lasterrno[0] = p->lasterrno[1] = code;
}

static int h_column_name(void *ctx, int n, char *buf, size_t size) {
  TSLPprob p = slp_of(ctx);
  if (n < 1 || n > slp_ncols(p)) return 1;
  snprintf(buf, size, "%s", slp_colname(p, n));
  return 0;
}

static int h_row_name(void *ctx, int n, char *buf, size_t size) {
  TSLPprob p = slp_of(ctx);
  if (n < 1 || n > slp_nrows(p)) return 1;
  snprintf(buf, size, "%s", slp_rowname(p, n));
  return 0;
}

/* The array and name offset of the objects that tokens of a type name. */
static bool slp_named_array(int type, int *arr, int *offset) {
  switch (type) {
    case slpf::TSLP_TOKEN_CHARVAR: *arr = A_CVAR; *offset = 0; return true;
    case slpf::TSLP_TOKEN_XV: *arr = A_XV; *offset = 0; return true;
    case slpf::TSLP_TOKEN_USERFUNC: *arr = A_UF; *offset = 32; return true;
    case slpf::TSLP_TOKEN_INTLFUNC: *arr = A_IF; *offset = 32; return true;
  }
  return false;
}

/* The functions the evaluator computes inline, by internal-function number;
 * they are known by name even while the problem's internal-function table
 * is empty. */
static const struct { const char *name; int n; } slp_inline_functions[] = {
    {"LOG", slpf::SLPF_LOG}, {"LOG10", slpf::SLPF_LOG10}, {"LN", slpf::SLPF_LN},
    {"EXP", slpf::SLPF_EXP}, {"ABS", slpf::SLPF_ABS}, {"SQRT", slpf::SLPF_SQRT},
    {"SIN", slpf::SLPF_SIN}, {"COS", slpf::SLPF_COS}, {"TAN", slpf::SLPF_TAN},
    {"ARCSIN", slpf::SLPF_ARCSIN}, {"ARCCOS", slpf::SLPF_ARCCOS},
    {"ARCTAN", slpf::SLPF_ARCTAN}, {"SIGN", slpf::SLPF_SIGN}};

static const char *h_object_name(void *ctx, int type, int n) {
  TSLPprob p = slp_of(ctx);
  int arr, offset;
  if (!slp_named_array(type, &arr, &offset)) return nullptr;
  const TSLPdim &d = p->dims[slp_array_defs[arr].dim];
  const char *items = (const char *)p->arr[arr];
  if (items && n >= 1 && (unsigned)n <= d.used && (unsigned)n < d.capacity) {
    int32_t h;
    memcpy(&h, items + (size_t)n * slp_array_defs[arr].itemsize + offset, 4);
    const char *s = slp_string(p, h);
    if (s && *s) return s;
  }
  if (type == slpf::TSLP_TOKEN_INTLFUNC)
    for (auto &f : slp_inline_functions)
      if (f.n == n) return f.name;
  return nullptr;
}

static const char *h_string_at(void *ctx, int offset) { return slp_string(slp_of(ctx), offset); }

static int h_string_add(void *ctx, const char *text) {
  TSLPprob p = slp_of(ctx);
  unsigned before = p->dims[D_STRING].used;
  int h = slp_intern_string(p, text, -1);
  return p->dims[D_STRING].used == before ? -1 : h;
}

static int h_find(void *ctx, int kind, const char *name) {
  TSLPprob p = slp_of(ctx);
  if (kind == 4) {
    int idx = -1;
    if (!p->trns || TRNSgetindex((TRNSprob)p->trns, 2, name, &idx) || idx < 0) return 0;
    return idx + 1;
  }
  int type = kind == 111 ? slpf::TSLP_TOKEN_USERFUNC : kind, arr, offset;
  if (!slp_named_array(type, &arr, &offset)) return 0;
  slp_namelist nl;
  slp_namelist_init(p, "Formula", &nl, arr, offset, -1);
  int n = slp_find_name(p, name, kind == 111 || kind == 12 ? 3 : 0, &nl);
  if (!n && kind == 12)
    for (auto &f : slp_inline_functions)
      if (!strcasecmp(f.name, name)) return f.n;
  return n;
}

static double h_column_value(void *ctx, int n) {
  TSLPprob p = slp_of(ctx);
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  return c && n >= 1 && n <= slp_ncols(p) ? c[n].value : 0.0;
}

static int h_xv_values(void *ctx, int n, double *values, int room) {
  return slp_xv_values(slp_of(ctx), n, values, room);
}

static int h_formula_callback(void *ctx, double value, double *result) {
  TSLPprob p = slp_of(ctx);
  slp_callback &cb = p->cb[20];
  if (!cb.fn) {
    *result = 0;
    return 0;
  }
  return ((TSLPcbformula)cb.fn)(p, cb.data, value, result);
}

int slp_formulas_create(TSLPprob p) {
  p->fm = new (std::nothrow) slp_formulas();
  if (!p->fm) return -1;
  p->fm->store.tokens.push_back(slpf::slp_tok_index(slpf::TSLP_TOKEN_END, 0));
  slpf::slpf_host &h = p->fm->host;
  h.ctx = p;
  h.message = h_message;
  h.column_name = h_column_name;
  h.row_name = h_row_name;
  h.object_name = h_object_name;
  h.string_at = h_string_at;
  h.string_add = h_string_add;
  h.find = h_find;
  h.column_value = h_column_value;
  h.formula_callback = h_formula_callback;
  h.xv_values = h_xv_values;
  return 0;
}

void slp_formulas_destroy(TSLPprob p) {
  delete p->fm;
  p->fm = nullptr;
}

int slp_formulas_copy(TSLPprob d, TSLPprob s) {
  if (!d->fm || !s->fm) return SLP_ERR_CHECK;
  d->fm->store = s->fm->store;
  return 0;
}

/* Empties the store (tokens: back to the single placeholder at 0) or only
 * the formulas and their hash; formulas never outlive their tokens. */
void slp_formulas_clear(TSLPprob p, bool tokens, bool formulas, bool hash) {
  slpf::slp_formula_store &s = p->fm->store;
  if (tokens) {
    s.tokens.assign(1, slpf::slp_tok_index(slpf::TSLP_TOKEN_END, 0));
    formulas = true;
  }
  if (formulas) {
    s.formulas.assign(1, slpf::slp_formula());
    hash = true;
  }
  if (hash) {
    s.hash.clear();
    s.used_hash = 0;
    slp_ia(p, TSLP_USEDFORMULAHASH) = 0;
  }
}

/* How formula texts name items: the name mode and the unique prefix. Read
   from the problem only, so that threads evaluating formulas may ask for it
   without writing the problem's own host. */
void slp_host_names(TSLPprob p, slpf::slpf_host *h) {
  h->scramble_names = slp_ic(p, SLP_SCRAMBLE_CODE);
  const char *prefix = slp_string(p, p->sa[TSLP_UNIQUEPREFIX - SLP_SA0]);
  h->unique_prefix = prefix ? prefix : "";
}

/* The problem's own host as it was made, its controls not refreshed:
   what threads may read at once. */
const slpf::slpf_host *slp_problem_host(TSLPprob p) { return &p->fm->host; }

/* The host's controls as they stand now. */
slpf::slpf_host *slp_formula_host(TSLPprob p) {
  slpf::slpf_host &h = p->fm->host;
  h.zero = slp_dc(p, SLP_ZERO_CODE);
  h.infinity = slp_dc(p, SLP_INFINITY_CODE);
  h.log_level = slp_ic(p, TSLP_LOG);
  slp_host_names(p, &h);
  double tol = 1e-6;
  if (p->trns) TRNSgetdblcontrol((TRNSprob)p->trns, 7003, &tol);
  h.power_tol = tol;
  return &h;
}

slpf::slp_formula_store &slp_formula_store_of(TSLPprob p) { return p->fm->store; }

/* The values of a user formula, or zeros for each token up to its end
 * when the caller gives none (zeros keeps them alive). */
const double *slp_values_or_zeros(const int *types, const double *values,
                                  std::vector<double> &zeros) {
  if (values) return values;
  size_t n = 0;
  while (types[n] != slpf::TSLP_TOKEN_END) ++n;
  zeros.assign(n + 1, 0.0);
  return zeros.data();
}

/* Appends a user formula ended by type 0: postfix as given (parsed), or
 * infix converted by the general parser. start receives its position. */
int slp_user_to_tokens(TSLPprob p, int parsed, const int *types, const double *values,
                       int *start) {
  if (!types) return SLP_ERR_CHECK;
  std::vector<double> zeros;
  values = slp_values_or_zeros(types, values, zeros);
  std::vector<slp_token> &t = p->fm->store.tokens;
  size_t mark = t.size();
  int read = 0, rc;
  try {
    rc = parsed ? slpf::slp_user_to_tokens(nullptr, types, values, nullptr, t)
                : slpf::slp_infix_to_postfix(slp_formula_host(p), &read, types, values, t);
    if (!rc && (t.size() == mark || t.back().type != slpf::TSLP_TOKEN_END))
      t.push_back(slpf::slp_tok_index(slpf::TSLP_TOKEN_END, 0));
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    rc = -1;
  }
  if (rc) {
    t.resize(mark);
    return rc;
  }
  *start = (int)mark;
  return 0;
}

int slp_formula_length(TSLPprob p, int start) {
  const std::vector<slp_token> &t = p->fm->store.tokens;
  if (start <= 0 || (size_t)start >= t.size()) return 0;
  return slpf::slp_formula_length(&t[start]);
}

/* The formula number of the run at start: an equal stored formula when one
 * exists (the run just appended is then dropped again), else a new one. */
int slp_store_formula(TSLPprob p, int start) {
  slpf::slp_formula_store &s = p->fm->store;
  if (start <= 0 || (size_t)start >= s.tokens.size()) return 0;
  s.formula_hash = slp_ic(p, SLP_FORMULAHASH_CODE);
  s.memory_factor = slp_dc(p, TSLP_MEMORYFACTOR);
  int k;
  try {
    k = slpf::slp_store_formula(s, start, 1);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return 0;
  }
  if (s.formulas[k].start != start && (size_t)start + slp_formula_length(p, start) + 1 == s.tokens.size())
    s.tokens.resize(start);
  slp_ia(p, TSLP_USEDFORMULAHASH) = s.used_hash;
  return k;
}

int slp_formula_start(TSLPprob p, int formula) {
  const slpf::slp_formula_store &s = p->fm->store;
  if (formula < 1 || formula > s.count()) return 0;
  return s.formulas[formula].start;
}

/* Copies the stored tokens out in postfix form; size counts tokens with the
 * end token (negative: no limit), len receives that count. */
int slp_tokens_out(TSLPprob p, int start, int size, int *len, int *types, double *values) {
  int n = start ? slp_formula_length(p, start) : 0;
  if (len) *len = n + 1;
  if (!types && !values) return 0;
  if (size >= 0 && size < n + 1) {
    slp_report(p, 12192);
    return SLP_ERR_CHECK;
  }
  std::vector<int> t(n + 1);
  std::vector<double> v(n + 1);
  static const slp_token end = slpf::slp_tok_index(slpf::TSLP_TOKEN_END, 0);
  const slp_token *f = n ? &p->fm->store.tokens[start] : &end;
  if (int rc = slpf::slp_tokens_to_user_raw(slp_formula_host(p), f, n + 1, nullptr, t.data(), v.data()))
    return rc;
  for (int i = 0; i <= n; ++i) {
    if (types) types[i] = t[i];
    if (values) values[i] = v[i];
  }
  return 0;
}

int slp_evaluate_formula(TSLPprob p, int start, double *value) {
  slpf::slp_formula_store &s = p->fm->store;
  if (start <= 0 || (size_t)start >= s.tokens.size()) return SLP_ERR_CHECK;
  std::vector<slp_token> f(s.tokens.begin() + start,
                           s.tokens.begin() + start + slp_formula_length(p, start) + 1);
  slpf::slpf_host *h = slp_formula_host(p);
  h->counters = slpf::slpf_counters();
  int rc = slpf::slp_evaluate_formula(h, &s, f.data(), 0.0, value);
  if (h->counters.evaluation_errors) slp_ia(p, TSLP_EVALUATIONERRORS) = 1;
  slp_ia(p, SLP_TOTALEVALERRORS_CODE) += h->counters.total_evaluation_errors;
  return rc ? SLP_ERR_CHECK : 0;
}

/* Sets flag on every item of kind (1 SLP variables, 8 character
 * variables) that the formula at start refers to. */
void slp_mark_usage(TSLPprob p, int kind, int start, int flag) {
  const std::vector<slp_token> &t = p->fm->store.tokens;
  if (start <= 0) return;
  for (size_t i = (size_t)start; i < t.size() && t[i].type != slpf::TSLP_TOKEN_END; ++i) {
    int n = t[i].v.w.index;
    if (kind == 1 && t[i].type == slpf::TSLP_TOKEN_COLUMN && n >= 1 && n <= slp_ncols(p)) {
      slp_col *c = slp_items<slp_col>(p, A_COLS);
      slp_var *v = slp_items<slp_var>(p, A_VARS);
      if (c && v && c[n].var > 0 && (unsigned)c[n].var <= p->dims[D_VARS].used) v[c[n].var].flags |= flag;
    } else if (kind == 8 && t[i].type == slpf::TSLP_TOKEN_CHARVAR && n >= 1 &&
               (unsigned)n <= p->dims[D_CVAR].used) {
      slp_items<slp_cvar>(p, A_CVAR)[n].flags |= flag;
    }
  }
}

/* Renumbers the tokens of a type by map (old number -> new number, for
 * numbers 1..n). */
void slp_renumber_tokens(TSLPprob p, int type, const int *map, int n) {
  for (slp_token &t : p->fm->store.tokens)
    if (t.type == type && t.v.w.index >= 1 && t.v.w.index <= n) t.v.w.index = map[t.v.w.index];
}

/* ---- the save-file image ---- */

int slp_formulas_to_image(TSLPprob p) {
  const slpf::slp_formula_store &s = p->fm->store;
  unsigned nt = (unsigned)s.tokens.size(), nf = (unsigned)s.count();
  if (int rc = slp_grow_to(p, D_TOKEN, nt + 1)) return rc;
  if (int rc = slp_grow_to(p, D_FORMULA, nf + 2)) return rc;
  memcpy(p->arr[A_TOKEN], s.tokens.data(), nt * sizeof(slp_token));
  p->dims[D_TOKEN].used = nt;
  slp_formula *f = slp_items<slp_formula>(p, A_FORMULA);
  for (unsigned k = 1; k <= nf; ++k) {
    const slpf::slp_formula &r = s.formulas[k];
    memset(&f[k], 0, sizeof f[k]);
    f[k].start = r.start;
    f[k].count = r.length;
    f[k].flags = r.flags;
    f[k].pad = r.expanded;
    f[k].spare[0] = r.scale;
    f[k].spare[1] = r.cached;
    f[k].spare[2] = r.ncols;      /* the column list in FormValue */
    f[k].spare[3] = r.fvstart;
  }
  p->dims[D_FORMULA].used = nf;
  return 0;
}

/* Takes the image of a restored file into the store. Every run must end
 * where its record says, inside the tokens read. */
bool slp_formulas_from_image(TSLPprob p) {
  unsigned nt = p->dims[D_TOKEN].used, nf = p->dims[D_FORMULA].used;
  const slp_token *t = slp_items<slp_token>(p, A_TOKEN);
  const slp_formula *f = slp_items<slp_formula>(p, A_FORMULA);
  if (nt == 0 || !t || t[nt - 1].type != slpf::TSLP_TOKEN_END || (nf && !f)) return false;
  for (unsigned k = 1; k <= nf; ++k) {
    if (f[k].start < 1 || f[k].count < 0 || (int64_t)f[k].start + f[k].count >= nt) return false;
    if (t[f[k].start + f[k].count].type != slpf::TSLP_TOKEN_END) return false;
    for (int i = 0; i < f[k].count; ++i)
      if (t[f[k].start + i].type == slpf::TSLP_TOKEN_END) return false;
    double n = f[k].spare[2], c = f[k].spare[3];   /* a column list inside FormValue */
    if (!(n >= 0 && c >= 0 && n <= 16777216 && c <= 16777216)) return false;
    if (n != (int)n || c != (int)c) return false;
    if (n > 0 && c + n >= p->dims[D_FORMVALUE].used) return false;
  }
  slpf::slp_formula_store &s = p->fm->store;
  try {
    s.tokens.assign(t, t + nt);
    s.formulas.assign(1, slpf::slp_formula());
    s.hash.clear();
    s.used_hash = 0;
    /* the table's preset size and growth factor come from the file: they
       are bounded by what its formulas need, so that a crafted file cannot
       ask for a table of billions of slots (the controls keep their values) */
    s.formula_hash = (int)std::min<int64_t>(slp_ic(p, SLP_FORMULAHASH_CODE), 4 * (int64_t)nf + 1024);
    s.memory_factor = std::min(slp_dc(p, TSLP_MEMORYFACTOR), 4.0);
    for (unsigned k = 1; k <= nf; ++k) {
      int n = slpf::slp_store_formula(s, f[k].start, 2);
      s.formulas[n].flags = f[k].flags;
      s.formulas[n].expanded = f[k].pad;
      s.formulas[n].scale = f[k].spare[0];
      s.formulas[n].cached = f[k].spare[1];
      s.formulas[n].ncols = (int)f[k].spare[2];
      s.formulas[n].fvstart = (int)f[k].spare[3];
    }
  } catch (const std::bad_alloc &) {
    return false;
  }
  slp_ia(p, TSLP_USEDFORMULAHASH) = s.used_hash;
  return true;
}
