/* finish_node.cpp: the tests that stop the SLP solve of a node of the
 * mixed-integer search early: a node whose recent objectives are all no
 * better than the incumbent by the cut-off margin is cut off, and a node
 * whose objective has stopped changing ends. Both end the solve through
 * the common ending, leaving the node result mark for the search. */
#include "finish.h"
#include "../converge/converge.h"

#include <algorithm>
#include <cmath>

double &slp_mip_incumbent(TSLPprob p) { return p->mip_incumbent; }
int &slp_mip_incumbent_mark(TSLPprob p) { return p->mip_incumbent_mark; }
int &slp_mip_node_result(TSLPprob p) { return p->mip_node_result; }

static double record_objective(TSLPprob p, int j) {
  const slp_iterlog_entry *log = slp_items<slp_iterlog_entry>(p, A_ITERLOG);
  return log && j >= 1 && (unsigned)j <= p->dims[SV_D_ITERLOG].used ? log[j].objective : 0.0;
}

/* The node is cut off when none of its last objectives (at most
 * TSLP_MIPCUTOFFCOUNT, not below record 1), in the minimising sense, lies
 * below the test value. */
static bool cut_off(TSLPprob p, int k) {
  double s = slp_dc(p, FN_OBJSENSE), B = s * slp_mip_incumbent(p);
  double T = std::min(B - slp_dc(p, FN_MIPCUTOFF_A), B * (1 - slp_dc(p, FN_MIPCUTOFF_R)));
  int count = slp_ic(p, FN_MIPCUTOFFCOUNT);
  for (int j = k, taken = 0; j >= 1 && taken < count; --j, ++taken) {
    double c = s * record_objective(p, j);
    if (slp_debug(p)) slp_ts_dprintf(p, "\nCurrObj=%lg TestObj=%lg BestObj=%lg", c, T, B);
    if (c < T) return false;
  }
  return true;
}

static bool not_changing(TSLPprob p, int k) {
  slp_term_state s;
  s.k = k;
  s.objective = record_objective;
  double spread = 0, mean = 0;
  slp_term_window(p, s, slp_ic(p, FN_MIPOCOUNT), false, &spread, &mean);
  return spread < slp_dc(p, FN_MIPOTOL_A) || spread < mean * slp_dc(p, FN_MIPOTOL_R);
}

static int end_node(TSLPprob p, slp_loop *L, int message, int mark) {
  if (L->log >= 1) slp_report_info(p, message);
  slp_mip_node_result(p) = mark;
  L->result = 0;
  return SLP_STAGE_EXIT;
}

int slp_node_tests(TSLPprob p, slp_loop *L) {
  unsigned state = (unsigned)slp_ia(p, FN_STATE);
  if (!(state & 0x100)) return SLP_STAGE_GO;
  int k = L->k;
  if (k == L->K) return SLP_STAGE_NEXT;
  if (state & 0x400) return SLP_STAGE_GO;
  int limit = slp_ic(p, FN_MIPCUTOFFLIMIT);
  if (limit != 0 && limit < k && slp_mip_incumbent_mark(p) >= 0 && cut_off(p, k))
    return end_node(p, L, 12138, 1);
  int ocount = slp_ic(p, FN_MIPOCOUNT);
  if (ocount != 0 && k > slp_ic(p, FN_SBSTART) && k > ocount && not_changing(p, k))
    return end_node(p, L, 12139, 0);
  return SLP_STAGE_GO;
}
