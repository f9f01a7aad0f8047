/* knitrosolve.h: a whole nonlinear solve handed to the external solver:
 * the records of one solve (the link, the user record, the evaluation
 * tasks), the construction of the solver's problem from the SLP problem,
 * the solve driver with its status map, the evaluation callbacks with
 * their parallel passes, and the Hessian tests. The solver's entry points
 * come from the binding's table (knitro_api.h) through the routes below. */
#ifndef SLP_KNITROSOLVE_H
#define SLP_KNITROSOLVE_H

#include "../coef/coef.h"
#include "knitro_api.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

/* Codes of the controls and attributes used here. */
enum {
  KS_ITER = 12001, KS_STATUS = 12002, KS_EQUALSCOLUMN = 12013, KS_MIPNODES = 12022,
  KS_ERRORTRAP = 12027, KS_NLPSTATUS = 12044, KS_HAVESOLUTION = 12045, KS_OBJTRANSFERROW = 12060,
  KS_OBJTRANSFERCOL = 12061, KS_STATE = 12062, KS_AD_HESSIANSIZE = 12070,
  KS_KNITRO_HOOKED = 12071, KS_JACOBIAN_MODE = 12073, KS_HESSIAN_MODE = 12074,
  KS_SOLVERSELECTED = 12075, KS_PROBLEMCLASSIFICATION = 12084, KS_STOPSTATUS = 12089,
  KS_EVALUATIONERRORS = 12092, KS_TOTALEVALUATIONERRORS = 12093,
  KS_NOARTIFICALINDERIVATIVES = 12098, KS_TRIGONOMETRIALS = 11991, KS_CALCTHREADSUSED = 11998,
  KS_DELTA_A = 12106, KS_DELTA_R = 12107, KS_DELTA_Z = 12108, KS_DEFAULTIV = 12145,
  KS_OBJSENSE = 12146, KS_VALIDATIONINDEX_A = 12167, KS_VALIDATIONINDEX_R = 12168,
  KS_OBJVAL = 12179, KS_AUGMENTATION = 12302, KS_LOG = 12316, KS_TESTDERIVATIVES = 12353,
  KS_MAXTIME = 12366, KS_NLCONNECTOR = 12372, KS_PARALLELADMETHOD = 12407, KS_FINDIV = 12413,
  KS_OBJTRANSFEROBJCOEFF = 12710, KS_OBJTRANSFERMATRIXCOEFF = 12711,
  KS_TIME_GEN_JACOBIAN = 12715, KS_TIME_GEN_HESSIAN = 12716
};
/* Optimizer attributes and controls. */
enum {
  KS_O_SETS = 1004, KS_O_LPSTATUS = 1010, KS_O_MIPSTATUS = 1011, KS_O_QELEMS = 1030,
  KS_O_ENTITIES = 1032, KS_O_QCELEMS = 1232, KS_O_OBJCONSTANT = 2005, KS_O_8133 = 8133
};
/* The solver's return codes the callbacks give. */
enum { KS_EVAL_FAILED = -500, KS_EVAL_ERRORS = -502, KS_EVAL_STOP = -504 };

inline double &ks_da(TSLPprob p, int code) { return p->da[code - SLP_DA0]; }

struct slp_knitro_link;

/* The user record handed to the solver and given back to every callback. */
struct slp_knitro_user {
  TSLPprob problem;
  int reserved;
  double *x;
  double *lambda;
  double objective;     /* written by the NL connector */
  int one;
};

/* One evaluation task of the parallel passes: private scratch only. */
struct slp_knitro_task {
  TSLPprob problem;
  int task_number;      /* 1-based */
  slp_knitro_link *link;
  int pass;             /* 0 values, 2 derivatives */
  std::vector<double> point;   /* the task's private copy of the columns */
};

/* Per formula of a passed coefficient: its value and partial derivatives
 * at the current point, with marks (0x1 value, 0x2 partials). The
 * partials of formula f are at part[start[f] .. start[f] + count[f] - 1],
 * by the columns cols[...] (1-based). */
