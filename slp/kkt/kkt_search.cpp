/* kkt_search.cpp: solving KKT_dual. The multiplier search lets the
 * optimizer's weighted repair find the multipliers with the least weighted
 * violation of the stationarity rows and the multiplier signs (with
 * relaxation limits raised tenfold until a repair is found, when a
 * tolerance is given); the recalculation fixes the multipliers at the
 * solution's own and lets the repair show the reduced costs that they
 * imply. The measure turns a solved KKT_dual into the KKT validation value;
 * the repair callback keeps the basis of the relaxed problem between
 * validations. */
#include "kkt_work.h"

#include <cmath>

int slp_get_basis(TSLPprob p, TRNSprob o, int *rstat, int *cstat, int *have);

namespace {

struct kkt_context {
  TSLPprob p;                      /* first word: the SLP problem */
};

/* The LP status of KKT_dual after a repair: a repair that found nothing
 * within its limits leaves the status of an earlier solve in place, so it
 * counts as infeasible (2), and one that stopped as unfinished (4). */
int kkt_status_after(kkt_work &w, int repair) {
  if (repair == 1) return 2;
  if (repair != 0) return 4;
  int st = 0;
  if (slp_trns(w.p, TRNSgetintattrib(w.kd, TRNS_LPSTATUS, &st))) return 4;
  return st;
}

int kkt_read_back(kkt_work &w) {
  w.kx.assign(w.mrow.size() + 1, 0.0);
  w.kslack.assign(w.scol.size() + 1, 0.0);
  if (int rc = slp_trns(w.p, TRNSgetlpsol(w.kd, w.kx.data(), w.kslack.data(), nullptr, nullptr)))
    return rc;
  return slp_trns(w.p, TRNSgetdblcontrol(w.o, 7003, &w.ft));
}

int kkt_value(kkt_work &w, const char *format) {
  double mx = 0, sum = 0;
  if (int rc = slp_kkt_violation_measure(w.p, w.kd, w.kslack.data(), w.kx.data(), w.grp.data(),
                                         w.lbp.data(), &mx, &sum))
    return rc;
  w.p->da[KKT_VALIDATIONINDEX_K - SLP_DA0] = mx;
  w.have_value = true;
  if (w.report) ts_printf(w.p, format, mx);
  return 0;
}

void kkt_raise_limits(std::vector<double> &v, double tau) {
  for (double &x : v)
    if (x > 0) x = tau;
}

}  // namespace

int kkt_search(kkt_work &w) {
  TSLPprob p = w.p;
  kkt_context ctx{p};
  double tau = w.tol;
  int rst = 3;
  if (tau <= 0 || tau == 1e20) {
    if (int rc = slp_trns(p, TRNSrepairweightedinfeasboundscb(
                                 w.kd, &rst, w.lrp.data(), w.grp.data(), w.lbp.data(),
                                 w.ubp.data(), nullptr, nullptr, nullptr, nullptr, 'r', 0.0, "",
                                 slp_kkt_repair_cb, &ctx)))
      return rc;
    w.lpstatus = kkt_status_after(w, rst);
  } else {
    std::vector<double> lrb = w.lrb, grb = w.grb, lbb = w.lbb, ubb = w.ubb;
    for (;;) {
      if (int rc = slp_trns(p, TRNSrepairweightedinfeasboundscb(
                                   w.kd, &rst, w.lrp.data(), w.grp.data(), w.lbp.data(),
                                   w.ubp.data(), lrb.data(), grb.data(), lbb.data(), ubb.data(),
                                   'r', 0.0, "", slp_kkt_repair_cb, &ctx)))
        return rc;
      w.lpstatus = kkt_status_after(w, rst);
      tau *= 10;
      for (std::vector<double> *v : {&lrb, &grb, &lbb, &ubb}) kkt_raise_limits(*v, tau);
      if (tau >= 1e15 || w.lpstatus == TRNS_LP_OPTIMAL) break;
    }
  }
  if (w.lpstatus == TRNS_LP_UNFINISHED) {
    if (w.report) ts_printf(p, "1KKT multiplier search terminated");
  } else if (w.lpstatus == TRNS_LP_INFEAS) {
    if (w.report) ts_printf(p, "1Singular or unstable KKT point, multiplier approximation failed");
  } else if (w.lpstatus == TRNS_LP_OPTIMAL) {
    if (int rc = kkt_read_back(w)) return rc;
    if (int rc = kkt_adjustment_report(w)) return rc;
  }
  if (w.lpstatus == TRNS_LP_OPTIMAL)
    return kkt_value(w, "1 KKT validation value (minimized) = %e");
  return 0;
}

