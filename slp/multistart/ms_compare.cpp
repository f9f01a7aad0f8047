/* ms_compare.cpp: the multistart winner rules. A collected job whose
 * solve ended with NLP status 1 or 2 is compared with the retained one:
 * validation within the tolerances first, then exact zero validation,
 * much smaller validation indices, the objective, and on a tie of the
 * objective fewer iterations (deterministic runs) or the earlier start
 * (opportunistic runs). */
#include "ms_run.h"

#include <cmath>

namespace {

struct figures {
  double obj, A, R, start;
  int iter;
};

figures of_job(TSLPprob j) {
  return {slp_dc(j, MS_OBJVAL), slp_dc(j, MS_VALIDATIONINDEX_A), slp_dc(j, MS_VALIDATIONINDEX_R),
          j->da[MS_XTIME - SLP_DA0], slp_ia(j, MS_ITER)};
}

bool ok(TSLPprob m, const figures &x) {
  return x.A <= slp_dc(m, MS_VALIDATIONTOL_A) && x.R <= slp_dc(m, MS_VALIDATIONTOL_R);
}

}  // namespace

bool slp_ms_job_wins(const slp_ms_run_context *c, TSLPprob job) {
  if (c->best_status == 0) return true;
  figures J = of_job(job);
  figures B{c->best_obj, c->best_A, c->best_R, c->best_start, c->best_iter};
  bool okB = ok(c->main, B), okJ = ok(c->main, J);
  if (okB && !okJ) return false;
  if (!okB && okJ) return true;
  if (J.A == 0 && J.R == 0 && B.A > 0) return true;
  if (!okB && !okJ) {
    if (J.R < 0.1 * B.R && J.A < 10 * B.A) return true;
    if (J.A < 0.1 * B.A && J.R < 2 * B.R) return true;
  }
  double e = 1e-6 * std::max(std::fabs(J.obj), std::fabs(B.obj));
  double s = c->sense;
  if (s * B.obj - e > s * J.obj) return true;
  if (std::fabs(J.obj - B.obj) <= e) {
    if (c->deterministic) return J.iter < B.iter;
    return J.start < 0.95 * B.start;
  }
  return false;
}
