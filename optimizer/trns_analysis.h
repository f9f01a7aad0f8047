/* trns_analysis.h: helpers shared by the analyses of a loaded problem
 * (infeasible subsystems, rays, repair, ranging). They work on quiet CLP
 * models of their own built from the problem's matrix, so that the
 * problem's own solver, basis and results stay as they were. Infinite
 * limits are COIN_DBL_MAX here, as CLP wants them. */
#ifndef TRNS_ANALYSIS_H
#define TRNS_ANALYSIS_H

#include "trns_internal.h"

#include <vector>

/* Row limits and column bounds of a matrix, infinities as CLP's. */
struct TrnsLimits {
  std::vector<double> rlo, rup, clo, cup;
};
void trns_limits_of(const TrnsMatrix &m, TrnsLimits *l);
/* The limits of p's LP relaxation as the analyses see it: the matrix's,
 * with every indicator row free (it holds only while it is on, so no
 * infeasibility of the relaxation may rest on it). */
void trns_relaxation_limits(const TRNSprob p, TrnsLimits *l);
bool trns_finite(double v);

/* A quiet CLP model holding the matrix with the given limits and objective
 * (null: zero), tolerances taken from p's controls. */
ClpSimplex *trns_clp_model(TRNSprob p, const TrnsMatrix &m, const TrnsLimits &l,
                           const double *obj);

/* Solves a model; 0 optimal, 1 primal infeasible, 2 unbounded, -1 failure. */
int trns_clp_solve(ClpSimplex *lp);

/* Elastic form of a system: every finite row limit (and, when
 * elasticBounds, every finite column bound, as a row of its own) may be
 * violated at cost 1 per unit (bounds with lower above upper become two
 * rows, one per side). Gives the least total violation and, per
 * row and per column bound, the multiplier of the optimum: positive on a
 * lower limit, negative on an upper one. These multipliers prove the
 * system infeasible when the total is positive. Returns 0 or -1. */
struct TrnsElastic {
  double total = 0;
  int violated = 0;
  std::vector<double> rowmult, colmult;
  std::vector<double> collo, colup;    /* by side: >= 0 lower, <= 0 upper */
};
int trns_elastic_solve(TRNSprob p, const TrnsMatrix &m, const TrnsLimits &l,
                       bool elasticBounds, TrnsElastic *out);

/* Feasibility tolerance used by the analyses. */
double trns_feastol(TRNSprob p);

#endif
