/* slp_cascade_instances.cpp: the function instances as the secondary
 * cascade order sees them, read from the instance records that the analyse
 * phase of construction builds ("XFArray"): an instance qualifies when it
 * uses a dependency matrix (the multi-purpose flag or a dependency block)
 * or returns at least two values; a row uses the instances that the
 * formulas of its coefficients reference, directly or through extended
 * variable arrays. */
#include "cascade.h"
#include "../guards/guards.h"
#include "../instances/instances.h"

namespace {

enum { USAGE_INSTANCES = 32, INSTANCE_MARK = 0x400000 };

int instance_count(TSLPprob p) { return slp_inst_count(p); }

int instance_qualifies(TSLPprob p, int n) {
  return (slp_inst_flags(p, n) & SLP_XF_MULTI) || slp_inst_depstart(p, n) != 0 ||
         slp_inst_retcount(p, n) >= 2;
}

void row_instances(TSLPprob p, int row, void (*mark)(void *, int), void *ctx) {
  const slp_coef *c = slp_coefs(p);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k) {
    if (c[k].row != row || (c[k].flags & SLP_COEF_DELETED)) continue;
    int uses = 0;
    slp_revise_mark_usage(p, USAGE_INSTANCES, 0, slp_formula_start(p, c[k].formula),
                          INSTANCE_MARK, &uses);
  }
  for (int n = 1; n <= slp_inst_count(p); ++n)
    if (slp_inst_take_mark(p, n, INSTANCE_MARK)) mark(ctx, n);
}

}  // namespace

slp_cascade_instance_view slp_cascade_instances = {instance_count, instance_qualifies,
                                                   row_instances};
