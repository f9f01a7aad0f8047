/* aug_build.cpp: the rows and columns of the augmentation, in their fixed
 * order of creation (penalty rows and columns; per variable with a delta:
 * delta column, step-bound rows, update row, penalty delta columns; then
 * the penalty error columns of the rows), collected first and handed to
 * the optimizer in one call for the rows and one for the columns. */
#include "augment.h"

#include <cstring>

// Collects the new rows and columns in buffers, then hands them to the optimizer and records them
// in the problem's own tables. The creating helpers return the final index at once, counted from 1
// after the existing rows or columns, so entries can refer to rows not yet sent; this holds only
// while the buffers go out in creation order. slp_aug_build drives the steps: grow the tables,
// collect, send rows before the columns that use them, write the records, and last add the
// coefficients on existing columns.
static int slp_aug_new_row(slp_aug &a, const std::string &name, char type, int flags) {
  a.rtype.push_back(type);
  a.rnames += name;
  a.rnames += '\0';
  a.rflags.push_back(flags);
  return a.rows0 + (int)a.rtype.size();
}

// Bounds start at 0 and 1e20, and callers overwrite them where a column may go negative. The owner
// is the index of the variable the column belongs to, or 0 for none.
static int slp_aug_new_col(slp_aug &a, const std::string &name, int flags, int owner) {
  a.cnames += name;
  a.cnames += '\0';
  a.cflags.push_back(flags);
  a.cowner.push_back(owner);
  a.clb.push_back(0.0);
  a.cub.push_back(1e20);
  a.centries.emplace_back();
  return a.cols0 + (int)a.cflags.size();
}

// Turns a new column's index back into its buffer position: with 10 existing columns, column 11 is
// position 0. Valid only for columns created here.
static size_t slp_aug_at(const slp_aug &a, int col) { return (size_t)(col - a.cols0 - 1); }

static void slp_aug_penalty_kind(slp_aug &a, const char *what, int rowattr, int colattr) {
  int r = slp_aug_new_row(a, slp_aug_name(a, F_PROW, what, 0), 'E', AR_PENALTY);
  int c = slp_aug_new_col(a, slp_aug_name(a, F_PCOL, what, 0), AC_PENALTY, 0);
  // The right-hand side is 0, so the -1 makes the column equal to the sum of whatever else enters
  // the row.
  a.centries[slp_aug_at(a, c)].push_back({r, -1.0});
  slp_ia(a.p, rowattr) = r;
  slp_ia(a.p, colattr) = c;
}

static int slp_aug_lists(slp_aug &a) {
  TSLPprob p = a.p;
  p->dims[19].used = p->dims[20].used = 0;
  // Slot 0 stays unused, as slp_aug_delta advances the count before it writes. It does not check
  // the space, so both lists must have room for all deltas beforehand.
  if (int rc = slp_grow_to(p, 19, a.deltas + 2)) return rc;
  return slp_grow_to(p, 20, a.deltas + 2);
}

