/*
 * Stand-ins for the built-ins whose bodies are not written yet: each one
 * reports "not implemented" and fails the run. The list is explicit, one
 * line per built-in, and the definitions are ordinary (not weak): when a
 * body lands in its own file, its line here is deleted, so that a body and
 * a stand-in of the same name are a link error instead of a silent choice
 * of one of them.
 */
#include "vlmodel.h"
#include "vlmsg.h"
#include "vlopcodes.h"

static int not_built(TRNMcontext *ctx, const char *name)
{
    vlerror(ctx, VLE_GENERAL, name, "not implemented");
    return VLST_ERROR;
}

#define VL_NOT_BUILT(num, name)                                                    \
    int name(TRNMcontext *ctx) { return not_built(ctx, #name); }

VL_NOT_BUILT(78, scexportprob)
VL_NOT_BUILT(79, scexportprob2)
VL_NOT_BUILT(80, scexportprob3)
VL_NOT_BUILT(81, scexportprob4)
VL_NOT_BUILT(82, scexportprob5)
VL_NOT_BUILT(83, scgetobjval)
VL_NOT_BUILT(84, scgetsol)
VL_NOT_BUILT(85, scgetrcost)
VL_NOT_BUILT(86, scgetdual)
VL_NOT_BUILT(87, scgetslack)
VL_NOT_BUILT(88, scgetact)
VL_NOT_BUILT(89, scgetlinval)
VL_NOT_BUILT(114, scfinit)
