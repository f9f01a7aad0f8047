/* steps_update.cpp: UpdateStepBounds, once per SLP iteration after the
 * solution was read back and before the problem is re-linearized. From
 * the deltas the LP chose and the moves the variables made it imposes,
 * estimates, contracts or expands each variable's step bound, keeps the
 * signed history of the moves, updates the damping factors and keeps the
 * new point within the step bounds. Only the SLP records change here. */
#include "steps.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

struct sb_run {
  TSLPprob p;
  int n, c, u;
  double expand, djtol;
  bool damping;
  int deltas = 0, active = 0, atbound = 0, changed = 0, within = 0;
};

void trace(TSLPprob p, const char *fmt, const char *name, int flags, double a, double b) {
  if (slp_debug(p)) slp_ts_dprintf(p, fmt, name, flags, a, b);
}

void working_values(sb_run &s) {
  TSLPprob p = s.p;
  int it = slp_ia(p, ST_ITER), alg = slp_ic(p, ST_ALGORITHM);
  unsigned st = (unsigned)slp_ia(p, ST_STATE);
  s.n = it > 1 ? it - 1 : it;
  s.c = ((st & ST_S_FORCED) && !(st & ST_S_IMPOSED)) ? s.n : slp_ic(p, ST_SBSTART);
  s.u = s.c == 0 ? 0 : std::min(std::abs(slp_ic(p, ST_DELAYUPDATEROWS)), s.c - 1);
  s.expand = ((alg & 1) || s.n <= 1 || s.n < s.c) ? 1.0 : slp_dc(p, ST_EXPAND);
  s.djtol = (alg & 1) ? -1 : slp_dc(p, ST_DJTOL);
  s.damping = s.n > slp_ic(p, ST_DAMPSTART) && (alg & 8);
  if (s.c == 0) s.c = 1;
}

/* Step 6: the blanket imposition of step bounds. */
void impose(sb_run &s) {
  TSLPprob p = s.p;
  unsigned st = (unsigned)slp_ia(p, ST_STATE);
  if (s.n != s.c || !((st & ST_S_FORCED) || !(slp_ic(p, ST_ALGORITHM) & 2))) return;
  slp_ia(p, ST_STATE) |= (int)ST_S_IMPOSED;
  slp_var *v = st_vars(p);
  double dsb = slp_dc(p, ST_DEFAULTSB);
  for (int i = 1; i <= st_nvars(p); ++i) {
    if (v[i].csb == 0) v[i].csb = v[i].sb != 0 ? v[i].sb : dsb;
    if (v[i].csb < 1e20) v[i].flags |= (int)AV_SBACTIVE;
  }
}

/* Step 7 for one variable. */
void update_one(sb_run &s, slp_var &v, const std::vector<char> &free_, const double *dj) {
  TSLPprob p = s.p;
  slp_col *cols = st_cols(p);
  slp_col &dc = cols[v.deltacol];
  slp_col &xc = cols[v.col];
  const char *name = slp_debug(p) ? slp_colname(p, v.col) : "";
  int alg = slp_ic(p, ST_ALGORITHM);
  unsigned st = (unsigned)slp_ia(p, ST_STATE);
  ++s.deltas;
  /* the delta as solved; when no solution was read since the last
   * linearization (an iteration ended by forcing step bounds) the delta
   * column holds no step, only its starting value */
  double d = (st & ST_S_SOLREAD) ? dc.value : 0.0, H = 0;
  bool active = (v.flags & (int)AV_SBACTIVE) != 0;
  if ((alg & 4) && !(st & ST_S_NODE) && s.n > s.u && v.sb == 0 &&
      !(s.n > 1 && s.n > s.c && active)) {
    double E = std::max({slp_dc(p, ST_DEFAULTSB), std::fabs(d * slp_dc(p, ST_DELTASCALE)),
                         std::fabs(xc.value) * slp_dc(p, ST_SBFROMMAX)});
    if (E > v.csb) {
      trace(p, "\n%-16s %x was %lg new estimate SB = %lg", name, v.flags, v.csb, E);
      H = v.csb;
      v.csb = E;
    }
  }
  double objchange = st_da(p, ST_OBJCHANGE), bias = slp_dc(p, ST_SHRINKBIAS);
  double K = v.csb >= 1e20 ? 1.0 : slp_dc(p, ST_SHRINK);
  if (bias > 0 && objchange > 1e-8) K = bias;
  double atol = slp_tolset_lookup(p, v.tolset, ST_ATOL_A);
  double ctol = (v.sb != 0 && v.sb < 1e20) ? slp_tolset_lookup(p, v.tolset, ST_CTOL) * v.sb : 0;
  double T = slp_dc(p, ST_MINSBFACTOR) * std::max(atol, ctol);
  double L = xc.value - v.prev;
  if (L != 0 && std::fabs(L) < T) {
    double r = dj ? std::fabs(dj[v.deltacol]) : 0;
    if (r > s.djtol) K = 1.0;
    else L = 0;
  }
  bool R = (xc.flags & (int)ST_C_CONTRACT) != 0;
  xc.flags &= ~(int)ST_C_CONTRACT;
  R = R && s.n >= s.c;
  if (L == 0 && !R) {
    if (active) ++s.within, ++s.active;
    return;
  }
  int U = L > 0 ? 1 : -1;
  v.moves = v.moves * U < 0 ? 0 : v.moves + U;
  if (bias < 0 && objchange > 1e-8) v.csb *= -bias;
  if (v.history * U < 0 || R) {
    if (std::fabs(v.csb) > T) v.csb = std::max(H, v.csb * K);
    ++s.changed;
    if (!R) v.history = U;
    if (slp_debug(p)) slp_ts_dprintf(p, "\nContract+ %s", name);
    if (s.n >= s.c && v.csb < 1e20) v.flags |= (int)AV_SBACTIVE;
    if (s.damping)
      v.damp = v.damp * slp_dc(p, ST_DAMPSHRINK) + slp_dc(p, ST_DAMPMIN) * (1 - slp_dc(p, ST_DAMPSHRINK));
  } else {
    if ((v.flags & (int)AV_SBACTIVE) && !free_[(size_t)v.deltacol]) v.history += U, ++s.atbound;
    if (v.history == 0) v.history = U;
    if (U * v.history > slp_ic(p, ST_SAMECOUNT)) {
      v.csb *= s.expand;
      if (slp_debug(p)) slp_ts_dprintf(p, "\nExpand+ %s", name);
      v.history = U;
      if (s.damping)
        v.damp = v.damp * slp_dc(p, ST_DAMPEXPAND) + slp_dc(p, ST_DAMPMAX) * (1 - slp_dc(p, ST_DAMPEXPAND));
    }
  }
  if (slp_debug(p)) slp_ts_dprintf(p, "\n%-16s History %d", name, v.history);
  if (v.flags & (int)AV_SBACTIVE) ++s.active;
}

