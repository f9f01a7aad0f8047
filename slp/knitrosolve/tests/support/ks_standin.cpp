/* ks_standin.cpp: the scripted stand-in and the table-problem fixture. */
#include "ks_standin.h"

#include "hs_table.h"

#include <cstdio>
#include <cstring>

// The entry points below keep all their state here and ignore the context they are given, so a
// second load overwrites what the first one recorded.
ks_script ks_s;

namespace {

// Only the address matters: it is the non-null handle given out as a context, and the word itself
// is never read.
int ctx_word;

KTR_context_ptr k_new() { return &ctx_word; }
// The one creation entry that obeys null_context; k_new succeeds regardless.
KTR_context_ptr k_new_puts(KTR_puts *, void *) { return ks_s.null_context ? nullptr : &ctx_word; }
int k_free(KTR_context_ptr *c) {
  ++ks_s.freed;
  *c = nullptr;
  return 0;
}
int k_release(int len, char *buf) {
  snprintf(buf, (size_t)len, "stand-in 1.0");
  return 0;
}
// Copies the arrays, so a test can still read them once the caller's buffers are gone. A missing
// x0 is recorded as n zeros with had_x0 false, which lets k_solve index x0 either way.
void record(int n, int goal, const double *xlo, const double *xup, int m, const int *ct, const double *clo,
            const double *cup, int nj, const int *jv, const int *jc, int nh, const int *hr, const int *hc,
            const double *x0) {
  ks_s.n = n, ks_s.m = m, ks_s.nnzJ = nj, ks_s.nnzH = nh, ks_s.goal = goal;
  ks_s.x_lo.assign(xlo, xlo + n), ks_s.x_up.assign(xup, xup + n);
  ks_s.c_lo.assign(clo, clo + m), ks_s.c_up.assign(cup, cup + m), ks_s.c_type.assign(ct, ct + m);
  ks_s.jac_vars.assign(jv, jv + nj), ks_s.jac_cons.assign(jc, jc + nj);
  ks_s.hess_rows.assign(hr, hr + nh), ks_s.hess_cols.assign(hc, hc + nh);
  ks_s.had_x0 = x0 != nullptr;
  if (x0) ks_s.x0.assign(x0, x0 + n);
  else ks_s.x0.assign(n, 0.0);
}
int k_init(KTR_context_ptr, int n, int goal, int, const double *xlo, const double *xup, int m,
           const int *ct, const double *clo, const double *cup, int nj, const int *jv, const int *jc,
           int nh, const int *hr, const int *hc, const double *x0, const double *) {
  record(n, goal, xlo, xup, m, ct, clo, cup, nj, jv, jc, nh, hr, hc, x0);
  return ks_s.init_result;
}
int k_mip_init(KTR_context_ptr, int n, int goal, int, int, const int *, const double *xlo,
               const double *xup, int m, const int *ct, const int *, const double *clo,
               const double *cup, int nj, const int *jv, const int *jc, int nh, const int *hr,
               const int *hc, const double *x0, const double *) {
  record(n, goal, xlo, xup, m, ct, clo, cup, nj, jv, jc, nh, hr, hc, x0);
  ks_s.mip_loaded = 1;
  return ks_s.init_result;
}
// The starting point and zero multipliers are written first, so a body need only set what it cares
// about. solve_result is read after the body has run, which lets the body choose the return code.
// lambda holds n + m values, the m rows first and then the n columns.
int k_solve(KTR_context_ptr, double *x, double *lambda, int, double *obj, double *, double *,
            double *, double *, double *, void *user) {
  for (int j = 0; j < ks_s.n; ++j) x[j] = ks_s.x0[j];
  for (int i = 0; i < ks_s.n + ks_s.m; ++i) lambda[i] = 0;
  *obj = 0;
  if (ks_s.body) ks_s.body(x, lambda, obj, user);
  return ks_s.solve_result;
}
int k_set_func(KTR_context_ptr, KTR_callback *f) { return ks_s.func = f, 0; }
int k_set_grad(KTR_context_ptr, KTR_callback *f) { return ks_s.grad = f, 0; }
int k_set_hess(KTR_context_ptr, KTR_callback *f) { return ks_s.hess = f, 0; }
int k_set_newpoint(KTR_context_ptr, KTR_callback *f) { return ks_s.newpoint = f, 0; }
// A repeated id keeps the last value, and an id missing from the map was never set.
int k_int(KTR_context_ptr, int id, int v) { return ks_s.int_params[id] = v, 0; }
int k_dbl(KTR_context_ptr, int id, double v) { return ks_s.dbl_params[id] = v, 0; }
int k_char(KTR_context_ptr, const char *, const char *) { return 0; }
int k_iters(KTR_context_ptr) { return ks_s.iterations; }
double k_gap(KTR_context_ptr) { return 0; }
int k_nodes(KTR_context_ptr) { return 0; }
double k_feas(KTR_context_ptr) { return 0; }
int k_solves(KTR_context_ptr) { return 0; }
int k_fc(KTR_context_ptr) { return 0; }
int k_comp(KTR_context_ptr, int, const int *, const int *) { return 0; }
int k_check(KTR_context_ptr, double *, int, double, double, int, double, const double *, const double *,
            const double *, void *) {
  return ++ks_s.checked, 0;
}
int k_prio(KTR_context_ptr, const int *) { return 0; }

// The entries are matched by position. k_solve fills two slots, so continuous and mixed-integer
// solves run the same script.
const slp_knitro_api_table table = {k_new, k_new_puts, k_free, k_release, k_init, k_solve, k_set_func,
                                    k_set_grad, k_set_hess, k_set_newpoint, k_int, k_dbl, k_char,
                                    k_mip_init, k_solve, k_iters, k_gap, k_nodes, k_feas, k_solves,
                                    k_fc, k_comp, k_check, k_prio};

const slp_knitro_api_table *standin_api() { return &table; }
// Sets the hooked flag without binding any library; 0 reports success.
int standin_hook(TSLPprob p) {
  slp_ia(p, KS_KNITRO_HOOKED) = 1;
  return 0;
}

// The length decides how much is copied, and a negative one drops the message.
void hs_message(TSLPprob, void *data, const char *text, int len, int) {
  if (text && len >= 0) ((std::string *)data)->append(text, (size_t)len).append("\n");
}

}  // namespace

