/* construct_modes.cpp: how first and second derivatives are formed (1
 * numerical, 2 symbolic, 3 automatic; controls below 1 mean automatic) and
 * how many threads evaluate in parallel. The rules are kept apart from the
 * problem so that they read as the table they are. */
#include "construct.h"

slp_derivative_modes slp_construct_choose_modes(int derivatives, int jacobian, int hessian,
                                                int longest, int solver_selected) {
  slp_derivative_modes m;
  m.use = derivatives;
  m.jacobian = jacobian;
  m.hessian = hessian;
  if (derivatives == 0) {
    m.jacobian = m.hessian = 1;
  } else {
    if (m.jacobian < 1) {
      if (longest > 1000) m.jacobian = m.hessian = 3;
      else if (solver_selected == 0) m.jacobian = 2;
    }
    if ((m.jacobian == 3 || m.jacobian < 1) && m.hessian < 1 && solver_selected == 1)
      m.jacobian = m.hessian = 3;
    if (m.jacobian != 2 && m.hessian == 2) {
      m.hessian = m.jacobian;
      m.warned = true;
    }
  }
  if (m.jacobian < 1) m.jacobian = 2;
  if (m.hessian < 1) m.hessian = 3;
  if (m.jacobian > 3) m.jacobian = 2;
  if (m.hessian > 3) m.hessian = 3;
  if (m.jacobian == 1) {
    m.hessian = 1;
    m.use = 0;
  }
  return m;
}

/* An automatic count that comes out below 1 (TSLP_THREADS 0, or an
 * optimizer without a default thread count) still evaluates on one
 * thread: no count of 0 is handed on. */
int slp_construct_choose_threads(int calcthreads, int threads, int optimizer_default) {
  if (calcthreads >= 0) return calcthreads < 2 ? 1 : calcthreads;
  int n = threads >= 0 ? threads : optimizer_default;
  return n < 1 ? 1 : n;
}

int slp_construct_derivative_modes(TSLPprob p, int longest) {
  slp_derivative_modes m =
      slp_construct_choose_modes(slp_ic(p, SLPK_DERIVATIVES), slp_ic(p, SLPK_JACOBIAN),
                                 slp_ic(p, SLPK_HESSIAN), longest,
                                 slp_ia(p, TSLP_SOLVERSELECTED));
  if (m.warned)
    ts_printf(p, "1Warning: symbolic mode Hessian derivatives are only available if the "
                 "Jacobian is set to symbolic");
  slp_ia(p, SLPK_USEDERIVATIVES) = m.use;
  slp_ia(p, SLPK_JACOBIAN_MODE) = m.jacobian;
  slp_ia(p, SLPK_HESSIAN_MODE) = m.hessian;
  return 0;
}

int slp_construct_threads(TSLPprob p) {
  int dflt = 0, calc = slp_ic(p, SLPK_CALCTHREADS), threads = slp_ic(p, SLPK_THREADS);
  if (calc < 0 && threads < 0)
    if (int rc = slp_counted_TRNSgetintattrib(p, (TRNSprob)p->trns, 1260, &dflt)) return rc;
  int n = slp_construct_choose_threads(calc, threads, dflt);
  slp_ia(p, SLPK_CALCTHREADSUSED) = n;
  if (n >= 2) ts_printf(p, "1  %i  parallel calculation threads", n);
  return 0;
}
