/* lpsolve.h: solving the linearization of an SLP iteration on the
 * optimizer problem: one LP or MIP solve with its time limit, crossover
 * schedule and stalling reaction, the recovery of the last barrier
 * iterate, the clean re-solve of an optimal solution and the re-solves
 * under tightened tolerances; the counted wrappers of single optimizer
 * calls; the choice of the LP algorithm of an iteration (barrier limit,
 * barrier stalling, the scaling schedule) and the decisions of its retry
 * loop.
 *
 * The optimizer's solves and the reads of their outcome go through the
 * function table slp_lpsolve_optimizer, so that tests can script answers;
 * controls are read and set on the optimizer problem itself. */
#ifndef SLP_LPSOLVE_H
#define SLP_LPSOLVE_H

#include "slp_internal.h"
#include "trns.h"

#include <cstdint>

/* Codes of the SLP controls and attributes read or set here. */
enum {
  SLP_LPK_LOG = 12316, SLP_LPK_MAXTIME = 12366, SLP_LPK_BARCROSSOVERSTART = 12408,
  SLP_LPK_FEASTOLTARGET = 12172, SLP_LPK_OPTIMALITYTOLTARGET = 12173, SLP_LPK_ITER = 12001,
  SLP_LPK_WASPUREBARRIER = 11992, SLP_LPK_BARSTALLING = 11997,
  SLP_LPK_BARSTALLINGCOUNT = 11996, SLP_LPK_TARNEL_OUTPUTLOG = 12076, SLP_LPK_XTIME = 12703,
  SLP_LPK_LPTIME = 12719, SLP_LPK_ALGORITHM = 12301, SLP_LPK_BARLIMIT = 12303,
  SLP_LPK_BARSTARTOPS = 12411, SLP_LPK_BARSTALLINGOBJLIMIT = 12410,
  SLP_LPK_BARSTALLINGLIMIT = 12409, SLP_LPK_BARSTALLINGTOL = 12212, SLP_LPK_SCALE = 12367,
  SLP_LPK_SCALECOUNT = 12368, SLP_LPK_STATE = 12062, SLP_LPK_STATUS = 12002,
  SLP_LPK_DEBUG = 12310, SLP_LPK_UNFINISHEDLIMIT = 12376, SLP_LPK_ANALYZE = 12332,
  SLP_LPK_MINZEROBOUND = 12162, SLP_LPK_ALGORITHMCHOICE = 12473,
  SLP_LPK_OBJVAL = 12179, SLP_LPK_OBJCHANGE = 12717
};

/* Action bits of the iteration's log entry set here. */
#define SLP_ACT_RESOLVED 0x1u        /* "P": the clean re-solve ran */
#define SLP_ACT_BASIS_RELOADED 0x2u  /* "!": the re-solve was undone from the basis */
#define SLP_ACT_LP_FAILED 0x80u      /* the LP stayed infeasible or unfinished */
#define SLP_ACT_BARRIER_OFF 0x8000u  /* barrier switched off for the rest of the solve */
#define SLP_ACT_BARRIER_ITERATE 0x4000u /* "b": the last barrier iterate was loaded */

/* Optimizer ids whose role is fixed here. */
enum {
  SLP_OPT_ROWS = 1001, SLP_OPT_PRIMALINFEAS = 1007, SLP_OPT_SIMPLEXITER = 1009,
  SLP_OPT_LPSTATUS = 1010, SLP_OPT_PRESOLVESTATE = 1026, SLP_OPT_QELEMS = 1030,
  SLP_OPT_ENTITIES = 1032, SLP_OPT_QCELEMS = 1232, SLP_OPT_LPOBJVAL = 2001,
  SLP_OPT_SUMPRIMALINF = 2002, SLP_OPT_FEASTOL = 7003, SLP_OPT_OPTIMALITYTOL = 7006,
  SLP_OPT_LPITERLIMIT = 8007, SLP_OPT_PRESOLVE = 8011, SLP_OPT_MAXTIME = 8020,
  SLP_OPT_OUTPUTLOG = 8035, SLP_OPT_CROSSOVER = 8044, SLP_OPT_LPTHREADS = 8124,
  SLP_OPT_DUALIZE = 8144
};

/* The optimizer calls whose answers tests script. */
struct slp_lpsolve_ops {
  int (*lpoptimize)(TRNSprob, const char *);
  int (*mipoptimize)(TRNSprob, const char *);
  int (*getintattrib)(TRNSprob, int, int *);
  int (*getdblattrib)(TRNSprob, int, double *);
  int (*setintattrib)(TRNSprob, int, int);
  int (*getlastbarsol)(TRNSprob, double *, double *, double *, double *, int *);
  int (*loadlpsol)(TRNSprob, const double *, const double *, const double *, const double *,
                   int *);
  int (*postsolve)(TRNSprob);
  int (*getbasis)(TRNSprob, int *, int *);
  int (*loadbasis)(TRNSprob, const int *, const int *);
  int (*scale)(TRNSprob, const int *, const int *);
  double (*clock)();
};
extern slp_lpsolve_ops slp_lpsolve_optimizer;
/* The table as the library starts with it (the real optimizer). */
slp_lpsolve_ops slp_lpsolve_real_optimizer();

/* Counted wrappers: a nonzero optimizer code adds 1 to TSLP_ERRORTRAP
 * and is returned. */
