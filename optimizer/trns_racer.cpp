/* trns_racer.cpp: the racer of a MIP search on several threads
 * (trns_mippre_search). The driver's search model, just before its
 * branch and bound, is preprocessed and holds the driver's cut
 * generators, heuristics and strategy; the racer is a copy of it (as CBC
 * copies a model for its own root searches on threads) whose branch and
 * bound runs on CBC's threads, so that it neither solves the root LP nor
 * preprocesses a second time, and reads no command words (which the
 * driver reads under a lock of the process). Its incumbent is in the
 * preprocessed model's columns: when it ends first, its end goes onto the
 * driver's search model in place of that model's own, and the driver's
 * postprocessing takes it back into the problem's columns. */
#include "trns_racer.h"

#include "CbcModel.hpp"
#include "CoinWarmStart.hpp"
#include "OsiClpSolverInterface.hpp"

std::unique_ptr<TrnsRacer> trns_racer_new(TRNSprob p, const CbcModel &search) {
  std::unique_ptr<TrnsRacer> r(new TrnsRacer);
  r->searchHandler.reset(trns_new_kept_handler(p, p->searchHandler->logLevel(), &r->kept));
  r->lpHandler.reset(trns_new_kept_handler(p, p->handler->logLevel(), &r->kept));
  r->model.reset(new CbcModel(search));
  r->model->passInMessageHandler(r->searchHandler.get());
  OsiSolverInterface *solver = r->model->solver();
  if (solver) solver->passInMessageHandler(r->lpHandler.get());
  trns_attach_mip_events(p, r->model.get(), &r->quit);
  if (auto *osi = dynamic_cast<OsiClpSolverInterface *>(solver))
    trns_attach_lp_events(p, osi->getModelPtr(), &r->quit);
  return r;
}

bool trns_racer_search(TrnsRacer &r, int threads) {
  try {
    r.model->setNumberThreads(threads);
    r.model->branchAndBound();
    return true;
  } catch (...) {
    return false;
  }
}

/* The solver of to at the state from's branch and bound left its solver
 * in: the same column bounds (the integers fixed at the incumbent) and
 * basis, solved again (no iterations from that basis). */
static bool trns_solver_at_end_of(OsiSolverInterface &to, const OsiSolverInterface &from) {
  if (to.getNumCols() != from.getNumCols() || to.getNumRows() != from.getNumRows()) return false;
  to.setColLower(from.getColLower());
  to.setColUpper(from.getColUpper());
  std::unique_ptr<CoinWarmStart> basis(from.getWarmStart());
  if (basis) to.setWarmStart(basis.get());
  to.resolve();
  return to.isProvenOptimal();
}

bool trns_racer_put_end(const TrnsRacer &r, CbcModel &search) {
  const CbcModel &from = *r.model;
  const double *x = from.bestSolution();
  if (x) {
    OsiSolverInterface *to = search.solver();
    const OsiSolverInterface *end = from.solver();
    if (!to || !end || !trns_solver_at_end_of(*to, *end)) return false;
  }
  search.deleteSolutions();
  if (x) search.setBestSolution(x, from.solver()->getNumCols(), from.getMinimizationObjValue());
  search.moveInfo(from);  /* bound, statuses, nodes, iterations, solutions */
  return true;
}