/* The columns and rows of one variable that keeps a delta. */
static void slp_aug_delta(slp_aug &a, unsigned i) {
  TSLPprob p = a.p;
  slp_var &v = slp_aug_vars(p)[i];
  const char *name = slp_colname(p, v.col);
  int d = slp_aug_new_col(a, slp_aug_name(a, F_DELTA, name, slp_ic(p, AUG_DELTAOFFSET)),
                          AC_DELTA, (int)i);
  v.deltacol = d;
  bool forced = (slp_ia(p, TSLP_STATE) & 0x2000000) != 0;
  int sbstart = slp_ic(p, AUG_SBSTART);
  // The current step bound restarts from the variable's own one only if algorithm bit 0x1 is off
  // and the start mode is 0 or the state bit forces it; otherwise the value already in csb is
  // kept.
  if (!(slp_ic(p, AUG_ALGORITHM) & 0x1) && (sbstart == 0 || forced)) v.csb = v.sb;
  if (a.aug & 0x100) {
    int off = slp_ic(p, AUG_SBROWOFFSET);
    // Only the lower row's index is kept; the upper row is created right after it and is the next
    // index.
    slp_var_sbrow(v) = slp_aug_new_row(a, slp_aug_name(a, F_SBLO, name, off), 'G', AR_SB);
    slp_aug_new_row(a, slp_aug_name(a, F_SBUP, name, off), 'L', AR_SB);
  }
  double b = v.csb;
  // Step-bound rows take the place of column bounds, so the delta is then left free. Otherwise a
  // csb of 5 gives -5 to 5, while 0 means no bound and gives -1e20 to 1e20.
  bool bounded = b != 0 && (sbstart < 2 || forced) && !(a.aug & 0x100);
  a.clb[slp_aug_at(a, d)] = bounded ? -b : -1e20;
  a.cub[slp_aug_at(a, d)] = bounded ? b : 1e20;
  int u = slp_aug_new_row(a, slp_aug_name(a, F_UPDATE, name, slp_ic(p, AUG_UPDATEOFFSET)), 'E',
                          AR_UPDATE);
  v.updaterow = u;
  // With the +1 on the variable that slp_aug_finish_matrix adds, the row reads variable - scale *
  // delta = right-hand side. The penalty pair below adds + plus - minus on the left.
  a.centries[slp_aug_at(a, d)].push_back({u, -slp_dc(p, AUG_DELTASCALE)});
  unsigned k = ++p->dims[20].used;
  slp_items<int32_t>(p, A_BDCL)[k] = d;
  slp_items<double>(p, A_LBND)[k] = a.clb[slp_aug_at(a, d)];
  slp_items<double>(p, A_UBND)[k] = a.cub[slp_aug_at(a, d)];
  // The slot lets the variable find its entry in the bound list; the right-hand side list gets its
  // own slot below.
  slp_var_bdslot(v) = (int)k;
  k = ++p->dims[19].used;
  slp_items<int32_t>(p, A_RHRW)[k] = u;
  slp_items<double>(p, A_RHEL)[k] = 0.0;
  slp_var_rhslot(v) = (int)k;
  if (!(a.aug & 0x10)) return;
  int off = slp_ic(p, AUG_DELTAOFFSET);
  int dp = slp_aug_new_col(a, slp_aug_name(a, F_DPLUS, name, off), AC_DPLUS, (int)i);
  a.centries[slp_aug_at(a, dp)].push_back({u, 1.0});
  int dm = slp_aug_new_col(a, slp_aug_name(a, F_DMINUS, name, off), AC_DMINUS, (int)i);
  a.centries[slp_aug_at(a, dm)].push_back({u, -1.0});
  // Only the plus column is stored; the minus column follows it directly.
  v.pdeltacol = dp;
}

/* The penalty error columns of the rows present before the augmentation. */
static int slp_aug_errors(slp_aug &a) {
  TSLPprob p = a.p;
  if (!(a.aug & (0x4 | 0x8 | 0x200))) return 0;
  // Bit 0x200 takes in rows without flags and implies inequalities, 0x8 adds inequalities, and 0x4
  // alone leaves only equality and range rows.
  bool all = (a.aug & 0x200) != 0, ineq = (a.aug & (0x8 | 0x200)) != 0;
  int off = slp_ic(p, AUG_ERROROFFSET);
  for (int r = 1; r <= a.rows0; ++r) {
    int f = slp_row_flags(slp_aug_rows(p)[r]);
    if ((f & AR_NOERR) || (!f && !all)) continue;
    int x = slp_xrow_of(p, r - 1, true, 10);
    if (x < 0) return x;
    // Unless all rows are wanted, a flagged row also needs to be marked as nonconstant or
    // eliminated.
    if (!all && !(f & (AR_NONCONST | AR_ELIM))) continue;
    char t = a.types[(size_t)r];
    // The plus column raises the row's activity and the minus column lowers it, so a G row needs
    // only plus and an L row only minus. Equality and range rows can miss on both sides and get
    // both.
    bool plus = t == 'E' || t == 'R' || (t == 'G' && ineq);
    bool minus = t == 'E' || t == 'R' || (t == 'L' && ineq);
    const char *name = slp_rowname(p, r);
    int first = 0;
    if (plus) {
      first = slp_aug_new_col(a, slp_aug_name(a, F_EPLUS, name, off), AC_EPLUS, 0);
      a.centries[slp_aug_at(a, first)].push_back({r, 1.0});
      slp_row_flags(slp_aug_rows(p)[r]) |= AR_EPLUS;
    }
    if (minus) {
      int c = slp_aug_new_col(a, slp_aug_name(a, F_EMINUS, name, off), AC_EMINUS, 0);
      a.centries[slp_aug_at(a, c)].push_back({r, -1.0});
      slp_row_flags(slp_aug_rows(p)[r]) |= AR_EMINUS;
      if (!first) first = c;
    }
    // Holds the plus column, or the minus column if that is the only one. When both exist, minus
    // is the next index.
    if (first) slp_items<slp_xrow>(p, A_XROWS)[x].pencol = first;
  }
  return 0;
}

