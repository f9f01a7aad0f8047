/* presolve.h: the foundations of the nonlinear presolve: interval bounds
 * of formulas on a stack of intervals, bound changes written into the
 * optimizer problem, implied bounds from the linear core, and the row
 * reductions of the presolve passes. Columns are 1-based in the working
 * bound arrays (as column tokens carry them) and 0-based at the
 * optimizer. */
#ifndef SLP_PRESOLVE_H
#define SLP_PRESOLVE_H

#include "slp_internal.h"

#include <string>
#include <vector>

#define SLP_PRESOLVE_INF 1e20

/* Codes of the controls and attributes read here. */
enum {
  SLP_C_PROBING = 12403, SLP_C_PRESOLVELEVEL = 12402,
  SLP_C_AUTOTUNE = 12394, SLP_C_PRESOLVE_COMPRESSTOL = 12207, SLP_C_PRESOLVEPASSLIMIT = 12375,
  SLP_A_PROBLEMSOURCE = 12078, SLP_A_NL_COMMONEXPRESSIONS = 12086,
  SLP_A_PRESOLVEELIMINATIONS = 12090, SLP_A_PRESOLVEPASSES = 12038, SLP_A_STATUS = 12002,
  SLP_A_CONTROLSTUNED = 12050,
  SLP_STATE_CONSTRUCTED = 0x1, SLP_STATE_PASSES = 0x1000, SLP_STATE_NLPRESOLVED = 0x20000000
};
enum {
  SLP_C_PRESOLVE = 12344, SLP_C_PRESOLVEOPS = 12393, SLP_C_PRESOLVEZERO = 12193,
  SLP_C_PRESOLVELOG = 12316, SLP_C_PRESOLVEDEBUG = 12310, SLP_C_ZEROTOL = 12123,
  SLP_C_PRESOLVEFIXEDDR = 12052, SLP_C_EVALINFINITY = 12119
};

/* One entry of the interval work stack "cbstack". */
struct slp_cbstack_entry {
  double value;     /* constant, or the column's current value */
  int32_t index;    /* the token's integer value */
  int32_t kind;     /* the token type; 1 once it holds a computed result */
  int32_t info;     /* the token's second word */
  int32_t fixed;    /* 1 when the value is determined */
  double lower, upper;
};

/* The interval of one formula. */
struct slp_formula_interval {
  double lower, upper, fixed;
};

/* The interval work stack: a managed array registered on the problem. */
struct slp_cbstack {
  slp_cbstack_entry *items = nullptr;
  TSLPdim dim{};
};
int slp_cbstack_register(TSLPprob p, slp_cbstack *s);
int slp_cbstack_drop(TSLPprob p, slp_cbstack *s);

/* ---- interval arithmetic (presolve_interval.cpp) ----
 * Bounds at or beyond 1e20 are infinite. Operand intervals [l1,u1] (left)
 * and [l2,u2] (right); zero is the evaluator's near-zero band (TSLP_ZERO)
 * inside which it substitutes 0 for a numerator, its infinity for a
 * quotient and 1 for a power. */
struct slp_ival {
  double lo, up;
  int fixed;
};
double slp_presolve_product(double a, double b);
slp_ival slp_ival_negate(slp_ival a);
slp_ival slp_ival_add(slp_ival a, slp_ival b);
slp_ival slp_ival_sub(slp_ival a, slp_ival b);
slp_ival slp_ival_mul(slp_ival a, slp_ival b);
slp_ival slp_ival_div(slp_ival a, slp_ival b, double zero, double big);
slp_ival slp_ival_pow(slp_ival a, slp_ival b, double zero);
/* the range of r / c over c in [cl, cu] of one sign (touching 0 at most),
 * ends widened outward; an end at 0 gives the infinity of the quotient */
void slp_ival_quotient_range(double r, double cl, double cu, double *qmin, double *qmax);
/* r / c and a + b, moved one unit in the last place outward (dir > 0 up,
 * dir < 0 down) when not exact */
double slp_outward_quotient(double r, double c, int dir);
double slp_outward_sum(double a, double b, int dir);

/* ---- formula intervals (presolve_formula.cpp) ---- */
int slp_presolve_formula_bounds(TSLPprob p, int start, slp_formula_interval *result, int append,
                                TSLPdim *dim, slp_cbstack_entry **stack, const double *lower,
                                const double *upper);
int slp_presolve_xv_bounds(TSLPprob p, int xv, unsigned *used, TSLPdim *dim,
                           slp_cbstack_entry **stack, const double *lower, const double *upper);

/* ---- bound changes (presolve_change.cpp) ---- */
int slp_presolve_change_bounds(TSLPprob p, int n, const int *cols, const char *types,
                               const double *values, int *infeasible);

/* ---- implied bounds from the linear core (presolve_implied.cpp) ---- */
int slp_presolve_implied_bounds(TSLPprob p, int *colmarks, int *rowmarks, int apply);
int slp_getimpliedfixed(TSLPprob p, int *colmarks, int *rowmarks);

