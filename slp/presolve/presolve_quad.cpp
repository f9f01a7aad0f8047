/* presolve_quad.cpp: slp_transform, the reformulation step of the
 * nonlinear presolve. The bits of TSLP_REFORMULATE choose its parts:
 * 0x1 the objective transfer row back into a quadratic objective, 0x4 the
 * formula transformations, then for a purely quadratic problem handed to
 * the external solver its convexity (asked of the optimizer, or found by
 * solving it directly with 0x20), and for the SLP solver 0x8 the second
 * order cones in standard form (0x10) or the conversion of quadratic rows
 * to SLP formulas, and 0x2 a non-convex quadratic objective turned into an
 * SLP constraint row through a new free column. */
#include "presolve_quad.h"

#include "../coef/coef.h"
#include "../construct/construct.h"
#include "../mpsfile/mpsfile.h"
#include "slp_revise.h"

namespace {

const char *const kLabel = "non-convex QP transformation";

int rf(TSLPprob p) { return slp_ic(p, SLP_C_REFORMULATE); }

/* Every column at 0 and the "=" column at 1: the point at which the later
 * steps read a quadratic formula's constant, linear and quadratic parts. */
void set_evaluation_point(TSLPprob p) {
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  if (!c) return;
  for (int j = 1; j <= slp_ncols(p); ++j) c[j].value = 0;
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  if (eq >= 1 && eq <= slp_ncols(p)) c[eq].value = 1;
}

void not_convex(TSLPprob p) {
  ts_printf(p, "1Non-convex quadratic problem");
  slp_ia(p, SLP_A_CONVEX) = 2;
}

/* The optimizer solves the problem itself; its outcome decides. */
int ramp_up(TSLPprob p, TRNSprob o) {
  ts_printf(p, "1Quadratic problem, convexity ramp up");
  if (int rc = slp_trns(p, TRNSlpoptimize(o, ""))) return rc;
  int status = 0;
  if (int rc = slp_counted_TRNSgetintattrib(p, o, SLP_TRNS_LPSTATUS, &status)) return rc;
  if (int rc = slp_trns(p, TRNSpostsolve(o))) return rc;
  if (status == 1) {
    if (int rc = slp_coef_fetch_solution(p, 0)) return rc;
    slp_ia(p, SLP_A_CONVEX) = 1;
    slp_ia(p, TSLP_NLPSTATUS) = 2;
    slp_ia(p, TSLP_SOLVERSELECTED) = 2;
  } else if (status == 2) {
    slp_ia(p, SLP_A_CONVEX) = 1;
    slp_ia(p, TSLP_NLPSTATUS) = 4;
    slp_ia(p, TSLP_SOLVERSELECTED) = 2;
  } else {
    slp_ia(p, SLP_A_CONVEX) = 2;
  }
  return 0;
}

/* Convexity of a problem without SLP coefficients for the external
 * solver. */
int quadratic_convexity(TSLPprob p, TRNSprob o) {
  int count = 0;
  if (int rc = slp_counted_TRNSgetqrows(p, o, &count, nullptr)) return rc;
  std::vector<int> rows((size_t)count + 1);
  if (count > 0)
    if (int rc = slp_counted_TRNSgetqrows(p, o, &count, rows.data())) return rc;
  for (int k = 0; k < count; ++k) {
    char type = 0;
    if (int rc = slp_counted_TRNSgetrowtype(p, o, &type, rows[(size_t)k], rows[(size_t)k]))
      return rc;
    if (type == 'E') {
      not_convex(p);
      return 0;
    }
  }
  bool mip = (unsigned)slp_ia(p, TSLP_STATE) & 0x80000000u;
  if (!mip && (rf(p) & SLP_RF_RAMPUP)) return ramp_up(p, o);
  int answer = 0;
  if (int rc = slp_trns(p, TRNScheckproblemconvex(o, &answer))) return rc;
  if (answer == 0) not_convex(p);
  else slp_ia(p, SLP_A_CONVEX) = 1;
  return 0;
}

/* Cones in standard form keep their rows; otherwise the quadratic rows
 * the optimizer cannot keep become SLP formulas. */
int cones_or_conversion(TSLPprob p, TRNSprob o, int elems) {
  if ((rf(p) & SLP_RF_CONES) && slp_quad_live_coefs(p) == 0 && elems != 0) {
    int standard = 0;
    if (int rc = slp_quad_standard_cones(p, o, &standard)) return rc;
    if (standard) {
      ts_printf(p, "1Problem classification: second order cone in standard form");
      slp_ia(p, SLP_A_PROBLEMCLASSIFICATION) = 4;
      slp_ia(p, SLP_A_CONVEX) = 1;
      return 0;
    }
  }
  return slp_transform_quadratic_to_slp(p);
}

/* The new row t = q(x) (an empty equality holding -t and, in the "="
 * column, the formula of q) and the free column t that carries the
 * objective instead of q. */
int add_objective_row(TSLPprob p, TRNSprob o, int *row, int *col) {
  int nrows = 0, ncols = 0;
  if (int rc = slp_counted_TRNSgetintattrib(p, o, TRNS_ROWS, &nrows)) return rc;
  if (int rc = slp_counted_TRNSgetintattrib(p, o, TRNS_COLS, &ncols)) return rc;
  slp_begin_change(p);
  int start[2] = {0, 0};
  int rc = slp_counted_TRNSaddrows_one(p, o, 0, 'E', 0.0, 0.0, start, nullptr, nullptr);
  if (!rc) rc = slp_revise_rows_added_cb(o, p, 1, kLabel);
  if (!rc) rc = slp_counted_TRNSaddcols_one(p, o, 1.0, start, nrows, -1.0, -1e20, 1e20);
  if (!rc) rc = slp_revise_cols_added_cb(o, p, 1, kLabel);
  slp_end_change(p);
  if (rc) return rc;
  *row = nrows;
  *col = ncols;
  slp_items<slp_row>(p, A_ROWS)[nrows + 1].status |= 0x40040;
  slp_items<slp_col>(p, A_COLS)[ncols + 1].flags |= 0x102000;
  return 0;
}

int nonconvex_objective(TSLPprob p, TRNSprob o) {
  slp_qtriplets t;
  if (int rc = slp_quad_read(p, o, -1, &t)) return rc;
  if (t.size() == 0) return 0;
  int answer = 0;
  int sense = (int)slp_dc(p, TSLP_OBJSENSE);
  if (int rc = slp_counted_TRNScheckqconvexity(p, o, (int)t.size(), t.c1.data(), t.c2.data(),
                                               t.v.data(), sense, &answer))
    return rc;
  if (answer == 0) return 0;
  if (int rc = slp_ensure_equals_column(p)) return rc;
  int row = 0, col = 0;
  if (int rc = add_objective_row(p, o, &row, &col)) return rc;
  if (int rc = slp_trns(p, TRNSdelqmatrix(o, -1))) return rc;
  std::vector<int> types;
  std::vector<double> values;
  slp_quad_tokens(t, &types, &values);
  double one = 1.0;
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN) - 1;
  if (int rc = slp_chgcoef(p, row, eq, &one, 0, types.data(), values.data())) return rc;
  slp_items<slp_row>(p, A_ROWS)[row + 1].status |= 0x800;
  ts_printf(p, "1Converted quadratic objective into an SLP constraint");
  if (slp_ia(p, TSLP_OBJTRANSFERCOL) == 0) {
    slp_ia(p, TSLP_STATE) &= ~0x200000;
    return slp_construct_find_objective_row(p, 1);
  }
  return 0;
}

