/* solve.h: the solve of the SLP library: the entry points and their
 * dispatcher, the main loop (preparation, the passes, the common ending),
 * one iteration step, and the counted optimizer calls they make.
 *
 * The loop calls many stages that other parts of the library own (the
 * linear solve and its retries, step bounds, convergence and termination
 * tests, penalties, the line search, the end report, ...). It reaches
 * each through the table slp_solve_route, whose entries call the owners'
 * routines by their own names (declared below); tests put small stand-ins
 * into the table. */
#ifndef SLP_SOLVE_H
#define SLP_SOLVE_H

#include "slp_internal.h"
#include "converge/converge.h"
#include "lpsolve/lpsolve.h"
#include "penalty/penalty.h"

#include <string>
#include <vector>

/* Controls and attributes used by the solve. */
enum {
  SV_ITER = 12001, SV_STATUS = 12002, SV_MIPNODES = 12022, SV_ECFCOUNT = 12035,
  SV_KEEPBESTITER = 12042, SV_HAVESOLUTION = 12045, SV_LSSTUCK = 12049, SV_MIPSOLS = 12088,
  SV_PROBLEMCLASS = 12084, SV_TOTALEVALERRORS = 12093, SV_VTARGET_R = 12094,
  SV_VTARGET_K = 12095, SV_CONVEX = 12063, SV_INTEGERDELTAS = 11995, SV_SEMICONTDELTAS = 11994,
  SV_EXPLOREDELTAS = 11993, SV_BARSTALLING = 11997, SV_BARSTALLINGCOUNT = 11996,
  SV_JACOBIANMODE = 12073,
  /* double controls */
  SV_UPDATESCALE = 12148, SV_DELTASCALE = 12149, SV_DELTA_X = 12152, SV_MINZEROBOUND = 12162,
  SV_MATRIXTOL = 12194, SV_DRCOLTOL = 12196,
  /* integer controls */
  SV_ALGORITHM = 12301, SV_AUGMENTATION = 12302, SV_BARLIMIT = 12303, SV_CASCADE = 12304,
  SV_DEBUG = 12310, SV_ITERLIMIT = 12315, SV_DELAYUPDATEROWS = 12329, SV_AUTOSAVE = 12330,
  SV_ANALYZE = 12332, SV_MIPALGORITHM = 12336, SV_MIPITERLIMIT = 12339,
  SV_MIPDEFAULTALG = 12343, SV_TIMEPRINT = 12345, SV_SLPLOG = 12346, SV_MULTISTART = 12362,
  SV_LSPATTERNLIMIT = 12381, SV_LSITERLIMIT = 12382, SV_LSSTART = 12383,
  SV_LSZEROLIMIT = 12389, SV_PRESOLVEOPS = 12393, SV_POSTSOLVE = 12398, SV_HEURSTRATEGY = 12400,
  /* double attributes */
  SV_XTIME = 12703, SV_LPTIME = 12719, SV_ITERTIME = 12720, SV_KEEPBESTSUMINF = 12712,
  SV_KEEPBESTRELSUMINF = 12713, SV_KEEPBESTNETOBJ = 12714,
};

/* Dimensions of the pending lists and the iteration log. */
enum { SV_D_RHS = 19, SV_D_BOUNDS = 20, SV_D_ITERLOG = 21 };

/* Optimizer identifiers. */
enum {
  SV_O_PRESOLVE = 8011, SV_O_LPITERLIMIT = 8007, SV_O_DEFAULTALG = 8023, SV_O_OUTPUTLOG = 8035,
  SV_O_KEEPBASIS = 8054, SV_O_8285 = 8285, SV_O_8291 = 8291, SV_O_MAXTIME = 8020,
  SV_O_REFACTOR = 8052, SV_O_CHECKCONVEX = 8251, SV_O_TUNER = 8359,
  SV_A_SETS = 1004, SV_A_LPITER = 1009, SV_A_LPSTATUS = 1010, SV_A_NODES = 1013,
  SV_A_MIPSOLS = 1017, SV_A_PRESOLVESTATE = 1026, SV_A_QELEMS = 1030, SV_A_MIPENTS = 1032,
  SV_A_MODELCUTS = 1064, SV_A_DELAYEDROWS = 1066, SV_A_QCELEMS = 1232, SV_A_INDICATORS = 1254,
  SV_A_SLPCHANGED = 1264,
};

