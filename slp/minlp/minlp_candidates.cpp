/* minlp_candidates.cpp: the incumbent of the mixed-integer search. A
 * candidate (the column values and objective of an SLP problem) is
 * checked for integrality, shown to the integer-solution callback and,
 * when it is at least as good as the incumbent, recorded: incumbent
 * fields, incumbent store, node log line and the best node record. Also
 * the node-state records and the copy of a linearization into an
 * optimizer problem. */
#include "minlp.h"

#include <cstring>
#include <vector>

// Fills x from index 1, leaving x[0] unused. Columns beyond S's own count stay at 0. The only
// failure is a failed allocation, which the caller reports.
static int column_values(TSLPprob s, int nc, std::vector<double> &x) {
  try {
    x.assign((size_t)nc + 1, 0.0);
  } catch (...) {
    return -1;
  }
  const slp_col *cols = slp_items<slp_col>(s, A_COLS);
  for (int j = 1; cols && j <= nc && j <= slp_ncols(s); ++j) x[(size_t)j] = cols[j].value;
  return 0;
}

// Silent without an optimizer problem to read the bound from, or when the log control is zero or
// negative.
static void best_node_message(TSLPprob m, TRNSprob t) {
  if (!t || slp_ic(m, MN_LOG) <= 0) return;
  double bound = 0;
  int active = 0;
  slp_minlp_getdbl(m, t, MA_BESTBOUND, &bound);
  slp_minlp_getint(m, t, MA_ACTIVENODES, &active);
  slp_report(m, 12136, slp_minlp_best_node(m), slp_minlp_best_objective(m), bound, active);
}

/* Steps 8 to 13: the store from S (bounds from P when given). */
static int fill_store(TSLPprob m, TRNSprob np, TSLPprob s, const std::vector<double> &x) {
  // Everything is gathered in local vectors and copied to the store only at the end, so a failed
  // allocation or bound read leaves the store's previous contents whole.
  slp_minlp_block *b = m->minlp;
  int nc = slp_ncols(m), nr = slp_nrows(m), nv = (int)m->dims[D_VARS].used;
  std::vector<int> basis, rst, cst;
  std::vector<int32_t> flags;
  std::vector<double> step, lb, ub;
  try {
    basis.assign((size_t)(nr + nc) + 1, 0), rst.assign((size_t)nr + 2, 0);
    cst.assign((size_t)nc + 2, 0), flags.assign((size_t)nv + 1, 0);
    step.assign((size_t)nv + 1, 0), lb.assign((size_t)nc + 1, 0), ub.assign((size_t)nc + 1, 0);
  } catch (...) {
    slp_report(m, 12005);
    return -1;
  }
  int q = 0;
  slp_minlp_getint(m, slp_opt(s), MA_QELEMS, &q);
  // The basis is fetched only when the optimizer problem reports no quadratic elements; otherwise
  // the stored basis is all zeros. Row statuses come first, then column statuses, counted from 0:
  // with 3 rows, the first column's status cst[1] lands in basis[3].
  if (q == 0) {
    int have = 0;
    if (slp_get_basis(s, slp_opt(s), rst.data(), cst.data(), &have) == 0 && have) {
      for (int i = 0; i < nr; ++i) basis[(size_t)i] = rst[(size_t)i + 1];
      for (int j = 0; j < nc; ++j) basis[(size_t)(nr + j)] = cst[(size_t)j + 1];
    }
  }
  const slp_var *v = slp_items<slp_var>(s, A_VARS);
  for (int i = 1; v && i <= nv && i <= (int)s->dims[D_VARS].used; ++i)
    flags[(size_t)i] = v[i].flags, step[(size_t)i] = v[i].csb;
  const int32_t *bdcl = slp_items<int32_t>(s, A_BDCL);
  const double *lbnd = slp_items<double>(s, A_LBND);
  const slp_col *cols = slp_items<slp_col>(s, A_COLS);
  // A lower step bound above -1e20 counts as finite and marks its column's variable as step
  // active. The bit goes into the local copy of the flags, so S's own variables are not changed.
  for (unsigned j = 1; bdcl && lbnd && cols && j <= s->dims[MN_D_STEPBOUNDS].used; ++j) {
    int c = bdcl[j];
    if (lbnd[j] > -1e20 && c >= 1 && c <= slp_ncols(s) && cols[c].var >= 1 && cols[c].var <= nv)
      flags[(size_t)cols[c].var] |= (int32_t)MN_VAR_STEPACTIVE;
  }
  TRNSprob bo = np ? np : slp_opt(s);
  // The optimizer counts columns from 0 and takes an inclusive range, so column 0 goes to lb[1].
  // Without columns the last index would be -1, hence the test.
  if (nc > 0) {
    if (int rc = slp_trns(m, TRNSgetlb(bo, &lb[1], 0, nc - 1))) return rc;
    if (int rc = slp_trns(m, TRNSgetub(bo, &ub[1], 0, nc - 1))) return rc;
  }
  // The stored basis is used from index 0, while the other five buffers are used from index 1 and
  // their slot 0 is left alone.
  memcpy(b->incumbent_basis, basis.data(), sizeof(int32_t) * (size_t)(nr + nc));
  memcpy(b->incumbent_var_flags + 1, flags.data() + 1, sizeof(int32_t) * (size_t)nv);
  memcpy(b->incumbent_step_bounds + 1, step.data() + 1, sizeof(double) * (size_t)nv);
  memcpy(b->incumbent_solution + 1, x.data() + 1, sizeof(double) * (size_t)nc);
  memcpy(b->incumbent_lower_bounds + 1, lb.data() + 1, sizeof(double) * (size_t)nc);
  memcpy(b->incumbent_upper_bounds + 1, ub.data() + 1, sizeof(double) * (size_t)nc);
  return 0;
}

