/* nlcheck.h: a .nl file as the AMPL solver library reads it: its counts
 * and variable kinds, its bounds and starting point, and its functions
 * with their gradients at a point. One file at a time. */
#ifndef NLCHECK_H
#define NLCHECK_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nlc_info {
  int vars, cons, objs, nl_cons, nl_objs, nlv_both, nlv_cons, nlv_objs, nlv_both_int,
      nlv_cons_int, nlv_objs_int, bin, intg, nz_jac, nz_grad, ranges, eqns, maximise;
} nlc_info;

/* Reads the file; 0 on success, nonzero when it cannot be read. */
int nlc_open(const char *file, nlc_info *info);
/* bounds of the variables and the constraint bodies (each may be null) */
void nlc_bounds(double *lv, double *uv, double *lc, double *uc);
/* the starting point (0 where none is given) */
void nlc_start(double *x0);
/* the objective, its gradient, the constraint bodies and the dense
 * Jacobian (row-major, n_con x n_var) at x; 0 or the first error */
int nlc_eval(const double *x, double *obj, double *grad, double *con, double *jac);
/* reads file and writes it again as the library writes .nl files:
 * STUB.nl in the text form, or in the binary form when binary is set;
 * 0 or the library's failure (the file opened by nlc_open stays open) */
int nlc_rewrite(const char *file, const char *stub, int binary);
void nlc_close(void);

#ifdef __cplusplus
}
#endif

#endif
