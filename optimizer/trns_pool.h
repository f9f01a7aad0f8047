/* trns_pool.h: public C interface of the solution pool (TRNS_msp_*) and
 * of the solution enumerator (TRNS_mse_*) of the optimizer library.
 *
 * A pool is a store of named solutions of its own, independent of any
 * problem: solutions are loaded with a name (or get "sol_<id>"), listed,
 * read back, deleted and written as solution files. Identifiers are 1, 2,
 * ... and never reused while the pool lives. A pool attached to a problem
 * (TRNS_msp_probattach) measures what is loaded against that problem
 * (objective, slacks) and applies its duplicate policy.
 *
 * The enumerator finds the n best distinct integer solutions of a MIP:
 * repeated searches on a private copy of the problem, each one excluding
 * the integer assignments found so far, so that solutions come in
 * objective order (ties in the order the searches meet them). Each one
 * is stored in the pool, then the cull handler may delete solutions. */
#ifndef TRNS_POOL_H
#define TRNS_POOL_H

#include "trns.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct trns_msp_s *TRNSmsp;
typedef struct trns_mse_s *TRNSmse;

/* Message handler of a pool or an enumerator: obj is the pool or the
 * enumerator, type 1 information, 3 warning, 4 error. */
typedef int (*TRNSpoolmsg)(void *obj, void *data, void *unused, const char *text, int type,
                           void *unused2);

/* Pool controls and attributes. */
#define TRNS_MSP_DUPLICATESPOLICY 6203 /* 0 keep all, 1 drop exact copies,
                                          2 drop copies within 1e-6 (continuous)
                                          and equal integer columns,
                                          3 drop equal integer columns (default) */
#define TRNS_MSP_SOLUTIONS        6208 /* attribute: solutions held */
#define TRNS_MSP_WRITESLACKS      6213 /* 1: keep slacks of loaded solutions */
#define TRNS_MSP_STOREDCONTROL    6214 /* stored and read back only (default 0) */

TRNS_API int TRNS_msp_create(TRNSmsp *s);
TRNS_API int TRNS_msp_destroy(TRNSmsp s);
TRNS_API int TRNS_msp_probattach(TRNSmsp s, TRNSprob p);
TRNS_API int TRNS_msp_probdetach(TRNSmsp s, TRNSprob p);
TRNS_API int TRNS_msp_setcbmsghandler(TRNSmsp s, TRNSpoolmsg f, void *data);
TRNS_API int TRNS_msp_setintcontrol(TRNSmsp s, int id, int v);
TRNS_API int TRNS_msp_getintcontrol(TRNSmsp s, int id, int *v);
TRNS_API int TRNS_msp_getintattrib(TRNSmsp s, int id, int *v);
/* Stores x[0..ncols-1] under name (null or "": "sol_<id>"). *status 0:
 * stored as *id; 1: a duplicate under the policy, *id the solution it
 * duplicates, nothing stored. With an attached problem ncols must be its
 * column count. */
TRNS_API int TRNS_msp_loadsol(TRNSmsp s, int *id, const double *x, int ncols, const char *name,
                              int *status);
/* *status 0 deleted, 1 no such solution. */
TRNS_API int TRNS_msp_delsol(TRNSmsp s, int id, int *status);
/* Columns first..last of solution id into x, slacks (when kept) into
 * slack (either may be null); *status 0 found, 1 no such solution, 2 no
 * slacks kept; *n the number of columns of the solution. */
TRNS_API int TRNS_msp_getsol(TRNSmsp s, int id, int *status, double *x, double *slack, int first,
                             int last, int *n);
/* Slacks (right-hand side less activity) of rows first..last of problem p
 * at solution id's values, into slack (first..last, last - first + 1
 * values); *status 0 done, 1 no such solution, 2 the solution does not
 * have p's number of columns; *n p's number of rows. */
TRNS_API int TRNS_msp_getslack(TRNSmsp s, TRNSprob p, int id, int *status, double *slack,
                               int first, int last, int *n);
/* Identifiers in the order stored; *n the count, at most room written. */
TRNS_API int TRNS_msp_getsollist(TRNSmsp s, int *ids, int room, int *n);
/* The name, two-step (null buffer: *len with the terminating zero). */
TRNS_API int TRNS_msp_getsolname(TRNSmsp s, int id, char *buf, int size, int *len);
/* Identifier of the solution named name, or 0. */
TRNS_API int TRNS_msp_findsol(TRNSmsp s, const char *name, int *id);
/* Solution id as a solution file of problem p (its column names; flag 'x'
 * writes exact bit patterns), through p's file access. */
