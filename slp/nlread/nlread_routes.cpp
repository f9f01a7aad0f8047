/* nlread_routes.cpp: the table through which this folder reaches routines
 * of other parts. The .nl writer's map routine is not in every build: it
 * is reached through a weak reference, and without it the solution writer
 * orders the written rows and columns itself (see amplsol_order.cpp). */
#include "nlread.h"
#include "../construct/construct.h"

extern int slp_nl_prepare_maps(TSLPprob, int *, int *, int *, int *, int *, int *, int *, int *,
                               int *, int) __attribute__((weak));

slp_nlread_routes slp_nlread_default_routes() {
  slp_nlread_routes r{};
  r.ensure_equals_column = slp_ensure_equals_column;
  r.find_objective_row = slp_construct_find_objective_row;
  r.nl_prepare_maps = slp_nl_prepare_maps;
  return r;
}

slp_nlread_routes slp_nlread_route = slp_nlread_default_routes();
