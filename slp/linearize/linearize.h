/* linearize.h: the linearization of an SLP problem at its current point:
 * a formula's value and partial derivatives by the route the problem was
 * analysed for (with central differences as the fall-back, and the check
 * of analytic against numerical derivatives), the values and derivative
 * terms of all nonlinear coefficients written into the placeholders, the
 * pruning of insignificant placeholders by the basis rules, and the update
 * that writes a whole linearization into the optimizer problem.
 *
 * The fields of the core's records that these files read and write are
 * named once here (see README.md for the spare fields used). */
#ifndef SLP_LINEARIZE_H
#define SLP_LINEARIZE_H

#include "../coef/coef.h"

/* Codes of the controls and attributes used here. */
enum {
  LIN_ITER = 12001, LIN_PENALTYDELTAROW = 12009, LIN_PENALTYERRORROW = 12011,
  LIN_USEDERIVATIVES = 12037, LIN_ZEROESRESET = 12046, LIN_ZEROESTOTAL = 12047,
  LIN_ZEROESRETAINED = 12048, LIN_OBJTRANSFERROW = 12060, LIN_JACOBIANMODE = 12073,
  LIN_DELTA_A = 12106, LIN_DELTA_R = 12107, LIN_DELTA_Z = 12108, LIN_MAXWEIGHT = 12120,
  LIN_MINWEIGHT = 12121, LIN_ATOL_A = 12125, LIN_ATOL_R = 12126, LIN_OBJSENSE = 12146,
  LIN_DELTASCALE = 12149, LIN_DELTA_X = 12152, LIN_DELTA_ZR = 12156,
  LIN_DELTA_ZERO = 12184, LIN_ALGORITHM = 12301, LIN_DELTAZLIMIT = 12311,
  LIN_LOG = 12316, LIN_TESTDERIVATIVES = 12353, LIN_ZEROCRITERION = 12378,
  LIN_ZEROCRITERIONSTART = 12379, LIN_ZEROCRITERIONCOUNT = 12380,
  LIN_VSOLINDEX = 12708, LIN_OBJTRANSFEROBJCOEFF = 12710, LIN_OBJTRANSFERMATRIXCOEFF = 12711
};
inline double &lin_da(TSLPprob p, int code) { return p->da[code - SLP_DA0]; }

/* Flag words. */
enum {
  LIN_F_VALUE = 0x01, LIN_F_DERIVS = 0x02, LIN_F_ONESIDED = 0x800,
  LIN_F_NOANALYTIC = 0x10000000,                /* formula */
  LIN_V_SBACTIVE = 0x20000, LIN_V_SBLOADED = 0x40000,  /* SLP variable */
  LIN_C_DELTA = 0x100, LIN_C_DELTATYPES = 0x700, LIN_C_ZEROMARK = 0x20000,
  LIN_C_SIGNIFICANT = 0x40000, LIN_C_OWNSPH = 0x80000, LIN_C_UNCHANGED = 0x2000000,
  LIN_R_KEEPSMALL = 0x8000, LIN_R_PENALTIES = 0x300                   /* row */
};

/* ---- the records as these files see them ---- */
inline slp_col *lin_cols(TSLPprob p) { return slp_items<slp_col>(p, A_COLS); }
inline slp_row *lin_rows(TSLPprob p) { return slp_items<slp_row>(p, A_ROWS); }
inline slp_var *lin_vars(TSLPprob p) { return slp_items<slp_var>(p, A_VARS); }
inline slp_xrow *lin_xrows(TSLPprob p) { return slp_items<slp_xrow>(p, A_XROWS); }
inline int lin_nvars(TSLPprob p) { return p->arr[A_VARS] ? (int)p->dims[D_VARS].used : 0; }
inline slp_formvalue *lin_fv(TSLPprob p) { return slp_items<slp_formvalue>(p, A_FORMVALUE); }
inline int lin_nph(TSLPprob p) { return p->arr[A_PHCOL] ? (int)p->dims[D_PLACEHOLDER].used : 0; }
inline int32_t *lin_phrow(TSLPprob p) { return slp_items<int32_t>(p, A_PHROW); }
inline int32_t *lin_phcol(TSLPprob p) { return slp_items<int32_t>(p, A_PHCOL); }
inline double *lin_phval(TSLPprob p) { return slp_items<double>(p, A_PHVALUE); }
inline int32_t *lin_phcache(TSLPprob p) { return slp_items<int32_t>(p, A_PHCACHE); }
inline unsigned char *lin_etyp(TSLPprob p) { return slp_items<unsigned char>(p, A_ETYP); }

