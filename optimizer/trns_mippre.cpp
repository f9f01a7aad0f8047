/* trns_mippre.cpp: the search of an unwatched MIP through CBC's solver
 * driver (CbcMain0/CbcMain1), the code behind the cbc command line. It
 * preprocesses the problem (probing, clique equalities, tightened bounds
 * and coefficients, fixed and removed columns and rows), tunes cuts,
 * heuristics and strong branching as that command does, searches the
 * smaller, renumbered problem and takes the incumbent back into the
 * problem's own columns.
 *
 * Since the preprocessed problem is in general not in the problem's
 * numbering while the search runs, this path is taken when nothing looks
 * at the search from outside (no search callback, no MIP log or cut log
 * callback), or when only callbacks that look at nodes, branches and
 * incumbents do and the preprocessed model keeps the problem's rows and
 * columns in their places or only removed columns at constants
 * (trns_premap.cpp); never with a start solution or incumbent to
 * continue from, directives, special ordered sets, semi-continuous or
 * partial integer columns, or the PRESOLVE control (8011) at 0. Otherwise
 * the search runs without preprocessing (trns_mip.cpp). An unwatched
 * search's branch and bound runs on the threads the controls give
 * (trns_search_threads), a watched one on the calling thread. The controls reach
 * the driver as its command words, read under a lock of the process; the
 * interrupt flag reaches it through the event handlers, which the
 * driver's copies of the model keep. A
 * cold search leaves its root LP to the driver and takes the problem's
 * own LP from the driver's solved root (trns_driver_on_root), so that the
 * driver searches from the vertex and state it reaches itself; with an LP
 * log callback the root is solved on the driver's model before the
 * problem's own LP (trns_driver_root). */
#include "trns_mippre.h"

#include "trns_dirs.h"
#include "trns_enginefix.h"
#include "trns_racer.h"
#include "trns_search.h"

#include "CbcHeuristic.hpp"
#include "CbcModel.hpp"
#include "CbcSimpleInteger.hpp"
#include "CbcSolver.hpp"
#include "ClpSimplex.hpp"
#include "OsiClpSolverInterface.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/* Handlers of worker threads and of barrier iterations see nothing of a
 * CBC search (its threads work on the problem itself, not on copies, and
 * it runs no barrier):
 * they do not make it watched; nor do the cut manager's initialisation and
 * termination handlers, called around any search. */
static bool trns_frame_only(int kind) {
  return kind == TRNS_CBK_INITCUTMGR || kind == TRNS_CBK_FREECUTMGR;
}

static bool trns_watched_search(TRNSprob p) {
  if (trns_cb_any(p, TRNS_CBK_GLOBALLOG) || trns_cb_any(p, TRNS_CBK_CUTLOG)) return true;
  for (int k = TRNS_CBK_CHGNODE; k < TRNS_CBK_COUNT; ++k)
    if (k != TRNS_CBK_BARITERATION && !trns_frame_only(k) && trns_cb_any(p, k)) return true;
  return false;
}

static bool trns_special_entities(TRNSprob p) {
  if (p->m.nsets() > 0) return true;
  for (int j = 0; j < p->m.ncols; ++j)
    if (strchr("SRP", p->m.coltype[j])) return true;
  return false;
}

/* Nothing but the search's own columns would reach the search from
 * outside: no start, no directives, no special entities, PRESOLVE on. */
static bool trns_preprocessing_allowed(TRNSprob p, bool hasStart) {
  if (trns_ictl(p, TRNS_PRESOLVE) == 0 || hasStart) return false;
  if (p->starts && (!p->starts->x.empty() || !p->starts->user.empty())) return false;
  if (p->dirs && !p->dirs->empty()) return false;
  return !trns_special_entities(p);
}

bool trns_mippre_wanted(TRNSprob p, bool hasStart) {
  return trns_preprocessing_allowed(p, hasStart) && !trns_watched_search(p);
}

