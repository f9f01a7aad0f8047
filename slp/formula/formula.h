/* formula.h: the formula road of the SLP library, usable on its own.
 *
 * Formulas are runs of tokens ended by an end token: infix as written,
 * postfix as stored and evaluated. This header gives the token record, the
 * two parsers (general and coefficient, each with its own binding of unary
 * minus against "^"), the hashed formula store, formula and token text, the
 * stack evaluator with its domain substitutes, the dependency scan and the
 * number formatters and readers.
 *
 * The problem object is reached only through slpf_host: a table of
 * callbacks for names, values and messages plus the few controls these
 * routines read. Every callback may be null; a null callback means "no such
 * object" (no name, value 0, no message). The core fills one host per
 * problem; the tests fill their own. */
#ifndef TSLP_FORMULA_H
#define TSLP_FORMULA_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace slpf {

enum {
  TSLP_TOKEN_END = 0, TSLP_TOKEN_CONSTANT = 1, TSLP_TOKEN_CHARVAR = 2,
  TSLP_TOKEN_XV = 3, TSLP_TOKEN_COLUMN = 4, TSLP_TOKEN_STRING = 5,
  TSLP_TOKEN_UFDERIVATIVE = 7, TSLP_TOKEN_ROW = 8, TSLP_TOKEN_ROWINDEX = 9,
  TSLP_TOKEN_COLINDEX = 10, TSLP_TOKEN_USERFUNC = 11, TSLP_TOKEN_INTLFUNC = 12,
  TSLP_TOKEN_COLUMNREF = 20, TSLP_TOKEN_LEFTBRACKET = 21,
  TSLP_TOKEN_RIGHTBRACKET = 22, TSLP_TOKEN_SEPARATOR = 24,
  TSLP_TOKEN_VORLAREF = 26, TSLP_TOKEN_VORLASTRING = 27,
  TSLP_TOKEN_VORLAFUNC = 28, TSLP_TOKEN_OPERATOR = 31,
  TSLP_TOKEN_UNRESOLVED = 99, TSLP_TOKEN_ELIMINATED = 100
};

enum {
  TSLP_OPERATOR_NEGATE = 1, TSLP_OPERATOR_POWER = 2, TSLP_OPERATOR_TIMES = 3,
  TSLP_OPERATOR_DIVIDE = 4, TSLP_OPERATOR_PLUS = 5, TSLP_OPERATOR_MINUS = 6,
  TSLP_OPERATOR_EQUALS = 11
};

/* Inline internal functions of the evaluator (internal-function numbers). */
enum {
  SLPF_LOG = 13, SLPF_LOG10 = 14, SLPF_LN = 15, SLPF_EXP = 16, SLPF_ABS = 17,
  SLPF_SQRT = 18, SLPF_SIN = 27, SLPF_COS = 28, SLPF_TAN = 29,
  SLPF_ARCSIN = 30, SLPF_ARCCOS = 31, SLPF_ARCTAN = 32, SLPF_SIGN = 46
};

/* One token: 8 bytes of value and a type. The value is a double for
 * constants (and the raw bytes of types 26 and 99 taken from parsed user
 * arrays), otherwise an index word and an auxiliary word. */
struct slp_token {
  union {
    double d;
    struct { int32_t index; int32_t aux; } w;
    uint64_t raw;
  } v;
  int32_t type;
  int32_t pad;
};
static_assert(sizeof(slp_token) == 16, "token record is 16 bytes");

slp_token slp_tok_const(double d);
slp_token slp_tok_index(int type, int32_t index, int32_t aux = 0);

/* Evaluation errors counted by the evaluator, in the problem's attributes. */
struct slpf_counters {
  int evaluation_errors = 0;        /* set to 1 on a domain substitute */
  int total_evaluation_errors = 0;  /* questionable or truncated powers */
  int optimizer_errors = 0;         /* failing name reads */
};

