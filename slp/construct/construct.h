/* construct.h: construction of the augmented problem, first half: the
 * entry TSLPconstruct with the solver choice, the search for an objective
 * transfer row, the analyse phase (SLP variables, formula column lists,
 * bounds, derivative modes, calculation threads), the starting values of
 * the SLP variables, and the two passes over coefficient formulas on the
 * analytic work tree (initial-value propagation, fixed columns made
 * constants). The augment phase, function instances and the analytic
 * derivative set-up live in their own folders; what this folder calls of
 * them is declared at the end. */
#ifndef SLP_CONSTRUCT_H
#define SLP_CONSTRUCT_H

#include "slp_internal.h"
#include "analytic.h"

/* Codes of the controls and attributes used here. */
enum {
  /* integer attributes */
  SLPK_BARSTALLING = 11997, SLPK_CALCTHREADSUSED = 11998, SLPK_NLOBJROW = 12032,
  SLPK_USEDERIVATIVES = 12037, SLPK_JACOBIAN_MODE = 12073, SLPK_HESSIAN_MODE = 12074,
  SLPK_PRESOLVEELIMINATIONS = 12090, SLPK_LONGESTEXPANDEDFORMULA = 12096,
  /* integer controls */
  SLPK_AUGMENTATION = 12302, SLPK_DEBUG = 12310, SLPK_PRESOLVE = 12344, SLPK_JACOBIAN = 12360,
  SLPK_HESSIAN = 12361, SLPK_DERIVATIVES = 12373, SLPK_PRESOLVELEVEL = 12402,
  SLPK_CALCTHREADS = 12405, SLPK_THREADS = 12406, SLPK_FINDIV = 12413,
  /* double controls */
  SLPK_ZERO = 12123, SLPK_DEFAULTIV = 12145,
  /* double attributes */
  SLPK_OBJTRANSFEROBJCOEFF = 12710, SLPK_OBJTRANSFERMATRIXCOEFF = 12711,
  SLPK_TIME_GEN_JACOBIAN = 12715
};

/* TSLP_STATE bits set here. */
#define SLP_STATE_OBJROW_SEARCHED 0x200000
#define SLP_STATE_ANALYSED 0x10000000

/* Flag bits of the records. */
#define SLPV_IV_GIVEN 0x4          /* variable: initial value given or set */
#define SLPV_IV_COMPUTED 0x8       /* variable: initial value from its formula */
#define SLPV_IN_FORMULA 0x400000   /* variable: occurs in a coefficient formula */
#define SLPV_FIXED 0x2000000       /* variable and column: bounds equal */
#define SLPV_BOUNDS_READ 0x4000000 /* variable: bounds copied from the column */
#define SLPC_OBJTRANSFER 0x100000  /* column: the objective transfer column */
#define SLPCOEF_FREE_EQUALS 0x10   /* coefficient: "=" column in a free row */
#define SLPF_ORDINARY 0x20000      /* formula: coefficient of an ordinary column,
                                      or holds calls, arrays or separators */
#define SLPF_NO_ANALYTIC 0x10000000 /* formula: no analytic derivatives */

/* A variable's copies of its column's bounds, kept in the record's two
 * work doubles (the record has no fields of their own for them). */
inline double &slp_var_lower(slp_var &v) { return v.work1; }
inline double &slp_var_upper(slp_var &v) { return v.work2; }

inline slp_var *slp_construct_vars(TSLPprob p) { return slp_items<slp_var>(p, A_VARS); }
inline slp_col *slp_construct_cols(TSLPprob p) { return slp_items<slp_col>(p, A_COLS); }
inline int slp_nvars(TSLPprob p) { return (int)p->dims[D_VARS].used; }

/* construct_entry.cpp */
int slp_construct(TSLPprob p);
/* the optimizer's integer attribute; a failure counts one optimizer error */
int slp_counted_TRNSgetintattrib(TSLPprob p, TRNSprob o, int attribute, int *out);

/* construct_presolve.cpp: the nonlinear presolve as far as construction
 * needs it (it changes nothing) */
int slp_presolve(TSLPprob p);

/* construct_objrow.cpp */
int slp_construct_find_objective_row(TSLPprob p, int report);

/* construct_analyse.cpp */
int slp_construct_analyse(TSLPprob p, int flag);

/* construct_modes.cpp: the derivative settings in force and the number of
 * calculation threads, from the controls */
struct slp_derivative_modes {
  int use = 0, jacobian = 0, hessian = 0;
  bool warned = false;        /* symbolic Hessian asked without a symbolic Jacobian */
};
slp_derivative_modes slp_construct_choose_modes(int derivatives, int jacobian, int hessian,
                                                int longest, int solver_selected);
int slp_construct_choose_threads(int calcthreads, int threads, int optimizer_default);
int slp_construct_derivative_modes(TSLPprob p, int longest);
int slp_construct_threads(TSLPprob p);

/* construct_start.cpp: the starting values, the last step of the analyse phase */
int slp_construct_starting_values(TSLPprob p);

/* construct_ivprop.cpp, construct_fixed.cpp: passes over the coefficient
 * formulas on the analytic work tree */
int slp_analytic_propagate_ivs(TSLPprob p);
int slp_analytic_presolve_formulas(TSLPprob p, int *count);

/* construct_host.cpp: the analytic routines' view of a problem */
void slp_construct_analytic_host(TSLPprob p, slpa::slpa_host *h);
/* the stored formula of coefficient k (null when it has none) */
slpf::slp_formula *slp_construct_coef_formula(TSLPprob p, int k, int *number);
/* the formula's columns (1-based, ascending) into out; mode as the
 * column-listing routine: it sets the formula's expanded size */
int slp_construct_formula_columns(TSLPprob p, int formula, std::vector<int> &out);

/* Where a formula's column list lives: its number of columns and the
 * start of its run in FormValue (item start + k holds the k-th column). */
int &slp_formula_ncols(slpf::slp_formula &f);
int &slp_formula_colstart(slpf::slp_formula &f);

/* ---- Routines of neighbouring folders (function instances, analytic
 * derivative set-up, augment phase, the external solver's link). The
 * library carries weak stand-ins for them (construct_seams.cpp) until
 * those folders define them. ---- */
int slp_construct_augment(TSLPprob p, int flag);
int slp_analytic_setup(TSLPprob p);
/* finds the function instances of the token store and names them, with
 * their dependency matrices; lists them when tracing */
int slp_construct_find_instances(TSLPprob p);
int slp_construct_instance_names(TSLPprob p);
int slp_construct_dependency_matrices(TSLPprob p);
void slp_construct_list_instances(TSLPprob p);
void slp_construct_instances_done(TSLPprob p);
/* the external solver's TKTR_PARAM_HONORBNDS as the problem keeps it */
int slp_ktr_honour_bounds(TSLPprob p);

/* The neighbours' routines as construction calls them: a table that the
 * library fills with the routines above and that tests fill with their
 * own (construct_entry.cpp). */
struct slp_construct_ops {
  int (*augment)(TSLPprob p, int flag);
  int (*honour_bounds)(TSLPprob p);
};
extern slp_construct_ops slp_construct_calls;

#endif
