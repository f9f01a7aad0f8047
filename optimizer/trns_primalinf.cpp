/* trns_primalinf.cpp: the primal infeasibility of the LP solution held by a
 * problem: how many rows and columns lie outside their bounds by more
 * than the feasibility tolerance (attribute 1007), and the sum of all
 * their bound violations (attribute 2002). A caller that solves with the
 * optimizer's presolve reads them to see whether the postsolved solution
 * needs a clean re-solve. */
#include "trns_internal.h"
#include "trns_analysis.h"

#include <algorithm>

namespace {

struct primal_infeasibility {
  int count = 0;
  double sum = 0;
  void add(double value, double lo, double up, double tol) {
    double v = std::max(0.0, std::max(lo - value, value - up));
    sum += v;
    if (v > tol) ++count;
  }
};

primal_infeasibility measure(TRNSprob p) {
  primal_infeasibility r;
  const TrnsMatrix &m = p->m;
  if (!p->loaded || (int)p->lpx.size() != m.ncols) return r;
  double tol = trns_feastol(p);
  std::vector<double> act((size_t)m.nrows, 0.0);
  for (int j = 0; j < m.ncols; ++j) {
    r.add(p->lpx[(size_t)j], m.lb[(size_t)j], m.ub[(size_t)j], tol);
    for (int k = m.start[(size_t)j]; k < m.start[(size_t)j + 1]; ++k)
      act[(size_t)m.index[(size_t)k]] += m.value[(size_t)k] * p->lpx[(size_t)j];
  }
  for (int i = 0; i < m.nrows; ++i) {
    if (m.rowtype[(size_t)i] == 'N') continue;
    double lo = 0, up = 0;
    trns_row_bounds(m, i, &lo, &up);
    r.add(act[(size_t)i], lo, up, tol);
  }
  return r;
}

}  // namespace

int trns_primal_infeasibilities(TRNSprob p) { return measure(p).count; }
double trns_sum_primal_infeasibilities(TRNSprob p) { return measure(p).sum; }
