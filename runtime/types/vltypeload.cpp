/*
 * The loader's table of type operations for the model's own types: the
 * set, list and array type operations and the record layout, gathered from
 * the data types and handed to the loader once at start-up, before any
 * model is loaded. Problem types join the table when their data type lends
 * its operations.
 */
#include "vlarray.h"
#include "vlrecord.h"
#include "vltypes.h"

void vltypes_installloadops(void)
{
    static vltypeloadops ops;
    vltypes_fillloadops(&ops);
    vlarr_fillloadops(&ops);
    vlrec_fillloadops(&ops);
    vlsettypeloadops(&ops);
}
