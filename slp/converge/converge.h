/* converge.h: what the solve asks after each linearization has been
 * solved and read back: the tolerance of a variable's tolerance set, the
 * convergence test of every SLP variable (with its log and summary), the
 * check of the error-cost functions, the termination tests of the main
 * loop with their status word, and the end of the solve: the final report
 * and the NLP status. Records are 1-based like every managed array. */
#ifndef SLP_CONVERGE_H
#define SLP_CONVERGE_H

#include "../coef/coef.h"

#include <cstdint>

/* Codes of the controls and attributes used here. */
enum {
  CV_CTOL = 12124, CV_ATOL_A = 12125, CV_ATOL_R = 12126, CV_MTOL_A = 12127, CV_MTOL_R = 12128,
  CV_ITOL_A = 12129, CV_ITOL_R = 12130, CV_STOL_A = 12131, CV_STOL_R = 12132, CV_MVTOL = 12133,
  CV_XTOL_A = 12134, CV_XTOL_R = 12135, CV_OTOL_A = 12150, CV_OTOL_R = 12151,
  CV_VTOL_A = 12177, CV_VTOL_R = 12178, CV_ECFTOL_A = 12189, CV_ECFTOL_R = 12190,
  CV_WTOL_A = 12191, CV_WTOL_R = 12192,
  CV_ITER = 12001, CV_STATUS = 12002, CV_UNCONVERGED = 12003, CV_SBXCONVERGED = 12004,
  CV_PENALTYDELTACOLUMN = 12010, CV_PENALTYERRORCOLUMN = 12012, CV_EQUALSCOLUMN = 12013,
  CV_UCCONSTRAINEDCOUNT = 12021, CV_ERRORTRAP = 12027, CV_TOLSETS = 12028,
  CV_NLOBJCOL = 12033, CV_ECFCOUNT = 12035, CV_INTERRUPT = 12039, CV_NLPSTATUS = 12044,
  CV_LSSTUCK = 12049, CV_STATE = 12062, CV_SOLVERSELECTED = 12075, CV_STOPSTATUS = 12089,
  CV_TOTALEVALUATIONERRORS = 12093,
  CV_DELTA_Z = 12108, CV_OBJSENSE = 12146, CV_DELTASCALE = 12149, CV_ERRORCOSTS = 12153,
  CV_OPTTIME = 12147, CV_OBJVAL = 12179,
  CV_ALGORITHM = 12301, CV_DEBUG = 12310, CV_DELTAZLIMIT = 12311, CV_LOG = 12316,
  CV_SBSTART = 12320, CV_XCOUNT = 12321, CV_XLIMIT = 12322, CV_OCOUNT = 12333,
  CV_MIPALGORITHM = 12336, CV_VCOUNT = 12356, CV_VLIMIT = 12357, CV_MAXTIME = 12366,
  CV_ECFCHECK = 12369, CV_WCOUNT = 12374, CV_CONVERGENCEOPS = 12377, CV_SLPLOG = 12346,
  CV_LSZEROLIMIT = 12389, CV_POSTSOLVE = 12398, CV_CONVERGEREPORT = 12471,
  CV_XTIME = 12703, CV_LPTIME = 12719, CV_ITERTIME = 12720
};

/* Convergence statuses of an SLP variable (the tolerance code less 12123). */
enum {
  CV_NOT = 0, CV_CLOSURE = 1, CV_DELTA_A = 2, CV_DELTA_R = 3, CV_MATRIX_A = 4, CV_MATRIX_R = 5,
  CV_IMPACT_A = 6, CV_IMPACT_R = 7, CV_SLACK_A = 8, CV_SLACK_R = 9, CV_USER = 10, CV_FIXED = 11
};
/* The printed tag of a status ("(USR)" for any code from 10 on but 11). */
const char *slp_convergence_tag(int status);

/* Flag bits of the records read and written here. */
#define CV_VAR_FIXED 0x80000000u
#define CV_VAR_SBACTIVE 0x20000u
#define CV_VAR_CONVERGED 0x10000u
#define CV_COL_NOZRAISE 0x2000000u
#define CV_COL_TESTMARK 0x40000u
#define CV_COEF_FREEROW 0x10
#define CV_ROW_SLP 0x11000

