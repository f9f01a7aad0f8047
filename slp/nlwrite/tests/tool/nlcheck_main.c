/* nlcheck_main.c: the command-line face of nlcheck: prints what the AMPL
 * solver library reads from a .nl file, then, for each point given on
 * standard input (n_var numbers a point), the objective, its gradient,
 * the constraint bodies and the Jacobian.
 *   nlcheck FILE.nl < points */
#include <stdio.h>
#include <stdlib.h>

#include "nlcheck.h"

/* Prints the counts, bounds and starting point of one .nl file, then evaluates points read from
   standard input until no complete one is left. The counts from nlc_open size every buffer, so it
   runs before the other nlc functions, and nlc_close comes after the last evaluation. */
static void print_row(const char *label, const double *v, int n) {
  int j;
  printf("%s", label);
  /* 17 significant digits let a double be read back exactly. */
  for (j = 0; j < n; ++j) printf(" %.17g", v[j]);
  printf("\n");
}

int main(int argc, char **argv) {
  nlc_info in;
  double *x, *lv, *uv, *lc, *uc, *g, *c, *J, f;
  int j, i, rc;
  if (argc != 2) {
    fprintf(stderr, "usage: nlcheck FILE.nl < points\n");
    return 2;
  }
  /* rc tells the failed stage: 1 allocating the record, 2 opening the file, 3 reading its body. */
  if ((rc = nlc_open(argv[1], &in))) {
    fprintf(stderr, "nlcheck: cannot read %s (%d)\n", argv[1], rc);
    return 1;
  }
  printf("vars %d constraints %d objectives %d ranges %d eqns %d\n", in.vars, in.cons,
         in.objs, in.ranges, in.eqns);
  printf("nonlinear constraints %d objectives %d\n", in.nl_cons, in.nl_objs);
  printf("nonlinear vars constraints %d objectives %d both %d\n", in.nlv_cons, in.nlv_objs, in.nlv_both);
  printf("discrete binary %d integer %d nonlinear %d %d %d\n", in.bin, in.intg, in.nlv_both_int,
         in.nlv_cons_int, in.nlv_objs_int);
  printf("nonzeros jacobian %d gradient %d maximise %d\n", in.nz_jac, in.nz_grad, in.maximise);
  /* One spare element in each array keeps the request nonzero when a count is 0, so the null test
     below means out of memory. */
  x = calloc((size_t)in.vars + 1, sizeof *x);
  lv = calloc((size_t)in.vars + 1, sizeof *x);
  uv = calloc((size_t)in.vars + 1, sizeof *x);
  g = calloc((size_t)in.vars + 1, sizeof *x);
  lc = calloc((size_t)in.cons + 1, sizeof *x);
  uc = calloc((size_t)in.cons + 1, sizeof *x);
  c = calloc((size_t)in.cons + 1, sizeof *x);
  J = calloc((size_t)in.cons * (size_t)in.vars + 1, sizeof *x);
  if (!x || !lv || !uv || !g || !lc || !uc || !c || !J) return 1;
  nlc_bounds(lv, uv, lc, uc);
  print_row("lower", lv, in.vars);
  print_row("upper", uv, in.vars);
  print_row("rowlower", lc, in.cons);
  print_row("rowupper", uc, in.cons);
  nlc_start(x);
  print_row("start", x, in.vars);
  for (;;) {
    /* x held the starting point until here; each point overwrites it. End of input or a non-number
       leaves the loop, and a partly read point is dropped. */
    for (j = 0; j < in.vars; ++j)
      if (scanf("%lf", &x[j]) != 1) goto done;
    /* The whole point has been consumed by now, so after an error the loop resumes cleanly at the
       next one. */
    if ((rc = nlc_eval(x, &f, g, c, J))) {
      printf("error %d\n", rc);
      continue;
    }
    printf("objval %.17g\n", f);
    print_row("objgrd", g, in.vars);
    print_row("conval", c, in.cons);
    for (i = 0; i < in.cons; ++i) print_row("jacval", J + (size_t)i * in.vars, in.vars);
  }
done:
  nlc_close();
  free(x);
  free(lv);
  free(uv);
  free(g);
  free(lc);
  free(uc);
  free(c);
  free(J);
  return 0;
}