/* Callback slots the loop calls. */
enum { SV_CB_ITEREND = 1, SV_CB_ITERSTART = 2, SV_CB_SLPSTART = 11, SV_CB_DRCOL = 21, SV_CB_ITERSOL = 23 };

/* One record of the iteration log (136 bytes, 1-based by iteration; the
 * fields in their stored order, every double on an 8-byte offset so that
 * the record is the same on every build). The summary line prints it
 * (slp/iterlog). */
struct slp_iterlog_entry {
  int32_t lpstatus;            /* LP status of the linearization's solve */
  int32_t lpiter;              /* optimizer attribute 1009 after the solve */
  int32_t attr5001;            /* optimizer attribute 5001 after the solve */
  int32_t pad0;
  double objective;            /* the linearization's objective */
  uint32_t action;             /* action bits (letters of the summary) */
  int32_t pad1;
  double netobj;               /* objective net of penalty costs */
  double errorsum, errorcost;  /* penalty error values and their cost */
  int32_t unconverged;         /* TSLP_UNCONVERGED after the convergence test */
  int32_t extended;            /* TSLP_SBXCONVERGED after the convergence test */
  double nlpnetobj;            /* net objective at the nonlinear point */
  double suminf, maxviol;      /* validation: sum of infeasibilities, largest violation */
  int32_t violrow;             /* row of the largest violation, 1-based; below 1 none */
  int32_t pad2;
  double validA, validR, kkt;  /* validation index A, index R, KKT figure (-1: not computed) */
  int32_t numinf;              /* TSLP_VALIDATIONCOUNT of the iteration */
  int32_t pad3;
  double time;                 /* seconds since the start of the solve */
};
static_assert(sizeof(slp_iterlog_entry) == 136, "iteration log record");
static_assert(offsetof(slp_iterlog_entry, validA) == 96 && offsetof(slp_iterlog_entry, time) == 128,
              "iteration log record layout");

/* The working state of one run of slp_main_loop, shared by its steps. */
inline double &slp_solve_da(TSLPprob p, int code) { return p->da[code - SLP_DA0]; }

struct slp_loop {
  int k = 0, K = 0;                 /* iteration and limit */
  unsigned limit = 0;               /* the iteration limit of the solve */
  int result = 0;
  unsigned status = 0;              /* status word of the solve */
  bool mip = false;
  bool barrierlike = false;
  bool bracket = false;             /* change bracket opened */
  bool have8052 = false;
  int c8052 = 0, c8020 = 0, c8011 = 0;
  int nsaved = 0;
  slp_saved_control saved[8];
  std::string lpletters, other, flags;
  std::string secname;
  /* copies taken once */
  int slplog = 0, algorithm = 0, log = 0, mipalgorithm = 0, timeprint = 0, aug100 = 0;
  int ifcontinue = 0;
  double minzerobound = 0, objsense = 1;
  std::vector<int> rstat, cstat;    /* basis statuses, from entry 1 */
  /* delayed update rows */
  std::vector<int> du_rows, du_cols;
  std::vector<double> du_values;
  int countdown = 0, passed = 0;
  int delay = 0;                    /* TSLP_DELAYUPDATEROWS at the start */
  int penalty_action = 0;           /* chosen for the next iteration */
  bool was_fresh_state = false;     /* state bit 0x4000 clear at the restart point */
  int display = 0;                  /* formula of the "Display" array, 0 none */
  double prev_objective = 0;
  std::vector<double> ls_base;      /* line-search base point, from entry 1 */
  /* the points of the last two linearizations, from entry 1 (the valley step) */
  std::vector<double> valley_before, valley_last;
  double iter_start = 0;            /* seconds at the start of the iterations */
  double wall = 0;                  /* wall-clock seconds of step 6 */
  bool restart = false;             /* a stage asked to restart at the restart point */
  bool ended = false;               /* a stage ended the iterations */
  bool finished = false;            /* the final processing has run */
  bool no_resume = false;           /* ended by the limit, an interrupt or a user return */
  bool totals_done = false;         /* the iteration's totals were computed */
  bool from_preparation = false;    /* the ending entered from the preparation */
  /* the owners' loop state: prices, termination, algorithm choice */
  slp_pen_loop pen;
  slp_term_state term;
  slp_lp_choice choice{};
  std::vector<slp_lp_record> lprec; /* the log's figures for the choice, 1-based */
  int qelems = 0;                   /* optimizer attribute 1030 at the preparation */
  int iteration_total = 0;          /* SLP iterations of this problem's solves */
  char choice_text[256] = "";       /* TSLP_ALGORITHMCHOICE read on the first try */
  slp_settings_snapshot best_settings{};   /* attributes of the best-merit iteration */
};

