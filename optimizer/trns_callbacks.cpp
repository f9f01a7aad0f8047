/* trns_callbacks.cpp: the problem's callbacks and the bridges that feed
 * them from COIN-OR: a message handler that passes every CLP/CBC line to
 * the message callbacks, a CLP event handler that calls the LP log
 * callbacks every LPLOG iterations and stops the simplex when a callback
 * answers non-zero or TRNSinterrupt was called, and a CBC event handler
 * that does the same for the MIP log callbacks every MIPLOG nodes and
 * calls the cut-log callbacks after each round of cut generation; it also
 * hands the search MAXNODE, MAXTIME, the gap targets and the cutoff when
 * they change during it.
 * Handlers run on the solving thread, and in a search on CBC's threads
 * (trns_mippre.cpp) on those threads too: there every handler that runs
 * one of the problem's callbacks takes the search's lock first, so that
 * the callbacks (messages, the stop probe) run one at a time, as the
 * caller's single-threaded code behind them needs; the stop request and
 * a callback's stop are atomics that the LP handlers read without it. */
#include "trns_internal.h"
#include "trns_search.h"

#include "CbcEventHandler.hpp"
#include "CbcModel.hpp"
#include "ClpEventHandler.hpp"
#include "ClpSimplex.hpp"
#include "CoinFinite.hpp"
#include "CoinMessageHandler.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

/* Message handler: CLP and CBC print through it. A quiet one passes on
 * errors only, whatever level it is set to. */
class TrnsHandler : public CoinMessageHandler {
 public:
  TrnsHandler(TRNSprob p, bool quiet, TrnsKeptLines *kept = nullptr)
      : p_(p), quiet_(quiet), kept_(kept) {
    setPrefix(false);
  }
  CoinMessageHandler *clone() const override { return new TrnsHandler(*this); }
  int print() override {
    char sev = currentMessage().severity();
    int type = sev == 'E' || sev == 'S' ? 4 : sev == 'W' ? 3 : 1;
    if (quiet_ && type != 4) return 0;
    if (kept_) {
      std::lock_guard<std::mutex> g(kept_->mu);
      kept_->lines.emplace_back(type, messageBuffer());
      return 0;
    }
    trns_message(p_, type, messageBuffer());
    return 0;
  }

 private:
  TRNSprob p_;
  bool quiet_;
  TrnsKeptLines *kept_;  /* the lines are kept there, not printed */
};

CoinMessageHandler *trns_new_kept_handler(TRNSprob p, int level, TrnsKeptLines *kept) {
  TrnsHandler *h = new TrnsHandler(p, false, kept);
  h->setLogLevel(level);
  return h;
}

void trns_deliver_kept(TRNSprob p, TrnsKeptLines &kept, bool all) {
  std::vector<std::pair<int, std::string>> lines;
  {
    std::lock_guard<std::mutex> g(kept.mu);
    lines.swap(kept.lines);
  }
  for (const auto &l : lines)
    if (all || l.first == 4) trns_message(p, l.first, l.second.c_str());
}

CoinMessageHandler *trns_new_handler(TRNSprob p, bool quiet) {
  TrnsHandler *h = new TrnsHandler(p, quiet);
  h->setLogLevel(quiet ? 0 : 1);
  return h;
}

void trns_hold_log_levels(TRNSprob p) {
  int level = trns_ictl(p, TRNS_OUTPUTLOG) ? 1 : 0;
  if (p->handler->logLevel() > level) p->handler->setLogLevel(level);
  if (p->searchHandler->logLevel() > level) p->searchHandler->setLogLevel(level);
  p->quietHandler->setLogLevel(0);
}

/* A CbcModel made on a solver with the problem's handler has raised that
 * handler's level to 2 (see TrnsMipEvents): it gets its level back here. */
void trns_pass_search_handler(TRNSprob p, CbcModel &model) {
  p->handler->setLogLevel(trns_ictl(p, TRNS_OUTPUTLOG) ? 1 : 0);
  p->searchHandler->setLogLevel(trns_ictl(p, TRNS_OUTPUTLOG) ? 1 : 0);
  model.passInMessageHandler(p->searchHandler);
  if (OsiSolverInterface *si = model.solver()) si->passInMessageHandler(p->handler);
}

TrnsSearchThreads::TrnsSearchThreads(TRNSprob prob)
    : p(prob), owner(std::this_thread::get_id()) {
  p->searchThreads = this;
}

/* The quiet handlers go with the search, whose threads have all ended. */
TrnsSearchThreads::~TrnsSearchThreads() { p->searchThreads = nullptr; }

/* The lock of p's search on CBC's threads, taken for the scope of a
 * handler; nothing while p's search runs on one thread. */
