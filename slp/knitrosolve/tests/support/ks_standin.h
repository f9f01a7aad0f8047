/* ks_standin.h: a scripted stand-in of the external solver's 24 entry
 * points, filled into a table of the binding's layout, and a fixture that
 * builds a table problem of the Hock-Schittkowski set into an SLP problem
 * (rows' linear parts in the optimizer problem, nonlinear parts as
 * coefficient formulas on the "=" column, the objective through a transfer
 * column and row) and solves it through the driver. */
#ifndef KS_STANDIN_H
#define KS_STANDIN_H

#include "../../knitrosolve.h"

#include <functional>
#include <map>
#include <string>

struct hs_problem;

/* What the stand-in was told, and what it does in its solve. */
struct ks_script {
  int solve_result = 0;          /* the return code of the solve */
  int init_result = 0;           /* the result of loading the problem */
  bool null_context = false;     /* the context cannot be created */
  /* the solve's body: called with the loaded problem, the buffers and the
   * user record; null: the point is left as loaded */
  std::function<void(double *x, double *lambda, double *obj, void *user)> body;
  /* recorded */
  std::map<int, int> int_params;
  std::map<int, double> dbl_params;
  int n = 0, m = 0, nnzJ = 0, nnzH = 0, goal = -1, mip_loaded = 0, freed = 0, checked = 0;
  std::vector<double> x_lo, x_up, c_lo, c_up, x0;
  bool had_x0 = false;
  std::vector<int> c_type, jac_vars, jac_cons, hess_rows, hess_cols;
  KTR_callback *func = nullptr, *grad = nullptr, *hess = nullptr, *newpoint = nullptr;
  int iterations = 7;
};
extern ks_script ks_s;
/* resets the script and points the driver's routes at the stand-in */
void ks_standin_install();
const slp_knitro_api_table *ks_standin_table();

/* A table problem in an SLP problem of its own. */
struct ks_hs {
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  const hs_problem *pb = nullptr;
  std::string log;
  explicit ks_hs(const char *name);
  ~ks_hs();
  int solve(int mip = 0);
};

/* The convex QPs of the set state their objective through a transfer row
 * over linear rows only. The presolve moves that row into the quadratic
 * objective, and with the external solver chosen its convexity ramp-up
 * has the optimizer solve the QP left alone: NLP status 2, the optimizer
 * selected, the link never hooked. */
bool ks_convex_qp(const std::string &name);
/* the solve of h ended in the presolve's convexity ramp-up */
bool ks_solved_in_presolve(const ks_hs &h);

#endif
