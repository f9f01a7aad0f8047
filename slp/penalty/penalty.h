/* penalty.h: the prices of the augmented problem's penalty columns
 * (initialised at the start of a solve, written before every LP solve,
 * raised and capped, the penalty vectors removed and rows enforced), the
 * iteration totals of the penalty vectors and the matrix checksum, the
 * handling of infeasible and unbounded linearizations, and the objective
 * scan that estimates an error cost. The main loop calls these steps at
 * its places; the loop's own state between iterations is slp_pen_loop. */
#ifndef SLP_PENALTY_H
#define SLP_PENALTY_H

#include "../slp_internal.h"
#include "trns.h"

/* Codes of the controls and attributes read and written here. */
enum {
  PEN_ITER = 12001, PEN_STATUS = 12002, PEN_UNCONVERGED = 12003, PEN_PDELTAROW = 12009,
  PEN_PDELTACOL = 12010, PEN_PERRORROW = 12011, PEN_PERRORCOL = 12012, PEN_ERRORTRAP = 12027,
  PEN_CHECKSUM = 12036, PEN_STATE = 12062, PEN_OUTPUTLOG = 12076,
  PEN_DAMP = 12103, PEN_DELTACOST = 12109, PEN_DELTAMAXCOST = 12110, PEN_ERRORCOST = 12113,
  PEN_ERRORMAXCOST = 12114, PEN_ERRORTOL_A = 12116, PEN_MAXWEIGHT = 12120,
  PEN_MINWEIGHT = 12121, PEN_DELTACOSTFACTOR = 12139, PEN_ERRORCOSTFACTOR = 12140,
  PEN_ERRORTOL_P = 12141, PEN_OBJSENSE = 12146, PEN_ERRORCOSTS = 12153, PEN_ESCALATION = 12169,
  PEN_OBJTOPENALTYCOST = 12170, PEN_OBJVAL = 12179, PEN_ETOL_A = 12180, PEN_ETOL_R = 12181,
  PEN_ENFORCEMAXCOST = 12202, PEN_ENFORCECOSTSHRINK = 12203,
  PEN_ALGORITHM = 12301, PEN_DEBUG = 12310, PEN_INFEASLIMIT = 12314, PEN_LOG = 12316,
  PEN_SBSTART = 12320, PEN_IFCONTINUE = 12328, PEN_DELAYUPDATEROWS = 12329, PEN_ANALYZE = 12332,
  PEN_MIPINFEASLIMIT = 12342, PEN_CONVERGENCEOPS = 12377, PEN_PENALTYINFOSTART = 12384,
  PEN_CURDELTACOST = 12701, PEN_CURERRORCOST = 12702, PEN_ERRORTOTAL = 12704,
  PEN_ERRORVALUE = 12705, PEN_DELTATOTAL = 12706, PEN_DELTAVALUE = 12707, PEN_OBJCHANGE = 12717
};

/* Bits of TSLP_STATE, of the status word and of the records. */
enum : unsigned {
  PST_NODE = 0x100, PST_INMIP = 0x200, PST_REMOVED = 0x800, PST_CONTINUED = 0x4000,
  PST_PRIMAL = 0x10000, PST_SCALED = 0x20000, PST_ENFORCED = 0x1000000,
  PST_FORCED = 0x2000000,
  PSS_ERRORTOL = 0x20000, PSS_EVTOL = 0x40000, PSS_INFEASIBLE = 0x400000,
  PV_SBACTIVE = 0x20000,
  PC_DPLUS = 0x200, PC_DMINUS = 0x400, PC_EPLUS = 0x800, PC_EMINUS = 0x1000,
  PC_ERRORS = 0x1800, PC_AUGMENT = 0x7f00,
  PR_UPDATE = 0x2, PR_EPLUS = 0x100, PR_EMINUS = 0x200, PR_ERRORS = 0x300,
  PR_SIGNIFICANT = 0x8000,
  /* action flags of an iteration-log record */
  PL_ENFORCED = 0x4, PL_FORCED = 0x10, PL_REMOVED = 0x20, PL_INFEASIBLE = 0x80,
  PL_REPAIRED = 0x2000
};

