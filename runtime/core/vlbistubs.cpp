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

[[maybe_unused]] static int not_built(TRNMcontext *ctx, const char *name)
{
    vlerror(ctx, VLE_GENERAL, name, "not implemented");
    return VLST_ERROR;
}

#define VL_NOT_BUILT(num, name)                                                    \
    int name(TRNMcontext *ctx) { return not_built(ctx, #name); }

