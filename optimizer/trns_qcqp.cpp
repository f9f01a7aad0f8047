/* trns_qcqp.cpp: problems with quadratic constraints. TRNSloadqcqp and
 * TRNSloadqcqpglobal load the linear (and quadratic-objective) part as the
 * other load forms do and add, per quadratic constraint, its row and its
 * terms x'Qx (an off-diagonal (i,j) given once stands for Q(i,j) and
 * Q(j,i)). Such a problem is solved by COIN-OR Ipopt: the continuous
 * problem directly, one with integer or binary columns by a best-bound
 * branch and bound of our own over Ipopt's continuous relaxations.
 *
 * Ipopt finds local optima, which are global only for convex problems. So
 * before any solve the objective and every quadratic row are checked: a
 * "<=" row needs Q positive semidefinite, a ">=" row negative
 * semidefinite (or the row is a second-order cone: below), an equality or
 * range row no quadratic part at all; a
 * problem that fails ends with the status "not convex" and no solution,
 * never with a local point called optimal. Points Ipopt reports optimal
 * are checked against the rows and bounds before they are taken, and
 * answers and incumbents settled exactly on the bounds and linear rows
 * they rest on (trns_qpsettle.cpp); every
 * other answer is decided by the proofs of trns_qcverdict.cpp, and a node
 * of the search that they leave without a verdict is split or kept in the
 * search's bound, never dropped. */
#include "trns_qcqp.h"
#include "trns_ipopt.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <queue>
#include <vector>

namespace {

const double kInf = 1e20;
const double kFeasTol = kTrnsQcFeasTol;
const double kIntTol = 1e-6;

bool qc_loaded(const TrnsMatrix &m) { return !m.qcrow.empty(); }

/* ---- Convexity ------------------------------------------------------------------------ */

/* Whether the symmetric matrix of the terms (sign applied) is positive
 * semidefinite within a relative tolerance: LDL' with the largest
 * remaining diagonal as pivot. */
bool psd(const std::vector<int> &c1, const std::vector<int> &c2, const std::vector<double> &v,
         size_t from, size_t to, double sign, double diagfactor, double offfactor) {
  std::map<int, int> at;
  for (size_t k = from; k < to; ++k) {
    at.emplace(c1[k], 0);
    at.emplace(c2[k], 0);
  }
  int n = 0;
  for (auto &e : at) e.second = n++;
  std::vector<double> a((size_t)n * n, 0.0);
  double big = 0;
  for (size_t k = from; k < to; ++k) {
    int i = at[c1[k]], j = at[c2[k]];
    if (i == j) {
      a[(size_t)i * n + i] += sign * diagfactor * v[k];
    } else {
      a[(size_t)i * n + j] += sign * offfactor * v[k];
      a[(size_t)j * n + i] += sign * offfactor * v[k];
    }
    big = std::max(big, std::fabs(v[k]));
  }
  double tol = 1e-9 * std::max(big, 1.0);
  std::vector<int> left(n);
  for (int i = 0; i < n; ++i) left[i] = i;
  for (int step = 0; step < n; ++step) {
    int best = step;
    for (int k = step; k < n; ++k)
      if (a[(size_t)left[k] * n + left[k]] > a[(size_t)left[best] * n + left[best]]) best = k;
    std::swap(left[step], left[best]);
    int piv = left[step];
    double d = a[(size_t)piv * n + piv];
    if (d < -tol) return false;
    if (d <= tol) {
      for (int k = step + 1; k < n; ++k)
        if (std::fabs(a[(size_t)piv * n + left[k]]) > tol) return false;
      continue;
    }
    for (int k = step + 1; k < n; ++k) {
      int r = left[k];
      double f = a[(size_t)r * n + piv] / d;
      if (f == 0) continue;
      for (int l = step + 1; l < n; ++l) {
        int c = left[l];
        a[(size_t)r * n + c] -= f * a[(size_t)piv * n + c];
      }
    }
  }
  return true;
}

/* A second-order cone row: sum a_i x_i^2 - b z^2 <= 0 (">=" with the
 * signs turned), all terms diagonal, a_i > 0, one head term b > 0 whose
 * column z cannot change sign, no linear part and right-hand side 0. Its
 * points are those with ||sqrt(a) x|| <= sqrt(b) |z| and z of one sign:
 * a convex set although Q is indefinite. */
bool cone_row(const TrnsMatrix &m, size_t k, double sign) {
  int r = m.qcrow[k], head = -1;
  if (m.rhs[(size_t)r] != 0) return false;
  for (int t = m.qcstart[k]; t < m.qcstart[k + 1]; ++t) {
    if (m.qccol1[t] != m.qccol2[t]) return false;
    if (sign * m.qcval[t] > 0) continue;
    if (head >= 0 || sign * m.qcval[t] == 0) return false;
    head = m.qccol1[t];
  }
  if (head < 0 || (m.lb[(size_t)head] < 0 && m.ub[(size_t)head] > 0)) return false;
  for (int j = 0; j < m.ncols; ++j)
    for (int e = m.start[j]; e < m.start[j + 1]; ++e)
      if (m.index[e] == r && m.value[e] != 0) return false;
  return true;
}

/* The reason the problem is not convex, or null. */
const char *nonconvex(TRNSprob p) {
  const TrnsMatrix &m = p->m;
  if (!m.qval.empty() && !psd(m.qcol1, m.qcol2, m.qval, 0, m.qval.size(), p->sense, 1, 1))
    return "quadratic objective is not convex";
  for (size_t k = 0; k < m.qcrow.size(); ++k) {
    size_t from = (size_t)m.qcstart[k], to = (size_t)m.qcstart[k + 1];
    if (from == to) continue;
    char t = m.rowtype[(size_t)m.qcrow[k]];
    if (t == 'E' || t == 'R') return "quadratic equality or range constraint is not convex";
    if (t == 'N') continue;
    double sign = t == 'L' ? 1 : -1;
    if (!psd(m.qccol1, m.qccol2, m.qcval, from, to, sign, 1, 1) && !cone_row(m, k, sign))
      return "quadratic constraint is not convex";
  }
  return nullptr;
}

}  // namespace

