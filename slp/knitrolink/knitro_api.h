/* knitro_api.h: the external nonlinear solver link of the SLP library:
 * the process-wide table of the solver library's entry points, the
 * binding, the unload at problem destruction and the store of the
 * solver's controls. The entry-point types are those of the solver
 * library's own header (slp/nlsolver/tknitro.h); the library itself is
 * never linked, only loaded at run time. */
#ifndef SLP_KNITRO_API_H
#define SLP_KNITRO_API_H

#include "slp_internal.h"
#include "../nlsolver/tknitro.h"

/* The types of the entry points. */
typedef decltype(&KTR_new) KTR_new_fn;
typedef decltype(&KTR_new_puts) KTR_new_puts_fn;
typedef decltype(&KTR_free) KTR_free_fn;
typedef decltype(&KTR_get_release) KTR_get_release_fn;
typedef decltype(&KTR_init_problem) KTR_init_problem_fn;
typedef decltype(&KTR_solve) KTR_solve_fn;
typedef decltype(&KTR_set_func_callback) KTR_set_func_callback_fn;
typedef decltype(&KTR_set_grad_callback) KTR_set_grad_callback_fn;
typedef decltype(&KTR_set_hess_callback) KTR_set_hess_callback_fn;
typedef decltype(&KTR_set_newpoint_callback) KTR_set_newpoint_callback_fn;
typedef decltype(&KTR_set_int_param) KTR_set_int_param_fn;
typedef decltype(&KTR_set_double_param) KTR_set_double_param_fn;
typedef decltype(&KTR_set_char_param_by_name) KTR_set_char_param_by_name_fn;
typedef decltype(&KTR_mip_init_problem) KTR_mip_init_problem_fn;
typedef decltype(&KTR_mip_solve) KTR_mip_solve_fn;
typedef decltype(&KTR_get_number_iters) KTR_get_number_iters_fn;
typedef decltype(&KTR_get_mip_abs_gap) KTR_get_mip_abs_gap_fn;
typedef decltype(&KTR_get_mip_num_nodes) KTR_get_mip_num_nodes_fn;
typedef decltype(&KTR_get_abs_feas_error) KTR_get_abs_feas_error_fn;
typedef decltype(&KTR_get_mip_num_solves) KTR_get_mip_num_solves_fn;
typedef decltype(&KTR_get_number_FC_evals) KTR_get_number_FC_evals_fn;
typedef decltype(&KTR_addcompcons) KTR_addcompcons_fn;
typedef decltype(&KTR_check_first_ders) KTR_check_first_ders_fn;
typedef decltype(&KTR_mip_set_branching_priorities) KTR_mip_set_branching_priorities_fn;

/* The entry points in binding order; the order is an interface (the
 * table's address is handed whole to the NL connector). */
struct slp_knitro_entry_points {
  KTR_new_fn KTR_new;
  KTR_new_puts_fn KTR_new_puts;
  KTR_free_fn KTR_free;
  KTR_get_release_fn KTR_get_release;
  KTR_init_problem_fn KTR_init_problem;
  KTR_solve_fn KTR_solve;
  KTR_set_func_callback_fn KTR_set_func_callback;
  KTR_set_grad_callback_fn KTR_set_grad_callback;
  KTR_set_hess_callback_fn KTR_set_hess_callback;
  KTR_set_newpoint_callback_fn KTR_set_newpoint_callback;
  KTR_set_int_param_fn KTR_set_int_param;
  KTR_set_double_param_fn KTR_set_double_param;
  KTR_set_char_param_by_name_fn KTR_set_char_param_by_name;
  KTR_mip_init_problem_fn KTR_mip_init_problem;
  KTR_mip_solve_fn KTR_mip_solve;
  KTR_get_number_iters_fn KTR_get_number_iters;
  KTR_get_mip_abs_gap_fn KTR_get_mip_abs_gap;
  KTR_get_mip_num_nodes_fn KTR_get_mip_num_nodes;
  KTR_get_abs_feas_error_fn KTR_get_abs_feas_error;
  KTR_get_mip_num_solves_fn KTR_get_mip_num_solves;
  KTR_get_number_FC_evals_fn KTR_get_number_FC_evals;
  KTR_addcompcons_fn KTR_addcompcons;
  KTR_check_first_ders_fn KTR_check_first_ders;
  KTR_mip_set_branching_priorities_fn KTR_mip_set_branching_priorities;
};

/* Filled by every binding, never cleared. */
extern slp_knitro_entry_points slp_knitro_api;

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

#endif
