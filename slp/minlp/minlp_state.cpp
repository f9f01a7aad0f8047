/* minlp_state.cpp: the search block of a problem (made on first use and
 * freed with the problem), the secondary problem's handle, the incumbent
 * store of one search, the problem clock, and the counted optimizer calls
 * and user callbacks the search shares. */
#include "minlp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

slp_minlp_block *slp_minlp(TSLPprob p) {
  if (!p->minlp) {
    p->minlp = new (std::nothrow) slp_minlp_block();
    if (!p->minlp) slp_report(p, 12005);
  }
  return p->minlp;
}

double &slp_minlp_best_objective(TSLPprob p) { return p->mip_incumbent; }
int &slp_minlp_best_node(TSLPprob p) { return p->mip_incumbent_mark; }

TRNSprob slp_secondary_problem(TSLPprob p) { return p->minlp ? p->minlp->secondary : nullptr; }

TRNSprob slp_opt(TSLPprob p) { return (TRNSprob)p->trns; }

/* The name of an optimizer problem ("" when it cannot be read; counted). */
std::string slp_minlp_probname(TSLPprob p, TRNSprob o) {
  int len = 0;
  if (slp_trns(p, TRNSgetprobname(o, nullptr, 0, &len)) || len <= 0) return "";
  std::string name((size_t)len, '\0');
  if (slp_trns(p, TRNSgetprobname(o, &name[0], len, &len))) return "";
  name.resize(strlen(name.c_str()));
  return name;
}

int slp_counted(TSLPprob p, int rc) { return slp_trns(p, rc); }

/* Deletes the file "<name>.sol" of the secondary problem, destroys it and
 * clears the handle and TSLP_MIPPROBLEM. */
int slp_minlp_drop_secondary(TSLPprob p) {
  slp_minlp_block *b = p->minlp;
  if (!b || !b->secondary) return 0;
  TRNSprob s = b->secondary;
  std::string name = slp_minlp_probname(p, s);
  if (!name.empty()) remove((name + ".sol").c_str());
  int rc = slp_trns(p, TRNSdestroyprob(s));
  b->secondary = nullptr;
  if (p->ptrattr[TSLP_MIPPROBLEM - SLP_PA0] == s) p->ptrattr[TSLP_MIPPROBLEM - SLP_PA0] = nullptr;
  return rc;
}

void slp_minlp_free_store(TSLPprob p) {
  slp_minlp_block *b = p->minlp;
  if (!b) return;
  free(b->incumbent_basis), b->incumbent_basis = nullptr;
  free(b->incumbent_var_flags), b->incumbent_var_flags = nullptr;
  free(b->incumbent_step_bounds), b->incumbent_step_bounds = nullptr;
  free(b->incumbent_solution), b->incumbent_solution = nullptr;
  free(b->incumbent_lower_bounds), b->incumbent_lower_bounds = nullptr;
  free(b->incumbent_upper_bounds), b->incumbent_upper_bounds = nullptr;
}

/* Rows and columns are the used counts of Rows and Cols, SLP variables
 * that of Vars; one extra entry each, so that an empty problem still gets
 * buffers. */
int slp_minlp_alloc_store(TSLPprob p) {
  slp_minlp_block *b = slp_minlp(p);
  if (!b) return -1;
  size_t nc = (size_t)slp_ncols(p), nr = (size_t)slp_nrows(p), nv = p->dims[D_VARS].used;
  b->incumbent_basis = (int32_t *)malloc((nr + nc + 1) * sizeof(int32_t));
  b->incumbent_var_flags = (int32_t *)malloc((nv + 1) * sizeof(int32_t));
  b->incumbent_step_bounds = (double *)malloc((nv + 1) * sizeof(double));
  b->incumbent_solution = (double *)malloc((nc + 1) * sizeof(double));
  b->incumbent_lower_bounds = (double *)malloc((nc + 1) * sizeof(double));
  b->incumbent_upper_bounds = (double *)malloc((nc + 1) * sizeof(double));
  if (!b->incumbent_basis || !b->incumbent_var_flags || !b->incumbent_step_bounds ||
      !b->incumbent_solution || !b->incumbent_lower_bounds || !b->incumbent_upper_bounds) {
    slp_minlp_free_store(p);
    slp_report(p, 12005);
    return -1;
  }
  return 0;
}

