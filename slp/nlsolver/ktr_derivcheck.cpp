/* ktr_derivcheck.cpp: the first-derivative check by our own finite
 * differences, and the infeasibility measure of a point.
 *
 * The gradient callback's objective gradient and Jacobian at x are
 * compared with differences of the function callback's values, forward
 * (method 1) or central (method 2), with the step 1e-6 * max(1, |x_j|).
 * An entry differs when both its absolute difference exceeds the absolute
 * threshold and its difference relative to max(1, |difference value|)
 * exceeds the relative threshold. A difference value above the absolute
 * threshold where the Jacobian structure has no entry is reported as a
 * missing entry. Every finding is written through the context's output,
 * then a summary line. Result: 0 when all agree, the number of findings
 * otherwise, or the callback's code when an evaluation fails. */
#include <cmath>
#include <vector>

#include "ktr_context.h"

double ktr_infeasibility(const KTR_context *kc, const double *x, const double *c) {
  double worst = 0;
  for (int j = 0; j < kc->n; ++j) {
    worst = std::fmax(worst, kc->xlo[(size_t)j] - x[j]);
    worst = std::fmax(worst, x[j] - kc->xup[(size_t)j]);
  }
  for (int i = 0; i < kc->m; ++i) {
    if (kc->clo[(size_t)i] > -KTR_INFBOUND) worst = std::fmax(worst, kc->clo[(size_t)i] - c[i]);
    if (kc->cup[(size_t)i] < KTR_INFBOUND) worst = std::fmax(worst, c[i] - kc->cup[(size_t)i]);
  }
  return worst;
}

namespace {

struct probe {
  KTR_context *kc;
  void *user;
  int n, m, nnzj, nnzh;
  std::vector<double> lam, g, jac, h;
};

/* objective and constraints at x; the callback's code */
int values(probe &p, const double *x, double *f, double *c) {
  ++p.kc->fc_evals;
  return p.kc->func(KTR_RC_EVALFC, p.n, p.m, p.nnzj, p.nnzh, x, p.lam.data(), f, c, p.g.data(),
                    p.jac.data(), p.h.data(), nullptr, p.user);
}

bool differs(double given, double fd, double abs_t, double rel_t) {
  double d = std::fabs(given - fd);
  return d > abs_t && d / std::fmax(1.0, std::fabs(fd)) > rel_t;
}

/* The column j of the differences: objective into *df, constraints into dc. */
int column(probe &p, std::vector<double> &x, int j, int method, const double *f0,
           const std::vector<double> &c0, double *df, std::vector<double> &dc) {
  double xj = x[(size_t)j], h = 1e-6 * std::fmax(1.0, std::fabs(xj));
  std::vector<double> cp((size_t)p.m + 1), cm((size_t)p.m + 1);
  double fp = 0, fm = 0;
  x[(size_t)j] = xj + h;
  int rc = values(p, x.data(), &fp, cp.data());
  if (!rc && method == 2) {
    x[(size_t)j] = xj - h;
    rc = values(p, x.data(), &fm, cm.data());
  }
  x[(size_t)j] = xj;
  if (rc) return rc;
  double width = method == 2 ? 2 * h : h;
  *df = (fp - (method == 2 ? fm : *f0)) / width;
  for (int i = 0; i < p.m; ++i)
    dc[(size_t)i] = (cp[(size_t)i] - (method == 2 ? cm[(size_t)i] : c0[(size_t)i])) / width;
  return 0;
}

}  // namespace

extern "C" KTR_API int KTR_check_first_ders(KTR_context_ptr kc, const double *x0, int method,
                                            double absThreshold, double relThreshold,
                                            int evalStatus, double, const double *,
                                            const double *, const double *, void *user) {
  if (!kc || !x0 || evalStatus != 0 || !kc->loaded || !kc->func || !kc->grad)
    return KTR_RC_BAD_INPUT;
  if (method != 1) method = 2;
  int n = kc->n, m = kc->m, nnzj = (int)kc->jvar.size(), nnzh = (int)kc->hrow.size();
  probe p{kc, user, n, m, nnzj, nnzh, {}, {}, {}, {}};
  p.lam.assign((size_t)(m + n), 0.0);
  p.g.assign((size_t)n, 0.0);
  p.jac.assign((size_t)nnzj + 1, 0.0);
  p.h.assign((size_t)nnzh + 1, 0.0);
  std::vector<double> x(x0, x0 + n), c0((size_t)m + 1), dc((size_t)m + 1);
  double f0 = 0;
  if (int rc = values(p, x.data(), &f0, c0.data())) return rc;
  double fg = 0;
  if (int rc = kc->grad(KTR_RC_EVALGA, n, m, nnzj, nnzh, x.data(), p.lam.data(), &fg, c0.data(),
                        p.g.data(), p.jac.data(), p.h.data(), nullptr, user))
    return rc;
  std::vector<double> grad(p.g), jac(p.jac);
  int findings = 0;
  for (int j = 0; j < n; ++j) {
    double df = 0;
    if (int rc = column(p, x, j, method, &f0, c0, &df, dc)) return rc;
    if (differs(grad[(size_t)j], df, absThreshold, relThreshold)) {
      ++findings;
      ktr_say(kc, "Derivative check: objective gradient of x[%d] is %.8e, differences give %.8e\n",
              j, grad[(size_t)j], df);
    }
    std::vector<double> given((size_t)m + 1, 0.0);
    std::vector<char> present((size_t)m + 1, 0);
    for (int k = 0; k < nnzj; ++k)
      if (kc->jvar[(size_t)k] == j) {
        given[(size_t)kc->jcon[(size_t)k]] += jac[(size_t)k];
        present[(size_t)kc->jcon[(size_t)k]] = 1;
      }
    for (int i = 0; i < m; ++i) {
      if (!present[(size_t)i]) {
        if (std::fabs(dc[(size_t)i]) > absThreshold) {
          ++findings;
          ktr_say(kc, "Derivative check: Jacobian entry (c[%d], x[%d]) missing, differences give %.8e\n",
                  i, j, dc[(size_t)i]);
        }
      } else if (differs(given[(size_t)i], dc[(size_t)i], absThreshold, relThreshold)) {
        ++findings;
        ktr_say(kc, "Derivative check: Jacobian entry (c[%d], x[%d]) is %.8e, differences give %.8e\n",
                i, j, given[(size_t)i], dc[(size_t)i]);
      }
    }
  }
  ktr_say(kc, "Derivative check (%s differences): %d of %d variables checked, %d findings\n",
          method == 1 ? "forward" : "central", n, n, findings);
  return findings;
}