// The return code reports errors only. A fractional candidate gives 0 with *rejected set to 1; an
// integral one worse than the incumbent gives 0 with *rejected left at 0, so callers cannot read
// that as "recorded". *cutoff changes only when the candidate becomes the incumbent, and cutoff
// may be null. The caller must not hold search_lock, which is taken several times here and is not
// recursive.
int slp_minlp_accept_solution(TSLPprob m, TRNSprob t, TRNSprob np, int tag, int log_node,
                              TSLPprob s, char mark, double *cutoff, int *rejected) {
  *rejected = 0;
  slp_minlp_block *b = slp_minlp(m);
  if (!b) return -1;
  int nc = slp_ncols(m);
  std::vector<double> x;
  if (column_values(s, nc, x)) {
    slp_report(m, 12005);
    return -1;
  }
  int bad = 0;
  slp_minlp_integrality_check(m, x.data(), &bad, nullptr);
  if (bad) {
    *rejected = 1;
    return 0;
  }
  double value = slp_dc(s, MN_OBJVAL);
  // M's solution arrays are overwritten before the callback, so that it finds the candidate there.
  // Both happen ahead of the objective test, so they also take place for a candidate that then
  // turns out worse.
  for (int a : {A_CSOL, A_CSOLM})
    if (double *dst = slp_items<double>(m, a)) memcpy(dst + 1, x.data() + 1, sizeof(double) * (size_t)nc);
  slp_minlp_call_void(m, MN_CB_INTSOL, b->user_callback_lock);
  double sense = slp_dc(m, MN_OBJSENSE);
  // A negative best node means there is no incumbent yet. Multiplying by the sense makes one test
  // serve both directions: when maximizing with sense -1, a value of 10 against an incumbent of 12
  // compares -10 > -12 and is dropped. A tie passes and replaces the incumbent.
  if (slp_minlp_best_node(m) >= 0 && sense * value > sense * slp_minlp_best_objective(m)) return 0;
  // Node, objective and stop flag change under one lock, so a thread holding it never sees the
  // node of one incumbent with the objective of another. The lock is null outside the tree search.
  // Tags of zero or below, such as the -1 of the heuristics, are stored as node 0.
  if (b->search_lock) b->search_lock->lock();
  slp_minlp_best_node(m) = tag > 0 ? tag : 0;
  slp_minlp_best_objective(m) = value;
  b->best_user_stop_flag = b->user_stop_flag.load();
  if (cutoff) *cutoff = value;
  if (b->search_lock) b->search_lock->unlock();
  best_node_message(m, t);
  if (b->incumbent_solution)
    if (int rc = fill_store(m, np, s, x)) return rc;
  if (b->search_lock) b->search_lock->lock();
  ++slp_ia(m, MN_MIPSOLS);
  if (b->search_lock) b->search_lock->unlock();
  /* the line shows the node and iteration counts other threads change */
  if (b->search_lock) b->search_lock->lock();
  slp_minlp_node_log_line_at(m, np, mark, log_node);
  if (b->search_lock) b->search_lock->unlock();
  // The state bits are remembered only once the node record has been written in full.
  int rc = slp_minlp_record_best_state(m, t, s, tag);
  if (!rc) {
    if (b->search_lock) b->search_lock->lock();
    b->best_state = (uint32_t)slp_ia(m, MN_STATE);
    if (b->search_lock) b->search_lock->unlock();
  }
  return rc;
}

