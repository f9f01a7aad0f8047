/* finish_vertex.cpp: the clean-up of a barrier solution to a vertex.
 * When the iterations end on a solution that the barrier gave without
 * crossover, the loop switches the barrier off for the rest of the solve
 * and iterates once more, so that the final solution is a basic one with
 * a basis. Barrier stalling -2 lasts to the end of the solve, so this
 * happens at most once. */
#include "finish.h"

int slp_vertex_cleanup(TSLPprob p) {
  if (slp_ia(p, FN_BARSTALLING) == -2 || slp_ia(p, FN_WASPUREBARRIER) == 0 ||
      (slp_ic(p, FN_BARSTARTOPS) & 0x4))
    return 0;
  if (slp_ic(p, FN_LOG) >= 1) {
    ts_printf(p, "1\nForcing clean-up to vertex solution");
    int k = slp_ia(p, FN_ITER);
    slp_iterlog_entry *log = slp_items<slp_iterlog_entry>(p, A_ITERLOG);
    if (log && k >= 1 && (unsigned)k <= p->dims[SV_D_ITERLOG].used)
      log[k].action = (int32_t)((uint32_t)log[k].action | FN_ACT_CLEANUP);
  }
  slp_ia(p, FN_BARSTALLING) = -2;
  return 1;
}
