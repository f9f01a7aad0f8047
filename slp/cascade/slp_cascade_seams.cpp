/* slp_cascade_seams.cpp: the least of what cascading needs from parts of
 * the library that are not built yet: the view of function instances. Each definition here is
 * weak, so that the owner's own definition replaces it when it is linked
 * in. */
#include "cascade.h"

#include <cmath>
#include <vector>

static int seam_instance_count(TSLPprob p) {
  return (int)p->dims[slp_array_defs[A_XF].dim].used;
}
static int seam_instance_qualifies(TSLPprob, int) { return 0; }
static void seam_row_instances(TSLPprob p, int row, void (*mark)(void *, int), void *ctx) {
  const slp_coef *c = slp_coefs(p);
  const ftok *t = slp_coef_tokens(p);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k) {
    if (c[k].row != row || (c[k].flags & SLP_COEF_DELETED)) continue;
    int s = slp_coef_formula_first(p, c[k].formula);
    for (int i = s; s >= 0 && t[i].type != slpf::TSLP_TOKEN_END; ++i)
      if (t[i].type == slpf::TSLP_TOKEN_USERFUNC && t[i].v.w.aux > 0) mark(ctx, t[i].v.w.aux);
  }
}
slp_cascade_instance_view slp_cascade_instances = {seam_instance_count, seam_instance_qualifies,
                                                   seam_row_instances};