/* A column's previous value (the value at the last solve's start). */
inline double &lin_col_previous(slp_col &c) { return c.spare[2]; }
/* A row's flag word. */
inline int32_t &lin_row_flags(slp_row &r) { return r.status; }
/* An SLP variable: the value of its current linearization (prev), its
 * current step bound (csb), its penalty-delta scale (cfactor), its first
 * step-bound row (iw1), its slot in the delta-bound lists (iw2) and its
 * slot in the update-row lists (iw3); slots and rows 1-based. */
inline int &lin_var_sbrow(slp_var &v) { return v.iw1; }
inline int &lin_var_boundslot(slp_var &v) { return v.iw2; }
inline int &lin_var_rhsslot(slp_var &v) { return v.iw3; }
/* A row's extended data: the penalty weight (weight), its first penalty
 * error column (pencol) and its reference magnitude (third). */
inline double &lin_xrow_reference(slp_xrow &x) { return x.third; }

/* The formula store's record of formula f (1-based), or null. */
slpf::slp_formula *lin_formula(TSLPprob p, int f);

/* ---- formula derivatives and the derivative check ---- */
int slp_coef_formula_derivatives(TSLPprob p, int f, int c, int ad, int iteration, int zerohandling,
                                 int keep, int direction, int jmode, int skip_nodelta,
                                 int *domain_errors);
/* The formula's value at the current point with a domain-softening shift
 * into *value; 0 or the evaluator's code. */
int lin_eval_formula(TSLPprob p, int f, double shift, double *value);

/* ---- coefficient derivatives ---- */
int slp_coef_eval_derivatives(TSLPprob p, int flags, double *values, double *gradient);

/* ---- zero placeholders ---- */
int slp_coef_delete_zero_placeholders(TSLPprob p, int flags);

/* ---- the linearization update ---- */
int slp_coef_evaluate_linearization(TSLPprob p, int flags);
int slp_updatelinearization(TSLPprob p);
int slp_coef_raise_small_deltas(TSLPprob p);
int slp_coef_zero_small_deltas(TSLPprob p, double threshold, int n, const int *rows,
                               const int *cols, double *values);
int slp_coef_chgmcoef_tol(TSLPprob p, TRNSprob o, int n, const int *rows, const int *cols,
                          const double *values);
void slp_coef_copy_column_values(TSLPprob p);
int slp_coef_load_step_bounds(TSLPprob p);
int slp_coef_load_matrix_changes(TSLPprob p);
int slp_coef_stepbound_active_share(TSLPprob p);

/* ---- routines of neighbouring parts of the library (lin_seams.cpp holds
 * replaceable stand-ins until their own files arrive) ---- */
/* analytic set-up: clears the formulas' marks outside the mask (all
 * formulas when all is set, else those of the coefficients) */
int slp_analytic_reset_formula_marks(TSLPprob p, int all, unsigned mask);
/* The two analytic evaluations the derivatives call, as a table so that
 * tests can put prepared answers in their place: the evaluation with
 * partials on the calculation stack for a coefficient's column (mode 3:
 * first partials; 0, or 100 per domain error met), and one derivative
 * formula evaluated with a domain shift. The defaults call the evaluators
 * of the partials library with the formula's record and token start. */
struct lin_routes {
  int (*eval_with_derivatives)(TSLPprob p, int formula, int col, double z, int mode);
  int (*eval_derivative)(TSLPprob p, int dformula, double shift, double *value);
};
extern lin_routes lin_route;
/* construction of the augmented problem */
int slp_construct(TSLPprob p);
/* the optimizer's basis, statuses from index 1 (1 basic); *have set when
 * there is a usable basis */
int slp_get_basis(TSLPprob p, TRNSprob o, int *rstat, int *cstat, int *have);
/* a tolerance of a tolerance set, falling back on set 0 and the
 * effective tolerance (converge/) */
double slp_tolset_lookup(TSLPprob p, int set, int code);
/* a step made whole (integer delta type) or at least the step value
 * (semi-continuous) */
void slp_deltatype_round_step(TSLPprob p, int var, double *step);

#endif