int slp_counted_TRNSscale(TSLPprob p, TRNSprob o);
int slp_counted_TRNSpostsolve(TSLPprob p, TRNSprob o);
int slp_counted_TRNSsetintattrib(TSLPprob p, TRNSprob o, int attribute, int value);
int slp_counted_TRNSchgobjsense(TSLPprob p, TRNSprob o, int sense);
int slp_counted_TRNSloadbasis(TSLPprob p, TRNSprob o, const int *rowstat, const int *colstat);
/* Fetches the basis only when a solution is available (bit 0x80 of 1026)
 * and the problem is not left presolved (bit 0x10000); 0 otherwise. */
int slp_counted_TRNSgetbasis(TSLPprob p, TRNSprob o, int *rowstat, int *colstat);

/* Sets the optimizer's time limit (8020) to what is left of TSLP_MAXTIME,
 * as a hard limit, never above an existing one. Returns 0. */
int slp_limit_optimizer_time(TSLPprob p, TRNSprob o);
/* One solve of the linearization. flags is the caller's writable flag
 * string; rowstat/colstat (rows + 1, cols + 1 elements, statuses from
 * element 1) are both given or both null. Returns 0; outcome in the LP
 * status and the error counter. */
int slp_lp_solve(TSLPprob p, TRNSprob o, char *flags, int algorithm, uint32_t *action,
                 int *rowstat, int *colstat);
/* The solve with its re-solves under tightened tolerance targets. */
int slp_solve_linearization(TSLPprob p, TRNSprob o, char *flags, int algorithm,
                            uint32_t *action, int *rowstat, int *colstat);

/* The figures of one iteration's log entry that the algorithm choice
 * reads (the iteration log keeps them; records are 1-based by iteration). */
struct slp_lp_record {
  int lpstatus, lpiter, bariter;
  double obj, netobj, errsum, errcost;
  int unconverged;
  uint32_t action;
};

/* The main loop's state of the algorithm choice and the retries. */
struct slp_lp_choice {
  char letters[8];       /* the LP letters of the linear solves */
  int barrier;           /* the current solve counts as a barrier solve */
  int barrier_like;      /* the preparation found the solves barrier-like */
  unsigned start_state;  /* TSLP_STATE at the start of the solve */
  int scale_counter;     /* kept across iterations, 0 at the start */
  int presolve_saved;    /* control 8011 as remembered for the iteration */
  int presolve_now;      /* control 8011 as read after the last solve */
};

/* Algorithm choice of iteration k: the primal rule, the barrier limit and
 * barrier stalling (objective range and numerical), the stalling limit.
 * records[1..k] are the iterations' log figures. Returns 0. */
int slp_lpsolve_choose_algorithm(TSLPprob p, slp_lp_choice *c, slp_lp_record *records, int k);
/* Whether the try of iteration k rescales, advancing the counter. */
bool slp_lpsolve_rescale_due(TSLPprob p, slp_lp_choice *c, int k);

/* State of the retry loop of one iteration. */
struct slp_lp_retry {
  slp_lp_choice *choice;
  slp_lp_record *records;   /* 1-based by iteration; records[k] is this one */
  int k;
  int t;                    /* the try, from 1 */
  int unfinished_handled;
  unsigned status_word;     /* the solve's status word of this try */
  int qelems_at_start;      /* attribute 1030 at the preparation */
  const char *full_flags;   /* the full flags of the linear solves */
  int (*report_iis)(TSLPprob);  /* IIS of the linearization, or null */
};

/* What the retry loop does after a solve's status has been recorded. */
enum {
  SLP_RETRY_LEAVE,        /* solved, or a status the iteration goes on with */
  SLP_RETRY_RESOLVE_4,    /* solve again from step 4, same try */
  SLP_RETRY_RESOLVE_1,    /* solve again from step 1, same try */
  SLP_RETRY_NEXT,         /* next try */
  SLP_RETRY_CROSSOVER,    /* save, solve again with "lp", record again */
  SLP_RETRY_INFEASIBLE,   /* no retry left: the infeasible linearization */
  SLP_RETRY_UNBOUNDED,    /* the unbounded linearization */
  SLP_RETRY_EXIT          /* exit the solve with *r */
};
/* Decides on the result r of the linear solve and the LP status s of
 * records[k]; makes the changes the decision needs (postsolve, presolve
 * off, letters, rescaling, zero bounds). r may become 63. */
int slp_lpsolve_retry_decision(TSLPprob p, TRNSprob o, slp_lp_retry *st, int *r);
/* Lower bounds raised by the preparation (variable flag 0x1000000) set
 * back to 0 where the column has a positive reduced cost or a value
 * below TSLP_MINZEROBOUND. *reset counts them; -1 on allocation failure. */
int slp_lpsolve_zero_bounds_check(TSLPprob p, TRNSprob o, int *reset);

/* The choice string's letter for iteration k (TSLP_ALGORITHMCHOICE, read
 * into choice_text on the first try; "." keeps the normal choice). */
int slp_lpsolve_choice_letter(TSLPprob p, TRNSprob o, slp_lp_choice *c, int k, int first_try,
                              char *choice_text, int room);
/* Fills records[k] from the optimizer after a solve: control 8011 as it
 * ran remembered and set back, LP status and objective by the MIP status,
 * iterations, TSLP_OBJVAL and TSLP_OBJCHANGE. */
int slp_lpsolve_record_status(TSLPprob p, TRNSprob o, slp_lp_choice *c, slp_lp_record *records,
                              int k);

#endif