int trns_qc_row_shape(const TrnsMatrix &m, size_t k) {
  double sign = m.rowtype[(size_t)m.qcrow[k]] == 'G' ? -1 : 1;
  size_t from = (size_t)m.qcstart[k], to = (size_t)m.qcstart[k + 1];
  if (psd(m.qccol1, m.qccol2, m.qcval, from, to, sign, 1, 1)) return 1;
  return cone_row(m, k, sign) ? 2 : 0;
}

namespace {

/* ---- The continuous problem for Ipopt --------------------------------------------------- */

struct nlp {
  const TrnsMatrix *m;
  TRNSprob p = nullptr;      /* whose stop requests end the solves */
  double sense;
  double sense_used() const { return feasibility ? 0 : sense; }
  bool feasibility = false;  /* the objective taken as 0: a search for any point */
  double deadline = 0;       /* MAXTIME's end on the steady clock, 0 none */
  /* rows: Jacobian entries (row, column), the linear value of each */
  std::vector<int> jrow, jcol;
  std::vector<double> jlin;
  std::vector<int> qcof;                     /* quadratic constraint of a row, -1 none */
  std::vector<std::vector<std::pair<int, int>>> qpos; /* per qc term: positions of its
                                                       * two gradient entries */
  /* Hessian: lower triangle entries and the terms that add to them */
  std::vector<int> hrow, hcol;
  std::vector<int> hobj;                     /* objective term k -> entry */
  std::vector<int> hqc;                      /* qc term k -> entry */
};

int entry_of(std::map<std::pair<int, int>, int> &at, std::vector<int> &r, std::vector<int> &c,
             int i, int j) {
  if (i < j) std::swap(i, j);
  auto it = at.find({i, j});
  if (it != at.end()) return it->second;
  int k = (int)r.size();
  at[{i, j}] = k;
  r.push_back(i);
  c.push_back(j);
  return k;
}

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool past(double deadline) { return deadline > 0 && steady_seconds() >= deadline; }

void build_nlp(TRNSprob p, double sense, nlp *q) {
  const TrnsMatrix &m = p->m;
  q->m = &m;
  q->p = p;
  q->sense = sense;
  int maxtime = trns_ictl(p, TRNS_MAXTIME);
  q->deadline = maxtime > 0 ? steady_seconds() + maxtime : 0;
  int nr = m.nrows;
  std::vector<std::map<int, double>> rows((size_t)nr);
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) rows[(size_t)m.index[k]][j] += m.value[k];
  q->qcof.assign((size_t)nr, -1);
  for (size_t k = 0; k < m.qcrow.size(); ++k) {
    int r = m.qcrow[k];
    q->qcof[(size_t)r] = (int)k;
    for (int t = m.qcstart[k]; t < m.qcstart[k + 1]; ++t) {
      rows[(size_t)r].emplace(m.qccol1[t], 0.0);
      rows[(size_t)r].emplace(m.qccol2[t], 0.0);
    }
  }
  std::vector<std::map<int, int>> pos((size_t)nr);
  for (int r = 0; r < nr; ++r)
    for (auto &e : rows[(size_t)r]) {
      pos[(size_t)r][e.first] = (int)q->jrow.size();
      q->jrow.push_back(r);
      q->jcol.push_back(e.first);
      q->jlin.push_back(e.second);
    }
  q->qpos.resize(m.qccol1.size());
  for (size_t k = 0; k < m.qcrow.size(); ++k) {
    int r = m.qcrow[k];
    for (int t = m.qcstart[k]; t < m.qcstart[k + 1]; ++t)
      q->qpos[(size_t)t].push_back(
          {pos[(size_t)r][m.qccol1[t]], pos[(size_t)r][m.qccol2[t]]});
  }
  std::map<std::pair<int, int>, int> at;
  for (size_t k = 0; k < m.qval.size(); ++k)
    q->hobj.push_back(entry_of(at, q->hrow, q->hcol, m.qcol1[k], m.qcol2[k]));
  for (size_t t = 0; t < m.qccol1.size(); ++t)
    q->hqc.push_back(entry_of(at, q->hrow, q->hcol, m.qccol1[t], m.qccol2[t]));
}

nlp *U(IpUserData u) { return (nlp *)u; }

/* Called by Ipopt at every iteration: false ends the solve when a stop
 * is asked or MAXTIME has passed. */
IpBool keep_going(IpIndex, IpIndex, IpNumber, IpNumber, IpNumber, IpNumber, IpNumber, IpNumber,
                  IpNumber, IpNumber, IpIndex, IpUserData u) {
  return !(trns_stop_requested(U(u)->p) || past(U(u)->deadline));
}

IpBool eval_f(IpIndex n, IpNumber *x, IpBool, IpNumber *obj, IpUserData u) {
  const TrnsMatrix &m = *U(u)->m;
  double v = 0;
  for (int j = 0; j < n; ++j) v += m.obj[j] * x[j];
  for (size_t k = 0; k < m.qval.size(); ++k) {
    int i = m.qcol1[k], j = m.qcol2[k];
    v += (i == j ? 0.5 : 1.0) * m.qval[k] * x[i] * x[j];
  }
  *obj = U(u)->sense_used() * v;
  return 1;
}

IpBool eval_grad_f(IpIndex n, IpNumber *x, IpBool, IpNumber *g, IpUserData u) {
  const TrnsMatrix &m = *U(u)->m;
  for (int j = 0; j < n; ++j) g[j] = m.obj[j];
  for (size_t k = 0; k < m.qval.size(); ++k) {
    int i = m.qcol1[k], j = m.qcol2[k];
    if (i == j) {
      g[i] += m.qval[k] * x[i];
    } else {
      g[i] += m.qval[k] * x[j];
      g[j] += m.qval[k] * x[i];
    }
  }
  for (int j = 0; j < n; ++j) g[j] *= U(u)->sense_used();
  return 1;
}

}  // namespace

void trns_qc_activities(const TrnsMatrix &m, const double *x, double *g) {
  std::fill(g, g + m.nrows, 0.0);
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) g[m.index[k]] += m.value[k] * x[j];
  for (size_t k = 0; k < m.qcrow.size(); ++k)
    for (int t = m.qcstart[k]; t < m.qcstart[k + 1]; ++t) {
      int i = m.qccol1[t], j = m.qccol2[t];
      g[m.qcrow[k]] += (i == j ? 1.0 : 2.0) * m.qcval[t] * x[i] * x[j];
    }
}

