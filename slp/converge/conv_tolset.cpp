/* conv_tolset.cpp: the tolerance of a tolerance set: the set's own value
 * when it gives one, else the default set 0's, else the problem's
 * effective tolerance (the control, or its value derived from the
 * validation targets when the control is negative). */
#include "converge.h"

/* The codes of the effective-tolerance block, in its order. */
static const int cv_tolerance_codes[SLP_NWT] = {
    12124, 12125, 12126, 12127, 12128, 12129, 12130, 12131, 12132, 12133, 12134, 12135,
    12150, 12151, 12177, 12178, 12180, 12181, 12182, 12183, 12189, 12190, 12191, 12192};

double slp_effective_tolerance(TSLPprob p, int code) {
  for (int k = 0; k < SLP_NWT; ++k)
    if (cv_tolerance_codes[k] == code) return p->wtol[k];
  return 0;
}

/* Records 1..TSLP_TOLSETS are the user's sets; record 0 always exists
 * once the array does. */
static bool cv_tolset_valid(TSLPprob p, int set) {
  return set >= 0 && (unsigned)set <= p->dims[D_TOLS].used && (unsigned)set < p->dims[D_TOLS].capacity;
}

double slp_tolset_lookup(TSLPprob p, int set, int code) {
  const slp_tolset *t = slp_items<slp_tolset>(p, A_TOLS);
  int k = code - CV_CTOL;
  if (t && k >= 0 && k < 9 && p->dims[D_TOLS].capacity > 0) {
    int s = cv_tolset_valid(p, set) ? set : 0;
    uint32_t bit = 1u << k;
    if ((uint32_t)t[s].status & bit) return t[s].tol[k];
    if (s != 0 && ((uint32_t)t[0].status & bit)) return t[0].tol[k];
  }
  return slp_effective_tolerance(p, code);
}

/* Set 0 is the default set of the current test: the tolerance set of the
 * equals column's variable when it names a user set, else empty. */
int slp_tolset_prepare_default(TSLPprob p) {
  if (!slp_items<slp_tolset>(p, A_TOLS) || p->dims[D_TOLS].capacity == 0) {
    if (int rc = slp_grow_to(p, D_TOLS, 1)) return rc;
    slp_tolset *t = slp_items<slp_tolset>(p, A_TOLS);
    if (!t) return slp_report(p, 12005), -1;
    t[0] = slp_tolset{};
  }
  slp_tolset *t = slp_items<slp_tolset>(p, A_TOLS);
  int eq = slp_ia(p, CV_EQUALSCOLUMN);
  if (eq < 1 || eq > slp_ncols(p) || !cv_cols(p)) return 0;
  int v = cv_cols(p)[eq].var;
  int s = v >= 1 && v <= cv_nvars(p) ? cv_vars(p)[v].tolset : 0;
  if (s >= 1 && cv_tolset_valid(p, s))
    t[0] = t[s];
  else
    t[0].status = 0;
  return 0;
}
