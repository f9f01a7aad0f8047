/* trns_racer.h: the racer of a MIP search on several threads
 * (trns_racer.cpp): a copy of the driver's preprocessed search model,
 * taken just before that model's branch and bound, whose own branch and
 * bound runs on CBC's threads beside it; when it ends first, its end is
 * put back on the driver's model, which the driver then takes back into
 * the problem's columns through its own postprocessing. */
#ifndef VORLA_TRNS_RACER_H
#define VORLA_TRNS_RACER_H
#include "trns_internal.h"

#include <atomic>
#include <memory>

class CbcModel;

struct TrnsRacer {
  /* its own search and LP handlers (a message handler keeps the message
     it builds, so two threads cannot share one), which keep its log until
     the race is decided; before the model, which outlives them otherwise */
  TrnsKeptLines kept;
  std::unique_ptr<CoinMessageHandler> searchHandler, lpHandler;
  std::unique_ptr<CbcModel> model;
  /* set when the other side has won: its search and LP solves end at
     their next event */
  std::atomic<bool> quit{false};
};

/* The racer of the driver's search model search (p's search), with
 * p's event handlers watching its quit flag. */
std::unique_ptr<TrnsRacer> trns_racer_new(TRNSprob p, const CbcModel &search);

/* The racer's branch and bound on that many of CBC's threads; false when
 * the engine failed. */
bool trns_racer_search(TrnsRacer &r, int threads);

/* The racer's ended search put on the driver's search model search, as
 * if that model had searched so itself: the incumbent, the solver's state
 * at it (its continuous model, the integer columns fixed at the
 * incumbent, as a branch and bound leaves it), the bound, statuses and
 * counts. False when the two solvers differ in shape (a search stopped
 * before its first incumbent keeps its cuts' rows) or that state does not
 * solve optimal: search's end is then no sound one. */
bool trns_racer_put_end(const TrnsRacer &r, CbcModel &search);

#endif