/* Whether every SLP coefficient in place lies in the objective transfer
 * row or in a free row: the problem becomes one the optimizer solves
 * alone once that row is in the objective. */
bool only_transfer_coefficients(TSLPprob p) {
  int row = slp_ia(p, TSLP_OBJTRANSFERROW);
  const slp_coef *c = slp_coefs(p);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k) {
    if (c[k].flags & (SLP_COEF_DELETED | 0x10)) continue;
    if (c[k].row >= 1 && c[k].row != row) return false;
  }
  return true;
}

int transform_steps(TSLPprob p, TRNSprob o, int notknitro) {
  set_evaluation_point(p);
  /* The transfer row goes into the objective only when no other SLP row
   * stays: the SLP iterations with a quadratic objective took an
   * infeasible problem (x1^2 + x2^2 <= 1, x1 + x2 >= 3) and an unbounded
   * one for converged, where they find both with the row kept. */
  if ((rf(p) & SLP_RF_OBJROW) && only_transfer_coefficients(p))
    if (int rc = slp_transform_objective_row(p, notknitro)) return rc;
  if (rf(p) & SLP_RF_FORMULAS)
    if (int rc = slp_transform_formulas(p, notknitro)) return rc;
  if (slp_quad_live_coefs(p) == 0 && slp_ia(p, SLP_A_CONVEX) == 0 &&
      slp_ia(p, TSLP_SOLVERSELECTED) == 1)
    if (int rc = quadratic_convexity(p, o)) return rc;
  int elems = 0;
  slp_counted_TRNSgetintattrib(p, o, SLP_TRNS_QCELEMS, &elems);
  if (elems < 0 || slp_ia(p, TSLP_SOLVERSELECTED) >= 1 || slp_ia(p, SLP_A_CONVEX) == 1) return 0;
  if (rf(p) & SLP_RF_QROWS)
    if (int rc = cones_or_conversion(p, o, elems)) return rc;
  if (slp_ia(p, SLP_A_CONVEX) == 1) return 0;
  if (rf(p) & SLP_RF_NONCONVEXOBJ) return nonconvex_objective(p, o);
  return 0;
}

}  // namespace

int slp_transform(TSLPprob p) {
  if (!p->trns) return SLP_ERR_CHECK;
  TRNSprob o = (TRNSprob)p->trns;
  slp_profile_start(p, 308, 1);
  int notknitro = slp_ia(p, TSLP_SOLVERSELECTED) == 1 ? 0 : 1;
  int rc = transform_steps(p, o, notknitro);
  if (rc) slp_report(p, 12194);
  slp_profile_stop(p, 308, 1);
  return rc;
}