TRNS_API int TRNS_msp_writeslxsol(TRNSmsp s, int id, TRNSprob p, const char *file,
                                  const char *flags);

/* Enumerator controls, attributes and metrics. */
#define TRNS_MSE_SOLUTIONS   6600 /* attribute: solutions of the last run held */
#define TRNS_MSE_CULLOBJECT  6601 /* control: solutions culled by objective (default 1) */
#define TRNS_MSE_CULLDIVERSE 6602 /* control: solutions culled by diversity (default -1) */
#define TRNS_MSE_MAXSOLS     6603 /* control: stop after so many solutions found, 0 none */
#define TRNS_MSE_FOUND       6606 /* attribute: solutions found by the last run */
#define TRNS_MSE_STATUS      6607 /* attribute: 0 no run, 1 every solution found,
                                     2 stopped with the n best held (culling or MAXSOLS),
                                     3 stopped by a search limit, 4 infeasible */
#define TRNS_MSE_METRIC_MIPOBJECT 6604 /* the objective value */
#define TRNS_MSE_METRIC_DIVERSITY 6605 /* integer columns different from the best held */

/* Cull handler: called before each new solution (the candidate) is
 * stored. *maxsol is the caller's word given to TRNS_mse_opt; A is the
 * objective of the best solution held, B the candidate's; *flag and
 * *result start at 0. A non-zero *flag on return keeps the candidate out
 * of the pool, and the enumeration ends (solutions come in objective
 * order, so none better remains); *result is the handler's own report
 * and not read. Returns 0 to go on, non-zero to stop with an error. */
typedef int (*TRNSmsecull)(TRNSmse e, TRNSprob p, TRNSmsp s, void *data, int *maxsol, double A,
                           double B, int word, int *flag, int *result);

TRNS_API int TRNS_mse_create(TRNSmse *e);
TRNS_API int TRNS_mse_destroy(TRNSmse e);
TRNS_API int TRNS_mse_setcbmsghandler(TRNSmse e, TRNSpoolmsg f, void *data);
TRNS_API int TRNS_mse_setintcontrol(TRNSmse e, int id, int v);
TRNS_API int TRNS_mse_getintcontrol(TRNSmse e, int id, int *v);
TRNS_API int TRNS_mse_getintattrib(TRNSmse e, int id, int *v);
/* Enumerates the solutions of p into s (attached to p) in the problem's
 * sense; the problem's own results become those of the best solution. */
TRNS_API int TRNS_mse_opt(TRNSmse e, TRNSprob p, TRNSmsp s, TRNSmsecull cull, void *data,
                          int *maxsol);
/* The same after making p a minimisation (maximisation) problem. */
TRNS_API int TRNS_mse_minim(TRNSmse e, TRNSprob p, TRNSmsp s, TRNSmsecull cull, void *data,
                            int *maxsol);
TRNS_API int TRNS_mse_maxim(TRNSmse e, TRNSprob p, TRNSmsp s, TRNSmsecull cull, void *data,
                            int *maxsol);
/* Solutions of the last run still in the pool, sorted by metric (best
 * objective first, most diverse first; ties in the order found): entries
 * first..last (from 1) into ids; *n the number written, *total all held. */
TRNS_API int TRNS_mse_getsollist(TRNSmse e, int metric, int first, int last, int *ids, int *n,
                                 int *total);
/* *status 0 known, 1 not a solution of the last run still held. */
TRNS_API int TRNS_mse_getsolmetric(TRNSmse e, int id, int *status, int metric, double *value);
/* Chooses up to max solutions to cull, worst by metric first: for the
 * objective, the held solutions and, while a cull handler runs, the
 * candidate with objective ref1 (ties: the newest first); for diversity
 * the least diverse held solutions, never the best (ref1, ref2 unused).
 * *flag becomes 1 when the candidate is among the chosen (it is never
 * cleared, so one flag serves a handler's successive calls); it takes a
 * place of max but no identifier is written for it. */
TRNS_API int TRNS_mse_getcullchoice(TRNSmse e, int metric, int *ids, int max, int *n, double ref1,
                                    double ref2, int *flag);

#ifdef __cplusplus
}
#endif

#endif
