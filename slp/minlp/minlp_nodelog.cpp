/* minlp_nodelog.cpp: the node log of the tree search: one line with the
 * node count, the incumbent, the best bound, the gap and the search's
 * counters, preceded by the header at positive log levels; and the
 * optimizer's global-log callback that prints it. */
#include "minlp.h"

#include <cmath>
#include <cstring>

const char slp_minlp_log_header[] =
    "1   Node  BestSoln   BoundEstim Sols Active Depth   Gap     GInf    SLPIts  Time";

static int secondary_bound(TSLPprob m, double *bound) {
  TRNSprob s = slp_secondary_problem(m);
  return s ? slp_minlp_getdbl(m, s, MA_BESTBOUND, bound) : 0;
}
int (*slp_minlp_best_bound)(TSLPprob m, double *bound) = secondary_bound;

namespace {
struct tree_counters {
  int depth = 0, infeasible = 0, active = 0, nodes = 0;
};
}  // namespace

/* The relative gap in percent in the 12-character field, an exponent
 * form folded to "s9.9E+99", cut after eight characters, then "%". */
static void gap_field(double best, double bound, double sense, char *out) {
  double g = best - bound;
  if (std::fabs(best) > 1e-5) g = 100 * sense * (best - bound) / std::fabs(best);
  char f[24];
  slpf::slp_format_double(g, f, sizeof f, 0);
  if (strlen(f) >= 12 && f[8] == 'E') memmove(f + 4, f + 8, 4);
  f[8] = 0;
  size_t n = strlen(f);
  memcpy(out, f, n);
  memcpy(out + n, "%", 2);
}

int slp_minlp_node_log_line_at(TSLPprob m, TRNSprob p, char mark, int node) {
  tree_counters c;
  int number = node >= 0 ? node : (m->minlp ? m->minlp->node_count.load() : 0);
  if (p) {
    slp_minlp_getint(m, p, MA_NODEDEPTH, &c.depth);
    slp_minlp_getint(m, p, MA_MIPINFEAS, &c.infeasible);
    slp_minlp_getint(m, p, MA_ACTIVENODES, &c.active);
    slp_minlp_getint(m, p, MA_NODES, &c.nodes);
    if (c.infeasible == -1) return 0;
    number = c.nodes;
  }
  int log = slp_ic(m, MN_LOG);
  if (log < 0) return 0;
  if (log > 0) ts_printf(m, "1%s", slp_minlp_log_header + 1);
  double bound = 0;
  slp_minlp_best_bound(m, &bound);
  char best[24] = "          ", bnd[24], gap[16] = "         ";
  if (slp_minlp_best_node(m) >= 0) {
    slpf::slp_format_width12(slp_minlp_best_objective(m), best, sizeof best, 12);
    gap_field(slp_minlp_best_objective(m), bound, slp_dc(m, MN_OBJSENSE), gap);
  }
  if (c.active == 0 && std::fabs(bound) >= 1e40) {
    strcpy(bnd, "   cutoff ");
    strcpy(gap, "         ");
  } else {
    slpf::slp_format_width12(bound, bnd, sizeof bnd, 12);
  }
  int elapsed = (int)(slp_getdtime(m) - mn_da(m, MN_XTIME));
  int its = m->minlp ? m->minlp->tree_slp_iterations.load() : 0;
  ts_printf(m, "1%c%6i %s %s %3i %6i %5i %s %6i %8i %6i", mark, number, best, bnd,
            slp_ia(m, MN_MIPSOLS), c.active, c.depth, gap, c.infeasible, its, elapsed);
  return 0;
}

int slp_minlp_node_log_line(TSLPprob m, TRNSprob p, char mark) {
  return slp_minlp_node_log_line_at(m, p, mark, -1);
}

/* Installed on the secondary problem: prints a line whenever the
 * optimizer logs, unless the node solves print their own (TSLP_MIPLOG
 * positive). */
int slp_minlp_globallog_cb(TRNSprob p, void *data) {
  TSLPprob m = (TSLPprob)data;
  if (slp_ic(m, MN_MIPLOG) > 0) return 0;
  std::mutex *lock = m->minlp ? m->minlp->search_lock : nullptr;
  if (lock) lock->lock();
  slp_minlp_node_log_line(m, p, ' ');
  if (lock) lock->unlock();
  return 0;
}
