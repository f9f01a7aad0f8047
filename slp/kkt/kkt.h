/* kkt.h: the first-order optimality check of a solution of an SLP problem
 * (the auxiliary problem "KKT_dual": one multiplier column per model row,
 * one stationarity row per model column, the Jacobian at the point as its
 * matrix and the objective gradient as its right-hand side), and the
 * Slater check, which asks whether the nonlinear inequality rows can all
 * hold strictly at once. Rows and columns are 1-based like every managed
 * array; the optimizer counts from 0. */
#ifndef SLP_KKT_H
#define SLP_KKT_H

#include "slp_internal.h"
#include "trns_revise.h"

/* Codes of the controls and attributes used here. */
enum {
  KKT_STATUS = 12002, KKT_EQUALSCOLUMN = 12013, KKT_NLPSTATUS = 12044,
  KKT_USEDERIVATIVES = 12037, KKT_OBJTRANSFERROW = 12060, KKT_OBJTRANSFERCOL = 12061,
  KKT_STATE = 12062, KKT_JACOBIANMODE = 12073, KKT_OBJSENSE = 12146, KKT_OBJVAL = 12179,
  KKT_ECFTOL_A = 12189, KKT_ECFTOL_R = 12190, KKT_VALIDATIONTOL_K = 12205,
  KKT_DEBUG = 12310, KKT_LOG = 12316, KKT_VALIDATIONINDEX_K = 12718
};
/* The dimensions of the kept basis of the repair (KKTrepRow, KKTrepCol). */
enum { KKT_D_REPROW = 47, KKT_D_REPCOL = 48 };
/* Profiling section of the validation. */
enum { KKT_PROFILE_SECTION = 35 };

/* kkt_validate.cpp: the validation. calc: 0 recalculate the reduced costs
 * from the solution's multipliers, 1 search the multipliers that minimise
 * the KKT violations, 2 both; qual: active rows and columns by activity
 * (0), by basis status (1), by either (2); update: write the adjusted
 * multipliers and reduced costs into the solution; tol: the relaxation
 * limit of the search (0 or 1e20: none); report: print; *lpstatus (may be
 * null) receives KKT_dual's final LP status. */
int slp_kkt_validate(TSLPprob p, int calc, int qual, int update, double tol, int report,
                     int *lpstatus);
/* Whether a point that passed the first-order check is a minimum: a
 * multiplier search as above (quietly, by activity or basis, nothing
 * updated), then *estimate receives the objective, in its own units, that
 * the point can still lose by the multiplier-weighted infeasibility and
 * complementarity, or (with no row or bound active) by the actual
 * decrease that the objective's second-order model finds (kkt_descent.cpp);
 * 0 without evidence. The first-order index in force is kept. */
int slp_kkt_descent_check(TSLPprob p, double *estimate);
/* the exported form: only a converged solve (NLP status 1 or 2) is
 * validated, with the report on; -3 otherwise */
int slp_validatekkt(TSLPprob p, int calc, int qual, int update, double tol);

/* kkt_search.cpp: the repair callback (the context's first word is the SLP
 * problem); it loads the basis kept by the last validation before the
 * relaxed solve (phase 1) and keeps the basis after it. */
int slp_kkt_repair_cb(TRNSprob o, void *context, int phase);
/* The KKT violation of a solved KKT_dual: its row slacks and multipliers,
 * the greater-than weights of its rows and the lower-bound weights of its
 * columns (0-based, as KKT_dual counts); 0 or the optimizer's code. */
int slp_kkt_violation_measure(TSLPprob p, TRNSprob kd, const double *slacks,
                              const double *mult, const double *gtweight,
                              const double *lbweight, double *maxviol, double *sumviol);

/* kkt_slater.cpp: the Slater check; *result -1 without a verdict, 0 with
 * a nonlinear equality or range row, else the largest common slack that
 * the test problem reached. */
int slp_checkslater(TSLPprob p, double *result);

/* What the Slater check asks of other parts of the library, as a table so
 * that tests can stand in for the solve (kkt_seams.cpp holds the
 * defaults): the nonlinear postsolve, the removal of the augmentation,
 * the maximisation by the SLP solve, and the handlers that keep the SLP
 * column data in step when the check adds its test column (count columns
 * appended, with a reason text) and deletes it (0-based indices; a
 * non-zero answer refuses, with a text in msg, 256 characters). */
struct slp_kkt_routes {
  int (*postsolve)(TSLPprob p);
  int (*unconstruct)(TSLPprob p);
  int (*maxim)(TSLPprob p, const char *flags);
  int (*cols_added)(TSLPprob p, int count, const char *reason);
  int (*cols_deleted)(TSLPprob p, int count, const int *cols, char *msg);
};
extern slp_kkt_routes slp_kkt_route;
void slp_kkt_route_defaults();

#endif
