/* minlp.h: the mixed-integer nonlinear search: its records (the search
 * block, the incumbent store, the node-state record, the node link), the
 * global entities, the integrality check, the node log, the secondary
 * problem, the candidate solutions and the strategies. */
#ifndef SLP_MINLP_H
#define SLP_MINLP_H

#include "../slp_internal.h"
#include "trns_revise.h"

#include <atomic>
#include <mutex>
#include <string>

/* Routines of the rest of the library the search calls. */
int slp_main_loop(TSLPprob p, const char *flags);
int slp_iter(TSLPprob p, int flags);
int slp_minim(TSLPprob p, const char *flags);
int slp_maxim(TSLPprob p, const char *flags);
int slp_optimize(TSLPprob p, const char *flags);
int ModifyStepBounds(TSLPprob prob, int ModType, int VarType, int problems);
int slp_get_basis(TSLPprob p, TRNSprob o, int *rstat, int *cstat, int *have);
int slp_getsol(TSLPprob p);
int slp_coef_fetch_solution(TSLPprob p, int mode);
int slp_linesearch_evaluate_merit(TSLPprob p, int mode, double *sumabs, double *sumscaled,
                                  double *maxabs, int *maxrow, double *obj, double *mark,
                                  double *plus, double *minus, double *infeas);
int slp_observer_report_iteration(TSLPprob p, int secondary, int point, int mip, int save);
int slp_observer_save_iteration(TSLPprob p, int secondary);
int slp_coef_chgmcoef_tol(TSLPprob p, TRNSprob o, int n, const int *rows, const int *cols,
                          const double *values);
int slp_matrix_checksum(TSLPprob p, int which, int *checksum);
void slp_add_userfunc_calls(TSLPprob from, TSLPprob into);
void slp_clear_userfunc_calls(TSLPprob p);
int slp_construct(TSLPprob p);
int slp_checkinterrupt(TSLPprob p);

/* Codes of the controls and attributes the search reads and writes. */
enum {
  MN_ITER = 12001, MN_STATUS = 12002, MN_PENALTYDELTAROW = 12009, MN_PENALTYDELTACOLUMN = 12010,
  MN_PENALTYERRORROW = 12011, MN_PENALTYERRORCOLUMN = 12012, MN_MIPNODES = 12022,
  MN_MIPITER = 12023, MN_ERRORTRAP = 12027, MN_CHECKSUM = 12036, MN_NLPSTATUS = 12044,
  MN_STATE = 12062, MN_TARNEL_OUTPUTLOG = 12076, MN_MODELCOLS = 12080, MN_MIPSOLS = 12088,
  MN_STOPSTATUS = 12089, MN_TOTALEVALUATIONERRORS = 12093, MN_MIPTHREADSUSED = 12097,
  MN_INTERRUPT = 12039
};
enum {
  MN_OBJSENSE = 12146, MN_ERRORCOSTS = 12153, MN_VALIDATIONINDEX_A = 12167,
  MN_VALIDATIONINDEX_R = 12168, MN_OBJVAL = 12179, MN_MIPERRORTOL_A = 12198,
  MN_MIPERRORTOL_R = 12199, MN_VALIDATIONTARGET_R = 12209
};
enum {
  MN_ALGORITHM = 12301, MN_ITERLIMIT = 12315, MN_LOG = 12316, MN_IFCONTINUE = 12328,
  MN_MIPALGORITHM = 12336, MN_MIPRELAXSTEPBOUNDS = 12337, MN_MIPFIXSTEPBOUNDS = 12338,
  MN_MIPDEFAULTALGORITHM = 12343, MN_PRESOLVE = 12344, MN_MIPLOG = 12347, MN_MAXTIME = 12366,
  MN_PRESOLVEOPS = 12393, MN_HEURSTRATEGY = 12400
};
enum {
  MN_CURRENTDELTACOST = 12701, MN_CURRENTERRORCOST = 12702, MN_XTIME = 12703,
  MN_CLOCKSTART = 12709, MN_VALIDATIONINDEX_I = 12721
};
/* Optimizer controls and attributes by number. */
enum {
  MO_FEASTOL = 7003, MO_MIPTOL = 7009, MO_MIPABSCUTOFF = 7013, MO_MIPABSSTOP = 7019,
  MO_MIPRELSTOP = 7020, MO_LPITERLIMIT = 8007, MO_PRESOLVE = 8011, MO_MAXNODE = 8018,
  MO_DEFAULTALG = 8023, MO_MIPLOG = 8028, MO_OUTPUTLOG = 8035, MO_KEEPBASIS = 8054,
  MO_PRESOLVEOPS = 8077, MO_MIPTHREADS = 8079, MO_KEEPSOL = 8210, MO_THREADS = 8278
};
enum {
  MA_SETS = 1004, MA_SETMEMBERS = 1005, MA_LPSTATUS = 1010, MA_MIPSTATUS = 1011,
  MA_NODES = 1013, MA_NODEDEPTH = 1014, MA_ACTIVENODES = 1015, MA_ERRORCODE = 1023,
  MA_MIPINFEAS = 1024, MA_PRESOLVESTATE = 1026, MA_QELEMS = 1030, MA_MIPENTS = 1032,
  MA_STOPSTATUS = 1179, MA_QCELEMS = 1232, MA_CORES = 1260, MA_SLPCHANGED = 1264,
  MA_LPOBJVAL = 2001, MA_BESTBOUND = 2004, MA_PRIMALDUALINTEGRAL = 2079
};
/* Dimension records of the search's arrays. */
enum { MN_D_PLACEHOLDER = 16, MN_D_RHS = 19, MN_D_STEPBOUNDS = 20, MN_D_NODESTATE = 28,
       MN_D_ROOTBNDS = 29, MN_D_ENTITIES = 31, MN_D_SETS = 32, MN_D_SETMEMBERS = 33 };