/* LP status of an iteration. */
enum { PEN_LP_OPTIMAL = 1, PEN_LP_INFEASIBLE = 2, PEN_LP_UNFINISHED = 4, PEN_LP_UNBOUNDED = 5 };

/* The penalty action chosen at the end of an iteration and carried out at
 * the start of the next. */
enum { PEN_ACT_NONE = 0, PEN_ACT_REMOVE = 1, PEN_ACT_ENFORCE = 2 };

/* The loop's state for the prices, kept from one iteration to the next. */
struct slp_pen_loop {
  int action = PEN_ACT_NONE;
  int growth = 1;          /* 0 ERRORTOL or EVTOL held, 1 no cost grew, 2 a cost grew */
  double last_factor = 0;  /* the cost factor used last (termination tests) */
  int raise = 0;           /* raise request of an unbounded linearization */
};

/* The penalty totals of one LP solution. */
struct slp_pen_totals {
  double E = 0, P = 0, maxerr = 0, maxdelta = 0;
  int raise = 0;
};

/* What the iteration log holds of earlier iterations (1-based), and the
 * action flags of the current record. The iteration log itself belongs to
 * the main loop. */
struct slp_pen_history {
  void *data = nullptr;
  int (*action_flags)(void *data, int k) = nullptr;
  int (*lp_status)(void *data, int k) = nullptr;
};

/* Record fields used (the core's names; the save-file layout is unchanged):
 * slp_xrow.second the effective error weight, .third the largest error,
 * .total the accumulated error, .count the iterations with an error,
 * .pencol the first penalty error column (1-based); slp_row.status the
 * row's flag word; slp_col.flags the column's flag word, slp_col.spare[1]
 * the owning variable of a delta column; slp_var.csb the current step
 * bound, .prev the linearization value. */
inline slp_var *slp_pen_vars(TSLPprob p) { return slp_items<slp_var>(p, A_VARS); }
inline int slp_pen_nvars(TSLPprob p) { return (int)p->dims[D_VARS].used; }
inline slp_col *slp_pen_cols(TSLPprob p) { return slp_items<slp_col>(p, A_COLS); }
inline slp_row *slp_pen_rows(TSLPprob p) { return slp_items<slp_row>(p, A_ROWS); }
inline slp_xrow *slp_pen_xrow(TSLPprob p, int row1) {
  slp_row *r = slp_pen_rows(p);
  slp_xrow *x = slp_items<slp_xrow>(p, A_XROWS);
  if (!r || !x || row1 < 1 || row1 > slp_nrows(p)) return nullptr;
  int k = r[row1].xrow;
  return k > 0 && (unsigned)k <= p->dims[D_XROWS].used ? &x[k] : nullptr;
}
inline double &slp_pen_da(TSLPprob p, int code) { return p->da[code - SLP_DA0]; }
inline bool slp_pen_debug(TSLPprob p) { return slp_ic(p, PEN_DEBUG) == 1; }

/* ---- what these steps need of their neighbours (seams) ---- */

/* Step bounds: ModType 0 removes, 1 fixes at zero; VarType selects the
 * variable kinds; problems bit 1 the main problem, bit 2 the secondary. */
int ModifyStepBounds(TSLPprob p, int ModType, int VarType, int problems);
/* The optimizer's time limit cut to what is left of the SLP time limit. */
int slp_observer_time_limit(TSLPprob p, TRNSprob o);
/* The irreducible infeasible subsets of the linearization, printed. */
int slp_iis_of_linearization(TSLPprob p);
/* The secondary problem of the mixed-integer search, or null. */
TRNSprob slp_secondary_problem(TSLPprob p);

