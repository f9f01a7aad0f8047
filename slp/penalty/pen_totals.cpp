/* pen_totals.cpp: the iteration totals: the penalty error and penalty
 * delta vectors of the last LP solution summed and weighted with the
 * current costs, rows whose error is significant against their own
 * activity marked, the row-error statistics, the penalty tables and the
 * escalation of error weights. */
#include "penalty.h"

#include "formula.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The mask does more than select tables: run_pass calls escalate only in a pass whose bit is set
// here.
void slp_set_totals_print_mask(TSLPprob p, int mask) { p->totals_mask = mask; }
int slp_totals_print_mask(TSLPprob p) { return p->totals_mask; }

namespace {

// Shared by both passes. idx and val hold the penalty row that run_pass is walking, while idx2 and
// val2 hold an owner's row, so test_row can read inside that loop without overwriting it.
struct totals_work {
  TSLPprob p;
  TRNSprob o;
  const double *x;                 /* cSol, 1-based */
  std::vector<int> owner;          /* error vector -> its row, 1-based */
  std::vector<int> idx, idx2;
  std::vector<double> val, val2;
  bool raise = false;
};

/* The coefficients of row row1 (1-based) into idx/val; count in *nz. */
int read_row(totals_work &w, int row1, std::vector<int> &idx, std::vector<double> &val,
             int *nz) {
  // The same 0-based index serves as first and last row, so exactly one row is fetched. On failure
  // the count is put back to 0, so no stale entries are walked.
  int start[2] = {0, 0};
  *nz = 0;
  int rc = TRNSgetrows(w.o, start, idx.data(), val.data(), (int)val.size(), nz, row1 - 1,
                       row1 - 1);
  if (rc) *nz = 0;
  return slp_trns(w.p, rc);
}

// A missing solution or a column out of range reads as 0, which lets callers pass pencol + 1 or an
// unset column without a check.
double col_value(const totals_work &w, int col1) {
  return w.x && col1 >= 1 && col1 <= slp_ncols(w.p) ? w.x[col1] : 0.0;
}

// Clears the significance marks of the previous call, then maps error columns to rows. Only the
// first error column is recorded per row; the ascending second loop hands its owner to the column
// on its right. With pencol 7 in row 3, owner[7] = 3 and an error column 8 without an owner also
// gets 3.
void find_owners(totals_work &w) {
  slp_row *r = slp_pen_rows(w.p);
  int m = slp_nrows(w.p), n = slp_ncols(w.p);
  for (int i = 1; r && i <= m; ++i) {
    r[i].status = (int32_t)((unsigned)r[i].status & ~PR_SIGNIFICANT);
    slp_xrow *x = slp_pen_xrow(w.p, i);
    if (((unsigned)r[i].status & PR_ERRORS) && x && x->pencol >= 1 && x->pencol <= n)
      w.owner[(size_t)x->pencol] = i;
  }
  slp_col *c = slp_pen_cols(w.p);
  for (int j = 2; c && j <= n; ++j)
    if (((unsigned)c[j].flags & PC_ERRORS) && !w.owner[(size_t)j])
      w.owner[(size_t)j] = w.owner[(size_t)j - 1];
}

/* The significance test of the vector's owner row r: its error against
 * the positive and the negative part of its activity and the widening. */
int test_row(totals_work &w, int r, int k, double W) {
  int nz = 0;
  if (int rc = read_row(w, r, w.idx2, w.val2, &nz)) return rc;
  double err = 0, pos = 0, neg = 0;
  for (int q = 0; q < nz; ++q) {
    // The optimizer returns 0-based column indices, while k and cSol are 1-based.
    int m = w.idx2[(size_t)q] + 1;
    double v = w.val2[(size_t)q] * col_value(w, m);
    if (m == k) err = std::fabs(v);
    else if (v >= 0) pos += std::fabs(v);
    else neg += std::fabs(v);
  }
  TSLPprob p = w.p;
  double rtol = slp_dc(p, PEN_ETOL_R);
  // With a relative tolerance of 0.1, an error of 0.5 against pos 4, neg 1 and W 1 passes the
  // relative tests (0.4, 0.1, 0.1); with pos 6 it fails against 0.6.
  if (err >= slp_dc(p, PEN_ETOL_A) && err >= rtol * pos && err >= rtol * neg && err >= rtol * W) {
    slp_pen_rows(p)[r].status |= (int32_t)PR_SIGNIFICANT;
    w.raise = true;
  }
  return 0;
}

void escalate(totals_work &w) {
  TSLPprob p = w.p;
  slp_row *r = slp_pen_rows(p);
  double f = slp_dc(p, PEN_ESCALATION);
  for (int i = 1; r && i <= slp_nrows(p); ++i) {
    slp_xrow *x = slp_pen_xrow(p, i);
    unsigned fl = (unsigned)r[i].status;
    if (!(fl & PR_ERRORS) || !x || x->pencol < 1) continue;
    // Each of the row's error columns with a positive value multiplies the weight once, so a row
    // with both positive gets the factor squared.
    if (col_value(w, x->pencol) > 0) x->second *= f;
    if ((fl & PR_ERRORS) == PR_ERRORS && col_value(w, x->pencol + 1) > 0) x->second *= f;
  }
}

struct pass_def {
  int bit, row, col;
  double cost;
  int kind;     /* catalogue entry of "Error" or "Delta" */
  int total, value;
};

/* One pass over the vectors of one penalty row. */
int run_pass(totals_work &w, int pass, const pass_def &d, double *total, double *largest,
             double *weighted) {
  TSLPprob p = w.p;
  *largest = 0;
  *weighted = 0;
  *total = 0;
  // Without such a penalty row the pass succeeds with the zeros set above.
  if (d.row <= 0) return 0;
  *total = col_value(w, d.col) * d.cost;
  char costtext[64];
  slpf::slp_format_number(d.cost, costtext, sizeof costtext);
  int nz = 0;
  if (int rc = read_row(w, d.row, w.idx, w.val, &nz)) return rc;
  // W starts at 1, so the relative tolerance applies even without widening.
  double s = 0, t = 0, W = 1.0;
  bool wide = slp_ic(p, PEN_CONVERGENCEOPS) & 0x400;
  bool print = (slp_totals_print_mask(p) & d.bit) && slp_ic(p, PEN_LOG) > 0, header = false;
  int iter = slp_ia(p, PEN_ITER), start = slp_ic(p, PEN_PENALTYINFOSTART);
  for (int q = 0; q < nz; ++q) {
    int k = w.idx[(size_t)q] + 1;
    double a = w.val[(size_t)q], x = col_value(w, k);
    // The column d.col has already given *total, so it is left out of the sums over the vectors.
    if (k == d.col || x == 0) continue;
    *largest = std::max(*largest, x);
    s += x;
    t += x * a * d.cost;
    // W is a running maximum, already including this vector when it is tested. For x = 4, a = 2
    // and cost 10 it becomes at least 80.
    if (wide) W = std::max({W, std::fabs(x), a * d.cost, x * a * d.cost});
    int r = pass == 0 ? w.owner[(size_t)k] : 0;
    if (r)
      if (int rc = test_row(w, r, k, W)) return rc;
    // Vectors below the tolerance have already entered the sums, the largest value and the
    // significance test; they miss only the row statistics and the table.
    if (x < slp_dc(p, PEN_ERRORTOL_P)) continue;
    slp_xrow *xr = r ? slp_pen_xrow(p, r) : nullptr;
    if (pass == 0 && iter != 0 && iter >= start && xr) {
      xr->count += 1;
      xr->total += x;
      xr->third = std::max(xr->third, x);
    }
    if (print) {
      // The header waits for the first printed vector, so an empty table prints neither header nor
      // total.
      if (!header) {
        ts_printf(p, "1");
        slp_report_info(p, 12080, slp_msgtext(d.kind), costtext);
        slp_report_info(p, 12089);
        header = true;
      }
      ts_printf(p, "1%-16s %14lf %14lf", slp_colname(p, k), x, a);
    }
  }
  slp_pen_da(p, d.total) = s;
  slp_pen_da(p, d.value) = t;
  *weighted = t;
  if (slp_totals_print_mask(p) & d.bit) {
    if (slp_ic(p, PEN_LOG) >= 0 && header) ts_printf(p, "1%-16s %14lf", "Total:", s);
    if (slp_ic(p, PEN_ALGORITHM) & 0x100) escalate(w);
  }
  return 0;
}

}  // namespace

