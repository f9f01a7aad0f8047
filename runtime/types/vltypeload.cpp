/*
 * The loader's table of type operations for the model's own types: the
 * set, list, array and problem type operations and the record layout,
 * gathered from the data types and handed to the loader at start-up,
 * before any model is loaded.
 */
#include "vlarray.h"
#include "vllinexp.h"
#include "vlrecord.h"
#include "vltypes.h"

void vltypes_installloadops(void)
{
    static vltypeloadops ops;
    vltypes_fillloadops(&ops);
    vlarr_fillloadops(&ops);
    vlrec_fillloadops(&ops);
    vlprob_fillloadops(&ops);
    vlsettypeloadops(&ops);
}