namespace {

IpBool eval_g(IpIndex, IpNumber *x, IpBool, IpIndex, IpNumber *g, IpUserData u) {
  trns_qc_activities(*U(u)->m, x, g);
  return 1;
}

IpBool eval_jac_g(IpIndex, IpNumber *x, IpBool, IpIndex, IpIndex nele, IpIndex *irow,
                  IpIndex *jcol, IpNumber *values, IpUserData u) {
  nlp *q = U(u);
  if (!values) {
    for (int k = 0; k < nele; ++k) {
      irow[k] = q->jrow[(size_t)k];
      jcol[k] = q->jcol[(size_t)k];
    }
    return 1;
  }
  const TrnsMatrix &m = *q->m;
  for (int k = 0; k < nele; ++k) values[k] = q->jlin[(size_t)k];
  for (size_t t = 0; t < m.qccol1.size(); ++t) {
    int i = m.qccol1[t], j = m.qccol2[t];
    double c = 2 * m.qcval[t];
    if (i == j) {
      values[q->qpos[t][0].first] += c * x[i];
    } else {
      values[q->qpos[t][0].first] += c * x[j];
      values[q->qpos[t][0].second] += c * x[i];
    }
  }
  return 1;
}

IpBool eval_h(IpIndex, IpNumber *, IpBool, IpNumber sigma, IpIndex, IpNumber *lambda, IpBool,
              IpIndex nele, IpIndex *irow, IpIndex *jcol, IpNumber *values, IpUserData u) {
  nlp *q = U(u);
  if (!values) {
    for (int k = 0; k < nele; ++k) {
      irow[k] = q->hrow[(size_t)k];
      jcol[k] = q->hcol[(size_t)k];
    }
    return 1;
  }
  const TrnsMatrix &m = *q->m;
  std::fill(values, values + nele, 0.0);
  for (size_t k = 0; k < m.qval.size(); ++k)
    values[q->hobj[k]] += sigma * q->sense_used() * m.qval[k];
  for (size_t k = 0; k < m.qcrow.size(); ++k)
    for (int t = m.qcstart[k]; t < m.qcstart[k + 1]; ++t)
      values[q->hqc[(size_t)t]] += lambda[m.qcrow[k]] * 2 * m.qcval[t];
  return 1;
}

}  // namespace

void trns_qc_row_bounds(const TrnsMatrix &m, std::vector<double> *gl, std::vector<double> *gu) {
  gl->assign((size_t)m.nrows, -kInf);
  gu->assign((size_t)m.nrows, kInf);
  for (int r = 0; r < m.nrows; ++r) {
    double rhs = m.rhs[(size_t)r];
    switch (m.rowtype[(size_t)r]) {
      case 'L': (*gu)[(size_t)r] = rhs; break;
      case 'G': (*gl)[(size_t)r] = rhs; break;
      case 'E': (*gl)[(size_t)r] = (*gu)[(size_t)r] = rhs; break;
      case 'R':
        (*gu)[(size_t)r] = rhs;
        (*gl)[(size_t)r] = rhs - std::fabs(m.range[(size_t)r]);
        break;
      default: break;
    }
  }
}

bool trns_qc_feasible(const TrnsMatrix &m, const std::vector<double> &x,
                      const std::vector<double> &lb, const std::vector<double> &ub) {
  std::vector<double> g((size_t)m.nrows), gl, gu;
  trns_qc_activities(m, x.data(), g.data());
  trns_qc_row_bounds(m, &gl, &gu);
  for (int j = 0; j < m.ncols; ++j) {
    double t = kFeasTol * (1 + std::fabs(x[(size_t)j]));
    if (!(x[(size_t)j] >= lb[(size_t)j] - t && x[(size_t)j] <= ub[(size_t)j] + t)) return false;
  }
  for (int r = 0; r < m.nrows; ++r) {
    double t = kFeasTol * (1 + std::fabs(g[(size_t)r]));
    if (g[(size_t)r] < gl[(size_t)r] - t || g[(size_t)r] > gu[(size_t)r] + t) return false;
  }
  return true;
}

