/*
 * Removing, copying and moving files named by stream names, so that every
 * I/O driver (built-in or published by a module) can take part. Removal
 * and renaming are driver operations (delete, move); a copy goes through
 * two silent binary streams, block by block, and the copy replaces its
 * target only once it is complete (a failed copy leaves it); a move that the driver cannot
 * make itself is a copy followed by the removal of the source, and a
 * failed copy never removes the source.
 */
#include <string.h>

#include "vldrivers.h"

#define NAMEBUF 1024

/* A name split into driver name and argument, copied to the caller's
 * buffers. 0, or 1 for a null or empty name or malformed prefixes. */
typedef struct splitname {
    char driver[NAMEBUF];
    char arg[NAMEBUF];
} splitname;

static int split(const char *name, splitname *out)
{
    if (!name || !*name)
        return 1;
    vlstreamname sn;
    if (vlsplitname(name, &sn, nullptr, 0))
        return 1;
    size_t alen = strlen(sn.arg);
    if (sn.driverlen >= NAMEBUF || alen >= NAMEBUF)
        return 1;
    memcpy(out->driver, sn.driver, (size_t)sn.driverlen);
    out->driver[sn.driverlen] = 0;
    memcpy(out->arg, sn.arg, alen + 1);
    return 0;
}

static int remove_split(TRNMcontext *ctx, const splitname *sn)
{
    vldrvent *drv = vlfinddrv(ctx, sn->driver);
    if (!drv)
        return 1;
    vldrv_deletefct del = (vldrv_deletefct)vlgetdrvfct(drv, VLDRV_DELETE);
    int r = del ? del(ctx, sn->arg) : 4;
    vlreleasedrv(drv);
    return r;
}

int vlfremove(TRNMcontext *ctx, const char *name)
{
    splitname sn;
    if (split(name, &sn))
        return 1;
    return remove_split(ctx, &sn);
}

/* Hand every block of the input to the output until the end or a failure. */
static void copy_blocks(TRNMcontext *ctx, vlstream *in, vlstream *out)
{
    for (;;) {
        if (fill_inbuf(ctx, in) != 0 || in->count <= 0)
            return;
        if (write_stream(ctx, out, VLS_DATA(in), in->count) != 0 ||
            flush_outbuf(ctx, out) != 0)
            return;
    }
}

int vlfcopy(TRNMcontext *ctx, const char *src, const char *dst)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    if (vlopenfile(ctx, VLF_BINARY | VLF_SILENT, src) < 0)
        return 1;
    vlstream *in = st->curin;
    int whole = dst && *dst ? VLF_REPLACE : 0; /* not the default output, which stays open */
    if (vlopenfile(ctx, VLF_BINARY | VLF_SILENT | VLF_WRITE | whole, dst) < 0) {
        closestream(ctx, 0);
        return 2;
    }
    vlstream *out = st->curout;
    copy_blocks(ctx, in, out);
    st->curout = out;
    /* a source that could not be read whole leaves the old target */
    int r = closestream(ctx, VLF_WRITE | ((in->mode & VLF_FAILED) ? VLF_DISCARD : 0));
    st->curin = in;
    r |= closestream(ctx, 0);
    return r ? 3 : 0;
}

/* The driver's own move of two names of the same driver; -1 when there is
 * none or it asks for a copy. */
static int driver_move(TRNMcontext *ctx, const splitname *a, const splitname *b)
{
    vldrvent *drv = vlfinddrv(ctx, a->driver);
    if (!drv)
        return 1;
    vldrv_movefct move = (vldrv_movefct)vlgetdrvfct(drv, VLDRV_MOVE);
    int r = move ? move(ctx, a->arg, b->arg) : -1;
    vlreleasedrv(drv);
    return r;
}

int vlfmove(TRNMcontext *ctx, const char *src, const char *dst)
{
    splitname a, b;
    if (split(src, &a))
        return 1;
    if (!split(dst, &b) && strcmp(a.driver, b.driver) == 0) {
        int r = driver_move(ctx, &a, &b);
        if (r != -1)
            return r;
    }
    int r = vlfcopy(ctx, src, dst);
    if (r != 0)
        return r;
    return remove_split(ctx, &a);
}
