/* knitro_api.h: the external nonlinear solver link of the SLP library:
 * the binding, the unload at problem destruction and the store of the
 * solver's controls. The process-wide table of the solver library's entry
 * points, `slp_knitro_api`, is the one the solve driver declares
 * (../knitrosolve/knitro_api.h); it is defined and filled here. The
 * library itself is never linked, only loaded at run time. */
#ifndef SLP_KNITROLINK_API_H
#define SLP_KNITROLINK_API_H

#include "slp_internal.h"
#include "../knitrosolve/knitro_api.h"

/* The names, in the table's order (24). */
extern const char *const slp_knitro_entry_names[24];

/* knitro_bind.cpp: binds the solver library to the problem; 0 bound (or
 * already bound), 1 failed. report: print the messages; release (len
 * characters with terminator) and path (260) may be null. */
int slp_hook_knitro(TSLPprob p, int report, int len, char *release, char *path);
/* Releases the problem's reference to the library (problem destruction). */
void slp_knitro_unload(TSLPprob p);

/* knitro_controls.cpp: the solver's controls kept in the problem, by
 * code (the solver's parameter id plus 100000). 0 when the code is one
 * of the operation's type, 1 otherwise (nothing touched then). */
int slp_knitro_setintcontrol(TSLPprob p, int code, int value);
int slp_knitro_setdblcontrol(TSLPprob p, int code, double value);
int slp_knitro_getintcontrol(TSLPprob p, int code, int *value);
int slp_knitro_getdblcontrol(TSLPprob p, int code, double *value);
/* The k-th stored control in increasing code order (k from 0): its code,
 * 1 for a double, its value and whether it was set; 1 past the end. */
int slp_knitro_stored_control(TSLPprob p, int k, int *code, int *is_double, int *ivalue,
                              double *dvalue, int *is_set);
/* Hands the stored controls that are set, in code order, to the context
 * (the solver's id is the code less 100000); *outlev_set: whether the
 * output level (101015) was among them. Returns 0. */
int slp_knitro_pass_controls(TSLPprob p, const slp_knitro_api_table *api, KTR_context_ptr ctx,
                             int *outlev_set);
/* The stored TKTR_PARAM_HONORBNDS (construction asks for it). */
int slp_ktr_honour_bounds(TSLPprob p);

#endif
