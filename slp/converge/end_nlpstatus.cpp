/* end_nlpstatus.cpp: the NLP status of a solve, derived from the status
 * word of the SLP solver or from the optimizer's own statuses when the
 * optimizer alone solved the problem; and the two exports that set it. */
#include "converge.h"

/* An optimizer attribute; a failure is counted and leaves *v as it was. */
static void end_int_attr(TSLPprob p, int id, int *v) {
  if (p->trns) slp_trns_ok(p, TRNSgetintattrib((TRNSprob)p->trns, id, v));
  else ++p->ia[CV_ERRORTRAP - SLP_IA0];
}
static void end_dbl_attr(TSLPprob p, int id, double *v) {
  if (p->trns) slp_trns_ok(p, TRNSgetdblattrib((TRNSprob)p->trns, id, v));
  else ++p->ia[CV_ERRORTRAP - SLP_IA0];
}

/* The optimizer alone: its MIP status m and LP status l. */
static int end_status_optimizer(TSLPprob p, uint32_t &w) {
  int m = -1, l = -1, r;
  end_int_attr(p, 1011, &m);
  end_int_attr(p, 1010, &l);
  double &obj = slp_dc(p, CV_OBJVAL);
  if (m == 6 || m == 4) {
    end_dbl_attr(p, 2003, &obj);
    r = m == 6 ? 2 : 1;
  } else if (m == 5) {
    w |= CV_W_NOINTEGER;
    r = 4;
  } else if (l == 1) {
    end_dbl_attr(p, 2001, &obj);
    r = 2;
  } else if (l == 2) {
    w |= CV_W_INFEASIBLE;
    r = 4;
  } else if (l == 5) {
    w |= CV_W_INFEASIBLE;
    r = 5;
  } else {
    w |= CV_W_UNFINISHED;
    r = 6;
  }
  bool m012 = m == 0 || m == 1 || m == 2;
  if (m == 1 && l == 1)
    r = 6;
  else if (m == 6 || (m012 && l == 1))
    r = 2;
  if (m == 7 || (m012 && l == 5)) r = 5;
  if (m == 5 || (m == 0 && l == 2)) r = 4;
  return r;
}

/* The SLP solver: the status word. */
static int end_status_slp(TSLPprob p, uint32_t &w) {
  if (w & (CV_W_INFEASIBLE | CV_W_NOINTEGER | CV_W_INFEASLIMIT)) {
    int l = -1;
    end_int_attr(p, 1010, &l);
    return l == 5 ? 5 : 3;
  }
  if (w & CV_W_UNFINISHED) {
    int l = -1;
    end_int_attr(p, 1010, &l);
    if (l == 5) {
      w |= CV_W_INFEASIBLE;
      return 5;
    }
  }
  return (w & (CV_W_UNFINISHED | CV_W_MAXITER | CV_W_TIME | CV_W_USER | CV_W_FIRSTORDER)) ? 6 : 1;
}

int slp_set_nlp_status(TSLPprob p) {
  int mode = slp_ia(p, CV_SOLVERSELECTED);
  if (mode == 1) return 0;
  uint32_t w = (uint32_t)slp_ia(p, CV_STATUS);
  int r = mode == 2 ? end_status_optimizer(p, w) : end_status_slp(p, w);
  slp_ia(p, CV_STATUS) = (int)w;
  slp_ia(p, CV_NLPSTATUS) = r;
  return 0;
}

int slp_setnlpstatus(TSLPprob p) { return slp_set_nlp_status(p); }

int slp_setstatusfromTRNS(TSLPprob p) {
  slp_set_nlp_status(p);
  int m = -1;
  end_int_attr(p, 1011, &m);
  slp_coef_fetch_solution(p, (m == 4 || m == 6) ? 3 : 0);
  return 0;
}

extern "C" TSLP_API int TSLPsetnlpstatus(TSLPprob p) {
  SLP_WRAP(slp_setnlpstatus(p));
}
extern "C" TSLP_API int TSLPsetstatusfromTRNS(TSLPprob p) {
  SLP_WRAP(slp_setstatusfromTRNS(p));
}
