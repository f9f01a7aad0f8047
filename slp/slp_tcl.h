/* slp_tcl.h: what the console command handlers forward to. Each handler
 * turns its words into the arguments of one routine of this table; the
 * library fills it with its own routines. Tests put their own routines in. */
#ifndef SLP_TCL_H
#define SLP_TCL_H

#include "tslp.h"

struct slp_tcl_ops {
  /* routines taking only the problem */
  int (*construct)(TSLPprob p);
  int (*unconstruct)(TSLPprob p);
  int (*presolve)(TSLPprob p);
  int (*postsolve)(TSLPprob p);
  int (*perturbiv)(TSLPprob p);
  int (*scaling)(TSLPprob p);
  int (*start_excel)(TSLPprob p);
  int (*save)(TSLPprob p);
  int (*cascade)(TSLPprob p);
  int (*cascadeorder)(TSLPprob p);
  int (*printevalinfo)(TSLPprob p);
  int (*reinitialize)(TSLPprob p);
  int (*setdefaults)(TSLPprob p);
  int (*dumpattributes)(TSLPprob p);
  int (*dumpcontrols)(TSLPprob p);
  int (*global)(TSLPprob p);
  int (*validate)(TSLPprob p);
  int (*functioninstances)(TSLPprob p);
  /* with an out-argument or a flag */
  int (*fixpenalties)(TSLPprob p, int *status);
  int (*iter)(TSLPprob p, int flag);
  int (*boundtighten)(TSLPprob p, int *count);
  int (*checkslater)(TSLPprob p, double *value);
  /* solves with their flag text */
  int (*minim)(TSLPprob p, const char *flags);
  int (*maxim)(TSLPprob p, const char *flags);
  int (*reminim)(TSLPprob p, const char *flags);
  int (*remaxim)(TSLPprob p, const char *flags);
  /* files */
  int (*readprob)(TSLPprob p, const char *file, const char *flags);
  int (*writeprob)(TSLPprob p, const char *file, const char *flags);
  int (*writeslxsol)(TSLPprob p, const char *file, const char *flags);
  int (*writeamplsol)(TSLPprob p, const char *file, const char *flags);
  int (*readamplsol)(TSLPprob p, const char *file, const char *flags);
  int (*filesol)(TSLPprob p, const char *file);
  int (*restore)(TSLPprob p, const char *file);
  int (*setlogfile)(TSLPprob p, const char *file, int both);
  /* analysis */
  int (*validate_console)(TSLPprob p, const char *row);
  int (*setcurrentiv_console)(TSLPprob p, int all);
  int (*validatekkt)(TSLPprob p, int calc, int qual, int update, double tol);
  int (*differentiate)(TSLPprob p, const char *formula);
  int (*chgdeltatype)(TSLPprob p, int n, const int *cols, const int *types,
                      const double *values);
  /* multistart: one setting of the job being built (code 0 closes the
   * job with the description), and presets */
  int (*ms_addcontrol)(TSLPprob p, const char *desc, int code, int isint, int ivalue,
                       double dvalue);
  int (*msaddpreset)(TSLPprob p, const char *desc, int preset, int count, void *data);
  int (*presolved)(TSLPprob p);           /* nonzero after the nonlinear presolve */
  /* the optimizer problem */
  int (*probname)(TSLPprob p, char *buf, int size);
  int (*strcontrol)(TSLPprob p, int id, char *buf, int size);
  int (*findprobdb)(TSLPprob p, const char *name, char *path, int size);
  int (*setprobname)(TSLPprob p, const char *name);
  int (*colindex)(TSLPprob p, const char *name, int *col);
  int (*setintattrib)(TSLPprob p, int id, int value);
  int (*setdblattrib)(TSLPprob p, int id, double value);
};

extern slp_tcl_ops slp_tcl;
/* puts the library's own routines back */
void slp_tcl_defaults();

#endif