/* Search callbacks that look at the nodes, branches and incumbents of a
 * search without giving it points, rows or cuts of their own (a changed
 * branching direction, estimate or gap target applies to any search). */
static bool trns_observer_kind(int kind) {
  switch (kind) {
    case TRNS_CBK_INFNODE:
    case TRNS_CBK_INTSOL:
    case TRNS_CBK_NODECUTOFF:
    case TRNS_CBK_NEWNODE:
    case TRNS_CBK_CHGBRANCH:
    case TRNS_CBK_NODELPSOLVED:
    case TRNS_CBK_GAPNOTIFY:
    case TRNS_CBK_BARITERATION: return true;
    default: return trns_frame_only(kind);
  }
}

bool trns_mippre_watch_wanted(TRNSprob p, bool hasStart) {
  if (!trns_preprocessing_allowed(p, hasStart) || !trns_watched_search(p)) return false;
  for (int k = TRNS_CBK_CHGNODE; k < TRNS_CBK_COUNT; ++k)
    if (!trns_observer_kind(k) && trns_cb_any(p, k)) return false;
  return true;
}

static std::string trns_num(double v) {
  char buf[40];
  snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

/* The driver's command words for the controls of p; without
 * preprocessing when preprocess is false. */
static std::vector<std::string> trns_driver_words(TRNSprob p, bool preprocess) {
  std::vector<std::string> w = {"trns", "-log", trns_ictl(p, TRNS_OUTPUTLOG) ? "1" : "0"};
  if (!preprocess) w.insert(w.end(), {"-preprocess", "off"});
  double tol = trns_dctl(p, TRNS_MIPTOL);
  if (tol > 0) w.insert(w.end(), {"-integerTolerance", trns_num(tol)});
  w.insert(w.end(), {"-allowableGap", trns_num(trns_dctl(p, TRNS_MIPABSSTOP))});
  w.insert(w.end(), {"-ratioGap", trns_num(trns_dctl(p, TRNS_MIPRELSTOP))});
  double cutoff = 0;
  if (trns_abs_cutoff(p, &cutoff)) w.insert(w.end(), {"-cutoff", trns_num(cutoff)});
  int maxnode = trns_ictl(p, TRNS_MAXNODE);
  if (maxnode > 0) w.insert(w.end(), {"-maxNodes", std::to_string(maxnode)});
  int maxtime = trns_ictl(p, TRNS_MAXTIME);
  if (maxtime > 0) w.insert(w.end(), {"-seconds", std::to_string(maxtime)});
  int maxsol = trns_ictl(p, TRNS_MAXMIPSOL);
  if (maxsol > 0) w.insert(w.end(), {"-maxSolutions", std::to_string(maxsol)});
  w.insert(w.end(), {"-solve", "-quit"});
  return w;
}

/* The driver reads its command words through state it keeps for the whole
 * process (the place in the words, the text after "="), not in the
 * settings data it is given: two drivers reading words at the same time
 * read each other's, and each search gets the other's tolerances, gaps
 * and limits. So the driver's start-up and every run's reading of words
 * hold this lock; a run lets it go for its branch and bound, which reads
 * none (from the hook's "just before" to its "just after"), so that
 * searches of other threads still run side by side. Recursive: a
 * callback of a search may start another search on the same thread. */
static std::recursive_mutex trns_driver_words_lock;

/* Whether one run holds the lock; given back however the run ends. */
struct TrnsWordsHeld {
  bool held = false;
  void take() {
    if (held) return;
    trns_driver_words_lock.lock();
    held = true;
  }
  void give() {
    if (!held) return;
    trns_driver_words_lock.unlock();
    held = false;
  }
  TrnsWordsHeld() { take(); }
  ~TrnsWordsHeld() { give(); }
  TrnsWordsHeld(const TrnsWordsHeld &) = delete;
  TrnsWordsHeld &operator=(const TrnsWordsHeld &) = delete;
};

/* The driver's search model is a copy it makes of the model it is given:
 * its hook reaches it just before and just after that model's branch and
 * bound. The hooks of the searches running on this thread, innermost
 * last (a callback may start another problem's search). */
struct TrnsDriverHooks {
  const std::function<bool(CbcModel &)> *before = nullptr;
  const std::function<void(CbcModel &)> *after = nullptr;
  /* called first when the branch and bound has ended, before the run
     waits for the words' lock again */
  const std::function<void(CbcModel &)> *ended = nullptr;
  TrnsDriverHooks *outer = nullptr;
  TrnsDriver *driver = nullptr;  /* the driver of the run */
  TrnsWordsHeld *words = nullptr; /* the run's hold on the words' lock */
};
static thread_local TrnsDriverHooks *trns_hooks = nullptr;

/* Puts a search's hooks innermost for the scope of one driver run, and
 * takes them off again however the run ends. */
struct TrnsHooksInPlace {
  explicit TrnsHooksInPlace(TrnsDriverHooks &h) : hooks(h) {
    hooks.outer = trns_hooks;
    trns_hooks = &hooks;
  }
  ~TrnsHooksInPlace() { trns_hooks = hooks.outer; }
  TrnsHooksInPlace(const TrnsHooksInPlace &) = delete;
  TrnsHooksInPlace &operator=(const TrnsHooksInPlace &) = delete;
  TrnsDriverHooks &hooks;
};

static void trns_driver_note_end(TrnsDriver *d, CbcModel &search);
static int trns_driver_root_reached(TrnsDriver *d, CbcModel &model, int where);

/* Where the driver calls it from: 2 after its root LP and preprocessing
 * (the model its own, still holding the solved root), 3 just before its
 * branch and bound, 4 right after it. A non-zero answer at 2 or 3 ends the
 * driver's run there. The branch and bound runs without the words' lock. */
static int trns_driver_hook(CbcModel *model, int where) {
  TrnsDriverHooks *h = trns_hooks;
  if (!h || !model) return 0;
  if (where == 1 || where == 2) return trns_driver_root_reached(h->driver, *model, where);
  if (where == 3) {
    bool go = !h->before || (*h->before)(*model);
    if (go && h->words) h->words->give();
    return go ? 0 : 1;
  }
  if (where == 4 && h->ended) (*h->ended)(*model);
  if (where == 4 && h->words) h->words->take();
  if (where == 4) trns_driver_note_end(h->driver, *model);
  if (where == 4 && h->after) (*h->after)(*model);
  return 0;
}

/* The driver's parameter table as it starts out: built once per process
 * and copied into each search's driver, since building it (a few hundred
 * parameters with their help texts) costs five times the copy at every
 * search. Never changed after it is built: copies of it are taken from
 * any thread. */
static const CbcSolverUsefulData &trns_driver_fresh_data() {
  static const CbcSolverUsefulData fresh;
  return fresh;
}

struct TrnsDriver {
  explicit TrnsDriver(const OsiSolverInterface &si) : model(si), data(trns_driver_fresh_data()) {}
  CbcModel model;  /* holds its own copy of the solver */
  CbcSolverUsefulData data;
  /* the end of the search model's branch and bound: its best possible
     objective, secondary status and cutoff increment (the driver hands
     none of them back) */
  bool searched = false;
  TrnsSearchEnd end;
  /* called once, when the driver has solved the root LP (trns_driver_on_root) */
  std::function<bool(CbcModel &)> atRoot;
  int rootIterations = 0;  /* of the driver's root solve */
  /* set when the racer of a race (trns_mippre_search) has won: the
     driver's search ends at its next event */
  std::atomic<bool> quit{false};
};

void trns_driver_on_root(TrnsDriver &d, std::function<bool(CbcModel &)> f) {
  d.atRoot = std::move(f);
  d.rootIterations = 0;
}

int trns_driver_root_iterations(const TrnsDriver &d) { return d.rootIterations; }

void trns_driver_lp_time_limit(TrnsDriver &d, double seconds) {
  auto *osi = dynamic_cast<OsiClpSolverInterface *>(d.model.solver());
  if (osi) osi->getModelPtr()->setMaximumSeconds(seconds);
}

static int trns_model_iterations(CbcModel &model) {
  auto *osi = dynamic_cast<OsiClpSolverInterface *>(model.solver());
  return osi ? osi->getModelPtr()->numberIterations() : 0;
}

/* The driver's calls at 1 and 2, both on its own model: it solves the
 * root LP before the first or, for some problems, between the two; at the
 * later one a resolve from the optimal basis has taken none, so the
 * root's iterations are the larger count. At 2 the root is solved and
 * preprocessed: the function given for it is called once (the driver's
 * answer is 1, stop, when it says false). */
static int trns_driver_root_reached(TrnsDriver *d, CbcModel &model, int where) {
  if (!d || !d->atRoot) return 0;
  d->rootIterations = std::max(where == 1 ? 0 : d->rootIterations, trns_model_iterations(model));
  if (where == 1) return 0;
  std::function<bool(CbcModel &)> atRoot = std::move(d->atRoot);
  d->atRoot = nullptr;
  return atRoot(model) ? 0 : 1;
}

static void trns_driver_note_end(TrnsDriver *d, CbcModel &search) {
  if (!d) return;
  d->searched = true;
  d->end = trns_search_end_of(search);
}

TrnsSearchEnd trns_search_end_of(const CbcModel &search) {
  TrnsSearchEnd e;
  e.bound = search.getBestPossibleObjValue();
  e.secondary = search.secondaryStatus();
  e.increment = search.getCutoffIncrement();
  return e;
}

bool trns_driver_search_end(const TrnsDriver &d, TrnsSearchEnd *end) {
  if (!d.searched) return false;
  *end = d.end;
  return true;
}

void TrnsDriverFree::operator()(TrnsDriver *d) const { delete d; }

CbcModel &trns_driver_model(TrnsDriver &d) { return d.model; }

static ClpSimplex *trns_driver_clp(TrnsDriver &d) {
  auto *osi = dynamic_cast<OsiClpSolverInterface *>(d.model.solver());
  return osi ? osi->getModelPtr() : nullptr;
}

TrnsDriverPtr trns_driver_new(TRNSprob p, const OsiSolverInterface &si) {
  TrnsDriverPtr d(new TrnsDriver(si));
  trns_pass_search_handler(p, d->model);
  d->data.useSignalHandler_ = false;  /* interrupts come through TRNSinterrupt */
  d->data.noPrinting_ = trns_ictl(p, TRNS_OUTPUTLOG) == 0;
  {
    TrnsWordsHeld words;
    CbcMain0(d->model, d->data);
  }
  trns_attach_mip_events(p, &d->model, &d->quit);
  return d;
}

bool trns_driver_root_wanted(TRNSprob p, const char *flags) {
  if (!trns_mippre_wanted(p, false) && !trns_mippre_watch_wanted(p, false)) return false;
  if (p->haveBasis || p->m.nents() == 0) return false;
  if (!p->m.qval.empty() || trns_qcqp_loaded(p)) return false;
  if (trns_ictl(p, TRNS_LPITERLIMIT) != INT_MAX) return false;
  return trns_lp_algorithm(p, flags) == 'd';
}

bool trns_root_in_search_wanted(TRNSprob p, const char *flags) {
  return trns_driver_root_wanted(p, flags) && !trns_cb_any(p, TRNS_CBK_LPLOG);
}

/* The driver's first act on a problem is this solve (with the settings
 * its start-up gave the solver); solved here first, the driver repeats it
 * from the optimal basis in no time and goes on from the same vertex the
 * cbc command reaches on the same problem, while the problem's own LP
 * starts from that basis instead of solving the root a second time. */
bool trns_driver_root(TRNSprob p, TrnsDriver &d, int *iterations) {
  auto *osi = dynamic_cast<OsiClpSolverInterface *>(d.model.solver());
  ClpSimplex *lp = p->lp;
  if (!osi || osi->getNumCols() != lp->numberColumns() || osi->getNumRows() != lp->numberRows())
    return false;
  p->handler->setLogLevel(trns_ictl(p, TRNS_OUTPUTLOG) ? 1 : 0);
  osi->setSpecialOptions(osi->specialOptions() | 1024);
  /* outside a search: the LP log callbacks run as in the problem's own
   * root solve */
  trns_attach_lp_events(p, osi->getModelPtr());
  p->lplogCounter = 0;
  /* a time limit holds for this solve as for the problem's own root LP
     (which solves the root again when this one stops short); the search
     after it has the limit of its own */
  ClpSimplex *root = osi->getModelPtr();
  int maxtime = trns_ictl(p, TRNS_MAXTIME);
  root->setMaximumSeconds(maxtime > 0 ? maxtime : -1.0);
  d.model.initialSolve();
  root = osi->getModelPtr();
  root->setMaximumSeconds(-1.0);
  return trns_driver_take_root(p, d.model, iterations);
}

bool trns_driver_take_root(TRNSprob p, CbcModel &model, int *iterations) {
  auto *osi = dynamic_cast<OsiClpSolverInterface *>(model.solver());
  ClpSimplex *lp = p->lp;
  if (!osi || osi->getNumCols() != lp->numberColumns() || osi->getNumRows() != lp->numberRows())
    return false;
  ClpSimplex *root = osi->getModelPtr();
  if (!osi->isProvenOptimal() || !root->statusExists()) return false;
  int n = lp->numberColumns(), m = lp->numberRows();
  if (!lp->statusExists()) lp->createStatus();
  memcpy(lp->statusArray(), root->statusArray(), (size_t)(n + m));
  memcpy(lp->primalColumnSolution(), root->primalColumnSolution(), (size_t)n * sizeof(double));
  memcpy(lp->primalRowSolution(), root->primalRowSolution(), (size_t)m * sizeof(double));
  p->haveBasis = true;
  *iterations = root->numberIterations();
  return true;
}

/* The driver's option that preprocesses without cuts (no probing, no
 * cliques or dominated rows), CbcModel's "more special options" bit. */
static const int TRNS_DRIVER_PREPROCESS_NO_CUTS = 65536;

/* One run of the driver with the words of p's controls, its branch and
 * bound on the calling thread; its answer. */
static int trns_driver_run(TRNSprob p, TrnsDriver &d, bool preprocess) {
  std::vector<std::string> words = trns_driver_words(p, preprocess);
  std::vector<const char *> argv;
  for (const std::string &s : words) argv.push_back(s.c_str());
  if (trns_hooks) trns_hooks->driver = &d;
  d.searched = false;
  /* the preprocessing's cuts (its probing above all) go wrong on integer
     columns it tightens to two values other than 0 and 1 */
  int more = d.model.moreSpecialOptions() & ~TRNS_DRIVER_PREPROCESS_NO_CUTS;
  if (preprocess && trns_integers_off_zero(p)) more |= TRNS_DRIVER_PREPROCESS_NO_CUTS;
  d.model.setMoreSpecialOptions(more);
  p->cbc = &d.model;  /* the LP handler then only watches for stops */
  if (ClpSimplex *lp = trns_driver_clp(d)) trns_attach_lp_events(p, lp);
  TrnsWordsHeld held;
  if (trns_hooks) trns_hooks->words = &held;
  int rc = d.quit ? 1 : CbcMain1((int)argv.size(), argv.data(), d.model, trns_driver_hook, d.data);
  if (trns_hooks) trns_hooks->words = nullptr;
  p->cbc = nullptr;
  return rc;
}

/* The seconds the search on the calling thread runs alone before the
 * racer starts (trns_mippre_search): most problems that end within them
 * end at or near the root, where a racer only slows the search. */
static const double TRNS_RACE_AFTER = 1.0;

/* The hot start iteration limit (strong branching's) that the driver
 * gives its search model's solver just after the hook before its branch
 * and bound, so after the racer's copy was taken: the racer's the same. */
static void trns_racer_hot_start_as_driver(const TrnsDriver &d, CbcModel &racer) {
  int hot = d.data.parameters_[whichParam(CBC_PARAM_INT_MAXHOTITS, d.data.parameters_)].intValue();
  auto *osi = dynamic_cast<OsiClpSolverInterface *>(racer.solver());
  if (!osi) return;
  if (hot > 100) osi->setSpecialOptions(osi->specialOptions() & ~32);
  osi->setIntParam(OsiMaxNumIterationHotStart, hot);
}

/* The race of the driver's search on the calling thread against its
 * racer (trns_racer.h) on CBC's threads: the racer is made just before
 * the driver's branch and bound (a problem its root or preprocessing
 * decides races nothing) and starts TRNS_RACE_AFTER seconds later; the
 * first to end its branch and bound wins, the other is told to quit. A
 * racer that wins puts its end on the driver's model, which the driver
 * takes back through its postprocessing; one that loses goes on quitting
 * while the driver postprocesses, and is joined after. Its log is kept,
 * and printed after the driver's when it wins (only its errors
 * otherwise). */
struct TrnsRace {
  TrnsRace(TRNSprob prob, TrnsDriver &first, int threads) : p(prob), d(first), racerThreads(threads) {}
  ~TrnsRace() {
    stop();
    if (racer) trns_deliver_kept(p, racer->kept, won);
  }
  TrnsRace(const TrnsRace &) = delete;
  TrnsRace &operator=(const TrnsRace &) = delete;

  /* on the driver's thread, at its hook just before its branch and bound */
  void start(CbcModel &search) {
    racer = trns_racer_new(p, search);
    trns_racer_hot_start_as_driver(d, *racer->model);
    thread = std::thread([this] { run(); });
  }
  /* on the driver's thread, once its branch and bound has ended (declined:
     its model is thrown away); false when the racer won and its end could
     not be put on the driver's model */
  bool end(CbcModel &search, bool declined) {
    if (!racer) return true;
    if (!declined) claim(0);
    if (winner.load() != 1 || declined) {
      racer->quit = true;
      return true;
    }
    stop();  /* its branch and bound has ended: no wait */
    won = true;
    return trns_racer_put_end(*racer, search);
  }

 private:
  void run() {
    auto at = std::chrono::steady_clock::now() + std::chrono::duration<double>(TRNS_RACE_AFTER);
    while (!racer->quit && std::chrono::steady_clock::now() < at)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!racer->quit && trns_racer_search(*racer, racerThreads)) claim(1);
  }
  /* side 0 the driver, 1 the racer */
  void claim(int side) {
    std::atomic<bool> &mine = side ? racer->quit : d.quit;
    std::atomic<bool> &other = side ? d.quit : racer->quit;
    int none = -1;
    if (!mine && winner.compare_exchange_strong(none, side)) other = true;
  }
  void stop() {
    if (racer) racer->quit = true;
    if (thread.joinable()) thread.join();
  }

  TRNSprob p;
  TrnsDriver &d;
  int racerThreads;
  std::unique_ptr<TrnsRacer> racer;
  std::thread thread;
  std::atomic<int> winner{-1};
  bool won = false;
};

