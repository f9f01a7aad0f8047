/* partials.h: evaluation of formulas with exact first and second partial
 * derivatives on the calculation stack, the Hessian structure recorded
 * from those evaluations for automatic differentiation, the evaluation of
 * symbolic derivative formulas with domain softening, and the
 * differentiation self-tests. Built over the coefficient store and the
 * calculation stack of coef.h. */
#ifndef SLP_PARTIALS_H
#define SLP_PARTIALS_H

#include "coef.h"

/* An item of HessianStack1 / HessianStack2 (16 bytes): a second partial
 * of an operand while an operation combines it. Item 0 is a sentinel. */
struct slp_hess_work {
  double value;
  int32_t c1, c2;
};
static_assert(sizeof(slp_hess_work) == 16, "second-order work item");

enum { D_HESSWORK = 40, D_SYMBUF = 41 };

/* The eight per-call scratch arrays of an evaluation, in the evaluator's
 * order. Dense arrays and marks are indexed by column and zero outside an
 * operation. */
struct slp_eval_scratch {
  int32_t *list_top, *list_second;   /* column lists of the two operands */
  double *dense_top, *dense_second;  /* their first partials */
  int32_t *mark_top, *mark_second;   /* their membership marks */
  int32_t *merged;                   /* the merged column list */
  int32_t *slotmap;                  /* column -> FormValue item */
};

/* Modes of the evaluation: what happens to a marked term. */
enum { SLP_EVAL_PLAIN = 0, SLP_EVAL_COUNT = 1, SLP_EVAL_RECORD = 2, SLP_EVAL_COLLECT = 3,
       SLP_EVAL_COPY = 4 };

/* Mark of a formula whose second-order group is in CalcCache, and the tag
 * of that group's kind-90 entry. The gradient pass of the forward
 * automatic differentiation keeps groups of another layout in the same
 * cache under flag 0x2 and the formula's calc_cache; these never mix. */
#define SLP_HESS_CACHED 0x4
#define SLP_HESS_CACHE_TAG 2

int slp_analytic_eval_stack(TSLPprob p, ftok *first, double tol, int mode,
                            slp_calcstack_entry **stack, TSLPdim *dim, int start, void *record,
                            const slp_eval_scratch *scratch, slp_hess_work **ws1,
                            slp_hess_work **ws2, TSLPdim *wsdim);
int slp_analytic_eval_with_derivatives(TSLPprob p, const slp_ad_formula *f, double tol,
                                       int column, int mode, void *record);

/* ---- Hessian structure for automatic differentiation ---- */

/* The record the evaluator fills in its recording mode. */
struct slp_hessian_record {
  int32_t **first, **second, **source, **owner;
  void *unused;
  int32_t **multiplier, **slot;
  signed char **kind;
  int count;
  int capacity;               /* entries the arrays hold */
  int ctx_source, ctx_owner, ctx_multiplier;
  signed char ctx_kind;
};
int slp_analytic_record_hessian_terms(TSLPprob p, slp_calcstack_entry *st, int *len,
                                      int *first_slot, slp_hessian_record *rec);
int slp_analytic_hessian_compare(const int32_t *a, const int32_t *b, const int32_t *const *keys);
struct slp_compare_context {
  const int32_t *const *keys;
  int (*compare)(const int32_t *, const int32_t *, const int32_t *const *);
};
int slp_call_with_context(void *context, const void *a, const void *b);

int slp_analytic_build_hessian_structure(
    TSLPprob p, int *nnz, int **col1, int **col2, int nobj, const void *unused1,
    const int *obj1, const int *obj2, int nquad, int nqrows, const int *qrows,
    const int *qstart, const void *unused2, const int *q1, const int *q2, int *objmap,
    int *quadmap, int *nterms, int **t_source, int **t_col1, int **t_col2, int **t_owner,
    int **t_pos, int **t_mult, int **t_slot, int *flag);

/* ---- derivative formulas with domain softening ---- */
int slp_analytic_eval_derivative(TSLPprob p, int start, double *value, double shift);
int slp_analytic_eval_derivative_unshifted(TSLPprob p, int start, double *value);

/* ---- the console's test of the symbolic derivatives of one formula ---- */
int slp_differentiate_console(TSLPprob p, const char *text);

/* ---- self-tests ---- */
int slp_analytic_selftest(TSLPprob p, int base, int deriv, const slp_ad_formula *rec, int col,
                          int print);
int slp_analytic_hessian_selftest(TSLPprob p, const slp_ad_formula *rec);

/* ---- what the partials take from other parts of the library ---- */
/* The analytic work tree of the problem's formula store (slp_partials_host.cpp). */
namespace slpa { struct slpa_host; }
void slp_partials_analytic_host(TSLPprob p, slpa::slpa_host *h);

#endif