const slp_knitro_api_table *ks_standin_table() { return &table; }

// Wipes the whole script, so a test must set its results and body after this call. The routes stay
// redirected afterwards.
void ks_standin_install() {
  ks_s = ks_script();
  slp_knitro_solve_route.api = standin_api;
  slp_knitro_solve_route.hook = standin_hook;
}

// For an unknown name the constructor stops here with o and p null, and the destructor then has
// nothing to release.
ks_hs::ks_hs(const char *name) : pb(hs_find(name)) {
  if (!pb) return;
  TRNSinit(nullptr);
  TSLPinit();
  TRNScreateprob(&o);
  TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
  int n = pb->n, m = pb->m, nz = 0;
  // One row and one column more than the table problem has: row m and column n carry the
  // objective. With n = 4 and m = 2 they are row 2 and column 4, and start needs 6 entries.
  std::vector<char> types(m + 1);
  std::vector<double> rhs(m + 1), obj(n + 1), lb(n + 1), ub(n + 1), vals;
  std::vector<int> start(n + 2), rows;
  for (int i = 0; i < m; ++i) types[i] = pb->rows[i].type, rhs[i] = pb->rows[i].rhs;
  types[m] = 'E';
  for (int j = 0; j < n; ++j) {
    start[j] = nz;
    for (int i = 0; i < m; ++i)
      if (pb->rows[i].lin[j] != 0) rows.push_back(i), vals.push_back(pb->rows[i].lin[j]), ++nz;
    /* linear objective terms sit in the transfer row */
    if (pb->objlin[j] != 0) rows.push_back(m), vals.push_back(-pb->objlin[j]), ++nz;
    lb[j] = pb->lb[j], ub[j] = pb->ub[j];
  }
  start[n] = nz;
  // Column n has a 1 in row m, whose right-hand side stays 0, so the row reads objf - f(x) = 0.
  rows.push_back(m), vals.push_back(1), ++nz;
  start[n + 1] = nz;
  // objf alone has a cost, and it must be free because f(x) may be negative.
  obj[n] = 1, lb[n] = -HS_INF, ub[n] = HS_INF;
  TRNSloadlp(o, pb->name, n + 1, m + 1, types.data(), rhs.data(), nullptr, obj.data(), start.data(),
             nullptr, rows.data(), vals.data(), lb.data(), ub.data());
  // The names lie back to back, each ended by a null character. They must be in place before the
  // formulas are added, since those refer to x1, x2 and so on; x1 is column 0.
  std::string names;
  for (int j = 0; j < n; ++j) names += "x" + std::to_string(j + 1) + '\0';
  names += std::string("objf") + '\0';
  TRNSaddnames(o, 2, names.data(), 0, n);
  TSLPcreateprob(&p, (TSLPtrnsprob *)&o);
  TSLPsetcbmessage(p, hs_message, &log);
  int eq = -1;
  TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq);
  for (int i = 0; i < m; ++i)
    if (pb->rows[i].nl) TSLPchgccoef(p, i, eq, nullptr, pb->rows[i].nl);
  // The objective enters row m negated, like its linear terms. The parentheses carry the minus
  // over the whole formula: for a + b the result is -a - b, not -a + b.
  std::string f = std::string("0 - ( ") + pb->objective + " )";
  TSLPchgccoef(p, m, eq, nullptr, f.c_str());
  std::vector<int> cols(n);
  for (int j = 0; j < n; ++j) cols[j] = j;
  // The columns are made SLP variables before their initial values are set; objf is left out and
  // gets none.
  TSLPaddvars(p, n, cols.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  for (int j = 0; j < n; ++j)
    TSLPchgvar(p, j, nullptr, nullptr, nullptr, nullptr, nullptr, &pb->x0[j], nullptr, nullptr, nullptr,
               nullptr, nullptr);
}

// The SLP problem goes before the optimizer problem it was built on, and the libraries are freed
// last, only if the constructor initialized them.
ks_hs::~ks_hs() {
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  if (pb) TSLPfree(), TRNSfree();
}

int ks_hs::solve(int mip) { return slp_knitro_solve(p, mip); }

bool ks_convex_qp(const std::string &name) {
  for (const char *q : {"HS021", "HS028", "HS035", "HS048", "HS051", "HS076"})
    if (name == q) return true;
  return false;
}

// Meaningful only after a solve, since the log is filled by the message callback. Both messages
// are required as well as the selected solver.
bool ks_solved_in_presolve(const ks_hs &h) {
  int solver = 0;
  TSLPgetintattrib(h.p, TSLP_SOLVERSELECTED, &solver);
  return solver == 2 && h.log.find("Quadratic problem, convexity ramp up") != std::string::npos &&
         h.log.find("Problem solved in presolve phase") != std::string::npos;
}
