/* host.cpp: the few services every file of the graph uses: messages with
 * their type digit, the memory message, controls by code, the feasibility
 * tolerance and profiler sections, each through the problem's host. */
#include "graph.h"

#include <cstdarg>
#include <cstdio>

namespace slpg {

void slpg_print(slpg_problem *p, const char *fmt, ...) {
  if (!p->host || !p->host->print) return;
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  p->host->print(p->host->ctx, buf);
}

void slpg_nomem(slpg_problem *p) {
  if (p->host && p->host->out_of_memory) p->host->out_of_memory(p->host->ctx);
}

int slpg_int(slpg_problem *p, int code) {
  return p->host && p->host->intvalue ? p->host->intvalue(p->host->ctx, code) : 0;
}

double slpg_dbl(slpg_problem *p, int code) {
  return p->host && p->host->dblvalue ? p->host->dblvalue(p->host->ctx, code) : 0;
}

int slpg_read_tol(slpg_problem *p) {
  double v = 1e-6;
  int rc = p->host->getdblcontrol ? p->host->getdblcontrol(p->host->ctx, 7003, &v) : 0;
  if (!rc && p->trees) p->trees->tol = v;
  return rc;
}

void slpg_profile(slpg_problem *p, int section, int start) {
  if (p->host && p->host->profile) p->host->profile(p->host->ctx, section, start);
}

}  // namespace slpg
