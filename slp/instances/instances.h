/* instances.h: function instances of an SLP problem and the analytic
 * derivative formulas built over them.
 *
 * The analyse phase of construction finds the function instances in the
 * token store (one record of "XFArray" per distinct argument list of a
 * call that needs one), names them and loads the dependency matrices of
 * multi-purpose functions; the derivative set-up then stores one
 * derivative formula per variable of every differentiable coefficient
 * formula, and the external-solver link asks for the Hessian structure
 * built from second derivative formulas.
 *
 *   inst_find.cpp       classification of calls, signatures, lookup, records
 *   inst_args.cpp       the argument analysis (flags 2 and 4)
 *   inst_names.cpp      input and return names, dependency matrices, the listing
 *   inst_fields.cpp     the instance fields kept in spare words of the record
 *   inst_host.cpp       the analytic routines' view of a problem
 *   analytic_setup.cpp  derivative formulas of the coefficient formulas, formula marks
 *   hessian_formulas.cpp the Hessian structure from second derivative formulas
 *   inst_console.cpp    the console's listing of the instances
 *
 * This header includes neither coef.h nor userfunc.h (the two do not mix
 * in one file), so both sides of the folder can use it. */
#ifndef SLP_INSTANCES_H
#define SLP_INSTANCES_H

#include "slp_internal.h"
#include "../analytic/analytic.h"

#include <cstdint>

/* Instance flags (the record's flag word). */
enum {
  SLP_XF_DELTAS35 = 1,   /* argument-type slots 4 and 5 both hold 3 */
  SLP_XF_LASTARG = 2,    /* a function of its last argument */
  SLP_XF_CHAIN = 4,      /* differentiated by the chain rule over all arguments */
  SLP_XF_MULTI = 0x10000 /* multi-purpose: uses a dependency matrix */
};

/* Codes of the controls and attributes read and written here. */
enum {
  SLP_A_AD_NFORMULAVARS = 12064, SLP_A_AD_NFORMULAS = 12065, SLP_A_AD_BASESIZE = 12066,
  SLP_A_AD_NJACOBIANFORMULAS = 12067, SLP_A_AD_JACOBIANSIZE = 12068,
  SLP_A_AD_NHESSIANFORMULAS = 12069, SLP_A_AD_HESSIANSIZE = 12070,
  SLP_A_AD_FIRSTFORMULA = 12072, SLP_A_JACOBIAN_MODE = 12073, SLP_A_HESSIAN_MODE = 12074,
  SLP_A_SOLVERSELECTED = 12075, SLP_A_USEDERIVATIVES = 12037, SLP_C_TESTDERIVATIVES = 12353,
  SLP_A_EQUALSCOLUMN = 12013
};

/* Dimensions used here beside those of slp_internal.h. */
enum { SLP_D_XF = 23, SLP_D_XFNAMES = 25, SLP_D_RTAR = 30, SLP_D_CD = 37, SLP_D_SYMBUF = 41,
       SLP_D_EMBED = 43, SLP_D_CALCCACHE = 44 };

/* ---- finding instances (inst_find.cpp), a step of the analyse phase ----
 * Empties "XFNames" (offset 0 the empty name), scans every call token of
 * the token store and creates the instance records; 0 or the grower's
 * code. Uses itempvec and atempvec (left all 0). */
int slp_construct_find_instances(TSLPprob p);

/* ---- names and dependency matrices (inst_names.cpp), the steps of the
 * analyse phase right after the search ---- */
int slp_construct_instance_names(TSLPprob p);
int slp_construct_dependency_matrices(TSLPprob p);
/* the listing of all instances, traced when the analyse phase returns */
void slp_construct_list_instances(TSLPprob p);
/* appends the item names of an extended variable array (nested arrays in
 * their place) to "XFNames"; 0 or the grower's code */
int slp_construct_xv_item_names(TSLPprob p, int xv, slp_namelist *names);

/* ---- instance fields (inst_fields.cpp) ---- */
int slp_inst_count(TSLPprob p);
int slp_inst_flags(TSLPprob p, int n);       /* the flag word, 0 when out of range */
/* 1 when the flag word holds mark, which is then cleared; else 0 */
int slp_inst_take_mark(TSLPprob p, int n, int mark);
int slp_inst_argcount(TSLPprob p, int n);
void slp_inst_raise_argcount(TSLPprob p, int n, int count);
int slp_inst_type(TSLPprob p, int n);        /* 11 or 12 */
int slp_inst_function(TSLPprob p, int n);
int slp_inst_retcount(TSLPprob p, int n);
int slp_inst_depstart(TSLPprob p, int n);    /* 0: no dependency block */
int slp_inst_call_position(TSLPprob p, int n);   /* the call's function token */
int slp_inst_call_start(TSLPprob p, int n);      /* the call's bracket */
/* the user function's type-and-flags word (0 when out of range) */
int slp_inst_userfunc_type(TSLPprob p, int n);

/* ---- the console listing (inst_console.cpp) ----
 * "Function instances:" and one line per instance with the text of its
 * arguments; nothing when the problem has none. Returns 0. */
int slp_list_function_instances(TSLPprob p);

/* ---- the analytic routines' view (inst_host.cpp) ----
 * fills h for p; the "SymbUFDiff" records are loaded into *symb from the
 * problem's managed array and written back by slp_inst_host_done */
void slp_inst_host(TSLPprob p, slpa::slpa_host *h, std::vector<slpa::slp_symb_ufdiff> *symb);
int slp_inst_host_done(TSLPprob p, const std::vector<slpa::slp_symb_ufdiff> &symb);

/* ---- formula column lists ----
 * A formula's number of variables and the start of its run in
 * "FormValue" (item start + k names the k-th column and receives the
 * derivative formula of that column); written by the analyse phase. */
int slp_formula_ncols(TSLPprob p, int formula);
int slp_formula_fvstart(TSLPprob p, int formula);
void slp_formula_set_columns(TSLPprob p, int formula, int ncols, int fvstart);

/* ---- analytic set-up and formula marks (analytic_setup.cpp) ---- */
int slp_analytic_setup(TSLPprob p);
int slp_mark_formula_columns(TSLPprob p);
int slp_analytic_reset_formula_marks(TSLPprob p, int all, unsigned mask);

/* ---- Hessian structure from derivative formulas (hessian_formulas.cpp) ---- */
int slp_analytic_build_hessian_formulas(
    TSLPprob p, int *nnz, int **hcol1, int **hcol2, int nobj, const double *unused1,
    const int *objcol1, const int *objcol2, int nquad, int nqrows, const int *qrows,
    const int *qstart, const double *unused2, const int *qcol1, const int *qcol2, int *objmap,
    int *qmap, int *nterms, int **tformula, int **tcol1, int **tcol2, int **trow, int **tpos,
    int **tmult, int **tslot, int *flag);

/* shared helpers of the two analytic files */
/* expands formula f into t and appends the end node; the root, 0 with *rc
 * set on failure (the tree is not linked yet) */
int slp_inst_expand(TSLPprob p, slpa::slpa_host *h, slpa::slp_difftree *t, int f, int *rc);
/* the folded derivative of the linked tree t with respect to column c
 * entered into the formula store (d: the derivative work tree); its
 * formula number and folded length; 0 or an error code */
int slp_inst_derive_column(TSLPprob p, slpa::slpa_host *h, slpa::slp_difftree *t,
                           slpa::slp_difftree *d, int root, int c, int *formula, int *length);
void slp_inst_time(TSLPprob p);              /* the current time as an information message */

#endif