/* One driver run with its preprocessing, raced when race is given. A
 * preprocessed model that removed every column or made continuous
 * columns integer may have lost the problem's optimum
 * (trns_enginefix.cpp): it is declined at the hook (and races nothing),
 * and the search runs again without preprocessing. So is one whose
 * preprocessing fixed an integer it lifted off 0, which only the driver's
 * own passes show: the search model holds them from its branch and bound
 * on, so that question is answered when the branch and bound has ended
 * (before, CGL's preprocessing ran again on a copy of the problem to show
 * them, 15 of gen's 120 ms). */
static bool trns_mippre_side(TRNSprob p, TrnsDriver &d, TrnsRace *race) {
  bool declined = false, liftedQuestion = false, lost = false;
  std::function<bool(CbcModel &)> before = [&](CbcModel &model) {
    if (trns_preprocessing_declined_at_start(p, model)) {
      trns_driver_model_abandon(model);
      declined = true;
    } else {
      liftedQuestion = trns_lifted_integer_question(p, model);
      if (race) race->start(model);
    }
    return true;
  };
  std::function<void(CbcModel &)> after = [](CbcModel &) {};
  std::function<void(CbcModel &)> ended = [&](CbcModel &model) {
    if (liftedQuestion && trns_driver_fixed_lifted_integer(model)) declined = true;
    if (race && !race->end(model, declined)) lost = true;
  };
  TrnsDriverHooks h;
  h.before = &before, h.after = &after, h.ended = &ended;
  TrnsHooksInPlace in_place(h);
  if (trns_driver_run(p, d, true) != 0 || declined || lost) return false;
  if (d.model.bestSolution() && d.model.solver()->getNumCols() != p->m.ncols) return false;
  return true;
}

