/* hs_ipopt.h: the interior-point oracle. A table problem solved through
 * Ipopt's C interface on the functions of hs_funcs.cpp, with their exact
 * gradients, Jacobians and Hessians. */
#ifndef HS_IPOPT_H
#define HS_IPOPT_H

#include "hs_table.h"

/* IpoptSolve's return codes the tests tell apart */
enum { HS_IP_SUCCEEDED = 0, HS_IP_ACCEPTABLE = 1, HS_IP_INFEASIBLE = 2, HS_IP_DIVERGING = 4 };

struct hs_ipopt_result {
  int status = -99;          /* IpoptSolve's return code */
  int iterations = 0;        /* the last iteration count its callback saw */
  double obj = 0;
  double x[HS_MAXN] = {};
  double seconds = 0;         /* the whole call: the problem made, solved and released */
  double solve_seconds = 0;   /* IpoptSolve alone */
};

/* Solves the problem; false when the table problem has no functions. */
bool hs_ipopt_solve(const hs_problem *pb, hs_ipopt_result *r);

#endif