/* The table through which these steps reach the routines above; tests
 * replace entries. */
struct slp_pen_services {
  int (*modify_step_bounds)(TSLPprob, int, int, int);
  int (*time_limit)(TSLPprob, TRNSprob);
  int (*iis)(TSLPprob);
  double (*scan)(TSLPprob);   /* the objective estimate of the scan */
};
slp_pen_services &slp_pen_ops();

/* ---- pen_costs.cpp: the prices ---- */
int slp_penalty_reset_solve(TSLPprob p);
int slp_penalty_init_costs(TSLPprob p);
int slp_penalty_write_costs(TSLPprob p, slp_pen_loop &L, int iter);
double slp_penalty_net_objective(TSLPprob p, double lpobj, const slp_pen_totals &t,
                                 double objval_start);
/* evtol: EVTOL_A, EVTOL_R of the tolerance record in use; printlevel the
 * solve's print level; flags the current iteration-log record's action
 * flags. */
int slp_penalty_decide(TSLPprob p, slp_pen_loop &L, const slp_pen_totals &t, int iter,
                       int lpstatus, double lpobj, double net, const double evtol[2],
                       int printlevel, int *flags);
int slp_penalty_apply(TSLPprob p, slp_pen_loop &L, int *flags);
int slp_penalty_remove_vectors(TSLPprob p);
int slp_penalty_enforce_rows(TSLPprob p, int *flags);
/* the error cost from a fresh objective estimate, when it is larger */
void slp_penalty_scaled_error_cost(TSLPprob p, bool always_trace);

/* ---- pen_totals.cpp: iteration totals ---- */
int slp_iteration_totals(TSLPprob p, double *E, double *P, double *maxerr, double *maxdelta,
                         int *raise);
/* bit 0x2 the error table, 0x4 the delta table */
void slp_set_totals_print_mask(TSLPprob p, int mask);
int slp_totals_print_mask(TSLPprob p);

/* ---- pen_checksum.cpp: checksum, saved solution, counted calls ---- */
int slp_matrix_checksum(TSLPprob p, int which, int *checksum);
int slp_restore_extended_solution(TSLPprob p, double **saved, int **basis);
int slp_global_stop_callback(TRNSprob o, void *prob);
int slp_counted_TRNSdestroyprob(TSLPprob p, TRNSprob o);
int slp_counted_TRNSgetprobname(TSLPprob p, TRNSprob o, char *buffer, int size);
int slp_counted_TRNSlpoptimize(TSLPprob p, TRNSprob o, const char *flags);
int slp_counted_TRNSmipoptimize(TSLPprob p, TRNSprob o, const char *flags);

/* ---- pen_infeas.cpp: infeasible and unbounded linearizations ---- */
/* What the retry loop does after a handled linearization. */
enum { PEN_INF_LEAVE = 0, PEN_INF_END_ITERATION = 1, PEN_INF_RETRY = 2, PEN_INF_STOP = 3 };
/* The infeasible or unfinished case; *next says what follows. */
int slp_linearization_infeasible(TSLPprob p, int iter, const slp_pen_history &h, int *flags,
                                 int *next);
/* The count after the retry loop, including iteration iter; *stop is 1
 * when the iterations end. */
int slp_count_infeasible(TSLPprob p, int iter, int lpstatus, const slp_pen_history &h,
                         int *stop);
/* The unbounded case; lpflags are the letters of the linear solve. */
int slp_linearization_unbounded(TSLPprob p, slp_pen_loop &L, int iter, int lpstatus,
                                char *lpflags, int *flags, int *next);

/* ---- pen_scanobj.cpp: the objective scan ---- */
struct slp_scan_entry {
  double c1, c2;
  int32_t r1, r2, count;
};
int slp_scan_objective(TSLPprob p, double *result);
int slp_scan_row(TSLPprob p, double *rowbest, double *loadbest, int row, double sense,
                 double factor, slp_scan_entry *scan);

#endif