static int slp_aug_send_rows(slp_aug &a) {
  int n = (int)a.rtype.size();
  if (!n) return 0;
  std::vector<double> zero((size_t)n, 0.0);
  std::vector<int> starts((size_t)n + 1, 0);
  // The rows go out empty, with zero right-hand sides; their coefficients come with the new
  // columns and in slp_aug_finish_matrix.
  if (int rc = slp_trns_ok(a.p, TRNSaddrows(a.o, n, 0, a.rtype.data(), zero.data(), zero.data(),
                                            starts.data(), nullptr, nullptr)))
    return rc;
  return slp_trns_ok(a.p, TRNSaddnames(a.o, 1, a.rnames.data(), a.rows0, a.rows0 + n - 1));
}

static int slp_aug_send_cols(slp_aug &a) {
  int n = (int)a.cflags.size();
  if (!n) return 0;
  std::vector<int> start, rows;
  std::vector<double> vals, obj((size_t)n, 0.0);
  for (auto &e : a.centries) {
    start.push_back((int)rows.size());
    // Row indices here count from 1 and the optimizer's from 0.
    for (auto &rv : e) rows.push_back(rv.first - 1), vals.push_back(rv.second);
  }
  // The closing start ends the last column, so there are n + 1 starts.
  start.push_back((int)rows.size());
  if (int rc = slp_trns_ok(a.p, TRNSaddcols(a.o, n, (int)rows.size(), obj.data(), start.data(),
                                            rows.data(), vals.data(), a.clb.data(),
                                            a.cub.data())))
    return rc;
  return slp_trns_ok(a.p, TRNSaddnames(a.o, 2, a.cnames.data(), a.cols0, a.cols0 + n - 1));
}

/* The SLP records of the new rows and columns. */
static void slp_aug_records(slp_aug &a) {
  TSLPprob p = a.p;
  slp_col *c = slp_aug_cols(p);
  for (size_t k = 0; k < a.cflags.size(); ++k) {
    // Table entries count from 1, so the first new column goes to cols0 + 1. The tables were grown
    // in slp_aug_build, and the records are zeroed first because only flags and owner are set.
    slp_col &r = c[(size_t)a.cols0 + 1 + k];
    memset(&r, 0, sizeof r);
    r.flags = a.cflags[k];
    slp_set_col_owner(r, a.cowner[k]);
  }
  p->dims[D_COLS].used = (unsigned)a.cols0 + (unsigned)a.cflags.size();
  slp_row *rw = slp_aug_rows(p);
  for (size_t k = 0; k < a.rflags.size(); ++k) {
    memset(&rw[(size_t)a.rows0 + 1 + k], 0, sizeof(slp_row));
    slp_row_flags(rw[(size_t)a.rows0 + 1 + k]) = a.rflags[k];
  }
  p->dims[D_ROWS].used = (unsigned)a.rows0 + (unsigned)a.rflags.size();
}