/* ---- row reductions (presolve_rows.cpp) ----
 * The working state of the presolve passes that one row step reads and
 * changes: working bounds, column marks, the coefficient range last
 * analysed per column, the row index of the coefficients. Arrays are
 * indexed 1..ncols (rows 1..nrows); index 0 is unused. */
enum {
  SLP_PM_TIGHTENED = 0x1, SLP_PM_FIXED = 0x2, SLP_PM_PREFIXED = 0x4, SLP_PM_DETERMINED = 0x8
};
struct slp_presolve_work {
  int ncols = 0, nrows = 0;
  std::vector<double> lo, up;            /* working bounds */
  std::vector<int> marks;                /* SLP_PM_... */
  std::vector<double> crange_lo, crange_up;   /* last coefficient range per column */
  std::vector<int> integer;              /* binary or integer column */
  std::vector<std::vector<int>> rowcoefs;     /* per row: coefficient numbers (1-based) */
  std::vector<int> determined;           /* per row: determined column, 0 when none */
  std::vector<int> nonzero_formula;      /* per formula: known to be nonzero */
  std::vector<int> lincols;              /* one row's linear entries (buffers) */
  std::vector<double> linvals;
  slp_cbstack stack;
  bool stack_registered = false;         /* the stack is on the problem's array list */
  double pzero = 1e-9;                   /* TSLP_PRESOLVEZERO */
  int detail = 0;                        /* low three bits of TSLP_LOG */
  int changed = 0;                       /* set by every reduction */
  int fixed_drows = 0;                   /* determining rows fixed */
};
/* fills the work from the optimizer's bounds and the coefficient store */
int slp_presolve_work_init(TSLPprob p, slp_presolve_work *w);
void slp_presolve_work_free(TSLPprob p, slp_presolve_work *w);
/* one row step over every row (rows 1..nrows) */
int slp_presolve_rows(TSLPprob p, slp_presolve_work *w);
int slp_presolve_row(TSLPprob p, slp_presolve_work *w, int row);

/* ---- the driver and the postsolve (presolve_driver.cpp, presolve_postsolve.cpp) ---- */
int slp_presolve(TSLPprob p);
int slp_presolve_compress_formulas(TSLPprob p);
int slp_presolve_passes(TSLPprob p);
/* the results of the passes (presolve_results.cpp); *infeasible set when
 * applying a fixing contradicts the optimizer's bounds */
int slp_presolve_results(TSLPprob p, slp_presolve_work *w, int *infeasible);
int slp_postsolve(TSLPprob p);
/* values: 1-based column values of the presolved problem, rewritten into
 * the numbering before the eliminations (eliminated columns computed from
 * their substitution formulas); the row and reduced-cost arrays the
 * solution getters pass along are left as they are */
int slp_presolve_restore_eliminated_values(TSLPprob p, double *values, double *slacks,
                                           double *duals, double *djs);
/* frees the eliminations' column and row maps (p->elim_colmap, elim_rowmap) */
void slp_presolve_free_maps(TSLPprob p);
/* A new optimizer problem and an SLP problem on it receive a copy of
 * FROM (slp_copyprob_ex with MODE) under the name of the optimizer problem
 * NAMED; they become OWNER's saved copy. 0, or the failing call's code. */
int slp_presolve_keep_copy(TSLPprob owner, TSLPprob from, TRNSprob named, int mode);

/* One item of the managed array "EmbedForm" (A_EMBED, 8 bytes): an
 * eliminated column (1-based, in the numbering before the eliminations; 0
 * an empty item) and the number of its substitution formula. */
struct slp_embedform {
  int32_t col, formula;
};

/* ---- steps the driver runs that live in their own files of this folder ----
 * Each returns 0 or an error code (-1 after reporting 12005 for a failed
 * allocation); a weak stand-in in presolve_seams.cpp does nothing and
 * returns 0 until the real one is linked. */

/* The reformulation step: quadratic and conic recognition and the moves of
 * quadratic parts between the optimizer's matrices and SLP formulas; runs
 * the three routines below as TSLP_REFORMULATE asks. Writes TSLP_NLPSTATUS
 * 2 when the problem was solved during the step. */
int slp_transform(TSLPprob p);
/* The objective transfer row back to a quadratic objective; notknitro is 1
 * unless TSLP_SOLVERSELECTED is 1. */
int slp_transform_objective_row(TSLPprob p, int notknitro);
/* Quadratic row matrices to SLP formulas. */
int slp_transform_quadratic_to_slp(TSLPprob p);
/* The formula transformations; notknitro as above. Returns 32 when a
 * second-order work array is missing. */
int slp_transform_formulas(TSLPprob p, int notknitro);
/* The eliminations by substitution: appends slp_embedform items to
 * "EmbedForm", sets TSLP_PRESOLVEELIMINATIONS, and when it deletes rows and
 * columns physically mallocs p->elim_colmap and p->elim_rowmap (numbers
 * before + 1 entries each, 1-based), which the postsolve frees. */
int slp_eliminate(TSLPprob p);

#endif