namespace {

struct relax {
  int status = TRNS_LP_UNSOLVED;
  std::vector<double> x, g, mult_g, mult_l, mult_u;
  double obj = 0;
};

/* Ipopt's answer at bounds lb..ub from start (the origin when null),
 * after at most max_iter iterations, the bounds and row limits relaxed by
 * relax_factor times their size, at least 1 (Ipopt's own factor 1e-8). */
relax ipopt_solve(TRNSprob p, const nlp &q, const std::vector<double> &lb,
                  const std::vector<double> &ub, const std::vector<double> *start, int *st,
                  int max_iter = 3000, double relax_factor = 1e-8) {
  const TrnsMatrix &m = p->m;
  int n = m.ncols, nr = m.nrows;
  relax r;
  std::vector<double> xl(lb), xu(ub), gl, gu;
  for (int j = 0; j < n; ++j) {
    xl[(size_t)j] = std::max(xl[(size_t)j], -kInf);
    xu[(size_t)j] = std::min(xu[(size_t)j], kInf);
    if (xl[(size_t)j] > xu[(size_t)j] + kFeasTol) {
      r.status = TRNS_LP_INFEAS;
      return r;
    }
  }
  trns_qc_row_bounds(m, &gl, &gu);
  const TrnsIpoptApi *ipopt = trns_ipopt_api(nullptr);
  if (!ipopt) return r;
  IpoptProblem ip = ipopt->create(n, xl.data(), xu.data(), nr, gl.data(), gu.data(),
                                       (int)q.jrow.size(), (int)q.hrow.size(), 0, eval_f,
                                       eval_g, eval_grad_f, eval_jac_g, eval_h);
  if (!ip) return r;
  /* no options file: Ipopt would read "ipopt.opt" from the working
   * folder, so a file there would change every solve */
  ipopt->str_option(ip, (char *)"option_file_name", (char *)"");
  ipopt->int_option(ip, (char *)"print_level", 0);
  ipopt->str_option(ip, (char *)"sb", (char *)"yes");
  ipopt->num_option(ip, (char *)"tol", 1e-9);
  ipopt->num_option(ip, (char *)"nlp_lower_bound_inf", -kInf);
  ipopt->num_option(ip, (char *)"nlp_upper_bound_inf", kInf);
  ipopt->int_option(ip, (char *)"max_iter", max_iter);
  ipopt->num_option(ip, (char *)"bound_relax_factor", relax_factor);
  ipopt->intermediate(ip, keep_going);
  if (q.deadline > 0)
    ipopt->num_option(ip, (char *)"max_cpu_time", std::max(q.deadline - steady_seconds(), 0.01));
  r.x.assign((size_t)n, 0.0);
  for (int j = 0; j < n; ++j) {
    double s = start ? (*start)[(size_t)j] : 0;
    r.x[(size_t)j] = std::min(std::max(s, xl[(size_t)j]), xu[(size_t)j]);
  }
  r.g.assign((size_t)std::max(nr, 1), 0.0);
  r.mult_g.assign((size_t)std::max(nr, 1), 0.0);
  r.mult_l.assign((size_t)n, 0.0);
  r.mult_u.assign((size_t)n, 0.0);
  double obj = 0;
  *st = ipopt->solve(ip, r.x.data(), r.g.data(), &obj, r.mult_g.data(), r.mult_l.data(),
                     r.mult_u.data(), (IpUserData)&q);
  ipopt->free(ip);
  bool done = *st == IP_SOLVE_SUCCEEDED || *st == IP_SOLVED_TO_ACCEPTABLE_LEVEL;
  r.status = done && trns_qc_feasible(m, r.x, lb, ub) ? TRNS_LP_OPTIMAL : TRNS_LP_UNFINISHED;
  r.obj = trns_objective_of(p, r.x.data());
  return r;
}

/* The status of a solve that Ipopt ended without a verified optimum,
 * each verdict proven (a ray has been looked for before): infeasible when
 * the outer approximation has no point; unbounded with a point of the
 * rows whose objective is beyond every bound; else Ipopt is started
 * again from the approximation's point, once, and its optimum taken when
 * it verifies; unfinished otherwise. */
void decide(TRNSprob p, const nlp &q, const std::vector<double> &lb,
            const std::vector<double> &ub, int st, relax *r) {
  if (trns_stop_requested(p) || past(q.deadline)) return;
  std::vector<double> point;
  int outer = trns_qc_outer(p, lb, ub, r->x, q.deadline, &point);
  if (outer == 0 && (trns_stop_requested(p) || past(q.deadline))) return;
  if (outer < 0 || (outer == 0 && st == IP_INFEASIBLE_PROBLEM_DETECTED)) {
    /* Ipopt's own verdict stands where the cuts decide nothing: on convex
     * rows its point is a minimum of the rows' violation (cuts need not
     * prove it in finitely many rounds: x^2 + y <= 0, y >= 1) */
    r->status = TRNS_LP_INFEAS;
    return;
  }
  bool at_ipopt = r->x.size() == (size_t)p->m.ncols && trns_qc_feasible(p->m, r->x, lb, ub);
  if (outer == 0 && !at_ipopt) return;
  if (outer == 0) point = r->x;
  if (q.feasibility) {
    r->x = point;  /* any point of the rows is the answer */
    r->obj = trns_objective_of(p, point.data());
    r->status = TRNS_LP_OPTIMAL;
    return;
  }
  if (at_ipopt && p->sense * r->obj <= -1e15) {
    r->status = TRNS_LP_UNBOUNDED;
    return;
  }
  if (st == IP_USER_REQUESTED_STOP) return;
  relax retry = ipopt_solve(p, q, lb, ub, &point, &st);
  if (retry.status == TRNS_LP_OPTIMAL) *r = retry;
}

relax solve_relaxation(TRNSprob p, const nlp &q, const std::vector<double> &lb,
                       const std::vector<double> &ub, const std::vector<double> *start);

/* A problem with an improving ray is unbounded when it has a point at
 * all: that is asked of Ipopt without the objective (which would only
 * diverge along the ray, slowly), its verdict proven as any other. */
relax along_ray(TRNSprob p, const nlp &q, const std::vector<double> &lb,
                const std::vector<double> &ub, const std::vector<double> *start) {
  nlp any = q;
  any.feasibility = true;
  relax r = solve_relaxation(p, any, lb, ub, start);
  if (r.status == TRNS_LP_OPTIMAL) r.status = TRNS_LP_UNBOUNDED;
  return r;
}

/* One continuous solve with the given column bounds, its verdict proven. */
relax solve_relaxation(TRNSprob p, const nlp &q, const std::vector<double> &lb,
                       const std::vector<double> &ub, const std::vector<double> *start) {
  if (!q.feasibility && trns_qc_ray(p, lb, ub, false)) return along_ray(p, q, lb, ub, start);
  int st = 0;
  relax r = ipopt_solve(p, q, lb, ub, start, &st);
  if (r.status == TRNS_LP_OPTIMAL) return r;
  if (r.status == TRNS_LP_INFEAS) return r;  /* crossed bounds */
  decide(p, q, lb, ub, st, &r);
  return r;
}

void take_lp(TRNSprob p, const relax &r) {
  const TrnsMatrix &m = p->m;
  p->lpstatus = r.status;
  p->lpsolAvail = r.status == TRNS_LP_OPTIMAL;
  if (!p->lpsolAvail) {
    p->lpobj = 0;
    p->lpx.assign((size_t)m.ncols, 0.0);
    p->lpslack.assign((size_t)m.nrows, 0.0);
    p->lpdual.assign((size_t)m.nrows, 0.0);
    p->lpdj.assign((size_t)m.ncols, 0.0);
    return;
  }
  p->lpx = r.x;
  std::vector<double> act((size_t)m.nrows);
  trns_qc_activities(m, r.x.data(), act.data());
  p->lpslack.resize((size_t)m.nrows);
  trns_row_slacks(p, act.data(), p->lpslack.data());
  p->lpdual.resize((size_t)m.nrows);
  for (int i = 0; i < m.nrows; ++i) p->lpdual[(size_t)i] = -p->sense * r.mult_g[(size_t)i];
  p->lpdj.resize((size_t)m.ncols);
  for (int j = 0; j < m.ncols; ++j)
    p->lpdj[(size_t)j] = p->sense * (r.mult_l[(size_t)j] - r.mult_u[(size_t)j]);
  p->lpobj = r.obj;
}

bool refuse_nonconvex(TRNSprob p) {
  const char *why = nonconvex(p);
  if (!why) return false;
  take_lp(p, relax());  /* no values of an earlier solve stay readable */
  p->lpstatus = TRNS_LP_NONCONVEX;
  p->lpsolAvail = false;
  p->lpobj = 0;
  p->iterations = 0;
  trns_message(p, 3, why);
  return true;
}

bool is_int(char t) { return t == 'I' || t == 'B'; }

/* ---- Branch and bound ------------------------------------------------------------------- */

/* A node: its bound in the minimising sense (its parent's, -inf for the
 * root), its column bounds and Ipopt's start. */
struct node {
  double bound;
  std::vector<double> lb, ub;
  std::vector<double> start;
};

struct worse {
  bool operator()(const node *a, const node *b) const { return a->bound > b->bound; }
};

/* The state of a search: the open nodes, the incumbent, the least bound
 * of the leaves left unsolved (a node whose relaxation has no verdict
 * and whose integers are all fixed is never dropped as if it had no
 * point: its bound stays the search's). */
struct tree {
  tree(TRNSprob p_, const nlp &q_, bool first) : p(p_), q(q_), first_only(first) {}
  TRNSprob p;
  const nlp &q;
  bool first_only;  /* a search for any point: it ends at the first */
  std::priority_queue<node *, std::vector<node *>, worse> open;
  std::vector<std::unique_ptr<node>> owned;
  double best = kInf;
  std::vector<double> incumbent;
  double unsolved = kInf;
  int nodes = 0;
  int sols = 0;
  int stop = TRNS_STOP_NONE;
};

void push(tree &t, double bound, std::vector<double> lb, std::vector<double> ub,
          const std::vector<double> &start) {
  t.owned.push_back(std::unique_ptr<node>(new node{bound, std::move(lb), std::move(ub), start}));
  t.open.push(t.owned.back().get());
}

/* The integer column farthest from an integer value, or -1. */
int branch_column(const TrnsMatrix &m, const std::vector<double> &x) {
  int best = -1;
  double far = kIntTol;
  for (int j = 0; j < m.ncols; ++j) {
    if (!is_int(m.coltype[(size_t)j])) continue;
    double f = std::fabs(x[(size_t)j] - std::round(x[(size_t)j]));
    if (f > far) {
      far = f;
      best = j;
    }
  }
  return best;
}

/* The integer column of the widest domain at lb..ub, -1 when all are fixed. */
int widest_column(const TrnsMatrix &m, const std::vector<double> &lb,
                  const std::vector<double> &ub) {
  int best = -1;
  double width = 0;
  for (int j = 0; j < m.ncols; ++j) {
    double w = ub[(size_t)j] - lb[(size_t)j];
    if (is_int(m.coltype[(size_t)j]) && w > width) width = w, best = j;
  }
  return best;
}

/* Two children of n: column j at most v, and at least v + 1. */
void split(tree &t, const node &n, int j, double v, double bound,
           const std::vector<double> &start) {
  std::vector<double> udown = n.ub, lup = n.lb;
  udown[(size_t)j] = v;
  lup[(size_t)j] = v + 1;
  push(t, bound, n.lb, udown, start);
  push(t, bound, lup, n.ub, start);
}

/* A node without a verdict: split on its widest integer column (in the
 * middle of a finite domain, else at Ipopt's value), its bound kept; a
 * leaf stays unsolved. */
void split_unsolved(tree &t, const node &n, const relax &r) {
  int j = widest_column(t.p->m, n.lb, n.ub);
  if (j < 0) {
    t.unsolved = std::min(t.unsolved, n.bound);
    return;
  }
  double lo = n.lb[(size_t)j], hi = n.ub[(size_t)j], v;
  if (lo > -1e19 && hi < 1e19) v = std::floor((lo + hi) / 2);
  else v = r.x.size() > (size_t)j && std::isfinite(r.x[(size_t)j]) ? std::floor(r.x[(size_t)j]) : 0;
  v = std::min(std::max(v, lo), hi - 1);
  split(t, n, j, v, n.bound, n.start);
}

/* The node's bounds with its integer columns fixed at x's values. */
void integers_fixed(const TrnsMatrix &m, const node &n, const std::vector<double> &x,
                    std::vector<double> *lb, std::vector<double> *ub) {
  *lb = n.lb, *ub = n.ub;
  for (int k = 0; k < m.ncols; ++k)
    if (is_int(m.coltype[(size_t)k])) (*lb)[(size_t)k] = (*ub)[(size_t)k] = x[(size_t)k];
}

/* The node's relaxation with its integer columns fixed at x's values, the
 * continuous ones solved again. */
relax fixed_relaxation(tree &t, const node &n, const std::vector<double> &x) {
  std::vector<double> lb, ub;
  integers_fixed(t.p->m, n, x, &lb, &ub);
  return solve_relaxation(t.p, t.q, lb, ub, &x);
}

/* A node whose relaxation is integral within the tolerance but whose
 * rounded point breaks a row: split on its widest integer column so that
 * both children are narrower (another integer point of the node may hold
 * the rows); with every integer fixed the node has no point, or is left
 * unsolved when the solve with them fixed gave no verdict. */
void split_rounded(tree &t, const node &n, const std::vector<double> &x, const relax &fixed) {
  int j = widest_column(t.p->m, n.lb, n.ub);
  if (j < 0) {
    if (fixed.status != TRNS_LP_INFEAS) t.unsolved = std::min(t.unsolved, n.bound);
    return;
  }
  double lo = n.lb[(size_t)j], v = std::min(std::max(x[(size_t)j], lo), n.ub[(size_t)j]);
  split(t, n, j, v > lo ? v - 1 : lo, n.bound, x);
}

/* The rows all of whose columns, linear and quadratic, are integer ones:
 * their activity at a rounded point is exact. */
std::vector<char> integer_rows(const TrnsMatrix &m) {
  std::vector<char> whole((size_t)m.nrows, 1);
  for (int j = 0; j < m.ncols; ++j)
    if (!is_int(m.coltype[(size_t)j]))
      for (int k = m.start[j]; k < m.start[j + 1]; ++k) whole[(size_t)m.index[k]] = 0;
  for (size_t k = 0; k < m.qcrow.size(); ++k)
    for (int t = m.qcstart[k]; t < m.qcstart[k + 1]; ++t)
      if (!is_int(m.coltype[(size_t)m.qccol1[t]]) || !is_int(m.coltype[(size_t)m.qccol2[t]]))
        whole[(size_t)m.qcrow[k]] = 0;
  return whole;
}

/* Whether a candidate with rounded integers holds the bounds and rows: a
 * row over integer columns alone within the feasibility tolerance and
 * 1e-9 of the size of its bound, not of its activity (a big-M row's
 * activity is as large as its M, and a tolerance scaled by it let a point
 * pass that broke the failure side of a logical constraint, shifted off
 * its boundary by 1e-5); the others as Ipopt's points are checked. */
bool candidate_holds(const TrnsMatrix &m, const std::vector<double> &x,
                     const std::vector<double> &lb, const std::vector<double> &ub) {
  if (!trns_qc_feasible(m, x, lb, ub)) return false;
  std::vector<double> g((size_t)m.nrows), gl, gu;
  trns_qc_activities(m, x.data(), g.data());
  trns_qc_row_bounds(m, &gl, &gu);
  std::vector<char> whole = integer_rows(m);
  for (int r = 0; r < m.nrows; ++r) {
    if (!whole[(size_t)r]) continue;
    double lo = gl[(size_t)r], up = gu[(size_t)r];
    double size = std::max(lo > -kInf ? std::fabs(lo) : 0.0, up < kInf ? std::fabs(up) : 0.0);
    double t = kFeasTol + 1e-9 * size;
    if (g[(size_t)r] < lo - t || g[(size_t)r] > up + t) return false;
  }
  return true;
}

/* Ipopt's point x at bounds lb..ub made exact where the bounds and linear
 * rows it rests on pin it: Ipopt ends up to its tolerance outside them,
 * where the objective lies below the optimum by that much times its slope
 * (5.9e-7 below the optimum 6 at a binary and two columns held at their
 * bounds by two rows). The objective's QP over the linear rows, settled
 * on its active set from x (trns_qp_settle_linear), gives the point,
 * taken when it holds every row, quadratic ones included: proven optimal
 * without the quadratic rows it is optimal with them, and else it is no
 * worse. */
void exact_answer(TRNSprob p, const std::vector<double> &lb, const std::vector<double> &ub,
                  std::vector<double> *x) {
  std::vector<double> y = *x;
  if (trns_qp_settle_linear(p, lb.data(), ub.data(), &y) && candidate_holds(p->m, y, lb, ub))
    x->swap(y);
}

/* A relaxation's point with its integers rounded, taken as the incumbent
 * only where it holds the rows and bounds (candidate_holds): rounding
 * moves each integer by up to the integer tolerance, which a row's
 * coefficients multiply (a big-M row's by its M). Otherwise the
 * continuous columns are solved again with the integers fixed, and the
 * node is split when that point fails too. */
void take_integral(tree &t, const node &n, const relax &r, double val) {
  const TrnsMatrix &m = t.p->m;
  std::vector<double> x = r.x;
  for (int k = 0; k < m.ncols; ++k)
    if (is_int(m.coltype[(size_t)k])) x[(size_t)k] = std::round(x[(size_t)k]);
  if (!candidate_holds(m, x, n.lb, n.ub)) {
    relax fixed = fixed_relaxation(t, n, x);
    if (fixed.status != TRNS_LP_OPTIMAL || !candidate_holds(m, fixed.x, n.lb, n.ub)) {
      split_rounded(t, n, x, fixed);
      return;
    }
    x = fixed.x;
  }
  if (!t.q.feasibility) {
    std::vector<double> lb, ub;
    integers_fixed(m, n, x, &lb, &ub);
    exact_answer(t.p, lb, ub, &x);
    val = t.p->sense * trns_objective_of(t.p, x.data());
  }
  if (val >= t.best - 1e-9 * (1 + std::fabs(t.best))) return;
  t.best = val;
  t.incumbent = x;
  t.sols++;
}

void visit(tree &t, const node &n, const relax &r) {
  const TrnsMatrix &m = t.p->m;
  if (r.status == TRNS_LP_INFEAS) return;
  if (r.status != TRNS_LP_OPTIMAL) {
    split_unsolved(t, n, r);
    return;
  }
  double val = t.q.feasibility ? 0 : t.p->sense * r.obj;
  if (val >= t.best - 1e-9 * (1 + std::fabs(t.best))) return;
  int j = branch_column(m, r.x);
  if (j >= 0) {
    split(t, n, j, std::floor(r.x[(size_t)j]), val, r.x);
    return;
  }
  take_integral(t, n, r, val);
}

bool stopped(tree &t, int maxnodes) {
  if (trns_stop_requested(t.p)) t.stop = TRNS_STOP_USER;
  else if (t.nodes >= maxnodes) t.stop = TRNS_STOP_NODELIMIT;
  else if (past(t.q.deadline)) t.stop = TRNS_STOP_TIMELIMIT;
  return t.stop != TRNS_STOP_NONE;
}

/* Runs the search from the root's relaxation; the least bound of the open
 * nodes when it stops, else kInf. */
double run(tree &t, const std::vector<double> &lb, const std::vector<double> &ub,
           const relax &root) {
  int maxnodes = trns_ictl(t.p, TRNS_MAXNODE);
  if (maxnodes <= 0) maxnodes = 1000000;
  double rootbound = root.status == TRNS_LP_OPTIMAL ? t.p->sense * root.obj : -kInf;
  push(t, rootbound, lb, ub, root.x);
  while (!t.open.empty() && !(t.first_only && t.sols > 0)) {
    if (stopped(t, maxnodes)) break;
    node *n = t.open.top();
    t.open.pop();
    if (n->bound >= t.best - 1e-9 * (1 + std::fabs(t.best))) continue;
    relax r = t.nodes == 0 ? root : solve_relaxation(t.p, t.q, n->lb, n->ub, &n->start);
    t.nodes++;
    visit(t, *n, r);
  }
  double open_bound = kInf;
  for (; !t.open.empty(); t.open.pop()) open_bound = std::min(open_bound, t.open.top()->bound);
  return open_bound;
}

/* The root's relaxation is unbounded: the problem is unbounded when it
 * has an integer point and a ray that keeps the integers, infeasible when
 * a search for any point proves it has none; else no verdict. */
void unbounded_root(TRNSprob p, const nlp &q, const std::vector<double> &lb,
                    const std::vector<double> &ub) {
  nlp any = q;
  any.feasibility = true;
  tree t(p, any, true);
  relax root = solve_relaxation(p, any, lb, ub, nullptr);
  if (root.status != TRNS_LP_INFEAS) run(t, lb, ub, root);
  p->nodes = t.nodes;
  p->bestbound = 0;
  if (t.sols > 0 && trns_qc_ray(p, lb, ub, true)) {
    p->mipstatus = TRNS_MIP_UNBOUNDED;
  } else if (t.sols == 0 && t.open.empty() && t.unsolved == kInf && t.stop == TRNS_STOP_NONE) {
    p->mipstatus = TRNS_MIP_INFEAS;
  } else {
    if (t.stop != TRNS_STOP_NONE) trns_note_stop(p, t.stop);
    p->mipstatus = TRNS_MIP_NO_SOL_FOUND;
  }
}

int search(TRNSprob p, const nlp &q) {
  const TrnsMatrix &m = p->m;
  std::vector<double> lb = m.lb, ub = m.ub;
  for (int j = 0; j < m.ncols; ++j)
    if (m.coltype[(size_t)j] == 'B') {
      lb[(size_t)j] = std::max(lb[(size_t)j], 0.0);
      ub[(size_t)j] = std::min(ub[(size_t)j], 1.0);
    }
  for (int j = 0; j < m.ncols; ++j)
    if (is_int(m.coltype[(size_t)j])) {
      lb[(size_t)j] = std::ceil(lb[(size_t)j] - kIntTol);
      ub[(size_t)j] = std::floor(ub[(size_t)j] + kIntTol);
      /* held at the value of its range nearest 0 */
      if (trns_idle_integer(m, j) && lb[(size_t)j] <= ub[(size_t)j])
        lb[(size_t)j] = ub[(size_t)j] = std::min(std::max(0.0, lb[(size_t)j]), ub[(size_t)j]);
    }
  relax root = solve_relaxation(p, q, lb, ub, nullptr);
  take_lp(p, root);
  if (root.status == TRNS_LP_INFEAS) {
    p->mipstatus = TRNS_MIP_INFEAS;
    return 0;
  }
  if (root.status == TRNS_LP_UNBOUNDED) {
    unbounded_root(p, q, lb, ub);
    return 0;
  }
  tree t(p, q, false);
  double open_bound = run(t, lb, ub, root);
  p->nodes = t.nodes;
  p->mipsols = t.sols;
  if (!t.incumbent.empty()) {
    p->mipx = t.incumbent;
    p->mipobj = trns_objective_of(p, t.incumbent.data());
    p->mipsolAvail = true;
  }
  double bound = std::min({open_bound, t.unsolved, t.best});
  if (t.stop != TRNS_STOP_NONE || t.unsolved < t.best) {
    /* stopped, or leaves left unsolved that might hold a better point */
    if (t.stop != TRNS_STOP_NONE) trns_note_stop(p, t.stop);
    p->mipstatus = t.incumbent.empty() ? TRNS_MIP_NO_SOL_FOUND : TRNS_MIP_SOLUTION;
    p->bestbound = std::isfinite(bound) && std::fabs(bound) < kInf ? p->sense * bound : 0;
  } else {
    p->mipstatus = t.incumbent.empty() ? TRNS_MIP_INFEAS : TRNS_MIP_OPTIMAL;
    p->bestbound = p->mipobj;
  }
  return 0;
}

/* Checks and stores the quadratic-constraint part of a load. */
int set_qc(TRNSprob p, int nqc, const int *rows, const int *nterms, const int *c1,
           const int *c2, const double *v) {
  TrnsMatrix &m = p->m;
  if (nqc < 0 || (nqc > 0 && (!rows || !nterms)))
    return trns_fail(p, TRNS_ERR_ARG, "invalid quadratic constraint arrays");
  std::vector<int> seen((size_t)m.nrows, 0);
  m.qcstart.assign(1, 0);
  for (int k = 0; k < nqc; ++k) {
    int r = rows[k];
    if (r < 0 || r >= m.nrows || seen[(size_t)r]++)
      return trns_fail(p, TRNS_ERR_ARG, "quadratic constraint %d: invalid row %d", k, r);
    if (nterms[k] < 0 || (nterms[k] > 0 && (!c1 || !c2 || !v)))
      return trns_fail(p, TRNS_ERR_ARG, "quadratic constraint %d: invalid terms", k);
    for (int t = 0; t < nterms[k]; ++t) {
      int i = *c1++, j = *c2++;
      double q = *v++;
      if (i < 0 || j < 0 || i >= m.ncols || j >= m.ncols || !std::isfinite(q))
        return trns_fail(p, TRNS_ERR_ARG, "quadratic constraint %d: invalid term", k);
      if (q == 0) continue;
      m.qccol1.push_back(std::min(i, j));
      m.qccol2.push_back(std::max(i, j));
      m.qcval.push_back(q);
    }
    m.qcrow.push_back(r);
    m.qcstart.push_back((int)m.qcval.size());
  }
  return 0;
}

void drop_qc(TrnsMatrix &m) {
  m.qcrow.clear();
  m.qcstart.clear();
  m.qccol1.clear();
  m.qccol2.clear();
  m.qcval.clear();
}

}  // namespace