/* The "=" column fixed at 1 and each update row's +1 on its variable. */
static int slp_aug_finish_matrix(slp_aug &a) {
  TSLPprob p = a.p;
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  if (eq >= 1) {
    int c = eq - 1;
    double one = 1.0;
    if (int rc = slp_trns_ok(p, TRNSchgbounds(a.o, 1, &c, "B", &one))) return rc;
    // The variable's own bounds, if the column has a variable, are kept equal to the optimizer's.
    if (slp_var *v = slp_var_of(p, c)) slp_var_lb(*v) = slp_var_ub(*v) = 1.0;
  }
  std::vector<int> rows, cols;
  std::vector<double> vals;
  for (unsigned i = 1; i <= slp_aug_nvars(p); ++i) {
    slp_var &v = slp_aug_vars(p)[i];
    // Variables without a delta have zeros here, set in slp_aug_build, and have no update row to
    // enter.
    if (!v.deltacol || !v.updaterow) continue;
    rows.push_back(v.updaterow - 1);
    cols.push_back(v.col - 1);
    vals.push_back(1.0);
  }
  return slp_coef_chgmcoef_tol(p, a.o, (int)rows.size(), rows.data(), cols.data(), vals.data());
}

int slp_aug_build(slp_aug &a) {
  TSLPprob p = a.p;
  // Taken before anything is created, as all new indices are counted from these two.
  a.rows0 = slp_nrows(p);
  a.cols0 = slp_ncols(p);
  unsigned kinds = (a.pen_delta ? 1u : 0u) + (a.pen_error ? 1u : 0u);
  // A penalty pair is two columns. With 10 columns, 2 kinds, 3 deltas, 3 pairs, 4 plus and 2 minus
  // columns this is 10 + 2 + 3 + 6 + 4 + 2 = 27.
  unsigned cols = (unsigned)a.cols0 + kinds + a.deltas + 2 * a.pairs + a.plus + a.minus;
  unsigned rows = (unsigned)a.rows0 + a.deltas + a.sbrows + kinds;
  if (int rc = slp_grow_to(p, D_COLS, cols + 2)) return rc;
  if (int rc = slp_grow_to(p, D_ROWS, rows + 2)) return rc;
  // Zero means no such row or column, so indices from an earlier build do not linger when a kind
  // is now off.
  slp_ia(p, AUG_PENALTYDELTAROW) = slp_ia(p, SLP_C_PENALTYDELTACOLUMN) = 0;
  slp_ia(p, AUG_PENALTYERRORROW) = slp_ia(p, SLP_C_PENALTYERRORCOLUMN) = 0;
  if (a.pen_delta) slp_aug_penalty_kind(a, "DELT", AUG_PENALTYDELTAROW, SLP_C_PENALTYDELTACOLUMN);
  if (a.pen_error) slp_aug_penalty_kind(a, "ERR", AUG_PENALTYERRORROW, SLP_C_PENALTYERRORCOLUMN);
  if (int rc = slp_aug_lists(a)) return rc;
  for (unsigned i = 1; i <= slp_aug_nvars(p); ++i) {
    slp_var &v = slp_aug_vars(p)[i];
    // Cleared for variables without a delta too, since slp_aug_finish_matrix picks its variables
    // by these fields.
    v.deltacol = v.pdeltacol = v.updaterow = slp_var_sbrow(v) = 0;
    if ((v.flags & AV_DELTA) && !(v.flags & AV_NODELTA)) slp_aug_delta(a, i);
  }
  if (int rc = slp_aug_errors(a)) return rc;
  int rc = slp_aug_send_rows(a);
  if (!rc) rc = slp_aug_send_cols(a);
  if (rc) {
    slp_ia(p, TSLP_STATE) &= ~4;   /* what reached the optimizer is found again by a sync */
    return rc;
  }
  // Written only after both sends succeeded, so on failure the used counts of the tables still
  // describe the old problem.
  slp_aug_records(a);
  slp_ia(p, TSLP_STATE) |= 4;
  return slp_aug_finish_matrix(a);
}
