/* ks_routes.cpp: the neighbours' routines as the driver reaches them. The
 * binding, the entry-point table and the control store belong to the
 * link folder (slp/knitrolink); a null entry ends the driver with its error
 * path. Tests put their own stand-ins into the table. */
#include "knitrosolve.h"

#include "../construct/construct.h"
#include "../finish/finish.h"

extern slp_knitro_api_table slp_knitro_api;
/* hands the stored controls that are set to the context (link folder) */
extern int slp_knitro_pass_controls(TSLPprob p, const slp_knitro_api_table *api,
                                    KTR_context_ptr ctx, int *outlev_set);
extern ks_queue_ops ks_default_queue;

namespace {

const slp_knitro_api_table *bound_table() { return &slp_knitro_api; }

int bind(TSLPprob p) { return slp_finish_route.hook_knitro(p, 1, 0, 0, 0); }

int pass_controls(TSLPprob p, const slp_knitro_api_table *api, KTR_context_ptr ctx, int *outlev_set) {
  *outlev_set = 0;
  return slp_knitro_pass_controls(p, api, ctx, outlev_set);
}

}  // namespace

slp_knitro_solve_ops slp_knitro_solve_route = {bound_table, bind, pass_controls,
                                               slp_ktr_honour_bounds, ks_default_queue};
