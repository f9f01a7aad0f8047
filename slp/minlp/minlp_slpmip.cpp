/* minlp_slpmip.cpp: the strategy "SLP then MIP": the continuous
 * relaxation solved by SLP, its final linearization solved once as a MIP
 * on the secondary problem, the main problem's global entities fixed at
 * the MIP solution (rounded first; exactly when the rounded LP is not
 * optimal), and a last SLP solve with the integers fixed. */
#include "minlp.h"

#include <cmath>
#include <vector>

// Solves a continuous relaxation by SLP, runs one MIP on its linearization and closes with an SLP
// solve in which the integers are held. The entry point refreshes a stale relaxation, skips the
// MIP when the relaxed point is already integral, and hands the 1-based point x and the column
// types to the fixing phase. Fixing prefers the optimizer's own routine and falls back to fixing
// column by column. An infeasible MIP ends the run with return code 0, so callers must read the
// outcome from the status attributes.
static const char inexact_export[] =
    "1Warning: innacuracies while exporting the MIP solution to the original problem";

// A nonzero status with none of the bits 0x83 is stale at once: 0x4 returns true, while 0x5 shares
// bit 0x1 with the mask and goes on to the checksum. The checksum then catches a matrix changed
// since the stored value was taken.
static bool relaxation_out_of_date(TSLPprob p) {
  unsigned s = (unsigned)slp_ia(p, MN_STATUS);
  if (s != 0 && !(s & 0x83)) return true;
  int sum = 0;
  slp_matrix_checksum(p, 0, &sum);
  return sum != slp_ia(p, MN_CHECKSUM);
}

static void modify_step_bounds(TSLPprob p, int alg, int relaxbit, int fixbit, int problems) {
  if (alg & relaxbit) ModifyStepBounds(p, 0, slp_ic(p, MN_MIPRELAXSTEPBOUNDS), problems);
  if (alg & fixbit) ModifyStepBounds(p, 1, slp_ic(p, MN_MIPFIXSTEPBOUNDS), problems);
}

/* The optimizer's global entities of the main problem: the limit of each
 * column (0 when it is no entity) and the set members. */
struct entity_view {
  // Indexed by 1-based column, whereas members holds 0-based columns; fix_manually therefore reads
  // x[c + 1] for a member c.
  std::vector<double> limit;
  std::vector<int> members;
  bool read = false;
};

static int read_entities(TSLPprob p, entity_view &e) {
  if (e.read) return 0;
  TRNSprob o = slp_opt(p);
  int n = 0, s = 0;
  // The first call passes null arrays to learn only the counts, which size the buffers for the
  // second.
  if (int rc = slp_counted_TRNSgetglobal(p, o, &n, &s, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr))
    return rc;
  std::vector<int> col((size_t)n + 1), start((size_t)s + 2);
  std::vector<double> lim((size_t)n + 1);
  std::vector<char> type((size_t)n + 1), settype((size_t)s + 1);
  if (int rc = slp_counted_TRNSgetglobal(p, o, &n, &s, type.data(), col.data(), lim.data(),
                                         settype.data(), start.data(), nullptr, nullptr))
    return rc;
  // The entry after the last set's start is the total member count, so start needs at least s + 1
  // places.
  int m = s ? start[(size_t)s] : 0;
  e.members.assign((size_t)m + 1, 0);
  if (m)
    if (int rc = slp_counted_TRNSgetglobal(p, o, &n, &s, nullptr, nullptr, nullptr, nullptr,
                                           start.data(), e.members.data(), nullptr))
      return rc;
  e.members.resize((size_t)m);
  e.limit.assign((size_t)slp_ncols(p) + 1, 0.0);
  // Shifts the 0-based column into its 1-based slot: the limit of column 4 lands in limit[5].
  for (int i = 0; i < n; ++i)
    if (col[(size_t)i] >= 0 && col[(size_t)i] < slp_ncols(p)) e.limit[(size_t)col[(size_t)i] + 1] = lim[(size_t)i];
  e.read = true;
  return 0;
}

/* Fixes column j (1-based) by its type from the MIP value x[j]. */
static int fix_one(TSLPprob p, int j, char type, double x, double limit, bool first) {
  TRNSprob o = slp_opt(p);
  // The first pass rounds with a margin of 0.1: 2.95 becomes 3, but 2.85 becomes 2. The second
  // pass keeps x as it is.
  double whole = first ? std::trunc(x + 0.1) : x;
  switch (type) {
    case 'B': case 'I': case 'R': return slp_minlp_fix_column(p, o, j - 1, whole);
    // Above its limit such a column may take fractional values, so it is left free there.
    case 'P': return x <= limit + 0.1 ? slp_minlp_fix_column(p, o, j - 1, whole) : 0;
    // Only a value below the limit is pinned, and to zero; at or above the limit the column stays
    // free for the last solve.
    case 'S': return x < limit - 1e-6 ? slp_minlp_fix_column(p, o, j - 1, 0.0) : 0;
    default: return 0;
  }
}