struct TrnsCallbackTurn {
  explicit TrnsCallbackTurn(TRNSprob p) : threads(p->searchThreads) {
    if (threads) threads->lock.lock();
  }
  ~TrnsCallbackTurn() {
    if (threads) threads->lock.unlock();
  }
  TrnsCallbackTurn(const TrnsCallbackTurn &) = delete;
  TrnsCallbackTurn &operator=(const TrnsCallbackTurn &) = delete;
  TrnsSearchThreads *threads;
};

/* Whether the calling thread is one of CBC's threads of p's search, not
 * the one that runs it. */
static bool trns_on_search_worker(TRNSprob p) {
  return p->searchThreads && p->searchThreads->owner != std::this_thread::get_id();
}

CoinMessageHandler *trns_quiet_handler(TRNSprob p) {
  TrnsSearchThreads *t = p->searchThreads;
  if (!t || !trns_on_search_worker(p)) return p->quietHandler;
  std::lock_guard<std::recursive_mutex> g(t->lock);
  std::unique_ptr<CoinMessageHandler> &h = t->quiet[std::this_thread::get_id()];
  if (!h) h.reset(trns_new_handler(p, true));
  return h.get();
}

void trns_message(TRNSprob p, int type, const char *text) {
  if (!p || !text) return;
  TrnsCallbackTurn turn(p);
  if (type != 4 && trns_ictl(p, TRNS_OUTPUTLOG) == 0) return;
  int len = (int)strlen(text);
  while (len > 0 && text[len - 1] == '\n') --len;
  /* Copy: a callback may add or remove callbacks. */
  std::vector<TrnsCallback> cbs = p->cbs[TRNS_CBK_MESSAGE];
  for (const TrnsCallback &c : cbs)
    ((TRNScbmessage)c.fn)(p, c.data, text, len, type);
}

void trns_flush_messages(TRNSprob p) {
  std::vector<TrnsCallback> cbs = p->cbs[TRNS_CBK_MESSAGE];
  for (const TrnsCallback &c : cbs) ((TRNScbmessage)c.fn)(p, c.data, "", 0, 0);
}

int trns_call_log(TRNSprob p, int kind) {
  std::vector<TrnsCallback> cbs = p->cbs[kind];
  int stop = 0;
  for (const TrnsCallback &c : cbs)
    if (((TRNScblog)c.fn)(p, c.data)) stop = 1;
  if (stop) p->cbStopped = true;
  return stop;
}

int trns_stop_reason(TRNSprob p) {
  int reason = p->stopRequest.load();
  return reason || !p->stopOwner ? reason : trns_stop_reason(p->stopOwner);
}

bool trns_stop_requested(TRNSprob p) { return trns_stop_reason(p) != 0; }

/* Called every simplex iteration of LP solves and of the LPs inside a
 * MIP search (mip_ set): 0 stops the simplex, -1 goes on. */
class TrnsLpEvents : public ClpEventHandler {
 public:
  TrnsLpEvents(TRNSprob p, bool mip, const std::atomic<bool> *quit)
      : p_(p), mip_(mip), quit_(quit) {}
  ClpEventHandler *clone() const override { return new TrnsLpEvents(*this); }
  int event(Event e) override {
    if (e != endOfIteration) return -1;
    if (quit_ && quit_->load()) return 0;
    if (trns_stop_requested(p_) || p_->cbStopped) {
      if (mip_ && !quit_ && p_->cbc) p_->cbc->sayEventHappened();
      return 0;
    }
    if (mip_) return -1;
    int freq = std::max(1, std::abs(trns_ictl(p_, TRNS_LPLOG)));
    if (trns_ictl(p_, TRNS_LPLOG) != 0 && ++p_->lplogCounter >= freq) {
      p_->lplogCounter = 0;
      p_->iterations = model_ ? model_->numberIterations() : p_->iterations;
      /* the objective of the current iterate (Clp's, in the problem's
         sense, less the objective constant it does not hold) */
      if (model_) p_->lpobj = model_->objectiveValue() - p_->m.objrhs;
      if (trns_call_log(p_, TRNS_CBK_LPLOG)) return 0;
    }
    return -1;
  }

 private:
  TRNSprob p_;
  bool mip_;
  const std::atomic<bool> *quit_;  /* a search told to give up (trns_mippre.cpp) */
};

/* The stop probe's answer (TRNSsetstopprobe); a stop counts as a log
 * callback's. */
bool trns_probe_stops(TRNSprob p) {
  if (!p->stopProbe || !p->stopProbe(p, p->stopProbeData)) return false;
  p->cbStopped = true;
  return true;
}

