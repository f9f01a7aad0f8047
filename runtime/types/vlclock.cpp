/*
 * The clock built-ins: 156 (scgetdate) pushes the days since 1970-01-01 of
 * the current date, 157 (scgettime) the milliseconds since midnight, both
 * in local time unless the run's "utc" flag is set; 158 (scgetclock) pushes
 * the seconds since 1970-01-01 00:00 UTC as a real.
 */
#include "trnm_rt.h"
#include "vlbiserv.h"
#include "vlopcodes.h"

static int run_is_local(const TRNMcontext *ctx)
{
    return (ctx->flags & VLCTX_UTC) ? 0 : 1;
}

int scgetdate(TRNMcontext *ctx)
{
    if (vlbi_noroom(ctx))
        return VLST_NOROOM;
    int days, millis;
    TRNMtime(&days, &millis, run_is_local(ctx));
    (++ctx->top)->i = days;
    return 0;
}

int scgettime(TRNMcontext *ctx)
{
    if (vlbi_noroom(ctx))
        return VLST_NOROOM;
    int days, millis;
    TRNMtime(&days, &millis, run_is_local(ctx));
    (++ctx->top)->i = millis;
    return 0;
}

int scgetclock(TRNMcontext *ctx)
{
    if (vlbi_noroom(ctx))
        return VLST_NOROOM;
    int days, millis;
    TRNMtime(&days, &millis, 0);
    (++ctx->top)->r = days * 86400.0 + millis / 1000.0;
    return 0;
}
