/* iterlog_banner.cpp: the line that names the solver handling the problem
 * and the sense of the optimization. */
#include "iterlog.h"

int slp_print_solver_banner(TSLPprob p) {
  if (!p) return 0;
  static const char *const solvers[] = {"Tarnel-SLP", "Knitro", "Tarnel-Optimizer"};
  int solver = slp_ia(p, TSLP_SOLVERSELECTED);
  if (solver < 0 || solver > 2) return 0;
  const char *sense = slp_dc(p, TSLP_OBJSENSE) > 0 ? "Minimizing" : "Maximizing";
  ts_printf(p, "1%s problem using %s", sense, solvers[solver]);
  return 0;
}