/* Status word bits. */
enum : uint32_t {
  CV_W_OTOL = 0x1, CV_W_EXTENDED = 0x2, CV_W_INFEASIBLE = 0x4, CV_W_UNFINISHED = 0x8,
  CV_W_MAXITER = 0x10, CV_W_NOINTEGER = 0x20, CV_W_RESIDUAL = 0x40, CV_W_CONSISTENT = 0x80,
  CV_W_TIME = 0x200, CV_W_USER = 0x400, CV_W_UCACTIVE = 0x800, CV_W_NOUCACTIVE = 0x1000,
  CV_W_OTOLTEXT = 0x2000, CV_W_VTOL = 0x4000, CV_W_XTOL = 0x8000, CV_W_WTOL = 0x10000,
  CV_W_ERRORTOL = 0x20000, CV_W_EVTOL = 0x40000, CV_W_POLISHED = 0x80000,
  CV_W_POLISHFAILED = 0x100000, CV_W_ENFORCED = 0x200000, CV_W_INFEASLIMIT = 0x400000,
  CV_W_BESTRESTORED = 0x800000, CV_W_CLAMPED = 0x1000000,
  /* the last first-order check found the point far from stationary */
  CV_W_FIRSTORDER = 0x2000000
};

inline slp_var *cv_vars(TSLPprob p) { return slp_items<slp_var>(p, A_VARS); }
inline slp_col *cv_cols(TSLPprob p) { return slp_items<slp_col>(p, A_COLS); }
inline slp_row *cv_rows(TSLPprob p) { return slp_items<slp_row>(p, A_ROWS); }
inline int cv_nvars(TSLPprob p) { return p->arr[A_VARS] ? (int)p->dims[D_VARS].used : 0; }
/* A row's flag word (low byte: excluded from the error-cost check). */
inline int32_t cv_row_flags(const slp_row &r) { return r.status; }

/* conv_tolset.cpp */
double slp_tolset_lookup(TSLPprob p, int set, int code);
double slp_effective_tolerance(TSLPprob p, int code);   /* 0 for other codes */
int slp_tolset_prepare_default(TSLPprob p);             /* set 0 for this test */

/* conv_test.cpp */
int slp_convergence_test(TSLPprob p);

/* conv_ecf.cpp */
int slp_ecf_check(TSLPprob p);

/* conv_summary.cpp: the convergence log of the summary pass and the
 * summary lines */
void slp_print_convergence_summary(TSLPprob p);

/* What the convergence files need of neighbouring parts, as a table so
 * that tests can put a prepared answer in their place: whether a delayed
 * constraint is still waiting (the summary's last line). */
struct cv_routes {
  int (*delayed_pending)(TSLPprob p);
};
extern cv_routes cv_route;

/* ---- termination (term_tests.cpp) ---- */
/* The loop's state that the termination tests read and keep for one
 * solve. The objectives of the iteration-log records come through the
 * objective function, which the loop supplies (the log is its own). */
struct slp_term_state {
  int k = 0;                  /* current iteration */
  int limit = 0;              /* the iteration limit K */
  int print = 0;              /* print level (TSLP_LOG at the start of the solve) */
  int xiter = 0;              /* extended-convergence iteration (0 none) */
  double xobj = 0;            /* objective saved with it */
  double axobj = 0;           /* |o_x| taken at the start of the solve attempt */
  int restore = 0;            /* 0 none, 1 a solution saved, 2 it was restored */
  int growth = 0;             /* growth mark of the cost decisions (2: a cost grew) */
  double lastfactor = 1;      /* last cost factor */
  int delayed = 0;            /* delayed-update countdown, nonzero while rows wait */
  int saved_state = 0;        /* TSLP_STATE kept for the iteration limit with bit 0x200 */
  uint32_t word = 0;          /* the status word */
  int rc = 0;                 /* a failure of a routine called by the tests */
  double *block = nullptr;    /* holders of the saved extended-criteria solution */
  int *basis = nullptr;
  double (*objective)(TSLPprob p, int k) = nullptr;   /* objective of log record k */
};
/* What a test decides. */
enum { SLP_TERM_CONTINUE = 0, SLP_TERM_END = 1, SLP_TERM_RESOLVE = 2, SLP_TERM_NEXT = 3 };
/* The objective window of n records ending at k: spread and mean. With
 * from_current the spread is |largest - objective of k|. */