static int fix_manually(TSLPprob p, const double *x, std::vector<char> &types, entity_view &e,
                        bool first) {
  if (int rc = read_entities(p, e)) return rc;
  int nc = slp_ncols(p);
  // Types are fetched only if the caller has none, as happens when the integral-root shortcut
  // skipped solve_mip.
  if (types.empty()) {
    types.assign((size_t)nc + 1, 'C');
    if (nc > 0)
      if (int rc = slp_counted_TRNSgetcoltype(p, slp_opt(p), &types[1], 0, nc - 1)) return rc;
  }
  for (int j = 1; j <= nc; ++j)
    if (types[(size_t)j] != 'C')
      if (int rc = fix_one(p, j, types[(size_t)j], x[j], e.limit[(size_t)j], first)) return rc;
  // Set members at zero are pinned there, which preserves the set condition while the nonzero
  // members stay free to move.
  for (int c : e.members)
    if (std::fabs(x[c + 1]) < 1e-6)
      if (int rc = slp_minlp_fix_column(p, slp_opt(p), c, 0.0)) return rc;
  return 0;
}

// Both x and types are 1-based with one unused leading entry; null types are read from the
// optimizer instead.
int slp_minlp_fix_by_type(TSLPprob p, const double *x, const char *types, bool first) {
  std::vector<char> t;
  if (types) t.assign(types, types + slp_ncols(p) + 1);
  entity_view e;
  return fix_manually(p, x, t, e, first);
}

/* Phase 2: the MIP of the linearization; *done when the strategy ends
 * here (infeasible or no integer solution). */
static int solve_mip(TSLPprob p, int alg, std::vector<double> &x, std::vector<char> &types,
                     bool *done) {
  TRNSprob o = slp_opt(p), s = slp_secondary_problem(p);
  modify_step_bounds(p, alg, 0x4, 0x8, 3);
  if (int rc = slp_trns(p, TRNSscale(s, nullptr, nullptr))) return rc;
  slp_observer_save_iteration(p, 1);
  if (slp_ic(p, MN_LOG) == 0) slp_minlp_setintc(p, s, MO_OUTPUTLOG, slp_ia(p, MN_TARNEL_OUTPUTLOG));
  slp_minlp_setintc(p, s, MO_KEEPBASIS, 0);
  if (int rc = slp_trns(p, TRNSchgobjsense(s, (int)slp_dc(p, MN_OBJSENSE)))) return rc;
  // The "l" call comes before the full search so that an infeasible relaxation can end the
  // strategy early.
  if (int rc = slp_trns(p, TRNSmipoptimize(s, "l"))) return rc;
  if (int rc = slp_observer_report_iteration(p, 1, 1, 0, 0)) return rc;
  int status = 0;
  slp_minlp_getint(p, s, MA_MIPSTATUS, &status);
  if (status == TRNS_MIP_INFEAS) {
    slp_ia(p, MN_STATUS) |= 0x4 | 0x8;
    slp_ia(p, MN_NLPSTATUS) = 3;
    return *done = true, 0;
  }
  // These statuses still need the search. TRNS_MIP_OPTIMAL passes both branches because the first
  // call already finished the job, and anything else ends the strategy.
  if (status == TRNS_MIP_LP_NOT_OPTIMAL || status == TRNS_MIP_LP_OPTIMAL ||
      status == TRNS_MIP_SOLUTION) {
    slp_observer_save_iteration(p, 1);
    if (slp_trns(p, TRNSmipoptimize(s, ""))) {
      int code = 0;
      slp_minlp_getint(p, s, MA_ERRORCODE, &code);
      return code;
    }
    if (int rc = slp_observer_report_iteration(p, 1, 1, 1, 0)) return rc;
  } else if (status != TRNS_MIP_OPTIMAL) {
    slp_ia(p, MN_STATUS) |= 0x8;
    slp_ia(p, MN_NLPSTATUS) = 6;
    return *done = true, 0;
  }
  int nc = slp_ncols(p);
  types.assign((size_t)nc + 1, 'C');
  slp_minlp_getint(p, s, MA_MIPSTATUS, &status);
  if (status != TRNS_MIP_SOLUTION && status != TRNS_MIP_OPTIMAL) {
    slp_ia(p, MN_STATUS) |= 0x20;
    slp_ia(p, MN_NLPSTATUS) = 3;
    return *done = true, 0;
  }
  if (int rc = slp_trns(p, TRNSgetmipsol(s, &x[1], nullptr))) return rc;
  if (nc > 0)
    if (int rc = slp_counted_TRNSgetcoltype(p, o, &types[1], 0, nc - 1)) return rc;
  if (int rc = slp_trns(p, TRNSpostsolve(s))) return rc;
  slp_coef_fetch_solution(p, 1);
  return 0;
}

/* Phase 3: the entities fixed; the first pass rounds, and when its LP is
 * not optimal the second fixes the model columns at the exact values. */
