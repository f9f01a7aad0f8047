/* chain_ipopt.h: the chain problem of chain.h through Ipopt. */
#ifndef CHAIN_IPOPT_H
#define CHAIN_IPOPT_H

/* the objective at x */
double chain_objective(int n, const double *x);

/* Solves from the starting point; x gets the solution. Returns
 * IpoptSolve's code. */
int chain_ipopt_solve(int n, double *x, double *obj, int *iterations, double *seconds);

#endif
