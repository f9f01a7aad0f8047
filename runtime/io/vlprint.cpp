/*
 * The printing entries of the stream layer: vlprintf on the current output
 * stream, vldispmsg and vldispmsg_locked on the current error stream. They
 * choose the stream, the real format and the zero tolerance (the run's, or
 * "%g" and 1e-13 without a run) and hand the work to the formatting engine.
 * vldispmsg_locked is the entry of modules and other threads: it holds
 * dblock while it prints on the process-wide error stream.
 */
#include "vlstate.h"
#include "vlstream.h"

static void real_settings(TRNMcontext *ctx, const char **fmt, double *zerotol)
{
    *fmt = "%g";
    *zerotol = 1e-13;
    const vlstreamhost *h = vlgetstreamhost();
    if (ctx && h && h->realfmt)
        h->realfmt(ctx, fmt, zerotol);
}

static int print_on(TRNMcontext *ctx, vlstream *s, const char *fmt, va_list args)
{
    const char *realfmt;
    double zerotol;
    real_settings(ctx, &realfmt, &zerotol);
    return format_value_printf(ctx, s, realfmt, zerotol, fmt, args);
}

int vlprintf(TRNMcontext *ctx, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int r = print_on(ctx, vlgetstreamstate(ctx)->curout, fmt, args);
    va_end(args);
    return r;
}

int vldispmsg(TRNMcontext *ctx, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int r = print_on(ctx, vlgetstreamstate(ctx)->curerr, fmt, args);
    va_end(args);
    return r;
}

void vldispmsg_locked(TRNMcontext *ctx, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vlstreamstate *st = vlgetstreamstate(ctx);
    int shared = st == &vlprocstreams;
    if (shared)
        vl_dblock();
    /* The error stream is read under the lock: another thread may replace
     * the process-wide one. */
    print_on(ctx, st->curerr, fmt, args);
    if (shared)
        vl_dbunlock();
    va_end(args);
}
