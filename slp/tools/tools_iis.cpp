/* tools_iis.cpp: the infeasibility analysis of a linearization that has
 * no optimal solution. The optimizer's search for irreducible infeasible
 * subsets runs quietly (its output log off); then the subsets are counted,
 * tabled and listed by the optimizer with its output log on. The output
 * log is left as it was found on every path. */
#include "tools.h"
#include "formula.h"

#include <cstdlib>
#include <vector>

namespace {

/* Clears the optimizer's store and searches until the search reports no
 * further subset; 0 or the failing call's code. */
int tl_iis_search(TSLPprob p, TRNSprob o) {
  if (int rc = slp_trns(p, TRNSiisclear(o))) return rc;
  for (;;) {
    int status = 1;
    if (int rc = slp_trns(p, TRNSiisnext(o, &status))) return rc;
    if (status != 0) return 0;
  }
}

struct tl_iis_table {
  int *rows = nullptr, *cols = nullptr, *numinf = nullptr;
  double *suminf = nullptr;
  ~tl_iis_table() {
    free(rows);
    free(cols);
    free(numinf);
    free(suminf);
  }
  bool alloc(int n) {
    rows = (int *)slp_malloc(sizeof(int) * (size_t)n);
    cols = (int *)slp_malloc(sizeof(int) * (size_t)n);
    numinf = (int *)slp_malloc(sizeof(int) * (size_t)n);
    suminf = (double *)slp_malloc(sizeof(double) * (size_t)n);
    return rows && cols && numinf && suminf;
  }
};

int tl_iis_report(TSLPprob p, TRNSprob o) {
  slp_trns(p, TRNSsetintcontrol(o, TL_O_OUTPUTLOG, 1));
  int count = 0;
  if (int rc = slp_trns(p, TRNSiisstatus(o, &count, nullptr, nullptr, nullptr, nullptr)))
    return rc;
  if (count < 0) count = 0;
  tl_iis_table t;
  if (!t.alloc(count + 1)) {
    slp_report(p, 12005);
    return -1;
  }
  if (int rc = slp_trns(p, TRNSiisstatus(o, &count, t.rows, t.cols, t.suminf, t.numinf)))
    return rc;
  if (count < 0) count = 0;
  ts_printf(p, "1");
  ts_printf(p, "1Infeasibility analysis of the approximation (IIS):");
  if (count > 0) ts_printf(p, "1IIS count  rows    columns      sum of infeasibility   numinf");
  for (int i = 1; i <= count; ++i) {
    char num[64];
    slpf::slp_format_double(t.suminf[i], num, sizeof num, 0);
    ts_printf(p, "1 %5i %7i %10i          %s        %4i", i, t.rows[i], t.cols[i], num,
              t.numinf[i]);
  }
  ts_printf(p, "1");
  ts_printf(p, "1IIS listing:");
  for (int i = 1; i <= count; ++i) {
    if (int rc = slp_trns(p, TRNSiisprint(o, i))) return rc;
    ts_printf(p, "1");
  }
  return 0;
}

}  // namespace

int slp_iis_of_linearization(TSLPprob p) {
  TRNSprob o = (TRNSprob)p->trns;
  int log = 0;
  slp_trns(p, TRNSgetintcontrol(o, TL_O_OUTPUTLOG, &log));
  slp_trns(p, TRNSsetintcontrol(o, TL_O_OUTPUTLOG, 0));
  int rc = tl_iis_search(p, o);
  if (!rc) rc = tl_iis_report(p, o);
  slp_trns(p, TRNSsetintcontrol(o, TL_O_OUTPUTLOG, log));
  return rc;
}