bool trns_qcqp_loaded(const TRNSprob p) { return qc_loaded(p->m); }

/* Refuses the solve when Ipopt's library cannot be loaded: 0 when it is there. */
int refuse_without_ipopt(TRNSprob p) {
  const char *why = nullptr;
  if (trns_ipopt_api(&why)) return 0;
  return trns_fail(p, TRNS_ERR_UNSUPPORTED, "quadratic constraints: %s", why);
}

int trns_qcqp_run_lp(TRNSprob p) {
  p->iterations = 0;
  if (int rc = refuse_without_ipopt(p)) return rc;
  if (refuse_nonconvex(p)) return 0;
  nlp q;
  build_nlp(p, p->sense, &q);
  std::vector<double> lb = p->m.lb, ub = p->m.ub;
  relax r = solve_relaxation(p, q, lb, ub, nullptr);
  if (r.status == TRNS_LP_OPTIMAL && !q.feasibility) {
    exact_answer(p, lb, ub, &r.x);
    r.obj = trns_objective_of(p, r.x.data());
  }
  take_lp(p, r);
  if (r.status == TRNS_LP_UNFINISHED && (trns_stop_requested(p) || past(q.deadline)))
    trns_note_stop(p, TRNS_STOP_TIMELIMIT);
  return 0;
}