/* A double attribute of the problem (codes 12700 on). */
inline double &mn_da(TSLPprob p, int code) { return p->da[code - SLP_DA0]; }

/* Column flags of global columns. */
enum : uint32_t { MN_COL_GLOBAL = 0x800000u, MN_COL_INTEGER = 0x10000000u };
/* SLP variable flags the search reads. */
enum : uint32_t { MN_VAR_STEPACTIVE = 0x20000u, MN_VAR_FIXEDDR = 0x80000000u };

/* The search block of a problem. The incumbent's objective and marker and
 * the node result are the problem's own fields (mip_incumbent,
 * mip_incumbent_mark, mip_node_result), which the loop's node tests read;
 * the accessors below give them their names here. */
struct slp_minlp_block {
  /* counters and flags the tree threads change and read while they run */
  std::atomic<int32_t> node_count{0};
  std::atomic<int32_t> tree_slp_iterations{0};
  std::atomic<int32_t> user_stop_flag{0};
  std::atomic<int32_t> best_user_stop_flag{0};
  std::atomic<int32_t> tree_evaluation_errors{0};
  std::atomic<int32_t> search_error{0};
  int32_t global_column_count = 0;
  uint32_t best_state = 0;
  double int_accept_tol_abs = 0, int_accept_tol_rel = 0;
  /* made by the tree driver for one search, null outside it */
  std::mutex *search_lock = nullptr, *candidate_lock = nullptr;
  /* every call of a user callback of the search is made under it, in
   * every strategy: it lives as long as the block */
  std::mutex callback_lock;
  std::mutex *user_callback_lock = &callback_lock;
  TRNSprob secondary = nullptr;    /* the secondary problem, or null */
  /* the incumbent store: one search's buffers, null outside it */
  int32_t *incumbent_basis = nullptr, *incumbent_var_flags = nullptr;
  double *incumbent_step_bounds = nullptr, *incumbent_solution = nullptr,
         *incumbent_lower_bounds = nullptr, *incumbent_upper_bounds = nullptr;
};

/* The link from an optimizer problem of the tree to its node SLP problem. */
struct slp_node_link {
  TRNSprob optimizer_problem;
  TSLPprob slp_problem;
  int32_t node_number;
  int32_t slp_iterations;
};

/* minlp_state.cpp: the block (made on first use), its names for the
 * problem's own fields, the secondary problem, the counted optimizer
 * calls the search shares */
slp_minlp_block *slp_minlp(TSLPprob p);       /* null only when memory ran out */
double &slp_minlp_best_objective(TSLPprob p);
int &slp_minlp_best_node(TSLPprob p);
void slp_minlp_release(TSLPprob p);           /* destruction: secondary problem and block */
int slp_minlp_drop_secondary(TSLPprob p);     /* its ".sol" file, the problem, the handle */
TRNSprob slp_secondary_problem(TSLPprob p);
int slp_minlp_alloc_store(TSLPprob p);
void slp_minlp_free_store(TSLPprob p);
double slp_getdtime(TSLPprob p);
TRNSprob slp_opt(TSLPprob p);
std::string slp_minlp_probname(TSLPprob p, TRNSprob o);
int slp_counted(TSLPprob p, int rc);          /* counts a failure in TSLP_ERRORTRAP */
int slp_counted_TRNSgetlpsol(TSLPprob p, TRNSprob o, double *x, double *slack, double *dual,
                             double *dj);
