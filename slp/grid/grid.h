/* grid.h: delta types of SLP variables and the grid heuristics.
 *
 * A delta type restricts how an SLP variable moves away from its
 * linearization point: 1 stepwise (at least one step value), 2 grid (on
 * the grid initial value + k * step value), 3 explore (stored and
 * counted only). The grid heuristics try grid points of the grid
 * variables on working copies of the problem before the SLP iterations,
 * judge them by validation and by full SLP solves, move the main
 * problem's grid variables to the best point found and copy the best
 * solved copy (the winner) back into the main problem. */
#ifndef SLP_GRID_H
#define SLP_GRID_H

#include "slp_internal.h"
#include "solve/solve.h"

#include <vector>

/* Codes of the controls and attributes read and written here. */
enum {
  GR_EXPLOREDELTAS = 11993, GR_SEMICONTDELTAS = 11994, GR_INTEGERDELTAS = 11995,
  GR_UNCONVERGED = 12003, GR_SBXCONVERGED = 12004, GR_NLPSTATUS = 12044, GR_STOPSTATUS = 12089,
  GR_ERRORCOST = 12113, GR_OBJSENSE = 12146, GR_VALIDATIONINDEX_R = 12168, GR_OBJVAL = 12179,
  GR_VALIDATIONTARGET_R = 12209, GR_VALIDATIONTARGET_K = 12210, GR_LOG = 12316,
  GR_MAXTIME = 12366, GR_HEURSTRATEGY = 12400, GR_GRIDHEURSELECT = 12412,
  GR_CURRENTERRORCOST = 12702, GR_XTIME = 12703, GR_PENALTYDELTATOTAL = 12706,
  GR_VALIDATIONNETOBJ = 12722, GR_VALIDATIONINDEX_S = 12723
};
/* Optimizer identifiers used here. */
enum { GR_TRNS_OUTPUTLOG = 8035 };

/* Delta types. */
enum { SLP_DELTA_NONE = 0, SLP_DELTA_SEMICONT = 1, SLP_DELTA_INTEGER = 2, SLP_DELTA_EXPLORE = 3 };

/* ---- grid_deltatypes.cpp ---- */
int slp_chgdeltatype(TSLPprob p, int n, const int *cols, const int *types, const double *values);
void slp_deltatype_round_step(TSLPprob p, int var, double *step);
/* mode 1 fixes the column at the snapped value, -1 gives it its own
 * bounds back, any other value changes no bound */
int slp_grid_snap_variable(TSLPprob p, int var, int mode);
/* the variable's own bounds (-1e20 and 1e20 for none) */
void slp_grid_var_bounds(TSLPprob p, int var, double *lb, double *ub);

/* ---- the heuristics' shared pieces (grid_work.cpp) ---- */
/* The validation triple of a problem: net objective, sum of
 * infeasibilities, relative validation index. */
struct grid_triple { double N, S, R; };
/* The winner: one solved copy with its own optimizer problem. */
struct grid_winner {
  TSLPprob p = nullptr;
  TRNSprob o = nullptr;
};
/* A working copy of the main problem. */
struct grid_copy {
  TSLPprob p = nullptr;
  TRNSprob o = nullptr;
};
/* The grid variables in SLP-variable order (position k at index k - 1). */
std::vector<int> slp_grid_positions(TSLPprob p);
int slp_grid_limits(TSLPprob p, const std::vector<int> &pos, double *lo, double *hi);
double slp_grid_step(TSLPprob p, int var);
double slp_grid_value(TSLPprob p, int var);
void slp_grid_set_value(TSLPprob p, int var, double v);
grid_triple slp_grid_triple_of(TSLPprob p);
int slp_grid_better(TSLPprob p, const grid_triple &best, const grid_triple &cand);
/* a vector of n + 1 doubles from the library's memory (12005 on failure) */
double *slp_grid_vector(TSLPprob p, int n);
void slp_grid_free_vector(TSLPprob p, double *v);
/* creates the copy and fills it from p (mode 0) under name */
int slp_grid_copy_create(TSLPprob p, grid_copy *c, const char *name);
int slp_grid_copy_refresh(TSLPprob p, grid_copy *c);
/* destroys the copy: the status of the last destruction when it had an
 * optimizer problem, else rc */
int slp_grid_copy_destroy(TSLPprob p, grid_copy *c, int rc);
int slp_grid_silent_validate(TSLPprob p);
grid_triple slp_grid_initial_triple(TSLPprob p, const grid_winner *w);
/* 1: stop the search now (normal end); otherwise sets the copy's limit */
int slp_grid_time_check(TSLPprob p, grid_copy *c, const grid_winner *w);
double slp_grid_elapsed(TSLPprob p);
int slp_grid_evaluate(TSLPprob p, grid_copy *c, const std::vector<int> &pos, const double *x,
                      grid_triple *q);
/* minimize or maximize the copy; *ok: its NLP status is 1 or 2 */
int slp_grid_solve(TSLPprob p, TSLPprob copy, const char *flags, bool *ok);
int slp_grid_keep_winner(TSLPprob p, grid_winner *w, TSLPprob solved);
void slp_grid_report_improvement(TSLPprob p, const grid_triple &q);
void slp_grid_report_winner(TSLPprob p, TSLPprob winner, bool always_converged);
/* the cyclic and randomized searches' move sizes halved; true while moving */
bool slp_grid_shrink(TSLPprob p, const std::vector<int> &pos, double *m);

/* ---- the searches ---- */
int slp_grid_cyclic_search(TSLPprob p, grid_winner *w, int mode, const char *flags);
int slp_grid_enumerate(TSLPprob p, uint32_t seed, grid_winner *w, double t0, double tmin,
                       double cooling, int mode, const char *flags);
int slp_grid_full_enumeration(TSLPprob p, grid_winner *w, const char *flags);
int slp_grid_solve_candidate(TSLPprob p, int snapmode, grid_winner *w, const char *flags);
int slp_grid_heuristics(TSLPprob p, const char *flags);

#endif
