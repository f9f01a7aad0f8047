/* ks_solve.cpp: the solve driver. Binds the solver when needed, has the
 * problem built (ks_build.cpp), loads it with the stored and the fixed
 * controls, registers the callbacks, sets up parallel evaluation, runs
 * the derivative tests when asked, solves, and maps the return code and
 * the final point, multipliers and objective back onto the SLP problem
 * and the optimizer's status attributes. Also the output and new-point
 * callbacks. */
#include "knitrosolve.h"

#include "../converge/converge.h"
#include "../iterlog/iterlog.h"

#include <cmath>
#include <cstring>
#include <map>
#include <new>

/* mpsfile/mps_counted.cpp: the LP objective attribute 2001, a failure counted */
int slp_counted_TRNSsetdblattrib(TSLPprob p, TRNSprob o, double value);

namespace {

// Runs one solve of an SLP problem through Knitro and writes the outcome back. slp_knitro_solve
// creates the state and buffers, run() prepares context, problem, callbacks and optional tests in
// a fixed order, and solve_and_map() solves, translates the return code and copies the point.
// Callbacks receive a slp_knitro_user, from which slp_knitro_newpoint_cb reaches the problem's
// slp_knitro_link through the table behind slp_knitro_link_of. run() enters the link there once
// the problem is loaded, and slp_knitro_solve clears it on both its normal and its out-of-memory
// path.
enum { KS_CB_ITERSOL = 23, KS_ERROR_END = 1 };

std::mutex link_table_lock;

// Holds the augmentation control at 0 for the length of a solve; the destructor puts the caller's
// value back on early returns and exceptions alike.
struct saved_augmentation {
  TSLPprob p;
  int value;
  explicit saved_augmentation(TSLPprob p_) : p(p_), value(slp_ic(p_, KS_AUGMENTATION)) {
    slp_ic(p, KS_AUGMENTATION) = 0;
  }
  ~saved_augmentation() { slp_ic(p, KS_AUGMENTATION) = value; }
};

/* What the driver holds for one call; released on every way out. */
struct solve_state {
  TSLPprob p;
  const slp_knitro_api_table *api = nullptr;
  KTR_context_ptr ctx = nullptr;
  slp_knitro_user user{};
  // Point and multipliers shared with the solver. user points into both, so they keep their size
  // once slp_knitro_solve has assigned them.
  std::vector<double> xbuf, lbuf;
  slp_knitro_link L;
  explicit solve_state(TSLPprob p_) : p(p_) {}
};

int error_end(TSLPprob p) {
  ts_printf(p, "2Error while solving with Knitro");
  ++slp_ia(p, KS_ERRORTRAP);
  return SLP_ERR_CHECK;
}

// A limit of 0 sets nothing, and the sign is dropped: -60 and 60 both give 60.0. The optimizer's
// control decides which three parameters receive it, 1 picking the first set and any other value
// the second.
void set_time_limit(solve_state &s) {
  int t = slp_ic(s.p, KS_MAXTIME);
  if (!t) return;
  double v = std::fabs((double)t);
  int c = 0;
  slp_trns(s.p, TRNSgetintcontrol((TRNSprob)s.p->trns, KS_O_8133, &c));
  static const int first[3] = {1024, 1036, 2006}, second[3] = {1040, 1037, 2007};
  const int *ids = c == 1 ? first : second;
  for (int k = 0; k < 3; ++k) s.api->KTR_set_double_param(s.ctx, ids[k], v);
}

// The mixed-integer call also takes variable types and constraint function types. Without an
// initial point x0 is null. A failure comes back as KS_ERROR_END, which run() turns into
// error_end().
int load_problem(solve_state &s, int mip) {
  slp_knitro_link &L = s.L;
  const double *x0 = L.have_initial ? L.x_initial.data() : nullptr;
  int rc;
  if (mip)
    rc = s.api->KTR_mip_init_problem(s.ctx, L.n, L.obj_goal, L.obj_type, 0, L.x_type.data(), L.x_lo.data(),
                                     L.x_up.data(), L.m, L.c_type.data(), L.c_fn_type.data(),
                                     L.c_lo.data(), L.c_up.data(), L.nnz_j, L.jac_vars.data(),
                                     L.jac_cons.data(), L.nnz_h, L.hess_rows.data(),
                                     L.hess_cols.data(), x0, nullptr);
  else
    rc = s.api->KTR_init_problem(s.ctx, L.n, L.obj_goal, L.obj_type, L.x_lo.data(), L.x_up.data(), L.m,
                                 L.c_type.data(), L.c_lo.data(), L.c_up.data(), L.nnz_j,
                                 L.jac_vars.data(), L.jac_cons.data(), L.nnz_h, L.hess_rows.data(),
                                 L.hess_cols.data(), x0, nullptr);
  if (rc) {
    ts_printf(s.p, "1Error loading the problem into Knitro");
    return KS_ERROR_END;
  }
  return 0;
}

void set_optimizer_status(TSLPprob p, int id, int v) {
  slp_trns(p, TRNSsetintattrib((TRNSprob)p->trns, id, v));
}

/* The slack of a constraint value by the bounds the solver was given. */
double slack_of(const slp_knitro_link &L, int i, double v) {
  // The upper bound wins when both are finite: bounds 2 and 10 with value 7 give 3. With the lower
  // bound 2 alone, value 7 gives -5, so a satisfied lower bound has a slack of zero or less.
  if (L.c_up[i] < 1e20) return L.c_up[i] - v;
  if (L.c_lo[i] > -1e20) return L.c_lo[i] - v;
  return 0;
}

/* The objective transfer column, which the solver does not move (the
 * objective holds its row instead), set from its row at x. */
void copy_transfer_column(TSLPprob p, const slp_knitro_link &L, const double *x) {
  int otcol = slp_ia(p, KS_OBJTRANSFERCOL);
  if (slp_ia(p, KS_OBJTRANSFERROW) < 1 || otcol < 1 || otcol > slp_ncols(p) || L.transfer_coef == 0)
    return;
  // Solves the row for the column: coef * t + rest = rhs. With rhs 0, coef -1, terms 2 and one
  // coefficient 3 at x = 4, rest is 14 and t is 14.
  double rest = L.transfer_terms;
  for (size_t k = 0; k < L.transfer_cols.size(); ++k) rest += L.transfer_vals[k] * x[L.transfer_cols[k]];
  double t = (L.transfer_rhs - rest) / L.transfer_coef;
  slp_col *cols = slp_items<slp_col>(p, A_COLS);
  double *csol = slp_items<double>(p, A_CSOL);
  if (cols) cols[otcol].value = t;
  if (csol) csol[otcol] = t;
}

/* Point, slacks, multipliers (sign as given: -1 turns them round), the
 * objective transfer column from its row. */
void copy_solution(TSLPprob p, slp_knitro_link &L, const double *x, const double *lambda,
                   double sign) {
  slp_col *cols = slp_items<slp_col>(p, A_COLS);
  double *csol = slp_items<double>(p, A_CSOL), *cdj = slp_items<double>(p, A_CDJ);
  double *rsol = slp_items<double>(p, A_RSOL), *rmv = slp_items<double>(p, A_RMV);
  // The solver counts from 0 and the problem's arrays from 1. lambda holds the L.m constraint
  // multipliers first, then those of the variables.
  for (int j = 0; j < L.n; ++j) {
    if (cols) cols[j + 1].value = x[j];
    if (csol) csol[j + 1] = x[j];
    if (cdj) cdj[j + 1] = sign * lambda[L.m + j];
  }
  std::vector<double> c(std::max(L.m, 1), 0);
  double obj = 0;
  slp_knitro_user u{p, 0, nullptr, nullptr, 0, 1};
  // The constraint values at x are computed afresh here, as the slacks need them. If the
  // evaluation fails, the transfer column keeps its former value.
  int rc = slp_knitro_func_cb(1, L.n, L.m, L.nnz_j, L.nnz_h, x, lambda, &obj, c.data(), nullptr,
                              nullptr, nullptr, nullptr, &u);
  if (rc != KS_EVAL_FAILED && rc != KS_EVAL_STOP) copy_transfer_column(p, L, x);
  for (int i = 0; i < L.m; ++i) {
    if (rsol) rsol[i + 1] = slack_of(L, i, c[i]);
    if (rmv) rmv[i + 1] = sign * lambda[i];
  }
}

// Returns 0 whatever code the solver gives; the outcome is carried by the status attributes.
int solve_and_map(solve_state &s, int mip) {
  TSLPprob p = s.p;
  slp_knitro_link &L = s.L;
  int r = mip ? s.api->KTR_mip_solve(s.ctx, s.xbuf.data(), s.lbuf.data(), 0, &L.obj, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, &s.user)
              : s.api->KTR_solve(s.ctx, s.xbuf.data(), s.lbuf.data(), 0, &L.obj, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, &s.user);
  if (L.hess_cache_misses) ts_printf(p, "1%i Hessian cache misses", L.hess_cache_misses);
  int nlp, lp, ms, stop;
  slp_knitro_map_status(r, &nlp, &lp, &ms, &stop);
  // A negative value from the map means no verdict, and the status set before the solve stays.
  if (nlp >= 0) slp_ia(p, KS_NLPSTATUS) = nlp;
  if (lp >= 0) set_optimizer_status(p, KS_O_LPSTATUS, lp);
  if (lp >= 0 && mip) set_optimizer_status(p, KS_O_MIPSTATUS, ms);
  if (stop >= 0) slp_ia(p, KS_STOPSTATUS) = stop;
  copy_solution(p, L, s.xbuf.data(), s.lbuf.data(), -1.0);
  double *rmv = slp_items<double>(p, A_RMV);
  int otrow = slp_ia(p, KS_OBJTRANSFERROW);
  // Has to follow copy_solution(), which writes this row's multiplier too.
  if (rmv && otrow >= 1 && otrow <= slp_nrows(p)) rmv[otrow] = -1;
  slp_dc(p, KS_OBJVAL) = L.obj;
  slp_counted_TRNSsetdblattrib(p, (TRNSprob)p->trns, L.obj);   /* attribute 2001 */
  // Both counters are read from the context, so this must happen before slp_knitro_solve frees it.
  slp_ia(p, KS_ITER) = s.api->KTR_get_number_iters(s.ctx);
  slp_ia(p, KS_MIPNODES) = s.api->KTR_get_mip_num_nodes(s.ctx);
  slp_knitro_link_of(p) = nullptr;
  slp_final_report(p, (uint32_t)slp_ia(p, KS_STATUS));
  return 0;
}

// Returns 0 after a completed solve, otherwise an error code. It frees nothing itself: context,
// queue and link entry are left to slp_knitro_solve, so an early return is allowed at each step.
int run(solve_state &s, int mip) {
  TSLPprob p = s.p;
  slp_knitro_link &L = s.L;
  if (slp_ia(p, KS_KNITRO_HOOKED) == 0 && slp_knitro_solve_route.hook(p)) return error_end(p);
  s.api = slp_knitro_solve_route.api();
  if (!s.api) return error_end(p);
  s.ctx = s.api->KTR_new_puts(slp_knitro_puts_cb, &s.user);
  if (!s.ctx) {
    ts_printf(p, "1Unable to initialize Knitro");
    return error_end(p);
  }
  set_time_limit(s);
  s.api->KTR_set_int_param(s.ctx, 3001, 1);
  /* The NL connector's road is not available in this build: the problem
   * is always handed over directly. */
  int built = slp_knitro_build(p, L, &mip);
  if (built == KS_ERROR_END) return error_end(p);
  if (built) return built;
  // Taken after the build, which receives mip by address and may change it.
  L.mip = mip;
  s.user.x = s.xbuf.data();
  if (int rc = slp_knitro_setup_parallel(p, L)) return rc;
  int outlev_set = 0;
  slp_knitro_solve_route.pass_controls(p, s.api, s.ctx, &outlev_set);
  // The fixed parameters come after the stored controls and override them; 1015 is set only when
  // the stored controls did not supply it.
  s.api->KTR_set_int_param(s.ctx, 1062, 1);
  s.api->KTR_set_int_param(s.ctx, 1012, 3);
  if (!outlev_set) s.api->KTR_set_int_param(s.ctx, 1015, 2);
  if (load_problem(s, mip)) return error_end(p);
  L.api = s.api;
  L.ctx = s.ctx;
  // From here the callbacks can find the link, which is why it precedes their registration and the
  // derivative tests.
  slp_knitro_link_of(p) = &L;
  s.api->KTR_set_func_callback(s.ctx, slp_knitro_func_cb);
  s.api->KTR_set_grad_callback(s.ctx, slp_knitro_grad_cb);
  s.api->KTR_set_hess_callback(s.ctx, slp_knitro_hess_cb);
  if (p->cb[KS_CB_ITERSOL].fn) {
    s.api->KTR_set_int_param(s.ctx, 1001, 3);
    s.api->KTR_set_newpoint_callback(s.ctx, slp_knitro_newpoint_cb);
  }
  s.api->KTR_set_int_param(s.ctx, 3002, 0);
  int eq = slp_ia(p, KS_EQUALSCOLUMN);
  if (slp_ic(p, KS_TESTDERIVATIVES)) {
    // The test point overwrites xbuf, the same buffer later passed to the solve call. The equals
    // column stands at 1, not 0.5.
    for (size_t j = 0; j < s.xbuf.size(); ++j) s.xbuf[j] = 0.5;
    if (eq >= 1 && eq <= (int)s.xbuf.size()) s.xbuf[eq - 1] = 1.0;
    s.api->KTR_check_first_ders(s.ctx, s.xbuf.data(), 2, 1e-6, 1e-6, 0, 0, nullptr, nullptr, nullptr,
                                &s.user);
    if (slp_knitro_hessian_test(p, L)) return error_end(p);
  }
  slp_col *cols = slp_items<slp_col>(p, A_COLS);
  if (cols && eq >= 1) cols[eq].value = 1.0;
  // Starting statuses, which survive a return code the map does not cover: after -504 the NLP
  // status is still 6 and only the stop status changes, to 9.
  slp_ia(p, KS_NLPSTATUS) = 6;
  slp_ia(p, KS_STOPSTATUS) = 0;
  set_optimizer_status(p, KS_O_LPSTATUS, 4);
  if (mip) set_optimizer_status(p, KS_O_MIPSTATUS, 3);
  const slp_cmpl *cm = slp_items<slp_cmpl>(p, A_CMPL);
  int ncm = cm ? (int)p->dims[D_CMPL].used : 0;
  if (ncm > 0) {
    std::vector<int> a, b;
    for (int k = 1; k <= ncm; ++k) a.push_back(cm[k].a), b.push_back(cm[k].b);
    if (s.api->KTR_addcompcons(s.ctx, ncm, a.data(), b.data())) return error_end(p);
  }
  return solve_and_map(s, mip);
}

}  // namespace

