/* analytic.h: symbolic work on formulas of the SLP library.
 *
 * A formula's postfix tokens are expanded into an explicit expression tree
 * (slp_difftree), linked, differentiated against one column, folded and
 * written back as tokens; the terms of a formula in which one column occurs
 * can be written out, the top-level sum of a formula can be marked for
 * term-by-term evaluation, and a formula can be classified as a constant,
 * a polynomial of degree at most 2 or a function form.
 *
 * Built over the formula road (formula.h). What belongs to other parts of
 * the library (extended variable arrays, function instances, the records
 * of user-function derivative markers, column values, traces) is reached
 * through slpa_host; a null callback means "nothing there". */
#ifndef TSLP_ANALYTIC_H
#define TSLP_ANALYTIC_H

#include "formula.h"

#include <cstdint>
#include <vector>

namespace slpa {

using slpf::slp_token;

/* the tree's own node kinds beside the token types */
enum { SLPA_KIND_FUNC1 = 29, SLPA_KIND_SUM = 1001 };

/* function-instance flags read by the differentiation */
enum { SLPA_INST_LASTARG = 2, SLPA_INST_CHAIN = 4 };

/* one record of "SymbUFDiff": the derivative marker of a user-function
 * call (token type 7, value = 1-based record number) */
struct slp_symb_ufdiff {
  int32_t function, instance, column, argpos, offset, list;
};

struct slpa_host {
  void *ctx = nullptr;
  slpf::slp_formula_store *store = nullptr;   /* "Formula", "ToknStak" */
  /* extended variable arrays: item count and first item of array n */
  int (*xv_head)(void *ctx, int n, int *count, int *first) = nullptr;
  /* one item: type, reference (0: given by a formula), formula, next */
  int (*xv_item)(void *ctx, int item, int *type, uint32_t *ref, int *formula,
                 int *next) = nullptr;
  /* function instances: flag word, argument count, and raising the count */
  int (*instance_flags)(void *ctx, int inst) = nullptr;
  int (*instance_argcount)(void *ctx, int inst) = nullptr;
  void (*instance_raise_argcount)(void *ctx, int inst, int count) = nullptr;
  /* current column values (1-based) for the classification */
  double (*column_value)(void *ctx, int n) = nullptr;
  /* trace output, only called when debug is 1 */
  void (*trace)(void *ctx, const char *text) = nullptr;
  int debug = 0;                 /* TSLP_DEBUG */
  double zero = 1e-11;           /* TSLP_ZERO */
  std::vector<slp_symb_ufdiff> *symb_ufdiff = nullptr;  /* item 0 unused */
};

/* The analytic work tree: node arrays sharing one capacity. Nodes are
 * numbered from 1; 0 in a link means no node. */
struct slp_difftree {
  int used = 1;        /* next free node */
  int capacity = 0;
  int request = 0;
  int memory_control = 0;
  std::vector<int32_t> FBType, FBInst, FBFwd, FBUsed, FBBck1, FBBck2, FBDWhr;
  std::vector<double> FBValu, FBCValu;
  std::vector<int32_t> SType, FBSInst, FBNeed, FBStrt, FBTerm, FBSign;
  std::vector<double> SValu;
  std::vector<int32_t> FBSpec, FBSpecB, IsShft;
  int occurrences = 0;   /* pairs in FBTerm/FBStrt */
  int spec_fill = 0;     /* next free position in FBSpec */
};

/* ---- the tree (tree.cpp) ---- */
int slp_analytic_init_tree(slpa_host *h, slp_difftree *t);
/* makes room for at least n items in every array; 0 or -1 */
int slp_analytic_grow(slpa_host *h, slp_difftree *t, int n);
int slp_analytic_expand_formula(slpa_host *h, int p, slp_difftree *t,
                                int expand_embedded, int shifted);
/* appends the end node (kind 0) at the used count */
int slp_analytic_end_node(slpa_host *h, slp_difftree *t);
int AnalyticTree(slpa_host *h, slp_difftree *t, int a, int n);
void slp_analytic_unroll_tree(slpa_host *h, slp_difftree *t, int root,
                              int32_t *types, double *values, int32_t *insts,
                              int *count);
/* the argument roots and delimiters of a call, in order */
void slp_analytic_call_arguments(const slp_difftree *t, int call, std::vector<int> &out);
void slp_analytic_mark_path(slpa_host *h, slp_difftree *t, int node);
void slp_analytic_clear_path(slpa_host *h, slp_difftree *t, int node);
int slp_analytic_free_tree(slpa_host *h, slp_difftree *t);
/* fills nodes 1..m from a token run that is not a formula of the store
 * (a derivative token list) and puts the end node at m + 1 */
int slp_analytic_tree_from_tokens(slpa_host *h, slp_difftree *t,
                                  const int32_t *types, const double *values,
                                  const int32_t *insts, int m);

/* ---- symbolic differentiation (diff.cpp) ---- */
int slp_analytic_differentiate_tree(slpa_host *h, slp_difftree *t, int root,
                                    int *count, int mark, int column);

/* ---- constant folding (fold.cpp) ---- */
void slp_analytic_fold_constants(slpa_host *h, slp_difftree *t, int root);

/* ---- terms, term marks, extended variable arrays (terms.cpp) ---- */
void slp_analytic_extract_term(slpa_host *h, slp_difftree *t, int root,
                               int32_t *types, double *values, int32_t *insts,
                               int *count, int mark);
void slp_analytic_mark_special_nodes(slpa_host *h, slp_difftree *t, int root,
                                     int start);
int slp_analytic_expand_xv(slpa_host *h, int n, slp_difftree *t);

/* ---- classification (classify.cpp) ---- */
enum { SLPA_CLASS_OTHER = 0, SLPA_CLASS_POLY = 1, SLPA_CLASS_CONSTANT = 4 };
int slp_analytic_classify_formula(slpa_host *h, int formula, int *kind,
                                  int *function, double *value);

/* ---- helpers (tokens.cpp) ---- */
/* the tokens of a tree's output arrays (SType/SValu/FBSInst, count
 * entries) as formula tokens with an end token */
std::vector<slp_token> slp_analytic_output_tokens(const slp_difftree *t, int count);
/* tokens from three parallel arrays, with an end token */
std::vector<slp_token> slp_analytic_tokens(const int32_t *types, const double *values,
                                           const int32_t *insts, int count);

}  // namespace slpa

#endif