int kkt_recalculate(kkt_work &w) {
  TSLPprob p = w.p;
  for (int j = 0; j < (int)w.mrow.size(); ++j) {
    int r = w.mrow[(size_t)j];
    if (r == w.objrow) continue;
    double y = w.ymult[(size_t)r];
    if (int rc = slp_trns(p, TRNSchgbounds(w.kd, 1, &j, "B", &y))) return rc;
  }
  int rst = 3;
  if (int rc = slp_trns(p, TRNSrepairweightedinfeas(w.kd, &rst, w.lrp.data(), w.grp.data(),
                                                    w.lbp.data(), w.ubp.data(), 's', 0.0, "")))
    return rc;
  w.lpstatus = kkt_status_after(w, rst);
  if (w.lpstatus != TRNS_LP_OPTIMAL) return 0;
  if (int rc = kkt_read_back(w)) return rc;
  if (w.update)
    if (int rc = kkt_write_reduced_costs(w)) return rc;
  if (!w.have_value) return kkt_value(w, "1 KKT validation value (current)   = %e");
  return 0;
}

int slp_kkt_violation_measure(TSLPprob p, TRNSprob kd, const double *slacks,
                              const double *mult, const double *gtweight,
                              const double *lbweight, double *maxviol, double *sumviol) {
  double tolk = slp_dc(p, KKT_VALIDATIONTOL_K), mx = 0, sum = 0;
  int rows = 0, cols = 0;
  if (int rc = slp_trns(p, TRNSgetintattrib(kd, TRNS_ROWS, &rows))) return rc;
  if (int rc = slp_trns(p, TRNSgetintattrib(kd, TRNS_COLS, &cols))) return rc;
  std::vector<char> type((size_t)rows + 1);
  std::vector<double> lb((size_t)cols + 1), ub((size_t)cols + 1);
  if (rows > 0)
    if (int rc = slp_trns(p, TRNSgetrowtype(kd, type.data(), 0, rows - 1))) return rc;
  if (cols > 0) {
    if (int rc = slp_trns(p, TRNSgetlb(kd, lb.data(), 0, cols - 1))) return rc;
    if (int rc = slp_trns(p, TRNSgetub(kd, ub.data(), 0, cols - 1))) return rc;
  }
  auto take = [&](double v) {
    sum += v;
    if (v > mx) mx = v;
  };
  for (int i = 0; i < rows; ++i) {
    double v = slacks[i], c = 0;
    switch (type[(size_t)i]) {
      case 'E': c = std::fabs(v) > tolk ? std::fabs(v) : 0; break;
      case 'L': c = v < -tolk ? -v : 0; break;
      case 'G': c = v > tolk ? v : 0; break;
      default: break;
    }
    if (gtweight && gtweight[i] != 0) c /= gtweight[i];
    take(c);
  }
  for (int j = 0; j < cols; ++j) {
    double y = mult[j], c = 0;
    if (y > ub[(size_t)j] + tolk) c = y - ub[(size_t)j];
    else if (y < lb[(size_t)j] - tolk) c = lb[(size_t)j] - y;
    if (lbweight && lbweight[j] != 0) c /= lbweight[j];
    take(c);
  }
  if (maxviol) *maxviol = mx;
  if (sumviol) *sumviol = sum;
  return 0;
}

int slp_kkt_repair_cb(TRNSprob o, void *context, int phase) {
  TSLPprob p = context ? *(TSLPprob *)context : nullptr;
  if (!p) return SLP_ERR_CHECK;
  int rows = 0, cols = 0;
  slp_trns(p, TRNSgetintattrib(o, TRNS_ROWS, &rows));
  slp_trns(p, TRNSgetintattrib(o, TRNS_COLS, &cols));
  TSLPdim &dr = p->dims[KKT_D_REPROW], &dc = p->dims[KKT_D_REPCOL];
  if (phase == 1) {
    int32_t *rs = slp_items<int32_t>(p, A_KKTROW), *cs = slp_items<int32_t>(p, A_KKTCOL);
    if (dr.used + dc.used != 0 && (int)dr.used == rows && (int)dc.used == cols && rs && cs)
      slp_trns(p, TRNSloadbasis(o, rs + 1, cs + 1));
    return 0;
  }
  if (int rc = slp_grow_to(p, KKT_D_REPROW, (unsigned)rows + 1)) return rc;
  if (int rc = slp_grow_to(p, KKT_D_REPCOL, (unsigned)cols + 1)) return rc;
  int have = 0;
  int rc = slp_get_basis(p, o, slp_items<int32_t>(p, A_KKTROW), slp_items<int32_t>(p, A_KKTCOL),
                         &have);
  dr.used = have ? (unsigned)rows : 0;
  dc.used = have ? (unsigned)cols : 0;
  return rc;
}