struct ks_formula_cache {
  std::vector<int> start, count, cols;
  std::vector<double> value, part;
  std::unique_ptr<std::atomic<unsigned char>[]> mark;
  std::unique_ptr<std::atomic<unsigned char>[]> claim;
  int nformulas = 0;
};

/* The queue the parallel passes run on (ks_queue.cpp by default: the
 * optimizer's task queue on the problem's optimizer problem). */
struct ks_queue;
struct ks_queue_ops {
  ks_queue *(*create)(TRNSprob o, int (*run)(void *task, void *shared), void *shared,
                      int threads);
  int (*schedule)(ks_queue *q, void *task);
  int (*wait)(ks_queue *q);
  int (*destroy)(ks_queue *q);
};

struct slp_knitro_link {
  int n = 0, obj_goal = 0, obj_type = 0;
  std::vector<double> x_lo, x_up;
  int m = 0;
  std::vector<int> c_type;
  std::vector<double> c_lo, c_up;
  std::vector<int> x_type, c_fn_type;
  int nnz_j = 0;
  std::vector<int> jac_vars, jac_cons;
  int n_lin_jac = 0;
  std::vector<double> lin_jac_values;
  int n_nonlin_jac = 0;
  std::vector<int> lin_row_start;
  int n_obj_lin = 0;
  std::vector<double> obj_coef;
  std::vector<int> obj_cols;
  int n_obj_quad = 0;
  std::vector<double> obj_quad_coef;
  std::vector<int> obj_quad_col1, obj_quad_col2, obj_quad_aux;
  std::vector<int> quad_jac_pos1, quad_jac_pos2;
  int n_quad_terms = 0, n_quad_rows = 0;
  std::vector<int> quad_rows, quad_row_start;
  std::vector<double> quad_coef;
  std::vector<int> quad_col1, quad_col2, quad_aux;
  double obj_constant = 0;
  bool have_initial = false;
  std::vector<double> x_initial, x, lambda;
  double obj = 0;
  std::vector<int> coef_row_index, row_first_coef;
  int nnz_h = 0;
  std::vector<int> hess_rows, hess_cols;
  int n_hess_elems = 0;
  std::vector<int> hess_elem_formula, hess_elem_col1, hess_elem_col2, hess_elem_row, hess_elem_pos,
      hess_elem_mult, hess_elem_slot;
  int ad_caching = 0, grad_ad_cached = 0, hess_cache_misses = 0;
  int parallel_mode = -1, n_tasks = 0;
  ks_queue *queue = nullptr;
  std::mutex lock;      /* guards next_item */
  int next_item = 0;
  std::vector<std::unique_ptr<slp_knitro_task>> tasks;
  int n_work = 0;
  std::vector<int> work_list, work_weights;
  std::vector<char> parallel_ok;    /* per formula: tasks may evaluate it */
  /* The coefficient Jacobian map: for coefficient k, map_start[k] is its
   * first map word s; map[s] the Jacobian position (0-based) of its
   * column (-1 for the equals column), map[s+1] 0, map[s+2...] those of
   * its formula's variables in the order of the formula cache. */
  std::vector<int> map_start, map;
  ks_formula_cache fc;
  std::atomic<int> task_errors{0};  /* evaluation failures met by tasks */
  double objfactor = 1;             /* the objective transfer row's factor d */
  /* The objective transfer row, from which its column's value follows:
   * coef t + the linear entries of the passed columns + the formula terms
   * (their sum at the last function call's point) = rhs. */
  double transfer_rhs = 0, transfer_coef = 0, transfer_terms = 0;
  std::vector<int> transfer_cols;   /* 0-based passed columns, not the transfer column */
  std::vector<double> transfer_vals;
  int mip = 0;
  std::vector<double> point;        /* the columns' values (1-based) of the current call */
  std::vector<double> ad_point;     /* the point of the last gradient with caching */
  const slp_knitro_api_table *api = nullptr;
  KTR_context_ptr ctx = nullptr;
};

