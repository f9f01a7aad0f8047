/* kkt_work.h: the work of one KKT validation, shared by its files. All
 * arrays live for one call. Row and column numbers of the SLP problem are
 * 1-based (entry 0 unused); positions in KKT_dual are 0-based. */
#ifndef SLP_KKT_WORK_H
#define SLP_KKT_WORK_H

#include "kkt.h"
#include "../coef/coef.h"

#include <vector>

struct kkt_work {
  TSLPprob p = nullptr;
  TRNSprob o = nullptr;            /* the SLP problem's optimizer problem */
  TRNSprob kd = nullptr;           /* KKT_dual */
  int calc = 0, qual = 0, update = 0, report = 0;
  double tol = 0;
  int n = 0, m = 0;                /* columns and rows of the optimizer problem */
  double sigma = 1, ft = 0;
  int basis = 0;                   /* 0 activity only, 1 basis status, 2 either */
  int eqcol = 0, objrow = 0, objcol = 0;
  /* the solution, 1-based */
  std::vector<double> x, slack, ymult, dj;
  std::vector<int> rstat, cstat;
  /* the point */
  std::vector<double> plus, minus, infeas, rhs, range, obj, lb, ub, grad;
  std::vector<char> rtype;
  std::vector<int> qrows;          /* rows (1-based) with quadratic terms */
  int qmax = 0;                    /* the longest quadratic row or objective */
  slp_coef_row_index index;
  /* KKT_dual: multiplier column j stands for row mrow[j], stationarity row
   * i for column scol[i]; colmap[c] = i + 1 (0: none) */
  std::vector<int> mrow, scol, colmap;
  std::vector<char> ktype;
  std::vector<double> krhs, klb, kub;
  std::vector<double> lrp, grp, lbp, ubp, lrb, grb, lbb, ubb;
  /* read back from KKT_dual */
  std::vector<double> kx, kslack;
  int lpstatus = 0;
  bool have_value = false;
};

/* kkt_point.cpp: the solution and the point data (steps 3 and 4). */
int kkt_read_solution(kkt_work &w);
int kkt_read_point(kkt_work &w);
/* kkt_dual.cpp: KKT_dual built and loaded (steps 6 to 9). */
int kkt_build_dual(kkt_work &w);
/* kkt_search.cpp: the multiplier search and the recalculation (11, 12). */
int kkt_search(kkt_work &w);
int kkt_recalculate(kkt_work &w);
/* kkt_report.cpp: the adjustment report and the update of the solution. */
int kkt_adjustment_report(kkt_work &w);
double *kkt_target(TSLPprob p, bool multipliers);
int kkt_write_reduced_costs(kkt_work &w);

/* kkt_descent.cpp: after a search, the objective that the point can
 * still lose (0 when the search found no multipliers). */
int kkt_descent(kkt_work &w, double *estimate);

#endif
