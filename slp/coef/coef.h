/* coef.h: the nonlinear coefficients of an SLP problem and what works on
 * them directly: the coefficient list (load, add with duplicates merged and
 * matrix constants moved into the formulas, change, delete, list), their
 * read-back as tokens and text, evaluation and the error report, the
 * row-wise index, the placeholders of the linearization, the read-back of
 * the optimizer's solution, the calculation stack and the forward automatic
 * differentiation. Records are 1-based like every managed array; the API
 * counts rows and columns from 0. */
#ifndef SLP_COEF_H
#define SLP_COEF_H

#include "slp_internal.h"
#include "formula.h"

typedef slpf::slp_token ftok;  /* a token of the problem's token store */

/* An item of the managed array Coef. */
struct slp_coef {             /* 40 bytes */
  double value;
  int32_t formula, row, col, flags, phrun, hessian, errors, pad;
};
static_assert(sizeof(slp_coef) == 40, "coefficient record");

#define SLP_COEF_DELETED 0x4000

/* Dimensions of the placeholder store, the calculation stack and cache. */
enum { D_PLACEHOLDER = 16, D_PHCACHE = 17, D_CALCSTAK = 18, D_ETYP = 36, D_EMBED = 43,
       D_CALCCACHE = 44 };

/* Codes of the controls and attributes used here. */
enum {
  SLP_C_EVALERRORS = 12092, SLP_C_TOTALEVALERRORS = 12093, SLP_C_EQUALSCOLUMN = 12013,
  SLP_C_CONTROLSTUNED = 12050, SLP_C_STATE = 12062, SLP_C_DEBUG = 12310,
  SLP_C_MATRIXTOL = 12194, SLP_C_ZERO = 12123, SLP_C_AUGMENTATION = 12302,
  SLP_C_CASCADE = 12304, SLP_C_DELAYUPDATEROWS = 12329, SLP_C_ITER = 12001,
  SLP_C_PENALTYDELTACOLUMN = 12010, SLP_C_PENALTYERRORCOLUMN = 12012,
  SLP_C_ERRORCOSTS = 12153, SLP_C_OBJVAL = 12179, SLP_C_ITERSOL = 12043
};
#define SLP_STATE_PRESOLVED 0x20000000u
#define SLP_STATE_SOLREAD 0x800000u

/* A row's first placeholder position, kept (exactly, as a whole number) in
 * the first spare double of its record; 0 when the row has none. */
inline int slp_row_first_placeholder(const slp_row &r) { return (int)r.spare[0]; }
inline void slp_set_row_first_placeholder(slp_row &r, int pos) { r.spare[0] = pos; }