// Room for one node-state record. The writer fills n + 5 + 5k doubles, where k counts the
// variables with the FIXEDDR flag; the row and column counts come on top. With n = 4 and k = 2 it
// writes 19.
int slp_minlp_state_size(TSLPprob m, TSLPprob s) {
  int n = (int)m->dims[D_VARS].used, k = 0;
  const slp_var *v = slp_items<slp_var>(s, A_VARS);
  for (int i = 1; v && i <= n && i <= (int)s->dims[D_VARS].used; ++i)
    k += ((uint32_t)v[i].flags & MN_VAR_FIXEDDR) != 0;
  return slp_ncols(m) + slp_nrows(m) + n + 5 * k + 5;
}

/* The record of layout slp_node_state from S, into rec (room for
 * slp_minlp_state_size doubles). */
int slp_minlp_write_state(TSLPprob m, TSLPprob s, int tag, double *rec) {
  // With n = 3 the tag is in rec[0], a zero in rec[1], the variable values in rec[2] to rec[4],
  // the error and delta costs in rec[5] and rec[6], k in rec[7], and the first block of five
  // starts at rec[8]. The loops index S's variables by M's count, so S must have at least as many.
  int n = (int)m->dims[D_VARS].used;
  const slp_var *v = slp_items<slp_var>(s, A_VARS);
  const slp_col *cols = slp_items<slp_col>(s, A_COLS);
  rec[0] = tag;
  rec[1] = 0;
  int k = 0;
  for (int i = 1; i <= n; ++i) {
    int c = v ? v[i].col : 0;
    rec[i + 1] = cols && c >= 1 && c <= slp_ncols(s) ? cols[c].value : 0.0;
    k += v && ((uint32_t)v[i].flags & MN_VAR_FIXEDDR) != 0;
  }
  rec[n + 2] = mn_da(s, MN_CURRENTERRORCOST);
  rec[n + 3] = mn_da(s, MN_CURRENTDELTACOST);
  rec[n + 4] = k;
  double *e = rec + n + 5;
  for (int i = 1; v && i <= n; ++i) {
    if (!((uint32_t)v[i].flags & MN_VAR_FIXEDDR)) continue;
    // Each block holds the variable's index, its column's current lower and upper bound in S's
    // optimizer problem, and its two work values.
    e[0] = i;
    int c0 = v[i].col - 1;
    if (int rc = slp_trns(s, TRNSgetlb(slp_opt(s), &e[1], c0, c0))) return rc;
    if (int rc = slp_trns(s, TRNSgetub(slp_opt(s), &e[2], c0, c0))) return rc;
    e[3] = v[i].work1;
    e[4] = v[i].work2;
    e += 5;
  }
  return 0;
}

// Root and best records share one dimension. The array pointer is fetched after the growth, since
// growing may move the array.
static int record_state(TSLPprob m, TSLPprob s, int tag, int array) {
  int size = slp_minlp_state_size(m, s);
  if (int rc = slp_grow_to(m, MN_D_NODESTATE, (unsigned)size)) return rc;
  return slp_minlp_write_state(m, s, tag, slp_items<double>(m, array));
}

int slp_minlp_record_root_state(TSLPprob m, TRNSprob, TSLPprob s, int tag) {
  return record_state(m, s, tag, A_ROOTSOL);
}
int slp_minlp_record_best_state(TSLPprob m, TRNSprob, TSLPprob s, int tag) {
  return record_state(m, s, tag, A_BESTMIPSOL);
}

/* Steps 41 to 45: placeholders, right-hand sides, step bounds, penalty
 * costs of S's linearization written into T. */
static int copy_coefficients(TSLPprob s, TRNSprob t) {
  int n = (int)s->dims[MN_D_PLACEHOLDER].used;
  int32_t *pr = slp_items<int32_t>(s, A_PHROW), *pc = slp_items<int32_t>(s, A_PHCOL);
  if (n <= 0 || !pr || !pc) return 0;
  // The arrays hold row and column numbers from 1 and the optimizer wants them from 0, so they are
  // shifted in place and shifted back even when the call fails. Meanwhile S's index arrays are off
  // by one, and nothing else may read them.
  for (int i = 1; i <= n; ++i) --pr[i], --pc[i];
  int rc = slp_coef_chgmcoef_tol(s, t, n, pr + 1, pc + 1, slp_items<double>(s, A_PHVALUE) + 1);
  for (int i = 1; i <= n; ++i) ++pr[i], ++pc[i];
  return rc;
}

