/* augment.h: the augment phase of construction (the augmented linear
 * problem built around the user's problem inside the optimizer problem:
 * complementarity rows, delta columns and update rows, step-bound rows,
 * penalty rows and columns, penalty delta and penalty error columns, and
 * the placeholder layout of the linearization), the SLP solution getters
 * and the scaling report of the current matrix. */
#ifndef SLP_AUGMENT_H
#define SLP_AUGMENT_H

#include "../coef/coef.h"

#include <string>
#include <vector>

/* ---- what the augment phase needs of its neighbours ---- */

/* The analyse phase of construction (built beside this folder); it returns
 * 0 at once on a problem that is already analysed. */
int slp_construct_analyse(TSLPprob p, int mode);
/* One batch of coefficient changes with the optimizer's matrix tolerance
 * set to TSLP_MATRIXTOL; rows and columns 0-based. */
int slp_coef_chgmcoef_tol(TSLPprob p, TRNSprob o, int n, const int *rows, const int *cols,
                          const double *values);
/* The hand-over to the initial linearization that follows the structure
 * (mode 0) or runs alone on an augmented problem (mode 1). */
int slp_construct_initial(TSLPprob p, int mode);
/* The columns eliminated by the nonlinear presolve, filled in from their
 * substitution formulas (values seen 1-based). */
int slp_presolve_restore_eliminated_values(TSLPprob p, double *values, double *slacks,
                                           double *duals, double *djs);

/* ---- record fields kept in the core's general-purpose fields ---- */
inline double &slp_var_lb(slp_var &v) { return v.work1; }
inline double &slp_var_ub(slp_var &v) { return v.work2; }
inline int32_t &slp_var_sbrow(slp_var &v) { return v.iw1; }    /* first step-bound row */
inline int32_t &slp_var_bdslot(slp_var &v) { return v.iw2; }   /* delta-bound list entry */
inline int32_t &slp_var_rhslot(slp_var &v) { return v.iw3; }   /* right-hand-side list entry */
inline int slp_col_owner(const slp_col &c) { return (int)c.spare[1]; }
inline void slp_set_col_owner(slp_col &c, int v) { c.spare[1] = v; }
inline int32_t &slp_row_flags(slp_row &r) { return r.status; }

/* Flag bits of the records, as construction sets and tests them. */
enum : unsigned {
  AV_DELTA = 0x2, AV_IV = 0x4, AV_IV2 = 0x8, AV_NODELTA = 0x4000, AV_SBACTIVE = 0x20000,
  AV_STRUCT = 0x200000, AV_INCOEF = 0x400000, AV_FIXED = 0x2000000, AV_BOUNDS = 0x4000000,
  AV_REMOVE = 0x8000000,
  AC_MARK = 0x1, AC_DELTA = 0x100, AC_DPLUS = 0x200, AC_DMINUS = 0x400, AC_EPLUS = 0x800,
  AC_EMINUS = 0x1000, AC_PENALTY = 0x2000, AC_KINDS = 0x3f00, AC_ERRORS = 0x3800,
  AC_FIXED = 0x2000000,
  AR_MARK = 0x1, AR_UPDATE = 0x2, AR_PENALTY = 0x4, AR_CMPL = 0x40, AR_SB = 0x80,
  AR_EPLUS = 0x100, AR_EMINUS = 0x200, AR_NOERR = 0x800, AR_NONCONST = 0x1000,
  AR_ELIM = 0x80000,
  AK_CONST = 0x4, AK_SKIP = 0x10, AK_LINEAR = 0x800, AK_NONLINEAR = 0x2000,
  AF_DELTATYPE = 0x10000000u
};

