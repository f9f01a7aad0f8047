/* pen_scanobj.cpp: the objective scan. It estimates how much objective
 * one unit of change in a row can be worth: from every structural column
 * with an objective coefficient that can move in its improving direction
 * it follows chains of columns that link two rows, rescaling by the ratio
 * of their coefficients, and keeps the largest rate; rows with an error
 * weight also give the rate divided by that weight. It reads the
 * optimizer problem and the SLP records and changes nothing else. */
#include "penalty.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Estimates the largest objective rate that a unit of row change can bring. slp_scan_objective
// first reduces each structural column to the at most two rows it links, then scan_chains starts
// from the objective columns and slp_scan_row follows the links recursively. All of them share one
// array of scan entries, in which a count of 0 marks a column as used up; this ends the recursion,
// and it is why the pairing must be complete before any chain is followed. Columns and rows count
// from 1 here and are shifted by one for optimizer calls.
struct scan_ctx {
  TSLPprob p;
  TRNSprob o;
  std::vector<char> types;   /* row types, 0-based */
  bool dbg;
};

bool structural(TSLPprob p, int c1) {
  slp_col *c = slp_pen_cols(p);
  // Without column records every column counts as structural.
  return !c || !((unsigned)c[c1].flags & PC_AUGMENT);
}

/* The column of the variable that owns delta column c1, or 0. */
int delta_owner_col(TSLPprob p, int c1) {
  slp_col *c = slp_pen_cols(p);
  // For a column with flag 0x100, spare[1] is the index of its variable; an index out of range is
  // treated as no owner.
  if (!c || !((unsigned)c[c1].flags & 0x100)) return 0;
  int v = (int)c[c1].spare[1];
  if (v < 1 || v > slp_pen_nvars(p)) return 0;
  return slp_pen_vars(p)[v].col;
}

bool eligible(const scan_ctx &s, int r1) {
  slp_row *r = slp_pen_rows(s.p);
  // Free rows (type N) limit nothing and cannot carry a chain; rows with PR_UPDATE are left out as
  // well.
  if (r1 < 1 || r1 > (int)s.types.size() || s.types[(size_t)r1 - 1] == 'N') return false;
  return !(r && ((unsigned)r[r1].status & PR_UPDATE));
}

int read_col(scan_ctx &s, int c1, std::vector<int> &idx, std::vector<double> &val, int *nz) {
  int start[2] = {0, 0};
  *nz = 0;
  int rc = TRNSgetcols(s.o, start, idx.data(), val.data(), (int)val.size(), nz, c1 - 1, c1 - 1);
  // Callers loop up to nz, so a failed read must not leave a stale count.
  if (rc) *nz = 0;
  return slp_trns(s.p, rc);
}

int bounds(scan_ctx &s, int c1, double *lo, double *hi) {
  if (int rc = slp_trns(s.p, TRNSgetlb(s.o, lo, c1 - 1, c1 - 1))) return rc;
  return slp_trns(s.p, TRNSgetub(s.o, hi, c1 - 1, c1 - 1));
}

/* The pairing pass of one column: its rows and coefficients directly and
 * through its variable's delta column. */
