/* knitro_api.h: the entry points of the external nonlinear solver's
 * library as the SLP library binds them, one process-wide table in the
 * binding's order (the order is an interface: the table is also handed
 * whole to the NL connector). The binding (slp/knitrolink/) fills
 * `slp_knitro_api`; the solve driver (slp/knitrosolve/) calls through it.
 * Shared by both folders: keep the members in this order. */
#ifndef SLP_KNITRO_API_H
#define SLP_KNITRO_API_H

typedef void *KTR_context_ptr;

/* The callback form of the evaluations and of the new-point callback:
 * request code, n, m, Jacobian count, Hessian count, point, multipliers
 * (m constraints first, then n variables), objective out, constraint
 * values out, objective gradient out, Jacobian out, Hessian out,
 * Hessian-vector product, user record. */
typedef int KTR_callback(int request, int n, int m, int nnzJ, int nnzH, const double *x,
                         const double *lambda, double *obj, double *c, double *objGrad,
                         double *jac, double *hessian, double *hessVector, void *user);
/* The output callback: a fragment of the solver's log. */
typedef int KTR_puts(const char *text, void *user);

struct slp_knitro_api_table {
  KTR_context_ptr (*KTR_new)(void);
  KTR_context_ptr (*KTR_new_puts)(KTR_puts *fn, void *user);
  int (*KTR_free)(KTR_context_ptr *ctx);
  int (*KTR_get_release)(int length, char *release);
  int (*KTR_init_problem)(KTR_context_ptr ctx, int n, int goal, int objType, const double *xLo,
                          const double *xUp, int m, const int *cType, const double *cLo,
                          const double *cUp, int nnzJ, const int *jacIndexVars,
                          const int *jacIndexCons, int nnzH, const int *hessIndexRows,
                          const int *hessIndexCols, const double *xInitial,
                          const double *lambdaInitial);
  int (*KTR_solve)(KTR_context_ptr ctx, double *x, double *lambda, int evalStatus, double *obj,
                   double *c, double *objGrad, double *jac, double *hess, double *hessVector,
                   void *user);
  int (*KTR_set_func_callback)(KTR_context_ptr ctx, KTR_callback *fn);
  int (*KTR_set_grad_callback)(KTR_context_ptr ctx, KTR_callback *fn);
  int (*KTR_set_hess_callback)(KTR_context_ptr ctx, KTR_callback *fn);
  int (*KTR_set_newpoint_callback)(KTR_context_ptr ctx, KTR_callback *fn);
  int (*KTR_set_int_param)(KTR_context_ptr ctx, int id, int value);
  int (*KTR_set_double_param)(KTR_context_ptr ctx, int id, double value);
  int (*KTR_set_char_param_by_name)(KTR_context_ptr ctx, const char *name, const char *value);
  int (*KTR_mip_init_problem)(KTR_context_ptr ctx, int n, int goal, int objType, int objFnType,
                              const int *xType, const double *xLo, const double *xUp, int m,
                              const int *cType, const int *cFnType, const double *cLo,
                              const double *cUp, int nnzJ, const int *jacIndexVars,
                              const int *jacIndexCons, int nnzH, const int *hessIndexRows,
                              const int *hessIndexCols, const double *xInitial,
                              const double *lambdaInitial);
  int (*KTR_mip_solve)(KTR_context_ptr ctx, double *x, double *lambda, int evalStatus,
                       double *obj, double *c, double *objGrad, double *jac, double *hess,
                       double *hessVector, void *user);
  int (*KTR_get_number_iters)(KTR_context_ptr ctx);
  double (*KTR_get_mip_abs_gap)(KTR_context_ptr ctx);
  int (*KTR_get_mip_num_nodes)(KTR_context_ptr ctx);
  double (*KTR_get_abs_feas_error)(KTR_context_ptr ctx);
  int (*KTR_get_mip_num_solves)(KTR_context_ptr ctx);
  int (*KTR_get_number_FC_evals)(KTR_context_ptr ctx);
  int (*KTR_addcompcons)(KTR_context_ptr ctx, int n, const int *index1, const int *index2);
  int (*KTR_check_first_ders)(KTR_context_ptr ctx, double *x, int method, double absThreshold,
                              double relThreshold, int evalStatus, double obj, const double *c,
                              const double *objGrad, const double *jac, void *user);
  int (*KTR_mip_set_branching_priorities)(KTR_context_ptr ctx, const int *priorities);
};

/* The one process-wide table, defined by the binding. */
extern slp_knitro_api_table slp_knitro_api;

#endif