/* Verdicts of the stages of a pass. */
enum {
  SLP_STAGE_GO = 0,      /* go on with the pass */
  SLP_STAGE_END = 1,     /* leave the iterations: end-of-loop processing */
  SLP_STAGE_EXIT = 2,    /* leave the loop at once: common ending */
  SLP_STAGE_RESTART = 3, /* restart at the restart point */
  SLP_STAGE_NEXT = 4,    /* the iteration is over: next pass */
};

/* Verdicts of the preparation. */
enum {
  SLP_PREP_GO = 0,          /* enter the iterations */
  SLP_PREP_EXIT = 1,        /* common ending with L.result */
  SLP_PREP_FINISH = 2,      /* NLP status (and postsolve), then the common ending */
  SLP_PREP_FINAL = 3,       /* no iterations: end-of-loop processing */
  SLP_PREP_FINAL_ONLY = 4,  /* no iterations: only the last stage of the final processing */
};

/* ---- the stages other parts of the library own, by their own names ---- */
int slp_presolve(TSLPprob p);
int slp_postsolve(TSLPprob p);
int slp_classify_problem(TSLPprob p);
int slp_mark_quadratic_rows(TSLPprob p);
int slp_run_global(TSLPprob p, const char *flags);
int slp_ms_run(TSLPprob p);
int slp_grid_heuristics(TSLPprob p, const char *flags);
int slp_knitro_solve(TSLPprob p, int mip);
int slp_set_nlp_status(TSLPprob p);
int slp_construct(TSLPprob p);
int slp_construct_analyse(TSLPprob p, int flag);
int slp_cascadeorder(TSLPprob p);
int slp_cascade(TSLPprob p);
void slp_cascade_identify_dr_columns(TSLPprob p);
int slp_print_solver_banner(TSLPprob p);
int slp_print_iterlog_header(TSLPprob p);
int slp_print_iterlog_line(TSLPprob p, const slp_iterlog_entry *entries, int n);
int slp_limit_optimizer_time(TSLPprob p, TRNSprob o);
int slp_ecf_check(TSLPprob p);
int UpdateStepBounds(TSLPprob p);
int slp_linesearch_evaluate_point(TSLPprob p, const double *x, double *sumabs,
                                  double *sumscaled, double *maxabs, int *maxrow, double *obj);
int slp_linesearch_run(TSLPprob p, const double *base, slp_iterlog_entry *entry);
int slp_valley_step(TSLPprob p, const double *before, int *moved);
int slp_observer_report_iteration(TSLPprob p, int fixedcopy, int point, int a, int b);
int slp_getsol(TSLPprob p);
int slp_coef_fetch_solution(TSLPprob p, int mode);
int slp_coef_evaluate_linearization(TSLPprob p, int flags);
int slp_coef_raise_small_deltas(TSLPprob p);
int slp_coef_zero_small_deltas(TSLPprob p, double threshold, int n, const int *rows, const int *cols,
                               double *values);
int slp_coef_chgmcoef_tol(TSLPprob p, TRNSprob o, int n, const int *rows, const int *cols,
                          const double *values);
void slp_coef_copy_column_values(TSLPprob p);
int slp_coef_load_matrix_changes(TSLPprob p);
int slp_analytic_reset_formula_marks(TSLPprob p, int all, unsigned mask);
int slp_grid_snap_variable(TSLPprob p, int var, int mode);
int slp_observer_save_iteration(TSLPprob p, int mode);
int slp_cascade_fix_dr_columns(TSLPprob p, int *changed);
/* The KKT validation: reduced-cost mode, active-constraint mode, update
 * flag, value, print flag, result out (1: the check ran). */