int pair_column(scan_ctx &s, int c, slp_scan_entry &e, std::vector<int> &idx,
                std::vector<double> &val) {
  TSLPprob p = s.p;
  if (s.dbg) slp_ts_dprintf(p, "\n%s", slp_colname(p, c));
  int nz = 0;
  if (int rc = read_col(s, c, idx, val, &nz)) return rc;
  for (int q = 0; q < nz; ++q) {
    int r = idx[(size_t)q] + 1;
    if (!eligible(s, r)) continue;
    e.count += 1;
    // A third eligible row ends the search with count 3: the column links too many rows to be
    // followed, so its delta column need not be read.
    if (e.r2) return 0;
    if (!e.r1) e.r1 = r, e.c1 = val[(size_t)q];
    else e.r2 = r, e.c2 = val[(size_t)q];
    if (s.dbg) slp_ts_dprintf(p, " %s %le", slp_rowname(p, r), val[(size_t)q]);
  }
  // The second read reuses idx and val, so the column's own entries must have been consumed by
  // now.
  slp_var *v = slp_var_of(p, c - 1);
  if (!v || v->deltacol < 1) return 0;
  if (s.dbg) slp_ts_dprintf(p, "\n Variable %s", slp_colname(p, c));
  if (int rc = read_col(s, v->deltacol, idx, val, &nz)) return rc;
  for (int q = 0; q < nz; ++q) {
    int r = idx[(size_t)q] + 1;
    double a = val[(size_t)q];
    if (!eligible(s, r)) continue;
    // A variable and its delta column move together, so their coefficients in one row add up: 2
    // and -0.5 give 1.5. The sum can be zero, which the chain code checks before dividing.
    if (r == e.r1) e.c1 += a;
    else if (r == e.r2) e.c2 += a;
    else if (!e.r1) e.r1 = r, e.c1 = a, e.count += 1;
    else if (!e.r2) e.r2 = r, e.c2 = a, e.count += 1;
    else {
      // A third row found through the delta column gets the same count as one found directly.
      e.count = 3;
      return 0;
    }
  }
  return 0;
}

}  // namespace