// The lock covers the lookup, not later use of the returned reference. That reference stays valid
// while other problems are added, since std::map does not move its elements. An unknown problem
// gets a null entry.
slp_knitro_link *&slp_knitro_link_of(TSLPprob p) {
  static std::map<TSLPprob, slp_knitro_link *> links;
  std::lock_guard<std::mutex> g(link_table_lock);
  return links[p];
}

// Translates a return code; nlp, lp and mipst stay -1 for an unlisted code, while stop is always
// set. For example, -401 gives 1, 1, 4 with stop 1, -411 gives 3, 2, 5 with stop 1, and -300 gives
// 5, 5, 7 with stop 0.
void slp_knitro_map_status(int r, int *nlp, int *lp, int *mipst, int *stop) {
  *nlp = *lp = *mipst = -1;
  if (r >= -199 || (r <= -400 && r >= -406)) *nlp = 1, *lp = 1, *mipst = 4;
  else if ((r <= -200 && r >= -299) || (r <= -410 && r >= -413) || r == -415 || r == -416)
    *nlp = 3, *lp = 2, *mipst = 5;
  else if (r == -300) *nlp = 5, *lp = 5, *mipst = 7;
  switch (r) {
    case -400: case -410: *stop = 4; break;
    case -401: case -411: *stop = 1; break;
    case -405: case -415: *stop = 6; break;
    case -406: case -416: *stop = 3; break;
    case -504: *stop = 9; break;
    default: *stop = 0;
  }
}