inline slp_coef *slp_coefs(TSLPprob p) { return slp_items<slp_coef>(p, A_COEF); }
inline int slp_ncoefs(TSLPprob p) { return (int)p->dims[D_COEF].used; }
inline bool slp_debug(TSLPprob p) { return slp_ic(p, SLP_C_DEBUG) == 1; }
int slp_trns_ok(TSLPprob p, int rc);      /* counts a failed optimizer call */
int slp_ts_dprintf(TSLPprob p, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

/* slp_coef_host.cpp: the formula routines' view of a problem. */
void slp_coef_host(TSLPprob p, slpf::slpf_host *h);
ftok *slp_coef_tokens(TSLPprob p);         /* the token store */
int slp_coef_formula_first(TSLPprob p, int formula);  /* first token, -1 when none */

/* slp_coef_formula.cpp: storing a coefficient's formula. */
int slp_coef_store_formula(TSLPprob p, int parsed, const int *types, const double *values,
                           const double *factor, int *formula, const char *op);
int slp_coef_store_tokens(TSLPprob p, const std::vector<ftok> &t, int *formula);
void slp_coef_formula_scale(TSLPprob p, int formula, double f);
int slp_presolve_allows_change(TSLPprob p, int *allowed);
void slp_revise_compact_coefs(TSLPprob p);

/* slp_coef_list.cpp */
int slp_loadcoefs(TSLPprob p, int n, const int *rows, const int *cols, const double *factors,
                  const int *starts, int parsed, const int *types, const double *values);
int slp_addcoefs(TSLPprob p, int n, const int *rows, const int *cols, const double *factors,
                 const int *starts, int parsed, const int *types, const double *values);
int slp_delcoefs(TSLPprob p, int n, const int *rows, const int *cols);
int slp_getcoefs(TSLPprob p, int *count, int *rows, int *cols);
int slp_coef_find(TSLPprob p, int row1, int col1);    /* 1-based position; 0 when none */

/* slp_coef_merge.cpp: steps of the add after the records are appended. */
int slp_coef_move_constants(TSLPprob p);
int slp_coef_merge(TSLPprob p, int *merged);

/* slp_coef_change.cpp */
int slp_chgcoef(TSLPprob p, int row, int col, const double *factor, int parsed,
                const int *types, const double *values);
int slp_chgccoef(TSLPprob p, int row, int col, const double *factor, const char *text);

/* slp_coef_read.cpp */
int slp_getcoefformula_rows(TSLPprob p, int k, int row, int col, double *factor, int parsed,
                            int size, int *count, int *types, double *values);
int slp_getcoefformula(TSLPprob p, int row, int col, double *factor, int parsed, int size,
                       int *count, int *types, double *values);
int slp_getcoef(TSLPprob p, int row, int col, double *factor, int parsed, int *types,
                double *values);
int slp_getccoef(TSLPprob p, int row, int col, double *factor, char *text, int len);
int slp_coef_matrix_entry(TSLPprob p, int row, int col, int rows, bool *found, double *v);

/* slp_coef_eval.cpp */
int slp_coef_evaluate_index(TSLPprob p, int k, double *value);
int slp_evaluatecoef(TSLPprob p, int row, int col, double *value);
int slp_coef_note_eval_error(TSLPprob p, int k);
int slp_printevalinfo(TSLPprob p);
int slp_coef_set_optimizer_auto_control(TSLPprob p);

/* slp_coef_rowindex.cpp */
struct slp_coef_row_index {
  int32_t *numbers = nullptr;
  int32_t *starts = nullptr;
  int32_t count = 0;
};
int slp_coef_build_row_index(TSLPprob p, slp_coef_row_index *x, int include_free);
void slp_coef_free_row_index(TSLPprob p, slp_coef_row_index *x);

/* slp_placeholders.cpp */
int slp_coef_find_position(TSLPprob p, int r, int c);
int slp_coef_add_to_placeholder(TSLPprob p, int r, int c, double value, unsigned char mark);
int slp_coef_has_placeholder(TSLPprob p, int r, int c);

/* slp_solution.cpp */
int slp_coef_fetch_solution(TSLPprob p, int mode);
int slp_getsol(TSLPprob p);
int slp_coef_load_solution(TSLPprob p, const double *values, const double *duals, int k, int l);
void slp_set_secondary_problem(TSLPprob p, TRNSprob second);

/* slp_calcstack.cpp: entries of CalcStak and CalcCache. */
struct slp_calcstack_entry {  /* 24 bytes */
  double value;
  int32_t number, kind, start, second;
};
static_assert(sizeof(slp_calcstack_entry) == 24, "calculation stack entry");
enum { SLP_K_VALUE = 1, SLP_K_FIRST = 79, SLP_K_SECOND = 80, SLP_K_END = 81, SLP_K_CACHED = 90 };
struct slp_formvalue {        /* 16 bytes: an item of FormValue */
  double value;
  int32_t column, pad;
};
struct slp_derivative_record {
  double value = 0;
  int32_t ncols = 0;
  int32_t *cols = nullptr;
  int32_t *present = nullptr;
  double *first = nullptr;
  int32_t nsecond = 0;
  int32_t *second_col2 = nullptr, *second_col1 = nullptr;
  double *second = nullptr;
};
int slp_analytic_push_partials(TSLPprob p, const slp_calcstack_entry *src, int from, int count,
                               slp_calcstack_entry **dest, TSLPdim *ddim, int to);
void slp_analytic_collect_partials(TSLPprob p, slp_calcstack_entry *st, int *pos, int selector,
                                   const int32_t *map);
void slp_analytic_stack_frame_size(TSLPprob p, slp_calcstack_entry *st, int *pos);
void slp_analytic_stack_copy_partials(int *pos, slp_calcstack_entry *st, int selector,
                                      slp_derivative_record *rec);
void slp_analytic_clear_calc_cache(TSLPprob p, int mask);

/* slp_autodiff.cpp: the formula descriptor the gradient evaluator reads. */
struct slp_ad_formula {
  int first;                  /* first token in the token store */
  int nslots;                 /* derivative slots */
  int value_item;             /* first FormValue item */
  int *flags;                 /* flag word (bit 0x2 cached), or null */
  int *cachepos;              /* cache position, or null */
};
int slp_analytic_eval_automatic(TSLPprob p, const slp_ad_formula *f, double z);
/* The work of a gradient at a point of the caller's own: its stack and
 * dense scratch (one per thread; they grow on first use and are left
 * clean). */
struct slp_ad_work {
  std::vector<slp_calcstack_entry> stack;
  std::vector<double> dA, dB, dense;
  std::vector<int32_t> mark, list;
};
/* The value and the partial derivatives by the n columns cols of the
 * formula whose tokens start at first, at point (1-based column values),
 * touching nothing of the problem but its tokens: 0, 100 per evaluation
 * error (the numbers stand), SLP_ERR_CHECK for a formula with embedded
 * formulas or calls through the function driver, which it does not take. */
int slp_analytic_gradient_at(TSLPprob p, int first, const double *point, slp_ad_work &w,
                             double *value, const int *cols, int n, double *out);
int slp_analytic_eval_gradient(TSLPprob p, int first, slp_calcstack_entry **stack, TSLPdim *dim,
                               int start, double z);
/* The function-call driver with the derivatives of the call's value with
 * respect to its arguments (slp/userfunc/uf_partials.cpp). */
int slp_call_function_partials(TSLPprob p, int pos, int *respos, void *stack, int nargs,
                               double *partials);
/* What the formula routines' host asks of the user-function folder: the
 * value of a call, functions by name and their names. */
int slp_call_function_args(void *problem, int type, int n, const double *args, int nargs,
                           double *result);
int slp_function_number(TSLPprob p, int kind, const char *name);
const char *slp_function_name(TSLPprob p, int kind, int n);

#endif