/* ---- routes: the neighbours' routines as the driver calls them ---- */
struct slp_knitro_solve_ops {
  const slp_knitro_api_table *(*api)();           /* the bound table, or null */
  int (*hook)(TSLPprob p);                         /* binds with messages; 0 bound */
  /* hands the stored solver controls that are set to the context;
   * *outlev_set tells whether the output level was among them */
  int (*pass_controls)(TSLPprob p, const slp_knitro_api_table *api, KTR_context_ptr ctx,
                       int *outlev_set);
  int (*honour_bounds)(TSLPprob p);                /* stored TKTR_PARAM_HONORBNDS */
  ks_queue_ops queue;
};
extern slp_knitro_solve_ops slp_knitro_solve_route;

/* The link of the solve in progress on a problem (null when none). */
slp_knitro_link *&slp_knitro_link_of(TSLPprob p);

/* ks_eval.cpp: formulas at a private point (1-based column values) */
int ks_eval_formula_at(TSLPprob p, int formula, const double *point, double *value, int *errors);
int ks_formula_partials_at(TSLPprob p, int formula, const int *cols, int n, double *point,
                           double *out);

/* ks_build.cpp */
int slp_knitro_build(TSLPprob p, slp_knitro_link &L, int *mip);
void ks_link_formula_cache(TSLPprob p, slp_knitro_link &L);

/* ks_solve.cpp */
int slp_knitro_solve(TSLPprob p, int mip);
int slp_knitro_puts_cb(const char *text, void *user);
int slp_knitro_newpoint_cb(int request, int n, int m, int nnzJ, int nnzH, const double *x,
                           const double *lambda, double *obj, double *c, double *objGrad,
                           double *jac, double *hessian, double *hessVector, void *user);
/* the status map of a return code: NLP status, LP status, MIP status and
 * stop status (-1 each: unchanged) */
void slp_knitro_map_status(int r, int *nlp, int *lp, int *mipst, int *stop);

/* ks_callbacks.cpp */
int slp_knitro_func_cb(int request, int n, int m, int nnzJ, int nnzH, const double *x,
                       const double *lambda, double *obj, double *c, double *objGrad, double *jac,
                       double *hessian, double *hessVector, void *user);
int slp_knitro_grad_cb(int request, int n, int m, int nnzJ, int nnzH, const double *x,
                       const double *lambda, double *obj, double *c, double *objGrad, double *jac,
                       double *hessian, double *hessVector, void *user);
int slp_knitro_hess_cb(int request, int n, int m, int nnzJ, int nnzH, const double *x,
                       const double *lambda, double *obj, double *c, double *objGrad, double *jac,
                       double *hessian, double *hessVector, void *user);
/* the Hessian of the request (3 with the objective, 8 without) at the
 * columns' current values into H */
void ks_hessian_values(TSLPprob p, slp_knitro_link &L, int request, const double *lambda,
                       double *H);

/* ks_parallel.cpp */
int slp_knitro_setup_parallel(TSLPprob p, slp_knitro_link &L);
void slp_knitro_release_parallel(TSLPprob p, slp_knitro_link &L, int *result);
int slp_knitro_eval_task(void *task, void *shared);
int slp_knitro_formula_depth(TSLPprob p, int formula, int *depth, std::vector<int> &stored);
/* runs the tasks over the pass (0 values, 2 derivatives); 0 when all
 * tasks were scheduled and waited for */
int ks_run_pass(TSLPprob p, slp_knitro_link &L, int pass);

/* ks_hesstest.cpp */
int slp_knitro_hessian_test(TSLPprob p, slp_knitro_link &L);
int slp_knitro_hess_cb_tests(int request, slp_knitro_link &L, TSLPprob p, const double *x,
                             const double *lambda, const double *H);

/* the counted row read of the problem-file subsystem (mpsfile/mps_counted.cpp) */
int slp_counted_TRNSgetrows(TSLPprob p, TRNSprob o, int *start, int *index, double *value,
                            int size, int *nz, int first, int last);

/* the problem's interrupt request (slp_callbacks.cpp), 0 when none */
int slp_checkinterrupt(TSLPprob p);

#endif