/* Codes of the controls and attributes read and written here. */
enum {
  AUG_INTEGERDELTAS = 11995, AUG_STATUS = 12002, AUG_PENALTYDELTAROW = 12009,
  AUG_PENALTYERRORROW = 12011, AUG_IMPLICIT = 12015, AUG_PENALTYDELTAS = 12017,
  AUG_PENALTYERRORS = 12018, AUG_PLUSERRORS = 12019, AUG_MINUSERRORS = 12020,
  AUG_NLCONS = 12026, AUG_DELTAS = 12041, AUG_NONCONST = 12058, AUG_DELTA_A = 12106,
  AUG_DELTASCALE = 12149, AUG_ALGORITHM = 12301, AUG_SBSTART = 12320, AUG_PRESOLVE = 12344,
  AUG_PRESOLVEOPS = 12393, AUG_DELTAOFFSET = 12348, AUG_UPDATEOFFSET = 12349,
  AUG_ERROROFFSET = 12350, AUG_SBROWOFFSET = 12351
};

/* The state of one construction, handed between the files. */
struct slp_aug {
  TSLPprob p = nullptr;
  TRNSprob o = nullptr;
  int aug = 0;                /* TSLP_AUGMENTATION, read once */
  int namelen = 8;            /* bytes of a name: 8 x the optimizer's attribute 1028 */
  /* counts */
  unsigned implicit = 0, deltas = 0, pairs = 0, sbrows = 0, plus = 0, minus = 0, nlcons = 0;
  bool pen_delta = false, pen_error = false;
  /* name formats: delta, D+, D-, E+, E-, penalty column, update row,
   * penalty row, lower and upper step-bound row, objective column */
  std::string fmt[11];
  /* the new rows and columns, before they go to the optimizer */
  int rows0 = 0, cols0 = 0;
  std::vector<char> rtype;
  std::string rnames, cnames;
  std::vector<std::vector<std::pair<int, double>>> centries;  /* 1-based rows */
  std::vector<double> clb, cub;
  std::vector<int> rflags, cflags, cowner;
  std::vector<char> types;    /* optimizer row types of the rows present, 1-based */
};
enum { F_DELTA, F_DPLUS, F_DMINUS, F_EPLUS, F_EMINUS, F_PCOL, F_UPDATE, F_PROW, F_SBLO,
       F_SBUP, F_NLOBJ };

inline slp_var *slp_aug_vars(TSLPprob p) { return slp_items<slp_var>(p, A_VARS); }
inline unsigned slp_aug_nvars(TSLPprob p) { return p->dims[D_VARS].used; }
inline slp_col *slp_aug_cols(TSLPprob p) { return slp_items<slp_col>(p, A_COLS); }
inline slp_row *slp_aug_rows(TSLPprob p) { return slp_items<slp_row>(p, A_ROWS); }

/* aug_marks.cpp: complementarity rows, marks, integer deltas, the
 * classification of coefficients and the delta decisions. */
int slp_aug_complementarity(slp_aug &a);
void slp_aug_column_marks(slp_aug &a);
int slp_aug_integer_deltas(slp_aug &a);
int slp_aug_classify(slp_aug &a);
int slp_aug_decide_deltas(slp_aug &a);
/* the distinct columns (1-based, ascending) of a coefficient formula and
 * its operation bits */
int slp_aug_formula_columns(TSLPprob p, int formula, std::vector<int> &cols, int *bits);
int slp_aug_read_types(slp_aug &a);

/* aug_counts.cpp: the penalty error count, the statistics and the name
 * formats. */
void slp_aug_count_errors(slp_aug &a);
void slp_aug_statistics(slp_aug &a);
int slp_aug_formats(slp_aug &a);
std::string slp_aug_name(slp_aug &a, int fmt, const char *base, int offset);

/* aug_build.cpp: the rows and columns of the augmentation and their
 * transfer to the optimizer. */
int slp_aug_build(slp_aug &a);

/* aug_layout.cpp: the placeholder layout of the linearization. */
int slp_aug_layout(slp_aug &a);

/* aug_entry.cpp */
int slp_construct_augment(TSLPprob p, int mode);

/* sol_getters.cpp */
int slp_coef_get_solution_ex(TSLPprob p, int user, double *values, double *slacks,
                             double *duals, double *djs);
int slp_getslpsol(TSLPprob p, double *values, double *slacks, double *duals, double *djs);

/* scaling.cpp */
int slp_scaling(TSLPprob p);

#endif