int slp_kkt_validate(TSLPprob p, int rcmode, int activemode, int update, double value, int print,
                     int *result);
/* The objective that a first-order point can still lose (0: none found). */
int slp_kkt_descent_check(TSLPprob p, double *estimate);
/* Stages of the loop built here from their owners' routines; the loop's
 * state travels with them (solve_stages.cpp, solve_retries.cpp,
 * solve_best.cpp). */
int slp_loop_init_costs(TSLPprob p, slp_loop *L);          /* fresh solve: costs and resets */
int slp_loop_penalty_action(TSLPprob p, slp_loop *L);      /* the action chosen last pass */
int slp_loop_choose_algorithm(TSLPprob p, slp_loop *L);    /* LP letters, barrier stalling */
int slp_loop_solve_with_retries(TSLPprob p, slp_loop *L);  /* phase 4 */
int slp_loop_after_solve(TSLPprob p, slp_loop *L);         /* phase 5 steps 1 to 8 */
int slp_loop_end_of_loop(TSLPprob p, slp_loop *L);         /* post-termination and ending */
int slp_loop_final_processing(TSLPprob p, slp_loop *L);    /* the ending after a stop */
/* best solution, validation targets, clamping (solve_best.cpp) */
int slp_best_in_iteration(TSLPprob p, slp_loop *L);        /* SLP_STAGE_GO or EXIT */
int slp_best_post_termination(TSLPprob p, slp_loop *L);    /* GO (end) or RESTART (resume) */
/* the ending's matrix checksum */
/* the iteration log record k, or null */
slp_iterlog_entry *slp_loop_record(TSLPprob p, int k);
/* the earlier records as the penalty steps read them (solve_retries.cpp) */
struct slp_pen_history;
slp_pen_history slp_loop_history(TSLPprob p);
int slp_solution_pool_report(TSLPprob p);                  /* common ending, analyze bits 0x7 */
int slp_ms_job_count(TSLPprob p);                          /* jobs in the multistart list */

/* The table through which the loop reaches those stages. */
struct slp_solve_routes {
  int (*presolve)(TSLPprob);
  int (*postsolve)(TSLPprob);
  int (*classify)(TSLPprob);
  int (*mark_quadratic_rows)(TSLPprob);
  int (*run_global)(TSLPprob, const char *);
  int (*ms_run)(TSLPprob);
  int (*grid_heuristics)(TSLPprob, const char *);
  int (*knitro_solve)(TSLPprob, int);
  int (*set_nlp_status)(TSLPprob);
  int (*construct)(TSLPprob);
  int (*construct_analyse)(TSLPprob, int);
  int (*cascadeorder)(TSLPprob);
  int (*cascade)(TSLPprob);
  void (*identify_dr_columns)(TSLPprob);
  int (*solver_banner)(TSLPprob);
  int (*iterlog_header)(TSLPprob);
  int (*iterlog_line)(TSLPprob, const slp_iterlog_entry *, int);
  int (*limit_time)(TSLPprob, TRNSprob);
  int (*ecf_check)(TSLPprob);
  int (*update_step_bounds)(TSLPprob);
  int (*ls_evaluate_point)(TSLPprob, const double *, double *, double *, double *, int *,
                           double *);
  int (*ls_run)(TSLPprob, const double *, slp_iterlog_entry *);
  int (*report_iteration)(TSLPprob, int, int, int, int);
  int (*evaluate_linearization)(TSLPprob, int);
  int (*penalty_init)(TSLPprob, slp_loop *);
  int (*penalty_apply)(TSLPprob, slp_loop *);
  int (*choose_algorithm)(TSLPprob, slp_loop *);
  int (*solve_with_retries)(TSLPprob, slp_loop *);
  int (*after_solve)(TSLPprob, slp_loop *);
  int (*end_of_loop)(TSLPprob, slp_loop *);
  int (*final_processing)(TSLPprob, slp_loop *);
  int (*pool_report)(TSLPprob);
  int (*ms_job_count)(TSLPprob);
  int (*kkt_validate)(TSLPprob, int, int, int, double, int, int *);
  int (*save_iteration)(TSLPprob, int);
  int (*kkt_descent)(TSLPprob, double *);
  int (*valley_step)(TSLPprob, const double *, int *);
};
extern slp_solve_routes slp_solve_route;
/* the table with every entry on its owner's routine */
slp_solve_routes slp_solve_default_routes();

