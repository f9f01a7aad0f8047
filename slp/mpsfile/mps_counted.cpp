/* mps_counted.cpp: the optimizer calls of the file subsystem in their
 * counted form: the optimizer's result is returned unchanged and a failure
 * adds one to TSLP_ERRORTRAP (through slp_trns); no message. The problem
 * called may be the main or the secondary one. Rows and columns are the
 * optimizer's, 0-based, except for the quadratic objective below. */
#include "mpsfile.h"

#include <algorithm>
#include <numeric>

int slp_counted_TRNSsetstrcontrol(TSLPprob p, TRNSprob o, int control, const char *text) {
  return slp_trns(p, TRNSsetstrcontrol(o, control, text));
}
int slp_counted_TRNSgetstrcontrol(TSLPprob p, TRNSprob o, int control, char *buf, int size,
                                  int *len) {
  return slp_trns(p, TRNSgetstrcontrol(o, control, buf, size, len));
}
/* rows only: the optimizer's name kind is always 1 */
int slp_counted_TRNSgetindex(TSLPprob p, TRNSprob o, const char *name, int *index) {
  return slp_trns(p, TRNSgetindex(o, 1, name, index));
}
int slp_counted_TRNSgetrhsrange(TSLPprob p, TRNSprob o, double *range, int first, int last) {
  return slp_trns(p, TRNSgetrhsrange(o, range, first, last));
}
int slp_counted_TRNSgetstrattrib(TSLPprob p, TRNSprob o, int attribute, char *buf, int size,
                                 int *len) {
  return slp_trns(p, TRNSgetstrattrib(o, attribute, buf, size, len));
}
int slp_counted_TRNSgetrows(TSLPprob p, TRNSprob o, int *start, int *index, double *value,
                            int size, int *nz, int first, int last) {
  return slp_trns(p, TRNSgetrows(o, start, index, value, size, nz, first, last));
}
int slp_counted_TRNSgetqrows(TSLPprob p, TRNSprob o, int *count, int *rows) {
  return slp_trns(p, TRNSgetqrows(o, count, rows));
}
/* always attribute 2001, the LP objective value */
int slp_counted_TRNSsetdblattrib(TSLPprob p, TRNSprob o, double value) {
  return slp_trns(p, TRNSsetdblattrib(o, 2001, value));
}
int slp_counted_TRNSgetobj(TSLPprob p, TRNSprob o, double *obj, int first, int last) {
  return slp_trns(p, TRNSgetobj(o, obj, first, last));
}
int slp_counted_TRNSgetrhs(TSLPprob p, TRNSprob o, double *rhs, int first, int last) {
  return slp_trns(p, TRNSgetrhs(o, rhs, first, last));
}
int slp_counted_TRNSgetqrowqmatrixtriplets(TSLPprob p, TRNSprob o, int row, int *nz, int *col1,
                                           int *col2, double *value) {
  return slp_trns(p, TRNSgetqrowqmatrixtriplets(o, row, nz, col1, col2, value));
}
int slp_counted_TRNSgetglobal(TSLPprob p, TRNSprob o, int *nent, int *nsets, char *enttype,
                              int *entcol, double *limit, char *settype, int *setstart,
                              int *setcol, double *refval) {
  return slp_trns(p, TRNSgetglobal(o, nent, nsets, enttype, entcol, limit, settype, setstart,
                                   setcol, refval));
}
int slp_counted_TRNSgetcoltype(TSLPprob p, TRNSprob o, char *type, int first, int last) {
  return slp_trns(p, TRNSgetcoltype(o, type, first, last));
}

/* Columns first..last counted from 1. On success the element list holds
 * 1-based columns, owner[k] the 1-based column whose list holds element k,
 * and the elements are sorted by column, ties by owner. */
int slp_counted_TRNSgetmqobj(TSLPprob p, TRNSprob o, int *start, int *colind, int *owner,
                             double *value, int size, int *nz, int first, int last) {
  int rc = slp_trns(p, TRNSgetmqobj(o, start, colind, value, size, nz, first - 1, last - 1));
  if (rc || !start || !colind || !owner || !value) return rc;
  int n = *nz;
  for (int j = first; j <= last; ++j)
    for (int k = start[j - first]; k < start[j - first + 1]; ++k) owner[k] = j;
  for (int k = 0; k < n; ++k) colind[k] += 1;
  std::vector<int> order((size_t)n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return colind[a] != colind[b] ? colind[a] < colind[b] : owner[a] < owner[b];
  });
  std::vector<int> c((size_t)n), w((size_t)n);
  std::vector<double> v((size_t)n);
  for (int k = 0; k < n; ++k) {
    c[(size_t)k] = colind[order[(size_t)k]];
    w[(size_t)k] = owner[order[(size_t)k]];
    v[(size_t)k] = value[order[(size_t)k]];
  }
  std::copy(c.begin(), c.end(), colind);
  std::copy(w.begin(), w.end(), owner);
  std::copy(v.begin(), v.end(), value);
  return 0;
}