int trns_qcqp_run_mip(TRNSprob p) {
  if (int rc = refuse_without_ipopt(p)) return rc;
  const TrnsMatrix &m = p->m;
  bool others = m.nsets() > 0;
  for (int j = 0; j < m.ncols; ++j)
    others |= m.coltype[(size_t)j] != 'C' && !is_int(m.coltype[(size_t)j]);
  if (others)
    return trns_fail(p, TRNS_ERR_UNSUPPORTED,
                     "quadratic constraints with semi-continuous, partial integer or set "
                     "entities are not supported");
  p->nodes = p->mipsols = 0;
  if (refuse_nonconvex(p)) {
    p->mipstatus = TRNS_MIP_LP_NOT_OPTIMAL;
    return 0;
  }
  nlp q;
  build_nlp(p, p->sense, &q);
  return search(p, q);
}

extern "C" TRNS_API int TRNSloadqcqp(TRNSprob p, const char *name, int ncol, int nrow,
                                     const char *rowtype, const double *rhs,
                                     const double *range, const double *obj,
                                     const int *mstart, const int *mnel, const int *mrwind,
                                     const double *dmatval, const double *lb,
                                     const double *ub, int nq, const int *qcol1,
                                     const int *qcol2, const double *qval, int nqc,
                                     const int *qcrows, const int *qcnterms,
                                     const int *qccol1, const int *qccol2,
                                     const double *qcval) {
  int rc = TRNSloadqp(p, name, ncol, nrow, rowtype, rhs, range, obj, mstart, mnel, mrwind,
                      dmatval, lb, ub, nq, qcol1, qcol2, qval);
  if (rc) return rc;
  return trns_guard(p, [&] {
    int r = set_qc(p, nqc, qcrows, qcnterms, qccol1, qccol2, qcval);
    if (r) drop_qc(p->m);
    return r;
  });
}