// The error pass runs before the delta pass, and its failure skips the latter. Output pointers may
// be null, and the others are written on failure too, with zeros for whatever was not reached.
int slp_iteration_totals(TSLPprob p, double *E, double *P, double *maxerr, double *maxdelta,
                         int *raise) {
  double out[4] = {0, 0, 0, 0}, weighted[2] = {0, 0};
  int rc = slp_check_problem(p);
  totals_work w{p, rc ? nullptr : (TRNSprob)p->trns, nullptr, {}, {}, {}, {}, {}};
  if (!rc && !w.o) rc = SLP_ERR_CHECK;
  if (!rc) {
    size_t n = (size_t)slp_ncols(p) + 1;
    try {
      // One extra element allows 1-based column indices; an owner of 0 means none.
      w.idx.resize(n), w.idx2.resize(n), w.val.resize(n), w.val2.resize(n), w.owner.assign(n, 0);
    } catch (...) {
      slp_report(p, 12005);
      rc = -1;
    }
  }
  if (!rc) {
    w.x = slp_items<double>(p, A_CSOL);
    find_owners(w);
    pass_def d[2] = {
        {0x2, slp_ia(p, PEN_PERRORROW), slp_ia(p, PEN_PERRORCOL),
         slp_pen_da(p, PEN_CURERRORCOST), 12102, PEN_ERRORTOTAL, PEN_ERRORVALUE},
        {0x4, slp_ia(p, PEN_PDELTAROW), slp_ia(p, PEN_PDELTACOL),
         slp_pen_da(p, PEN_CURDELTACOST), 12103, PEN_DELTATOTAL, PEN_DELTAVALUE}};
    for (int pass = 0; pass < 2 && !rc; ++pass)
      rc = run_pass(w, pass, d[pass], &out[pass], &out[2 + pass], &weighted[pass]);
    if (slp_pen_debug(p))
      slp_ts_dprintf(p, "\nTotals %lf %lf MaxValues %lf %lf", weighted[0], weighted[1], out[2],
                      out[3]);
  }
  if (E) *E = out[0];
  if (P) *P = out[1];
  if (maxerr) *maxerr = out[2];
  if (maxdelta) *maxdelta = out[3];
  if (raise) *raise = w.raise ? 1 : 0;
  return rc;
}
