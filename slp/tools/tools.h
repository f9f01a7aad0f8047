/* tools.h: analysis aids on the linearization held in the optimizer
 * problem (iteration saves, the infeasibility analysis of an infeasible
 * linearization), initial values taken from the LP solution or drawn at
 * random within the bounds, and penalty fixing (the penalty error
 * structure removed and the LP re-solved for better marginals). */
#ifndef SLP_TOOLS_H
#define SLP_TOOLS_H

#include "../slp_internal.h"
#include "trns.h"

#include <cstdint>

/* Codes of the controls and attributes read and written here. */
enum {
  TL_ITER = 12001, TL_PDELTACOL = 12010, TL_PERRORCOL = 12012, TL_EQUALSCOLUMN = 12013,
  TL_STATE = 12062, TL_MODELCOLS = 12080, TL_OBJSENSE = 12146, TL_ALGORITHM = 12301,
  TL_AUTOSAVE = 12330, TL_ANALYZE = 12332
};
/* Optimizer identifiers. */
enum {
  TL_O_ROWS = 1001, TL_O_LPSTATUS = 1010, TL_O_SPAREROWS = 1019, TL_O_ORIGINALROWS = 1124,
  TL_O_ORIGINALCOLS = 1214, TL_O_CURRENTNODE = 1248, TL_O_LPOBJVAL = 2001,
  TL_O_FEASTOL = 7003, TL_O_OUTPUTTOL = 7004, TL_O_OPTIMALITYTOL = 7006, TL_O_PRESOLVE = 8011,
  TL_O_OUTPUTLOG = 8035, TL_O_KEEPBASIS = 8054, TL_O_WRITEEXACT = 8229
};
/* Bits: TSLP_ANALYZE, TSLP_STATE, SLP variable and row flags. */
enum : unsigned {
  TL_AN_IIS = 0x10, TL_AN_SAVEMATRIX = 0x40, TL_AN_SAVEBASIS = 0x80,
  TL_ST_AUGMENTED = 0x1, TL_ST_SYNCED = 0x4,
  TL_V_IVGIVEN = 0x4, TL_V_EQUALS = 0x4000,
  TL_R_EPLUS = 0x100, TL_R_EMINUS = 0x200
};

/* Iteration save: the SLP time limit applied to the chosen optimizer
 * problem (the secondary one when secondary is set), then every
 * TSLP_AUTOSAVE-th iteration the problem and/or basis written as
 * TSLP_ANALYZE asks. 0 or the code of a failing name query or basis
 * write. */
int slp_observer_save_iteration(TSLPprob p, int secondary);
/* The IIS of the main optimizer problem, searched quietly and printed.
 * 0, -1 after an allocation failure, or a failing optimizer call's code. */
int slp_iis_of_linearization(TSLPprob p);

/* The LP solution as initial values of the SLP variables: 1 when done. */
int slp_setcurrentiv(TSLPprob p);
/* The console form: with all set every model column becomes an SLP
 * variable with its solution value as initial value. */
int slp_setcurrentiv_console(TSLPprob p, int all);
/* Random initial values within the bounds, from the process-wide state. */
int slp_perturbiv(TSLPprob p);
/* The generator state of the perturbation (12134 before the first draw). */
uint32_t slp_perturb_state();

/* Penalty fixing: 0, 32 (not augmented), -1 or an optimizer code; *status
 * (may be null) 1 when the LP was not optimal before or after. */
int slp_fixpenalties(TSLPprob p, int *status);

/* The save counter of the process (the number of the last save). */
int slp_save_counter();

/* What these tools reach of other folders, through a table so that tests
 * can script the LP outcomes: the secondary optimizer problem, the current
 * node of a problem in the mixed-integer search, the solve of the
 * linearization, a plain optimizer solve, the basis fetch, and the time
 * limit of one solve. */
struct slp_tools_services {
  TRNSprob (*secondary)(TSLPprob p);
  int (*current_node)(TSLPprob p, TRNSprob o, int *node);
  int (*solve_linearization)(TSLPprob p, TRNSprob o, char *flags, int algorithm);
  int (*lpoptimize)(TSLPprob p, TRNSprob o, const char *flags);
  int (*get_basis)(TSLPprob p, TRNSprob o, int *rstat, int *cstat, int *have);
  int (*time_limit)(TSLPprob p, TRNSprob o);
};
slp_tools_services &slp_tools_ops();

#endif