void slp_term_window(TSLPprob p, const slp_term_state &s, int n, bool from_current,
                     double *spread, double *mean);
/* Step 1, VTOL: END or CONTINUE (go on with the other tests). */
int slp_term_vtol(TSLPprob p, slp_term_state &s);
/* Step 2, the WTOL continuation check: CONTINUE (go on normally), NEXT
 * (go to step 6 and 7: call slp_term_final with skip_to_6), or RESOLVE
 * (the saved solution was restored; solve the linearization again). */
int slp_term_wtol_continuation(TSLPprob p, slp_term_state &s);
/* Steps 5 to 7 after the cost decisions and delayed rows: END or CONTINUE. */
int slp_term_convergence(TSLPprob p, slp_term_state &s);
/* Steps 6 and 7 alone (after the continuation check answered NEXT). */
int slp_term_final(TSLPprob p, slp_term_state &s, bool with_step6);
/* Step 8, the iteration limit: END when k reaches it. after_callbacks
 * tells which of the two places of the test this is. */
int slp_term_iteration_limit(TSLPprob p, slp_term_state &s, bool after_callbacks);

/* At the start of every solve attempt: |o_x| is taken. */
void slp_term_attempt_start(slp_term_state &s);

/* What termination needs of neighbouring parts: saving and restoring the
 * solution converged on extended criteria (their block and basis
 * holders are the loop's), and the iteration step at the restored
 * solution. The defaults call the owners' routines when they are linked
 * in and refuse clearly otherwise; tests put their own in the table. */
struct term_routes {
  int (*save_extended)(TSLPprob p, double **block, int **basis);
  int (*restore_extended)(TSLPprob p, double **block, int **basis);
  int (*iter_after_restore)(TSLPprob p);
};
extern term_routes term_route;
int slp_save_extended_solution(TSLPprob p, double **block, int **basis);
int slp_restore_extended_solution(TSLPprob p, double **block, int **basis);
int slp_iter_after_restore(TSLPprob p);

/* ---- the end of the solve (end_report.cpp, end_nlpstatus.cpp) ---- */
void slp_final_report(TSLPprob p, uint32_t word);
int slp_set_nlp_status(TSLPprob p);
int slp_setnlpstatus(TSLPprob p);
int slp_setstatusfromTRNS(TSLPprob p);
/* The ending of the iterations (end_sequence.cpp): the iteration summary,
 * the times, the report, the slpend callback, the optimizer controls the
 * loop changed, the interrupt, the status word, the matrix checksum, the
 * NLP status and the postsolve. What belongs to other parts comes
 * through end_route; the loop fills the state. */
struct slp_end_state {
  int k = 0;                          /* the last iteration */
  int limit = 0;                      /* the iteration limit K */
  int print = 0;                      /* the loop's print level */
  bool from_preparation = false;      /* entered because the grid heuristics solved it */
  uint32_t word = 0;                  /* the status word */
  double iterstart = 0;               /* when the iterations started (slp_now) */
  int *iteration_total = nullptr;     /* the problem's running total of SLP iterations */
  const slp_saved_control *timelimit = nullptr;   /* control 8020 as saved */
  const slp_saved_control *algorithm = nullptr;   /* control 8023 as saved */
};
/* 0, 32 after a nonzero slpend answer, or the code of a failed step. */
int slp_end_iterations(TSLPprob p, slp_end_state &e);

/* The figures of the report that live in the iteration log (its owner's
 * layout): the absolute and relative validation indices and the
 * first-order index of record r; each -1 when not computed. The default
 * answers 0 (no record). */
struct end_routes {
  int (*validation)(TSLPprob p, int r, double *a, double *rel, double *first);
  /* the iteration summary: the header, then the line of iteration k */
  void (*print_header)(TSLPprob p);
  void (*print_line)(TSLPprob p, int k);
  void (*record_time)(TSLPprob p, int k, double t);   /* record k's time */
  int (*checksum)(TSLPprob p);        /* the matrix checksum into TSLP_CHECKSUM */
  int (*postsolve)(TSLPprob p);
};
extern end_routes end_route;

#endif