class TrnsMipEvents : public CbcEventHandler {
 public:
  TrnsMipEvents(TRNSprob p, const std::atomic<bool> *quit)
      : p_(p), quit_(quit), maxnode_(trns_ictl(p, TRNS_MAXNODE)), maxtime_(trns_ictl(p, TRNS_MAXTIME)),
        absstop_(trns_dctl(p, TRNS_MIPABSSTOP)), relstop_(trns_dctl(p, TRNS_MIPRELSTOP)),
        abscutoff_(trns_dctl(p, TRNS_MIPABSCUTOFF)) {}
  CbcEventHandler *clone() const override { return new TrnsMipEvents(*this); }
  CbcAction event(CbcEvent e) override {
    if (quit_ && quit_->load()) return quitting();
    TrnsCallbackTurn turn(p_);
    /* the limits go to the search model on the thread that runs it */
    if (!trns_on_search_worker(p_)) followLimits(e);
    /* A search CBC starts inside the search (the small searches of its
     * heuristics and of its root) gets a copy of this handler but makes
     * its own message handler, which prints on the process's standard
     * output; at its first event it is given the problem's quiet one, so
     * that nothing of its log reaches any stream. */
    if (model_ && !dynamic_cast<TrnsHandler *>(model_->messageHandler()))
      model_->passInMessageHandler(trns_quiet_handler(p_));
    quietSubSearch();
    if (trns_stop_requested(p_) || p_->cbStopped || trns_probe_stops(p_)) return stop;
    int search = trns_search_event(p_, model_, (int)e);  /* search callbacks */
    if (search != noAction) return (CbcAction)search;
    if (e == generatedCuts || e == convertToCuts)
      return trns_call_log(p_, TRNS_CBK_CUTLOG) ? stop : noAction;
    if (e != node && e != solution && e != heuristicSolution) return noAction;
    if (model_) p_->nodes = model_->getNodeCount();
    int freq = std::max(1, std::abs(trns_ictl(p_, TRNS_MIPLOG)));
    bool due = e != node || ++p_->miplogCounter >= freq;
    if (trns_ictl(p_, TRNS_MIPLOG) != 0 && due) {
      p_->miplogCounter = 0;
      if (trns_call_log(p_, TRNS_CBK_GLOBALLOG)) return stop;
    }
    return noAction;
  }

 private:
  /* The limits, gap targets and cutoff changed while the search runs (by
   * a log callback on the search's thread, as a host applies settings the
   * user typed during the search) act on the search from its next node:
   * CBC reads its own copies of them, set when the search began. Only the
   * main search takes them, not the small searches of its heuristics
   * (which have a parent model and limits of their own). As when the
   * search is set up, a limit of 0 or less is none; the time counts from
   * the search's start. A new cutoff only ever tightens CBC's (after an
   * incumbent CBC cuts off at that incumbent already), and it is handed
   * over between nodes, at a tree-status event: CBC requires the node it
   * is processing to stay within the cutoff it started with. */
  void followLimits(CbcEvent e) {
    if (!model_ || model_->parentModel()) return;
    int maxnode = trns_ictl(p_, TRNS_MAXNODE), maxtime = trns_ictl(p_, TRNS_MAXTIME);
    if (maxnode != maxnode_) {
      maxnode_ = maxnode;
      model_->setMaximumNodes(maxnode > 0 ? maxnode : COIN_INT_MAX);
    }
    if (maxtime != maxtime_) {
      maxtime_ = maxtime;
      model_->setMaximumSeconds(maxtime > 0 ? maxtime : COIN_DBL_MAX);
    }
    double absstop = trns_dctl(p_, TRNS_MIPABSSTOP), relstop = trns_dctl(p_, TRNS_MIPRELSTOP);
    if (absstop != absstop_) model_->setAllowableGap(absstop_ = absstop);
    if (relstop != relstop_) model_->setAllowableFractionGap(relstop_ = relstop);
    double abscutoff = trns_dctl(p_, TRNS_MIPABSCUTOFF), cutoff = 0;
    if (abscutoff != abscutoff_ && e == treeStatus) {
      abscutoff_ = abscutoff;
      if (trns_abs_cutoff(p_, &cutoff) && cutoff < model_->getCutoff()) model_->setCutoff(cutoff);
    }
  }

  /* CBC makes a search on a solver holding the problem's own handler
   * take that handler and raise its level to 2, at which CBC's branching
   * prints its node log with printf, on the process's standard output. A
   * small search inside the search is given the quiet handler, for itself
   * and its solver, and the problem's handler its own level again. */
  void quietSubSearch() {
    if (!model_ || !model_->parentModel()) return;
    CoinMessageHandler *quiet = trns_quiet_handler(p_);
    if (model_->messageHandler() != quiet) model_->passInMessageHandler(quiet);
    OsiSolverInterface *si = model_->solver();
    if (si && si->messageHandler() != quiet) si->passInMessageHandler(quiet);
    trns_hold_log_levels(p_);
    /* on one of CBC's threads of a parallel search the parent is that
       thread's model, with a copy of the search handler of its own, which
       the small search raised as it raises the problem's */
    CoinMessageHandler *parent = model_->parentModel()->messageHandler();
    int level = trns_ictl(p_, TRNS_OUTPUTLOG) ? 1 : 0;
    if (dynamic_cast<TrnsHandler *>(parent) && parent->logLevel() > level) parent->setLogLevel(level);
  }