/* Nothing watches this search, so it runs on the threads the controls
 * give (trns_search_threads). CBC's search on several threads leaves out
 * what its search on one thread does between nodes (its dives of fast
 * nodes, the cuts it keeps for the whole tree): it is much faster on some
 * problems and much slower on others (bell5: 1.4 s on one thread, 11 to
 * 160 s on four). So with more than one thread the two race (TrnsRace):
 * the driver's search on the calling thread, which walks the cbc command
 * line's tree, and the racer's, a copy of the driver's preprocessed model
 * whose branch and bound runs on the other threads. While both run, the
 * driver's search is slower (the one on the calling thread of p0282,
 * 0.85 s alone, takes 1.03 s beside a racer on the other three of four
 * processors). CBC's threads share their search's event handler and take
 * copies of its message handler, which take the problem's turns
 * (TrnsSearchThreads), so that the messages and the stop probe reach the
 * caller one at a time. */
bool trns_mippre_search(TRNSprob p, TrnsDriver &d) {
  int threads = trns_search_threads(p) - 1;
  if (threads < 1) return trns_mippre_side(p, d, nullptr);
  TrnsSearchThreads turns(p);
  TrnsRace race(p, d, threads);
  return trns_mippre_side(p, d, &race);
}

/* The search callbacks that need the library's own search model, where
 * every node, branch and candidate solution passes the bridge: the
 * driver's model also takes solutions from its heuristics' sub-searches
 * that no event of it shows (its solution count runs ahead of the
 * incumbents seen), and it walks another tree. */