static int copy_rhs(TSLPprob s, TRNSprob t) {
  int n = (int)s->dims[MN_D_RHS].used;
  int32_t *rows = slp_items<int32_t>(s, A_RHRW);
  if (n <= 0 || !rows) return 0;
  // Shifted and restored in the same way as the placeholder indices.
  for (int i = 1; i <= n; ++i) --rows[i];
  int rc = slp_trns(s, TRNSchgrhs(t, n, rows + 1, slp_items<double>(s, A_RHEL) + 1));
  for (int i = 1; i <= n; ++i) ++rows[i];
  return rc;
}

static int copy_step_bounds(TSLPprob s, TRNSprob t) {
  int n = (int)s->dims[MN_D_STEPBOUNDS].used;
  int32_t *cols = slp_items<int32_t>(s, A_BDCL);
  // No step bounds are written when the lowest bit of the algorithm control is set.
  if ((slp_ic(s, MN_ALGORITHM) & 1) || n <= 0 || !cols) return 0;
  std::string types;
  try {
    types.assign((size_t)n, 'L');
  } catch (...) {
    slp_report(s, 12005);
    return -1;
  }
  for (int i = 1; i <= n; ++i) --cols[i];
  int rc = slp_trns(s, TRNSchgbounds(t, n, cols + 1, types.c_str(), slp_items<double>(s, A_LBND) + 1));
  types.assign((size_t)n, 'U');
  // The upper bounds go in only if the lower ones were accepted; the column numbers are restored
  // in either case.
  if (!rc) rc = slp_trns(s, TRNSchgbounds(t, n, cols + 1, types.c_str(), slp_items<double>(s, A_UBND) + 1));
  for (int i = 1; i <= n; ++i) ++cols[i];
  return rc;
}

static int copy_penalty_costs(TSLPprob s, TRNSprob t) {
  int cols[2], n = 0;
  // For a maximization the costs change sign, so that they still count against the objective: a
  // cost of 200 is written as -200.
  double vals[2], sign = slp_dc(s, MN_OBJSENSE) < 0 ? -1.0 : 1.0;
  // A zero row or column number means that the penalty is absent, so between zero and two costs
  // are written.
  if (slp_ia(s, MN_PENALTYERRORROW) && slp_ia(s, MN_PENALTYERRORCOLUMN))
    cols[n] = slp_ia(s, MN_PENALTYERRORCOLUMN) - 1, vals[n++] = sign * mn_da(s, MN_CURRENTERRORCOST);
  if (slp_ia(s, MN_PENALTYDELTAROW) && slp_ia(s, MN_PENALTYDELTACOLUMN))
    cols[n] = slp_ia(s, MN_PENALTYDELTACOLUMN) - 1, vals[n++] = sign * mn_da(s, MN_CURRENTDELTACOST);
  return n ? slp_trns(s, TRNSchgobj(t, n, cols, vals)) : 0;
}

int slp_minlp_copy_linearization_into(TSLPprob s, TRNSprob t) {
  // All three copies run even if an earlier one fails. The result may therefore be a sum of codes,
  // to be tested for nonzero only.
  int rc = copy_coefficients(s, t);
  rc += copy_rhs(s, t);
  rc += copy_step_bounds(s, t);
  if (rc) return rc;
  return copy_penalty_costs(s, t);
}

int slp_minlp_copy_linearization(TSLPprob s) {
  TRNSprob t = slp_secondary_problem(s);
  // Without a secondary problem there is nothing to update, which is no error.
  if (!t) return 0;
  int nr = slp_nrows(s), nc = slp_ncols(s), q = 0;
  std::vector<int> rst, cst;
  try {
    rst.assign((size_t)nr + 2, 0), cst.assign((size_t)nc + 2, 0);
  } catch (...) {
    slp_report(s, 12005);
    return -1;
  }
  slp_minlp_getint(s, slp_opt(s), MA_QELEMS, &q);
  // As in the incumbent store, the basis is skipped when there are quadratic elements; the
  // coefficients are still copied.
  if (q == 0) {
    int have = 0;
    if (int rc = slp_get_basis(s, slp_opt(s), rst.data(), cst.data(), &have)) return rc;
    if (have)
      if (int rc = slp_trns(s, TRNSloadbasis(t, rst.data() + 1, cst.data() + 1))) return rc;
  }
  return slp_minlp_copy_linearization_into(s, t);
}