/* Step 9: the new point kept within the step bounds. */
void keep_within(TSLPprob p) {
  if (!((unsigned)slp_ia(p, ST_STATE) & ST_S_SOLREAD)) return;
  slp_var *v = st_vars(p);
  slp_col *cols = st_cols(p);
  bool widen = (slp_ic(p, ST_ALGORITHM) & 0x4000) != 0;
  int changes = 0;
  for (int i = 1; i <= st_nvars(p); ++i) {
    if (!(v[i].flags & (int)AV_SBACTIVE) || v[i].col < 1 || v[i].col > slp_ncols(p)) continue;
    slp_col &c = cols[v[i].col];
    double x = c.value, pv = lin_col_previous(c), s = v[i].csb;
    if (widen) {
      if (x > pv + s || x < pv - s) v[i].csb = std::fabs(x - pv), ++changes;
    } else if (x > pv + s) {
      c.value = pv + s, ++changes;
    } else if (x < pv - s) {
      c.value = pv - s, ++changes;
    }
  }
  if (changes && slp_ic(p, ST_LOG) >= 4)
    ts_printf(p, "1 %i damping updates were restricted by step bounds", changes);
}

}  // namespace

int UpdateStepBounds(TSLPprob prob) {
  TSLPprob p = prob;
  if (int rc = slp_check_problem(p)) return rc;
  slp_profile_start(p, 263, 3);
  if (slp_debug(p)) slp_ts_dprintf(p, "\nUpdateStepBounds");
  int nc = slp_ncols(p);
  std::vector<char> notatbound;
  try {
    notatbound.assign((size_t)nc + 1, 1);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    slp_profile_stop(p, 263, 3);
    return -1;
  }
  slp_var *v = st_vars(p);
  slp_col *cols = st_cols(p);
  auto has_delta = [&](const slp_var &x) {
    return x.deltacol >= 1 && x.deltacol <= nc && x.col >= 1 && x.col <= nc;
  };
  for (int i = 1; i <= st_nvars(p); ++i)
    if ((v[i].flags & (int)AV_SBACTIVE) && has_delta(v[i]) &&
        std::fabs(cols[v[i].deltacol].value) > 0.99 * v[i].csb)
      notatbound[(size_t)v[i].deltacol] = 0;
  sb_run s{p, 0, 0, 0, 1.0, 0, false};
  working_values(s);
  if (s.n <= 1)
    for (int i = 1; i <= st_nvars(p); ++i)
      if (v[i].csb == 0 && v[i].sb != 0) v[i].csb = v[i].sb;
  impose(s);
  const double *dj = slp_items<double>(p, A_CDJ);
  for (int i = 1; i <= st_nvars(p); ++i)
    if (has_delta(v[i])) update_one(s, v[i], notatbound, dj);
  if (slp_debug(p))
    slp_ts_dprintf(p, "\n%d Deltas, %d Active, %d At Bound, %d Changed Sign %d within tolerance",
                   s.deltas, s.active, s.atbound, s.changed, s.within);
  if (slp_ic(p, ST_LOG) > 0 && s.active > 0) ts_printf(p, "1%i step bounds active", s.active);
  keep_within(p);
  slp_profile_stop(p, 263, 3);
  return 0;
}
