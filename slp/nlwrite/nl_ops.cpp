/* nl_ops.cpp: the seams of the .nl writer and its small shared helpers:
 * the global-entity read, the written row type, numbers as text, the
 * allocation failure. */
#include "nlwrite.h"

#include <cstdlib>
#include <cstring>

/* The counted global-entity read of the problem-file subsystem
 * (slp/mpsfile); tests put their own into the table. */
int slp_counted_TRNSgetglobal(TSLPprob p, TRNSprob o, int *nent, int *nsets, char *types,
                              int *cols, double *limits, char *settypes, int *setstart,
                              int *setcols, double *refvals);

slp_nl_ops slp_nl_table = {slp_counted_TRNSgetglobal};

int slp_nl_alloc_failed(TSLPprob p) {
  slp_report(p, 12005);
  return -1;
}

/* The optimizer's row type, then 'E' for a row held as an equality (row
 * flag 0x100000: the objective transfer row, rows of eliminated
 * variables). */
int slp_nl_row_type(TSLPprob p, int row, char *type) {
  *type = 'N';
  if (int rc = slp_trns(p, TRNSgetrowtype((TRNSprob)p->trns, type, row - 1, row - 1))) return rc;
  return slp_row_written_type(p, row, type);
}

int slp_nl_entities(TSLPprob p, TRNSprob o, std::vector<char> &types, std::vector<int> &cols,
                    std::vector<double> &limits, std::vector<char> &settypes,
                    std::vector<int> &setstart, std::vector<int> &setcols) {
  types.clear();
  cols.clear();
  limits.clear();
  settypes.clear();
  setstart.assign(1, 0);
  setcols.clear();
  if (!slp_nl_table.getglobal) return 0;
  int nent = 0, nsets = 0;
  if (int rc = slp_nl_table.getglobal(p, o, &nent, &nsets, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr))
    return rc;
  int members = 0;
  if (nsets > 0)
    if (int rc = slp_trns(p, TRNSgetintattrib(o, TRNS_SETMEMBERS, &members))) return rc;
  types.resize((size_t)nent + 1);
  cols.resize((size_t)nent + 1);
  limits.resize((size_t)nent + 1);
  settypes.resize((size_t)nsets + 1);
  setstart.assign((size_t)nsets + 1, 0);
  setcols.resize((size_t)members + 1);
  std::vector<double> ref((size_t)members + 1);
  if (int rc = slp_nl_table.getglobal(p, o, &nent, &nsets, types.data(), cols.data(),
                                      limits.data(), settypes.data(), setstart.data(),
                                      setcols.data(), ref.data()))
    return rc;
  types.resize((size_t)nent);
  cols.resize((size_t)nent);
  limits.resize((size_t)nent);
  settypes.resize((size_t)nsets);
  setstart[(size_t)nsets] = members;
  setcols.resize((size_t)members);
  return 0;
}

/* Shortest of %.15g, %.16g, %.17g that reads back as the same double, so
 * that no coefficient, bound or constant loses digits in the file. */
const char *slp_nl_number(double v, char *buf) {
  for (int digits = 15; digits <= 17; ++digits) {
    snprintf(buf, 32, "%.*g", digits, v);
    if (strtod(buf, nullptr) == v) break;
  }
  return buf;
}
