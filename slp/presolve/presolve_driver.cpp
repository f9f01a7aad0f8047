/* presolve_driver.cpp: the nonlinear presolve. It sequences optional
 * steps, each switched by a control: formula-space compression, the saved
 * copy for the postsolve, eliminations, the objective transfer row,
 * reformulation, bound tightening and probing on the expression trees,
 * substitution of fixed columns, the presolve passes, and the mark that
 * the problem is presolved. */
#include "presolve.h"
#include "coef.h"
#include "solve/solve.h"

#include <vector>

int slp_construct_find_objective_row(TSLPprob p, int report);
int slp_analytic_presolve_formulas(TSLPprob p, int *count);
int slp_coef_set_optimizer_auto_control(TSLPprob p);

namespace {

/* What the steps share: the two controls, the .nl-with-external-solver
 * mark and whether some step changed the problem. */
struct presolve_run {
  TSLPprob p;
  int on;          /* TSLP_PRESOLVE */
  int ops;         /* TSLP_PRESOLVEOPS */
  bool nl_external = false;
  bool changed = false;
};

int run_eliminations(presolve_run &r) {
  bool common = slp_ia(r.p, SLP_A_NL_COMMONEXPRESSIONS) != 0;
  if (!r.on || (!(r.ops & 0x800) && !common)) return 0;
  if (common && !(r.ops & 0x800))
    ts_printf(r.p, "1Eliminations activated due to .nl common expressions");
  return slp_eliminate(r.p);
}

/* The problem is only the objective transfer row with one coefficient. */
bool single_objective(TSLPprob p) {
  if (slp_nrows(p) != 1 || slp_ncoefs(p) != 1) return false;
  return slp_coefs(p)[1].row == slp_ia(p, TSLP_OBJTRANSFERROW);
}

/* Bound tightening and probing; *stop when infeasibility was proven. */
int tighten_bounds(presolve_run &r, bool *stop) {
  TSLPprob p = r.p;
  int count = 0;
  bool trees = false;
  if (int rc = slp_graph_presolve_reduction(p, &count, &trees)) return rc;
  if (count == -1) {
    ts_printf(p, "1Bound Tightening finds problem infeasible");
    slp_ia(p, TSLP_NLPSTATUS) = 4;
    *stop = true;
    return 0;
  }
  if (count >= 1) {
    ts_printf(p, "1Bound Tightening reduced %d bound%s", count, count == 1 ? "" : "s");
    r.changed = true;
  }
  if (!trees || !slp_ic(p, SLP_C_PROBING)) return 0;
  if (int rc = slp_graph_presolve_probing(p, &count)) return rc;
  if (count >= 1) {
    ts_printf(p, "1Probing reduced %d bound%s", count, count == 1 ? "" : "s");
    r.changed = true;
  }
  return 0;
}

int substitute_and_pass(presolve_run &r) {
  TSLPprob p = r.p;
  int count = 0;
  if (int rc = slp_analytic_presolve_formulas(p, &count)) return rc;
  if (slp_ic(p, SLP_C_PRESOLVELEVEL) >= 2 && !(slp_ia(p, TSLP_STATE) & SLP_STATE_PASSES)) {
    int rc = slp_presolve_passes(p);
    if (rc) return rc;
  }
  if (count) {
    ts_printf(p, "1Presolve removed %i fixed variables", count);
    r.changed = true;
  }
  return 0;
}

void mark_presolved(TSLPprob p) {
  int &st = slp_ia(p, TSLP_PRESOLVESTATE);
  if (st == 0) st = 1;
}

/* The steps after the first reformulation; *done when the presolve ends
 * early with its result. */
int later_steps(presolve_run &r, bool *done) {
  TSLPprob p = r.p;
  bool single = single_objective(p);
  if (!r.nl_external && !single && r.on && (r.ops & 0x8)) {
    if (int rc = tighten_bounds(r, done)) return rc;
    if (*done) return 0;
  }
  if (r.on && !single)
    if (int rc = substitute_and_pass(r)) return rc;
  if (r.changed && r.on && slp_ic(p, 12392 /* TSLP_REFORMULATE */) && slp_ia(p, SLP_A_PRESOLVEELIMINATIONS) == 0) {
    if (int rc = slp_transform(p)) return rc;
    if (slp_ia(p, TSLP_NLPSTATUS) == 2) {
      mark_presolved(p);
      ts_printf(p, "1Problem is nonlinear presolved");
      ts_printf(p, "1Problem solved in presolve phase");
      *done = true;
      return 0;
    }
  }
  if (r.on && slp_ic(p, SLP_C_AUTOTUNE))
    if (int rc = slp_coef_set_optimizer_auto_control(p)) return rc;
  return 0;
}

int presolve_steps(presolve_run &r) {
  TSLPprob p = r.p;
  slp_ensure_equals_column(p);
  slp_ia(p, TSLP_ORIGINALCOLS) = slp_ia(p, TSLP_MODELCOLS);
  slp_ia(p, TSLP_ORIGINALROWS) = slp_ia(p, TSLP_MODELROWS);
  r.nl_external = slp_ia(p, SLP_A_PROBLEMSOURCE) == 3 && slp_ia(p, TSLP_SOLVERSELECTED) == 1;
  if (int rc = slp_presolve_compress_formulas(p)) return rc;
  if (r.on == 1 && !p->presolve_saved_slp)
    if (int rc = slp_presolve_keep_copy(p, p, (TRNSprob)p->trns, 2)) return rc;
  if (int rc = run_eliminations(r)) return rc;
  if (int rc = slp_construct_find_objective_row(p, 1)) return rc;
  if (r.on && slp_ic(p, 12392 /* TSLP_REFORMULATE */)) {
    if (int rc = slp_transform(p)) return rc;
    if (slp_ia(p, TSLP_NLPSTATUS) == 2) {
      ts_printf(p, "1Problem solved in presolve phase");
      return 0;
    }
  }
  bool done = false;
  if (int rc = later_steps(r, &done)) return rc;
  if (done || !r.on) return 0;
  slp_ia(p, TSLP_STATE) |= SLP_STATE_NLPRESOLVED;
  mark_presolved(p);
  ts_printf(p, p->presolve_saved_slp ? "1Problem is nonlinear presolved"
                                     : "1Problem is nonlinear presolved (irreversible)");
  return 0;
}

}  // namespace

int slp_presolve(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!p->trns) return SLP_ERR_CHECK;
  unsigned state = (unsigned)slp_ia(p, TSLP_STATE);
  if (state & SLP_STATE_NLPRESOLVED) return 0;
  if (state & SLP_STATE_CONSTRUCTED) {
    ts_printf(p, "1An already constructed problem cannot be nonlinear presolved");
    return 0;
  }
  presolve_run r{p, slp_ic(p, SLP_C_PRESOLVE), slp_ic(p, SLP_C_PRESOLVEOPS)};
  int rc = presolve_steps(r);
  if (r.on && (r.ops & 0x8)) slp_graph_free_trees(p);
  if (rc) ts_printf(p, "1Error while presolving the problem");
  return rc;
}

extern "C" TSLP_API int TSLPpresolve(TSLPprob p) { SLP_WRAP(slp_presolve(p)); }
