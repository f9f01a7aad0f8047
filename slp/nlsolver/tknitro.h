/*
 * tknitro.h: the callable interface of tknitro, the nonlinear solver
 * library that the SLP library loads at run time and binds by name. The
 * library is our own: an interior-point solve over COIN-OR Ipopt, with the
 * problem, callbacks, parameters and return codes in the form the SLP
 * link expects. C interface, plain names, the platform's one calling
 * convention.
 */
#ifndef TKNITRO_H
#define TKNITRO_H

#if defined(__GNUC__)
#define KTR_API __attribute__((visibility("default")))
#else
#define KTR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KTR_context KTR_context;
typedef KTR_context *KTR_context_ptr;

/* Infinite bounds: values at or beyond these magnitudes are no bound. */
#define KTR_INFBOUND 1.0e20

/* Objective goal and constraint types of KTR_init_problem. */
#define KTR_OBJGOAL_MINIMIZE 0
#define KTR_OBJGOAL_MAXIMIZE 1
#define KTR_OBJTYPE_GENERAL 0
#define KTR_CONTYPE_GENERAL 0
#define KTR_CONTYPE_LINEAR 1
#define KTR_CONTYPE_QUADRATIC 2

/* Request codes handed to the callbacks. */
#define KTR_RC_EVALFC 1     /* objective and constraint values */
#define KTR_RC_EVALGA 2     /* objective gradient and constraint Jacobian */
#define KTR_RC_EVALH 3      /* Hessian of the Lagrangian, objective included */
#define KTR_RC_NEWPOINT 6   /* an iteration has ended (new-point callback) */
#define KTR_RC_EVALHV 7     /* Hessian-vector product (never asked by this library) */
#define KTR_RC_EVALH_NO_F 8 /* Hessian of the constraint part only */

/* Return codes. Callbacks return 0 or one of the evaluation codes; the
 * solve returns 0 for an optimum or one of the others. */
#define KTR_RC_OPTIMAL 0
#define KTR_RC_NEAR_OPT -100         /* acceptable point, tolerances looser than asked */
#define KTR_RC_FEAS_NO_IMPROVE -101  /* feasible, no further progress possible */
#define KTR_RC_FEAS_POINT -103       /* a feasible point was asked for and found */
#define KTR_RC_INFEASIBLE -200       /* locally infeasible */
#define KTR_RC_INFEAS_NO_IMPROVE -201
#define KTR_RC_UNBOUNDED -300
#define KTR_RC_ITER_LIMIT_FEAS -400
#define KTR_RC_TIME_LIMIT_FEAS -401
#define KTR_RC_ITER_LIMIT_INFEAS -410
#define KTR_RC_TIME_LIMIT_INFEAS -411
#define KTR_RC_CALLBACK_ERR -500     /* a callback failed outright */
#define KTR_RC_EVAL_ERR -502         /* an evaluation error the solve could not get past */
#define KTR_RC_OUT_OF_MEMORY -503
#define KTR_RC_USER_TERMINATION -504
#define KTR_RC_BAD_INPUT -505        /* bad arguments, or a call out of order */
#define KTR_RC_BAD_PROBLEM -506      /* a problem the solve cannot take (too few degrees of freedom) */
#define KTR_RC_NOT_SUPPORTED -507    /* a feature this library does not provide */
#define KTR_RC_INTERNAL_ERROR -600

/* Parameter ids this library acts on (every other id in 1001..1999,
 * 2001..2999 and 3001..3999 is accepted and kept without effect). */
#define KTR_PARAM_NEWPOINT 1001
#define KTR_PARAM_HONORBNDS 1002
#define KTR_PARAM_HESSOPT 1008
#define KTR_PARAM_MAXIT 1014
#define KTR_PARAM_OUTLEV 1015
#define KTR_PARAM_SCALE 1017
#define KTR_PARAM_FEASTOL 1022
#define KTR_PARAM_FEASTOLABS 1023
#define KTR_PARAM_MAXTIMECPU 1024
#define KTR_PARAM_BAR_INITMU 1025
#define KTR_PARAM_OPTTOL 1027
#define KTR_PARAM_OPTTOLABS 1028
#define KTR_PARAM_LMSIZE 1038
#define KTR_PARAM_MAXTIMEREAL 1040

