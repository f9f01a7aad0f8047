/*
 * Stand-ins for the writers of the structured values whose data types are
 * not built yet (arrays and records). Each reports that the value cannot
 * be printed, so that a format with %A or a record %T fails clearly
 * instead of printing something wrong. When a data type lands with its writer, its function is
 * deleted here (a duplicate would be a link error).
 */
#include "vlmsg.h"
#include "vlstream.h"
#include "vlvalwrite.h"

/* A null object has its text already; any other is refused. */
static int not_printable(TRNMcontext *ctx, const void *obj, const char *kind)
{
    if (!obj)
        return vlprintf(ctx, "(nil)");
    vlerror(ctx, VLE_GENERAL, "printf", kind);
    return VLWRITE_REFUSED;
}

int vlwritearr(TRNMcontext *ctx, void *array)
{
    return not_printable(ctx, array, "arrays cannot be printed yet");
}