/* What the formula routines need of the problem object. */
struct slpf_host {
  void *ctx = nullptr;
  /* messages: catalogue number (0 for a plain text) and the text, whose
   * first character is the message-type digit */
  void (*message)(void *ctx, int code, const char *text) = nullptr;
  /* names of objects; n is 1-based; return 0 and fill buf, or nonzero */
  int (*column_name)(void *ctx, int n, char *buf, size_t size) = nullptr;
  int (*row_name)(void *ctx, int n, char *buf, size_t size) = nullptr;
  /* names kept in the string store (types 2, 3, 11, 12); empty = none */
  const char *(*object_name)(void *ctx, int type, int n) = nullptr;
  /* text at an offset of the problem's string store */
  const char *(*string_at)(void *ctx, int offset) = nullptr;
  /* appends a text to the string store, returns its offset or -1 */
  int (*string_add)(void *ctx, const char *text) = nullptr;
  /* name lookups for the text parser, each returning a 1-based number or 0:
   * kind 11 user function (exact), 111 user function ignoring case,
   * 12 internal function ignoring case, 4 column (0-based index plus 1),
   * 2 character variable, 3 extended variable array */
  int (*find)(void *ctx, int kind, const char *name) = nullptr;
  /* values for the evaluator */
  double (*column_value)(void *ctx, int n) = nullptr;
  int (*column_fixed)(void *ctx, int n) = nullptr;
  /* every function call that is not computed inline (types 11, 12 and 28,
   * the modelling-language functions): args first to last */
  int (*call_function)(void *ctx, int type, int n, const double *args,
                       int nargs, double *result) = nullptr;
  /* the formula callback for unresolved tokens */
  int (*formula_callback)(void *ctx, double value, double *result) = nullptr;
  /* items of an extended variable array, first to last: fills up to room
   * values and returns the item count (or -1) */
  int (*xv_values)(void *ctx, int n, double *values, int room) = nullptr;
  /* the column that the SLP variable record of column n names (0: none,
   * written "_"), for eliminated-column tokens */
  int (*slp_var_column)(void *ctx, int n) = nullptr;
  /* controls */
  double zero = 1e-11;          /* TSLP_ZERO */
  double infinity = 1e10;       /* TSLP_INFINITY */
  double power_tol = 1e-6;      /* the optimizer's double control 7003 */
  int log_level = 0;            /* TSLP_LOG */
  int scramble_names = 0;       /* TSLP_SCRAMBLENAMES */
  const char *unique_prefix = "";
  /* the text parser refuses a name that is nothing of the problem outside
   * the arguments of a user function, where it stands for a string */
  int names_must_resolve = 0;
  slpf_counters counters;
};

void slpf_report(slpf_host *h, int code, const char *text);

/* ---- tokens (slp_tokens.cpp) ---- */
int TSLPtokencount(const char *text);
int slp_user_to_tokens(int *count, const int *types, const double *values,
                       const int *aux, std::vector<slp_token> &out);
int slp_tokens_to_user_raw(slpf_host *h, const slp_token *f, int size,
                           int *count, int *types, double *values);
int TSLPvalidformula(const int *types, const double *values, int *pos,
                     char *name, const char *names);
/* formula length before its end token */
int slp_formula_length(const slp_token *f);

/* ---- text parsing (slp_preparse.cpp) ---- */
/* word classes: returns 1 and the constant when the word is a number */
int slp_scan_number(slpf_host *h, const char *word, size_t len, double *value);
int slp_preparseformula(slpf_host *h, const char *text, int *count,
                        int *types, double *values, char *names, int *nbytes);
/* size: entries the arrays hold (-1: one per word plus one); a postfix
 * form that does not fit gives 12192 and 32 */
int slp_parsecformula(slpf_host *h, const char *text, int *count, int *types,
                      double *values, int size);
/* counter of non-numeric warnings (process-wide, the first four print) */
void slpf_reset_warning_count();

/* ---- conversions (slp_parse_general.cpp, slp_parse_coef.cpp) ---- */
int slp_infix_to_postfix(slpf_host *h, int *read, const int *types,
                         const double *values, std::vector<slp_token> &out);