extern "C" TRNS_API int TRNSloadqcqpglobal(
    TRNSprob p, const char *name, int ncol, int nrow, const char *rowtype, const double *rhs,
    const double *range, const double *obj, const int *mstart, const int *mnel,
    const int *mrwind, const double *dmatval, const double *lb, const double *ub, int nq,
    const int *qcol1, const int *qcol2, const double *qval, int nqc, const int *qcrows,
    const int *qcnterms, const int *qccol1, const int *qccol2, const double *qcval, int nent,
    int nsets, const char *enttype, const int *entcol, const double *limit,
    const char *settype, const int *setstart, const int *setcol, const double *refval) {
  int rc = TRNSloadqglobal(p, name, ncol, nrow, rowtype, rhs, range, obj, mstart, mnel, mrwind,
                           dmatval, lb, ub, nq, qcol1, qcol2, qval, nent, nsets, enttype,
                           entcol, limit, settype, setstart, setcol, refval);
  if (rc) return rc;
  return trns_guard(p, [&] {
    int r = set_qc(p, nqc, qcrows, qcnterms, qccol1, qccol2, qcval);
    if (r) drop_qc(p->m);
    return r;
  });
}

/* Convexity of the whole problem for TRNScheckproblemconvex: 1 convex
 * (also a problem without quadratic terms), 0 not convex. */