void slp_minlp_release(TSLPprob p) {
  if (!p->minlp) return;
  slp_minlp_drop_secondary(p);
  slp_minlp_free_store(p);
  delete p->minlp;
  p->minlp = nullptr;
}

double slp_getdtime(TSLPprob p) { return slp_now() - p->da[MN_CLOCKSTART - SLP_DA0]; }

int slp_counted_TRNSgetlpsol(TSLPprob p, TRNSprob o, double *x, double *slack, double *dual,
                             double *dj) {
  return slp_trns(p, TRNSgetlpsol(o, x, slack, dual, dj));
}
int slp_counted_TRNSloadmipsol(TSLPprob p, TRNSprob o, const double *x, int *status) {
  return slp_trns(p, TRNSloadmipsol(o, x, status));
}
int slp_minlp_getint(TSLPprob p, TRNSprob o, int attr, int *v) {
  return slp_trns(p, TRNSgetintattrib(o, attr, v));
}
int slp_minlp_getdbl(TSLPprob p, TRNSprob o, int attr, double *v) {
  return slp_trns(p, TRNSgetdblattrib(o, attr, v));
}
int slp_minlp_getintc(TSLPprob p, TRNSprob o, int ctl, int *v) {
  return slp_trns(p, TRNSgetintcontrol(o, ctl, v));
}
int slp_minlp_setintc(TSLPprob p, TRNSprob o, int ctl, int v) {
  return slp_trns(p, TRNSsetintcontrol(o, ctl, v));
}
int slp_minlp_getdblc(TSLPprob p, TRNSprob o, int ctl, double *v) {
  return slp_trns(p, TRNSgetdblcontrol(o, ctl, v));
}
int slp_minlp_setdblc(TSLPprob p, TRNSprob o, int ctl, double v) {
  return slp_trns(p, TRNSsetdblcontrol(o, ctl, v));
}
int slp_minlp_fix_column(TSLPprob p, TRNSprob o, int col0, double v) {
  return slp_trns(p, TRNSchgbounds(o, 1, &col0, "B", &v));
}

/* Tree threads copy the searched problem M while node threads and the
 * acceptance write it: the state words and counters under search_lock,
 * the solution arrays and the node-state records (whose growth moves
 * their storage) under candidate_lock. The copy takes both, in the
 * acceptance's order, so that it never sees a half-written state. */
int slp_minlp_copy_searched(TSLPprob d, TSLPprob m, const char *name, int mode) {
  slp_minlp_block *b = m->minlp;
  std::mutex *candidate = b ? b->candidate_lock : nullptr, *search = b ? b->search_lock : nullptr;
  if (candidate) candidate->lock();
  if (search) search->lock();
  int rc = slp_copyprob_ex(d, m, name, mode);
  if (search) search->unlock();
  if (candidate) candidate->unlock();
  return rc;
}

/* The user's callbacks, under the lock when there is one. */
int slp_minlp_call_void(TSLPprob p, int slot, std::mutex *lock) {
  slp_callback c = p->cb[slot];
  if (!c.fn) return 0;
  if (lock) lock->lock();
  int r = ((TSLPcbvoid)c.fn)(p, c.data);
  if (lock) lock->unlock();
  return r;
}

int slp_minlp_call_node(TSLPprob p, TSLPprob n, int slot, int *flag, std::mutex *lock) {
  slp_callback c = p->cb[slot];
  if (!c.fn) return 0;
  if (lock) lock->lock();
  int r = ((TSLPcbnode)c.fn)(n, n->cb[slot].fn == c.fn ? n->cb[slot].data : c.data, flag);
  if (lock) lock->unlock();
  return r;
}

/* The library's interrupt state, else the user's interrupt callback. */
int slp_minlp_interrupt_code(TSLPprob p, std::mutex *lock) {
  int code = slp_checkinterrupt(p);
  if (code == 0) code = slp_minlp_call_void(p, MN_CB_INTERRUPT, lock);
  return code;
}