// Returns in rowbest the best rate reachable from this row and raises loadbest where a weighted
// row gives more. factor is the product of the scales along the chain so far, and sense is the
// direction wanted in this row.
int slp_scan_row(TSLPprob p, double *rowbest, double *loadbest, int row, double sense,
                 double factor, slp_scan_entry *scan) {
  *rowbest = 0;
  TRNSprob o = (TRNSprob)p->trns;
  int n = slp_ncols(p);
  std::vector<int> idx;
  std::vector<double> val;
  try {
    // The buffers are local because the recursive call happens while this row's entries are still
    // being walked.
    idx.resize((size_t)n + 1), val.resize((size_t)n + 1);
  } catch (...) {
    slp_report(p, 12005);
    return -1;
  }
  bool dbg = slp_pen_debug(p);
  slp_xrow *x = slp_pen_xrow(p, row);
  // The weight is held between its two controls; 0 means the row has no record and gives no
  // loading rate.
  double w = x ? std::min(slp_dc(p, PEN_MAXWEIGHT), std::max(slp_dc(p, PEN_MINWEIGHT), x->second))
               : 0.0;
  int start[2] = {0, 0}, nz = 0;
  if (int rc = slp_trns(p, TRNSgetrows(o, start, idx.data(), val.data(), (int)val.size(), &nz,
                                       row - 1, row - 1)))
    return rc;
  const char *rn = slp_rowname(p, row);
  if (dbg)
    slp_ts_dprintf(p, "\nScanRow %s Sense=%lg Elts=%d Loading=%le Factor=%le", rn, sense, nz, w,
                    factor);
  double b = 0;
  for (int q = 0; q < nz; ++q) {
    int k = idx[(size_t)q] + 1;
    double e = val[(size_t)q];
    if (dbg) slp_ts_dprintf(p, "\nCol %s", slp_colname(p, k));
    // A delta column stands for its variable's column, so both share one scan entry and the bounds
    // tested are the owner's.
    int owner = delta_owner_col(p, k), g = owner ? owner : k;
    const char *lab = owner ? "Delta" : "";
    const char *gn = slp_colname(p, g);
    slp_scan_entry &sg = scan[g];
    if (sg.count == 0) {
      if (dbg) slp_ts_dprintf(p, " %s col %s already done", lab, gn);
      continue;
    }
    if (!structural(p, g)) {
      if (dbg) slp_ts_dprintf(p, " %s col %s is error/delta/etc", lab, gn);
      continue;
    }
    double v = e * sense, lo = 0, hi = 0;
    if (int rc = slp_trns(p, TRNSgetlb(o, &lo, g - 1, g - 1))) {
      *rowbest = b;
      return rc;
    }
    // A negative rate asks the column to fall, which a lower bound of zero or more rules out. The
    // upper bound test below is the mirror case.
    if (lo >= 0 && v < 0) {
      if (dbg) slp_ts_dprintf(p, " %s col %s wrong way round Bound0=%lg Value=%le", lab, gn, lo, v);
      continue;
    }
    if (int rc = slp_trns(p, TRNSgetub(o, &hi, g - 1, g - 1))) {
      *rowbest = b;
      return rc;
    }
    if (hi <= 0 && v > 0) {
      if (dbg) slp_ts_dprintf(p, " %s col %s wrong way round Bound1=%lg Value=%le", lab, gn, hi, v);
      continue;
    }
    if (sg.count >= 2) {
      if (v > b) {
        b = v;
        if (dbg) {
          slp_ts_dprintf(p, "\n%s Col %s [%d]", lab, gn, sg.count);
          slp_ts_dprintf(p, " new best %lf", b);
        }
      } else if (dbg) {
        slp_ts_dprintf(p, " %s col %s %le no better", lab, gn, v);
      }
      // With more than two rows the column's own rate may count, but there is no single other row
      // to go on to.
      if (sg.count > 2) continue;
    } else {
      if (dbg) slp_ts_dprintf(p, " %s col %s count %d < 2", lab, gn, sg.count);
      continue;
    }
    bool first = sg.r1 == row;
    double here = first ? sg.c1 : sg.c2, there = first ? sg.c2 : sg.c1;
    int other = first ? sg.r2 : sg.r1;
    if (there == 0 || !other) {   /* no ratio to follow: the rate itself */
      if (v > b) b = v;
      continue;
    }
    // Here 2 and there -4 give u = 0.5 and keep the sense; here 2 and there 4 give -0.5 and turn
    // it round.
    double u = -here / there, s2 = u < 0 ? -sense : sense;
    if (dbg) slp_ts_dprintf(p, "\n\nRecost %s %s Scale=%lf", lab, gn, u);
    // Marked before the call, so the chain cannot come back through this column. Each level uses
    // up one column, which bounds the depth.
    sg.count = 0;
    double r = 0;
    int rc = slp_scan_row(p, &r, loadbest, other, s2, factor * u, scan);
    // With u = 0.5 and r = 6 the candidate is 3. If the next row yields nothing, the column's own
    // rate stands in.
    double cand = r != 0 ? std::fabs(u * r) : v;
    if (cand > b) {
      b = cand;
      if (dbg) slp_ts_dprintf(p, "\nfinishing %s %s new best %lf", lab, gn, b);
    }
    if (rc) {
      *rowbest = b;
      return rc;
    }
  }
  // A factor of -2 and a weight of 0.25 give a loading rate of 8; the zero test also guards the
  // division.
  if (w != 0 && std::fabs(factor / w) > *loadbest) {
    *loadbest = std::fabs(factor / w);
    if (dbg) slp_ts_dprintf(p, "\nLoading penalty %s new best %lf", rn, *loadbest);
  }
  *rowbest = b;
  if (dbg) slp_ts_dprintf(p, "\nScanrow %s returning %lf", rn, b);
  return 0;
}