static int fix_globals(TSLPprob p, int alg, const std::vector<double> &x,
                       std::vector<char> &types) {
  TRNSprob o = slp_opt(p);
  entity_view e;
  for (bool first = true;; first = false) {
    bool fixed = false;
    if (!(alg & 0x800)) {
      int status = -1;
      const double *sol = slp_items<double>(p, A_CSOL);
      // A load status of 0 is required before the optimizer may fix its entities. Any failure in
      // this chain leaves fixed false and leads to the manual route.
      if (sol && !slp_counted_TRNSloadmipsol(p, o, sol + 1, &status) && status == 0)
        fixed = slp_trns(p, TRNSfixglobals(o, first ? 1 : 0)) == 0;
      if (!fixed) {
        ts_printf(p, "1%s", inexact_export + 1);
        if (int rc = fix_manually(p, x.data(), types, e, first)) return rc;
      }
    }
    if (alg & 0x80)
      if (int rc = ModifyStepBounds(p, 0, slp_ic(p, MN_MIPRELAXSTEPBOUNDS), 1)) return rc;
    if (alg & 0x100)
      if (int rc = ModifyStepBounds(p, 1, slp_ic(p, MN_MIPFIXSTEPBOUNDS), 1)) return rc;
    if (int rc = slp_iter(p, 1)) return rc;
    // The second pass returns without testing the LP, since there is no further fallback and
    // final_solve follows anyway.
    if (!first) return 0;
    if (int rc = slp_trns(p, TRNSlpoptimize(o, ""))) return rc;
    int lp = 0;
    slp_minlp_getint(p, o, MA_LPSTATUS, &lp);
    if (lp == 1) return 0;
    ts_printf(p, "1Warning: non-optimal with rounded integer solution: reoptimizing using non-rounded integers");
    for (int i = 0; i < slp_ia(p, MN_MODELCOLS); ++i) {
      double lb = 0, ub = 0;
      if (int rc = slp_trns(p, TRNSgetlb(o, &lb, i, i))) return rc;
      if (int rc = slp_trns(p, TRNSgetub(o, &ub, i, i))) return rc;
      // Equal bounds identify the columns pinned by the first pass, along with those the model
      // itself had fixed. One rounded to 3 from 2.95 is moved back to 2.95.
      if (lb == ub)
        if (int rc = slp_minlp_fix_column(p, o, i, x[(size_t)i + 1])) return rc;
    }
  }
}

static int final_solve(TSLPprob p) {
  ts_printf(p, "1\nGlobal search complete, reoptimizing with fixed globals");
  if (int rc = slp_main_loop(p, "l")) return rc;
  slp_getsol(p);
  int status = -1;
  const double *sol = slp_items<double>(p, A_CSOL);
  // A solution that cannot be loaded only produces a warning; the integer-solution callback still
  // runs and the result stands.
  if (!sol || slp_counted_TRNSloadmipsol(p, slp_opt(p), sol + 1, &status) || status != 0)
    ts_printf(p, "1%s", inexact_export + 1);
  slp_minlp_call_void(p, MN_CB_INTSOL, p->minlp ? p->minlp->user_callback_lock : nullptr);
  return 0;
}

int slp_minlp_slp_then_mip(TSLPprob p) {
  if (int rc = slp_minlp_prepare(p)) return rc;
  int alg = slp_ic(p, MN_MIPALGORITHM);
  bool stale = relaxation_out_of_date(p);
  // Without bit 0x1 the relaxation is neither re-solved nor copied, and the secondary problem
  // stays as slp_minlp_prepare left it.
  if (alg & 0x1) {
    if (stale) {
      slp_ia(p, MN_STATE) |= 0x4000;
      int rc = slp_main_loop(p, "l");
      // The bit is cleared before rc is tested, so a failed solve does not leave it set.
      slp_ia(p, MN_STATE) &= ~0x4000;
      if (rc) return rc;
    }
    if (int rc = slp_minlp_copy_linearization(p)) return rc;
  }
  ts_printf(p, "1\nInvoking SLP global search");
  ts_printf(p, "1MIP strategy: SLP then MIP\n");
  int nc = slp_ncols(p);
  std::vector<double> x;
  std::vector<char> types;
  try {
    x.assign((size_t)nc + 1, 0.0);
  } catch (...) {
    slp_report(p, 12005);
    return -1;
  }
  bool integral = false;
  int nlp = slp_ia(p, MN_NLPSTATUS);
  if (nlp == 1 || nlp == 2) {
    if (int rc = slp_counted_TRNSgetlpsol(p, slp_opt(p), &x[1], nullptr, nullptr, nullptr)) return rc;
    // Starting at 1 means that a count the check never writes is treated as not integral.
    int bad = 1;
    slp_minlp_integrality_check(p, x.data(), &bad, nullptr);
    if (bad == 0) {
      ts_printf(p, "1Root relaxation is integer feasible");
      ts_printf(p, "1");
      integral = true;
    }
  }
  if (!integral) {
    bool done = false;
    if (int rc = solve_mip(p, alg, x, types, &done)) return rc;
    // The strategy has ended without a point to fix; solve_mip has already set the status
    // attributes.
    if (done) return 0;
  }
  if (int rc = fix_globals(p, alg, x, types)) return rc;
  return final_solve(p);
}