int slp_knitro_solve(TSLPprob p, int mip) {
  slp_ia(p, KS_SOLVERSELECTED) = 1;
  slp_print_solver_banner(p);
  saved_augmentation keep(p);
  int result;
  try {
    solve_state s(p);
    s.xbuf.assign(std::max(slp_ncols(p), 1), 0.0);
    s.lbuf.assign(std::max(slp_ncols(p) + slp_nrows(p), 1), 0.0);
    s.user = slp_knitro_user{p, 0, s.xbuf.data(), s.lbuf.data(), 0, 1};
    result = run(s, mip);
    // Repeated here because an early return from run() can leave the link entered, and it points
    // into s, which ends with this block.
    slp_knitro_link_of(p) = nullptr;
    // Needs s.L alive, as the tasks point to it, and can turn a good result into SLP_ERR_CHECK
    // when the queue does not close properly.
    slp_knitro_release_parallel(p, s.L, &result);
    if (s.ctx) s.api->KTR_free(&s.ctx);
  } catch (const std::bad_alloc &) {
    slp_knitro_link_of(p) = nullptr;
    slp_report(p, 12005);
    result = -1;
  }
  return result;
}

// Passes on the text up to its first line break or 255 characters. It goes through %s, so percent
// signs in solver text are not read as formats.
int slp_knitro_puts_cb(const char *text, void *user) {
  slp_knitro_user *u = (slp_knitro_user *)user;
  if (!text || !u) return 0;
  char line[256];
  size_t k = 0;
  while (k < 255 && text[k] && text[k] != '\n') line[k] = text[k], ++k;
  line[k] = 0;
  ts_printf(u->problem, "1%s", line);
  return 0;
}

