/* steps.h: the initial linearization at the end of construction (first
 * coefficient values, penalty weights, step-bound estimates, the starting
 * point, the construct callback, delayed rows, the bound snapshot), the
 * step bounds between iterations (UpdateStepBounds, ModifyStepBounds), and
 * the removal (unconstruct) and restart (reinitialize) of an augmented
 * problem. */
#ifndef SLP_STEPS_H
#define SLP_STEPS_H

#include "../augment/augment.h"
#include "../linearize/linearize.h"

/* Codes of the controls and attributes read and written here. */
enum {
  ST_ITER = 12001, ST_STATUS = 12002, ST_UNCONVERGED = 12003, ST_PDCOL = 12010,
  ST_PECOL = 12012, ST_IMPLICIT = 12015, ST_PDELTAS = 12017, ST_PERRORS = 12018,
  ST_PLUSERR = 12019, ST_MINUSERR = 12020, ST_NLCONS = 12026, ST_CHECKSUM = 12036,
  ST_DELTAS = 12041, ST_ITERSOL = 12043, ST_STATE = 12062, ST_MODELROWS = 12079,
  ST_MODELCOLS = 12080, ST_ORIGINALROWS = 11999, ST_ORIGINALCOLS = 12000,
  /* double controls */
  ST_DAMPEXPAND = 12104, ST_DAMPSHRINK = 12105, ST_DJTOL = 12112, ST_EXPAND = 12118,
  ST_SHRINK = 12122, ST_CTOL = 12124, ST_ATOL_A = 12125, ST_DEFAULTSB = 12136,
  ST_DAMPMAX = 12137, ST_DAMPMIN = 12138, ST_DEFAULTIV = 12145, ST_DELTASCALE = 12149,
  ST_DELTA_X = 12152, ST_GRANULARITY = 12157, ST_MINZEROBOUND = 12162, ST_SBFROMMAX = 12163,
  ST_SHRINKBIAS = 12171, ST_MINSBFACTOR = 12185,
  /* integer controls */
  ST_ALGORITHM = 12301, ST_AUGMENTATION = 12302, ST_CASCADE = 12304, ST_DAMPSTART = 12308,
  ST_DEBUG = 12310, ST_LOG = 12316, ST_SAMECOUNT = 12317, ST_SBSTART = 12320,
  ST_DELAYUPDATEROWS = 12329,
  /* double attributes */
  ST_CURRENTDELTACOST = 12701, ST_CURRENTERRORCOST = 12702, ST_XTIME = 12703,
  ST_OBJCHANGE = 12717
};
/* TSLP_STATE bits */
enum : unsigned {
  ST_S_AUGMENTED = 0x1, ST_S_SYNC = 0x4, ST_S_NODE = 0x80000, ST_S_SOLREAD = 0x800000,
  ST_S_FORCED = 0x2000000, ST_S_IMPOSED = 0x4000000
};
/* Flag bits of the records used here beside those of augment.h. */
enum : unsigned {
  ST_V_FIXEDSOLVE = 0x80000000u, ST_C_CONTRACT = 0x20000000u, ST_C_KEPT = 0x100000u,
  ST_R_HASVAR = 0x10000, ST_R_KEPT = 0x40000
};

inline double &st_da(TSLPprob p, int code) { return p->da[code - SLP_DA0]; }
inline slp_var *st_vars(TSLPprob p) { return slp_items<slp_var>(p, A_VARS); }
inline int st_nvars(TSLPprob p) { return p->arr[A_VARS] ? (int)p->dims[D_VARS].used : 0; }
inline slp_col *st_cols(TSLPprob p) { return slp_items<slp_col>(p, A_COLS); }
inline slp_row *st_rows(TSLPprob p) { return slp_items<slp_row>(p, A_ROWS); }
inline slp_xrow *st_xrows(TSLPprob p) { return slp_items<slp_xrow>(p, A_XROWS); }
inline unsigned st_nbounds(TSLPprob p) { return p->dims[20].used; }  /* delta-bound list */
/* The bound snapshot LU: two doubles per column, 1-based. */
struct st_lu { double lb, ub; };
enum { D_LU = 35, D_ITERLOG = 21, D_XF = 23 };

/* ---- what these files need of their neighbours ---- */
/* The mixed-integer search's secondary problem, built from the augmented
 * one when the problem has global entities. */
int slp_minlp_prepare(TSLPprob p);
/* The construct callback as the problem object keeps it. */
typedef int (*st_construct_cb)(TSLPprob p, void *data);

/* ---- the operations ---- */
/* steps_initial.cpp: the last phase of the augment phase. */
int slp_construct_initial(TSLPprob p, int mode);
/* the pieces of it, for the tests */
int slp_steps_row_means(TSLPprob p, std::vector<double> &mean);
int slp_steps_estimate_step_bounds(TSLPprob p);   /* step 6 on the placeholders as they are */
/* steps_update.cpp, steps_modify.cpp */
int UpdateStepBounds(TSLPprob prob);
int ModifyStepBounds(TSLPprob prob, int ModType, int VarType, int problems);
/* steps_unconstruct.cpp, steps_reinit.cpp */
int slp_unconstruct(TSLPprob p);
int slp_reinitialize(TSLPprob p);
/* steps_restore.cpp: column bounds put back from the bound fields of the
 * variables fixed during the solve */
int slp_steps_restore_fixed(TSLPprob p);

#endif