#define KTR_HESSOPT_EXACT 1
#define KTR_HESSOPT_LBFGS 6

/* Output: each text the library writes goes through this function when
 * one was given to KTR_new_puts (else to standard output). */
typedef int KTR_puts(const char *text, void *user);

/* The callbacks' form: request code, n, m, Jacobian and Hessian counts,
 * point x (n), multipliers (m + n, constraints first), objective out,
 * constraint values c (m), objective gradient (n), Jacobian values,
 * Hessian values (upper triangle, in the order given at init),
 * Hessian-vector array, the user record of the solve. */
typedef int KTR_callback(int request, int n, int m, int nnzJ, int nnzH, const double *x,
                         const double *lambda, double *obj, double *c, double *objGrad,
                         double *jac, double *hessian, double *hessVector, void *user);

KTR_API KTR_context_ptr KTR_new(void);
KTR_API KTR_context_ptr KTR_new_puts(KTR_puts *fn, void *user);
KTR_API int KTR_free(KTR_context_ptr *kc);
KTR_API int KTR_get_release(int length, char *release);

KTR_API int KTR_init_problem(KTR_context_ptr kc, int n, int objGoal, int objType,
                             const double *xLo, const double *xUp, int m, const int *cType,
                             const double *cLo, const double *cUp, int nnzJ,
                             const int *jacIndexVars, const int *jacIndexCons, int nnzH,
                             const int *hessIndexRows, const int *hessIndexCols,
                             const double *xInitial, const double *lambdaInitial);
KTR_API int KTR_solve(KTR_context_ptr kc, double *x, double *lambda, int evalStatus,
                      double *obj, double *c, double *objGrad, double *jac, double *hess,
                      double *hessVector, void *user);

KTR_API int KTR_set_func_callback(KTR_context_ptr kc, KTR_callback *fn);
KTR_API int KTR_set_grad_callback(KTR_context_ptr kc, KTR_callback *fn);
KTR_API int KTR_set_hess_callback(KTR_context_ptr kc, KTR_callback *fn);
KTR_API int KTR_set_newpoint_callback(KTR_context_ptr kc, KTR_callback *fn);

KTR_API int KTR_set_int_param(KTR_context_ptr kc, int id, int value);
KTR_API int KTR_set_double_param(KTR_context_ptr kc, int id, double value);
KTR_API int KTR_set_char_param_by_name(KTR_context_ptr kc, const char *name, const char *value);

KTR_API int KTR_mip_init_problem(KTR_context_ptr kc, int n, int objGoal, int objType,
                                 int objFnType, const int *xType, const double *xLo,
                                 const double *xUp, int m, const int *cType,
                                 const int *cFnType, const double *cLo, const double *cUp,
                                 int nnzJ, const int *jacIndexVars, const int *jacIndexCons,
                                 int nnzH, const int *hessIndexRows, const int *hessIndexCols,
                                 const double *xInitial, const double *lambdaInitial);
KTR_API int KTR_mip_solve(KTR_context_ptr kc, double *x, double *lambda, int evalStatus,
                          double *obj, double *c, double *objGrad, double *jac, double *hess,
                          double *hessVector, void *user);

KTR_API int KTR_get_number_iters(KTR_context_ptr kc);
KTR_API double KTR_get_mip_abs_gap(KTR_context_ptr kc);
KTR_API int KTR_get_mip_num_nodes(KTR_context_ptr kc);
KTR_API double KTR_get_abs_feas_error(KTR_context_ptr kc);
KTR_API int KTR_get_mip_num_solves(KTR_context_ptr kc);
KTR_API int KTR_get_number_FC_evals(KTR_context_ptr kc);

KTR_API int KTR_addcompcons(KTR_context_ptr kc, int numCompCons, const int *indexList1,
                            const int *indexList2);
KTR_API int KTR_check_first_ders(KTR_context_ptr kc, const double *x, int finiteDiffMethod,
                                 double absThreshold, double relThreshold, int evalStatus,
                                 double obj, const double *c, const double *objGrad,
                                 const double *jac, void *user);
KTR_API int KTR_mip_set_branching_priorities(KTR_context_ptr kc, const int *xPriorities);

#ifdef __cplusplus
}
#endif

#endif
