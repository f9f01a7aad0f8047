/* slp_observer_time.cpp: the optimizer's time limit kept inside the SLP
 * time limit for one solve, and the default services of the observer. */
#include "observer.h"

#include <cmath>
#include <cstdlib>

namespace {

double default_clock(TSLPprob p) { return slp_now() - slp_da(p, SLP_O_CLOCKSTART); }
int default_incumbent_node(TSLPprob) { return -1; }
TRNSprob default_secondary(TSLPprob p) {
  return (TRNSprob)p->ptrattr[TSLP_MIPPROBLEM - SLP_PA0];
}
int default_pool(TSLPprob, TRNSmsp *pool) {
  *pool = nullptr;
  return 0;
}

/* The SLP limit: 0 for none; a negative value is a hard limit in whole
 * seconds, at least one. */
int slp_limit(TSLPprob p) {
  int m = slp_ic(p, SLP_O_MAXTIME);
  if (m == 0) return 0;
  double rest = std::abs(m) - (slp_observer.clock(p) - slp_da(p, SLP_O_XTIME));
  if (m > 0 && slp_observer.incumbent_node(p) < 0) return 0;
  if (rest < 0) return -1;
  return -(int)floor(rest + 1);
}

}  // namespace

slp_observer_services slp_observer = {default_clock, default_incumbent_node, default_secondary,
                                      default_pool};

int slp_observer_time_limit(TSLPprob p, TRNSprob o) {
  int own = 0;
  slp_trns(p, TRNSgetintcontrol(o, TRNS_O_MAXTIME, &own));
  slp_ia(p, SLP_O_TRNS_MAXTIME) = own;
  int slp = slp_limit(p), use;
  if (own == 0) use = slp;
  else if (slp == 0) use = own;
  else if (own > 0) use = own < slp ? own : slp;
  else use = std::abs(own) <= std::abs(slp) ? own : slp;
  slp_trns(p, TRNSsetintcontrol(o, TRNS_O_MAXTIME, use));
  return 0;
}