static bool trns_needs_own_model(TRNSprob p) {
  for (int k = TRNS_CBK_CHGNODE; k < TRNS_CBK_COUNT; ++k)
    if (k != TRNS_CBK_BARITERATION && k != TRNS_CBK_USERSOLNOTIFY && !trns_frame_only(k) &&
        trns_cb_any(p, k))
      return true;
  return false;
}

bool trns_driver_own_columns_wanted(TRNSprob p) {
  if (trns_ictl(p, TRNS_PRESOLVE) == 0 || trns_special_entities(p)) return false;
  if (p->dirs && !p->dirs->empty()) return false;
  return !trns_needs_own_model(p);
}

static bool trns_driver_hooked(TRNSprob p, TrnsDriver &d, bool preprocess,
                               const std::function<bool(CbcModel &)> &before,
                               const std::function<void(CbcModel &)> &after) {
  TrnsDriverHooks h;
  h.before = &before, h.after = &after;
  TrnsHooksInPlace in_place(h);
  /* one thread: the bridge follows one search model's nodes, branches and
     candidates in turn, and the callbacks it calls expect the node they
     are told of */
  return trns_driver_run(p, d, preprocess) == 0;
}

bool trns_driver_own_columns(TRNSprob p, TrnsDriver &d,
                             const std::function<bool(CbcModel &)> &before,
                             const std::function<void(CbcModel &)> &after) {
  return trns_driver_hooked(p, d, false, before, after);
}

