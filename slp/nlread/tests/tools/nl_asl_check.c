/* nl_asl_check.c: the test oracle for .nl files: reads one with the AMPL
 * solver library and prints what it found, one item a line: the counts
 * (variables, constraints, objectives, integer variables), the bounds of
 * every variable and constraint, then the objective and the constraint
 * bodies at the point given on the command line (or at the file's
 * primal initial guesses when none is given).
 * With -sol FILE.sol instead of a point it reads that solution file for
 * the problem and prints its message, the duals and the values.
 * With -write and n_var values then n_con multipliers it writes the
 * library's own solution file for the problem (FILE.sol beside FILE.nl).
 * usage: nl_asl_check FILE.nl [x1 x2 ... | -sol FILE.sol | -write x.. y..] */
#include "asl.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The library's solution reader hands back blocks whose owner it does not
 * document (some its own, some the caller's), and the process ends right
 * after printing: in a build with AddressSanitizer the leak check would
 * turn the oracle's exit code into a failure of its own. */
__attribute__((visibility("default"))) const char *__asan_default_options(void);
const char *__asan_default_options(void) { return "detect_leaks=0"; }

int main(int argc, char **argv) {
  ASL *asl;
  FILE *nl;
  real *x, *c;
  fint ne = 0;
  int j, i;
  if (argc < 2) return 2;
  asl = ASL_alloc(ASL_read_fg);
  nl = jac0dim(argv[1], (fint)strlen(argv[1]));
  if (!nl) return 3;
  X0 = (real *)M1alloc(n_var * sizeof(real));
  want_xpi0 = 1;
  fg_read(nl, 0);
  printf("vars %d\ncons %d\nobjs %d\nints %d\n", n_var, n_con, n_obj, nbv + niv + nlvbi + nlvci + nlvoi);
  for (j = 0; j < n_var; ++j) printf("var %d %.17g %.17g\n", j, LUv[2 * j], LUv[2 * j + 1]);
  for (i = 0; i < n_con; ++i) printf("con %d %.17g %.17g\n", i, LUrhs[2 * i], LUrhs[2 * i + 1]);
  if (argc > 3 && strcmp(argv[2], "-sol") == 0) {
    real *xs = 0, *ys = 0;
    char *msg = fread_soln(argv[3], &xs, &ys);
    if (!msg) return 5;
    printf("message %d\n", msg[0] != 0);
    for (i = 0; ys && i < n_con; ++i) printf("y %d %.17g\n", i, ys[i]);
    for (j = 0; xs && j < n_var; ++j) printf("x %d %.17g\n", j, xs[j]);
    return 0;
  }
  if (argc > 2 && strcmp(argv[2], "-write") == 0) {
    real *xs = (real *)M1alloc((n_var + 1) * sizeof(real));
    real *ys = (real *)M1alloc((n_con + 1) * sizeof(real));
    if (argc != 3 + n_var + n_con) return 6;
    for (j = 0; j < n_var; ++j) xs[j] = atof(argv[3 + j]);
    for (i = 0; i < n_con; ++i) ys[i] = atof(argv[3 + n_var + i]);
    write_sol("test tool solution", xs, ys, 0);
    return 0;
  }
  x = (real *)malloc((size_t)(n_var + 1) * sizeof(real));
  c = (real *)malloc((size_t)(n_con + 1) * sizeof(real));
  for (j = 0; j < n_var; ++j) x[j] = argc > 2 + j ? atof(argv[2 + j]) : X0[j];
  if (n_obj > 0) printf("obj %d %.17g\n", objtype[0], objval(0, x, &ne));
  conval(x, c, &ne);
  for (i = 0; i < n_con; ++i) printf("body %d %.17g\n", i, c[i]);
  free(x);
  free(c);
  return ne ? 4 : 0;
}
