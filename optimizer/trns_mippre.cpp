/* trns_mippre.cpp: the search of an unwatched MIP through CBC's solver
 * driver (CbcMain0/CbcMain1), the code behind the cbc command line. It
 * preprocesses the problem (probing, clique equalities, tightened bounds
 * and coefficients, fixed and removed columns and rows), tunes cuts,
 * heuristics and strong branching as that command does, searches the
 * smaller, renumbered problem and takes the incumbent back into the
 * problem's own columns.
 *
 * Since nothing of the preprocessed problem is in the problem's numbering
 * while the search runs, this path is taken only when nothing looks at
 * the search from outside: no search callback, no MIP log or cut log
 * callback, no start solution or incumbent to continue from, no
 * directives, no special ordered sets and no semi-continuous or partial
 * integer columns; and the PRESOLVE control (8011) is not 0. Otherwise the
 * search runs on the original problem (trns_mip.cpp). The controls reach
 * the driver as its command words; the interrupt flag reaches it through
 * the event handlers, which the driver's copies of the model keep. */
#include "trns_mippre.h"

#include "trns_dirs.h"
#include "trns_search.h"

#include "CbcModel.hpp"
#include "CbcSolver.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

/* Handlers of worker threads and of barrier iterations see nothing of a
 * MIP search (it runs serially, on the calling thread, without barrier):
 * they do not make it watched. */
static bool trns_watched_search(TRNSprob p) {
  if (trns_cb_any(p, TRNS_CBK_GLOBALLOG) || trns_cb_any(p, TRNS_CBK_CUTLOG)) return true;
  for (int k = TRNS_CBK_CHGNODE; k < TRNS_CBK_COUNT; ++k)
    if (k != TRNS_CBK_BARITERATION && trns_cb_any(p, k)) return true;
  return false;
}

static bool trns_special_entities(TRNSprob p) {
  if (p->m.nsets() > 0) return true;
  for (int j = 0; j < p->m.ncols; ++j)
    if (strchr("SRP", p->m.coltype[j])) return true;
  return false;
}

bool trns_mippre_wanted(TRNSprob p, bool hasStart) {
  if (trns_ictl(p, TRNS_PRESOLVE) == 0 || hasStart) return false;
  if (p->starts && (!p->starts->x.empty() || !p->starts->user.empty())) return false;
  if (p->dirs && !p->dirs->empty()) return false;
  return !trns_watched_search(p) && !trns_special_entities(p);
}

static std::string trns_num(double v) {
  char buf[40];
  snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

/* The driver's command words for the controls of p. */
static std::vector<std::string> trns_driver_words(TRNSprob p) {
  std::vector<std::string> w = {"trns", "-log", trns_ictl(p, TRNS_OUTPUTLOG) ? "1" : "0"};
  double tol = trns_dctl(p, TRNS_MIPTOL);
  if (tol > 0) w.insert(w.end(), {"-integerTolerance", trns_num(tol)});
  w.insert(w.end(), {"-allowableGap", trns_num(trns_dctl(p, TRNS_MIPABSSTOP))});
  w.insert(w.end(), {"-ratioGap", trns_num(trns_dctl(p, TRNS_MIPRELSTOP))});
  int maxnode = trns_ictl(p, TRNS_MAXNODE);
  if (maxnode > 0) w.insert(w.end(), {"-maxNodes", std::to_string(maxnode)});
  int maxtime = trns_ictl(p, TRNS_MAXTIME);
  if (maxtime > 0) w.insert(w.end(), {"-seconds", std::to_string(maxtime)});
  int maxsol = trns_ictl(p, TRNS_MAXMIPSOL);
  if (maxsol > 0) w.insert(w.end(), {"-maxSolutions", std::to_string(maxsol)});
  w.insert(w.end(), {"-solve", "-quit"});
  return w;
}

static int trns_driver_hook(CbcModel *, int) { return 0; }

bool trns_mippre_search(TRNSprob p, CbcModel &model) {
  CbcSolverUsefulData data;
  data.useSignalHandler_ = false;  /* interrupts come through TRNSinterrupt */
  data.noPrinting_ = trns_ictl(p, TRNS_OUTPUTLOG) == 0;
  CbcMain0(model, data);
  std::vector<std::string> words = trns_driver_words(p);
  std::vector<const char *> argv;
  for (const std::string &s : words) argv.push_back(s.c_str());
  int rc = CbcMain1((int)argv.size(), argv.data(), model, trns_driver_hook, data);
  if (rc != 0) return false;
  if (model.bestSolution() && model.solver()->getNumCols() != p->m.ncols) return false;
  return true;
}