bool trns_mippre_watched(TRNSprob p, TrnsDriver &d,
                         const std::function<bool(CbcModel &)> &before,
                         const std::function<void(CbcModel &)> &after) {
  return trns_driver_hooked(p, d, true, before, after);
}

/* The nonzero columns of each row of a column-wise matrix, ascending. */
static std::vector<std::vector<int>> trns_row_supports(const TrnsMatrix &m) {
  std::vector<std::vector<int>> rows(m.nrows);
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k)
      if (m.value[k] != 0) rows[m.index[k]].push_back(j);
  return rows;
}

static bool trns_columns_in_place(TRNSprob p, const CbcModel &model) {
  if (model.solver()->getNumCols() != p->m.ncols) return false;
  if (const int *orig = model.originalColumns())
    for (int j = 0; j < p->m.ncols; ++j)
      if (orig[j] != j) return false;
  return true;
}

static bool trns_rows_in_place(TRNSprob p, const CbcModel &model) {
  const OsiSolverInterface &si = *model.solver();
  if (si.getNumRows() != p->m.nrows) return false;
  const CoinPackedMatrix *byRow = si.getMatrixByRow();
  if (!byRow) return false;
  std::vector<std::vector<int>> ours = trns_row_supports(p->m);
  std::vector<int> theirs;
  for (int i = 0; i < p->m.nrows; ++i) {
    CoinShallowPackedVector r = byRow->getVector(i);
    theirs.clear();
    for (int k = 0; k < r.getNumElements(); ++k)
      if (r.getElements()[k] != 0) theirs.push_back(r.getIndices()[k]);
    std::sort(theirs.begin(), theirs.end());
    if (theirs != ours[(size_t)i]) return false;
  }
  return true;
}

