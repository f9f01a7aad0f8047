/*
 * The "tee" driver: one output stream copied to several. Its argument is a
 * list of stream names separated by '&'; each member is an ordinary output
 * stream of the same stream state, opened from inside the tee's open (so
 * the tee stream's driver output is the last member). A single name, or a
 * list ending in '&', adds the run's outer default output (or error) stream
 * as the last member: the shared default stream when the state has finished
 * opening its defaults, else a new stream on the outer default name, which
 * keeps a default output that is itself a tee from opening itself again.
 *
 * Every write hands the bytes on to each member in order and empties the
 * members' buffers, so that no member lags behind the others.
 */
#include <string.h>

#include "vldrivers.h"
#include "vlmsg.h"
#include "vlstate.h"

#define MAX_NAMED 6

typedef struct teehandle {
    vlstream *member[VLTEE_SLOTS];
} teehandle;

static vlstream *find_number(vlstreamstate *st, int number)
{
    for (vlstream *x = st->openlist; x; x = x->nextopen)
        if (x->number == number)
            return x;
    return nullptr;
}

/* Open one member as an output stream of the tee's state; null on failure
 * (reported by the open itself, or message 26 for a nesting loop). */
static vlstream *open_member(TRNMcontext *ctx, int teemode, const char *name)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    int locked = st == &vlprocstreams;
    if (locked)
        vl_dblock();
    vlstream *s = nullptr;
    int mode = (teemode & (VLF_BINARY | VLF_WRITE | VLF_APPEND)) | VLF_WRITE;
    if (st->nesting >= VLMAX_NESTING) {
        vlerror(ctx, VLE_TOO_MANY_FILES);
    } else {
        st->nesting++;
        if (!*name) {
            name = st->defoutname ? st->defoutname : vlsysfd1;
            mode |= st->defoutmode;
        }
        s = open_stream(ctx, mode, name);
        st->nesting--;
    }
    if (locked)
        vl_dbunlock();
    return (s && s->number >= 0) ? s : nullptr;
}

/* Close the members opened by the tee (numbers above 2), last first. */
static int close_members(TRNMcontext *ctx, teehandle *h)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    int r = 0;
    for (int i = VLTEE_SLOTS - 1; i >= 0; i--) {
        vlstream *s = h->member[i];
        if (!s || s->number <= 2)
            continue;
        st->curout = s;
        r |= closestream(ctx, VLF_WRITE);
        h->member[i] = nullptr;
    }
    return r;
}

static void *fail(TRNMcontext *ctx, int *mode, teehandle *h)
{
    close_members(ctx, h);
    vlstreamfree(ctx, h, (int)sizeof(teehandle));
    *mode |= VLF_SILENT;
    return nullptr;
}

/* The outer default stream to add: a shared default stream, or null with
 * the name of the stream to open on. */
static vlstream *outer_default(TRNMcontext *ctx, int mode, const char **name)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    const vlstreamstate *ps = &vlprocstreams;
    int err = (mode & VLF_ERROR) != 0;
    int shared = err ? 2 : 1;
    vlstream *s = find_number(st, shared);
    if (s && find_number(st, 0))
        return s;
    const char *stat = err ? vlsysfd2 : vlsysfd1;
    const char *own = err ? st->deferrname : st->defoutname;
    const char *outer = err ? ps->deferrname : ps->defoutname;
    *name = stat;
    if (st != &vlprocstreams && outer && (own || !err) &&
        !(own && strcmp(own, outer) == 0))
        *name = outer;
    return nullptr;
}

/* Open the named members into h; 1 when the outer default must follow,
 * 0 when the list is complete, -1 on failure. */
static int open_named(TRNMcontext *ctx, int mode, teehandle *h, char *list)
{
    char *p = list;
    for (int n = 0;;) {
        char *amp = strchr(p, '&');
        if (amp)
            *amp = 0;
        vlstream *s = open_member(ctx, mode, p);
        if (!s)
            return -1;
        h->member[n++] = s;
        if (amp && amp[1]) {
            if (n < MAX_NAMED) {
                p = amp + 1;
                continue;
            }
            return 1;
        }
        return (!amp && n >= 2) ? 0 : 1;
    }
}

static int count_members(const teehandle *h)
{
    int n = 0;
    while (n < VLTEE_SLOTS && h->member[n])
        n++;
    return n;
}

void *tee_open(TRNMcontext *ctx, int *mode, const char *arg, int *)
{
    if (!arg || !*arg || *arg == '&') {
        vlsetioerrmsg(ctx, vlrttext("invalid file name"));
        return nullptr;
    }
    size_t len = strlen(arg);
    char local[512];
    char *list = len < sizeof local ? local : (char *)vlstreamalloc(ctx, (int)len + 1);
    memcpy(list, arg, len + 1);
    teehandle *h = (teehandle *)vlstreamalloc(ctx, (int)sizeof(teehandle));
    memset(h, 0, sizeof *h);
    int more = open_named(ctx, *mode, h, list);
    if (list != local)
        vlstreamfree(ctx, list, (int)len + 1);
    if (more < 0)
        return fail(ctx, mode, h);
    if (more) {
        const char *name = nullptr;
        vlstream *s = outer_default(ctx, *mode, &name);
        if (!s)
            s = open_member(ctx, *mode, name);
        if (!s)
            return fail(ctx, mode, h);
        h->member[count_members(h)] = s;
    }
    *mode |= VLF_SILENT;
    return h;
}

int tee_write(TRNMcontext *ctx, void *handle, char *bytes, int count)
{
    teehandle *h = (teehandle *)handle;
    vlstreamstate *st = vlgetstreamstate(ctx);
    for (int i = 0; i < VLTEE_SLOTS && h->member[i]; i++) {
        vlstream *s = h->member[i];
        st->curout = s;
        if (write_stream(ctx, s, bytes, count) != 0 || flush_outbuf(ctx, s) != 0)
            return 0;
    }
    return 1;
}

int tee_close(TRNMcontext *ctx, void *handle, int)
{
    teehandle *h = (teehandle *)handle;
    int r = close_members(ctx, h);
    vlstreamfree(ctx, h, (int)sizeof(teehandle));
    return r;
}

vliodriver vldrv_tee_ops[] = {
    {VLDRV_OPEN, (void *)tee_open},
    {VLDRV_CLOSE, (void *)tee_close},
    {VLDRV_WRITE, (void *)tee_write},
    {VLDRV_SYNTAX, (void *)"fname[&fname...][&]"},
    {0, nullptr}};