/* The expression-tree operations of the objective bound tightening: the
 * trees of the bound reduction, the node of a column with its bounds, a
 * reduction from that node, the column values clamped into the nodes'
 * bounds, and the merit figures at the current point. */
struct slp_solve_trees {
  bool (*has_trees)(TSLPprob);
  bool (*has_node)(TSLPprob, int col);
  void (*node_bounds)(TSLPprob, int col, double *lo, double *up);
  void (*set_node_bounds)(TSLPprob, int col, double lo, double up);
  int (*reduce_from)(TSLPprob, int col, int verbose, int *infeasible);
  void (*clamp_columns)(TSLPprob);
  int (*merit)(TSLPprob, double *suminf, double *relsuminf, double *f1, double *f2, double *netobj);
};
extern slp_solve_trees slp_solve_tree;
int slp_objective_bound_tightening(TSLPprob p);

/* ---- this folder ---- */
/* counted optimizer calls (solve_trns.cpp) */
int slp_counted_TRNSgetintattrib(TSLPprob p, TRNSprob o, int attribute, int *out);
int slp_counted_TRNSgetintcontrol(TSLPprob p, TRNSprob o, int id, int *out);
int slp_counted_TRNSsetintcontrol(TSLPprob p, TRNSprob o, int id, int value);
int slp_counted_TRNSsetintattrib(TSLPprob p, TRNSprob o, int id, int value);
int slp_counted_TRNSchgobjsense(TSLPprob p, TRNSprob o, int sense);
int slp_counted_TRNSgetrowtype(TSLPprob p, TRNSprob o, char *types, int first, int last);
int slp_counted_TRNSgetlb(TSLPprob p, TRNSprob o, double *lb, int first, int last);
int slp_counted_TRNSgetub(TSLPprob p, TRNSprob o, double *ub, int first, int last);
int slp_counted_TRNSchgbounds(TSLPprob p, TRNSprob o, int n, const int *cols, const char *types,
                              const double *values);
int slp_counted_TRNSchgrhs(TSLPprob p, TRNSprob o, int n, const int *rows, const double *values);
int slp_counted_TRNSgetprobname(TSLPprob p, TRNSprob o, std::string *name);
/* the entry points (solve_entry.cpp) */
int slp_minim(TSLPprob p, const char *flags);
int slp_maxim(TSLPprob p, const char *flags);
int slp_opt(TSLPprob p, const char *flags);
int slp_reminim(TSLPprob p, const char *flags);
int slp_remaxim(TSLPprob p, const char *flags);
int slp_optimize(TSLPprob p, const char *flags);
/* the optimizer's basis into arrays read from entry 1 (solve_basis.cpp) */
int slp_get_basis(TSLPprob p, TRNSprob o, int *rstat, int *cstat, int *have);
/* the main loop (solve_prepare.cpp, solve_passes.cpp) */
int slp_main_loop(TSLPprob p, const char *flags);
int slp_loop_prepare(TSLPprob p, slp_loop &L, const char *flags);   /* SLP_STAGE_... */
int slp_loop_restart_point(TSLPprob p, slp_loop &L);
int slp_loop_iterations(TSLPprob p, slp_loop &L);
void slp_loop_common_ending(TSLPprob p, slp_loop &L);
int slp_loop_finish(TSLPprob p, slp_loop &L);     /* NLP status, postsolve */
int slp_write_delayed_updates(TSLPprob p, slp_loop &L, double value);
/* one iteration step (solve_iter.cpp) */
int slp_iter(TSLPprob p, int flags);
/* slp_iter with after_bounds(p, ctx) run once the step bounds are updated,
 * before the point is linearized; its non-zero result ends the step. */
int slp_iter_then(TSLPprob p, int flags, int (*after_bounds)(TSLPprob, void *), void *ctx);
int slp_iter_regular(TSLPprob p);
int slp_iter_after_restore(TSLPprob p);
/* a user callback of a slot: its answer, 0 when none is set */
int slp_solve_callback(TSLPprob p, int slot);
/* the whole seconds and milliseconds of the wall clock */
void slp_gettime(int *seconds, int *milliseconds);

#endif
