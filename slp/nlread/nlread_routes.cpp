/* nlread_routes.cpp: the table through which this folder reaches routines
 * of other parts, among them the .nl writer's map routine, so that the
 * solution file follows the order of the .nl file; tests put their own
 * routines into the table. */
#include "nlread.h"
#include "../construct/construct.h"

extern int slp_nl_prepare_maps(TSLPprob, int *, int *, int *, int *, int *, int *, int *, int *,
                               int *, int);
extern int slp_nl_entities(TSLPprob p, TRNSprob o, std::vector<char> &types,
                           std::vector<int> &cols, std::vector<double> &limits,
                           std::vector<char> &settypes, std::vector<int> &setstart,
                           std::vector<int> &setcols);

slp_nlread_routes slp_nlread_default_routes() {
  slp_nlread_routes r{};
  r.ensure_equals_column = slp_ensure_equals_column;
  r.find_objective_row = slp_construct_find_objective_row;
  r.nl_prepare_maps = slp_nl_prepare_maps;
  r.nl_entities = slp_nl_entities;
  return r;
}

slp_nlread_routes slp_nlread_route = slp_nlread_default_routes();
