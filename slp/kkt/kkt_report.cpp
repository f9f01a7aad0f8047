/* kkt_report.cpp: the multipliers and reduced costs that the search had
 * to adjust (a table of each, printed at log levels above 1), and their
 * update in the solution arrays. The solution keeps the optimizer's sign
 * convention: multipliers go back through the factor -sigma that made the
 * assumed ones, and the adjusted reduced cost of a column is -sigma times
 * the slack of its stationarity row (see kkt_adjusted_dj). */
#include "kkt_work.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>

double *kkt_target(TSLPprob p, bool multipliers) {
  bool merit = (slp_ia(p, KKT_STATUS) & 0x800000) && slp_items<double>(p, A_CSOLM);
  if (multipliers) return slp_items<double>(p, merit ? A_RMVM : A_RMV);
  return slp_items<double>(p, merit ? A_CDJM : A_CDJ);
}

/* The reduced cost that the multipliers imply: the gradient plus sigma
 * times the activity of the stationarity row. For every typed row that is
 * -sigma times its slack; a free (N) row of a fixed column has the
 * right-hand side 0, and its slack alone would not be the column's
 * reduced cost. */
static double kkt_adjusted_dj(const kkt_work &w, size_t i) {
  int c = w.scol[i];
  double activity = w.krhs[i] - w.kslack[i];
  return w.grad[(size_t)c] + w.sigma * activity;
}

int kkt_write_reduced_costs(kkt_work &w) {
  double *dj = kkt_target(w.p, false);
  for (size_t i = 0; dj && i < w.scol.size(); ++i) dj[w.scol[i]] = kkt_adjusted_dj(w, i);
  return 0;
}

namespace {

struct kkt_table {
  kkt_work &w;
  const char *title;               /* the table's first line */
  int width;
  bool print;
  bool any = false;
  std::string pad(const char *name) const {
    int n = width - (int)strlen(name);
    return std::string(n > 0 ? (size_t)n : 0, ' ');
  }
  void line(const char *head, int shift, const char *name, double assumed, double adjusted) {
    if (!print) return;
    if (!any) {
      ts_printf(w.p, "1%s", title);
      std::string blank((size_t)std::max(0, width - shift), ' ');
      ts_printf(w.p, "1  %s %s  Assumed value  Adjusted value", head, blank.c_str());
    }
    any = true;
    char a[32] = "", b[32] = "";
    TSLPformatvalue(assumed, a);
    TSLPformatvalue(adjusted, b);
    ts_printf(w.p, "1  %s%s  %s    %s", name, pad(name).c_str(), a, b);
  }
};

int kkt_name_width(kkt_work &w) {
  int n = 0;
  if (TRNSgetintattrib(w.o, 1028, &n) || n <= 0) n = 1;
  return 8 * n;
}

}  // namespace

int kkt_adjustment_report(kkt_work &w) {
  TSLPprob p = w.p;
  bool print = w.report && slp_ic(p, KKT_LOG) > 1;
  int width = kkt_name_width(w);
  if (print) {
    ts_printf(p, "1");
    ts_printf(p, "1KKT dual adjustment report:");
  }
  double *mv = w.update ? kkt_target(p, true) : nullptr;
  kkt_table rows{w, "Dual multipliers:", width, print};
  for (size_t j = 0; j < w.mrow.size(); ++j) {
    int r = w.mrow[j];
    double assumed = w.ymult[(size_t)r], adjusted = w.kx[j];
    if (std::fabs(adjusted - assumed) > w.ft) rows.line("Row", 3, slp_rowname(p, r), assumed, adjusted);
    if (mv) mv[r] = -w.sigma * adjusted;
  }
  double *dj = w.update ? kkt_target(p, false) : nullptr;
  kkt_table cols{w, "Reduced costs:", width, print};
  for (size_t i = 0; i < w.scol.size(); ++i) {
    int c = w.scol[i];
    double assumed = w.dj[(size_t)c], adjusted = kkt_adjusted_dj(w, i);
    if (std::fabs(adjusted - assumed) > w.ft)
      cols.line("Column", 6, slp_colname(p, c), assumed, adjusted);
    if (dj) dj[c] = adjusted;
  }
  if (print && !rows.any && !cols.any) ts_printf(p, "1All multipliers are optimal");
  if (print) ts_printf(p, "1");
  return 0;
}
