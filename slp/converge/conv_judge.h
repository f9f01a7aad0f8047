/* conv_judge.h: the work of one convergence test, shared by the files of
 * the test: the LP solution, the per-coefficient results, the row sums
 * and the per-variable coefficient index, all 1-based. */
#ifndef SLP_CONV_JUDGE_H
#define SLP_CONV_JUDGE_H

#include "converge.h"

#include <vector>

struct cv_work {
  TSLPprob p = nullptr;
  TRNSprob o = nullptr;
  int ops = 0;                      /* TSLP_CONVERGENCEOPS */
  double z = 0;                     /* the DELTA_Z in force */
  double mv = 0;                    /* the effective MVTOL */
  std::vector<double> x, y, dj;     /* LP solution: columns, duals, reduced costs */
  std::vector<int> ridx;            /* one row's entries */
  std::vector<double> rval;
  std::vector<int> r;               /* per coefficient: 0 not judged, a code, or -1 */
  std::vector<char> rowdone;        /* per row: sums computed */
  std::vector<double> rpos, rneg, rscale;
  std::vector<int> start, list;     /* per variable: its coefficients */
  std::vector<char> u;              /* per row: unconverged in an active row */
};

/* Allocates the arrays and reads the LP solution; 0, -1 or the optimizer's code. */
int cv_work_prepare(cv_work &w);
/* The per-variable coefficient index (two passes over the coefficients). */
void cv_build_index(cv_work &w);
/* Judges coefficient c: a code 12127..12132, or -1; *rc gets an
 * optimizer failure. */
int cv_judge_coefficient(cv_work &w, int c, int *rc);
/* The tag for a trace of variable v's tests (empty when not traced). */
bool cv_traced(TSLPprob p, int v);
/* conv_summary.cpp: the pass over all variables after the test: counts,
 * converged marks, the convergence log; u marks the rows where a
 * variable was unconverged in an active constraint. */
void cv_summary_pass(TSLPprob p, const std::vector<char> &u);

#endif
