/* trns_premap.cpp: the columns of the driver's preprocessed search model
 * in the problem's own numbering.
 *
 * The driver's preprocessing runs passes of CoinUtils' presolve, each
 * from the model the pass before left (its columns a subset of that
 * model's, in their order) to a smaller one, with probing and tightening
 * in between that change bounds and rows but no columns. A pass whose
 * transformations only fix columns at values of their own (fixed bounds,
 * dominated or empty columns) and drop, tighten or keep rows leaves every
 * kept column the same variable, and every removed one at a constant:
 * then a point of the search model is a point of the problem, each column
 * in its place and the removed ones at their constants. The constants are
 * what the pass's own postsolve gives them, taken once on copies of the
 * pass's two models. Any other transformation (a column substituted out,
 * merged with a duplicate, or set from its row's activity; columns the
 * preprocessing adds) has no such map, and the search is not mapped. */
#include "trns_premap.h"

#include "CbcModel.hpp"
#include "CbcSimpleInteger.hpp"
#include "CglPreProcess.hpp"
#include "CoinMessageHandler.hpp"
#include "CoinPresolveMatrix.hpp"
#include "OsiPresolve.hpp"
#include "OsiSolverInterface.hpp"

#include <cstring>
#include <memory>

void TrnsColumnMap::to_problem(const double *xm, double *x) const {
  std::copy(fixed.begin(), fixed.end(), x);
  for (size_t k = 0; k < orig.size(); ++k) x[orig[k]] = xm[k];
}

/* OsiPresolve keeps the list of a pass's transformations to itself; it is
 * read here through a member pointer made by explicit instantiation (which
 * C++ allows for private members). */
struct TrnsPresolveActions {
  typedef const CoinPresolveAction *OsiPresolve::*type;
  friend type trns_actions_member(TrnsPresolveActions);
};
template <typename Tag, typename Tag::type Member> struct TrnsMemberOf {
  friend typename Tag::type trns_actions_member(Tag) { return Member; }
};
template struct TrnsMemberOf<TrnsPresolveActions, &OsiPresolve::paction_>;

/* Transformations that remove a column only at a value of its own and
 * otherwise drop or reshape rows. */
static bool trns_constant_action(const CoinPresolveAction *a) {
  static const char *const names[] = {
      "remove_fixed_action", "make_fixed_action", "drop_empty_cols_action",
      "drop_empty_rows_action", "useless_constraint_action", "slack_doubleton_action",
      "drop_zero_coefficients_action", "remove_dual_action"};
  for (const char *n : names)
    if (strcmp(a->name(), n) == 0) return true;
  return false;
}

static bool trns_pass_constant(const OsiPresolve &pass) {
  for (const CoinPresolveAction *a = pass.*trns_actions_member(TrnsPresolveActions()); a;
       a = a->next)
    if (!trns_constant_action(a)) return false;
  return true;
}

/* The values a pass's postsolve gives the columns of its input model, on
 * copies of its two models (the pass is pointed at them for the call). */
static bool trns_pass_values(OsiPresolve &pass, std::vector<double> *values) {
  OsiSolverInterface *in = pass.originalModel(), *out = pass.model();
  if (!in || !out) return false;
  CoinMessageHandler quiet;  /* outlives the copies that use it */
  quiet.setLogLevel(0);
  std::unique_ptr<OsiSolverInterface> inCopy(in->clone()), outCopy(out->clone());
  outCopy->passInMessageHandler(&quiet);
  pass.setOriginalModel(inCopy.get());
  pass.setPresolvedModel(outCopy.get());
  pass.postsolve(false);
  pass.setOriginalModel(in);
  pass.setPresolvedModel(out);
  const double *x = inCopy->getColSolution();
  values->assign(x, x + inCopy->getNumCols());
  return true;
}

bool trns_premap_possible(TRNSprob p, const CbcModel &model) {
  const OsiSolverInterface &si = *model.solver();
  const int *orig = model.originalColumns();
  int n = si.getNumCols();
  if (!orig || n > p->m.ncols) return false;
  for (int i = 0; i < model.numberObjects(); ++i)
    if (!dynamic_cast<const CbcSimpleInteger *>(model.object(i))) return false;
  for (int k = 0; k < n; ++k) {
    if (orig[k] < 0 || orig[k] >= p->m.ncols || (k > 0 && orig[k] <= orig[k - 1])) return false;
    /* no special entities reach the preprocessing */
    if (si.isInteger(k) != (strchr("IB", p->m.coltype[orig[k]]) != nullptr)) return false;
  }
  return true;
}

bool trns_premap_build(TRNSprob p, const CbcModel &model, TrnsColumnMap *map) {
  CglPreProcess *pre = model.preProcess();
  int ncols = p->m.ncols;
  if (!pre || !trns_premap_possible(p, model)) return false;
  if (!pre->originalModel() || pre->originalModel()->getNumCols() != ncols) return false;
  if (!pre->startModel() || pre->startModel()->getNumCols() != ncols) return false;
  /* problem column of each column of the current pass's input */
  std::vector<int> toOrig(ncols);
  for (int j = 0; j < ncols; ++j) toOrig[j] = j;
  map->fixed.assign(ncols, 0.0);
  int passes = pre->numberSolvers() == 99 ? 1 : pre->numberSolvers();  /* 99: one plain presolve */
  for (int k = 0; k < passes; ++k) {
    OsiPresolve *pass = pre->presolve(k);
    if (!pass) continue;
    if (!pass->originalModel() || pass->originalModel()->getNumCols() != (int)toOrig.size())
      return false;
    if (!pass->model() || !trns_pass_constant(*pass)) return false;
    const int *kept = pass->originalColumns();
    int nout = pass->model()->getNumCols();
    std::vector<char> stays(toOrig.size(), 0);
    for (int c = 0; c < nout; ++c) {
      if (kept[c] < 0 || kept[c] >= (int)toOrig.size()) return false;
      stays[kept[c]] = 1;
    }
    if (nout < (int)toOrig.size()) {
      std::vector<double> values;
      if (!trns_pass_values(*pass, &values)) return false;
      for (size_t c = 0; c < toOrig.size(); ++c)
        if (!stays[c]) map->fixed[toOrig[c]] = values[c];
    }
    std::vector<int> next(nout);
    for (int c = 0; c < nout; ++c) next[c] = toOrig[kept[c]];
    toOrig.swap(next);
  }
  const int *orig = model.originalColumns();
  int n = model.solver()->getNumCols();
  if ((int)toOrig.size() != n) return false;
  for (int c = 0; c < n; ++c)
    if (toOrig[c] != orig[c]) return false;
  map->orig = toOrig;
  for (int j : map->orig) map->fixed[j] = 0;
  return true;
}