int slp_parseformula(slpf_host *h, const int *types, const double *values,
                     int *count, int *ptypes, double *pvalues);
int slp_parse_infix(slpf_host *h, int *read, const int *types,
                    const double *values, std::vector<slp_token> &out);
/* strips the trailing constant factor of the formula starting at start;
 * returns the position just after the new end token */
int slp_strip_constant_factor(std::vector<slp_token> &toks, int start,
                              double *factor);

/* ---- the store (slp_store.cpp) ---- */
struct slp_formula {
  double scale = 0;
  int start = 0, length = 0, expanded = 0;
  int32_t signature = 0;
  int next = 0;
  int flags = 0;
  double cached = 0;
  int calc_cache = 0;  /* where the calculation stack's cache holds its partials */
  int ncols = 0, fvstart = 0;  /* its column list: count and run start in FormValue */
  int hess_cache = 0, hess_slot = 0;  /* its second-order group there; first Hessian slot */
};
struct slp_formula_store {
  std::vector<slp_token> tokens;         /* "ToknStak" */
  std::vector<slp_formula> formulas;     /* "Formula", item 0 unused */
  std::vector<int> hash;                 /* "FormHash" */
  int used_hash = 0;                     /* TSLP_USEDFORMULAHASH */
  int formula_hash = 0;                  /* TSLP_FORMULAHASH */
  double memory_factor = 1.0;            /* TSLP_MEMORYFACTOR */
  slp_formula_store() : formulas(1) {}
  int count() const { return (int)formulas.size() - 1; }
};
int slp_store_formula(slp_formula_store &s, int start, int mode);
int slp_clear_formula_hash(slp_formula_store &s);
int slp_formula_to_user(slpf_host *h, const slp_token *f, int size, int *count,
                        int *types, double *values);
unsigned slp_next_odd_prime(unsigned n);

/* ---- text (slp_text.cpp) ---- */
int slp_token_to_text(slpf_host *h, slp_token t, char *buf, size_t size);
int slp_itemtext(slpf_host *h, int type, double value, char *buf, size_t size);
int slp_rebuild_infix(const slp_token *f, int n, std::vector<slp_token> &out,
                      int *outer);
int slp_formula_to_text(slpf_host *h, const slp_token *f, char *buf,
                        size_t size);

/* ---- evaluation (slp_eval.cpp) ---- */
struct slp_stack_entry {
  double value;
  int32_t index, type, aux, noderiv;
};
int slp_evaluate_tokens(slpf_host *h, slp_formula_store *s, const slp_token *f,
                        double minmag, double *value, int flags,
                        std::vector<slp_stack_entry> &stack);
int slp_evaluate_formula(slpf_host *h, slp_formula_store *s,
                         const slp_token *f, double minmag, double *value);

/* a user formula (parsed: postfix; else infix) appended to the token
 * store, evaluated with context 64 and no minimum magnitude, and dropped
 * again; with flag 4 pushed on top of the given stack, whose top entry is
 * then the value */
int slp_evaluateformula(slpf_host *h, slp_formula_store &s, int parsed,
                        const int *types, const double *values, double *value,
                        int flags, std::vector<slp_stack_entry> &stack);

/* ---- dependencies (slp_deps.cpp) ---- */
int slp_formula_columns(slp_formula_store &s, const slp_token *f, int number,
                        std::vector<int> &columns, int *bits);

/* ---- number formatting and reading (slp_numfmt.cpp, slp_numread.cpp) ---- */
int slp_snprintf(char *buf, size_t len, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
int slp_format_exact(double v, char *buf);
int slp_format_number(double v, char *buf, size_t len);
void slp_format_width12(double v, char *buf, size_t len, int w);
char *slp_format_double(double v, char *buf, size_t len, int mode);
/* reads a decimal number or the hexadecimal bit form "0x" + 16 digits */
double slp_strtod(const char *text, const char **end);

}  // namespace slpf

#endif