int slp_counted_TRNSgetcoltype(TSLPprob p, TRNSprob o, char *type, int first, int last);
int slp_counted_TRNSloadmipsol(TSLPprob p, TRNSprob o, const double *x, int *status);
int slp_minlp_getint(TSLPprob p, TRNSprob o, int attr, int *v);     /* attribute, counted */
int slp_minlp_getdbl(TSLPprob p, TRNSprob o, int attr, double *v);
int slp_minlp_getintc(TSLPprob p, TRNSprob o, int ctl, int *v);     /* control, counted */
int slp_minlp_setintc(TSLPprob p, TRNSprob o, int ctl, int v);
int slp_minlp_getdblc(TSLPprob p, TRNSprob o, int ctl, double *v);
int slp_minlp_setdblc(TSLPprob p, TRNSprob o, int ctl, double v);
int slp_minlp_fix_column(TSLPprob p, TRNSprob o, int col0, double v);  /* "B" bound */
/* M copied into D (slp_copyprob_ex) under the search's locks while they exist */
int slp_minlp_copy_searched(TSLPprob d, TSLPprob m, const char *name, int mode);
/* a user callback of the problem's slots (intsol, interrupt, ...) */
enum { MN_CB_PRENODE = 12, MN_CB_SLPNODE = 13, MN_CB_INTSOL = 16, MN_CB_OPTNODE = 17,
       MN_CB_INTERRUPT = 18 };
int slp_minlp_call_void(TSLPprob p, int slot, std::mutex *lock);   /* 0 when none */
int slp_minlp_call_node(TSLPprob p, TSLPprob n, int slot, int *flag, std::mutex *lock);
int slp_minlp_interrupt_code(TSLPprob p, std::mutex *lock);

/* minlp_entities.cpp; the counted reads of the global entities and the
 * column types are the problem-file subsystem's (slp/mpsfile) */
int slp_minlp_load_global_entities(TSLPprob p);
int slp_counted_TRNSgetglobal(TSLPprob p, TRNSprob o, int *nent, int *nsets, char *type,
                              int *col, double *limit, char *settype, int *setstart,
                              int *setcol, double *ref);

/* minlp_intcheck.cpp */
int slp_minlp_integrality_check(TSLPprob s, const double *v, int *violations, double *largest);

/* minlp_nodelog.cpp */
int slp_minlp_node_log_line_at(TSLPprob m, TRNSprob p, char mark, int node);
int slp_minlp_node_log_line(TSLPprob m, TRNSprob p, char mark);
int slp_minlp_globallog_cb(TRNSprob p, void *m);
extern const char slp_minlp_log_header[];
/* the secondary problem's best bound (attribute 2004); tests replace it */
extern int (*slp_minlp_best_bound)(TSLPprob m, double *bound);

/* minlp_prepare.cpp */
int slp_minlp_prepare(TSLPprob p);

/* minlp_candidates.cpp */
int slp_minlp_accept_solution(TSLPprob m, TRNSprob t, TRNSprob np, int tag, int log_node,
                              TSLPprob s, char mark, double *cutoff, int *rejected);
int slp_minlp_record_root_state(TSLPprob m, TRNSprob t, TSLPprob s, int tag);
int slp_minlp_record_best_state(TSLPprob m, TRNSprob t, TSLPprob s, int tag);
int slp_minlp_write_state(TSLPprob m, TSLPprob s, int tag, double *rec);
int slp_minlp_state_size(TSLPprob m, TSLPprob s);
int slp_minlp_copy_linearization(TSLPprob s);
int slp_minlp_copy_linearization_into(TSLPprob s, TRNSprob t);   /* steps without the basis */

/* minlp_heuristic.cpp */
int slp_minlp_heuristic_solve(TSLPprob m, TRNSprob p, int *rejected, double *cutoff, char mark);
int slp_minlp_heuristic_resolve(TSLPprob m, TRNSprob p, int *rejected, double *cutoff,
                                char mark);

/* minlp_slpmip.cpp */
int slp_minlp_slp_then_mip(TSLPprob p);
/* the manual fixing of "SLP then MIP" */
int slp_minlp_fix_by_type(TSLPprob p, const double *x, const char *types, bool first);

/* minlp_entry.cpp */
int slp_minlp_global_search(TSLPprob p);
int slp_run_global(TSLPprob p, const char *flags);

/* minlp_tree.cpp */
int slp_minlp_tree_search(TSLPprob p);

#endif