  /* A search told to give up stops. One that has not yet started the
   * threads of its tree (a racer still at its root, whose events come from
   * the thread that runs it; not a model of those threads, which have a
   * master thread and no threads of their own) starts none: CBC would
   * first copy the model, its cuts and its solver for each of them (p0201:
   * 0.15 s), and only then stop. */
  CbcAction quitting() {
    if (model_ && !model_->parentModel() && !model_->master() && !model_->masterThread() &&
        model_->getNumberThreads() > 0)
      model_->setNumberThreads(0);
    return stop;
  }

  TRNSprob p_;
  const std::atomic<bool> *quit_;  /* a search told to give up (trns_mippre.cpp) */
  int maxnode_, maxtime_;  /* the limits the search last took */
  double absstop_, relstop_, abscutoff_;  /* the gap targets and cutoff it last took */
};

void trns_attach_lp_events(TRNSprob p, ClpSimplex *lp, const std::atomic<bool> *quit) {
  TrnsLpEvents h(p, p->cbc != nullptr || quit, quit);
  lp->passInEventHandler(&h);
}

void trns_attach_mip_events(TRNSprob p, CbcModel *model, const std::atomic<bool> *quit) {
  TrnsMipEvents h(p, quit);
  model->passInEventHandler(&h);
}

extern "C" TRNS_API int TRNSsetstopprobe(TRNSprob p, TRNScblog f, void *data) {
  TRNS_CHECK(p);
  p->stopProbe = f;
  p->stopProbeData = f ? data : nullptr;
  return 0;
}

extern "C" TRNS_API int TRNSinterrupt(TRNSprob p, int reason) {
  TRNS_CHECK(p);
  /* Only the atomic is touched: safe from any thread. */
  p->stopRequest.store(reason == TRNS_STOP_NONE ? 0 : reason + 1);
  return 0;
}

/* Registration. */
int trns_cb_add(TRNSprob p, int kind, void *fn, void *data, int prio) {
  TRNS_CHECK(p);
  if (!fn) return trns_fail(p, TRNS_ERR_ARG, "null callback");
  return trns_guard(p, [&] {
    std::vector<TrnsCallback> &v = p->cbs[kind];
    auto at = std::find_if(v.begin(), v.end(),
                           [&](const TrnsCallback &c) { return c.priority < prio; });
    v.insert(at, TrnsCallback{fn, data, prio});
    return 0;
  });
}

int trns_cb_remove(TRNSprob p, int kind, void *fn, void *data) {
  TRNS_CHECK(p);
  std::vector<TrnsCallback> &v = p->cbs[kind];
  v.erase(std::remove_if(v.begin(), v.end(),
                         [&](const TrnsCallback &c) {
                           if (!fn && !data) return true;
                           return (!fn || c.fn == fn) && c.data == data;
                         }),
          v.end());
  return 0;
}

int trns_cb_set(TRNSprob p, int kind, void *fn, void *data) {
  TRNS_CHECK(p);
  p->cbs[kind].clear();
  return fn ? trns_cb_add(p, kind, fn, data, 0) : 0;
}

TRNS_CB_FUNCS(message, TRNS_CBK_MESSAGE, TRNScbmessage)
TRNS_CB_FUNCS(lplog, TRNS_CBK_LPLOG, TRNScblog)
TRNS_CB_FUNCS(globallog, TRNS_CBK_GLOBALLOG, TRNScblog)
TRNS_CB_FUNCS(cutlog, TRNS_CBK_CUTLOG, TRNScblog)
TRNS_CB_FUNCS(barlog, TRNS_CBK_BARLOG, TRNScblog)

extern "C" TRNS_API int TRNSsetcbmessage(TRNSprob p, TRNScbmessage f, void *data) {
  return trns_cb_set(p, TRNS_CBK_MESSAGE, (void *)f, data);
}
extern "C" TRNS_API int TRNSsetcblplog(TRNSprob p, TRNScblog f, void *data) {
  return trns_cb_set(p, TRNS_CBK_LPLOG, (void *)f, data);
}
extern "C" TRNS_API int TRNSsetcbbarlog(TRNSprob p, TRNScblog f, void *data) {
  return trns_cb_set(p, TRNS_CBK_BARLOG, (void *)f, data);
}
