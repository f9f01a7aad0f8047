/*
 * trns_ipopt.h: the C interface of COIN-OR Ipopt (3.11) that the QCQP
 * solve calls, declared here so that the build needs only the
 * distribution's runtime library (its development package brings the
 * MUMPS, ScaLAPACK and MPI development packages with it).
 * These declarations follow the library's documented C interface. The
 * library (with MUMPS, LAPACK and the Fortran runtime behind it) is loaded
 * at the first quadratically constrained solve, not with this library:
 * most processes never solve such a problem, and loading it costs every
 * model that uses the optimizer about a millisecond at its start.
 */
#ifndef TRNS_IPOPT_H
#define TRNS_IPOPT_H

extern "C" {

typedef double IpNumber;
typedef int IpIndex;
typedef int IpBool;
typedef void *IpUserData;
typedef struct IpoptProblemInfo *IpoptProblem;

typedef IpBool (*IpEvalF)(IpIndex n, IpNumber *x, IpBool new_x, IpNumber *obj, IpUserData u);
typedef IpBool (*IpEvalGradF)(IpIndex n, IpNumber *x, IpBool new_x, IpNumber *grad,
                              IpUserData u);
typedef IpBool (*IpEvalG)(IpIndex n, IpNumber *x, IpBool new_x, IpIndex m, IpNumber *g,
                          IpUserData u);
typedef IpBool (*IpEvalJacG)(IpIndex n, IpNumber *x, IpBool new_x, IpIndex m, IpIndex nele,
                             IpIndex *irow, IpIndex *jcol, IpNumber *values, IpUserData u);
typedef IpBool (*IpEvalH)(IpIndex n, IpNumber *x, IpBool new_x, IpNumber obj_factor,
                          IpIndex m, IpNumber *lambda, IpBool new_lambda, IpIndex nele,
                          IpIndex *irow, IpIndex *jcol, IpNumber *values, IpUserData u);

IpoptProblem CreateIpoptProblem(IpIndex n, IpNumber *x_L, IpNumber *x_U, IpIndex m,
                                IpNumber *g_L, IpNumber *g_U, IpIndex nele_jac,
                                IpIndex nele_hess, IpIndex index_style, IpEvalF eval_f,
                                IpEvalG eval_g, IpEvalGradF eval_grad_f,
                                IpEvalJacG eval_jac_g, IpEvalH eval_h);
void FreeIpoptProblem(IpoptProblem problem);
IpBool AddIpoptStrOption(IpoptProblem problem, char *keyword, char *val);
IpBool AddIpoptNumOption(IpoptProblem problem, char *keyword, IpNumber val);
IpBool AddIpoptIntOption(IpoptProblem problem, char *keyword, int val);
typedef IpBool (*IpIntermediateCB)(IpIndex alg_mod, IpIndex iter_count, IpNumber obj_value,
                                   IpNumber inf_pr, IpNumber inf_du, IpNumber mu,
                                   IpNumber d_norm, IpNumber regularization_size,
                                   IpNumber alpha_du, IpNumber alpha_pr, IpIndex ls_trials,
                                   IpUserData u);
IpBool SetIntermediateCallback(IpoptProblem problem, IpIntermediateCB cb);
int IpoptSolve(IpoptProblem problem, IpNumber *x, IpNumber *g, IpNumber *obj_val,
               IpNumber *mult_g, IpNumber *mult_x_L, IpNumber *mult_x_U, IpUserData u);

} // extern "C"

/* The entries of the C interface, taken from the loaded library. */
struct TrnsIpoptApi {
  decltype(&CreateIpoptProblem) create;
  decltype(&FreeIpoptProblem) free;
  decltype(&AddIpoptStrOption) str_option;
  decltype(&AddIpoptNumOption) num_option;
  decltype(&AddIpoptIntOption) int_option;
  decltype(&IpoptSolve) solve;
  decltype(&SetIntermediateCallback) intermediate;  /* how a stop ends a solve */
};

/* The library's entries, loaded at the first call (by its soname, then by
 * the path the build found); null when it cannot be loaded or lacks one,
 * with the reason in *why when why is not null. */
const TrnsIpoptApi *trns_ipopt_api(const char **why);

/* Return codes of IpoptSolve that this library tells apart. */
#define IP_SOLVE_SUCCEEDED 0
#define IP_SOLVED_TO_ACCEPTABLE_LEVEL 1
#define IP_INFEASIBLE_PROBLEM_DETECTED 2
#define IP_DIVERGING_ITERATES 4
#define IP_USER_REQUESTED_STOP 5

#endif
