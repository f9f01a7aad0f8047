/* ktr_context.h: the solver context behind a KTR_context_ptr and the
 * routines the library's files share. */
#ifndef KTR_CONTEXT_H
#define KTR_CONTEXT_H

#include <map>
#include <string>
#include <vector>

#include "tknitro.h"

/* Settings in force for the next solve (the Ipopt options they become
 * are chosen in ktr_ipopt.cpp). */
struct ktr_settings {
  int maxit = 10000;
  int outlev = 2;
  int hessopt = KTR_HESSOPT_EXACT;
  int lmsize = 10;
  int honorbnds = 2;   /* 0 no, 1 always, 2 initial point only (kept as given) */
  int scale = 1;
  double feastol = 1e-6;
  double opttol = 1e-6;
  double opttolabs = 0;
  double maxtime = 1e8;
  double initmu = 0.1;
  std::map<int, double> kept;   /* ids accepted without an effect here */
};

struct KTR_context {
  KTR_puts *puts = nullptr;
  void *puts_user = nullptr;
  ktr_settings set;

  /* the problem of KTR_init_problem (0-based indices) */
  bool loaded = false;
  int n = 0, m = 0, goal = KTR_OBJGOAL_MINIMIZE;
  std::vector<double> xlo, xup, clo, cup, x0;
  std::vector<int> jvar, jcon, hrow, hcol;

  KTR_callback *func = nullptr, *grad = nullptr, *hess = nullptr, *newpoint = nullptr;

  /* results of the last solve */
  int iters = 0, fc_evals = 0, ga_evals = 0, h_evals = 0;
  double feas_error = 0;
};

/* ktr_context.cpp: the context's text output (a line, no newline added) */
void ktr_say(KTR_context *kc, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

/* ktr_ipopt.cpp: one solve over Ipopt; the Knitro-form return code */
int ktr_ipopt_solve(KTR_context *kc, double *x, double *lambda, double *obj, void *user);

/* ktr_derivcheck.cpp: the largest violation of bounds and constraint
 * bounds by x and c */
double ktr_infeasibility(const KTR_context *kc, const double *x, const double *c);

#endif