/* Branching objects the preprocessing made (sets found among the rows)
 * would be branches the problem does not have. */
static bool trns_only_integer_objects(const CbcModel &model) {
  for (int i = 0; i < model.numberObjects(); ++i)
    if (!dynamic_cast<const CbcSimpleInteger *>(model.object(i))) return false;
  return true;
}

/* CLP's option that keeps a resolve from crunching its LP first (a
 * smaller copy without the fixed columns and rows). */
static const unsigned TRNS_CLP_NO_CRUNCH = 0x200000;

void trns_driver_model_abandon(CbcModel &model) {
  model.passInEventHandler(nullptr);
  /* the driver's branch and bound still solves the root once: without the
     crunch, which asserts on some of the models declined (trns_enginefix.cpp) */
  if (auto *clp = dynamic_cast<OsiClpSolverInterface *>(model.solver())) {
    ClpSimplex *lp = clp->getModelPtr();
    lp->setSpecialOptions(lp->specialOptions() | TRNS_CLP_NO_CRUNCH);
  }
  for (int i = 0; i < model.numberHeuristics(); ++i) model.heuristic(i)->setWhen(0);
  model.setMaximumCutPassesAtRoot(0);
  model.setMaximumCutPasses(0);
  model.setNumberStrong(0);
  model.setNumberBeforeTrust(0);
  model.setMaximumNodes(0);
  model.setNumberThreads(0);
}

bool trns_driver_model_is_problem(TRNSprob p, const CbcModel &model) {
  return trns_columns_in_place(p, model) && trns_rows_in_place(p, model) &&
         trns_only_integer_objects(model);
}