int trns_problem_convex(TRNSprob p) { return nonconvex(p) ? 0 : 1; }

/* Convexity of a quadratic form given as triplets (a pair of different
 * columns once for both halves, in either order, repeats summed; the
 * scale does not matter): *result 0 when sense * x'Qx is convex (sense 1
 * positive semidefinite, -1 negative semidefinite), 1 when it is not. */
extern "C" TRNS_API int TRNScheckqconvexity(TRNSprob p, int n, const int *col1, const int *col2,
                                            const double *value, int sense, int *result) {
  TRNS_CHECK(p);
  if (!result || n < 0 || (n > 0 && (!col1 || !col2 || !value)) || (sense != 1 && sense != -1))
    return trns_fail(p, TRNS_ERR_ARG, "invalid convexity query");
  for (int k = 0; k < n; ++k)
    if (col1[k] < 0 || col1[k] >= p->m.ncols || col2[k] < 0 || col2[k] >= p->m.ncols ||
        !std::isfinite(value[k]))
      return trns_fail(p, TRNS_ERR_INDEX, "quadratic term %d out of range", k);
  return trns_guard(p, [&] {
    std::vector<int> c1(col1, col1 + n), c2(col2, col2 + n);
    std::vector<double> v(value, value + n);
    *result = psd(c1, c2, v, 0, (size_t)n, sense, 1, 1) ? 0 : 1;
    return 0;
  });
}

/* A QP over the problem's rows with other column bounds (a node of the
 * MIQP search) solved by Ipopt: the point, with the rows' and columns'
 * multipliers in the library's sign; false when Ipopt is not at hand or
 * ends without an optimum that holds the rows. Ipopt relaxes the bounds
 * and row limits by tol, the tolerance the caller checks the point at:
 * at its own tighter relaxation it ended "infeasible problem detected" on
 * nodes whose rows hold only within that tolerance (an indicator's
 * boundary, shifted by 1e-5, met at the integers the branches fixed),
 * and such a node went on to the QP primal simplex. */
bool trns_ipopt_qp(TRNSprob p, const double *lb, const double *ub, double tol,
                   std::vector<double> *x, std::vector<double> *dual, std::vector<double> *dj) {
  if (!trns_ipopt_api(nullptr)) return false;
  const TrnsMatrix &m = p->m;
  nlp q;
  build_nlp(p, p->sense, &q);
  std::vector<double> l(lb, lb + m.ncols), u(ub, ub + m.ncols);
  /* a convex QP takes Ipopt a few dozen iterations; one that takes far
   * more is left to the other methods (thousands of iterations on a node
   * of a model with logical constraints took seconds each) */
  int st = 0;  /* only a verified optimum is taken: no verdict is needed here */
  relax r = ipopt_solve(p, q, l, u, nullptr, &st, 200, tol);
  if (r.status != TRNS_LP_OPTIMAL) return false;
  *x = r.x;
  dual->resize((size_t)m.nrows);
  for (int i = 0; i < m.nrows; ++i) (*dual)[(size_t)i] = -p->sense * r.mult_g[(size_t)i];
  dj->resize((size_t)m.ncols);
  for (int j = 0; j < m.ncols; ++j)
    (*dj)[(size_t)j] = p->sense * (r.mult_l[(size_t)j] - r.mult_u[(size_t)j]);
  return true;
}
