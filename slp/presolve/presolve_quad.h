/* presolve_quad.h: the reformulation step of the nonlinear presolve:
 * convexity of quadratic problems, second-order cones in standard form,
 * quadratic parts moved between the optimizer's matrices and SLP formulas
 * (objective transfer row to a quadratic objective, non-convex quadratic
 * rows and objectives to SLP formulas), and the counted optimizer calls
 * that the formula transformations share with it.
 *
 *   presolve_quad.cpp        slp_transform: the steps in order, convexity,
 *                            the convexity ramp-up, the non-convex objective
 *   presolve_quad_cone.cpp   the second-order cone test
 *   presolve_quad_objrow.cpp slp_transform_objective_row
 *   presolve_quad_slp.cpp    slp_transform_quadratic_to_slp, the formula
 *                            tokens of a triplet list, the counted calls */
#ifndef SLP_PRESOLVE_QUAD_H
#define SLP_PRESOLVE_QUAD_H

#include "presolve.h"

#include <vector>

/* TSLP_REFORMULATE bits */
enum {
  SLP_RF_OBJROW = 0x1, SLP_RF_NONCONVEXOBJ = 0x2, SLP_RF_FORMULAS = 0x4, SLP_RF_QROWS = 0x8,
  SLP_RF_CONES = 0x10, SLP_RF_RAMPUP = 0x20
};
enum {
  SLP_C_REFORMULATE = 12392, SLP_A_CONVEX = 12063, SLP_A_PROBLEMCLASSIFICATION = 12084,
  SLP_A_AD_NFORMULAVARS = 12064, SLP_A_OBJTRANSFEROBJCOEFF = 12710,
  SLP_A_OBJTRANSFERMATRIXCOEFF = 12711
};
#define SLP_TRNS_QCELEMS 1232
#define SLP_TRNS_LPSTATUS 1010
#define SLP_TRNS_OBJRHS 2005

/* slp_transform, slp_transform_objective_row, slp_transform_quadratic_to_slp
 * and slp_transform_formulas are declared in presolve.h. */

/* One quadratic matrix as triplets (x'Qx form of the optimizer's rows). */
struct slp_qtriplets {
  std::vector<int> c1, c2;
  std::vector<double> v;
  size_t size() const { return v.size(); }
};
/* reads row's triplets (-1 the objective) */
int slp_quad_read(TSLPprob p, TRNSprob o, int row, slp_qtriplets *t);
/* Appends the user tokens (infix, unparsed) of sum c * x_i * x_j with
 * c = v on the diagonal and 2v off it, then an end token. */
void slp_quad_tokens(const slp_qtriplets &t, std::vector<int> *types, std::vector<double> *values);
/* 1 when the rows with quadratic matrices form a second-order cone
 * problem in standard form */
int slp_quad_standard_cones(TSLPprob p, TRNSprob o, int *standard);
/* number of coefficients in the store that are not deleted */
int slp_quad_live_coefs(TSLPprob p);

/* Counted optimizer calls: the optimizer's code unchanged, a failure
 * added to TSLP_ERRORTRAP. */
int slp_counted_TRNSchgcoef(TSLPprob p, TRNSprob o, int row, int col, double value);
int slp_counted_TRNSgetcoef(TSLPprob p, TRNSprob o, int row, int col, double *value);
int slp_counted_TRNSchgrhs_one(TSLPprob p, TRNSprob o, int row, double value);
int slp_counted_TRNSchgbounds_one(TSLPprob p, TRNSprob o, int col, char type, double value);
int slp_counted_TRNSaddrows_one(TSLPprob p, TRNSprob o, int nz, char type, double rhs,
                                double range, const int *start, const int *cols,
                                const double *vals);
int slp_counted_TRNSaddcols_one(TSLPprob p, TRNSprob o, double obj, const int *start, int row,
                                double value, double lb, double ub);
int slp_counted_TRNScheckqconvexity(TSLPprob p, TRNSprob o, int n, const int *col1,
                                    const int *col2, const double *value, int sense,
                                    int *result);
/* slp_counted_TRNSgetrhs and slp_counted_TRNSgetqrowqmatrixtriplets are
 * the file subsystem's (mpsfile.h). */

#endif
