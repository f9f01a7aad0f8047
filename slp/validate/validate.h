/* validate.h: judging a point of an SLP problem and moving along a step.
 * The validation core (the merit values of the current column values,
 * per-row infeasibilities, the validation attributes and the optional
 * table of violated rows), its point wrappers, the merit test, and the
 * line search that picks how far an SLP iteration moves from the previous
 * iterate towards the LP point. Rows and columns are 1-based here like
 * every managed array; the exported functions count from 0. */
#ifndef SLP_VALIDATE_H
#define SLP_VALIDATE_H

#include "slp_internal.h"

/* Codes of the controls and attributes read and written here. */
enum {
  SLP_V_EQUALSCOLUMN = 12013, SLP_V_VALIDATIONCOUNT = 12029, SLP_V_NLOBJCOL = 12033,
  SLP_V_LSSTUCK = 12049, SLP_V_OBJTRANSFERROW = 12060, SLP_V_OBJTRANSFERCOL = 12061,
  SLP_V_STATE = 12062, SLP_V_EVALERRORS = 12092, SLP_V_SHRINK = 12122,
  SLP_V_ATOL_R = 12126, SLP_V_OBJSENSE = 12146, SLP_V_VALIDATIONTOL_A = 12165,
  SLP_V_VALIDATIONTOL_R = 12166, SLP_V_VALIDATIONINDEX_A = 12167,
  SLP_V_VALIDATIONINDEX_R = 12168, SLP_V_ECFTOL_A = 12189, SLP_V_ECFTOL_R = 12190,
  SLP_V_MERITLAMBDA = 12197, SLP_V_LOG = 12316, SLP_V_LSPATTERNLIMIT = 12381,
  SLP_V_LSITERLIMIT = 12382, SLP_V_FILTER = 12387, SLP_V_OBJTRANSFEROBJCOEFF = 12710,
  SLP_V_OBJTRANSFERMATRIXCOEFF = 12711, SLP_V_VALIDATIONNETOBJ = 12722,
  SLP_V_VALIDATIONINDEX_S = 12723
};

/* Optimizer identifiers used here. */
enum { TRNS_V_FEASTOL = 7003, TRNS_V_OBJCONSTANT = 2005, TRNS_V_QROWELEMS = 1232 };

/* Column flag bits kept out of the validation objective. */
#define SLP_V_NOOBJ_COLS 0x103f00

/* The value in force of a tolerance control (the problem's effective
 * tolerance record; 0 for a code outside it; conv_tolset.cpp). */
double slp_effective_tolerance(TSLPprob p, int code);

/* slp_validate_core.cpp: the merit values of the current column values.
 * mode 0 is silent, any other value prints the table of violated rows at
 * the TSLP_LOG level. Every out pointer and every per-row array (indexed
 * by row number from 1) may be null. */
int slp_linesearch_evaluate_merit(TSLPprob p, int mode, double *sumabs, double *sumscaled,
                                  double *maxabs, int *maxrow, double *obj, double *mark,
                                  double *plus, double *minus, double *infeas);

/* slp_validate_points.cpp: the core at a given point; the column values
 * are restored afterwards. x is 0-based for the first two, indexed by
 * column number from 1 for the last. */
int slp_validate(TSLPprob p);
int slp_validatevector(TSLPprob p, const double *x, double *sumabs, double *sumscaled,
                       double *obj);
int slp_calcslacks(TSLPprob p, const double *x, double *slacks);
int slp_linesearch_evaluate_point(TSLPprob p, const double *x, double *sumabs,
                                  double *sumscaled, double *maxabs, int *maxrow, double *obj);

/* slp_validate_merit.cpp: 1 when the new triple (sum of absolute
 * infeasibilities, sum of scaled ones, objective) is better than the old. */
int slp_merit_accepts(TSLPprob p, double a0, double s0, double f0, double a1, double s1,
                      double f1);
/* whether the objective f1 improves on f0 in the sense given (1 minimise,
 * -1 maximise) by 2 % of f0's size */
int slp_objective_improves(double sense, double f0, double f1);

/* slp_valley_step.cpp: the current point moved further along its
 * displacement from before (n + 1 doubles, column values by column number
 * from 1, the point linearized two iterations ago) while that improves
 * it; *moved is 1 when the column values changed. */
int slp_valley_step(TSLPprob p, const double *before, int *moved);

/* slp_linesearch.cpp: the step from base (n + 1 doubles, element 0 unused)
 * towards the current column values; log is the iteration's record or
 * null. */
struct slp_iterlog_entry;
int slp_linesearch_run(TSLPprob p, const double *base, slp_iterlog_entry *log);
int slp_linesearch_step(TSLPprob p, const double *base, const double *lp, slp_iterlog_entry *log);

/* What the line search writes into the iteration's log record, whose
 * layout the main loop owns: bit 0x40 of the action flag word, and the
 * net objective and the validation's sum of infeasibilities of the
 * accepted point. The defaults are the record's own setters (the
 * iteration log's, slp/iterlog). */
struct slp_linesearch_log_access {
  void (*set_action)(slp_iterlog_entry *log, int bit);
  void (*set_figures)(slp_iterlog_entry *log, double netobj, double suminf);
};
extern slp_linesearch_log_access slp_linesearch_log;
void slp_iterlog_set_action(slp_iterlog_entry *log, int bit);
void slp_iterlog_set_figures(slp_iterlog_entry *log, double netobj, double suminf);

#endif
