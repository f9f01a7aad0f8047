/* tools_services.cpp: the default services of the tools (tools.h): the
 * library's own secondary problem, node attribute, solves and basis
 * fetch. */
#include "tools.h"
#include "../validate/observer.h"

int slp_solve_linearization(TSLPprob p, TRNSprob o, char *flags, int algorithm,
                            uint32_t *action, int *rowstat, int *colstat);
int slp_get_basis(TSLPprob p, TRNSprob o, int *rstat, int *cstat, int *have);

namespace {

TRNSprob tl_secondary(TSLPprob p) { return slp_observer.secondary(p); }
int tl_current_node(TSLPprob, TRNSprob o, int *node) {
  return TRNSgetintattrib(o, TL_O_CURRENTNODE, node);
}
int tl_solve_linearization(TSLPprob p, TRNSprob o, char *flags, int algorithm) {
  uint32_t action = 0;
  return slp_solve_linearization(p, o, flags, algorithm, &action, nullptr, nullptr);
}
int tl_lpoptimize(TSLPprob, TRNSprob o, const char *flags) { return TRNSlpoptimize(o, flags); }

}  // namespace

slp_tools_services &slp_tools_ops() {
  static slp_tools_services ops = {tl_secondary,  tl_current_node, tl_solve_linearization,
                                   tl_lpoptimize, slp_get_basis,   slp_observer_time_limit};
  return ops;
}