static int scan_chains(scan_ctx &s, const std::vector<double> &obj,
                       std::vector<slp_scan_entry> &scan, double *best) {
  TSLPprob p = s.p;
  double sense = slp_dc(p, PEN_OBJSENSE), load = 0;
  int n = slp_ncols(p);
  for (int i = 1; i <= n; ++i) {
    double o = obj[(size_t)i - 1];
    if (o == 0 || !structural(p, i)) continue;
    // The rate is positive when increasing the column improves the objective: minimising (sense 1)
    // with coefficient -3 gives 3.
    double v = o * -sense, lo = 0, hi = 0;
    if (int rc = bounds(s, i, &lo, &hi)) return rc;
    if ((lo >= 0 && v < 0) || (hi <= 0 && v > 0)) continue;
    slp_scan_entry &e = scan[(size_t)i];
    const char *cn = slp_colname(p, i);
    // Either the column meets no eligible row or an earlier chain has already used it.
    if (e.count == 0) continue;
    if (e.count >= 2 && v > *best) {
      *best = v;
      if (s.dbg) {
        slp_ts_dprintf(p, "\n\nObjCol %s [%d]", cn, e.count);
        slp_ts_dprintf(p, " new best %lf", v);
      }
      continue;
    }
    if (e.c1 == 0) {   /* coefficients that cancel give no ratio to follow */
      if (v > *best) *best = v;
      continue;
    }
    // For o = -3 and c1 = 1.5 the scale is 2, and with sense 1 the row is scanned with sense -1.
    double u = -o / e.c1, s2 = u < 0 ? sense : -sense;
    if (s.dbg) {
      slp_ts_dprintf(p, "\n\nObj Recost %s Count=%d Elt=%lf Scale=%lf Sense2=%lf", cn, e.count,
                      e.c1, u, s2);
      slp_ts_dprintf(p, "\nScan for col %s", cn);
    }
    e.count = 0;
    double r = 0;
    int rc = slp_scan_row(p, &r, &load, e.r1, s2, u, scan.data());
    double w = r != 0 ? std::fabs(r * u) : v;
    if (w > *best) {
      *best = w;
      if (s.dbg) slp_ts_dprintf(p, "\nobj finishing %s new best %lf", cn, *best);
    }
    // load is shared by all start columns and only grows, so it holds the best loading rate so
    // far.
    if (load > *best) {
      *best = load;
      if (s.dbg) slp_ts_dprintf(p, "\nobj finishing %s new best ( penalty)%lf", cn, *best);
    }
    if (rc) return rc;
  }
  return 0;
}

int slp_scan_objective(TSLPprob p, double *result) {
  if (result) *result = 0;
  if (int rc = slp_check_problem(p)) return rc;
  if (!p->trns) return SLP_ERR_CHECK;
  int n = slp_ncols(p), m = slp_nrows(p);
  scan_ctx s{p, (TRNSprob)p->trns, {}, slp_pen_debug(p)};
  std::vector<int> idx;
  std::vector<double> val, obj;
  std::vector<slp_scan_entry> scan;
  try {
    idx.resize((size_t)m + 1), val.resize((size_t)m + 1), obj.resize((size_t)n + 1);
    // Entry 0 is unused, so column numbers index the array directly.
    scan.assign((size_t)n + 1, slp_scan_entry{0, 0, 0, 0, 0});
    s.types.resize((size_t)m + 1);
  } catch (...) {
    slp_report(p, 12005);
    return -1;
  }
  int start0[2] = {0, 0}, nz = 0;
  if (n > 0) {
    if (int rc = slp_trns(p, TRNSgetobj(s.o, obj.data(), 0, n - 1))) return rc;
    std::vector<int> starts((size_t)n + 1);
    if (int rc = slp_trns(p, TRNSgetcols(s.o, starts.data(), nullptr, nullptr, 0, &nz, 0, n - 1)))
      return rc;
  }
  (void)start0;
  if (m > 0)
    if (int rc = slp_trns(p, TRNSgetrowtype(s.o, s.types.data(), 0, m - 1))) return rc;
  // Cut to exactly m entries because eligible takes the size as the number of rows.
  s.types.resize((size_t)m);
  for (int c = 1; c <= n; ++c) {
    if (!structural(p, c)) continue;
    if (int rc = pair_column(s, c, scan[(size_t)c], idx, val)) return rc;
  }
  for (int c = 1; s.dbg && c <= n; ++c) {
    if (!structural(p, c)) continue;
    slp_scan_entry &e = scan[(size_t)c];
    slp_ts_dprintf(p, "\n%s [%d]", slp_colname(p, c), e.count);
    if (e.r1) slp_ts_dprintf(p, " %s %le", slp_rowname(p, e.r1), e.c1);
    if (e.count > 1 && e.r2) slp_ts_dprintf(p, " %s %le", slp_rowname(p, e.r2), e.c2);
  }
  double best = 0;
  int rc = scan_chains(s, obj, scan, &best);
  // Stored even when a chain failed, so the caller gets the best rate found up to then along with
  // the error code.
  if (result) *result = best;
  if (s.dbg) slp_ts_dprintf(p, "\nScanobj returning %lf", best);
  return rc;
}
