/* conv_ecf.cpp: the check of the error-cost functions: the rows with SLP
 * content that the current point violates by more than a tolerance. A
 * non-zero count keeps the extended criteria out of the iteration's
 * convergence test. */
#include "converge.h"

#include <algorithm>
#include <cmath>
#include <vector>

/* Whether a row of type t with the given slack and range is satisfied
 * within T. */
static bool cv_row_satisfied(char t, double slack, double range, double T) {
  switch (t) {
    case 'E': return T > std::fabs(slack);
    case 'G': return slack <= T;
    case 'L': return slack >= -T;
    case 'N': return true;
    case 'R': return slack >= -T && range + T > slack;
    default: return false;
  }
}

int slp_ecf_check(TSLPprob p) {
  int mode = slp_ic(p, CV_ECFCHECK);
  slp_ia(p, CV_ECFCOUNT) = 0;
  if (mode == 0) return 0;
  TRNSprob o = (TRNSprob)p->trns;
  int rows = slp_nrows(p), cols = slp_ncols(p), count = 0, rc = 0;
  const slp_row *row = cv_rows(p);
  const slp_col *col = cv_cols(p);
  if (!o || !row || !col) return 0;
  int eq = slp_ia(p, CV_EQUALSCOLUMN), nlobj = slp_ia(p, CV_NLOBJCOL);
  double ta = slp_effective_tolerance(p, CV_ECFTOL_A), tr = slp_effective_tolerance(p, CV_ECFTOL_R);
  std::vector<int> idx;
  std::vector<double> val;
  try {
    idx.assign((size_t)cols + 1, 0);
    val.assign((size_t)cols + 1, 0.0);
  } catch (...) {
    slp_report(p, 12005);
    return -1;
  }
  for (int i = 1; i <= rows; ++i) {
    uint32_t f = (uint32_t)cv_row_flags(row[i]);
    if ((f & 0xFF) || !(f & CV_ROW_SLP)) continue;
    int st[2] = {0, 0}, nz = 0;
    if ((rc = slp_trns_ok(p, TRNSgetrows(o, st, idx.data(), val.data(), (int)idx.size(), &nz,
                                         i - 1, i - 1))))
      break;
    double sp = 0, sn = 0;
    for (int q = 0; q < nz; ++q) {
      int j = idx[(size_t)q] + 1;
      if (j < 1 || j > cols) continue;
      if ((col[j].flags & 0xFFFF) && j != eq && j != nlobj) continue;
      double t = val[(size_t)q] * col[j].value;
      if (t >= 0) sp += t; else sn += t;
    }
    double rhs = 0, range = 0;
    char type = 0;
    if ((rc = slp_trns_ok(p, TRNSgetrhs(o, &rhs, i - 1, i - 1)))) break;
    if ((rc = slp_trns_ok(p, TRNSgetrowtype(o, &type, i - 1, i - 1)))) break;
    if (type == 'R' && (rc = slp_trns_ok(p, TRNSgetrhsrange(o, &range, i - 1, i - 1)))) break;
    double T = std::max({ta, std::fabs(sp * tr), std::fabs(sn * tr)});
    if (!cv_row_satisfied(type, rhs - (sp + sn), range, T)) {
      ++count;
      if (mode == 1) break;
    }
  }
  slp_ia(p, CV_ECFCOUNT) = count;
  return rc;
}
