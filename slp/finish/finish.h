/* finish.h: the last steps of the SLP solve and two choices made before
 * it: the clean-up of a barrier solution to a vertex, the solution pool
 * written at the exit, the node tests and the mixed-integer return of the
 * loop, the choice between the SLP method and Knitro with the
 * classification of the problem, and the row marks that classification
 * reads.
 *
 * The routines of other parts of the library that these steps call are
 * reached through the table slp_finish_route (tests put stand-ins into
 * it); its defaults call the owners by their own names, through weak
 * references for the owners not linked into this library yet. */
#ifndef SLP_FINISH_H
#define SLP_FINISH_H

#include "../solve/solve.h"

#include <cstdint>

/* Controls and attributes read or written here. */
enum {
  /* integer attributes */
  FN_TRIGONOMETRIALS = 11991, FN_WASPUREBARRIER = 11992, FN_SEMICONTDELTAS = 11994,
  FN_INTEGERDELTAS = 11995, FN_BARSTALLING = 11997, FN_ITER = 12001, FN_ERRORTRAP = 12027,
  FN_HAVESOLUTION = 12045, FN_STATE = 12062, FN_CONVEX = 12063, FN_KNITRO_HOOKED = 12071,
  FN_SOLVERSELECTED = 12075, FN_PROBLEMSOURCE = 12078, FN_PROBLEMCLASS = 12084,
  FN_OBJTRANSFERROW = 12060, FN_OBJTRANSFERCOL = 12061,
  /* double controls */
  FN_OBJSENSE = 12146, FN_MIPCUTOFF_A = 12158, FN_MIPCUTOFF_R = 12159, FN_MIPOTOL_A = 12160,
  FN_MIPOTOL_R = 12161,
  /* integer controls */
  FN_ALGORITHM = 12301, FN_DEBUG = 12310, FN_LOG = 12316, FN_SBSTART = 12320,
  FN_ANALYZE = 12332, FN_MIPALGORITHM = 12336, FN_MIPCUTOFFLIMIT = 12340, FN_MIPOCOUNT = 12341,
  FN_MIPCUTOFFCOUNT = 12370, FN_BARSTARTOPS = 12411,
};

/* Optimizer identifiers. */
enum {
  FN_O_COLS = 1018, FN_O_LPITER = 1009, FN_O_LPSTATUS = 1010, FN_O_MIPSTATUS = 1011, FN_O_ENTITIES = 1032,
  FN_O_BARITER = 5001, FN_O_LPOBJ = 2001, FN_O_POOLCOUNT = 6208,
  FN_O_POOLDUPLICATES = 6203, FN_O_POOL6214 = 6214,
};

/* Action flag of an iteration-log record: a clean-up to a vertex
 * solution was forced after this iteration (letter s). */
#define FN_ACT_CLEANUP 0x8000u

/* ---- routines of other parts, by their owners' names ---- */
int slp_hook_knitro(TSLPprob p, int report, int len, char *release, char *path);
int slp_observer_save_iteration(TSLPprob p, int mode);
int slp_construct_find_objective_row(TSLPprob p, int report);

/* The table through which these steps reach them. */
struct slp_finish_routes {
  int (*hook_knitro)(TSLPprob, int, int, int, int);
  int (*find_objective_row)(TSLPprob, int);
  int (*solve_linearization)(TSLPprob, TRNSprob, char *, int, uint32_t *, int *, int *);
  int (*save_iteration)(TSLPprob, int);
  int (*report_iteration)(TSLPprob, int, int, int, int);
  int (*fetch_solution)(TSLPprob, int);
};
extern slp_finish_routes slp_finish_route;
slp_finish_routes slp_finish_default_routes();

/* ---- clean-up to a vertex solution (finish_vertex.cpp) ---- */
/* After clamping, before the best-merit step: 0 when the solution is
 * final; 1 when the iterations resume (the barrier is off for the rest
 * of the solve and the record of iteration TSLP_ITER carries the flag
 * when TSLP_LOG >= 1): the caller runs the end-of-iteration steps and
 * the next iteration. */
int slp_vertex_cleanup(TSLPprob p);

/* ---- the solution pool (finish_pool.cpp) ---- */
/* The problem's pool, created once (duplicate policy 0, control 6214
 * 0): 0 or the optimizer's code, counted. */
int slp_create_solution_pool(TSLPprob p);
/* The pool at the exit of a solve (the caller checks TSLP_ANALYZE bits
 * 0x7): its count printed, with bit 0x20 its solutions written to
 * "<problem>_<solution>.slx". 0, -1 or the code of a failure that the
 * solve returns (pool reads and writes are only counted). */
int slp_solution_pool_report(TSLPprob p);

/* ---- node tests (finish_node.cpp) ---- */
/* The shares of the problem object that the mixed-integer search and
 * the loop's node tests use: the incumbent objective and its marker
 * (negative while there is none), and the node result mark (1 cut off
 * for a poor objective, 0 ended because its objective stopped
 * changing). */
double &slp_mip_incumbent(TSLPprob p);
int &slp_mip_incumbent_mark(TSLPprob p);
int &slp_mip_node_result(TSLPprob p);
/* The node tests of iteration L->k of a node problem (TSLP_STATE bit
 * 0x100): SLP_STAGE_GO (go on with the convergence tests; also off a
 * node problem), SLP_STAGE_NEXT (the node's last iteration: go to the
 * end-of-iteration steps), SLP_STAGE_EXIT (cut off or not changing: the
 * solve ends through the common ending, L->result 0, no
 * post-termination checks and no final report). */
int slp_node_tests(TSLPprob p, slp_loop *L);

/* ---- the mixed-integer return (finish_mipreturn.cpp) ---- */
/* The fixed LP copy of the problem object (an optimizer problem), or null. */
TRNSprob &slp_mip_fixed_copy(TSLPprob p);
/* The mixed-integer return of iteration L->k (bit 0x200 of
 * TSLP_MIPALGORITHM, TSLP_STATE without 0x40000, LP status 1 in the
 * iteration's record, MIP status 4 or 6): the integer solution fixed in a
 * fresh copy that is solved as an LP and read back. *taken is 1 when the
 * copy's solution was read (skip the infeasibility count and the node
 * tests, go on with the convergence tests), else 0 (go on with the main
 * problem's solution). Returns 0 or the optimizer's code (counted), with
 * which the solve ends. */
int slp_mip_return(TSLPprob p, slp_loop *L, int *taken);
/* Removes the fixed copy (its ".sol" file, the copy, the second-problem
 * record): 0 or the code of a failed name query (counted). */
int slp_remove_fixed_copy(TSLPprob p);
/* The ending of the iterations' share: the fixed copy removed when the
 * return is on, and status bit 0x20 in *word when the main problem has
 * no integer solution then. 0 or the failure's code, which ends the
 * solve. */
int slp_mip_return_ending(TSLPprob p, uint32_t *word);

/* ---- solver choice and classification (finish_classify.cpp) ---- */
/* With TSLP_SOLVERSELECTED -1: 0 (SLP) or 1 (Knitro), the
 * classification and the count of trigonometrical calls. Returns 0. */
int slp_classify_problem(TSLPprob p);
/* The row marks RowQualify: 2 SLP coefficients outside the "=" column,
 * 4 only two-column products in it, 0x400 another formula in it.
 * Returns 0. */
int slp_mark_quadratic_rows(TSLPprob p);

#endif