int slp_knitro_newpoint_cb(int, int n, int m, int, int, const double *x, const double *lambda,
                           double *obj, double *, double *, double *, double *, double *,
                           void *user) {
  TSLPprob p = ((slp_knitro_user *)user)->problem;
  slp_knitro_link *L = slp_knitro_link_of(p);
  if (!L) return 0;
  (void)n, (void)m;
  // The multipliers keep the solver's sign here, whereas the final copy in solve_and_map()
  // reverses it. Point, objective and counters are stored before the user's callback so that it
  // can read the current iterate.
  copy_solution(p, *L, x, lambda, 1.0);
  slp_dc(p, KS_OBJVAL) = obj ? *obj : 0;
  if (L->api && L->ctx) {
    slp_ia(p, KS_ITER) = L->api->KTR_get_number_iters(L->ctx);
    slp_ia(p, KS_MIPNODES) = L->api->KTR_get_mip_num_nodes(L->ctx);
  }
  slp_ia(p, KS_HAVESOLUTION) = 1;
  slp_callback &cb = p->cb[KS_CB_ITERSOL];
  if (!cb.fn) return 0;
  int answer = ((TSLPcbvoid)cb.fn)(p, cb.data);
  // A nonzero answer is reported, recorded in the status as 0x400 and returned to the solver as 1.
  if (answer) {
    slp_report(p, 12034, answer);
    slp_ia(p, KS_STATUS) |= 0x400;
    return 1;
  }
  return 0;
}
