/* chain_ipopt.h: the chain problem of chain.h through Ipopt. */
#ifndef CHAIN_IPOPT_H
#define CHAIN_IPOPT_H

/* the objective at x */
double chain_objective(int n, const double *x);

/* Solves from x0 (null: the chain's starting point); x gets the solution.
 * Returns IpoptSolve's code. */
int chain_ipopt_solve(int n, const double *x0, double *x, double *obj, int *iterations,
                      double *seconds);

/* The first-order test at x: the largest entry of the objective's
 * gradient less the row's multiplier (the gradient's mean, its least
 * squares value), and the row's violation. */
void chain_first_order(int n, const double *x, double *residual, double *violation);

#endif
