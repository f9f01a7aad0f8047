/* scaling.cpp: the scaling report of the optimizer problem's current
 * matrix (for an augmented problem the linearization with its current
 * values): the largest and smallest element, histograms by powers of 10
 * of the row and column ratios and of the element magnitudes, and the
 * rows and columns with the worst ratios. When error-vector columns are
 * among the extremes, the row and column analysis is repeated without
 * them. The report changes nothing in the problem. */
#include "augment.h"

#include <cmath>
#include <new>

namespace {

// An extreme collects the non-zero magnitudes of one row or column. A small of 0 means that
// nothing has been taken yet, so take must never be given a zero. On equal values the first
// position stays. The ratio is filled in later by the code that owns the vector.
struct extreme {
  double small = 0, large = 0, ratio = 0;
  int at_small = 0, at_large = 0;
  void take(double a, int where) {
    if (small == 0 || a < small) small = a, at_small = where;
    if (a > large) large = a, at_large = where;
  }
};

struct scaling_work {
  TSLPprob p;
  int m, n;
  // Both vectors are indexed from 1, like the row and column numbers stored in them; entry 0 is
  // unused.
  std::vector<extreme> rows, cols;
  std::vector<int> index, start;
  std::vector<double> value;
  int rhist[101], chist[101], ehist[101];
  double largest, smallest;
  int lr, lc, sr, sc;
};

// Number 0 stands for no element found, as in an empty matrix, and prints as a blank name.
const char *row_name(TSLPprob p, int r) { return r >= 1 ? slp_rowname(p, r) : ""; }
const char *col_name(TSLPprob p, int c) { return c >= 1 ? slp_colname(p, c) : ""; }

// The cast truncates toward zero, which equals the floor for the values that reach it. Everything
// outside 0 to 100 lands in an end bin, so the result is a valid index into the 101 bins.
int clamp_bin(double b) { return b < 0 ? 0 : b > 100 ? 100 : (int)b; }

bool is_error_col(TSLPprob p, int c) {
  return c >= 1 && c <= slp_ncols(p) && (slp_aug_cols(p)[c].flags & AC_ERRORS);
}

void start_pass(scaling_work &w, int pass) {
  // The element histogram is not cleared here, because only pass 0 fills it and it is printed
  // after the last pass.
  for (int b = 0; b <= 100; ++b) w.rhist[b] = w.chist[b] = 0;
  w.rows.assign((size_t)w.m + 1, extreme());
  w.cols.assign((size_t)w.n + 1, extreme());
  w.largest = 0, w.smallest = 1e21;
  w.lr = w.lc = w.sr = w.sc = 0;
  ts_printf(w.p, "1");
  ts_printf(w.p, "1%s", pass ? "Elements excluding error vectors" : "All current elements");
}

int read_rows(scaling_work &w, int pass, int mask, double *R) {
  TSLPprob p = w.p;
  slp_col *cr = slp_aug_cols(p);
  for (int r = 1; r <= w.m; ++r) {
    int nz = 0;
    // Rows are fetched one at a time with 0-based numbers, so two starts and one row's worth of
    // elements are enough room.
    if (int rc = slp_trns_ok(p, TRNSgetrows((TRNSprob)p->trns, w.start.data(), w.index.data(),
                                            w.value.data(), w.n, &nz, r - 1, r - 1)))
      return rc;
    for (int k = 0; k < nz; ++k) {
      int c = w.index[(size_t)k] + 1;
      double a = std::fabs(w.value[(size_t)k]);
      // A stored zero has no logarithm and would look like the empty mark in extreme.
      if (a == 0) continue;
      // The shift by 50 makes room for negative powers: 0.05 has logarithm -1.3, goes to bin 48
      // and is printed as -2 to -1. Counting comes before the mask test, so error columns are
      // included.
      if (pass == 0) w.ehist[clamp_bin(std::floor(TRNSlog10(a) + 50))]++;
      if (mask && c <= w.n && (cr[c].flags & mask)) continue;
      w.rows[(size_t)r].take(a, c);
      if (c <= w.n) w.cols[(size_t)c].take(a, r);
      if (a > w.largest) w.largest = a, w.lr = r, w.lc = c;
      if (a < w.smallest) w.smallest = a, w.sr = r, w.sc = c;
    }
    extreme &e = w.rows[(size_t)r];
    if (e.small != 0) {
      e.ratio = e.large / e.small;
      // A ratio of 250 has logarithm 2.4 and falls in bin 2, printed as 2 to 3.
      w.rhist[clamp_bin(TRNSlog10(e.ratio))]++;
      if (e.ratio > *R) *R = e.ratio;
    }
  }
  return 0;
}

void print_histogram(TSLPprob p, const int *h, int top, int shift) {
  int f = -1, l = -1;
  for (int b = 0; b <= top; ++b)
    if (h[b]) {
      if (f < 0) f = b;
      l = b;
    }
  // With all bins empty f stays -1 and nothing is printed. Empty bins between the first and last
  // used ones do appear, with count 0.
  for (int b = f; f >= 0 && b <= l; ++b) ts_printf(p, "1%4d to %4d: %8d", b - shift, b - shift + 1, h[b]);
}

/* The table of the worst ratios; returns the mentions of error columns. */
int print_table(scaling_work &w, bool rows, double worst) {
  TSLPprob p = w.p;
  std::vector<extreme> &v = rows ? w.rows : w.cols;
  int count = 0, last = rows ? w.m : w.n;
  ts_printf(p, "1");
  ts_printf(p, "1%s", rows ? "Largest row ratios:" : "Largest column ratios:");
  ts_printf(p, "1%s Name         Ratio         Min Entry        Value         Max Entry       Value",
            rows ? "Row" : "Col");
  if (worst <= 0) return 0;
  // The table lists every ratio in the same power of 10 as the worst: for 2500, L is 3 and ratios
  // from 1000 to 10000 are shown.
  int L = (int)TRNSlog10(worst);
  double hi = TRNSpow(10.0, L + 1), lo = TRNSpow(10.0, L);
  for (int i = 1; i <= last; ++i) {
    extreme &e = v[(size_t)i];
    if (e.small == 0 || e.ratio < lo || e.ratio > hi) continue;
    const char *self = rows ? row_name(p, i) : col_name(p, i);
    const char *mn = rows ? col_name(p, e.at_small) : row_name(p, e.at_small);
    const char *mx = rows ? col_name(p, e.at_large) : row_name(p, e.at_large);
    ts_printf(p, "1%-16s %le %-16s %le %-16s %le", self, e.ratio, mn, e.small, mx, e.large);
    // In the row table an error column shows up as the place of an extreme, in the column table as
    // the listed column itself.
    if (rows) count += is_error_col(p, e.at_small) + is_error_col(p, e.at_large);
    else count += is_error_col(p, i);
  }
  return count;
}

int run_pass(scaling_work &w, int pass, int *mentions) {
  TSLPprob p = w.p;
  start_pass(w, pass);
  double R = 0, Q = 0;
  if (int rc = read_rows(w, pass, pass ? (int)AC_ERRORS : 0, &R)) return rc;
  ts_printf(p, "1Largest  Element Row %-8s Col %-8s %le", row_name(p, w.lr), col_name(p, w.lc),
            w.largest);
  ts_printf(p, "1Smallest Element Row %-8s Col %-8s %le", row_name(p, w.sr), col_name(p, w.sc),
            w.smallest);
  ts_printf(p, "1");
  ts_printf(p, "1Row Ratios (powers of 10):");
  print_histogram(p, w.rhist, 99, 0);
  int count = is_error_col(p, w.lc) + is_error_col(p, w.sc) + print_table(w, true, R);
  // Column ratios have to wait until read_rows has gone through all rows, since each row adds to
  // the column extremes.
  for (int c = 1; c <= w.n; ++c) {
    extreme &e = w.cols[(size_t)c];
    if (e.small == 0) continue;
    e.ratio = e.large / e.small;
    w.chist[clamp_bin(TRNSlog10(e.ratio))]++;
    if (e.ratio > Q) Q = e.ratio;
  }
  ts_printf(p, "1");
  ts_printf(p, "1Column Ratios (powers of 10):");
  print_histogram(p, w.chist, 99, 0);
  count += print_table(w, false, Q);
  *mentions = count;
  return 0;
}

int scaling_report(TSLPprob p) {
  if (!(slp_ia(p, TSLP_STATE) & 4))
    if (int rc = slp_sync_dimensions(p)) return rc;
  scaling_work w{};
  w.p = p;
  w.m = slp_nrows(p);
  w.n = slp_ncols(p);
  w.index.assign((size_t)w.n + 1, 0);
  w.value.assign((size_t)w.n + 1, 0.0);
  w.start.assign(2, 0);
  for (int b = 0; b <= 100; ++b) w.ehist[b] = 0;
  for (int pass = 0; pass < 2; ++pass) {
    int mentions = 0;
    if (int rc = run_pass(w, pass, &mentions)) return rc;
    // The second pass runs only if the first one met an error column among its extremes or in its
    // tables.
    if (!mentions) break;
  }
  ts_printf(p, "1Element Ranges (powers of 10):");
  print_histogram(p, w.ehist, 100, 50);
  ts_printf(p, "1");
  return 0;
}

}  // namespace

int slp_scaling(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!p->trns) return 0;
  try {
    return scaling_report(p);
  } catch (const std::bad_alloc &) {
    // The exception is turned into a return code here, so that it does not leave through the C
    // interface.
    slp_report(p, 12005);
    return -1;
  }
}

extern "C" TSLP_API int TSLPscaling(TSLPprob p) { SLP_WRAP(slp_scaling(p)); }
