/* finish_pool.cpp: the problem's solution pool and its report at the
 * exit of a solve. The pool belongs to the problem object and collects
 * solutions over solves; at the exit its count is printed and, when
 * TSLP_ANALYZE asks for files, every solution is written as
 * "<problem>_<solution>.slx". Failures of the pool's own reads and
 * writes are only counted; the report goes on with the next solution. */
#include "finish.h"
#include "trns_pool.h"

#include <cstdio>
#include <string>
#include <vector>

static TRNSmsp &pool_of(TSLPprob p) { return (TRNSmsp &)p->ptrattr[TSLP_SOLUTIONPOOL - SLP_PA0]; }

int slp_create_solution_pool(TSLPprob p) {
  TRNSmsp &pool = pool_of(p);
  if (pool) return 0;
  TRNSmsp s = nullptr;
  if (int rc = slp_trns(p, TRNS_msp_create(&s))) return rc;
  int rc = slp_trns(p, TRNS_msp_setintcontrol(s, FN_O_POOLDUPLICATES, 0));
  if (!rc) rc = slp_trns(p, TRNS_msp_setintcontrol(s, FN_O_POOL6214, 0));
  if (rc) {
    TRNS_msp_destroy(s);
    return rc;
  }
  pool = s;
  return 0;
}

/* One solution of the pool to its file; failures are counted only. */
static void write_solution(TSLPprob p, TRNSmsp pool, int id, const std::string &probname) {
  char name[518] = "";
  int len = 0;
  if (slp_trns(p, TRNS_msp_getsolname(pool, id, name, (int)sizeof name, &len))) return;
  char file[1536];
  snprintf(file, sizeof file, "%s_%s.slx", probname.c_str(), name);
  slp_trns(p, TRNS_msp_writeslxsol(pool, id, (TRNSprob)p->trns, file, "p"));
}

static int write_solutions(TSLPprob p, TRNSmsp pool, int n) {
  std::vector<int> ids;
  try {
    ids.assign((size_t)n + 1, 0);
  } catch (...) {
    slp_report(p, 12005);
    return -1;
  }
  int got = 0;
  if (slp_trns(p, TRNS_msp_getsollist(pool, ids.data(), n, &got))) got = 0;
  std::string probname;
  if (int rc = slp_counted_TRNSgetprobname(p, (TRNSprob)p->trns, &probname)) return rc;
  for (int i = 0; i < got && i < n; ++i) write_solution(p, pool, ids[(size_t)i], probname);
  ts_printf(p, "1Solutions in pool have been saved\n");
  return 0;
}

int slp_solution_pool_report(TSLPprob p) {
  if (int rc = slp_create_solution_pool(p)) return rc;
  TRNSmsp pool = pool_of(p);
  std::vector<double> work;
  try {
    work.assign((size_t)slp_ncols(p) + 1, 0.0);
  } catch (...) {
    slp_report(p, 12005);
    return -1;
  }
  int n = 0;
  if (slp_trns(p, TRNS_msp_getintattrib(pool, FN_O_POOLCOUNT, &n))) n = 0;
  ts_printf(p, "1Solution pool contains %i solutions", n);
  if (!(slp_ic(p, FN_ANALYZE) & 0x20)) return 0;
  return write_solutions(p, pool, n);
}
