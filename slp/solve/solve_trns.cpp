/* solve_trns.cpp: the optimizer calls of the solve in their counted form:
 * a failing call adds one to TSLP_ERRORTRAP (through slp_trns) and its
 * code is returned to the caller, which passes it on. Row and column
 * numbers are the optimizer's, 0-based. The attribute setter and the
 * objective sense are counted with the linearization solve
 * (lpsolve/slp_lpsolve_ops.cpp), which tests can script. */
#include "solve.h"

int slp_counted_TRNSgetintcontrol(TSLPprob p, TRNSprob o, int id, int *out) {
  return slp_trns(p, TRNSgetintcontrol(o, id, out));
}

int slp_counted_TRNSsetintcontrol(TSLPprob p, TRNSprob o, int id, int value) {
  return slp_trns(p, TRNSsetintcontrol(o, id, value));
}

int slp_counted_TRNSgetrowtype(TSLPprob p, TRNSprob o, char *types, int first, int last) {
  return slp_trns(p, TRNSgetrowtype(o, types, first, last));
}

int slp_counted_TRNSgetlb(TSLPprob p, TRNSprob o, double *lb, int first, int last) {
  return slp_trns(p, TRNSgetlb(o, lb, first, last));
}

int slp_counted_TRNSgetub(TSLPprob p, TRNSprob o, double *ub, int first, int last) {
  return slp_trns(p, TRNSgetub(o, ub, first, last));
}

int slp_counted_TRNSchgbounds(TSLPprob p, TRNSprob o, int n, const int *cols, const char *types,
                              const double *values) {
  return slp_trns(p, TRNSchgbounds(o, n, cols, types, values));
}

int slp_counted_TRNSchgrhs(TSLPprob p, TRNSprob o, int n, const int *rows, const double *values) {
  return slp_trns(p, TRNSchgrhs(o, n, rows, values));
}

int slp_counted_TRNSgetprobname(TSLPprob p, TRNSprob o, std::string *name) {
  int len = 0;
  if (int rc = slp_trns(p, TRNSgetprobname(o, nullptr, 0, &len))) return rc;
  std::vector<char> buf((size_t)len + 1, 0);
  if (int rc = slp_trns(p, TRNSgetprobname(o, buf.data(), len + 1, &len))) return rc;
  name->assign(buf.data());
  return 0;
}
